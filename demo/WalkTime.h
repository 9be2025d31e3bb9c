#pragma once

#include <QtGlobal>

// A walk's time as its limits count it. While something is out to the back end (a card's
// report, its reversal, its look-up) the walk waits as long as the client's own waits allow:
// that wait is no part of the walk's own time, which alone the walk's limit bounds.
class WalkTime {
public:
    void start(qint64 nowMs);
    // Notes whether something is out to the back end at nowMs; true when a wait has just ended.
    bool note(qint64 nowMs, bool backEndOut);
    // The time since the start less every wait for the back end, the one under way included.
    qint64 ownMs(qint64 nowMs) const;
    // How long the wait under way has lasted; 0 while nothing is out.
    qint64 waitingMs(qint64 nowMs) const;

private:
    qint64 startMs_ = 0;
    qint64 waitedMs_ = 0; // the waits that have ended
    qint64 sinceMs_ = -1; // the start of the wait under way (-1: none)
};
