#include "api/HostCredentials.h"

#include "platform/core/Assert.h"
#include "platform/core/Redaction.h"

#include <QMutex>

namespace {

struct Credentials {
    QMutex lock;
    std::optional<QString> apiKey;
    std::optional<QString> userToken;
};

Credentials& credentials() {
    static Credentials c;
    return c;
}

} // namespace

namespace HostCredentials {

std::optional<QString> apiKey() {
    Credentials& c = credentials();
    QMutexLocker locker(&c.lock);
    return c.apiKey;
}

void setApiKey(const std::optional<QString>& apiKey) {
    Credentials& c = credentials();
    QMutexLocker locker(&c.lock);
    c.apiKey = apiKey;
    if (apiKey)
        Redaction::addSecret(*apiKey);
}

std::optional<QString> userToken() {
    Credentials& c = credentials();
    QMutexLocker locker(&c.lock);
    return c.userToken;
}

void setUserToken(const std::optional<QString>& userToken) {
    Credentials& c = credentials();
    QMutexLocker locker(&c.lock);
    c.userToken = userToken;
    if (userToken)
        Redaction::addSecret(*userToken);
}

std::optional<QString> startOrderFault() {
    if (!apiKey())
        return QStringLiteral("Call -[TarvelloSDK startWithAPIKey:] first to initialize");
    if (!userToken())
        return QStringLiteral("Call -[TarvelloSDK setUserToken:] first to initialize");
    return std::nullopt;
}

bool checkStarted() {
    if (const std::optional<QString> fault = startOrderFault()) {
        HostAssert::fail(*fault);
        return false;
    }
    return true;
}

} // namespace HostCredentials
