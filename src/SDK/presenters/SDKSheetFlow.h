#pragma once

#include "login/LoginHelper.h"
#include "login/SessionCheck.h"
#include "platform/ui/NavigationController.h"
#include "session/Session.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class Sale;
class ViewController;
class Window;

// One flow of the SDK's screens, shown as a sheet over the host's screen, from the session check
// to the one call of the host's completion. With a merchant logged in the sheet opens on the
// flow's first screen. Otherwise it opens at once on an empty screen with the loading overlay
// while the session check runs; then the first screen replaces it, or the sheet closes and the
// flow ends with 1003 (no valid session) or 1001 (update required).
// Subclasses give the first screen and the sheet's navigation controller, which owns the flow
// while it shows (the flow refers back to it without owning it). Made with std::make_shared.
// The flow ends once: later ends do nothing.
// One flow runs at a time: from its start (the session check included) until it ends, it is the
// flow on screen.
class SDKSheetFlow : public std::enable_shared_from_this<SDKSheetFlow>, public LoginHelperDelegate {
public:
    // The flow's first screen, or the error that ends the flow instead (none: an empty result).
    struct FirstScreen {
        ViewController* screen = nullptr;
        std::optional<TarvelloError> error;
    };

    SDKSheetFlow();
    ~SDKSheetFlow() override;

    const TarvelloSDK::Completion& completion() const { return completion_; }
    void setCompletion(TarvelloSDK::Completion completion) { completion_ = std::move(completion); }
    LoginHelper* loginHelper() const { return sessionCheck_.helper(); }
    // True once the host's completion has been called (or the flow ended without one).
    bool ended() const { return ended_; }

    // Presents the sheet as a form sheet over the host's widget's window, or for a null widget
    // over the application's key window; with no window at all the flow ends at once with
    // NoWindow, before its session check and any request.
    void startInViewController(QWidget* viewController);

    // True while a flow started and has not ended yet.
    static bool isFlowOnScreen();
    // The session the flow works in: the one open as it started, or the one its session check
    // opened; null before. The flow holds it until it ends.
    const std::shared_ptr<Session>& session() const { return session_; }

    // The flow on screen as its session ends (none: a logout with no session open, which ends a
    // flow still waiting for its session check). Before the merchant's data goes (keep): a flow
    // whose operation is with the back end (a sale, refund or void sent and not settled) stays
    // up and ends once by the outcome (the operation's result when registered, else
    // InvalidUserToken); any other keeps a copy of the operation the back end approved, if a
    // screen of its sheet says so (ApprovedOperation), and, with one, a step over its sheet that
    // needs no session and that nobody reaches (StepWithoutSession; its window closed or hidden,
    // or its container hidden) goes on: the flow stays up and ends with the operation once that
    // step has ended. After it (leave), a flow not left to its outcome closes its sheet and ends
    // with that operation, as a completed flow does (the sale's result and success), else with
    // InvalidUserToken "Invalid User Token", as a session that expired under it does. A flow of
    // another session is left alone.
    static void keepForEndedSession(const Session* session);
    static void leaveForEndedSession(const Session* session);

    void loginHelperDidFinishLogin(LoginHelper* helper) override;
    void loginHelperShouldDisplayLoginUI(LoginHelper* helper) override;
    bool mustUpdateApp(const QString& url, const QString& message) override;
    // The session check passed: the first screen replaces the loading screen.
    virtual void loginSuccessful();

    // The sheet went away without a report: 1000 "User canceled".
    virtual void closedController();
    // The flow ended with the error, or with an empty result when there is none.
    virtual void canceled(std::optional<TarvelloError> error);

protected:
    // The navigation controller to present, or null when the flow already ended.
    NavigationController* startSheet();
    // The sheet shown while the session check runs; null once the check is over or it is gone.
    NavigationController* loadingSheet() const { return loadingSheet_; }
    // Calls the host's completion, once.
    void finish(const QVariantMap& result, bool success);

    // An argument of the flow it refuses: the flow then ends with that error at once, before the
    // session check and any screen or request. The base refuses none.
    virtual std::optional<TarvelloError> refusedAtStart() const { return std::nullopt; }
    virtual FirstScreen firstScreen() = 0;
    // A new navigation controller of the flow's sheet over the root, owning this flow.
    virtual NavigationController* newSheet(ViewController* root) = 0;
    // Sets how the sheet is presented; the base makes it a form sheet.
    virtual void prepareSheet(NavigationController* sheet);
    // The session is being closed: true when an operation of the flow is with the back end and
    // the flow is left to end by its outcome. The base asks the sheet's screens
    // (RegistrationInFlight).
    virtual bool endsWhenRegistered();

private:
    // The flow on screen when it works in the session (none: when it has none yet).
    static std::shared_ptr<SDKSheetFlow> flowOnScreenOf(const Session* session);
    // The flow works in the session from now on, and holds it until it ends.
    void takeSession(const std::shared_ptr<Session>& session);

    // Presents the flow's sheet over the window's top screen, unless the flow has ended; without
    // a window to show it in, the flow ends with NoWindow.
    void presentSheet(NavigationController* sheet, Window* window);
    // Ends the flow with NoWindow "No window to show the screens on".
    void endWithoutWindow();
    void cancelLoadingSheet(const std::optional<TarvelloError>& error);
    // Keeps a copy of the operation the sheet's screens say the back end approved; false when
    // none did.
    bool keepApprovedOperation();
    // Keeps a step over the sheet that needs no session and that nobody reaches, its end ending
    // the flow; false when there is none.
    bool keepStepOutOfReach();
    // Forgets the session check, closes the sheet, then ends with the approved operation kept,
    // else with InvalidUserToken; without a sheet, ends at once.
    void endForClosedSession();

    TarvelloSDK::Completion completion_;
    SessionCheck sessionCheck_;
    QPointer<NavigationController> sheet_;
    QPointer<NavigationController> loadingSheet_;
    // The flow's own copy of the operation the back end approved, kept as the session closed.
    std::shared_ptr<Sale> approved_;
    std::shared_ptr<Session> session_;
    Session::Hold sessionHold_;
    // Its session ended while its operation was with the back end: it ends by the outcome.
    bool leftToOutcome_ = false;
    // Its sheet was closed while its card's report was out: it ends by the report's answer.
    bool awaitingReport_ = false;
    bool ended_ = false;
};
