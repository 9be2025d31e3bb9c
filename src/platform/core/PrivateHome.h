#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

// A folder of the process's own, made from the template it gives, where it keeps what Qt's
// standard locations hold (settings, documents, caches, state: XDG_CONFIG_HOME, XDG_DATA_HOME,
// XDG_CACHE_HOME, XDG_STATE_HOME) instead of the home folder; removed with the holder. It is
// made before the QApplication and goes after it.
class PrivateHome {
public:
    explicit PrivateHome(const QString& folderTemplate);
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // Whether the folder was made (the locations point into it); why not when it was not.
    bool isValid() const;
    QString errorString() const;

private:
    std::unique_ptr<QTemporaryDir> folder_;
};
