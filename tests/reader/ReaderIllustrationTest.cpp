#include "platform/core/Clock.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "reader/views/A19.h"
#include "reader/views/DSpreadPinpad.h"
#include "ui_kit/AlertController.h"

#include <QLabel>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace illustration_test {

// The illustration filling a shown host (320 x 568 unless told), on the manual clock.
template <class T> struct Shown {
    ScopedManualClock clock;
    QWidget host;
    T* view;
    explicit Shown(QSize size = {320, 568}) {
        host.resize(size);
        view = new T(&host);
        view->setGeometry(host.rect());
        host.show();
    }
    void advance(int ms) { clock->advance(ms); }
    QString badge() const { return view->noConnection()->imageName(); }
    double badgeAlpha() const { return View::alpha(view->noConnection()); }
};

// The card loop of the pinpad picture, read at each phase boundary (A 1.0 s, B 0.5, C 1.0,
// D 1.0, E 0.5, F 2.0, then 0.5 s before the next pass): in B the reader moves sideways so that
// its centre line is where the chip card stops (W - chip width - 10), in C the chip card slides
// in to that line from just beyond the right edge (W + 10), in E the reader goes back to its
// connected place, in F the swipe card crosses from just beyond the left edge and out at the
// right one.
TEST(ReaderIllustration, CardLoopPlacesAtEachPhaseBoundary) {
    for (const QSize size : {QSize(320, 568), QSize(375, 603), QSize(414, 832)}) {
        const int W = size.width();
        SCOPED_TRACE(W);
        Shown<DSpreadPinpad> shown(size);
        auto& clock = shown.clock;
        auto* view = shown.view;
        view->startSearching();
        const int chipWidth = view->cardChip()->width();
        const int rw = view->reader()->width();
        ASSERT_EQ(chipWidth, 100);
        ASSERT_EQ(rw, 130);
        const QRect connected = view->connectedReaderFrame();
        // Centred across; c = H / 2 - 0.35 x reader height.
        EXPECT_EQ(connected.x(), qRound(W / 2.0f - rw / 2.0f));
        EXPECT_EQ(connected.y(), qRound(size.height() / 2.0f - 0.35f * 220));
        const int shiftedX = W - chipWidth - 10 - rw / 2;
        const int chipStop = W - chipWidth - 10;
        const int swipeStart = -view->cardSwipe()->width();

        view->deviceConnected();
        view->startAnimations();
        struct Boundary {
            const char* phase;
            int ms; // from the previous boundary
            int readerX;
            int chipX;
            double chipAlpha;
            int swipeX;
        } boundaries[] = {
            {"start", 0, view->disconnectedReaderFrame().x(), W + 10, 1, swipeStart},
            {"end of A", 1000, connected.x(), W + 10, 1, swipeStart},
            {"end of B", 500, shiftedX, W + 10, 1, swipeStart},
            {"end of C", 1000, shiftedX, chipStop, 1, swipeStart},
            {"end of D", 1000, shiftedX, chipStop, 0, swipeStart},
            // The chip card goes back off the right edge.
            {"end of E", 500, connected.x(), W + 10, 1, swipeStart},
            {"end of F", 2000, connected.x(), W + 10, 1, W},
        };
        for (const Boundary& b : boundaries) {
            SCOPED_TRACE(b.phase);
            clock->advance(b.ms);
            const QRect reader = view->reader()->geometry();
            EXPECT_EQ(reader.x(), b.readerX);
            EXPECT_EQ(reader.y(), QLatin1String(b.phase) == QLatin1String("start")
                                      ? view->disconnectedReaderFrame().y()
                                      : connected.y());
            EXPECT_EQ(reader.size(), connected.size());
            EXPECT_EQ(view->readerFront()->geometry(), reader);
            EXPECT_EQ(view->cardChip()->x(), b.chipX);
            EXPECT_DOUBLE_EQ(View::alpha(view->cardChip()), b.chipAlpha);
            EXPECT_EQ(view->cardSwipe()->x(), b.swipeX);
        }
        // At the end of C the reader's centre line is the chip card's left edge.
        EXPECT_EQ(shiftedX + rw / 2, chipStop);
        EXPECT_FALSE(view->cardAnimated());
        EXPECT_EQ(view->pendingDelayedCalls("animateCard"), 1);
        clock->advance(500);
        EXPECT_TRUE(view->cardAnimated()); // the next pass began
        EXPECT_EQ(view->cardSwipe()->x(), swipeStart);
    }
}

