#pragma once

#include "support/SandboxBackEnd.h"
#include "support/SandboxFixture.h"

#include <QString>
#include <optional>

// Points the API client at the sandbox and starts the facade with the sandbox's API key and the
// merchant's token; false when the sandbox's certificate authority cannot be read.
bool startOnSandbox(const SandboxFixture& sandbox);

// The same with the given user token instead (std::nullopt: none).
bool startOnSandbox(const SandboxFixture& sandbox, const std::optional<QString>& userToken);

// Logs the sandbox's merchant in: the User logged in with its id and the merchant token; false
// when the sandbox knows no merchant for that token.
bool logInSandboxMerchant(SandboxFixture& sandbox);

// The shared state resetSession puts back: by default the logged-in user and the account
// settings, the other parts when a test asks for them.
struct SessionParts {
    bool user = true;         // User: no one logged in, every field at its default, no
                              // operation in doubt
    bool settings = true;     // AccountSettings at their defaults (tutorials done stay done)
    bool catalog = false;     // the catalog's categories and products forgotten
    bool sale = false;        // the shared sale emptied, no operation in doubt (type 0)
    bool currency = false;    // the currency in force back to the default one
    bool storedLogin = false; // the stored last user and its settings removed from the defaults
};

// Puts the parts back, in the order listed.
void resetSession(const SessionParts& parts = {});
