/*
 * Gives the application its clock in two forms: a real one over Qt timers and animations, and a
 * manual one whose time moves only when it is advanced. Both hand out numeric handles for delayed
 * calls, repeats and animations. Each piece of work may be tied to a context whose destruction
 * ends it. All the work of a context can be held, so it keeps the time it had left and goes on
 * when released. RealClock keeps its handles in a map shared with the handlers, while ManualClock
 * fires its entries in order of due time and sequence inside advance or runUntilIdle.
 */
#include "platform/core/Clock.h"

#include "platform/core/ServiceRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPauseAnimation>
#include <QTimeLine>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Time is counted from construction by a QElapsedTimer, and all work runs through the Qt event
// loop of the thread that starts it.
class RealClock : public Clock {
public:
    RealClock() { elapsed_.start(); }
    // The calls still pending end with the clock, as the manual clock's do: their timers go with
    // it, so a context destroyed later (at exit, after the registry dropped the clock) finds
    // nothing of the clock's.
    ~RealClock() override {
        // The shared map is swapped empty first, so a handler that still runs finds no handle.
        // Deleting a timer also ends its context connection, because the timer is that
        // connection's receiver.
        for (const auto& [handle, object] : std::exchange(*objects_, {}))
            delete qobject_cast<QTimer*>(object.data());
    }

    qint64 now() const override { return elapsed_.elapsed(); }

    // callAfter and repeatEvery differ only in the single-shot flag passed to startTimer.
    Handle callAfter(int delayMs, QObject* context, std::function<void()> work) override {
        return startTimer(delayMs, context, std::move(work), true);
    }

    Handle repeatEvery(int intervalMs, QObject* context, std::function<void()> work) override {
        return startTimer(intervalMs, context, std::move(work), false);
    }

