/*
 * Checks the card-reader help screen, whose controller holds three pages in a horizontal scroll
 * area and moves each page's pictures as the scroll offset changes. Some tests call
 * scrollViewDidScroll(offset, width) directly, and others send mouse drags to the scroll viewport.
 * After each, the tests check picture position and alpha, the current page, page lookup at both
 * ends, and the call button on the last page, and save screenshots. A manual clock is advanced
 * after showing and after each drag so that timed animations finish before anything is checked.
 * Global services and the device idiom and size are set inside a test and reset before it returns.
 */
#include "DeviceFixture.h"

#include "payment/card_reading/DeviceHelpPage.h"
#include "payment/card_reading/DeviceHelpViewController.h"

#include "ui_kit/MainNavigationController.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Accepts every URL and keeps its string form in opened, so the call button's tel: URL can be
// compared without anything being dialed.
class DialRecorder : public URLOpener {
public:
    bool canOpenURL(const QUrl&) override { return true; }
    bool openURL(const QUrl& url) override {
        opened << url.toString();
        return true;
    }
    QStringList opened;
};

// The help screen in a window of 375 x 667, its pages shown.
class HelpFixture : public ::testing::Test {
protected:
    // The controller must be the root of a visible window before it is resized and laid out.
    // Advancing 1000 ms and processing events lets any timed showing finish, so every test starts
    // with the first page at rest.
    void SetUp() override {
        help = new DeviceHelpViewController();
        window.setRootViewController(help);
        window.makeKeyAndVisible();
        help->view()->resize(375, 667);
        help->layoutIfNeeded();
        clock->advance(1000);
        QCoreApplication::processEvents();
    }
    // Clearing the root lets the window drop the controller; help is a QPointer, so it turns null
    // rather than dangling if the controller is destroyed.
    void TearDown() override { window.setRootViewController(nullptr); }
    ScopedManualClock clock;
    Window window;
    QPointer<DeviceHelpViewController> help;
};

} // namespace

TEST_F(HelpFixture, PicturesFollowTheSwipe) {
    const auto pages = help->pages();
    ASSERT_EQ(pages.size(), 3);
    DeviceHelpPage* first = pages.at(0);
    DeviceHelpPage* second = pages.at(1);
    const double w = 375;

    // At offset 0 the first page's picture sits in its in-frame, fully opaque, and the second
    // page's picture waits transparent in its out-frame.
    help->scrollViewDidScroll(0, w);
    EXPECT_EQ(first->image1()->pos(), first->image1InFrame().topLeft());
    EXPECT_DOUBLE_EQ(View::alpha(first->image1()), 1);
    EXPECT_DOUBLE_EQ(View::alpha(second->image1()), 0);
    EXPECT_EQ(second->image1()->pos(), second->image1OutFrame().topLeft());

    // The expected values put the transition's progress at offset / (w / 2). At 0.25 × 375 =
    // 93.75, progress is 0.5: the picture is halfway between its frames, shifted by the offset, at
    // alpha 0.5.
    help->scrollViewDidScroll(0.25 * w, w);
    const QPoint half = (first->image1InFrame().topLeft() + first->image1OutFrame().topLeft()) / 2;
    EXPECT_NEAR(first->image1()->x(), half.x() + 0.25 * w, 1);
    EXPECT_NEAR(first->image1()->y(), half.y(), 1);
    EXPECT_NEAR(View::alpha(first->image1()), 0.5, 1e-6);

    // At half the width both pictures reach their out-frames, shifted by +187.5 and −187.5 to
    // counter the scroll, and both are transparent: this is the hand-over point.
    help->scrollViewDidScroll(0.5 * w, w);
    EXPECT_NEAR(first->image1()->x(), first->image1OutFrame().x() + w / 2, 1);
    EXPECT_NEAR(second->image1()->x(), second->image1OutFrame().x() - w / 2, 1);
    EXPECT_DOUBLE_EQ(View::alpha(first->image1()), 0);
    EXPECT_DOUBLE_EQ(View::alpha(second->image1()), 0);

    // A scroller of width 0 moves nothing.
    const QPoint before = first->image1()->pos();
    // A width of 0 leaves the picture where it was instead of dividing by zero.
    help->scrollViewDidScroll(100, 0);
    EXPECT_EQ(first->image1()->pos(), before);
}