// Searching and not connected, the reader stands centred; waiting for a chip card, and with one
// presented, it stands moved sideways under the card's stop, the inserted card sticking out of
// its right side from its centre line; after a swipe it is back in its connected place. The
// picture stays inside the view, on a small phone as on a pad.
TEST(ReaderIllustration, ReaderStandsWhereTheLoopPutsIt) {
    enum Place { Centred, Shifted };
    struct State {
        const char* name;
        std::function<void(DSpreadPinpad*, ManualClock&)> drive;
        Place place;
    } states[] = {
        {"searching", [](DSpreadPinpad* v, ManualClock& c) { v->startSearching(), c.advance(400); },
         Centred},
        {"not connected",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             v->deviceDisconnected();
             v->startAnimations();
             c.advance(400);
         },
         Centred},
        {"chip card on its way in",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             v->deviceConnected();
             v->startAnimations();
             c.advance(1000 + 500 + 600);
         },
         Shifted},
        {"chip card presented",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             v->deviceConnected();
             v->startAnimations();
             v->cardPresented(true);
             c.advance(5000);
         },
         Shifted},
        {"card swiped",
         [](DSpreadPinpad* v, ManualClock& c) {
             v->startSearching();
             v->deviceConnected();
             v->startAnimations();
             v->cardPresented(false);
             c.advance(8000);
         },
         Centred},
    };
    for (const QSize size : {QSize(320, 307), QSize(375, 406), QSize(1024, 507)}) {
        for (const State& state : states) {
            SCOPED_TRACE(
                QStringLiteral("%1 wide, %2").arg(size.width()).arg(state.name).toStdString());
            Shown<DSpreadPinpad> shown(size);
            auto* view = shown.view;
            state.drive(view, shown.clock.clock());
            const QRect reader = view->reader()->geometry();
            const int chipStop = size.width() - view->cardChip()->width() - 10;
            EXPECT_EQ(view->readerFront()->geometry(), reader);
            EXPECT_TRUE(view->rect().contains(reader));
            if (state.place == Centred)
                EXPECT_NEAR(reader.center().x(), size.width() / 2, 1);
            else
                EXPECT_EQ(reader.x() + reader.width() / 2, chipStop);
            if (QLatin1String(state.name) == QLatin1String("chip card presented")) {
                const QRect chip = view->cardChip()->geometry();
                EXPECT_EQ(chip.x(), chipStop);
                EXPECT_GT(chip.right(), reader.right()); // a part shows beside the reader
                EXPECT_TRUE(view->rect().contains(chip));
                EXPECT_TRUE(reader.contains(QPoint(chip.x() + 2, chip.center().y())));
            }
        }
    }
}

// The swiped card passes above the reader, whole inside the view even where the view is short
// (the card-reading screen on a small phone or in the demo host's window).
TEST(ReaderIllustration, SwipeCardPassesWholeInsideTheView) {
    for (const int height : {568, 307, 299}) {
        SCOPED_TRACE(height);
        Shown<DSpreadPinpad> shown({320, height});
        auto& clock = shown.clock;
        auto* view = shown.view;
        view->startSearching();
        view->deviceConnected();
        view->startAnimations();
        clock->advance(1000 + 500 + 1000 + 1000 + 500 + 1000); // into the swipe pass
        const QRect swipe = view->cardSwipe()->geometry();
        EXPECT_GE(swipe.top(), 0);
        EXPECT_LE(swipe.bottom(), height - 1);
        EXPECT_EQ(swipe.top(), std::max(0, view->connectedReaderFrame().y() - 135));
        view->resize(320, height + 40); // taller: the card follows the reader
        EXPECT_EQ(view->cardSwipe()->y(), std::max(0, view->connectedReaderFrame().y() - 135));
    }
}

