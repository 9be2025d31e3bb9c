#pragma once

#include "platform/core/Clock.h"
#include "platform/ui/ViewController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>

// The calling thread's processor time, in nanoseconds: waiting for events costs none, nor does
// what other work on the machine takes.
inline qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Runs the main thread's share of a user action and keeps what it cost: the action itself (a
// tap, a screen coming into view), every pass of the event loop that delivered an event and
// every advance of the manual clock (its timers fire inside) is timed in the thread's processor
// time; their sum is the main thread's own work, the longest one its longest event. Passes that
// found nothing to do (the main thread waiting on the back end or a worker) do not count.
// Simulated time (animations, the reader's steps) costs nothing: the manual clock jumps over it.
// Without a manual clock only the action and the event loop's passes are timed.
class MainThreadMeter : public QObject {
public:
    explicit MainThreadMeter(ManualClock* clock = nullptr)
        : clock_(clock) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~MainThreadMeter() override { QCoreApplication::instance()->removeEventFilter(this); }

    // The user's action, timed as one event.
    void act(const std::function<void()>& action) { timed(action, true); }

    // Runs until the condition holds; false after 20 s of real time.
    bool runUntil(const std::function<bool()>& condition) {
        QElapsedTimer limit;
        limit.start();
        while (!condition()) {
            if (limit.elapsed() > 20000)
                return false;
            pass(kStepMs);
        }
        return true;
    }
    // One turn of the event loop (and a step of the manual clock).
    void turn() { pass(kStepMs); }
    // Lets transitions end and dismissed screens go.
    void settle() {
        for (int i = 0; i < 10; ++i)
            pass(ViewController::kTransitionMs);
    }

    // Starts a new action: the figures of one run.
    void reset() { busyNs_ = longestNs_ = 0; }
    qint64 busyNs() const { return busyNs_; }
    qint64 longestNs() const { return longestNs_; }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        ++delivered_;
        return false;
    }

private:
    static constexpr int kStepMs = 20;
    void pass(int clockStepMs) {
        timed([] {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        if (clock_)
            timed([this, clockStepMs] { clock_->advance(clockStepMs); }, true);
    }
    void timed(const std::function<void()>& work, bool always = false) {
        const qint64 before = delivered_;
        const qint64 start = threadCpuNs();
        work();
        const qint64 ns = threadCpuNs() - start;
        if (!always && delivered_ == before)
            return;
        busyNs_ += ns;
        longestNs_ = std::max(longestNs_, ns);
    }

    ManualClock* clock_;
    qint64 delivered_ = 0;
    qint64 busyNs_ = 0;
    qint64 longestNs_ = 0;
};

// The figures of a user-action benchmark over its runs: the main thread's own work per run and
// the longest main-thread event of them all, in milliseconds.
class MainThreadFigures {
public:
    void add(const MainThreadMeter& meter) {
        busyNs_ += meter.busyNs();
        longestNs_ = std::max(longestNs_, meter.longestNs());
        ++runs_;
    }
    void report(benchmark::State& state) const {
        if (runs_ == 0)
            return;
        state.counters["main_thread_ms"] = double(busyNs_) / double(runs_) / 1e6;
        state.counters["longest_event_ms"] = double(longestNs_) / 1e6;
    }

private:
    qint64 busyNs_ = 0;
    qint64 longestNs_ = 0;
    qint64 runs_ = 0;
};
