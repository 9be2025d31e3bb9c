#pragma once

#include <QString>

// A sandbox's hold on its state file, so that no two sandboxes serve from one file and neither
// overwrites the other's sales: flock(2) on a lock file beside it ("FILE.lock"), which holds the
// id of the process that has it. The lock goes by the file itself: a symbolic link to FILE (or
// to its folder) takes the same lock file, beside FILE. The system drops the hold with the
// process, however it ends, so no hold outlives its sandbox. The lock file itself stays.
class SandboxStateLock {
public:
    SandboxStateLock() = default;
    SandboxStateLock(const SandboxStateLock&) = delete;
    SandboxStateLock& operator=(const SandboxStateLock&) = delete;
    ~SandboxStateLock() { release(); }

    // Takes the hold on the state file; false, with an error that names the file and the process
    // holding it, when another has it. Waits for nothing.
    bool take(const QString& stateFile, QString* error);
    void release();
    bool isHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
