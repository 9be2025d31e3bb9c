#include "WindowPicture.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ViewController* screenOf(const QColor& colour) {
    auto* screen = new ViewController();
    View::setBackgroundColor(screen->view(), colour);
    return screen;
}

// A screen presented over the window is pictured where it stands on the phone: over the whole
// window, corner to corner, not shifted by the frame a desktop would draw around it.
// A full-screen presentation is a framed dialog on a desktop: the frame's margin must not shift
// the screen in the picture.
class WindowPicture : public ::testing::TestWithParam<ViewController::ModalPresentationStyle> {};

TEST_P(WindowPicture, AScreenPresentedOverTheWindowCoversItCornerToCorner) {
    Window window;
    window.setRootViewController(screenOf(Qt::red));
    window.widget()->resize(375, 667);
    window.makeKeyAndVisible();
    ViewController* shown = screenOf(Qt::blue);
    shown->setModalPresentationStyle(GetParam());
    window.rootViewController()->presentViewController(shown, false);
    runEventLoopTurn();

    QTemporaryDir folder;
    const QString file = saveWindowPicture(&window, QDir(folder.path()).filePath("shown.png"));
    ASSERT_FALSE(file.isEmpty());
    const QImage picture(file);
    ASSERT_EQ(picture.size(), QSize(375, 667));
    for (const QPoint corner : {QPoint(0, 0), QPoint(374, 0), QPoint(0, 666), QPoint(374, 666)})
        EXPECT_EQ(picture.pixelColor(corner), QColor(Qt::blue)) << corner.x() << ',' << corner.y();

    window.rootViewController()->dismissViewControllerAnimated(false);
    runEventLoopTurn();
}

INSTANTIATE_TEST_SUITE_P(Styles, WindowPicture,
                         ::testing::Values(ViewController::ModalPresentationStyle::FullScreen,
                                           ViewController::ModalPresentationStyle::OverFullScreen));

} // namespace
