// Quitting the application while a flow with screens runs: the process ends cleanly and the
// host's completion is not called with an outcome nobody chose; a quit the host refuses leaves
// the flow as it was. Each case runs this test program again as a child that plays one scene
// (FlowQuitScene.*) against this program's sandbox and quits by itself at the scene's moment;
// the child prints every completion it gets.
#include "SDK/presenters/SDKSheetFlow.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "reader/simulated/SimulatedReader.h"
#include "session/User.h"
#include "support/ChildScene.h"
#include "support/PaymentMethodRows.h"
#include "support/SandboxFixture.h"
#include "support/TestSupport.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace flow_quit_test {

// A merchant token long enough to key the card fields' encryption.
const QString kToken = QStringLiteral("tok_aurora_ana_card_reader_session");
const char* const kSceneVariable = "TARVELLO_FLOW_QUIT_SCENE";
const char* const kCompletionMark = "HOST COMPLETION";

// ---------------------------------------------------------------- the child's side

// What the parent hands over: its sandbox (base URL, CA file, API key, user id) and an operation.
std::optional<QStringList> handedOver() {
    return child_scene::handedOver(kSceneVariable, 5);
}

// Points the SDK at the parent's sandbox, logged in as its merchant.
void begin(const QStringList& scene) {
    child_scene::beginAsMerchant(scene, kToken);
    User::instance().setIsLoggedIn(true);
}

// Every completion goes to the output at once, whenever it comes (also while the process ends),
// for the parent to read.
TarvelloSDK::Completion printingCompletion() {
    return [](const QVariantMap& result, bool success) {
        std::printf("%s: success %d, code %lld\n", kCompletionMark, int(success),
                    result.value("error").value<TarvelloError>().code);
        std::fflush(stdout);
    };
}

// Runs the application's event loop until the moment comes, then quits it as a host does; true
// when the quit ended the loop (a window may hold a quit back: then, much later, the loop is
// ended by force).
bool runUntilQuitAt(const std::function<bool()>& moment) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        if (moment()) {
            poll.stop();
            QCoreApplication::quit();
        }
    });
    poll.start(20);
    QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec() == 0;
}

const char* const kNotAChild = "a scene of FlowQuitTest, played in its child process";

// A card void: the back end has voided the sale, the reader has not finished (it never answers
// the online result). The application quits there; the host's widget goes as its main() ends,
// and the simulated reader stays in force until the process ends, as in a host.
TEST(FlowQuitScene, CardVoidAfterTheBackEndAnswered) {
    const auto scene = handedOver();
    if (!scene)
        GTEST_SKIP() << kNotAChild;
    TemporaryDefaults defaults;
    begin(*scene);
    auto world = SimulatedReader::withDefaultReaders();
    ASSERT_TRUE(world->presentCardNamed(QStringLiteral("chip-pin")));
    world->addFault({QStringLiteral("onlineResult"), ReaderFault::Kind::Silent});
    Services::set<ReaderFactory>(world);
    UserDefaults::standardUserDefaults().setObject(world->readers().first().name,
                                                   "defaultPosBluetoothName");
    QWidget host;
    host.resize(375, 667);
    host.show();
    TarvelloSDK::sharedSDK().refundOperationID(scene->at(4), &host, printingCompletion());
    EXPECT_TRUE(runUntilQuitAt(
        [&] { return world->countOf(QStringLiteral("sendOnlineProcessResult")) > 0; }));
}

// A charge on its payment-method screen, whose sheet the merchant cannot swipe away.
TEST(FlowQuitScene, ChargeOnItsPaymentMethodScreen) {
    const auto scene = handedOver();
    if (!scene)
        GTEST_SKIP() << kNotAChild;
    TemporaryDefaults defaults;
    begin(*scene);
    QWidget host;
    host.resize(375, 667);
    host.show();
    TarvelloSDK::sharedSDK().chargeAmount(25, &host, printingCompletion());
    Window* window = Window::forWidget(&host);
    EXPECT_TRUE(runUntilQuitAt([&] {
        return !window->presentedViewControllers().isEmpty() &&
               !window->presentedViewControllers().first()->isBeingPresented();
    }));
}

// A host whose window refuses to close, as one with unsaved work does, until it is told to.
class RefusingHost : public QWidget {
public:
    bool refuses = true;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (refuses)
            event->ignore();
        else
            event->accept();
    }
};

// The payment-method screen of the sheet shown over the window, once it lists cash.
PickPaymentMethodController* cashOffered(Window* window) {
    const QList<ViewController*> shown = window->presentedViewControllers();
    auto* sheet = shown.isEmpty() ? nullptr : qobject_cast<NavigationController*>(shown.first());
    auto* screen =
        sheet ? qobject_cast<PickPaymentMethodController*>(sheet->topViewController()) : nullptr;
    if (!screen || sheet->isBeingPresented() || screen->isDisplayingActivityIndicator() ||
        paymentMethodRow(screen, QStringLiteral("Efectivo")) < 0)
        return nullptr;
    return screen;
}