    Handle animate(int durationMs, QObject* context, std::function<void(double)> step,
                   std::function<void(bool)> completion, AnimationOptions options) override {
        // Handles come from one counter shared with the timers and start at 1, so a clock never
        // hands out 0 or the same handle twice.
        const Handle handle = next_++;
        // Tells the destroyed handler whether the animation reached its natural end. A cancel
        // deletes the animation before it finishes, so completion then gets false.
        auto finishedFlag = std::make_shared<bool>(false);
        QObject* animation = nullptr;
        // A QTimeLine is used only when there are steps to show and a frame interval is asked for;
        // for example, frameMs 100 over 1000 ms gives about ten steps.
        if (step && options.frameMs > 0) {
            // Frames at an interval of its own, not at the display's rate.
            auto* line = new QTimeLine(std::max(durationMs, 1));
            line->setUpdateInterval(options.frameMs);
            line->setEasingCurve(options.easing);
            // QTimeLine loops forever with a count of 0, whereas QAbstractAnimation needs -1 for
            // the same.
            line->setLoopCount(options.repeat ? 0 : 1);
            QObject::connect(line, &QTimeLine::valueChanged, line,
                             [step = std::move(step)](qreal value) { step(value); });
            // The flag is set before deleteLater, so the destroyed handler that follows reports
            // true.
            QObject::connect(line, &QTimeLine::finished, line, [finishedFlag, line] {
                *finishedFlag = true;
                line->deleteLater();
            });
            animation = line;
        } else {
            QAbstractAnimation* run = nullptr;
            if (step) {
                // The animation runs from 0.0 to 1.0 under the easing curve, so step receives
                // eased progress.
                auto* frames = new QVariantAnimation();
                frames->setStartValue(0.0);
                frames->setEndValue(1.0);
                frames->setDuration(std::max(durationMs, 1));
                frames->setEasingCurve(options.easing);
                QObject::connect(
                    frames, &QVariantAnimation::valueChanged, frames,
                    [step = std::move(step)](const QVariant& v) { step(v.toDouble()); });
                run = frames;
            } else {
                // Nothing to show on the way: the animation timer wakes at its end alone.
                run = new QPauseAnimation(std::max(durationMs, 1));
            }
            run->setLoopCount(options.repeat ? -1 : 1);
            QObject::connect(run, &QAbstractAnimation::finished, run, [finishedFlag, run] {
                *finishedFlag = true;
                run->deleteLater();
            });
            animation = run;
        }
        // Both the destroyed handler and the context handler can reach this slot. Whichever runs
        // first takes the completion and leaves null, so completion runs at most once.
        auto done = std::make_shared<std::function<void(bool)>>(std::move(completion));
        // This connection has no receiver, so it lasts as long as the animation. It erases the
        // handle from the shared map, which may outlive the clock, and reports whether the
        // animation finished.
        QObject::connect(animation, &QObject::destroyed,
                         [objects = objects_, handle, finishedFlag, done] {
                             objects->erase(handle);
                             if (*done) {
                                 auto call = std::move(*done);
                                 *done = nullptr;
                                 call(*finishedFlag);
                             }
                         });
        // The context handler takes the completion before deleting the animation, so the destroyed
        // handler it triggers finds nothing to call. The false report is then posted to the
        // application, and only while one exists.
        if (context)
            QObject::connect(context, &QObject::destroyed, animation, [animation, done] {
                // The context is only partly destroyed here: stop, and report once it is gone.
                auto call = std::move(*done);
                *done = nullptr;
                run(animation, false);
                delete animation;
                if (call && QCoreApplication::instance())
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(), [call] { call(false); },
                        Qt::QueuedConnection);
            });
        (*objects_)[handle] = animation;
        // Records the context so hold and release can find this animation later.
        remember(handle, context);
        // The delay timer is a child of the animation, so it dies with it, and holdObject finds it
        // by its object name.
        if (options.delayMs > 0) {
            // A timer of the animation's own, so a hold can keep what is left of the delay.
            auto* delay = new QTimer(animation);
            delay->setObjectName(QLatin1String(kDelayName));
            delay->setSingleShot(true);
            delay->setInterval(options.delayMs);
            QObject::connect(delay, &QTimer::timeout, animation,
                             [animation] { run(animation, true); });
            delay->start();
        } else {
            run(animation, true);
        }
        // Under a context that is already held, the new work starts paused; a delay timer keeps
        // the rest of its delay.
        if (isHeld(context))
            holdObject(animation);
        return handle;
    }

    // Deleting an animation fires its destroyed handler, which reports completion false. Deleting
    // a timer just drops its work. A handle that is unknown or already finished does nothing.
    void cancel(Handle handle) override {
        auto it = objects_->find(handle);
        if (it == objects_->end())
            return;
        QPointer<QObject> object = it->second;
        objects_->erase(it);
        if (object)
            delete object.data();
    }

    // A handle is active while it is in the map and its object still exists. A one-shot timer
    // leaves the map as it fires.
    bool isActive(Handle handle) const override {
        auto it = objects_->find(handle);
        return it != objects_->end() && it->second;
    }

    // Holding a context twice does nothing. Only work already running for the context is held
    // here; new work checks isHeld when it starts.
    void hold(QObject* context) override {
        if (!context || isHeld(context))
            return;
        held_[context] = context;
        for (QObject* object : objectsOf(context))
            holdObject(object);
    }

    void release(QObject* context) override {
        if (!context || !isHeld(context))
            return;
        held_.erase(context);
        for (QObject* object : objectsOf(context))
            releaseObject(object);
    }

    // The stored QPointer turns null when the context is destroyed, so a new object at the same
    // address reads as not held.
    bool isHeld(const QObject* context) const override {
        auto it = held_.find(context);
        return context && it != held_.end() && it->second;
    }

