#include "ScratchFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace ScratchFolder {

namespace {

std::unique_ptr<QTemporaryDir>& folder() {
    static std::unique_ptr<QTemporaryDir> made;
    return made;
}

} // namespace

QString folderTemplate(const QString& name) {
    std::unique_ptr<QTemporaryDir>& made = folder();
    if (!made)
        made = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("tarvello-demo-XXXXXX")));
    const QString suffix = name + QStringLiteral("-XXXXXX");
    return made->isValid() ? made->filePath(suffix) : QDir(QDir::tempPath()).filePath(suffix);
}

void remove() {
    folder().reset();
}

} // namespace ScratchFolder
