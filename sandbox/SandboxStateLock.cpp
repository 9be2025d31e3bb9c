#include "sandbox/SandboxStateLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace {

// "process N (name)", as far as it is known.
QString processNamed(qint64 pid) {
    if (pid <= 0)
        return QStringLiteral("another process");
    // The program's name as it was started (its "comm" is cut to 15 characters).
    QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
    const QByteArray line = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
    const QString name = QFileInfo(QFile::decodeName(line.left(line.indexOf('\0')))).fileName();
    return name.isEmpty() ? QStringLiteral("process %1").arg(pid)
                          : QStringLiteral("process %1 (%2)").arg(pid).arg(name);
}

// The process that holds the lock file open as `fd`, by the id it wrote there.
QString holder(int fd) {
    char text[32] = {};
    const ssize_t size = ::pread(fd, text, sizeof text - 1, 0);
    bool ok = false;
    const qint64 pid = size > 0 ? QByteArray(text, int(size)).trimmed().toLongLong(&ok) : 0;
    return processNamed(ok ? pid : 0);
}

// The process that holds a flock(2) on the file open as `fd`, as the system lists it
// ("1: FLOCK  ADVISORY  WRITE PID MAJOR:MINOR:INODE 0 EOF", device numbers in hexadecimal).
QString fileHolder(int fd) {
    struct stat file = {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::fstat(fd, &file) != 0 || !locks.open(QIODevice::ReadOnly))
        return processNamed(0);
    const QByteArray id = QByteArray::number(major(file.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(minor(file.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(quint64(file.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A waiter's line reads "1: -> FLOCK ...": it holds nothing.
        if (fields.size() >= 6 && fields.at(1) == "FLOCK" && fields.at(5) == id)
            return processNamed(fields.at(4).toLongLong());
    }
    return processNamed(0);
}

int lockedOrErrno(int fd) {
    int locked = 0;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? 0 : errno;
}

QString inUse(const QString& named, const QString& holder) {
    return QStringLiteral("The state file %1 is in use by %2, another sandbox: stop it first, or "
                          "give this one another state file")
        .arg(named, holder);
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
    if (const int cause = lockedOrErrno(fd)) {
        const QString named = real == QFileInfo(stateFile).absoluteFilePath()
                                  ? stateFile
                                  : QStringLiteral("%1 (the file %2)").arg(stateFile, real);
        *error = cause == EWOULDBLOCK
                     ? inUse(named, holder(fd))
                     : QStringLiteral("Cannot lock the state file %1 (%2): %3")
                           .arg(stateFile, path, QString::fromLocal8Bit(strerror(cause)));
        ::close(fd);
        return false;
    }
    // The file itself, under any other name it has (a hard link).
    int fileFd = ::open(QFile::encodeName(stateFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fileFd < 0 && errno != ENOENT) {
        *error = QStringLiteral("Cannot open the state file %1: %2")
                     .arg(stateFile, QString::fromLocal8Bit(strerror(errno)));
        ::close(fd);
        return false;
    }
    if (fileFd >= 0) {
        if (const int cause = lockedOrErrno(fileFd)) {
            *error = cause == EWOULDBLOCK
                         ? inUse(stateFile, fileHolder(fileFd))
                         : QStringLiteral("Cannot lock the state file %1: %2")
                               .arg(stateFile, QString::fromLocal8Bit(strerror(cause)));
            ::close(fileFd);
            ::close(fd);
            return false;
        }
    }
    // The holder's id, for a sandbox that finds the file taken.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0)
        qWarning("Sandbox: cannot write its process id into %s", name.constData());
    fd_ = fd;
    fileFd_ = fileFd;
    stateFile_ = stateFile;
    return true;
}

bool SandboxStateLock::write(const QByteArray& data) {
    if (fd_ < 0)
        return false;
    QSaveFile file(stateFile_);
    // The records keep people's data: the file is its owner's alone, before a byte is written,
    // whatever the umask or the mode of the file it replaces (which QSaveFile would keep).
    if (!file.open(QIODevice::WriteOnly) || ::fchmod(int(file.handle()), 0600) != 0 ||
        file.write(data) != data.size())
        return false;
    // The new file is held before it takes the name, so at no moment is the file under the name
    // no one's. The hold is on the file, which the duplicate keeps open past the commit.
    const int held = ::fcntl(int(file.handle()), F_DUPFD_CLOEXEC, 0);
    if (held < 0 || lockedOrErrno(held) != 0) {
        if (held >= 0)
            ::close(held);
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        ::close(held);
        return false;
    }
    if (fileFd_ >= 0)
        ::close(fileFd_);
    fileFd_ = held;
    return true;
}

void SandboxStateLock::release() {
    if (fileFd_ >= 0)
        ::close(std::exchange(fileFd_, -1));
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    stateFile_.clear();
}
