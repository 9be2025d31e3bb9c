#include "platform/core/RuntimeFolder.h"

#include <QFile>
#include <QTemporaryDir>

RuntimeFolder::RuntimeFolder(const QString& folderTemplate) {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    folder_ = std::make_unique<QTemporaryDir>(folderTemplate);
    if (folder_->isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder_->path()));
}

RuntimeFolder::~RuntimeFolder() = default;
