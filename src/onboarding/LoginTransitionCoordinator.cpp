#include "onboarding/LoginTransitionCoordinator.h"

#include "login/LoginHelper.h"
#include "onboarding/OnboardingScreens.h"
#include "onboarding/SplashScreenController.h"
#include "platform/core/MainThread.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "session/AccountSettings.h"
#include "session/CacheHelper.h"
#include "session/User.h"

#include <QPointer>
#include <algorithm>

namespace {

bool isMainView(const ViewController* root) {
    return OnboardingScreens::isScreen(root, OnboardingScreens::mainView) ||
           OnboardingScreens::isScreen(root, OnboardingScreens::virtualAccount);
}

// How often a way to the login screen that waits looks again at the sheets it waits for.
constexpr int kFlowSheetsCheckMs = 100;

// The way to the login screen waiting for the host's sheets to leave (the latest one asked for),
// and the window it waits on: none once that window has gone.
struct WaitingWay {
    std::function<void()> way;
    QPointer<Window> window;
};
WaitingWay& waitingWay() {
    static WaitingWay waiting;
    return waiting;
}

// Whether the window shows the merchant's session: the main view, or the way in over the splash
// or the login screen.
bool showsSession(ViewController* root) {
    return isMainView(root) || qobject_cast<SplashScreenController*>(root) ||
           (OnboardingScreens::isScreen(root, OnboardingScreens::login) &&
            root->presentedViewController());
}

} // namespace

void LoginTransitionCoordinator::whenFlowSheetsLeave(std::function<void()> then) {
    WaitingWay& waiting = waitingWay();
    Window* window = Window::applicationWindow();
    if (waiting.window && waiting.window == window) {
        waiting.way = std::move(then);
        return;
    }
    const QList<ViewController*> keptNow =
        window ? window->presentationsKeptOverRootChange() : QList<ViewController*>();
    if (keptNow.isEmpty()) {
        waiting = {};
        then();
        return;
    }
    waiting = {std::move(then), window};
    const QList<QPointer<ViewController>> kept(keptNow.begin(), keptNow.end());
    auto check = std::make_shared<std::function<void()>>();
    *check = [window, kept, weak = std::weak_ptr<std::function<void()>>(check)] {
        const QList<ViewController*> shown = window->presentedViewControllers();
        const bool stays = std::any_of(kept.begin(), kept.end(), [&](const auto& screen) {
            return screen && shown.contains(screen.data());
        });
        if (stays) {
            if (const auto again = weak.lock())
                Clock::current().callAfter(kFlowSheetsCheckMs, window, [again] { (*again)(); });
            return;
        }
        std::function<void()> way = std::exchange(waitingWay(), {}).way;
        if (!way)
            return;
        // Looked at again once nothing leaves: a sheet shown meanwhile (a host's next flow,
        // started from the last one's completion) is waited for in turn.
        window->whenNoPresentationLeaves(
            [way = std::move(way)]() mutable { whenFlowSheetsLeave(std::move(way)); });
    };
    // Each check holds the next; the window's end drops them.
    Clock::current().callAfter(kFlowSheetsCheckMs, window, [check] { (*check)(); });
}

void LoginTransitionCoordinator::transitionToMainView() {
    claimSession();
    const ScreenName scene = AccountSettings::instance().hasVirtualAccount()
                                 ? OnboardingScreens::virtualAccount
                                 : OnboardingScreens::mainView;
    changeRootViewControllerAnimated(Storyboard::instantiate(scene));
}

void LoginTransitionCoordinator::claimSession() {
    if (const std::shared_ptr<Session> open = Session::openSession())
        Session::setApplication(open, Window::applicationWindow());
}

void LoginTransitionCoordinator::transitionToLoginScreen() {
    changeRootViewControllerAnimated(Storyboard::instantiate(OnboardingScreens::login));
}

void LoginTransitionCoordinator::changeRootViewControllerAnimated(ViewController* controller) {
    Window* window = Window::applicationWindow();
    if (!window || !controller) {
        if (controller && !controller->parent())
            controller->deleteLater();
        return;
    }
    QPointer<ViewController> old = window->rootViewController();
    // The old root's modal screens and pending work go with it.
    const QList<ViewController*> presented = window->presentedViewControllers();
    if (!presented.isEmpty())
        if (ViewController* below = presented.first()->presentingViewController())
            below->dismissViewControllerAnimated(false);
    window->setRootViewController(controller);
    if (old && old != controller)
        old->deleteLater();
    QWidget* view = controller->view();
    View::setAlpha(view, 0);
    QPointer<QWidget> guard = view;
    Clock::current().animate(kCrossDissolveMs, view, [guard](double progress) {
        if (guard)
            View::setAlpha(guard, progress);
    });
}

void LoginTransitionCoordinator::logout() {
    const std::shared_ptr<Session> application = Session::application();
    if (application && application->isOpen()) {
        // The login screen follows once the session has closed (sessionClosed).
        application->end(SessionEnd::ApplicationLogout);
        return;
    }
    // Closing already: the login screen comes once it has closed.
    if (application && application->state() == Session::State::Closing)
        return;
    // A session open meanwhile is the host's: only its own end closes it.
    if (!Session::openSession())
        LoginHelper().logout();
    replaceClosedSession(SessionEnd::ApplicationLogout);
}

ViewController* LoginTransitionCoordinator::mainView() {
    Window* window = Window::applicationWindow();
    ViewController* root = window ? window->rootViewController() : nullptr;
    return isMainView(root) ? root : nullptr;
}

void LoginTransitionCoordinator::sessionClosed(Session& session, SessionEnd how) {
    Window* window = Window::applicationWindow();
    ViewController* root = window ? window->rootViewController() : nullptr;
    // The login screen shows the notice as it appears: the marker goes only where it will.
    if (how == SessionEnd::Logout && showsSession(root))
        CacheHelper().setSessionExpired();
    if (!window)
        return;
    // From the event loop: the last hold may have been given back by a screen that is still
    // running its own code.
    MainThread::post(window, [how, closed = std::weak_ptr<Session>(session.shared_from_this())] {
        whenFlowSheetsLeave([how, closed] {
            // The application's login that replaced the session has claimed the new one.
            if (Session::application() == closed.lock())
                LoginTransitionCoordinator().replaceClosedSession(how);
        });
    });
}

void LoginTransitionCoordinator::replaceClosedSession(SessionEnd how) {
    Window* window = Window::applicationWindow();
    ViewController* root = window ? window->rootViewController() : nullptr;
    if (how == SessionEnd::ApplicationLogout) {
        if (auto* splash = qobject_cast<SplashScreenController*>(root)) {
            if (splash->presentedViewController())
                splash->dismissViewControllerAnimated(true);
            return;
        }
        transitionToLoginScreen();
        return;
    }
    if (isMainView(root) || qobject_cast<SplashScreenController*>(root)) {
        transitionToLoginScreen();
        return;
    }
    // A merchant logged in but still on the way in: activation, signup completed or setup stand
    // over the login screen. Uncovered, the login screen shows the notice as it reappears
    // (replacing it instead would let the old one take the marker as it goes).
    if (OnboardingScreens::isScreen(root, OnboardingScreens::login) &&
        root->presentedViewController())
        root->dismissViewControllerAnimated(true);
}

void tvLogOut(ViewController* screen) {
    if (!screen)
        return;
    ViewController* logout = Storyboard::instantiate(OnboardingScreens::logout);
    if (!logout)
        return;
    logout->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
    screen->presentViewController(logout, true);
}
