#pragma once

#include <QByteArray>
#include <QString>

// A sandbox's hold on its state file, so that no two sandboxes serve from one file and neither
// overwrites the other's sales. Two flock(2) holds, both dropped by the system with the process,
// however it ends:
// - on a lock file beside it ("FILE.lock"), which holds the id of the process that has it. It
//   goes by the file the name leads to: a symbolic link to FILE (or to its folder) takes the same
//   lock file, beside FILE, and a file not made yet is held as well. The lock file stays.
// - on the state file itself, on the file whatever its names: a hard link to it finds it held.
//   The file is written anew by rename (write()), so the hold moves to each new file before it
//   takes the name; a name left on an earlier file (a hard link made before that write) names a
//   copy of the past, no longer the file this sandbox serves from.
class SandboxStateLock {
public:
    SandboxStateLock() = default;
    SandboxStateLock(const SandboxStateLock&) = delete;
    SandboxStateLock& operator=(const SandboxStateLock&) = delete;
    ~SandboxStateLock() { release(); }

    // Takes the hold on the state file; false, with an error that names the file and the process
    // holding it, when another has it. Waits for nothing.
    bool take(const QString& stateFile, QString* error);
    // Writes the held state file anew, as a whole, its owner's alone (0600), and holds the new
    // file; false, with the old file kept and held, when it cannot.
    bool write(const QByteArray& data);
    void release();
    bool isHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;     // the lock file
    int fileFd_ = -1; // the state file itself, once it exists
    QString stateFile_;
};
