// A window's screens are out of reach while the window is closed or hidden, and a presented
// screen while its own container is hidden: what a signature step gives the session timer's
// expiry back for.
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A screen presented over the host's window, as a sheet's step is.
ViewController* presentOver(Window* window) {
    auto* screen = new ViewController();
    screen->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
    window->rootViewController()->presentViewController(screen, false);
    runEventLoopTurn();
    return screen;
}

} // namespace

// The host's window goes out of sight with a screen presented over it: closed by the window
// system or hidden by the host, it is closed until it shows again; a window system's minimising
// is no close. Qt leaves the presentation's container shown meanwhile, so the screen is there as
// it was once the window is back. The container hidden alone takes the screen out of reach until
// it shows again; the presentation leaving is no hiding.
TEST(WindowReach, AHostsWindowOrAContainerHiddenIsOutOfReachUntilShownAgain) {
    const struct Case {
        const char* what;
        std::function<void(QWidget&)> goOutOfSight;
        bool closes;
    } cases[] = {
        {"closed by the window system", [](QWidget& host) { host.windowHandle()->close(); }, true},
        {"hidden by the host", [](QWidget& host) { host.hide(); }, true},
        {"minimised", [](QWidget& host) { host.showMinimized(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget host;
        host.resize(320, 568);
        host.show();
        Window* window = Window::forWidget(&host);
        ASSERT_FALSE(window->isClosed());
        ViewController* screen = presentOver(window);
        QWidget* container = window->presentationContainer(screen);
        ASSERT_TRUE(container && container->isVisible());
        QSignalSpy closes(window, &Window::closedChanged);
        QSignalSpy hides(window, &Window::presentationHiddenChanged);

        c.goOutOfSight(host);
        runEventLoopTurn();
        EXPECT_EQ(window->isClosed(), c.closes);
        EXPECT_EQ(window->isOutOfReach(screen), c.closes);
        EXPECT_TRUE(container->isVisible()) << "Qt hid the container with its window";
        EXPECT_FALSE(window->isPresentationHidden(screen));
        host.showNormal();
        runEventLoopTurn();
        EXPECT_FALSE(window->isClosed());
        EXPECT_FALSE(window->isOutOfReach(screen));
        EXPECT_EQ(closes.count(), c.closes ? 2 : 0);

        container->hide();
        EXPECT_TRUE(window->isPresentationHidden(screen));
        EXPECT_TRUE(window->isOutOfReach(screen));
        EXPECT_FALSE(window->isOutOfReach(window->rootViewController()));
        container->show();
        EXPECT_FALSE(window->isOutOfReach(screen));
        window->rootViewController()->dismissViewControllerAnimated(false);
        runEventLoopTurn();
        EXPECT_TRUE(window->presentedViewControllers().isEmpty());
        EXPECT_EQ(hides.count(), 2);
        EXPECT_EQ(closes.count(), c.closes ? 2 : 0);
    }
    // A host's window wrapped before it ever showed is hidden until it does.
    QWidget unseen;
    Window* window = Window::forWidget(&unseen);
    EXPECT_TRUE(window->isClosed());
    unseen.show();
    runEventLoopTurn();
    EXPECT_FALSE(window->isClosed());
}
