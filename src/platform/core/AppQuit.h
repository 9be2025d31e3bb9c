#pragma once

#include <QtGlobal>
#include <atomic>
#include <functional>

class QObject;

// What the application's quit means to work off the main thread. A quit comes in two steps: the
// main event loop ends (aboutToQuit), then the application object is destroyed, and its
// destructor waits for every thread of Qt's global pool. At each step the registered
// cancellations run, so no worker holds the quit back; work begun before a step hands its result
// to nobody (nothing is left to act on it); once the application is closing, new work is
// cancelled as it registers.
namespace AppQuit {

// Watches the application object in force (once per application); Worker::run and every
// Cancellation call it.
void watch();

// The quit steps taken so far: work notes it when it is made and compares it later.
quint64 generation();

// The application object is being destroyed.
bool closing();

// The application is quitting: it was asked to quit (and is closing its windows for it), its main
// event loop has ended, or it is being destroyed; and its event loop has not gone on since (a
// window may refuse the quit). Known once watch() ran.
bool quitting();

// While the application is quitting, keeps `putBack` (main thread only) to run if the quit does
// not happen after all: a window refused its close and the event loop runs again. What the quit
// undid on its way (a window it closed) is then put back. Kept callbacks run in the reverse order
// of their keeping, unless their context has gone; never while the quit goes through. Outside a
// quit nothing is kept.
void whenQuitRefused(QObject* context, std::function<void()> putBack);

// Runs `deliver` (which must only post, never wait) if no quit step came since `since` and the
// application still exists; a quit step comes wholly before or after it. False when not run.
bool unlessQuitSince(quint64 since, const std::function<void()>& deliver);

// Registers a cancel for its lifetime. The cancel runs at most once: on the quitting (main)
// thread when a quit step comes, or at once, on the registering thread, when the application is
// already closing. It runs under the registry's lock, so it must only signal (wake the worker's
// event loop), never wait; what it touches may be deleted once this object is, never before.
// Late in the quit events are no longer delivered: the worker must see cancelled() itself.
class Cancellation {
public:
    explicit Cancellation(std::function<void()> cancel);
    ~Cancellation();
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // The cancel ran: the application quit while the work was going on.
    bool cancelled() const { return cancelled_.load(); }

private:
    friend struct Registry;
    std::function<void()> cancel_;
    std::atomic<bool> cancelled_{false};
};

} // namespace AppQuit
