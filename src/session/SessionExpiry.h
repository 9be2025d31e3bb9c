#pragma once

// Ends the merchant's session when a lower layer finds it over: the inactivity timer ran out, or
// a reply said the session expired and nobody handled it; or, logging out, as the host's logout
// does, when a reply to a request without screens said so. The login layer's expiry (mark the
// session expired, log out) and logout, around the SDK's flow on screen, are the default,
// installed by the library's one place of defaults; tests may install their own through
// Services.
class SessionExpiry {
public:
    virtual ~SessionExpiry() = default;
    virtual void expireSession() = 0;
    virtual void logoutSession() = 0;

    // Ends the session through the expiry in force; nothing happens when there is none.
    static void expire();
    // Logs out through the expiry in force; nothing happens when there is none.
    static void logout();
};
