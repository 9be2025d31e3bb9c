#include "platform/ui/PresentationBackdrop.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/PaintCounter.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

ViewController* screenOf(const QColor& colour) {
    auto* screen = new ViewController();
    View::setBackgroundColor(screen->view(), colour);
    return screen;
}

// The colour under an alert's dim (black, alpha 100 of 255), `times` alerts deep.
QColor dimmed(QColor colour, int times) {
    for (int i = 0; i < times; ++i)
        colour =
            QColor(colour.red() * 155 / 255, colour.green() * 155 / 255, colour.blue() * 155 / 255);
    return colour;
}

bool near(const QColor& shown, const QColor& expected) {
    return std::abs(shown.red() - expected.red()) <= 2 &&
           std::abs(shown.green() - expected.green()) <= 2 &&
           std::abs(shown.blue() - expected.blue()) <= 2 && shown.alpha() == 255;
}

// Runs the event loop until the widget has gone quietMs without a paint (10 s at most).
bool quietFor(QWidget* widget, int quietMs) {
    const PaintCounter paints(widget);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        const int before = paints.paints;
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < quietMs)
            runEventLoopTurn(20);
        if (paints.paints == before)
            return true;
    }
    return false;
}

} // namespace

// An alert over the window paints, in its own pixels, what lies below it under its dim: the
// window and the presentations below, where no alert content is. No compositing manager blends
// it with the windows below, so a clear pixel would be black on a bare X server. What lies below
// changing, the alert's picture follows.
TEST(PresentationBackdrop, AnAlertShowsWhatLiesBelowItDimmedAndFollowsIt) {
    const struct Case {
        const char* what;
        bool sheet; // a full-screen screen between the window and the alerts
        int alerts;
    } cases[] = {
        {"an alert over the window", false, 1},
        {"an alert over a sheet", true, 1},
        {"an alert over an alert", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window window;
        window.setRootViewController(screenOf(Qt::red));
        window.widget()->resize(375, 667);
        window.makeKeyAndVisible();
        ViewController* base = window.rootViewController();
        QColor colour = Qt::red;
        if (c.sheet) {
            colour = Qt::green;
            base = screenOf(colour);
            base->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
            window.rootViewController()->presentViewController(base, false);
        }
        ViewController* top = base;
        for (int i = 0; i < c.alerts; ++i) {
            auto* alert = new SystemAlert(QStringLiteral("Aviso"), QStringLiteral("Mensaje"));
            alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel);
            top->presentViewController(alert, false);
            top = alert;
        }
        runEventLoopTurn();
        QWidget* container = window.presentationContainer(top);
        ASSERT_NE(container, nullptr);
        for (const QPoint corner : {QPoint(2, 2), QPoint(372, 664)}) {
            const QColor shown = container->grab().toImage().pixelColor(corner);
            EXPECT_TRUE(near(shown, dimmed(colour, c.alerts)))
                << corner.x() << ',' << corner.y() << ": "
                << shown.name(QColor::HexArgb).toStdString();
        }

        // The screen below changes: soon after it has repainted, the alert shows it.
        View::setBackgroundColor(base->view(), Qt::blue);
        QColor shown;
        EXPECT_TRUE(waitUntil([&] {
            shown = container->grab().toImage().pixelColor(QPoint(2, 2));
            return near(shown, dimmed(Qt::blue, c.alerts));
        })) << shown.name(QColor::HexArgb).toStdString();

        window.rootViewController()->dismissViewControllerAnimated(false);
        runEventLoopTurn();
    }
}

// What changes below an alert, a widget repainted or a widget moved (which the window may copy
// to its new place rather than paint there), shows in the alert's picture; the rest of the
// window below is not painted again for it.
TEST(PresentationBackdrop, AnAlertTakesAgainOnlyWhatChangedBelow) {
    Window window;
    window.setRootViewController(screenOf(Qt::white));
    window.widget()->resize(375, 667);
    window.makeKeyAndVisible();
    QWidget* below = window.rootViewController()->view();
    auto* still = new QWidget(below);
    still->setGeometry(10, 10, 50, 50);
    View::setBackgroundColor(still, Qt::green);
    auto* square = new QWidget(below);
    square->setGeometry(40, 500, 60, 60);
    View::setBackgroundColor(square, Qt::red);
    still->show();
    square->show();
    auto* alert = new SystemAlert(QStringLiteral("Aviso"), QStringLiteral("Mensaje"));
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel);
    window.rootViewController()->presentViewController(alert, false);
    runEventLoopTurn(50);
    QWidget* container = window.presentationContainer(alert);
    ASSERT_NE(container, nullptr);
    const auto shows = [&](QPoint at, const QColor& colour) {
        QColor shown;
        const bool ok = waitUntil([&] {
            shown = container->grab().toImage().pixelColor(at);
            return near(shown, dimmed(colour, 1));
        });
        EXPECT_TRUE(ok) << at.x() << ',' << at.y() << ": "
                        << shown.name(QColor::HexArgb).toStdString();
    };
    shows(QPoint(70, 530), Qt::red);
    // What the window paints for itself as the alert comes (its first paint on a slow machine,
    // the change of active window) and the alert's follow-up of it are over before counting.
    ASSERT_TRUE(quietFor(still, PresentationBackdrop::kLongestGapMs + 100));
    const PaintCounter stillPaints(still);

    View::setBackgroundColor(square, Qt::blue);
    shows(QPoint(70, 530), Qt::blue);
    square->move(250, 100);
    shows(QPoint(280, 130), Qt::blue);
    shows(QPoint(70, 530), Qt::white);
    EXPECT_EQ(stillPaints.paints, 0);

    window.rootViewController()->dismissViewControllerAnimated(false);
    runEventLoopTurn();
}
