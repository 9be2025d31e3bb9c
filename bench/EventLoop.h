#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// The real event loop, for benchmarks that measure it on the real clock.

// Runs the event loop for the time, sleeping between events.
inline void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the condition holds, sleeping between events and looking at least
// every 5 ms; false after the limit.
inline bool runUntil(const std::function<bool()>& condition, int limitMs = 2000) {
    QElapsedTimer limit;
    limit.start();
    QTimer wake;
    wake.start(5);
    while (!condition()) {
        if (limit.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