private:
    // These names keep the delay timer findable, and the held time and original interval stored on
    // the timer itself.
    static constexpr const char* kDelayName = "tarvelloClockDelay";
    static constexpr const char* kLeftProperty = "tarvelloClockLeft";
    static constexpr const char* kIntervalProperty = "tarvelloClockInterval";

    // Starts or stops an animation, of either kind.
    static void run(QObject* animation, bool start) {
        // QTimeLine is not a QAbstractAnimation, so the two kinds are told apart by qobject_cast.
        if (auto* line = qobject_cast<QTimeLine*>(animation)) {
            if (start)
                line->start();
            else
                line->stop();
        } else if (auto* frames = qobject_cast<QAbstractAnimation*>(animation)) {
            if (start)
                frames->start();
            else
                frames->stop();
        }
    }

    // A held timer keeps the time it had left; a held animation pauses at its frame.
    static void holdObject(QObject* object) {
        if (auto* timer = qobject_cast<QTimer*>(object)) {
            holdTimer(timer);
            return;
        }
        // At most one of this branch and the QTimeLine branch matches. The delay is held first, so
        // an animation that has not started stays unstarted.
        if (auto* animation = qobject_cast<QAbstractAnimation*>(object)) {
            if (auto* delay = animation->findChild<QTimer*>(QLatin1String(kDelayName),
                                                            Qt::FindDirectChildrenOnly))
                holdTimer(delay);
            if (animation->state() == QAbstractAnimation::Running)
                animation->pause();
        }
        if (auto* line = qobject_cast<QTimeLine*>(object)) {
            if (auto* delay =
                    line->findChild<QTimer*>(QLatin1String(kDelayName), Qt::FindDirectChildrenOnly))
                holdTimer(delay);
            if (line->state() == QTimeLine::Running)
                line->setPaused(true);
        }
    }
    static void releaseObject(QObject* object) {
        if (auto* timer = qobject_cast<QTimer*>(object)) {
            releaseTimer(timer);
            return;
        }
        if (auto* animation = qobject_cast<QAbstractAnimation*>(object)) {
            if (auto* delay = animation->findChild<QTimer*>(QLatin1String(kDelayName),
                                                            Qt::FindDirectChildrenOnly))
                releaseTimer(delay);
            if (animation->state() == QAbstractAnimation::Paused)
                animation->resume();
        }
        if (auto* line = qobject_cast<QTimeLine*>(object)) {
            if (auto* delay =
                    line->findChild<QTimer*>(QLatin1String(kDelayName), Qt::FindDirectChildrenOnly))
                releaseTimer(delay);
            if (line->state() == QTimeLine::Paused)
                line->setPaused(false);
        }
    }
    // An inactive timer (not started, already held or already fired) keeps nothing.
    static void holdTimer(QTimer* timer) {
        if (!timer->isActive())
            return;
        // For example, a 1000 ms single-shot timer held 300 ms after starting stores 700.
        timer->setProperty(kLeftProperty, std::max(timer->remainingTime(), 0));
        timer->stop();
    }
    static void releaseTimer(QTimer* timer) {
        const QVariant left = timer->property(kLeftProperty);
        // Without a stored time the timer was never held, so it must not be restarted.
        if (!left.isValid())
            return;
        timer->setProperty(kLeftProperty, QVariant());
        // A repeating timer takes its own interval again after this first, shorter wait.
        if (!timer->isSingleShot() && !timer->property(kIntervalProperty).isValid())
            timer->setProperty(kIntervalProperty, timer->interval());
        timer->start(left.toInt());
    }

    // The live timers and animations run for the context.
    QList<QObject*> objectsOf(const QObject* context) {
        // Entries whose handle is gone, whose object was deleted or whose context died are pruned
        // on the way. A null context only prunes.
        QList<QObject*> found;
        for (auto it = contexts_.begin(); it != contexts_.end();) {
            auto object = objects_->find(it->first);
            if (object == objects_->end() || !object->second || !it->second) {
                it = contexts_.erase(it);
                continue;
            }
            if (context && it->second == context)
                found.append(object->second.data());
            ++it;
        }
        return found;
    }
    void remember(Handle handle, QObject* context) {
        if (!context)
            return;
        contexts_[handle] = context;
        // Now and then the entries of finished work go.
        if (contexts_.size() > 2 * objects_->size() + 64)
            objectsOf(nullptr);
    }

    // The timer has no parent. It ends by deleteLater after a single shot, by its context's
    // destruction, by cancel, or with the clock.
    Handle startTimer(int ms, QObject* context, std::function<void()> work, bool once) {
        const Handle handle = next_++;
        auto* timer = new QTimer();
        timer->setSingleShot(once);
        timer->setInterval(std::max(ms, 0));
        QObject::connect(
            timer, &QTimer::timeout, timer, [objects = objects_, handle, timer, once, work] {
                // A one-shot leaves the map before its work runs, so isActive is false inside the
                // work, and the work may start new calls.
                if (once) {
                    objects->erase(handle);
                    timer->deleteLater();
                } else if (const QVariant interval = timer->property(kIntervalProperty);
                           interval.isValid()) {
                    timer->setProperty(kIntervalProperty, QVariant());
                    timer->setInterval(interval.toInt());
                }
                work();
            });
        // The timer is the receiver, so this connection ends with the timer and a timer is never
        // deleted twice.
        if (context)
            QObject::connect(context, &QObject::destroyed, timer,
                             [objects = objects_, handle, timer] {
                                 objects->erase(handle);
                                 delete timer;
                             });
        (*objects_)[handle] = timer;
        remember(handle, context);
        timer->start();
        // The hold comes after start, because holdTimer acts only on an active timer.
        if (isHeld(context))
            holdTimer(timer);
        return handle;
    }

    QElapsedTimer elapsed_;
    // Shared with the handlers of the timers and animations, which may outlive the clock.
    std::shared_ptr<std::map<Handle, QPointer<QObject>>> objects_ =
        std::make_shared<std::map<Handle, QPointer<QObject>>>();
    Handle next_ = 1;
    // The context of each timer and animation run for one.
    std::map<Handle, QPointer<QObject>> contexts_;
    std::map<const QObject*, QPointer<QObject>> held_;
};

} // namespace