// Clicks the cash row of the screen, through its window.
void clickCash(PickPaymentMethodController* screen) {
    const int row = paymentMethodRow(screen, QStringLiteral("Efectivo"));
    QWidget* cell =
        screen->outlet<TableView>("paymentMethodsTable")->cellForRowAtIndexPath({0, row});
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
}

// A host that keeps its window in a global: deleted after main() has returned, its application
// gone with it.
std::unique_ptr<QWidget> globalHost;

// The payment-method screen of the sheet shown over the window loads its payment methods, its
// loading overlay up.
bool paymentMethodsLoading(Window* window) {
    const QList<ViewController*> shown = window->presentedViewControllers();
    auto* sheet = shown.isEmpty() ? nullptr : qobject_cast<NavigationController*>(shown.first());
    auto* screen =
        sheet ? qobject_cast<PickPaymentMethodController*>(sheet->topViewController()) : nullptr;
    return screen && screen->isDisplayingActivityIndicator();
}

// A charge's sheet up over that window when the host quits, as handed over ("MOMENT WAY"): while
// its payment-method screen loads (loading) or once it offers cash (shown); by asking the
// application to quit (quit), closing the host's only window (close), or ending the event loop
// without closing anything (exit).
TEST(FlowQuitScene, ChargeOverAHostWindowKeptInAGlobal) {
    const auto scene = handedOver();
    if (!scene)
        GTEST_SKIP() << kNotAChild;
    const QStringList how = scene->at(4).split(u' ');
    ASSERT_EQ(how.size(), 2);
    TemporaryDefaults defaults;
    begin(*scene);
    globalHost = std::make_unique<QWidget>();
    globalHost->resize(375, 667);
    globalHost->show();
    TarvelloSDK::sharedSDK().chargeAmount(25, globalHost.get(), printingCompletion());
    Window* window = Window::forWidget(globalHost.get());
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        if (how[0] == QLatin1String("loading") ? !paymentMethodsLoading(window)
                                               : !cashOffered(window))
            return;
        poll.stop();
        if (how[1] == QLatin1String("close"))
            globalHost->close();
        else if (how[1] == QLatin1String("exit"))
            QCoreApplication::exit(0);
        else
            QCoreApplication::quit();
    });
    poll.start(20);
    QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // A widget deleted after its application must not be shown then: the host hides its own
    // window; nothing of the SDK is left over it.
    globalHost->hide();
    EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << top->metaObject()->className();
}

// A charge on its payment-method screen when the application is asked to quit, and the host's
// window refuses: the quit does not happen, and the charge's sheet is still there; cash is
// clicked on it and paid. Then another charge runs and is paid; last the host lets the
// application quit.
TEST(FlowQuitScene, ChargeUnderAQuitTheHostRefuses) {
    const auto scene = handedOver();
    if (!scene)
        GTEST_SKIP() << kNotAChild;
    TemporaryDefaults defaults;
    begin(*scene);
    RefusingHost host;
    host.resize(375, 667);
    host.show();
    Window* window = Window::forWidget(&host);
    int completions = 0;
    auto counted = [&completions, print = printingCompletion()](const QVariantMap& result,
                                                                bool success) {
        ++completions;
        print(result, success);
    };
    TarvelloSDK::sharedSDK().chargeAmount(25, &host, counted);

    enum class Step { Quit, PayFirst, ChargeAgain, PaySecond, LetQuit, Done } step = Step::Quit;
    QPointer<QWidget> sheet;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, qApp, [&] {
        switch (step) {
        case Step::Quit:
            if (cashOffered(window)) {
                sheet = window->presentationContainer(window->presentedViewControllers().first());
                step = Step::PayFirst;
                QCoreApplication::quit();
                // Refused by the host's window: the loop goes on.
            }
            break;
        case Step::PayFirst:
            // The sheet shows again as it was, then takes the click.
            if (sheet && sheet->isVisible() && cashOffered(window)) {
                step = Step::ChargeAgain;
                clickCash(cashOffered(window));
            }
            break;
        case Step::ChargeAgain:
            if (completions == 1 && window->presentedViewControllers().isEmpty()) {
                step = Step::PaySecond;
                TarvelloSDK::sharedSDK().chargeAmount(12, &host, counted);
            }
            break;
        case Step::PaySecond:
            if (PickPaymentMethodController* screen = cashOffered(window)) {
                step = Step::LetQuit;
                clickCash(screen);
            }
            break;
        case Step::LetQuit:
            if (completions == 2 && window->presentedViewControllers().isEmpty()) {
                step = Step::Done;
                host.refuses = false;
                QCoreApplication::quit();
            }
            break;
        case Step::Done:
            break;
        }
    });
    poll.start(20);
    QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(step, Step::Done);
    EXPECT_EQ(completions, 2);
}

