#include "platform/core/DocumentsFolder.h"

#include "platform/core/ServiceRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <unistd.h>

DocumentsFolder::DocumentsFolder(const QString& folderPath)
    : folderPath_(folderPath) {}

QString DocumentsFolder::folderPath() const {
    if (!folderPath_.isEmpty())
        return folderPath_;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Documents");
}

QString DocumentsFolder::path() {
    return Services::getOrDefault<DocumentsFolder, DocumentsFolder>()->folderPath();
}

bool DocumentsFolder::makeFolder(const QString& folder) {
    if (folder.isEmpty())
        return false;
    constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileInfo info(folder);
    if (!info.exists()) {
        QDir().mkpath(info.absolutePath());
        // Made with its mode at once: it is never open to others, not even for a moment.
        QDir().mkdir(folder, ownerOnly);
    } else if (info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() &&
               (info.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser |
                                       QFileDevice::ExeUser))) {
        // Left open to others by an earlier version: what it keeps becomes its owner's alone.
        QFile::setPermissions(folder, ownerOnly);
    }
    return QFileInfo(folder).isDir();
}

bool DocumentsFolder::writeOwnerOnly(const QString& filePath, const QByteArray& bytes,
                                     QString* error) {
    QSaveFile file(filePath);
    // The new file takes the place of the old one: its own mode is the one that stays.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(bytes) == bytes.size() && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
}

std::optional<QString> DocumentsFolder::pathForFileName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return std::nullopt;
    return QDir(path()).filePath(name);
}

bool DocumentsFolder::removeFileNamed(const QString& name) {
    const auto file = pathForFileName(name);
    if (!file)
        return false;
    const QFileInfo info(*file);
    if (info.isSymLink() || !info.isFile())
        return false;
    return QFile::remove(*file);
}

QString DocumentsFolder::lastPathComponentOfURL(const QString& address) {
    const QString path = QUrl(address).path(QUrl::FullyEncoded);
    return QUrl::fromPercentEncoding(path.section(QLatin1Char('/'), -1).toUtf8());
}

std::optional<QString> DocumentsFolder::pictureFileNameForURL(const QString& address) {
    static const QRegularExpression signatureName(QStringLiteral(
        "\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    const QString name = lastPathComponentOfURL(address);
    if (!pathForFileName(name) || signatureName.match(name).hasMatch())
        return std::nullopt;
    return name;
}

bool DocumentsFolder::removePictureForURL(const QString& address) {
    const auto name = pictureFileNameForURL(address);
    return name && removeFileNamed(*name);
}
