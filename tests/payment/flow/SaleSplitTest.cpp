/*
 * Checks the pad's sale split screen, with the idiom and a 1024×768 window set before each test. A
 * split built from the storyboard must hold a navigation column topped by the payment screen and a
 * second column. The first column comes back to 704 wide at every layout, and the second fills the
 * rest. A split with one column keeps its width through a further layout.
 */
#include "AmountFixture.h"

#include "payment/flow/PaymentViewController.h"
#include "payment/flow/saleSplitController.h"

using namespace amounttest;

namespace {

class SaleSplit : public AmountTest {
protected:
    void SetUp() override {
        AmountTest::SetUp();
        Device::current().setIdiom(Device::Idiom::Pad);
        window.widget()->resize(1024, 768);
    }
};

} // namespace

TEST_F(SaleSplit, TheFirstColumnIsAlways704WideBesideTheSecond) {
    auto* split = qobject_cast<saleSplitController*>(
        Storyboard::instantiate("PaymentIpad", "saleSplitController"));
    ASSERT_NE(split, nullptr);
    window.setRootViewController(split);
    window.makeKeyAndVisible();
    settle();
    ASSERT_EQ(split->childViewControllers().size(), 2);
    QWidget* first = split->childViewControllers().at(0)->view();
    QWidget* second = split->childViewControllers().at(1)->view();
    auto* navigation = qobject_cast<NavigationController*>(split->childViewControllers().at(0));
    ASSERT_TRUE(navigation);
    EXPECT_TRUE(qobject_cast<PaymentViewController*>(navigation->topViewController()));

    // Whatever width the first column was given, it comes back to 704 at the next layout.
    for (int proposed : {0, 400, 900}) {
        SCOPED_TRACE(proposed);
        // Zero leaves the width the layout gave; 400 and 900 pin a fixed width the next layout
        // must still override.
        if (proposed)
            first->setFixedWidth(proposed);
        split->layoutIfNeeded();
        EXPECT_EQ(first->width(), 704);
        // The second column starts past 704 and ends flush with the split view's right edge, so
        // the two never overlap.
        EXPECT_GT(second->x(), 704);
        EXPECT_EQ(second->x() + second->width(), split->view()->width());
    }
    ASSERT_TRUE(window.widget()->grab().save(amountScreenshotPath("keypad_split_pad.png")));
}

TEST_F(SaleSplit, ASplitWithOneColumnLaysOutWithoutChange) {
    auto* split = new saleSplitController();
    auto* only = new NextScreen();
    split->setViewControllers({only});
    window.setRootViewController(split);
    window.makeKeyAndVisible();
    settle();
    // Measured after settling, so a layout has already run; a second layoutIfNeeded must leave the
    // lone column as it is.
    const int width = only->view()->width();
    split->layoutIfNeeded();
    EXPECT_EQ(only->view()->width(), width);
}
