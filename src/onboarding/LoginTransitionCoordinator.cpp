#include "onboarding/LoginTransitionCoordinator.h"

#include "login/LoginHelper.h"
#include "onboarding/OnboardingScreens.h"
#include "onboarding/SplashScreenController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "session/AccountSettings.h"
#include "session/CacheHelper.h"
#include "session/User.h"

#include <QPointer>

namespace {

bool isMainView(const ViewController* root) {
    return OnboardingScreens::isScreen(root, OnboardingScreens::mainView) ||
           OnboardingScreens::isScreen(root, OnboardingScreens::virtualAccount);
}

} // namespace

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
    LoginHelper().logout();
    Window* window = Window::applicationWindow();
    ViewController* root = window ? window->rootViewController() : nullptr;
    if (auto* splash = qobject_cast<SplashScreenController*>(root)) {
        if (splash->presentedViewController())
            splash->dismissViewControllerAnimated(true);
        return;
    }
    transitionToLoginScreen();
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
    transitionToLoginScreen();
    return true;
}

void LoginTransitionCoordinator::showLoginScreenForExpiredSession(bool wasOpen) {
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