// ---------------------------------------------------------------- the parent's side

class FlowQuitTest : public ::testing::Test {
protected:
    // Plays the scene in a child process and waits for it to end by itself; its output. The
    // sandbox holds the answers to requests with the held path segment, if one is given.
    QString play(const QString& scene, const QString& operationId, const QString& held = {}) {
        const QString userId = QString::number(sandbox.state().userForToken(kToken)->userId);
        const QString baseUrl =
            held.isEmpty() ? sandbox.baseUrl()
                           : sandbox.baseUrl() + QStringLiteral("/faults/slow/600000/") + held;
        QProcessEnvironment environment = child_scene::environmentFor(
            kSceneVariable, {baseUrl, sandbox.caFile(), sandbox.apiKey(), userId, operationId});
        if (!held.isEmpty()) {
            // The child ends while a worker it gave up on still holds its request: what that
            // worker holds goes with the process, so the leak check would only report it.
            const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               (asan.isEmpty() ? QString() : asan + u':') +
                                   QStringLiteral("detect_leaks=0"));
        }
        EXPECT_TRUE(
            child_scene::start(child, environment, QStringLiteral("FlowQuitScene.") + scene));
        // Generous: it only tells an end from a hang.
        const bool ended = child_scene::waitForEnd(child, 120000);
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_TRUE(ended) << "the child still ran:\n" << output.right(6000).toStdString();
        return output;
    }

    // The child ended normally, its scene passed, and nothing reached the host's completion.
    void expectCleanQuitWithoutCompletion(const QString& output) {
        const std::string tail = output.right(6000).toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << tail;
        EXPECT_EQ(child.exitCode(), 0) << tail;
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << tail;
        EXPECT_FALSE(output.contains(QString::fromLatin1(kCompletionMark))) << tail;
        EXPECT_FALSE(output.contains(QStringLiteral("Sanitizer"))) << tail;
    }

    SandboxFixture sandbox;
    QProcess child;
};

TEST_F(FlowQuitTest, QuitDuringAChargeEndsTheProcessAndReportsNothing) {
    expectCleanQuitWithoutCompletion(play(QStringLiteral("ChargeOnItsPaymentMethodScreen"), "0"));
}

TEST_F(FlowQuitTest, QuitDuringACardVoidReportsNothingAndEndsCleanly) {
    const QString id = sandbox.addApprovedCardSale();
    SandboxSale* sale = sandbox.state().sale(id.toLongLong());
    ASSERT_NE(sale, nullptr);
    sale->data = {{"isClose", false},    {"canceled", false},
                  {"canAnnulate", true}, {"saleId", id},
                  {"totalAmount", 20},   {"payment", QVariantMap{{"method", "card"}}}};
    expectCleanQuitWithoutCompletion(play(QStringLiteral("CardVoidAfterTheBackEndAnswered"), id));
    // The back end did void the sale: the quit came after its answer.
    EXPECT_EQ(sandbox->requestsTo(SandboxServer::apiPath("/operations/makeAnnulation.json")).size(),
              1);
}

// The host's window goes after its application: the quit must leave nothing of the SDK for it to
// take down. While the charge loads, the sandbox holds its payment methods.
TEST_F(FlowQuitTest, QuitWithAChargeOverAHostWindowKeptInAGlobalEndsCleanly) {
    for (const char* moment : {"loading", "shown"})
        for (const char* way : {"quit", "close", "exit"}) {
            const QString how = QString::fromLatin1(moment) + u' ' + QString::fromLatin1(way);
            SCOPED_TRACE(how.toStdString());
            expectCleanQuitWithoutCompletion(play(
                QStringLiteral("ChargeOverAHostWindowKeptInAGlobal"), how,
                how.startsWith(QLatin1String("loading")) ? QStringLiteral("getPaymentMethods.json")
                                                         : QString()));
        }
}

TEST_F(FlowQuitTest, AQuitTheHostRefusesLeavesTheChargeAsItWas) {
    const QString output = play(QStringLiteral("ChargeUnderAQuitTheHostRefuses"), "0");
    const std::string tail = output.right(6000).toStdString();
    EXPECT_EQ(child.exitCode(), 0) << tail;
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << tail;
    // Both charges reached the host, paid, and the back end holds both sales.
    EXPECT_EQ(output.count(QString::fromLatin1(kCompletionMark) + QStringLiteral(": success 1")), 2)
        << tail;
    QList<double> amounts;
    for (const SandboxSale& sale : sandbox.state().sales())
        if (sale.paymentMethod == QLatin1String("cash"))
            amounts << sale.amount;
    EXPECT_EQ(amounts, (QList<double>{25, 12}));
}

} // namespace flow_quit_test
