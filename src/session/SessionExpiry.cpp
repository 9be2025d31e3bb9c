/*
 * Static entry points that forward to the SessionExpiry registered in Services. expire and logout
 * do nothing when none is registered, while closeAround then runs close directly.
 */
#include "session/SessionExpiry.h"

#include "platform/core/ServiceRegistry.h"

void SessionExpiry::expire() {
    if (const auto expiry = Services::get<SessionExpiry>())
        expiry->expireSession();
}

void SessionExpiry::logout() {
    if (const auto expiry = Services::get<SessionExpiry>())
        expiry->logoutSession();
}

void SessionExpiry::closeAround(const std::function<void()>& close) {
    if (const auto expiry = Services::get<SessionExpiry>())
        expiry->closeSessionAround(close);
    else if (close)
        close();
}