// Without a registered clock, a RealClock is made and registered.
Clock& Clock::current() {
    // The registry keeps the clock alive while it is in force.
    return *Services::getOrDefault<Clock, RealClock>();
}

// ---------------------------------------------------------------- manual clock

struct ManualClock::Entry {
    enum Kind { Once, Repeat, Animation } kind = Once;
    qint64 due = 0;       // next firing time
    qint64 start = 0;     // animation start (after its delay)
    int interval = 0;     // repeat interval or animation duration
    quint64 sequence = 0; // order among entries due at the same time
    bool repeatAnimation = false;
    QEasingCurve easing;
    bool hasContext = false;
    QPointer<QObject> context;
    bool held = false;
    qint64 heldAt = 0; // when the hold began
    std::function<void()> work;
    std::function<void(double)> step;
    std::function<void(bool)> completion;
};

ManualClock::~ManualClock() = default;

// A negative delay counts as 0. Work due at the current time fires on the next advance, even
// advance(0).
Clock::Handle ManualClock::callAfter(int delayMs, QObject* context, std::function<void()> work) {
    auto entry = std::make_shared<Entry>();
    entry->kind = Entry::Once;
    entry->due = now_ + std::max(delayMs, 0);
    entry->sequence = nextSequence_++;
    entry->hasContext = context != nullptr;
    entry->context = context;
    entry->work = std::move(work);
    // An entry made under a held context starts held, with its hold beginning now.
    holdIfHeld(*entry);
    const Handle handle = nextHandle_++;
    entries_[handle] = entry;
    return handle;
}

