/*
 * Tests the progress button and the bordered button, with a manual clock so each animation step is
 * checked at an exact millisecond. The fixture puts a 300 x 50 progress button on a 375 x 667
 * screen and wires in a delegate that counts finish calls. Each progress test sets a fill
 * percentage, advances the clock and then checks the bar width, the shrink into a circle, the
 * fade-in of the finished image and the single delegate call. The bordered button test checks
 * which border colour the layer shows as the button is pressed, selected, highlighted and
 * inverted.
 */
#include "platform/core/Clock.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/View.h"
#include "support/TestSupport.h"
#include "ui_kit/BorderedButton.h"
#include "ui_kit/TVProgressButton.h"
#include "ui_kit/UIKitSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Counts finishedAnimation calls, so tests can check that the delegate fires exactly once and at
// the expected moment.
class FinishCounter : public TVProgressButtonDelegate {
public:
    void finishedAnimation() override { ++calls; }
    int calls = 0;
};

// A 300 x 50 progress button at (20, 100) on a screen.
class ProgressButtonTest : public ::testing::Test {
protected:
    ProgressButtonTest() {
        screen.resize(375, 667);
        // The 300 px width is the base for every fill width below: for example, a fill of 0.5
        // gives 0.5 * 300 = 150.
        button = new TVProgressButton(QRect(20, 100, 300, 50), &screen);
        button->setText("Vincular");
        button->setBackgroundColor(UIKitSupport::mainColor());
        button->setFillColor(QColor(0, 0, 0, 38));
        button->setDelegate(&delegate);
    }

    // Declared first, so it is constructed before the screen and its button and destroyed after
    // them.
    ScopedManualClock clock;
    QWidget screen;
    // Owned by the screen through Qt's parent link, so the fixture never deletes it.
    TVProgressButton* button = nullptr;
    FinishCounter delegate;
};

// Non-animated, the bar reaches 150 at once. Animated from 0, it grows linearly and reaches half
// the target, 75, after 1 of the 2 seconds.
TEST_F(ProgressButtonTest, AFillSetsItsWidthOverTwoSecondsOrAtOnce) {
    const struct {
        bool animated;
        int halfWayWidth; // the bar after 1 s
    } cases[] = {{true, 75}, {false, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animated);
        button->setFillPercentage(0, false);
        // Lets the reset to 0 settle before each case, so the animated case really grows from
        // width 0.
        clock->runUntilIdle();
        button->setFillPercentage(0.5, c.animated);
        EXPECT_EQ(button->percentage(), 0.5);
        // The constraint already holds the target width while the visible bar may still be growing
        // toward it.
        EXPECT_EQ(button->fillWidthConstraint()->constant(), 150);
        clock->advance(1000);
        EXPECT_EQ(button->fillBar()->width(), c.halfWayWidth);
        clock->advance(1000);
        EXPECT_EQ(button->fillBar()->width(), 150);
        EXPECT_EQ(button->fillBar()->height(), 50);
    }
    // Above 1 the bar outgrows the button and nothing more happens.
    button->setFillPercentage(1.2, false);
    clock->runUntilIdle();
    // 1.2 * 300 = 360. The unchanged geometry shows that a fill above 1 does not start the circle
    // finish.
    EXPECT_EQ(button->fillBar()->width(), 360);
    EXPECT_EQ(button->geometry(), QRect(20, 100, 300, 50));
}

