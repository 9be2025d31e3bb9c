#include "SDK/facade/DefaultServices.h"

#include "SDK/presenters/SDKSheetFlow.h"
#include "api/BackEndCatalogSource.h"
#include "api/NetworkImageConnection.h"
#include "login/LoginHelper.h"
#include "model/values/ModelTexts.h"
#include "onboarding/LoginTransitionCoordinator.h"
#include "payment/SaleEntryScreens.h"
#include "platform/core/Logging.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/print/PdfPrintService.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "session/SessionExpiry.h"
#include "session/User.h"

namespace {

// Every end of the merchant's session takes one road (closeSession): the expiry marks the
// session expired first, so the login screen tells the merchant.
class LoginSessionExpiry : public SessionExpiry {
public:
    void expireSession() override {
        DefaultServices::closeSession(DefaultServices::SessionEnd::Expiry);
    }
    void logoutSession() override { DefaultServices::logout(); }
    void closeSessionAround(const std::function<void()>& close) override {
        SDKSheetFlow::closeSessionUnder(close);
    }
};

// The model's plain alerts over the key window's top screen, or a console line when no window
// is shown.
class WindowModelAlerts : public ModelAlertService {
public:
    void showAlert(const QString& title, const QString& message, const QString& button) override {
        Window* window = Window::keyWindow();
        ViewController* top = window ? window->topViewController() : nullptr;
        if (!top) {
            Logging::info(tarvelloModel, QStringLiteral("Alert: %1 %2").arg(title, message));
            return;
        }
        auto* alert = SystemAlert::alertControllerWithTitle(title, message);
        alert->addAction(button, SystemAlertAction::Default);
        top->presentViewController(alert, true, {});
    }
};

// Before any code of the host or of a test runs.
[[maybe_unused]] const bool installedOnLoad = (DefaultServices::install(), true);

} // namespace

namespace DefaultServices {

void logout() {
    closeSession(SessionEnd::Logout);
}

void closeSession(SessionEnd how) {
    SDKSheetFlow::closeSessionUnder([how] {
        const bool wasOpen = User::instance().isLoggedIn();
        ViewController* mainView = wasOpen ? LoginTransitionCoordinator::mainView() : nullptr;
        const bool held = closeSessionUnderSale(mainView, [how] {
            if (how == SessionEnd::Expiry)
                LoginHelper().expireSession();
            else
                LoginHelper().logout();
        });
        if (held)
            return;
        if (how == SessionEnd::Expiry)
            LoginTransitionCoordinator().showLoginScreenForExpiredSession(wasOpen);
        else
            LoginTransitionCoordinator().sessionClosedUnderApplication(wasOpen);
    });
}

void install() {
    Services::setDefault<CatalogSource>(std::make_shared<BackEndCatalogSource>());
    Services::setDefault<SessionExpiry>(std::make_shared<LoginSessionExpiry>());
    Services::setDefault<ImageConnectionFactory>(std::make_shared<NetworkImageConnectionFactory>());
    Services::setDefault<ModelAlertService>(std::make_shared<WindowModelAlerts>());
    Services::setDefault<PrintService>(std::make_shared<PdfPrintService>());
    // A sale's screens left after the session closed under them give way to the login screen.
    setClosedSessionEnd([] { return LoginTransitionCoordinator().leaveSaleForClosedSession(); });
}

} // namespace DefaultServices
