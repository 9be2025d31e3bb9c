#include "sandbox/SandboxStateLock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

// The process that holds the lock file open as `fd`: "process N (name)", as far as it is known.
QString holder(int fd) {
    char text[32] = {};
    const ssize_t size = ::pread(fd, text, sizeof text - 1, 0);
    bool ok = false;
    const qint64 pid = size > 0 ? QByteArray(text, int(size)).trimmed().toLongLong(&ok) : 0;
    if (!ok || pid <= 0)
        return QStringLiteral("another process");
    // The program's name as it was started (its "comm" is cut to 15 characters).
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    const QByteArray line = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
    const QString name = QFileInfo(QFile::decodeName(line.left(line.indexOf('\0')))).fileName();
    return name.isEmpty() ? QStringLiteral("process %1").arg(pid)
                          : QStringLiteral("process %1 (%2)").arg(pid).arg(name);
}

// The file a path names, whatever links lead to it (the file or a folder on its way): two
// names of one file give one path. The file itself need not exist yet.
QString realFile(const QString& path) {
    QFileInfo info(path);
    for (int links = 0; links < 40 && info.isSymLink(); ++links)
        info.setFile(info.symLinkTarget());
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

} // namespace

bool SandboxStateLock::take(const QString& stateFile, QString* error) {
    release();
    // By the file itself, not the name it was given: a link to a file another sandbox serves
    // from finds it taken.
    const QString real = realFile(stateFile);
    const QString path = real + QStringLiteral(".lock");
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = QStringLiteral("Cannot open the lock file %1 of the state file %2: %3")
                     .arg(path, stateFile, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    int locked = 0;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int cause = errno;
        const QString named = real == QFileInfo(stateFile).absoluteFilePath()
                                  ? stateFile
                                  : QStringLiteral("%1 (the file %2)").arg(stateFile, real);
        *error = cause == EWOULDBLOCK
                     ? QStringLiteral("The state file %1 is in use by %2, another sandbox: stop "
                                      "it first, or give this one another state file")
                           .arg(named, holder(fd))
                     : QStringLiteral("Cannot lock the state file %1 (%2): %3")
                           .arg(stateFile, path, QString::fromLocal8Bit(strerror(cause)));
        ::close(fd);
        return false;
    }
    // The holder's id, for a sandbox that finds the file taken.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0)
        qWarning("Sandbox: cannot write its process id into %s", name.constData());
    fd_ = fd;
    return true;
}

void SandboxStateLock::release() {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}
