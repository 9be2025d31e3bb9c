#pragma once

#include "api/APIController.h"

#include <QThreadPool>
#include <condition_variable>
#include <memory>
#include <mutex>

// Holds each large reply the API client reads off the main thread on its worker, before the read,
// until the test releases it: meanwhile the reply has come in and reached nobody. Every read is
// let go when this ends. Watches from its making to its end.
class HeldReplyReads {
public:
    HeldReplyReads()
        : state_(std::make_shared<State>()) {
        APIController::setWorkerReadGate([state = state_] {
            std::unique_lock lock(state->mutex);
            const int read = state->arrived++;
            state->changed.wait(lock, [&] { return state->open || state->released > read; });
        });
    }
    ~HeldReplyReads() {
        APIController::setWorkerReadGate(nullptr);
        std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    HeldReplyReads(const HeldReplyReads&) = delete;
    HeldReplyReads& operator=(const HeldReplyReads&) = delete;

    // The reads that reached their worker so far.
    int arrived() const {
        std::lock_guard lock(state_->mutex);
        return state_->arrived;
    }
    // Lets the oldest read still held go on.
    void releaseOne() {
        std::lock_guard lock(state_->mutex);
        ++state_->released;
        state_->changed.notify_all();
    }
    // No worker is busy: every read let go has been read and its result handed to the main
    // thread's event loop.
    static bool workersIdle() { return QThreadPool::globalInstance()->activeThreadCount() == 0; }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        int arrived = 0;
        int released = 0;
        bool open = false;
    };
    std::shared_ptr<State> state_;
};
