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
#include "session/Session.h"

namespace {

// The road every end of the merchant's session takes through the screens. Before the merchant's
// data goes, the SDK's flow of the session and the sale screens of the application keep what they
// write, or what the back end approved, with their holds; then the data goes; then a flow that
// holds nothing ends (with its approved operation, else 1003) and an approved sale of the
// application goes on to its result. Once every hold is back, the application's window gives way
// to its login screen, when its screens belong to that session.
class ScreensRoad : public Session::Road {
public:
    void keep(Session& session, SessionEnd how) override {
        SDKSheetFlow::keepForEndedSession(&session);
        afterClear_ = {};
        // The merchant who logs out leaves the sale on show.
        if (how != SessionEnd::ApplicationLogout && Session::application().get() == &session)
            afterClear_ =
                keepSaleForEndedSession(LoginTransitionCoordinator::mainView(), session.hold());
    }
    void clear(Session* session, SessionEnd how) override {
        Q_UNUSED(session);
        if (how == SessionEnd::Expiry)
            LoginHelper().expireSession();
        else
            LoginHelper().logout();
    }
    void leave(Session* session, SessionEnd how) override {
        Q_UNUSED(how);
        SDKSheetFlow::leaveForEndedSession(session);
        if (const std::function<void()> next = std::exchange(afterClear_, {}))
            next();
    }
    void closed(Session& session, SessionEnd how) override {
        if (Session::application().get() == &session)
            LoginTransitionCoordinator().sessionClosed(session, how);
    }

private:
    std::function<void()> afterClear_;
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

void install() {
    Services::setDefault<CatalogSource>(std::make_shared<BackEndCatalogSource>());
    Session::setRoad(std::make_shared<ScreensRoad>());
    Services::setDefault<ImageConnectionFactory>(std::make_shared<NetworkImageConnectionFactory>());
    Services::setDefault<ModelAlertService>(std::make_shared<WindowModelAlerts>());
    Services::setDefault<PrintService>(std::make_shared<PdfPrintService>());
}

} // namespace DefaultServices
