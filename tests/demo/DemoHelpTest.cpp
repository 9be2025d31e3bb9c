#include "DemoOptions.h"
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

// A mistake among the options is printed with one line naming --help, not the whole usage.
TEST(DemoHelp, AnOptionMistakeIsFollowedByOneLineNamingHelp) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tarvello-demo");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "tarvello-demo is not built";
    const struct {
        QStringList arguments;
        const char* says;
    } mistakes[] = {
        {{"charge", "15", "--pya", "cash"}, "Unknown option 'pya'."},
        {{"charge", "15", "--pay"}, "Missing value after '--pay'."},
        {{"charge", "-5", "--pay", "cash"},
         "-5 is no option: a negative amount goes after -- (as in charge -- -5)"},
        {{"charge", "15", "--pay", "check"}, "--pay takes cash or card"},
    };
    for (const auto& mistake : mistakes) {
        SCOPED_TRACE(mistake.arguments.join(' ').toStdString());
        QProcess demo;
        demo.start(program, mistake.arguments);
        ASSERT_TRUE(demo.waitForFinished(60000));
        EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(demo.exitCode(), 2);
        EXPECT_EQ(QString::fromUtf8(demo.readAllStandardError()).toStdString(),
                  std::string(mistake.says) + "\nRun tarvello-demo --help for its commands.\n");
        EXPECT_TRUE(demo.readAllStandardOutput().isEmpty());
    }
}

// "--" takes the one value after it as it is, a negative amount, and the options after that
// value are read as options.
TEST(DemoHelp, DoubleDashTakesOnlyTheNextValueAsItIs) {
    const struct {
        QStringList arguments;
        QStringList positional; // the command and its arguments
        const char* pay;
        const char* amount;
    } lines[] = {
        {{"charge", "--", "-5"}, {"charge", "-5"}, "", ""},
        {{"charge", "--", "-5", "--pay", "cash"}, {"charge", "-5"}, "cash", ""},
        {{"--pay", "card", "charge", "--", "-.5", "--card", "swipe"},
         {"charge", "-.5"},
         "card",
         ""},
        {{"refund", "5002", "--amount", "--", "-3"}, {"refund", "5002"}, "", "-3"},
        {{"charge", "--", "--pay"}, {"charge", "--pay"}, "", ""},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.arguments.join(' ').toStdString());
        const DemoOptions options =
            DemoOptions::parse(QStringList{"tarvello-demo"} + line.arguments);
        EXPECT_EQ(options.error, QString());
        EXPECT_EQ(QStringList{options.command} + options.arguments, line.positional);
        EXPECT_EQ(options.pay, QString::fromLatin1(line.pay));
        EXPECT_EQ(options.amount, QString::fromLatin1(line.amount));
    }
}
