#include "DemoLog.h"

#include <QFile>
#include <QMutex>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace DemoLog {

namespace {

struct State {
    QMutex lock;
    std::FILE* file = nullptr;
    QString path;
    QString lastUrl;   // of the back-end client's last request
    QString unreached; // see unreachedBackEnd()
    int unreachedCount = 0;
    void (*beforeFatal)() = nullptr;
};

State& state() {
    static State shared;
    return shared;
}

bool isNoise(const QString& message) {
    return message.contains(QLatin1String("does not support propagateSizeHints()"));
}

bool isWarning(QtMsgType type) {
    return type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
}

// The back-end client logs "Url ADDRESS" (or "URL: ADDRESS") as a request goes out and
// "Connection error: WHY" when it gets no answer.
void watch(State& shared, const char* category, const QString& message) {
    if (!category || std::strcmp(category, "tarvello.api") != 0)
        return;
    for (const QLatin1String opening : {QLatin1String("Url "), QLatin1String("URL: ")})
        if (message.startsWith(opening)) {
            shared.lastUrl = message.mid(opening.size()).trimmed();
            return;
        }
    static const QLatin1String failed("Connection error: ");
    if (!message.startsWith(failed))
        return;
    const QString origin = QUrl(shared.lastUrl)
                               .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                         QUrl::RemoveQuery | QUrl::RemoveFragment)
                               .toString();
    const QString why = message.mid(failed.size());
    const QString backEnd = origin.isEmpty() ? QStringLiteral("the back end")
                                             : QStringLiteral("the back end at %1").arg(origin);
    ++shared.unreachedCount;
    // The client's own time-out ends the request as a cancel (Qt's words; the client's other
    // cancels log nothing, or another reason): the back end was reached and did not answer.
    shared.unreached = why == QLatin1String("Operation canceled")
                           ? backEnd + QStringLiteral(" did not answer in time")
                           : QStringLiteral("could not reach %1: %2").arg(backEnd, why);
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    State& shared = state();
    QMutexLocker locker(&shared.lock);
    watch(shared, context.category, message);
    if (shared.file) {
        std::fwrite(line.constData(), 1, size_t(line.size()), shared.file);
        std::fflush(shared.file);
    }
    if ((!shared.file || isWarning(type)) && !isNoise(message)) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
    if (type == QtFatalMsg && shared.beforeFatal) {
        void (*beforeFatal)() = std::exchange(shared.beforeFatal, nullptr);
        // What it does may log in turn.
        locker.unlock();
        beforeFatal();
    }
}

} // namespace

void install(void (*beforeFatal)()) {
    State& shared = state();
    {
        QMutexLocker locker(&shared.lock);
        shared.beforeFatal = beforeFatal;
    }
    qInstallMessageHandler(&handle);
}

bool sendTo(const QString& path, QString* error) {
    // The log keeps the merchant's and the buyers' data: a file made for it is the user's alone
    // from the start, and a regular file written before is narrowed to that. Anything else (the
    // null device, a pipe, a terminal) is written as it is: its mode is not the log's to change.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    std::FILE* file = nullptr;
    int failure = errno;
    if (fd >= 0) {
        struct stat target {};
        if (::fstat(fd, &target) == 0 && S_ISREG(target.st_mode))
            ::fchmod(fd, S_IRUSR | S_IWUSR);
        file = ::fdopen(fd, "w");
        failure = errno;
        if (!file)
            ::close(fd);
    }
    if (!file) {
        if (error)
            *error = QStringLiteral("cannot write the log %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(failure)));
        return false;
    }
    State& shared = state();
    QMutexLocker locker(&shared.lock);
    if (shared.file)
        std::fclose(shared.file);
    shared.file = file;
    shared.path = path;
    return true;
}

QString file() {
    State& shared = state();
    QMutexLocker locker(&shared.lock);
    return shared.path;
}

QString unreachedBackEnd() {
    State& shared = state();
    QMutexLocker locker(&shared.lock);
    return shared.unreached;
}

int unreachedCount() {
    State& shared = state();
    QMutexLocker locker(&shared.lock);
    return shared.unreachedCount;
}

} // namespace DemoLog
