#pragma once

class ViewController;

// Swaps the application window's root between the login screen and the main view, and logs out.
// Stateless: make one for each call.
class LoginTransitionCoordinator {
public:
    static constexpr int kCrossDissolveMs = 300;

    // The virtual-account scene when the settings carry one, else the side-menu container.
    void transitionToMainView();
    void transitionToLoginScreen();
    // Makes the controller the key window's root with a cross-dissolve. The old root and what
    // it presents go away. Nothing happens without a key window or a controller.
    void changeRootViewControllerAnimated(ViewController* controller);
    // The merchant's own logout: clears the session by the session's one road (SessionExpiry),
    // then shows the login screen (or, over a splash, only dismisses what the splash presents).
    void logout();
    // Marks the session expired and clears it; when the window shows the main view, whatever
    // screen is in its centre or over it, or, while a session was open, screens over the login
    // screen or the splash, the login screen takes their place and tells the merchant the
    // session expired.
    void expireSession();
    // The main view, when the application's window shows it; null otherwise.
    static ViewController* mainView();
    // The session was closed under the application's window by a host (its logout, or its
    // request without screens finding the session expired), and nothing of a sale holds the
    // merchant: where the window showed the merchant's session (wasOpen), the login screen takes
    // its place and tells the merchant the session expired, as expireSession does.
    void sessionClosedUnderApplication(bool wasOpen);
    // The screens of a sale let go of it after the session closed under them: when the window
    // shows the main view, the login screen takes its place and tells the merchant the session
    // expired. Whether it did.
    bool leaveSaleForClosedSession();

    // The session is over: the screens of the window that stand for it give way to the login
    // screen (wasOpen: a session was open, on the way in over the login screen or the splash).
    void showLoginScreenForExpiredSession(bool wasOpen);

private:
    // What showLoginScreenForExpiredSession does once nothing kept stands in the way.
    void replaceClosedSession(bool wasOpen);
    // The login screen replaces the main view once the session has closed, after the screens
    // presented over it that must stay have gone: a host's sheet whose flow still runs, a screen
    // writing to the back end (its answer still shows). Only the latest such way waits; it runs
    // only while no merchant has logged in meanwhile.
    static void whenKeptScreensLeave(std::function<void()> then);
};

// Presents the logout screen full screen over the screen; it logs out a second later.
void tvLogOut(ViewController* screen);