Clock::Handle ManualClock::repeatEvery(int intervalMs, QObject* context,
                                       std::function<void()> work) {
    // The interval is at least 1 ms, so a repeat cannot fire endlessly within one advance;
    // repeatEvery(0) fires every 1 ms.
    const Handle handle = callAfter(std::max(intervalMs, 1), context, std::move(work));
    entries_[handle]->kind = Entry::Repeat;
    entries_[handle]->interval = std::max(intervalMs, 1);
    return handle;
}

Clock::Handle ManualClock::animate(int durationMs, QObject* context,
                                   std::function<void(double)> step,
                                   std::function<void(bool)> completion, AnimationOptions options) {
    auto entry = std::make_shared<Entry>();
    entry->kind = Entry::Animation;
    // A negative delay counts as 0; the entry is due at its start plus its duration.
    entry->start = now_ + std::max(options.delayMs, 0);
    entry->interval = std::max(durationMs, 0);
    entry->due = entry->start + entry->interval;
    entry->sequence = nextSequence_++;
    entry->repeatAnimation = options.repeat;
    entry->easing = options.easing;
    entry->hasContext = context != nullptr;
    entry->context = context;
    entry->step = std::move(step);
    entry->completion = std::move(completion);
    holdIfHeld(*entry);
    const Handle handle = nextHandle_++;
    entries_[handle] = entry;
    // Without a delay, the first frame, 0.0 and not eased, is shown at once; with a delay, the
    // first frame comes in advance.
    if (options.delayMs <= 0 && entry->step)
        entry->step(0.0);
    return handle;
}

// Cancelling an animation reports completion false; cancelling a call just drops it.
void ManualClock::cancel(Handle handle) {
    auto it = entries_.find(handle);
    if (it == entries_.end())
        return;
    auto entry = it->second;
    entries_.erase(it);
    if (entry->kind == Entry::Animation && entry->completion)
        entry->completion(false);
}

bool ManualClock::isActive(Handle handle) const {
    return entries_.count(handle) != 0;
}

void ManualClock::holdIfHeld(Entry& entry) {
    if (entry.hasContext && isHeld(entry.context)) {
        entry.held = true;
        entry.heldAt = now_;
    }
}

// Entries already made for the context are marked held here. Their due times move only on release.
void ManualClock::hold(QObject* context) {
    if (!context || isHeld(context))
        return;
    held_[context] = context;
    for (const auto& [handle, entry] : entries_)
        if (entry->hasContext && entry->context == context)
            holdIfHeld(*entry);
}

void ManualClock::release(QObject* context) {
    if (!context || !isHeld(context))
        return;
    held_.erase(context);
    for (const auto& [handle, entry] : entries_) {
        if (!entry->held || entry->context != context)
            continue;
        // The time held is added to what was left.
        const qint64 heldFor = now_ - entry->heldAt;
        entry->due += heldFor;
        entry->start += heldFor;
        entry->held = false;
    }
}

bool ManualClock::isHeld(const QObject* context) const {
    auto it = held_.find(context);
    return context && it != held_.end() && it->second;
}

int ManualClock::pendingCount() const {
    return int(entries_.size());
}

// An entry whose context is gone is dropped, and an animation among them reports false.
void ManualClock::fire(Handle handle) {
    auto it = entries_.find(handle);
    if (it == entries_.end())
        return;
    auto entry = it->second;
    if (entry->hasContext && !entry->context) {
        entries_.erase(it);
        if (entry->kind == Entry::Animation && entry->completion)
            entry->completion(false);
        return;
    }
    switch (entry->kind) {
    case Entry::Once:
        entries_.erase(it);
        if (entry->work)
            entry->work();
        break;
    case Entry::Repeat:
        // The next due time follows the previous one, not now. With an interval of 300,
        // advance(1000) fires the repeat at 300, 600 and 900.
        entry->due += entry->interval;
        entry->sequence = nextSequence_++;
        if (entry->work)
            entry->work();
        break;
    case Entry::Animation:
        // A repeating animation shows its end frame, then starts its next lap at the time it was
        // due.
        if (entry->repeatAnimation) {
            if (entry->step)
                entry->step(entry->easing.valueForProgress(1.0));
            entry->start = entry->due;
            entry->due = entry->start + std::max(entry->interval, 1);
            entry->sequence = nextSequence_++;
        } else {
            // The entry is erased before its last step and completion run, so completion may start
            // new work.
            entries_.erase(it);
            if (entry->step)
                entry->step(entry->easing.valueForProgress(1.0));
            if (entry->completion)
                entry->completion(true);
        }
        break;
    }
}

