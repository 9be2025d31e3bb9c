/*
 * Runs the built tarvello-demo as a child process and checks how it reads its command line, with
 * --check-args first and, for refusals, also without it. run builds the child's environment from
 * an Environment, puts --check-args ahead of the arguments when asked, and returns the exit
 * status, both output streams and what the run left behind. The cases cover help, refusals with
 * status 2 and a line pointing at --help, the program name in that line, and accepted lines echoed
 * as their command and arguments.
 */
#include "reader/simulated/CardProfile.h"
#include "support/DemoChild.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// The environment of a run: a platform Qt does not have unless a case names another (nullptr:
// unset), no display, and TARVELLO_READER and TARVELLO_DEMO_CALLED_AS as the case sets them.
struct Environment {
    // Used on every run unless a case overrides it, so a child that reached Qt's platform start-up
    // would not find this platform; nullptr removes the variable instead.
    const char* platform = "nosuchplatform";
    const char* display = nullptr;
    const char* reader = nullptr;
    const char* calledAs = nullptr;
};

class DemoCheckArgs : public ::testing::Test {
protected:
    // Skips every case when the program is not built, since each case starts it as a child.
    void SetUp() override {
        if (!QFileInfo::exists(demo_child::program()))
            GTEST_SKIP() << "tarvello-demo is not built";
    }

    // A null value removes the name rather than setting it empty, so a value already in the
    // environment handed to the child does not get through.
    static void set(QProcessEnvironment& environment, const char* name, const char* value) {
        if (value)
            environment.insert(QString::fromLatin1(name), QString::fromUtf8(value));
        else
            environment.remove(QString::fromLatin1(name));
    }

    // tarvello-demo ARGUMENTS, or with --check-args first.
    static demo_child::Run run(const QStringList& arguments, const Environment& given = {},
                               bool check = true) {
        demo_child::Child demo;
        QProcessEnvironment& environment = demo.environment();
        set(environment, "QT_QPA_PLATFORM", given.platform);
        set(environment, "DISPLAY", given.display);
        // Removed on every run, so whether the child has a display depends only on DISPLAY and the
        // platform.
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        set(environment, "TARVELLO_READER", given.reader);
        set(environment, "TARVELLO_DEMO_CALLED_AS", given.calledAs);
        // For example, with check set, {charge, 15} runs tarvello-demo --check-args charge 15;
        // without it, the same arguments are a real run.
        return demo.run(check ? QStringList{"--check-args"} + arguments : arguments);
    }

    static std::string said(const demo_child::Run& run) {
        return ("stdout: " + run.out + "\nstderr: " + run.err).toStdString();
    }
};

// Help asked, wherever it stands, is the usage on standard output, and nothing else.
TEST_F(DemoCheckArgs, HelpIsTheUsage) {
    // The third line puts -h after a command, its amount and an unknown option, and still gets
    // only the usage.
    const QStringList lines[] = {{"--help"}, {"-h"}, {"charge", "15", "--bogus", "-h"}};
    for (const QStringList& arguments : lines) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const demo_child::Run checked = run(arguments);
        EXPECT_EQ(checked.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(checked.exitCode, 0) << said(checked);
        EXPECT_TRUE(checked.out.startsWith("usage: tarvello-demo")) << said(checked);
        EXPECT_EQ(checked.err, QString()) << said(checked);
        EXPECT_TRUE(checked.leftBehind.isEmpty()) << checked.leftBehind.join(' ').toStdString();
    }
}

