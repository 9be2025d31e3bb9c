/*
 * Shared fixture for the settings history tests. SetUp starts the SDK, shows a 375×667 host
 * widget, takes its Window and registers a fixed wall clock before one event-loop turn. TearDown
 * dismisses every presented screen, settles the manual clock and unregisters the wall clock.
 * Between them, standAt moves "now" by swapping the registered clock, and settle drives the manual
 * clock through settleClock.
 */
#pragma once

#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "settings/history/WallClock.h"
#include "support/ClockTestSupport.h"
#include "support/SandboxBackEnd.h"
#include "support/TestSupport.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QCoreApplication>
#include <QTimeZone>
#include <QWidget>
#include <gtest/gtest.h>

namespace historytest {

// Where the area's screenshots go: build/screenshots/settings/.
inline QString historyShotPath(const QString& name) {
    return areaScreenshotPath(QStringLiteral("settings"), name);
}

// A phone-sized host window, the manual clock and a wall clock standing at a chosen moment
// (Buenos Aires time unless a test picks another).
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        TarvelloSDK::sharedSDK().startWithAPIKey(QStringLiteral("sbx_live_4f1c9a7e2d"));
        host.resize(375, 667);
        host.show();
        window = Window::forWidget(&host);
        // The wall clock is registered before the first event-loop turn, so anything built during
        // that turn reads this fixed moment: 10 March 2023, 15:20:30.250 in zone.
        standAt(QDateTime(QDate(2023, 3, 10), QTime(15, 20, 30, 250), zone));
        runEventLoopTurn();
    }
    void TearDown() override {
        // The loop dismisses from the root until the window lists no presented controllers, so
        // stacked presentations all close before the clock is settled.
        while (window && !window->presentedViewControllers().isEmpty())
            window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
        // Unregisters the fixed clock so nothing after the test reads its moment.
        Services::set<WallClock>(nullptr);
    }
    void standAt(const QDateTime& moment) {
        Services::set<WallClock>(std::make_shared<FixedWallClock>(moment));
    }
    void settle() { settleClock(clock.clock(), 4, 400); }

    QTimeZone zone{QByteArrayLiteral("America/Argentina/Buenos_Aires")};
    ScopedManualClock clock;
    QWidget host;
    Window* window = nullptr;
};

} // namespace historytest
