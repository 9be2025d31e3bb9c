#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A bar button replaced while the bar is on screen leaves no copy behind, even before the
// event loop deletes the old one.
TEST(NavigationBarButtons, AReplacedButtonIsGoneAtOnce) {
    auto* root = new ViewController();
    NavigationController navigation(root);
    navigation.view()->resize(320, 480);
    navigation.view()->show();
    BarButtonItem skip;
    skip.title = QStringLiteral("Skip");
    skip.objectName = QStringLiteral("skip");
    root->navigationItem()->setRightBarButtonItem(skip);
    root->navigationItem()->setRightBarButtonItem(skip);
    QApplication::processEvents();
    int shown = 0;
    for (QToolButton* button : navigation.view()->findChildren<QToolButton*>("skip"))
        if (button->isVisible())
            ++shown;
    EXPECT_EQ(shown, 1);
}

// A screen's own title view, shown after a title the bar centred beside a wide left button, takes
// the whole room between the side buttons, not what that centring left.
TEST(NavigationBarButtons, ATitleViewTakesTheRoomACentredTitleLeft) {
    auto* root = new ViewController();
    root->navigationItem()->setTitle(QStringLiteral("Venta"));
    BarButtonItem leave;
    leave.title = QStringLiteral("Salir de la venta");
    leave.objectName = QStringLiteral("leave");
    root->navigationItem()->setLeftBarButtonItem(leave);
    NavigationController navigation(root);
    navigation.view()->resize(320, 480);
    navigation.view()->show();
    QApplication::processEvents();

    auto* next = new ViewController();
    auto* titleView = new QWidget();
    auto* title = new QLabel(QStringLiteral("Medios de pago"), titleView);
    title->adjustSize();
    titleView->setMinimumWidth(title->width());
    next->navigationItem()->setTitleView(titleView);
    navigation.pushViewController(next, false);
    QApplication::processEvents();
    ASSERT_TRUE(titleView->isVisible());
    EXPECT_EQ(titleView->width(), titleView->parentWidget()->width());
}

} // namespace