// Every mistake a run refuses is refused by the check the same way, with nothing started: on a
// platform Qt does not have, no log made, nothing in the temporary folder; and the run itself
// refuses it as the check does, before Qt starts.
TEST_F(DemoCheckArgs, AMistakeIsRefusedAsTheRunRefusesItStartingNothing) {
    // Built from CardProfile::names, so the expected message follows the profiles the reader knows
    // rather than a fixed list.
    const QString profiles = CardProfile::names().join(", ");
    // Only the simulated reader takes --card, and the option outweighs the variable: refund is
    // refused with --reader bluetooth although TARVELLO_READER says simulated, and charge with
    // --card is refused when TARVELLO_READER says bluetooth.
    const struct {
        QStringList arguments;
        QString says;
        // Cases that name an environment set only the fields they change; the designated
        // initializers leave the rest at the Environment defaults.
        Environment environment = {};
    } mistakes[] = {
        {{"charge", "15", "--pya", "cash"}, "Unknown option 'pya'."},
        {{"charge", "-5"}, "-5 is no option: a negative amount goes after -- (as in charge -- -5)"},
        {{"charge", "15", "--pay", "check"}, "--pay takes cash or card"},
        {{"charge", "15", "--pay", "card", "--plan", "x"},
         "--plan takes an installment count (1, 3, ...): x"},
        {{"--reader", "simulated", "--card", "chip-pni", "charge", "30", "--pay", "card"},
         "unknown card profile: chip-pni (the profiles: " + profiles + ")"},
        {{"charge", "15", "--pay", "cash", "--receipt", "a@b.com"},
         "--receipt goes with --pay card"},
        {{"--reader", "simulatd", "batches"},
         "unknown reader: simulatd (the readers: bluetooth, simulated)"},
        {{"--card", "chip-pin", "charge", "30", "--pay", "card"},
         "charge: --card needs --reader simulated"},
        {{"--card", "chip-pin", "charge", "30", "--pay", "card"},
         "charge: --card needs --reader simulated",
         {.reader = "bluetooth"}},
        {{"--reader", "bluetooth", "--card", "swipe", "refund", "5001"},
         "refund: --card needs --reader simulated",
         {.reader = "simulated"}},
        {{"--card", "swipe", "reader-sale", "5"}, "reader-sale: --card needs --reader simulated"},
        {{"chrage", "15"}, "unknown command: chrage"},
        {{"charge"}, "charge takes one AMOUNT"},
        {{"charge", "12,50", "--pay", "cash"},
         "charge: not an amount: 12,50 (amounts take a point: 12.50)"},
        {{"refund"}, "refund takes one OPERATION_ID"},
        {{"refund", "5002", "--amount", "1e400"},
         "refund: --amount is not a finite amount above zero: 1e400"},
        {{"logout", "now"}, "logout takes no arguments"},
        {{"app", "sale", "45,50", "--pay", "cash"},
         "app sale takes one AMOUNT above zero (amounts take a point: 45.50)"},
        {{"app", "sale", "5"}, "app sale needs --pay cash or --pay card"},
        {{"--reader", "bluetooth", "app", "sale", "5", "--pay", "card"},
         "app sale: --pay card needs the simulated reader"},
        {{"app", "cart", "--pay", "card"}, "app cart takes no arguments and pays cash"},
        {{"app", "walk"}, "app: sale AMOUNT, cart, or nothing"},
        {{"--reader", "simulated", "reader-sale", "1,234.50"},
         "reader-sale takes one AMOUNT (amounts take a point: 1234.50)"},
        {{"reader", "now"}, "reader takes no arguments"},
        {{"settings", "now"}, "settings: takes no arguments"},
        {{"bank-link"}, "bank-link: takes the CBU or alias to link"},
        {{"shop", "now"}, "shop takes only --from-sale-button and --wallet"},
        {{"send-receipt", "5001"}, "usage: send-receipt ID EMAIL"},
        {{"batches", "now"}, "usage: batches"},
        {{"--reader", "simulated"},
         "without a display the demo's window takes no clicks: give a command",
         {.platform = "offscreen"}},
        {{},
         "without a display the demo's window takes no clicks: give a command",
         {.platform = "minimal"}},
        {{},
         "without a display the demo's window takes no clicks: give a command",
         {.platform = nullptr}},
    };
    // One folder serves all cases and the log path is never removed, so a log made by any earlier
    // case would also fail the checks of every later one.
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    const QString log = logs.filePath(QStringLiteral("demo.log"));
    for (const auto& mistake : mistakes) {
        // Each mistake runs twice: through the check, and as a plain run that must refuse it the
        // same way.
        for (const bool check : {true, false}) {
            SCOPED_TRACE((QString(check ? "--check-args " : "") + mistake.arguments.join(' '))
                             .toStdString());
            // --log is put ahead of the case's own arguments, so the first case runs --log PATH
            // charge 15 --pya cash.
            const demo_child::Run refused =
                run(QStringList{"--log", log} + mistake.arguments, mistake.environment, check);
            EXPECT_EQ(refused.exitStatus, QProcess::NormalExit);
            EXPECT_EQ(refused.exitCode, 2) << said(refused);
            EXPECT_EQ(refused.out, QString()) << said(refused);
            // Standard error holds exactly the message, a newline and one line pointing at --help,
            // and nothing more.
            EXPECT_EQ(refused.err, mistake.says + "\nRun tarvello-demo --help for its commands.\n");
            EXPECT_FALSE(QFileInfo::exists(log));
            EXPECT_TRUE(refused.leftBehind.isEmpty()) << refused.leftBehind.join(' ').toStdString();
        }
    }
}

