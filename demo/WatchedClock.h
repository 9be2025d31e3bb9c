#pragma once

#include "platform/core/Clock.h"

#include <memory>

// The clock in force with a watch on it: everything is passed on, and the animations that run to
// an end (not a spinner's endless one) are counted while they run, so the demo can tell when
// nothing on the screens moves any more (an overlay grown, a message faded in, a panel resized).
class WatchedClock : public Clock {
public:
    explicit WatchedClock(std::shared_ptr<Clock> inner);

    // Puts a watched clock over the clock in force, unless one is in force already; gives it.
    static std::shared_ptr<WatchedClock> install();
    // Puts the watched clock's own clock back when the watched one is still in force.
    static void uninstall(const std::shared_ptr<WatchedClock>& watched);

    // No counted animation runs.
    bool isStill() const { return *running_ == 0; }
    const std::shared_ptr<Clock>& inner() const { return inner_; }

    qint64 now() const override;
    Handle callAfter(int delayMs, QObject* context, std::function<void()> work) override;
    Handle repeatEvery(int intervalMs, QObject* context, std::function<void()> work) override;
    using Clock::animate;
    Handle animate(int durationMs, QObject* context, std::function<void(double)> step,
                   std::function<void(bool finished)> completion,
                   AnimationOptions options) override;
    void cancel(Handle handle) override;
    bool isActive(Handle handle) const override;
    void hold(QObject* context) override;
    void release(QObject* context) override;
    bool isHeld(const QObject* context) const override;

private:
    std::shared_ptr<Clock> inner_;
    // Shared with the completions, which may outlive the clock.
    std::shared_ptr<int> running_ = std::make_shared<int>(0);
};
