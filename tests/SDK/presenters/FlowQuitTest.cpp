// Quitting the application while a flow with screens runs: the process ends cleanly and the
// host's completion is not called with an outcome nobody chose. Each case runs this test program
// again as a child that plays one scene (FlowQuitScene.*) against this program's sandbox and
// quits by itself at the scene's moment; the child prints every completion it gets.
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Window.h"
#include "reader/simulated/SimulatedReader.h"
#include "session/User.h"
#include "support/ChildScene.h"
#include "support/SandboxFixture.h"
#include "support/TestSupport.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>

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

// ---------------------------------------------------------------- the parent's side

class FlowQuitTest : public ::testing::Test {
protected:
    // Plays the scene in a child process and waits for it to end by itself; its output.
    QString play(const QString& scene, const QString& operationId) {
        const QString userId = QString::number(sandbox.state().userForToken(kToken)->userId);
        EXPECT_TRUE(child_scene::start(
            child,
            child_scene::environmentFor(kSceneVariable, {sandbox.baseUrl(), sandbox.caFile(),
                                                         sandbox.apiKey(), userId, operationId}),
            QStringLiteral("FlowQuitScene.") + scene));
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

} // namespace flow_quit_test
