#include "platform/core/AppQuit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace AppQuit {

struct Registry {
    std::mutex lock;
    std::vector<Cancellation*> live;
    std::atomic<quint64> generation{0};
    std::atomic<bool> closing{false};
    std::atomic<bool> quitting{false};
    // The application whose quit is watched, until it is gone: while it is being destroyed it
    // stays watched (and closing), however late a worker asks.
    QPointer<QCoreApplication> watched;
    // What the quit asked for at generation quitAskedAt undid, to put back if it is refused
    // (main thread only).
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> putBacks;
    quint64 quitAskedAt = 0;

    static Registry& shared() {
        static Registry registry;
        return registry;
    }

    // One quit step: every live cancellation runs, and work noted before it is stale.
    void step(bool destroyed) {
        std::lock_guard guard(lock);
        ++generation;
        if (destroyed)
            closing = true;
        for (Cancellation* cancellation : live)
            cancel(*cancellation);
    }

    static void cancel(Cancellation& cancellation) {
        if (!cancellation.cancelled_.exchange(true) && cancellation.cancel_)
            cancellation.cancel_();
    }
};

namespace {

constexpr int kResumeLookMs = 20;

// Quitting holds until the event loop runs again; events handled after the loop ended (a host
// tearing down) do not count. Until then it looks again now and then, on a timer, so a host that
// waits for events by hand is not kept awake.
void resumeWhenTheLoopRuns() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread()->loopLevel() == 0) {
        QTimer::singleShot(kResumeLookMs, app, &resumeWhenTheLoopRuns);
        return;
    }
    Registry& registry = Registry::shared();
    registry.quitting = false;
    // The quit was refused: what it undid is put back, the last undone first.
    auto putBacks = std::exchange(registry.putBacks, {});
    for (auto it = putBacks.rbegin(); it != putBacks.rend(); ++it)
        if (it->first)
            it->second();
}

void quitAsked() {
    Registry& registry = Registry::shared();
    if (registry.quitting.exchange(true))
        return; // its resume is on its way
    registry.quitAskedAt = registry.generation.load();
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &resumeWhenTheLoopRuns, Qt::QueuedConnection);
}

// Sees the application's quit request before the application closes its windows for it.
class QuitRequests : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == parent())
            quitAsked();
        return false;
    }
};

void mainLoopEnded() {
    quitAsked();
    // The quit went through: nothing is put back.
    Registry::shared().putBacks.clear();
    Registry::shared().step(false);
}

// A post routine: runs first thing in the application's destructor (QGuiApplication's in a GUI
// application), before it waits for the global thread pool and stops delivering events.
void applicationDestroyed() {
    Registry::shared().putBacks.clear();
    Registry::shared().step(true);
}

} // namespace

void watch() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    Registry& registry = Registry::shared();
    std::lock_guard guard(registry.lock);
    if (registry.watched == app)
        return;
    registry.watched = app;
    registry.closing = false;
    registry.quitting = false;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &mainLoopEnded,
                     Qt::DirectConnection);
    // The filter lives on the application's thread; a worker that watches first has it put there.
    auto installFilter = [app] { app->installEventFilter(new QuitRequests(app)); };
    if (QThread::currentThread() == app->thread())
        installFilter();
    else
        QMetaObject::invokeMethod(app, installFilter, Qt::QueuedConnection);
    qAddPostRoutine(&applicationDestroyed);
}

quint64 generation() {
    return Registry::shared().generation.load();
}

bool closing() {
    return Registry::shared().closing.load();
}

bool quitting() {
    const Registry& registry = Registry::shared();
    return registry.quitting.load() || registry.closing.load();
}

void whenQuitRefused(QObject* context, std::function<void()> putBack) {
    Registry& registry = Registry::shared();
    // Only before the quit's first step: once the main loop has ended the quit went through.
    if (context && putBack && registry.quitting.load() &&
        registry.generation.load() == registry.quitAskedAt)
        registry.putBacks.emplace_back(context, std::move(putBack));
}

bool unlessQuitSince(quint64 since, const std::function<void()>& deliver) {
    Registry& registry = Registry::shared();
    std::lock_guard guard(registry.lock);
    if (registry.generation.load() != since || !QCoreApplication::instance())
        return false;
    deliver();
    return true;
}

Cancellation::Cancellation(std::function<void()> cancel)
    : cancel_(std::move(cancel)) {
    watch();
    Registry& registry = Registry::shared();
    std::lock_guard guard(registry.lock);
    if (registry.closing.load()) {
        Registry::cancel(*this);
        return;
    }
    registry.live.push_back(this);
}

Cancellation::~Cancellation() {
    Registry& registry = Registry::shared();
    std::lock_guard guard(registry.lock);
    registry.live.erase(std::remove(registry.live.begin(), registry.live.end(), this),
                        registry.live.end());
}

} // namespace AppQuit
