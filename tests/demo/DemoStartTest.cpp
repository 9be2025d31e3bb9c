#include "support/DemoChild.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// Qt cannot start (a platform it does not have, a display it cannot reach): the run ends at once,
// saying so, with a status of its own instead of an abort, and its temporary folder, with the
// runtime folder made for Qt, goes with it.
TEST(DemoStart, WhenQtCannotStartItSaysSoAndLeavesNothing) {
    if (!QFileInfo::exists(demo_child::program()))
        GTEST_SKIP() << "tarvello-demo is not built";
    const struct {
        const char* platform; // QT_QPA_PLATFORM; none: unset
        const char* display;  // DISPLAY; none: unset
    } starts[] = {{"nosuchplatform", nullptr}, {nullptr, ":9999"}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.platform ? start.platform : start.display);
        demo_child::Child demo;
        QProcessEnvironment& environment = demo.environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (start.platform)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), start.platform);
        if (start.display)
            environment.insert(QStringLiteral("DISPLAY"), start.display);
        const demo_child::Run run = demo.run({"--api-key", "K", "--token", "T", "batches"});
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("tarvello-demo cannot start: Qt has no window system to run "
                                     "on"))
            << run.err.toStdString();
        EXPECT_TRUE(run.leftBehind.isEmpty()) << run.leftBehind.join(' ').toStdString();
    }
}
