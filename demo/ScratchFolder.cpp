/*
 * Keeps one process-wide temporary folder, made lazily on first use, where callers place their own
 * temporary folders and notes; remove() drops it.
 */
#include "ScratchFolder.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <memory>
#include <unistd.h>

namespace ScratchFolder {

namespace {

std::unique_ptr<QTemporaryDir>& folder() {
    static std::unique_ptr<QTemporaryDir> made;
    return made;
}

QTemporaryDir& made() {
    std::unique_ptr<QTemporaryDir>& made = folder();
    // If making the folder fails, the invalid object is still kept, so later calls do not retry
    // until remove().
    if (!made)
        made = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath())
                .filePath(QStringLiteral("tarvello-demo-%1-XXXXXX").arg(::getpid())));
    return *made;
}

} // namespace

QString folderTemplate(const QString& name) {
    const QTemporaryDir& scratch = made();
    const QString suffix = name + QStringLiteral("-XXXXXX");
    return scratch.isValid() ? scratch.filePath(suffix) : QDir(QDir::tempPath()).filePath(suffix);
}

bool keepNote(const QString& name, const QByteArray& text) {
    const QTemporaryDir& scratch = made();
    if (!scratch.isValid())
        return false;
    QSaveFile file(scratch.filePath(name));
    // The text reaches the name only through commit(), so a short write leaves no file behind.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

void remove() {
    folder().reset();
}

} // namespace ScratchFolder
