/*
 * Tests the ActivityIndicator loading overlay and its spinner, with time driven by a manual clock.
 * They cover which values each display form fills in, how the cover grows, fades and removes
 * itself, and which touches it takes. overlays() finds overlays by their View tag among all
 * descendants of a host, so overlays on nested widgets count as well. tap() clicks the topmost
 * widget at a point. OverlayFixture gives a shown 320 x 480 host and settle(), which runs one fade
 * and then deletes what was queued for deletion. The spinner tests check its size, stroke widths
 * and cycle time, paused and unseen, and an indicator removing itself.
 */
#include "platform/core/Clock.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/Printers.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"
#include "ui_kit/CustomActivityView/CustomActivityIndicatorView.h"
#include "ui_kit/CustomActivityView/CustomActivitySpinnerView.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// findChildren searches the whole tree, so an overlay shown on a child widget is found from the
// host too.
QList<QWidget*> overlays(QWidget* host) {
    QList<QWidget*> found;
    for (QWidget* w : host->findChildren<QWidget*>())
        if (View::tag(w) == ActivityIndicator::kOverlayTag)
            found << w;
    return found;
}

// A tap where a person puts a finger: it reaches the topmost widget there.
void tap(QWidget* window, QPoint point) {
    // childAt gives the deepest visible child at the point, so a cover over a button gets the
    // click and the button does not; with nothing there the window itself is clicked, at the point
    // mapped into the target's coordinates.
    QWidget* target = window->childAt(point);
    if (!target)
        target = window;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, point));
}

struct OverlayFixture : ::testing::Test {
    void SetUp() override {
        host.resize(320, 480);
        host.show();
    }
    // Advancing by kFadeMs ends a show or hide animation; removed overlays are deleted later, so
    // the posted deletions are run, or overlays() could still find a faded overlay.
    void settle() {
        clock->advance(ActivityIndicator::kFadeMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Declared before host, so the host and any overlay in it are destroyed while the manual clock
    // is still in place.
    ScopedManualClock clock;
    QWidget host;
};

} // namespace

TEST_F(OverlayFixture, ASecondRequestNeitherStacksNorChangesTheOverlay) {
    ActivityIndicator::displayLoadingIndicatorWithSizeTextBackgroundColorAlpha(&host, 34, "Wait",
                                                                               Qt::red, 0.5);
    // This second request, with other size, caption, colour and alpha, is expected to change
    // nothing while the first overlay is shown.
    ActivityIndicator::displayLoadingIndicatorWithSizeTextBackgroundColorAlpha(&host, 68, "Other",
                                                                               Qt::blue, 1.0);
    settle();
    ASSERT_EQ(overlays(&host).size(), 1);
    QWidget* overlay = overlays(&host).first();
    EXPECT_EQ(overlay->geometry(), host.rect());
    EXPECT_DOUBLE_EQ(View::alpha(overlay), 0.5); // half transparent from the first frame
    EXPECT_EQ(View::backgroundColor(overlay), QColor(Qt::red));
    auto* indicator = overlay->findChild<CustomActivityIndicatorView*>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->size(), 34u);
    EXPECT_EQ(indicator->loadingLabel()->text(), "Wait");
    EXPECT_TRUE(indicator->activityView()->animating());
    // The indicator sits at the overlay's centre.
    EXPECT_EQ(indicator->geometry().center(), overlay->rect().center());
}

// The caption is in HelveticaNeue-Light 12: the light face, not the family's normal one.
TEST_F(OverlayFixture, TheCaptionIsInTheLightFace) {
    ActivityIndicator::displayLoadingIndicatorWithText(&host, "Cargando");
    settle();
    auto* indicator = host.findChild<CustomActivityIndicatorView*>();
    ASSERT_NE(indicator, nullptr);
    ASSERT_NE(indicator->loadingLabel(), nullptr);
    const QFont font = indicator->loadingLabel()->font();
    // The family is expected as "Helvetica Neue" with weight Light, not as a separate light family
    // name.
    EXPECT_EQ(font.family().toStdString(), "Helvetica Neue");
    EXPECT_EQ(font.weight(), QFont::Light);
    EXPECT_EQ(font.pixelSize(), 12);
}

