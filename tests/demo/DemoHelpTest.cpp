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

// A command line the demo cannot run ends at once, before anything reaches a back end, with
// status 2 and a message that says what to do.
TEST(DemoHelp, AMistakeOnTheCommandLineSaysWhatToDo) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tarvello-demo");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "tarvello-demo is not built";
    const struct {
        QStringList arguments;
        const char* says;
    } mistakes[] = {
        {{"--reader", "simulatd", "batches"},
         "unknown reader: simulatd (the readers: bluetooth, simulated)"},
        {{"chrage", "15"}, "unknown command: chrage (tarvello-demo --help lists the commands)"},
        {{"--api-key", "K", "--token", "T", "refund", "5002", "--amount", "1e400"},
         "refund: --amount is not a finite amount above zero: 1e400"},
    };
    for (const auto& mistake : mistakes) {
        SCOPED_TRACE(mistake.arguments.join(' ').toStdString());
        QProcess demo;
        demo.start(program, mistake.arguments);
        ASSERT_TRUE(demo.waitForFinished(60000));
        const QString said = QString::fromUtf8(demo.readAllStandardError());
        EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(demo.exitCode(), 2) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(mistake.says))) << said.toStdString();
    }
}