// Timeline after a fill of 1.0: the text clears at once, the shrink ends at 500 ms, the image fade
// ends at 1000 ms, and the delegate is called at exactly 2000 ms (0 + 500 + 500 + 999 + 1).
TEST_F(ProgressButtonTest, OnlyAFullFillFinishesAsACircleAndTellsTheDelegateTwoSecondsLater) {
    button->setFillPercentage(0.9999, true);
    clock->runUntilIdle();
    EXPECT_EQ(button->text(), "Vincular");
    EXPECT_EQ(button->geometry(), QRect(20, 100, 300, 50));
    EXPECT_EQ(delegate.calls, 0);

    button->setFillPercentage(1.0, false);
    clock->advance(0);
    EXPECT_EQ(button->text(), "");
    clock->advance(500);
    // A circle of the button's height, centred where the button stood.
    EXPECT_EQ(button->geometry(), QRect(145, 100, 50, 50));
    EXPECT_EQ(button->cornerRadius(), 25);
    EXPECT_EQ(View::alpha(button->finishedImage()), 0);
    clock->advance(500);
    EXPECT_EQ(View::alpha(button->finishedImage()), 1);
    EXPECT_EQ(button->backgroundColor().alpha(), 0);
    EXPECT_EQ(button->fillColor().alpha(), 0);
    // The image is inset 2 px on each side: 50 - 2 * 2 = 46.
    EXPECT_EQ(button->finishedImage()->geometry(), QRect(2, 2, 46, 46));
    clock->advance(999);
    EXPECT_EQ(delegate.calls, 0);
    clock->advance(1);
    EXPECT_EQ(delegate.calls, 1);
}

// A full fill that arrives 500 ms into an animated fill to 0.9 still finishes only once, and the
// button stays a circle.
TEST_F(ProgressButtonTest, AFillEndingAfterTheFullFillDoesNotFinishTwice) {
    button->setFillPercentage(0.9, true);
    clock->advance(500);
    button->setFillPercentage(1.0, false); // the link was accepted mid-fill
    clock->advance(2000);
    EXPECT_EQ(delegate.calls, 1);
    button->setFillPercentage(1.0, true); // a late repeat restarts nothing
    clock->runUntilIdle();
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(button->geometry(), QRect(145, 100, 50, 50));
}

TEST_F(ProgressButtonTest, ADisabledButtonShowsTheVeryLightGreyBackground) {
    button->setEnabled(false);
    const QImage shot = button->grab().toImage();
    // The point (20, 25) lies inside the button, away from the text, so it samples the background
    // fill.
    EXPECT_EQ(shot.pixelColor(20, 25).rgb(), VersionDispatch::veryLightGray().rgb());
    button->setEnabled(true);
    EXPECT_EQ(button->grab().toImage().pixelColor(20, 25).rgb(), UIKitSupport::mainColor().rgb());
}

// The grey is the default normal border, and the theme colour is the default highlighted border.
TEST(BorderedButton, TheBorderFollowsPressSelectionAndInversion) {
    const QColor grey(200, 200, 200);
    const QColor theme = UIKitSupport::mainColor();
    BorderedButton button(QRect(0, 0, 120, 44));
    button.setText("Aceptar");
    EXPECT_EQ(button.layerBorderColor(), grey);
    EXPECT_EQ(button.borderColor(), grey);
    EXPECT_EQ(button.highlightedBorderColor(), theme);

    // Pressed by a person, then let go.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(60, 22));
    EXPECT_EQ(button.layerBorderColor(), theme);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(60, 22));
    EXPECT_EQ(button.layerBorderColor(), grey);

    button.setSelected(true);
    EXPECT_EQ(button.layerBorderColor(), theme);
    button.setSelected(false);

    // A new normal colour waits for the highlight to end; a new highlighted one shows at once.
    button.setHighlighted(true);
    // Changing the normal colour while highlighted only takes effect when the highlight ends.
    button.setBorderColor(Qt::green);
    EXPECT_EQ(button.layerBorderColor(), theme);
    button.setHighlightedBorderColor(Qt::red);
    EXPECT_EQ(button.layerBorderColor(), QColor(Qt::red));
    button.setHighlighted(false);
    EXPECT_EQ(button.layerBorderColor(), QColor(Qt::green));

    // Once inverted, the two colours swap roles: the normal state shows the theme colour and the
    // selected state shows grey.
    button.invertedBorder();
    EXPECT_EQ(button.layerBorderColor(), theme);
    button.setSelected(true);
    EXPECT_EQ(button.layerBorderColor(), grey);
    // Row 0 is the painted top border, so this checks that the drawn border matches
    // layerBorderColor.
    EXPECT_EQ(button.grab().toImage().pixelColor(60, 0).rgb(), grey.rgb());
}

} // namespace