// Every form of the request, with what it gives the overlay: the short forms fill in size 68,
// the default caption, white, alpha 1, no insets and the animation.
TEST(LoadingOverlay, EveryFormFillsInTheValuesItDoesNotTake) {
    using namespace ActivityIndicator;
    // Cases are compared with whatever defaultCaption() returns, not with a fixed string.
    const QString caption = defaultCaption();
    const QColor tint(10, 120, 200);
    const QMargins insets(5, 10, 15, 20); // left, top, right, bottom
    // What one form is expected to give: spinner size, caption, overlay colour, alpha, insets and
    // whether the cover grows.
    const struct {
        const char* form;
        std::function<void(QWidget*)> show;
        uint size;
        QString caption;
        QColor background;
        double alpha;
        QMargins insets;
        bool animated;
    } cases[] = {
        {"size text colour alpha insets animated",
         [&](QWidget* v) {
             // The full form sets every value; each shorter form below lists the values it fills
             // in itself, e.g. "colour alpha" gives size 68, the default caption, the given tint,
             // alpha 0.5, no insets and the animation.
             displayLoadingIndicatorWithSizeTextBackgroundColorAlphaInsetsAnimated(
                 v, 34, "Wait", tint, 0.5, insets, false);
         },
         34, "Wait", tint, 0.5, insets, false},
        {"size text colour alpha",
         [&](QWidget* v) {
             displayLoadingIndicatorWithSizeTextBackgroundColorAlpha(v, 34, "Wait", tint, 0.5);
         },
         34,
         "Wait",
         tint,
         0.5,
         {},
         true},
        {"size text colour",
         [&](QWidget* v) {
             displayLoadingIndicatorWithSizeTextBackgroundColor(v, 34, "Wait", tint);
         },
         34,
         "Wait",
         tint,
         1.0,
         {},
         true},
        {"size text",
         [](QWidget* v) { displayLoadingIndicatorWithSizeText(v, 34, "Wait"); },
         34,
         "Wait",
         Qt::white,
         1.0,
         {},
         true},
        {"size",
         [](QWidget* v) { displayLoadingIndicatorWithSize(v, 34); },
         34,
         caption,
         Qt::white,
         1.0,
         {},
         true},
        {"colour",
         [&](QWidget* v) { displayLoadingIndicatorWithBackgroundColor(v, tint); },
         68,
         caption,
         tint,
         1.0,
         {},
         true},
        {"colour alpha",
         [&](QWidget* v) { displayLoadingIndicatorWithBackgroundColorAlpha(v, tint, 0.5); },
         68,
         caption,
         tint,
         0.5,
         {},
         true},
        {"alpha",
         [](QWidget* v) { displayLoadingIndicatorWithAlpha(v, 0.25); },
         68,
         caption,
         Qt::white,
         0.25,
         {},
         true},
        {"insets animated",
         [&](QWidget* v) { displayLoadingIndicatorWithInsetsAnimated(v, insets, false); }, 68,
         caption, Qt::white, 1.0, insets, false},
        {"insets", [&](QWidget* v) { displayLoadingIndicatorWithInsets(v, insets); }, 68, caption,
         Qt::white, 1.0, insets, true},
        {"text",
         [](QWidget* v) { displayLoadingIndicatorWithText(v, "Wait"); },
         68,
         "Wait",
         Qt::white,
         1.0,
         {},
         true},
        {"animated",
         [](QWidget* v) { displayLoadingIndicatorAnimated(v, false); },
         68,
         caption,
         Qt::white,
         1.0,
         {},
         false},
        {"plain",
         [](QWidget* v) { displayLoadingIndicator(v); },
         68,
         caption,
         Qt::white,
         1.0,
         {},
         true},
    };
    // Each case gets its own clock and host, so an overlay left from one case cannot block the
    // next request.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        ScopedManualClock clock;
        QWidget host;
        // A black host lets the corner pixel show whether the cover has reached it yet.
        View::setBackgroundColor(&host, Qt::black);
        host.resize(320, 480);
        host.show();
        c.show(&host);
        ASSERT_EQ(overlays(&host).size(), 1);
        QWidget* overlay = overlays(&host).first();
        // With insets (5, 10, 15, 20) on 320 x 480 the covered rect is (5, 10) with size 300 x
        // 450; with no insets it is the whole host.
        const QRect covered = host.rect().marginsRemoved(c.insets);
        // It takes the touches over its whole rectangle at once; animated, its cover grows from
        // the host's centre, so a corner still shows the host. The opacity is final at once.
        EXPECT_EQ(overlay->geometry(), covered);
        // The pixel just inside the top-left, e.g. (6, 11), is black only while an animated cover
        // is still growing from the centre.
        const QColor corner = host.grab().toImage().pixelColor(covered.topLeft() + QPoint(1, 1));
        EXPECT_EQ(corner == QColor(Qt::black), c.animated);
        EXPECT_DOUBLE_EQ(View::alpha(overlay), c.alpha);
        // After a whole fade the rectangle is unchanged, and both the overlay and the indicator
        // carry the expected background.
        clock->advance(kFadeMs);
        EXPECT_EQ(overlay->geometry(), covered);
        EXPECT_EQ(View::backgroundColor(overlay), c.background);
        auto* indicator = overlay->findChild<CustomActivityIndicatorView*>();
        ASSERT_NE(indicator, nullptr);
        EXPECT_EQ(indicator->size(), c.size);
        EXPECT_EQ(View::backgroundColor(indicator), c.background);
        // A missing label counts as an empty caption in the comparison.
        EXPECT_EQ(indicator->loadingLabel() ? indicator->loadingLabel()->text() : QString(),
                  c.caption);
    }
}

