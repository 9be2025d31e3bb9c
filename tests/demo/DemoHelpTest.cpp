#include "DemoOptions.h"
#include "reader/simulated/CardProfile.h"
#include "support/DemoChild.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#define SKIP_WITHOUT_THE_DEMO()                                                                    \
    if (!QFileInfo::exists(demo_child::program()))                                                 \
    GTEST_SKIP() << "tarvello-demo is not built"

// Asked for help, the demo program prints its usage with the simulated reader's card profiles
// and its options, and ends well, whatever else the line holds.
TEST(DemoHelp, PrintsTheUsageWithTheCardProfilesAndEndsWell) {
    SKIP_WITHOUT_THE_DEMO();
    const QStringList lines[] = {{"--help"}, {"-h"}, {"charge", "15", "--bogus", "-h"}};
    for (const QStringList& arguments : lines) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const demo_child::Run demo = demo_child::Child().run(arguments);
        const QString& out = demo.out;
        EXPECT_EQ(demo.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(demo.exitCode, 0) << demo.err.toStdString();
        EXPECT_TRUE(out.startsWith("usage: tarvello-demo")) << out.toStdString();
        // All of them, as the reader knows them.
        ASSERT_TRUE(CardProfile::names().contains("chip-pin"));
        EXPECT_TRUE(out.contains(CardProfile::names().join(", "))) << out.toStdString();
        EXPECT_TRUE(out.contains("--back-end-state FILE")) << out.toStdString();
    }
}

// A command line the demo cannot run ends at once, before anything reaches a back end, with
// status 2 and a message that says what to do.
TEST(DemoHelp, AMistakeOnTheCommandLineSaysWhatToDo) {
    SKIP_WITHOUT_THE_DEMO();
    const struct {
        QStringList arguments;
        const char* says;
    } mistakes[] = {
        {{"--reader", "simulatd", "batches"},
         "unknown reader: simulatd (the readers: bluetooth, simulated)"},
        {{"chrage", "15"}, "unknown command: chrage\nRun tarvello-demo --help for its commands."},
        {{"--api-key", "K", "--token", "T", "refund", "5002", "--amount", "1e400"},
         "refund: --amount is not a finite amount above zero: 1e400"},
    };
    for (const auto& mistake : mistakes) {
        SCOPED_TRACE(mistake.arguments.join(' ').toStdString());
        const demo_child::Run demo = demo_child::Child().run(mistake.arguments);
        const QString& said = demo.err;
        EXPECT_EQ(demo.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(demo.exitCode, 2) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(mistake.says))) << said.toStdString();
    }
}

// A mistake among the options is printed with one line naming --help, not the whole usage.
TEST(DemoHelp, AnOptionMistakeIsFollowedByOneLineNamingHelp) {
    SKIP_WITHOUT_THE_DEMO();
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
        const demo_child::Run demo = demo_child::Child().run(mistake.arguments);
        EXPECT_EQ(demo.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(demo.exitCode, 2);
        EXPECT_EQ(demo.err.toStdString(),
                  std::string(mistake.says) + "\nRun tarvello-demo --help for its commands.\n");
        EXPECT_TRUE(demo.out.isEmpty());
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
