#include "BackEndState.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BackEndState {

namespace {

// Far above what a sandbox keeps; a larger file is no state of one.
constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

struct Shared {
    QMutex lock;
    QString path;
};

Shared& shared() {
    static Shared state;
    return state;
}

// The whole file, when it is a regular file of a sensible size. Opened without blocking, so a
// pipe or a device in its place does not hold the run.
std::optional<QByteArray> contentsOf(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<QByteArray> contents;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxBytes) {
        QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        // Shorter than it said: the file changed under the read, and the parse below refuses a
        // part of it.
        bytes.truncate(done);
        contents = bytes;
    }
    ::close(fd);
    return contents;
}

// Each record's status by its id; false when the list is not one of records with whole ids and
// text statuses.
bool statusesOf(const QJsonValue& list, QHash<QString, QString>& statuses) {
    if (!list.isArray())
        return false;
    for (const QJsonValue& value : list.toArray()) {
        const QJsonObject record = value.toObject();
        const QJsonValue id = record.value(QLatin1String("id"));
        const QJsonValue status = record.value(QLatin1String("status"));
        const qint64 number = id.toInteger(-1);
        if (!id.isDouble() || number < 1 || double(number) != id.toDouble() || !status.isString())
            return false;
        statuses.insert(QString::number(number), status.toString());
    }
    return true;
}

} // namespace

void setFile(const QString& path) {
    QMutexLocker locker(&shared().lock);
    shared().path = path;
}

QString file() {
    QMutexLocker locker(&shared().lock);
    return shared().path;
}

std::optional<Statuses> read() {
    const QString path = file();
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> contents = contentsOf(path);
    if (!contents)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*contents, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Statuses statuses;
    const QJsonObject root = document.object();
    if (!statusesOf(root.value(QLatin1String("sales")), statuses.sales) ||
        !statusesOf(root.value(QLatin1String("refunds")), statuses.refunds))
        return std::nullopt;
    return statuses;
}

} // namespace BackEndState