// A chip card in the reader stays in it when the view changes size; one waiting off the edge
// stays off the edge, and so does a swipe card that has passed out at the right.
TEST(ReaderIllustration, InsertedChipCardMovesWithTheReader) {
    Shown<DSpreadPinpad> s;
    s.view->startSearching();
    s.view->deviceConnected();
    s.view->startAnimations();
    s.view->cardPresented(true);
    s.advance(5000);
    const int inReader = s.view->cardChip()->x() - s.view->reader()->x();
    s.view->resize(600, 500);
    EXPECT_EQ(s.view->cardChip()->x() - s.view->reader()->x(), inReader);
    // Still under the chip card's stop for the new width.
    EXPECT_EQ(s.view->cardChip()->x(), 600 - 100 - 10);

    Shown<DSpreadPinpad> t;
    t.view->startSearching();
    t.view->resize(600, 500);
    EXPECT_EQ(t.view->cardChip()->x(), 610);

    Shown<DSpreadPinpad> u;
    u.view->startSearching();
    u.view->deviceConnected();
    u.view->startAnimations();
    u.view->cardPresented(false);
    u.advance(6000);
    ASSERT_EQ(u.view->cardSwipe()->x(), 320);
    u.view->resize(600, 500);
    EXPECT_EQ(u.view->cardSwipe()->x(), 600);
}

// The pinpad picture filling a shown host of the size, on the clock of the caller.
struct Hosted {
    QWidget host;
    DSpreadPinpad* view;
    explicit Hosted(QSize size) {
        host.resize(size);
        view = new DSpreadPinpad(&host);
        view->setGeometry(host.rect());
        host.show();
    }
    void resize(QSize size) {
        host.resize(size);
        view->resize(size);
    }
    QList<QWidget*> pictures() const {
        return {view->reader(), view->readerFront(), view->cardChip(), view->cardSwipe(),
                view->noConnection()};
    }
};

// The cards wait and pass beyond the picture's edges, and the picture cuts them there: nothing
// of them is drawn over the widgets beside it, while what stands inside shows.
TEST(ReaderIllustration, ThePictureCutsTheCardsAtItsEdges) {
    ScopedManualClock clock;
    const QColor beside(0, 160, 0);
    QWidget host;
    host.resize(520, 568);
    View::setBackgroundColor(&host, beside);
    auto* view = new DSpreadPinpad(&host);
    view->setGeometry(100, 0, 320, 568);
    View::setBackgroundColor(view, Qt::white);
    host.show();
    view->startSearching();
    view->deviceConnected();
    view->startAnimations();
    // A quarter into F: the swipe card stands across the left edge, the chip card waits beyond
    // the right one.
    clock->advance(1000 + 500 + 1000 + 1000 + 500 + 500);
    const QRect swipe = view->cardSwipe()->geometry();
    ASSERT_LT(swipe.left(), 0);
    ASSERT_GT(swipe.right(), 0);
    ASSERT_GE(view->cardChip()->x(), view->width());
    const QImage seen = host.grab().toImage();
    int besideDrawnOver = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x : {0, 50, 99, 420, 430, 470, 519})
            besideDrawnOver += seen.pixelColor(x, y) != beside;
    EXPECT_EQ(besideDrawnOver, 0);
    // The part of the swipe card inside the picture, along its left edge.
    int cardShown = 0;
    for (int y = swipe.top(); y <= swipe.bottom(); ++y)
        cardShown += seen.pixelColor(100, y) != QColor(Qt::white);
    EXPECT_GT(cardShown, swipe.height() / 2);
}

