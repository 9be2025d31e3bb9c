#include "support/TestSession.h"

#include "model/Catalog.h"
#include "model/Sale.h"
#include "model/values/Currency.h"
#include "platform/core/UserDefaults.h"
#include "session/AccountSettings.h"
#include "session/Session.h"
#include "session/User.h"

#include <TarvelloSDK/TarvelloSDK.h>

bool startOnSandbox(const SandboxFixture& sandbox) {
    return startOnSandbox(sandbox, sandbox.merchantToken());
}

bool startOnSandbox(const SandboxFixture& sandbox, const std::optional<QString>& userToken) {
    const bool trusted = useSandboxBackEnd(sandbox);
    TarvelloSDK::sharedSDK().startWithAPIKey(sandbox.apiKey());
    TarvelloSDK::sharedSDK().setUserToken(userToken);
    return trusted;
}

bool logInSandboxMerchant(SandboxFixture& sandbox) {
    const SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
    if (!merchant)
        return false;
    User::instance().setIsLoggedIn(true);
    User::instance().setUserId(QString::number(merchant->userId));
    User::instance().setToken(sandbox.merchantToken());
    return true;
}

void resetSession(const SessionParts& parts) {
    if (parts.user) {
        // The merchant's session goes with the user, by its end alone: the library's road stays
        // out of the test's way.
        if (const std::shared_ptr<Session> open = Session::openSession()) {
            const std::shared_ptr<Session::Road> road = Session::road();
            Session::setRoad(nullptr);
            open->end(SessionEnd::Logout);
            Session::setRoad(road);
        }
        User::instance().reset();
        // As every session's end does: no case inherits an operation in doubt.
        Sale::sharedSale().forgetOperationInDoubt();
    }
    if (parts.settings)
        AccountSettings::instance().reset();
    if (parts.catalog) {
        Catalog::instance().resetCategories();
        Catalog::instance().resetProducts();
    }
    if (parts.sale) {
        // Emptied, the sale keeps an operation in doubt for the session: no case inherits one.
        Sale::sharedSale().cleanSale();
        Sale::sharedSale().forgetOperationInDoubt();
    }
    if (parts.currency)
        Currency::instance()->reset();
    if (parts.storedLogin) {
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("lastUser"));
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("lastUserSettings"));
    }
}
