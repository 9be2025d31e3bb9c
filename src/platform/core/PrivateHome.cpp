#include "platform/core/PrivateHome.h"

#include <QFile>
#include <QTemporaryDir>

#include <utility>

PrivateHome::PrivateHome(const QString& folderTemplate)
    : folder_(std::make_unique<QTemporaryDir>(folderTemplate)) {
    if (!folder_->isValid())
        return;
    const std::pair<const char*, const char*> locations[] = {{"XDG_CONFIG_HOME", "config"},
                                                             {"XDG_DATA_HOME", "data"},
                                                             {"XDG_CACHE_HOME", "cache"},
                                                             {"XDG_STATE_HOME", "state"}};
    for (const auto& [variable, folder] : locations)
        qputenv(variable, QFile::encodeName(folder_->filePath(QString::fromLatin1(folder))));
}

PrivateHome::~PrivateHome() = default;

bool PrivateHome::isValid() const {
    return folder_->isValid();
}

QString PrivateHome::errorString() const {
    return folder_->errorString();
}