TEST_F(HelpFixture, PagesShowTheirPictures) {
    const auto pages = help->pages();
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        DeviceHelpPage* page = pages.at(i);
        EXPECT_FALSE(page->image1()->image().isNull());
        if (i < 2) {
            EXPECT_FALSE(page->image2()->image().isNull());
        }
        // transition(0, 0) is applied before rendering, so each shot shows the page in a set state
        // rather than wherever earlier layout left it; the second picture is checked only on the
        // first two pages.
        page->transition(0, 0);
        QPixmap shot(page->view()->size());
        shot.fill(QColor(40, 40, 40));
        page->view()->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        shot.save(areaScreenshotPath(QStringLiteral("card_reading"),
                                     QStringLiteral("help_pictures_page%1.png").arg(i + 1)));
    }
}

// The current page is the offset divided by the width, rounded to the nearest page. 0.49 w gives
// 0, exactly 0.5 w already gives 1, and 2 w stays on the last page, 2.
TEST_F(HelpFixture, IndicatorChangesHalfWayBetweenPages) {
    const double w = 375;
    struct Case {
        double offset;
        int page;
    } cases[] = {{0, 0}, {0.49 * w, 0}, {0.5 * w, 1}, {1.49 * w, 1}, {1.5 * w, 2}, {2 * w, 2}};
    for (const Case& c : cases) {
        help->scrollViewDidScroll(c.offset, w);
        EXPECT_EQ(help->currentPage(), c.page) << c.offset;
    }
}

// Index 3 is past the three pages, and there is no page before the first or after the last, so
// each lookup gives null. The page made after the first is owned by the test, which is why it is
// held in a unique_ptr.
TEST_F(HelpFixture, PagesAroundTheEnds) {
    EXPECT_EQ(DeviceHelpViewController::viewControllerAtIndex(3), nullptr);
    EXPECT_EQ(DeviceHelpViewController::viewControllerBefore(help->pages().at(0)), nullptr);
    EXPECT_EQ(DeviceHelpViewController::viewControllerAfter(help->pages().at(2)), nullptr);
    std::unique_ptr<DeviceHelpPage> next(
        DeviceHelpViewController::viewControllerAfter(help->pages().at(0)));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->pageIndex(), 1);
}

// The label shows the support number escaped as HTML. The button opens "tel:" followed by the
// number with its spaces and hyphens removed, so a number written "12 34-5" would give
// "tel:12345".
TEST_F(HelpFixture, LastPageDialsTheSupportDigits) {
    auto dialer = std::make_shared<DialRecorder>();
    // The recorder replaces the URL-opening service for this test; it is reset to null at the end
    // so later tests don't see it.
    Services::set<URLOpener>(dialer);
    DeviceHelpPage* last = help->pages().at(2);
    auto* label = last->outlet<QLabel>("label");
    EXPECT_TRUE(label->text().contains(DeviceHelpPage::supportPhoneNumber().toHtmlEscaped()));
    ASSERT_NE(last->callButton(), nullptr);
    last->callButton()->click();
    QString digits = DeviceHelpPage::supportPhoneNumber();
    digits.remove(' ');
    digits.remove('-');
    EXPECT_EQ(dialer->opened, QStringList{"tel:" + digits});
    // Scrolled to the last page as a swipe leaves it.
    auto* scroll = help->view()->findChild<QScrollArea*>(QStringLiteral("scrollView"));
    ASSERT_NE(scroll, nullptr);
    // Setting the scroll bar to twice the viewport width brings the third page into view, as a
    // finished swipe would, before the screenshot is taken.
    scroll->horizontalScrollBar()->setValue(2 * scroll->viewport()->width());
    help->view()->grab().save(
        areaScreenshotPath(QStringLiteral("card_reading"), QStringLiteral("help_page3.png")));
    Services::set<URLOpener>(nullptr);
}

