#pragma once

#include "session/Session.h"

#include <memory>

// Stands in for the library's road of a session's end while it lives: counts the sessions that
// end (an end that joins a closing under way is not counted) and leaves the screens and the
// merchant's data alone. The library's road comes back when it goes.
class CountingRoad {
public:
    CountingRoad()
        : previous_(Session::road())
        , road_(std::make_shared<Road>()) {
        Session::setRoad(road_);
    }
    ~CountingRoad() { Session::setRoad(previous_); }
    CountingRoad(const CountingRoad&) = delete;
    CountingRoad& operator=(const CountingRoad&) = delete;

    int ended() const { return road_->ended; }
    void reset() { road_->ended = 0; }

private:
    struct Road : Session::Road {
        int ended = 0;
        void keep(Session&, SessionEnd) override { ++ended; }
        void clear(Session*, SessionEnd) override {}
        void leave(Session*, SessionEnd) override {}
        void closed(Session&, SessionEnd) override {}
    };
    std::shared_ptr<Session::Road> previous_;
    std::shared_ptr<Road> road_;
};
