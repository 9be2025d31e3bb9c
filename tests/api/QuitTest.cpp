// Quitting the application while a synchronous request waits for its answer: the process ends,
// the request is abandoned and nobody acts on it. Each case runs this test program again as a
// child that plays one scene (QuitScene.*) against this program's sandbox, where the answer is
// held, and quits when told; the child must then end by itself.
#include "api/APIController.h"
#include "model/Catalog.h"
#include "model/Sale.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "reader/DSpreadViewController.h"
#include "reader/simulated/SimulatedReader.h"
#include "reader/simulated/SimulatedReaderHost.h"
#include "support/ChildScene.h"
#include "support/SandboxFixture.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quit_test {

// Long enough that only the quit can end the wait.
const QString kHeld = QStringLiteral("/faults/slow/600000/");
// A merchant token long enough to key the card fields' encryption.
const QString kToken = QStringLiteral("tok_aurora_ana_card_reader_session");
const char* const kSceneVariable = "TARVELLO_QUIT_SCENE";

// ---------------------------------------------------------------- the child's side

// What the parent hands over: its sandbox (base URL, CA file, API key, user id); none when this
// program is not a child of QuitTest.
std::optional<QStringList> handedOver() {
    return child_scene::handedOver(kSceneVariable, 4);
}

// Runs the application's event loop until the parent writes a line (or goes away), then quits it
// as a host does.
void runUntilQuit() {
    QSocketNotifier parent(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&parent, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}
// Lets the workers end and runs the events left over, as a host tearing down might: nothing may
// act on the abandoned requests any more.
void settleAfterQuit() {
    QThreadPool::globalInstance()->waitForDone(20000);
    waitUntil([] { return false; }, 300);
}

const char* const kNotAChild = "a scene of QuitTest, played in its child process";

// The catalog's lists loading, as the splash's preload and the catalog tabs start them.
TEST(QuitScene, CatalogListsLoading) {
    const auto scene = handedOver();
    if (!scene)
        GTEST_SKIP() << kNotAChild;
    TemporaryDefaults defaults;
    child_scene::beginAsMerchant(*scene, kToken);
    int answers = 0;
    Catalog::instance().loadCategories([&answers](const auto&) { ++answers; });
    Catalog::instance().loadProducts([&answers](const auto&) { ++answers; });
    // The program ends at once, as a host's main() does after its loop: the application's
    // destruction meets the requests wherever they are.
    runUntilQuit();
    EXPECT_EQ(answers, 0);
}

// A chip sale waiting for its registration, sent on the reader's online request.
TEST(QuitScene, ChipSaleRegistering) {
    const auto scene = handedOver();
    if (!scene)
        GTEST_SKIP() << kNotAChild;
    TemporaryDefaults defaults;
    child_scene::beginAsMerchant(*scene, kToken);
    auto world = SimulatedReader::withDefaultReaders();
    ASSERT_TRUE(world->presentCardNamed(QStringLiteral("chip-pin")));
    Services::set<ReaderFactory>(world);
    UserDefaults::standardUserDefaults().setObject(world->readers().first().name,
                                                   "defaultPosBluetoothName");
    auto* host = new SimulatedReaderHost();
    host->sale_->setSubtotal(Amount::initWithDouble(25.50));
    host->sale_->setCurrencyCode(QStringLiteral("032"));
    auto* controller = new DSpreadViewController(host, false);
    controller->beginAppearanceTransition(true, false);
    controller->endAppearanceTransition();

    runUntilQuit();
    settleAfterQuit();
    // The reader got no answer from the abandoned request, and its request stays in the log.
    EXPECT_EQ(world->countOf(QStringLiteral("sendOnlineProcessResult")), 0);
    EXPECT_EQ(host->endings, 0);
    int logged = 0;
    for (const QVariant& entry : APIController::getRequestLog()) {
        const QVariantMap request = entry.toMap();
        if (request.value("host").toString().endsWith("/payments/savePayment.json")) {
            ++logged;
            EXPECT_EQ(request.value("response").toString(), QString());
        }
    }
    EXPECT_EQ(logged, 1);

    controller->setDelegate(nullptr);
    controller->cleanup();
    delete controller;
    delete host;
    Services::set<ReaderFactory>(nullptr);
}

// ---------------------------------------------------------------- the parent's side

// Runs one scene in a child process against this sandbox, whose answers to requests with the
// held segment wait ten minutes.
class QuitTest : public ::testing::Test {
protected:
    void play(const QString& scene, const QString& heldSegment) {
        const QString userId = QString::number(sandbox.state().userForToken(kToken)->userId);
        QProcessEnvironment environment = child_scene::environmentFor(
            kSceneVariable,
            {sandbox.baseUrl() + kHeld + heldSegment, sandbox.caFile(), sandbox.apiKey(), userId});
        // The child ends while a worker it gave up on still holds its request and Qt's TLS state:
        // what that worker holds goes with the process, so the leak check would only report it.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           (asan.isEmpty() ? QString() : asan + u':') +
                               QStringLiteral("detect_leaks=0"));
        ASSERT_TRUE(child_scene::start(child, environment, QStringLiteral("QuitScene.") + scene));
    }

    // Waits (serving the sandbox) until a request to the endpoint is held.
    bool held(const QString& endpoint) {
        return waitUntil(
                   [&] {
                       for (const SandboxRequest& request : sandbox->requests())
                           if (request.path.endsWith(endpoint))
                               return true;
                       return child.state() == QProcess::NotRunning;
                   },
                   60000) &&
               child.state() == QProcess::Running;
    }

    // Tells the child to quit; it must end by itself, its scene passed. The wait is generous:
    // it only tells an end from a hang (a hung child waits for its request's 120 s time-out).
    void quitAndExpectEnd() {
        child.write("quit\n");
        const bool ended = child_scene::waitForEnd(child, 60000);
        const std::string output = child.readAll().right(6000).toStdString();
        EXPECT_TRUE(ended) << "the child still ran after its quit:\n" << output;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(child.exitCode(), 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }

    SandboxFixture sandbox;
    QProcess child;
};

TEST_F(QuitTest, QuitWhileTheCatalogListsLoadEndsTheProcess) {
    play(QStringLiteral("CatalogListsLoading"), QStringLiteral("inventories"));
    ASSERT_TRUE(held(QStringLiteral("/inventories/getCategories.json")))
        << child.readAll().right(6000).toStdString();
    ASSERT_TRUE(held(QStringLiteral("/inventories/getProducts.json")))
        << child.readAll().right(6000).toStdString();
    quitAndExpectEnd();
}

TEST_F(QuitTest, QuitWhileAChipSaleRegistersEndsTheProcess) {
    play(QStringLiteral("ChipSaleRegistering"), QStringLiteral("savePayment.json"));
    ASSERT_TRUE(held(QStringLiteral("/payments/savePayment.json")))
        << child.readAll().right(6000).toStdString();
    quitAndExpectEnd();
}

} // namespace quit_test