// The line after a refusal names --help as TARVELLO_DEMO_CALLED_AS says the program was called,
// else as tarvello-demo.
TEST_F(DemoCheckArgs, TheRefusalPointsAtHelpAsTheProgramWasCalled) {
    // An empty calledAs falls back to tarvello-demo just as an unset one does, since the third and
    // fourth rows expect the same line.
    const struct {
        const char* calledAs;
        const char* pointer;
    } calls[] = {{"./run demo", "Run ./run demo --help for its commands."},
                 {"demo/run-demo.sh build/bin", "Run demo/run-demo.sh build/bin --help for its "
                                                "commands."},
                 {"", "Run tarvello-demo --help for its commands."},
                 {nullptr, "Run tarvello-demo --help for its commands."}};
    // One command mistake and one option mistake, so the pointer is checked after both kinds of
    // refusal.
    const QStringList mistakes[] = {{"chrage", "15"}, {"charge", "15", "--pya", "cash"}};
    for (const auto& call : calls) {
        for (const QStringList& arguments : mistakes) {
            for (const bool check : {true, false}) {
                SCOPED_TRACE(std::string(call.calledAs ? call.calledAs : "(unset)") + ": " +
                             (check ? "--check-args " : "") + arguments.join(' ').toStdString());
                // Only calledAs is set, so the platform stays the fixture's default and the reader
                // variable is unset.
                const demo_child::Run refused = run(arguments, {.calledAs = call.calledAs}, check);
                EXPECT_EQ(refused.exitCode, 2) << said(refused);
                // Prefixing the newline makes the pointer the whole last line, not just the end of
                // one.
                EXPECT_TRUE(refused.err.endsWith('\n' + QString::fromUtf8(call.pointer) + '\n'))
                    << said(refused);
            }
        }
    }
}

// A line the run takes comes back as its command and the command's arguments as the run reads
// them, one a line (a value after "--" as it is); a line without a command, nothing.
TEST_F(DemoCheckArgs, ALineItRunsIsItsCommandAndArguments) {
    // What the echo keeps: options a command takes as its own, such as --card swipe after
    // reader-sale, --wallet after shop or --reference after payment-info, stay in its lines, while
    // --pay, --amount, --api-key, --screenshots and --back-end-state do not appear.
    const struct {
        QStringList arguments;
        const char* out;
        Environment environment = {};
    } lines[] = {
        {{"charge", "15", "--pay", "cash"}, "charge\n15\n"},
        {{"charge", "--", "-5", "--pay", "cash"}, "charge\n-5\n"},
        {{"--api-key", "K", "app", "sale", "5", "--pay", "cash"}, "app\nsale\n5\n"},
        // The walk puts the simulated reader in force itself.
        {{"app", "sale", "5", "--pay", "card", "--card", "swipe"}, "app\nsale\n5\n"},
        {{"payment-info", "--reference", "ORDER-5002"}, "payment-info\n--reference\nORDER-5002\n"},
        {{"--card", "chip-pin", "charge", "30", "--pay", "card"},
         "charge\n30\n",
         {.reader = "simulated"}},
        {{"--reader", "Simulated", "--card", "swipe", "reader-sale", "5"},
         "reader-sale\n--card\nswipe\n5\n"},
        {{"shop", "--wallet", "--screenshots", "pictures"}, "shop\n--wallet\n"},
        {{"refund", "5003", "--amount", "1,200.50"}, "refund\n5003\n"},
        {{"--back-end-state", "sandbox/state.json", "refund", "5003"}, "refund\n5003\n"},
        {{"--reader", "simulated"}, "", {.platform = nullptr, .display = ":0"}},
    };
    // The last row, with Qt's default platform and a display, has no command and prints nothing.
    for (const auto& line : lines) {
        SCOPED_TRACE(line.arguments.join(' ').toStdString());
        const demo_child::Run checked = run(line.arguments, line.environment);
        EXPECT_EQ(checked.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(checked.exitCode, 0) << said(checked);
        EXPECT_EQ(checked.out, QString::fromUtf8(line.out)) << said(checked);
        EXPECT_EQ(checked.err, QString()) << said(checked);
        EXPECT_TRUE(checked.leftBehind.isEmpty()) << checked.leftBehind.join(' ').toStdString();
    }
}

} // namespace