// A view narrower than the picture shows the whole picture scaled down to its width: every
// picture smaller by the view's width to the picture's and standing where the picture puts it,
// through the card loop; a view narrowed or widened while the loop runs shows it at its new
// scale from then on.
TEST(ReaderIllustration, ANarrowViewShowsThePictureScaledToItsWidth) {
    ScopedManualClock clock;
    const QSize full(320, 568);
    const QSize threeQuarters(240, 426);
    Hosted wide(full), narrow(threeQuarters), narrowed(full), widened(threeQuarters);
    for (Hosted* hosted : {&wide, &narrow, &narrowed, &widened}) {
        hosted->view->startSearching();
        hosted->view->deviceConnected();
        hosted->view->startAnimations();
    }
    EXPECT_EQ(narrow.view->cardChip()->size(), QSize(75, 48));
    EXPECT_EQ(narrow.view->reader()->size(), QSize(98, 165));
    int at = 0;
    // Inside the phases and at their ends over two passes; the two views change size in C.
    for (const int ms : {0, 500, 1000, 1250, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5500, 6000,
                         6500, 7500, 8000, 9000, 12500}) {
        SCOPED_TRACE(ms);
        clock->advance(ms - at);
        at = ms;
        if (ms == 2000) {
            narrowed.resize(threeQuarters);
            widened.resize(full);
        }
        const QList<QWidget*> expected = wide.pictures();
        for (Hosted* hosted : {&narrow, &narrowed, &widened}) {
            const double scale = hosted->view->width() / 320.0;
            const QList<QWidget*> shown = hosted->pictures();
            for (int i = 0; i < shown.size(); ++i) {
                SCOPED_TRACE(shown.at(i)->objectName().toStdString() + " " +
                             std::to_string(hosted->view->width()));
                const QRect want = expected.at(i)->geometry();
                const QRect got = shown.at(i)->geometry();
                EXPECT_NEAR(got.x(), want.x() * scale, 1);
                EXPECT_NEAR(got.y(), want.y() * scale, 1);
                EXPECT_NEAR(got.width(), want.width() * scale, 1);
                EXPECT_NEAR(got.height(), want.height() * scale, 1);
                EXPECT_DOUBLE_EQ(View::alpha(shown.at(i)), View::alpha(expected.at(i)));
            }
        }
    }
}

