#include "reader/simulated/CardProfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

// Asked for help, the demo program prints its usage with the simulated reader's card profiles
// and ends well, whatever else the line holds.
TEST(DemoHelp, PrintsTheUsageWithTheCardProfilesAndEndsWell) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tarvello-demo");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "tarvello-demo is not built";
    const QStringList lines[] = {{"--help"}, {"-h"}, {"charge", "15", "--bogus", "-h"}};
    for (const QStringList& arguments : lines) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess demo;
        demo.start(program, arguments);
        ASSERT_TRUE(demo.waitForFinished(60000));
        const QString out = QString::fromUtf8(demo.readAllStandardOutput());
        EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
        EXPECT_TRUE(out.startsWith("usage: tarvello-demo")) << out.toStdString();
        // All of them, as the reader knows them.
        ASSERT_TRUE(CardProfile::names().contains("chip-pin"));
        EXPECT_TRUE(out.contains(CardProfile::names().join(", "))) << out.toStdString();
    }
}
