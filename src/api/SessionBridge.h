#pragma once

#include <QString>
#include <optional>

class APIController;

// What the API client needs of the layers below it: the host's API key, the session token,
// expiring the session, handing the inactivity timer over to a client, the connection-error text.
namespace SessionBridge {

// The host's API key, nothing when the SDK has none; read without the start check.
std::optional<QString> apiKey();
// The host's API key for a request being made, read as the facade's key accessor reads it: the
// start order is asserted first (the key, then the user token). When the check fails and an
// assertion handler lets the call go on: nothing, with the assertion's message in *refusal; the
// request must then not go out.
std::optional<QString> startedApiKey(QString* refusal);
// The session token of the logged-in user.
QString userToken();
// Ends the session a reply speaks of (the one its request went out under; a session closing
// already is joined), or the open one outside a reply.
void expireSession();
// Makes the client the inactivity timer's delegate after a successful reply; a login reply
// restarts the timer first.
void handOverTimer(APIController* client, bool restartTimer);
// The client is going away: the timer must not call it any more (only called for a client that
// was handed the timer, so the timer is never made just for this).
void releaseTimer(APIController* client);
// The text shown for a failed connection.
QString connectionErrorText();

} // namespace SessionBridge
