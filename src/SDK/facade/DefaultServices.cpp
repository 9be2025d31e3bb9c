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

// Marks the session expired and logs out; the application's main view gives way to its login
// screen. An SDK flow on screen whose operation the back end approved ends with that operation,
// not as failed: only the steps after the approval (signature, receipt) needed the session.
// A logout ends the SDK flow on screen as the host's logout does.
class LoginSessionExpiry : public SessionExpiry {
public:
    void expireSession() override {
        SDKSheetFlow::closeSessionUnder([] { LoginTransitionCoordinator().expireSession(); },
                                        SDKSheetFlow::SessionClose::Expiry);
    }
    void logoutSession() override { DefaultServices::logout(); }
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
    SDKSheetFlow::closeSessionUnder(
        [] {
            const bool wasOpen = User::instance().isLoggedIn();
            ViewController* mainView = wasOpen ? LoginTransitionCoordinator::mainView() : nullptr;
            if (!closeSessionUnderSale(mainView, [] { LoginHelper().logout(); }))
                LoginTransitionCoordinator().sessionClosedUnderApplication(wasOpen);
        },
        SDKSheetFlow::SessionClose::Logout);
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
