#pragma once

#include "session/Session.h"

class ViewController;

// Swaps the application window's root between the login screen and the main view, and logs out.
// Stateless: make one for each call.
class LoginTransitionCoordinator {
public:
    static constexpr int kCrossDissolveMs = 300;

    // The virtual-account scene when the settings carry one, else the side-menu container. The
    // application's screens belong to the open session from now on.
    void transitionToMainView();
    void transitionToLoginScreen();
    // Makes the controller the key window's root with a cross-dissolve. The old root and what
    // it presents go away. Nothing happens without a key window or a controller.
    void changeRootViewControllerAnimated(ViewController* controller);
    // The merchant's own logout: ends the session the application's screens belong to by the
    // session's one road; the login screen follows once it has closed (over a splash, only what
    // the splash presents is dismissed).
    void logout();
    // The main view, when the application's window shows it; null otherwise.
    static ViewController* mainView();
    // The application's screens belong to the open session from now on (its login or its start
    // opened it), for as long as the application's window lives.
    static void claimSession();

    // The session the application's screens belong to has closed (every hold given back): the
    // screens of the window that stand for it give way to the login screen, which tells the
    // merchant that the session expired unless the merchant logged out. A host's sheet whose
    // flow still runs over the window is waited for first. Nothing gives way once the
    // application's own login has opened the session that replaced it.
    void sessionClosed(Session& session, SessionEnd how);

private:
    // What sessionClosed does once no host's sheet stands in the way.
    void replaceClosedSession(SessionEnd how);
    // The login screen replaces the main view once the host's sheets over it whose flows still
    // run have gone. Only the latest such way waits.
    static void whenFlowSheetsLeave(std::function<void()> then);
};

// Presents the logout screen full screen over the screen; it logs out a second later.
void tvLogOut(ViewController* screen);