// A loading screen asks for the overlay before it has its size (a new widget is 640 x 480) and
// is then shown at the phone's: the cover grows about the centre the host has as it shows, and
// the spinner and its caption show whole from the first frame, not cut by the growing cover.
TEST(LoadingOverlay, WhileTheCoverGrowsTheCaptionShowsWholeAtTheHostsRealCentre) {
    ScopedManualClock clock;
    QWidget host;
    View::setBackgroundColor(&host, Qt::black);
    // Requested while the host still has its default size, before it is resized to 390 x 844 and
    // shown.
    ActivityIndicator::displayLoadingIndicatorWithText(&host, "Cargando");
    host.resize(390, 844);
    host.show();
    clock->advance(ActivityIndicator::kFadeMs / 2);

    auto* indicator = host.findChild<CustomActivityIndicatorView*>();
    ASSERT_NE(indicator, nullptr);
    QLabel* caption = indicator->loadingLabel();
    ASSERT_NE(caption, nullptr);
    // Comparing the visible region with the full rect checks that nothing clips the indicator or
    // its label.
    EXPECT_EQ(indicator->visibleRegion(), QRegion(indicator->rect()));
    EXPECT_EQ(caption->visibleRegion(), QRegion(caption->rect()));
    const QImage shown = host.grab().toImage();
    const QRect captionArea(caption->mapTo(&host, QPoint(0, 0)), caption->size());
    // Pixels whose grey level lies strictly between 120 and 230 are counted inside the caption's
    // rectangle; more than 20 means text was drawn.
    int textPixels = 0;
    for (int y = captionArea.top(); y <= captionArea.bottom(); ++y)
        for (int x = captionArea.left(); x <= captionArea.right(); ++x)
            if (const int grey = qGray(shown.pixel(x, y)); grey > 120 && grey < 230)
                ++textPixels; // the caption's grey on white, not the host's black
    EXPECT_GT(textPixels, 20) << "the caption is not drawn";
    // Half grown about (195, 422): it covers (150, 600), not yet (330, 150).
    EXPECT_EQ(shown.pixelColor(150, 600), QColor(Qt::white));
    EXPECT_EQ(shown.pixelColor(330, 150), QColor(Qt::black));

    // The second half ends the grow; then opposite corners of the 390 x 844 host are covered.
    clock->advance(ActivityIndicator::kFadeMs / 2);
    const QImage whole = host.grab().toImage();
    EXPECT_EQ(whole.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(whole.pixelColor(388, 842), QColor(Qt::white));
}

// The short forms on a screen reach its mainView.
TEST(LoadingOverlay, TheShortFormsOfAScreenCoverItsMainView) {
    // Each form is called on a screen, not a widget, and must reach the screen's mainView.
    const std::function<void(ViewController&)> forms[] = {
        [](ViewController& s) { s.displayLoadingIndicatorWithBackgroundColorAlpha(Qt::red, 0.5); },
        [](ViewController& s) { s.displayLoadingIndicatorWithAlpha(0.5); },
        [](ViewController& s) {
            s.displayLoadingIndicatorWithInsetsAnimated({1, 2, 3, 4}, false);
        },
        [](ViewController& s) {
            s.displayLoadingIndicatorWithInsets({1, 2, 3, 4});
        },
    };
    for (const auto& show : forms) {
        ScopedManualClock clock;
        ViewController screen;
        screen.view()->resize(200, 300);
        show(screen);
        EXPECT_TRUE(screen.isDisplayingActivityIndicator());
        EXPECT_EQ(overlays(screen.mainView()).size(), 1);
        // A hide without animation still leaves deletion queued, so it is run before the display
        // state is checked.
        screen.hideLoadingIndicatorAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(screen.isDisplayingActivityIndicator());
    }
}

TEST_F(OverlayFixture, InsetsLeaveABandAndTheCoverTakesTheTouches) {
    auto* button = new QPushButton("Pay", &host);
    // The button fills the host, so any tap that the cover does not take reaches it.
    button->setGeometry(0, 0, 320, 480);
    button->show();
    int taps = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++taps; });
    ActivityIndicator::displayLoadingIndicatorWithSizeTextBackgroundColorAlphaInsetsAnimated(
        &host, 68, QString(), Qt::white, 1.0, QMargins(10, 10, 10, 10), false);
    QWidget* overlay = overlays(&host).first();
    // Insets of 10 on each side of 320 x 480 leave a cover at (10, 10) of size 300 x 460.
    EXPECT_EQ(overlay->geometry(), QRect(10, 10, 300, 460));
    // An empty caption gives a spinner without a label, 68 high.
    auto* indicator = overlay->findChild<CustomActivityIndicatorView*>();
    EXPECT_EQ(indicator->loadingLabel(), nullptr);
    // With no label the indicator is only as tall as its size of 68.
    EXPECT_EQ(indicator->height(), 68);

    // The centre lies on the cover and must not click the button; (5, 5) lies in the 10-wide band
    // and does, so exactly one click counts.
    tap(&host, QPoint(160, 240));
    tap(&host, QPoint(5, 5)); // the uncovered band
    EXPECT_EQ(taps, 1);
}

