#pragma once

#include <functional>

// Ends the merchant's session when a lower layer finds it over: the inactivity timer ran out, or
// a reply said the session expired and nobody handled it; or logs out, as the host's logout
// does, when a reply to a request without screens said so; or runs the application's own logout
// around what holds a session. Every end takes the one road of the expiry in force: the SDK's
// flow on screen and the application's sale screens keep what they write and end by its
// outcome. The library's one place of defaults installs it; tests may install their own through
// Services.
class SessionExpiry {
public:
    virtual ~SessionExpiry() = default;
    virtual void expireSession() = 0;
    virtual void logoutSession() = 0;
    // Runs close, which ends the session, around the SDK's flow on screen; by default close
    // runs alone.
    virtual void closeSessionAround(const std::function<void()>& close) {
        if (close)
            close();
    }

    // Ends the session through the expiry in force; nothing happens when there is none.
    static void expire();
    // Logs out through the expiry in force; nothing happens when there is none.
    static void logout();
    // Runs close through the expiry in force; without one, close runs alone.
    static void closeAround(const std::function<void()>& close);
};