// The three badge loops: searching, Bluetooth off and not connected.
TEST(ReaderIllustration, BadgeLoopsPulseTheirBadgeUntilTheirConditionEnds) {
    struct Case {
        const char* name;
        std::function<void(DSpreadPinpad*)> start;
        const char* badge;
        std::function<void(DSpreadPinpad*)> end; // null: only leaving the window ends it
    } cases[] = {
        {"searching", [](DSpreadPinpad* v) { v->startSearching(); }, "waitBadge.png",
         [](DSpreadPinpad* v) { v->searchComplete(); }},
        {"bluetooth off", [](DSpreadPinpad* v) { v->bluetoothOff(); }, "bluetoothBadge.png",
         [](DSpreadPinpad* v) { v->bluetoothTurnedOn(); }},
        {"not connected",
         [](DSpreadPinpad* v) {
             v->deviceDisconnected();
             v->startAnimations();
         },
         "noconnection.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shown<DSpreadPinpad> s;
        s.view->initialReaderPosition();
        c.start(s.view);
        EXPECT_EQ(s.badge(), c.badge);
        s.advance(350);
        EXPECT_DOUBLE_EQ(s.badgeAlpha(), 1);
        EXPECT_EQ(s.view->reader()->geometry(), s.view->disconnectedReaderFrame());
        // The badge sits on the reader's middle.
        EXPECT_EQ(s.view->noConnection()->geometry().center().y(),
                  s.view->reader()->geometry().center().y());
        s.advance(1000 + 350);
        EXPECT_DOUBLE_EQ(s.badgeAlpha(), 0);
        s.advance(350); // the next pass
        EXPECT_DOUBLE_EQ(s.badgeAlpha(), 1);
        if (c.end) {
            c.end(s.view);
            s.advance(1350); // this pass ends and no other begins
            s.advance(5000);
            EXPECT_DOUBLE_EQ(s.badgeAlpha(), 0);
        } else {
            s.view->hide(); // leaving the window stops it
            s.advance(5000);
        }
        EXPECT_EQ(s.clock->pendingCount(), 0);
    }
}

TEST(ReaderIllustration, ReaderLoopHandsOverToTheCardLoopOnceConnected) {
    Shown<DSpreadPinpad> s;
    s.view->startSearching();
    s.view->deviceDisconnected();
    s.view->startAnimations();
    s.advance(200);
    // A second startAnimations only clears the search; the running loop hands over itself.
    s.view->deviceConnected();
    s.view->startAnimations();
    EXPECT_TRUE(s.view->cardChip()->isHidden());
    s.advance(2000);
    EXPECT_TRUE(s.view->cardAnimated());
    EXPECT_FALSE(s.view->cardChip()->isHidden());
}

TEST(ReaderIllustration, PresentedCardsStopTheLoopWhereTheyShould) {
    {
        SCOPED_TRACE("chip during phase E: this pass ends, the next stops with the card in");
        Shown<DSpreadPinpad> s;
        s.view->startSearching();
        s.view->deviceConnected();
        s.view->startAnimations();
        s.advance(1000 + 500 + 1000 + 1000 + 200);
        s.view->cardPresented(true);
        s.advance(300 + 2000 + 500 + 1000 + 500 + 1000);
        EXPECT_EQ(s.view->cardChip()->x(), 210);
        EXPECT_TRUE(s.view->cardAnimated());
        s.advance(10000);
        EXPECT_EQ(s.view->cardChip()->x(), 210);
        EXPECT_EQ(s.clock->pendingCount(), 0);
    }
    {
        SCOPED_TRACE("chip in the pause between passes: the pending pass is cancelled");
        Shown<DSpreadPinpad> s;
        s.view->startSearching();
        s.view->deviceConnected();
        s.view->startAnimations();
        s.advance(6000 + 200);
        s.view->cardPresented(true);
        s.advance(5000);
        EXPECT_FALSE(s.view->cardAnimated());
        EXPECT_EQ(s.view->cardChip()->x(), 330);
    }
    {
        SCOPED_TRACE("swipe: the loop stops after its swipe pass");
        Shown<DSpreadPinpad> s;
        s.view->startSearching();
        s.view->deviceConnected();
        s.view->startAnimations();
        s.advance(1200);
        s.view->cardPresented(false);
        s.advance(4800);
        EXPECT_EQ(s.view->cardSwipe()->x(), 320);
        EXPECT_FALSE(s.view->cardAnimated());
        EXPECT_EQ(s.view->pendingDelayedCalls("animateCard"), 0);
    }
}

TEST(ReaderIllustration, RestartAfterTheCardFadesResetsAndRunsTheCardLoopAgain) {
    Shown<DSpreadPinpad> s;
    s.view->startSearching();
    s.view->deviceConnected();
    s.view->startAnimations();
    s.advance(1000);
    s.view->cardPresented(true);
    s.advance(2000);
    s.view->restartAnimations();
    s.advance(500);
    EXPECT_DOUBLE_EQ(View::alpha(s.view->reader()), 0);
    EXPECT_DOUBLE_EQ(View::alpha(s.view->cardSwipe()), 0);
    s.advance(500);
    EXPECT_DOUBLE_EQ(View::alpha(s.view->reader()), 1);
    EXPECT_FALSE(s.view->chipCardWasPresented());
    EXPECT_TRUE(s.view->cardAnimated()); // the card loop is running again
    s.advance(2500);
    EXPECT_EQ(s.view->cardChip()->x(), 210);
}

TEST(ReaderIllustration, StoppingOrLeavingTheWindowLeavesNothingRunning) {
    Shown<DSpreadPinpad> s;
    s.view->startSearching();
    s.view->deviceConnected();
    s.view->startAnimations();
    s.advance(5900);
    s.view->stopAnimations();
    EXPECT_FALSE(s.view->readerAnimated());
    EXPECT_EQ(s.view->reader()->geometry(), s.view->disconnectedReaderFrame());
    s.view->hide(); // not in a window: the pass runs out and nothing new starts
    s.advance(10000);
    EXPECT_EQ(s.clock->pendingCount(), 0);
    EXPECT_EQ(s.view->pendingDelayedCalls("animateCard"), 0);

    // After a chip card, stop then connect again shows the reset picture without a loop until
    // restartAnimations clears the card.
    Shown<DSpreadPinpad> t;
    t.view->startSearching();
    t.view->deviceConnected();
    t.view->startAnimations();
    t.view->cardPresented(true);
    t.advance(3000);
    t.view->stopAnimations();
    t.view->deviceConnected();
    t.view->startAnimations();
    t.advance(3000);
    EXPECT_EQ(t.view->cardChip()->x(), 330);
    EXPECT_EQ(t.clock->pendingCount(), 0);
}

// In a hidden or minimised window the card loop stands where it is, the view still in its
// window, and goes on from there once the window is seen again.
TEST(ReaderIllustration, AHiddenOrMinimisedWindowHoldsTheLoopWhereItStands) {
    const struct {
        const char* name;
        std::function<void(QWidget&)> out;
        std::function<void(QWidget&)> back;
    } ways[] = {
        {"hidden", [](QWidget& w) { w.hide(); }, [](QWidget& w) { w.show(); }},
        {"minimised", [](QWidget& w) { w.showMinimized(); }, [](QWidget& w) { w.showNormal(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Shown<DSpreadPinpad> s;
        s.view->startSearching();
        s.view->deviceConnected();
        s.view->startAnimations();
        s.advance(1000 + 500 + 500); // halfway through the chip card's slide
        const QRect chip = s.view->cardChip()->geometry();
        const QRect reader = s.view->reader()->geometry();
        ASSERT_GT(chip.x(), 210);
        ASSERT_LT(chip.x(), 330);
        way.out(s.host);
        s.advance(10000);
        EXPECT_EQ(s.view->cardChip()->geometry(), chip);
        EXPECT_EQ(s.view->reader()->geometry(), reader);
        EXPECT_TRUE(s.view->cardAnimated());
        way.back(s.host);
        s.advance(500); // the rest of the slide
        EXPECT_EQ(s.view->cardChip()->x(), 210);
        // The loop goes on: the next pass moves the reader sideways again (its B).
        s.advance(1000 + 500 + 2000 + 500 + 1000 + 500);
        EXPECT_EQ(s.view->reader()->x(), 320 - 100 - 10 - 130 / 2);
    }
}

TEST(ReaderIllustration, HelpAlertHasThreeRowsAndTheCallersAction) {
    Shown<DSpreadPinpad> s;
    int handled = 0;
    QPointer<AlertController> alert =
        s.view->connectionErrorAlertControllerWithActionHandler([&](AlertAction*) { ++handled; });
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "No se pudo conectar el lector");
    ASSERT_EQ(alert->actions().size(), 1);
    EXPECT_EQ(alert->actions().first()->title(), "OK");
    Window window;
    window.setRootViewController(new ViewController());
    window.widget()->resize(375, 667);
    window.makeKeyAndVisible();
    window.rootViewController()->presentViewController(alert, false);
    const QList<QLabel*> labels = alert->view()->findChildren<QLabel*>();
    QStringList texts;
    for (QLabel* label : labels)
        texts << label->text();
    const QString all = texts.join('\n');
    EXPECT_TRUE(all.contains("<b>enciéndelo nuevamente.</b>")) << all.toStdString();
    EXPECT_TRUE(all.contains("<b>cable USB para cargarlo</b>"));
    EXPECT_TRUE(all.contains(DSpreadPinpad::supportPhoneNumber()));
    EXPECT_FALSE(s.view->swipeIcon().isNull());
    EXPECT_FALSE(s.view->connectionErrorIn(&s.host));
    EXPECT_TRUE(alert->tapActionWithTitle("OK"));
    s.advance(1000);
    EXPECT_EQ(handled, 1);
}

TEST(ReaderIllustration, OlderReaderBringsTheChipCardDownFromAbove) {
    Shown<A19> s;
    s.view->startSearching();
    EXPECT_DOUBLE_EQ(View::alpha(s.view->reader()), 0.5);
    EXPECT_EQ(s.view->reader()->geometry(), QRect(90, 180, 140, 200));
    const int chipHeight = s.view->cardChip()->height();
    EXPECT_EQ(s.view->cardChip()->y(), qRound(-(chipHeight * 1.2f * 1.2f)));
    s.view->deviceConnected();
    s.view->startAnimations();
    EXPECT_EQ(s.view->cardChip()->y(), qRound(-(chipHeight * 1.2f)));
    s.advance(1000); // A: the reader lights up
    EXPECT_DOUBLE_EQ(View::alpha(s.view->reader()), 1);
    s.advance(1000); // B: the chip card comes down
    EXPECT_EQ(s.view->cardChip()->y(), 0);
    s.advance(1000 + 2000); // C, D
    EXPECT_EQ(s.view->cardSwipe()->x(), 320);
    EXPECT_EQ(s.view->pendingDelayedCalls("animateCard"), 1);

    std::unique_ptr<AlertController> alert(
        s.view->connectionErrorAlertControllerWithActionHandler({}));
    EXPECT_EQ(alert->actions().first()->title(), "Entendido");
    EXPECT_EQ(DSpreadPinpad::rotateImage(QImage(10, 4, QImage::Format_ARGB32), true).size(),
              QSize(4, 10));
}

} // namespace illustration_test
