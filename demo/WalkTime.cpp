/*
 * Counts a walk's time less its back-end waits: start resets it, each note opens or closes a wait,
 * and ownMs subtracts them all.
 */
#include "WalkTime.h"

#include <utility>

void WalkTime::start(qint64 nowMs) {
    startMs_ = nowMs;
    waitedMs_ = 0;
    sinceMs_ = -1;
}

bool WalkTime::note(qint64 nowMs, bool backEndOut) {
    if (backEndOut) {
        if (sinceMs_ < 0)
            sinceMs_ = nowMs;
        return false;
    }
    if (sinceMs_ < 0)
        return false;
    // Adds the wait that just ended (e.g. out from 500 to 800 adds 300) and marks none under way.
    waitedMs_ += nowMs - std::exchange(sinceMs_, -1);
    return true;
}

qint64 WalkTime::ownMs(qint64 nowMs) const {
    return nowMs - startMs_ - waitedMs_ - waitingMs(nowMs);
}

qint64 WalkTime::waitingMs(qint64 nowMs) const {
    return sinceMs_ < 0 ? 0 : nowMs - sinceMs_;
}