TEST_F(OverlayFixture, HidingFadesThenRemovesOnceAndAShowDuringTheFadeDoesNothing) {
    ActivityIndicator::displayLoadingIndicator(&host);
    settle();
    ActivityIndicator::hideLoadingIndicator(&host);
    // Halfway through the fade out the overlay still counts as displayed.
    clock->advance(ActivityIndicator::kFadeMs / 2);
    EXPECT_TRUE(ActivityIndicator::isDisplayingActivityIndicator(&host));
    // This show during the fade is expected to do nothing, and the second hide must not leave a
    // second overlay.
    ActivityIndicator::displayLoadingIndicator(&host);
    ActivityIndicator::hideLoadingIndicator(&host);
    settle();
    EXPECT_FALSE(ActivityIndicator::isDisplayingActivityIndicator(&host));
    EXPECT_TRUE(overlays(&host).isEmpty());
    // Hiding with nothing shown must be harmless.
    ActivityIndicator::hideLoadingIndicatorAnimated(&host, false); // nothing to hide
}

// A screen that goes while its overlay appears or fades: nothing touches either afterwards
// (run under the sanitizers, any use of the half-destroyed overlay shows).
TEST(LoadingOverlay, AScreenDestroyedMidFadeIsLeftAlone) {
    // Each pass combines a manual or real clock with an overlay appearing or fading out, four
    // cases in all.
    for (const bool manual : {true, false}) {
        for (const bool hiding : {false, true}) {
            SCOPED_TRACE(std::string(manual ? "manual clock" : "real clock") +
                         (hiding ? ", fading out" : ", appearing"));
            std::optional<ScopedManualClock> clock;
            if (manual)
                clock.emplace();
            auto* screen = new QWidget;
            screen->resize(320, 480);
            screen->show();
            ActivityIndicator::displayLoadingIndicator(screen);
            if (hiding) {
                // The overlay is first brought fully on screen: by advancing one fade, or on the
                // real clock by waiting two fades.
                if (manual)
                    clock->clock().advance(ActivityIndicator::kFadeMs);
                else
                    QTest::qWait(2 * ActivityIndicator::kFadeMs);
                ActivityIndicator::hideLoadingIndicator(screen);
            }
            // With the real clock a fade out is left no time to run: a stalled machine could
            // end it first. Its timers are armed when the screen goes.
            if (manual)
                clock->clock().advance(ActivityIndicator::kFadeMs / 2);
            else if (!hiding)
                QTest::qWait(ActivityIndicator::kFadeMs / 2);
            // A QPointer becomes null when its widget is deleted, which shows the overlay went
            // with its parent.
            QPointer<QWidget> overlay = overlays(screen).value(0);
            ASSERT_TRUE(overlay);
            delete screen;
            EXPECT_FALSE(overlay);
            if (manual) {
                // Once two fades have passed, the manual clock must have nothing pending for the
                // deleted overlay.
                clock->clock().advance(2 * ActivityIndicator::kFadeMs);
                EXPECT_EQ(clock->clock().pendingCount(), 0);
            } else {
                QTest::qWait(2 * ActivityIndicator::kFadeMs);
            }
            // Deletions queued by the gone overlay are run here, within the pass that made them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(OverlayFixture, AnInnerOverlayBlocksShowingOnTheOuterViewAndIsHiddenFromIt) {
    auto* inner = new QWidget(&host);
    inner->resize(100, 100);
    // The inner overlay is found from the host too, so it is the one overlay counted there after
    // the host's own request.
    ActivityIndicator::displayLoadingIndicatorAnimated(inner, false);
    ActivityIndicator::displayLoadingIndicatorAnimated(&host, false);
    EXPECT_EQ(overlays(&host).size(), 1);
    // Hiding on the host also hides the overlay of the inner widget.
    ActivityIndicator::hideLoadingIndicatorAnimated(&host, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ActivityIndicator::isDisplayingActivityIndicator(inner));
}

TEST_F(OverlayFixture, AScreenInANavigationControllerCoversTheBar) {
    Window window;
    auto* screen = new ViewController();
    auto* nav = new NavigationController(screen);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    // Inside a navigation controller mainView is the controller's view, so the overlay is parented
    // there and covers the bar; a screen on its own uses its own view.
    EXPECT_EQ(screen->mainView(), nav->view());
    screen->displayLoadingIndicatorAnimated(false);
    EXPECT_TRUE(ActivityIndicator::isDisplayingActivityIndicator(nav->view()));
    EXPECT_EQ(overlays(nav->view()).first()->parentWidget(), nav->view());

    ViewController alone;
    EXPECT_EQ(alone.mainView(), alone.view());
}

TEST(LoadingSpinner, IsBuiltPausedAndRebuildsItsShapeWhenLost) {
    ScopedManualClock clock;
    CustomActivitySpinnerView spinner(Qt::red);
    spinner.show();
    // The default size is 68, and a size of 34.9 becomes 34.
    EXPECT_EQ(spinner.size(), 68u);
    EXPECT_EQ(CustomActivitySpinnerView(Qt::red, 34.9).size(), 34u);
    EXPECT_FALSE(spinner.animating());
    // A new spinner is paused: speed 0, and its cycle time stays at 0 after 500 ms.
    EXPECT_EQ(spinner.layerSpeed(), 0);
    clock->advance(500);
    EXPECT_EQ(spinner.cycleTime(), 0);

    // Starting with the shape layer removed is expected to build it again.
    spinner.removeShapeLayer();
    spinner.startAnimating();
    EXPECT_TRUE(spinner.hasShapeLayer());
    clock->advance(850);
    EXPECT_EQ(spinner.cycleTime(), 850);
    spinner.stopAnimating();
    clock->advance(400);
    EXPECT_EQ(spinner.cycleTime(), 850); // frozen where it stopped
    spinner.startAnimating();
    clock->advance(1000);
    // One turn takes 1700 ms: restarted at 850 and run 1000 more, it shows 1850 % 1700 = 150.
    EXPECT_EQ(spinner.cycleTime(), (850 + 1000) % 1700);

    // Stroke widths by size: 20 gives 1.0, 34 gives 1.5, 68 gives 2.0.
    EXPECT_DOUBLE_EQ(CustomActivitySpinnerView::strokeWithForSizeClass(20), 1.0);
    EXPECT_DOUBLE_EQ(CustomActivitySpinnerView::strokeWithForSizeClass(34), 1.5);
    EXPECT_DOUBLE_EQ(CustomActivitySpinnerView::strokeWithForSizeClass(68), 2.0);
}

// A running spinner nobody sees (its window hidden or minimised, or never shown) stands still,
// and turns on from where it stood once seen.
TEST(LoadingSpinner, StandsStillWhileUnseenAndGoesOnFromThere) {
    ScopedManualClock clock;
    QWidget window;
    auto* spinner = new CustomActivitySpinnerView(Qt::red, 68, &window);
    spinner->startAnimating();
    clock->advance(425);
    // Started before its window was ever shown, it has not moved.
    EXPECT_EQ(spinner->cycleTime(), 0); // never shown yet
    window.show();
    clock->advance(425);
    EXPECT_EQ(spinner->cycleTime(), 425);

    const struct {
        const char* name;
        std::function<void()> out;
        std::function<void()> back;
    } ways[] = {
        {"hidden", [&] { window.hide(); }, [&] { window.show(); }},
        {"minimised", [&] { window.showMinimized(); }, [&] { window.showNormal(); }},
    };
    // After 425 seen ms each way adds 425: 850 after hiding and showing, 1275 after minimising and
    // restoring, while 1000 unseen ms add nothing.
    int at = 425;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        way.out();
        clock->advance(1000);
        EXPECT_EQ(spinner->cycleTime(), at);
        EXPECT_TRUE(spinner->animating());
        way.back();
        clock->advance(425);
        at += 425;
        EXPECT_EQ(spinner->cycleTime(), at);
    }
}

TEST(LoadingSpinner, IndicatorWithCaptionIsTallerAndRemovesItselfAfterItsFade) {
    ScopedManualClock clock;
    QWidget host;
    host.resize(300, 300);
    auto* indicator =
        CustomActivityIndicatorView::activityViewForView(&host, "A rather long caption");
    // The caption adds 24 to the 68 of the spinner.
    EXPECT_EQ(indicator->height(), 68 + 24);
    EXPECT_GE(indicator->width(), indicator->loadingLabel()->sizeHint().width());
    EXPECT_TRUE(indicator->activityView()->animating());
    QPointer<CustomActivityIndicatorView> guard(indicator);
    // After 200 ms it is still in the host, and by 250 ms its removal is queued, so it is gone
    // once deletions run.
    indicator->removeActivityView();
    clock->advance(200);
    EXPECT_EQ(guard->parentWidget(), &host);
    clock->advance(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}
