#include "api/SessionBridge.h"

#include "api/APIController.h"
#include "api/HostCredentials.h"
#include "platform/core/Assert.h"
#include "session/Session.h"
#include "session/SessionTimer.h"
#include "session/User.h"
#include "texts/Language.h"

namespace SessionBridge {

std::optional<QString> apiKey() {
    return HostCredentials::apiKey();
}

std::optional<QString> startedApiKey(QString* refusal) {
    if (const std::optional<QString> fault = HostCredentials::startOrderFault()) {
        if (refusal)
            *refusal = *fault;
        HostAssert::fail(*fault);
        return std::nullopt;
    }
    return HostCredentials::apiKey();
}

QString userToken() {
    return User::instance().token();
}

void expireSession() {
    Session::endInQuestion(SessionEnd::Expiry);
}

void handOverTimer(APIController* client, bool restartTimer) {
    SessionTimer& timer = SessionTimer::instance();
    if (restartTimer)
        timer.resetTimer();
    timer.setDelegate(client);
}

void releaseTimer(APIController* client) {
    SessionTimer::instance().removeDelegate(client);
}

QString connectionErrorText() {
    return Language::textForFile(QStringLiteral("GlobalTexts"), QStringLiteral("connError"));
}

} // namespace SessionBridge
