#pragma once

#include "platform/core/Clock.h"
#include "platform/ui/ViewController.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <functional>

// Steps the manual clock by ms, then gives the event loop one turn (deferred deletions
// included), as a running application would between two moments.
inline void stepClock(ManualClock& clock, int ms) {
    clock.advance(ms);
    runEventLoopTurn();
}

// Gives the event loop one turn and steps the manual clock by stepMs, over and over, until the
// condition holds; false when kStateWaitMs of real time pass first. A turn with nothing pending
// sleeps until something comes, a tick at most (WaitingTurns).
inline bool waitOnClock(ManualClock& clock, const std::function<bool()>& condition,
                        int stepMs = 50) {
    QElapsedTimer timer;
    timer.start();
    WaitingTurns turns;
    while (!condition()) {
        if (timer.elapsed() > kStateWaitMs)
            return false;
        turns.turn();
        runEventLoopTurn(10);
        stepClock(clock, stepMs);
    }
    return true;
}

// Steps the manual clock through `rounds` steps of stepMs (a screen transition by default),
// with an event-loop turn after each, so animations and dismissed screens finish.
inline void settleClock(ManualClock& clock, int rounds,
                        int stepMs = ViewController::kTransitionMs) {
    for (int i = 0; i < rounds; ++i)
        stepClock(clock, stepMs);
}

// The same, a screen transition a step.
inline void settleTransitions(ManualClock& clock, int rounds) {
    settleClock(clock, rounds);
}
