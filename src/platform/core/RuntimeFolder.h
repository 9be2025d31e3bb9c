#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

// Without XDG_RUNTIME_DIR Qt makes its runtime folder in the temporary folder and leaves it
// there. A program holding a RuntimeFolder has one of its own instead, made from the template it
// gives and removed with the holder; with XDG_RUNTIME_DIR set it does nothing. It is made before
// the QApplication and goes after it.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const QString& folderTemplate);
    ~RuntimeFolder();
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::unique_ptr<QTemporaryDir> folder_;
};