// Entries due up to the target fire one at a time, earliest first, with ties broken by sequence.
// The scan starts again after each firing, because work may add or cancel entries.
void ManualClock::advance(int ms) {
    const qint64 target = now_ + std::max(ms, 0);
    // An entry whose context is gone is due at once: dropped, or reporting "not finished".
    auto dueOf = [this](const Entry& entry) {
        return entry.hasContext && !entry.context ? now_ : entry.due;
    };
    // A held entry waits for its release, not for time.
    auto waits = [](const Entry& entry) {
        return entry.held && !(entry.hasContext && !entry.context);
    };
    for (;;) {
        Handle best = 0;
        const Entry* bestEntry = nullptr;
        for (const auto& [handle, entry] : entries_) {
            if (waits(*entry))
                continue;
            const qint64 due = dueOf(*entry);
            if (due > target)
                continue;
            if (!bestEntry || due < dueOf(*bestEntry) ||
                (due == dueOf(*bestEntry) && entry->sequence < bestEntry->sequence)) {
                best = handle;
                bestEntry = entry.get();
            }
        }
        if (!bestEntry)
            break;
        // now_ moves to each entry's due time as it fires, so its work sees that time. The max
        // keeps time from going back for an entry that was already overdue.
        now_ = std::max(now_, dueOf(*bestEntry));
        fire(best);
    }
    now_ = target;
    // Animations still running show their progress at the new time.
    std::vector<std::shared_ptr<Entry>> running;
    // Running animations are collected first, because a step may change entries_.
    for (const auto& [handle, entry] : entries_)
        if (entry->kind == Entry::Animation && entry->step && entry->start <= now_ &&
            !entry->held && (!entry->hasContext || entry->context))
            running.push_back(entry);
    for (const auto& entry : running) {
        // For example, an animation that started at 100 with a duration of 400 gets progress 0.5,
        // eased, at 300.
        const double span = std::max(entry->interval, 1);
        entry->step(
            entry->easing.valueForProgress(std::clamp((now_ - entry->start) / span, 0.0, 1.0)));
    }
}

// Time moves from one due time to the next up to the limit. It stops early once only held entries
// remain, but a repeat keeps it going until the limit.
void ManualClock::runUntilIdle(int limitMs) {
    const qint64 limit = now_ + limitMs;
    while (now_ < limit) {
        // Held entries wait for their release, not for time.
        qint64 nextDue = std::numeric_limits<qint64>::max();
        for (const auto& [handle, entry] : entries_) {
            if (entry->hasContext && !entry->context)
                nextDue = std::min(nextDue, now_);
            else if (!entry->held)
                nextDue = std::min(nextDue, entry->due);
        }
        if (nextDue == std::numeric_limits<qint64>::max())
            break;
        // An overdue entry gives advance(0), which fires it without moving time.
        advance(int(std::max<qint64>(0, std::min(nextDue, limit) - now_)));
    }
}

// The previous clock is kept so it can be restored. The aliasing shared_ptr with an empty owner
// points at clock_ without owning it, so the registry never deletes it.
ScopedManualClock::ScopedManualClock()
    : previous_(Services::get<Clock>()) {
    // Installed without ownership: the scope owns its clock.
    Services::set<Clock>(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock_));
}

// Restores the previous clock, which may be null, so Clock::current then makes a RealClock again.
ScopedManualClock::~ScopedManualClock() {
    Services::set<Clock>(previous_);
}
