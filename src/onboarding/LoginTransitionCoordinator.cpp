#include "onboarding/LoginTransitionCoordinator.h"

#include "login/LoginHelper.h"
#include "onboarding/OnboardingScreens.h"
#include "onboarding/SplashScreenController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "session/AccountSettings.h"
#include "session/CacheHelper.h"
#include "session/SessionExpiry.h"
#include "session/User.h"

#include <QPointer>
#include <algorithm>

namespace {

bool isMainView(const ViewController* root) {
    return OnboardingScreens::isScreen(root, OnboardingScreens::mainView) ||
           OnboardingScreens::isScreen(root, OnboardingScreens::virtualAccount);
}

// How often a way to the login screen that waits looks again at the screens it waits for.
constexpr int kKeptScreensCheckMs = 100;

// The way to the login screen waiting for kept screens to leave (the latest one asked for), and
// the window it waits on: none once that window has gone.
struct WaitingWay {
    std::function<void()> way;
    QPointer<Window> window;
};
WaitingWay& waitingWay() {
    static WaitingWay waiting;
    return waiting;
}

} // namespace

void LoginTransitionCoordinator::whenKeptScreensLeave(std::function<void()> then) {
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
                Clock::current().callAfter(kKeptScreensCheckMs, window, [again] { (*again)(); });
            return;
        }
        std::function<void()> way = std::exchange(waitingWay(), {}).way;
        if (!way || User::instance().isLoggedIn())
            return;
        // Looked at again once nothing leaves: a sheet shown meanwhile (a host's next flow,
        // started from the last one's completion) is waited for in turn.
        window->whenNoPresentationLeaves(
            [way = std::move(way)]() mutable { whenKeptScreensLeave(std::move(way)); });
    };
    // Each check holds the next; the window's end drops them.
    Clock::current().callAfter(kKeptScreensCheckMs, window, [check] { (*check)(); });
}

void LoginTransitionCoordinator::transitionToMainView() {
    const ScreenName scene = AccountSettings::instance().hasVirtualAccount()
                                 ? OnboardingScreens::virtualAccount
                                 : OnboardingScreens::mainView;
    changeRootViewControllerAnimated(Storyboard::instantiate(scene));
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
    // The SDK's flow on screen ends by the session's one road.
    SessionExpiry::closeAround([] { LoginHelper().logout(); });
    whenKeptScreensLeave([] {
        Window* window = Window::applicationWindow();
        ViewController* root = window ? window->rootViewController() : nullptr;
        if (auto* splash = qobject_cast<SplashScreenController*>(root)) {
            if (splash->presentedViewController())
                splash->dismissViewControllerAnimated(true);
            return;
        }
        LoginTransitionCoordinator().transitionToLoginScreen();
    });
}

void LoginTransitionCoordinator::expireSession() {
    const bool wasOpen = User::instance().isLoggedIn();
    LoginHelper().expireSession();
    showLoginScreenForExpiredSession(wasOpen);
}

ViewController* LoginTransitionCoordinator::mainView() {
    Window* window = Window::applicationWindow();
    ViewController* root = window ? window->rootViewController() : nullptr;
    return isMainView(root) ? root : nullptr;
}

void LoginTransitionCoordinator::sessionClosedUnderApplication(bool wasOpen) {
    Window* window = Window::applicationWindow();
    ViewController* root = window ? window->rootViewController() : nullptr;
    // The login screen shows the notice as it appears: the marker goes only where it will.
    const bool onTheWayIn = qobject_cast<SplashScreenController*>(root) ||
                            (OnboardingScreens::isScreen(root, OnboardingScreens::login) &&
                             root->presentedViewController());
    if (!wasOpen || !(isMainView(root) || onTheWayIn))
        return;
    CacheHelper().setSessionExpired();
    showLoginScreenForExpiredSession(wasOpen);
}

bool LoginTransitionCoordinator::leaveSaleForClosedSession() {
    if (!mainView())
        return false;
    CacheHelper().setSessionExpired();
    whenKeptScreensLeave([] {
        if (mainView())
            LoginTransitionCoordinator().transitionToLoginScreen();
    });
    return true;
}

void LoginTransitionCoordinator::showLoginScreenForExpiredSession(bool wasOpen) {
    whenKeptScreensLeave([wasOpen] { LoginTransitionCoordinator().replaceClosedSession(wasOpen); });
}

void LoginTransitionCoordinator::replaceClosedSession(bool wasOpen) {
    Window* window = Window::applicationWindow();
    ViewController* root = window ? window->rootViewController() : nullptr;
    if (isMainView(root)) {
        transitionToLoginScreen();
        return;
    }
    // A merchant logged in but still on the way in: activation, signup completed or setup stand
    // over the login screen or the splash.
    if (!wasOpen)
        return;
    if (qobject_cast<SplashScreenController*>(root))
        transitionToLoginScreen();
    else if (OnboardingScreens::isScreen(root, OnboardingScreens::login))
        // Uncovered, the login screen shows the notice as it reappears (replacing it instead
        // would let the old one take the marker as it goes).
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
