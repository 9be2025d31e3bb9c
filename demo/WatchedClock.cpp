/*
 * Puts itself over the clock in force and passes every call on unchanged, except that animate
 * wraps the completion of each non-repeating animation to keep a count of those still running.
 * install and uninstall swap it in and out of the service registry, and isStill reads the count.
 * The count sits in a shared_ptr that each wrapped completion captures, so a completion that fires
 * after the clock is gone still decrements memory that is alive.
 */
#include "WatchedClock.h"

#include "platform/core/ServiceRegistry.h"

#include <utility>

WatchedClock::WatchedClock(std::shared_ptr<Clock> inner)
    : inner_(std::move(inner)) {}

std::shared_ptr<WatchedClock> WatchedClock::install() {
    Clock::current(); // the default clock, made when none is there yet
    const std::shared_ptr<Clock> current = Services::get<Clock>();
    // A second install gives back the watched clock already in force rather than stacking another
    // wrapper over it.
    if (auto watched = std::dynamic_pointer_cast<WatchedClock>(current))
        return watched;
    auto watched = std::make_shared<WatchedClock>(current);
    Services::set<Clock>(watched);
    return watched;
}

void WatchedClock::uninstall(const std::shared_ptr<WatchedClock>& watched) {
    // Puts the inner clock back only while this wrapper is still the one in force; a clock that
    // replaced it since is left.
    if (watched && Services::get<Clock>() == watched)
        Services::set<Clock>(watched->inner());
}

qint64 WatchedClock::now() const {
    return inner_->now();
}

Clock::Handle WatchedClock::callAfter(int delayMs, QObject* context, std::function<void()> work) {
    return inner_->callAfter(delayMs, context, std::move(work));
}

Clock::Handle WatchedClock::repeatEvery(int intervalMs, QObject* context,
                                        std::function<void()> work) {
    return inner_->repeatEvery(intervalMs, context, std::move(work));
}

Clock::Handle WatchedClock::animate(int durationMs, QObject* context,
                                    std::function<void(double)> step,
                                    std::function<void(bool finished)> completion,
                                    AnimationOptions options) {
    // A repeating animation is passed on uncounted, so a spinner does not keep isStill false for
    // as long as it spins.
    if (options.repeat)
        return inner_->animate(durationMs, context, std::move(step), std::move(completion),
                               std::move(options));
    // The clock reports every animation's end once: finished, cancelled or its context gone.
    ++*running_;
    auto counted = [running = running_, completion = std::move(completion)](bool finished) {
        --*running;
        if (completion)
            completion(finished);
    };
    return inner_->animate(durationMs, context, std::move(step), std::move(counted),
                           std::move(options));
}

void WatchedClock::cancel(Handle handle) {
    inner_->cancel(handle);
}

bool WatchedClock::isActive(Handle handle) const {
    return inner_->isActive(handle);
}

void WatchedClock::hold(QObject* context) {
    inner_->hold(context);
}

void WatchedClock::release(QObject* context) {
    inner_->release(context);
}

bool WatchedClock::isHeld(const QObject* context) const {
    return inner_->isHeld(context);
}