namespace {

// A drag across the help screen as a finger (or the mouse) makes it, by dx points.
void swipe(QWidget* surface, int dx, ManualClock& clock) {
    // The drag presses at the centre of the surface, moves in four quarter-steps of dx and
    // releases at dx. It then advances the clock by the settle and transition times, so the snap
    // and the picture transition finish before the caller checks anything.
    const QPoint from(surface->width() / 2, surface->height() / 2);
    const auto send = [surface](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, surface->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + QPoint(dx * step / 4, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::NoButton);
    clock.advance(DeviceHelpViewController::kSettleMs + DeviceHelpPage::kTransitionMs);
    QCoreApplication::processEvents();
}

} // namespace

// Swiped to the last page on the phone and on the pad (1024 x 768, in the navigation
// controller the card-reading screen opens it in): the page shows its own text with the
// support number, its picture in the middle and, on the phone only, the call button. A short
// drag settles back on the page it started from.
TEST(DeviceHelpSwipe, TheLastPageShowsEverythingOnThePhoneAndThePad) {
    // Each pass builds its own clock and window inside an inner scope, so both are destroyed
    // before the next idiom is tried.
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "pad" : "phone");
        ScopedManualClock clock;
        // Idiom and screen size are global to the device; the end of the test restores them to
        // phone with an empty size.
        Device::current().setIdiom(pad ? Device::Idiom::Pad : Device::Idiom::Phone);
        Device::current().setScreenSize(pad ? QSize(1024, 768) : QSize(375, 667));
        {
            Window window;
            auto* help = new DeviceHelpViewController();
            window.setRootViewController(new MainNavigationController(help));
            window.widget()->resize(Device::current().screenSize());
            window.makeKeyAndVisible();
            clock->advance(1000);
            QCoreApplication::processEvents();
            auto* scroll = help->view()->findChild<QScrollArea*>(QStringLiteral("scrollView"));
            ASSERT_NE(scroll, nullptr);
            QWidget* surface = scroll->viewport();
            const int w = surface->width();

            // A tenth of the width is short of the half-way point, so the scroll snaps back to 0.
            // Each half-width drag then moves one page, ending at offset 2 w.
            swipe(surface, -w / 10, clock.clock()); // too short: back to the first page
            EXPECT_EQ(scroll->horizontalScrollBar()->value(), 0);
            EXPECT_EQ(help->currentPage(), 0);
            swipe(surface, -w / 2, clock.clock());
            EXPECT_EQ(help->currentPage(), 1);
            swipe(surface, -w / 2, clock.clock());
            EXPECT_EQ(help->currentPage(), 2);
            EXPECT_EQ(scroll->horizontalScrollBar()->value(), 2 * w);

            DeviceHelpPage* last = help->pages().at(2);
            const QRect page(last->view()->mapTo(surface, QPoint(0, 0)), last->view()->size());
            // The last page must fill the viewport exactly, with no part of a neighbouring page
            // showing.
            EXPECT_EQ(page, surface->rect());
            auto* label = last->outlet<QLabel>("label");
            EXPECT_TRUE(
                label->text().contains(DeviceHelpPage::supportPhoneNumber().toHtmlEscaped()));
            // The label must not hold the start of the first step's text, which shows that the
            // last page uses its own text.
            EXPECT_FALSE(label->text().contains(sectionText("DSpreadHelp", "Step1").left(20)));
            EXPECT_TRUE(surface->rect().contains(
                QRect(label->mapTo(surface, QPoint(0, 0)), label->size())));
            ImageView* picture = last->image1();
            EXPECT_DOUBLE_EQ(View::alpha(picture), 1);
            EXPECT_FALSE(picture->image().isNull());
            const QRect shown(picture->mapTo(surface, QPoint(0, 0)), picture->size());
            EXPECT_TRUE(surface->rect().contains(shown));
            // The picture is centred horizontally in the viewport to within one point.
            EXPECT_NEAR(shown.center().x(), w / 2, 1);
            if (pad) {
                EXPECT_EQ(last->callButton(), nullptr); // a pad offers no call
            } else {
                ASSERT_NE(last->callButton(), nullptr);
                EXPECT_DOUBLE_EQ(View::alpha(last->callButton()), 1);
                EXPECT_TRUE(last->callButton()->isVisible());
            }
            window.widget()->grab().save(areaScreenshotPath(
                QStringLiteral("card_reading"), pad ? QStringLiteral("help_page3_pad.png")
                                                    : QStringLiteral("help_page3_swiped.png")));
            // The controller tree is released before the window goes out of scope.
            window.setRootViewController(nullptr);
        }
    }
    Device::current().setScreenSize(QSize());
    Device::current().setIdiom(Device::Idiom::Phone);
}
