#include "AppCommand.h"
#include "BackEndState.h"
#include "DemoOptions.h"
#include "LoggedAnswer.h"
#include "WatchedClock.h"

#include "api/APIConfiguration.h"
#include "onboarding/LogoutController.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/ui/Services.h"
#include "support/SandboxBackEnd.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// The real clock, watched as the walk watches it, with the logout screen's stand cut to nothing:
// the logout runs the moment the screen has come in, before the walk can see it settle, as on a
// machine too busy to look at it within its second.
class NoLogoutStand : public WatchedClock {
public:
    using WatchedClock::WatchedClock;
    Handle callAfter(int delayMs, QObject* context, std::function<void()> work) override {
        auto* logout = qobject_cast<LogoutController*>(context);
        if (!logout || delayMs != LogoutController::kLogoutDelayMs)
            return WatchedClock::callAfter(delayMs, context, std::move(work));
        ++cut;
        auto handle = std::make_shared<Handle>(0);
        *handle = repeatEvery(1, context, [this, logout, work = std::move(work), handle] {
            if (logout->isBeingPresented() || !logout->isVisible())
                return;
            cancel(*handle);
            work();
        });
        return *handle;
    }
    int cut = 0;
};

// The real clock, watched as the walk watches it, whose time leaps ahead when told: a wait of
// minutes passes at once for whatever reads the time.
class LeapingClock : public WatchedClock {
public:
    using WatchedClock::WatchedClock;
    qint64 now() const override { return WatchedClock::now() + leapt; }
    std::atomic<qint64> leapt = 0;
};

// The walk of an `app` command: started, then waited for until it answers by itself (done, or
// stuck at a step it gave up on).
struct Walk {
    std::optional<QVariantMap> result;
    bool walked = false;

    ::testing::AssertionResult start(const DemoOptions& options) {
        QString error;
        if (!runAppCommand(
                options,
                [this](const QVariantMap& answer, bool success) {
                    result = answer;
                    walked = success;
                },
                &error))
            return ::testing::AssertionFailure() << error.toStdString();
        return ::testing::AssertionSuccess();
    }
    bool waitForItsEnd() {
        return waitUntil([this] { return result.has_value(); }, 600000);
    }
};

} // namespace

// `app --pad` walks on past the logout screen that is gone before it settled: the login screen
// that follows, without a stored session, shows it stood.
TEST(AppWalk, PassesALogoutScreenGoneBeforeItSettled) {
    TemporaryDocuments documents;
    SandboxFixture sandbox;
    ASSERT_TRUE(startOnSandbox(sandbox));
    Clock::current();
    const std::shared_ptr<Clock> realClock = Services::get<Clock>();
    auto clock = std::make_shared<NoLogoutStand>(realClock);
    Services::set<Clock>(clock);
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    const DemoOptions options =
        DemoOptions::parse({"tarvello-demo", "--api-key", sandbox.apiKey(), "--screenshots",
                            pictures.path(), "app", "--pad"});
    ASSERT_TRUE(options.error.isEmpty()) << options.error.toStdString();

    Walk walk;
    ASSERT_TRUE(walk.start(options));
    const bool ended = walk.waitForItsEnd();
    Services::set<Clock>(realClock);
    Device::current().setIdiom(Device::Idiom::Phone);
    resetSession();
    leaveSandboxBackEnd();
    ASSERT_TRUE(ended);

    EXPECT_EQ(clock->cut, 1);
    EXPECT_TRUE(walk.walked) << "stopped at "
                             << walk.result->value("stoppedAt").toString().toStdString();
    const QStringList screens = walk.result->value("screens").toStringList();
    const qsizetype logout = screens.indexOf("logout");
    ASSERT_GE(logout, 0) << screens.join(", ").toStdString();
    EXPECT_EQ(screens.value(logout + 1), "login");
    EXPECT_EQ(screens.last(), "main view");
}

// `app sale 40 --pay card --card swipe` against a back end that takes every status report of the
// sale but answers it later than the client waits: the "1", then its reversal "0", the time
// leaping five minutes while the reversal is out; the look-up that follows gets no answer. The
// walk waits for the card's outcome, which counts nowhere in its time limit, and ends failed
// (status 1) with the sale as the back end's state file then holds it: reversed, neither approved
// nor pending.
TEST(AppWalk, ACardSaleWhoseReportsAreAnsweredLateEndsWithTheSaleReversed) {
    TemporaryDocuments documents;
    QTemporaryDir kept;
    ASSERT_TRUE(kept.isValid());
    SandboxServer::Options keptIn;
    keptIn.stateFile = kept.filePath(QStringLiteral("state.json"));
    SandboxFixture sandbox(keptIn);
    ASSERT_TRUE(startOnSandbox(sandbox));
    BackEndState::setFile(keptIn.stateFile);
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    const DemoOptions options = DemoOptions::parse({"tarvello-demo", "--api-key", sandbox.apiKey(),
                                                    "--screenshots", pictures.path(), "app", "sale",
                                                    "40", "--pay", "card", "--card", "swipe"});
    ASSERT_TRUE(options.error.isEmpty()) << options.error.toStdString();
    Clock::current();
    const std::shared_ptr<Clock> realClock = Services::get<Clock>();
    auto clock = std::make_shared<LeapingClock>(realClock);
    Services::set<Clock>(clock);
    const QString report = SandboxServer::apiPath("/payments/operationCompletion.json");
    const qint64 from = sandbox.state().upcomingId();
    sandbox->script("POST", report, SandboxReply::routedHeld(),
                    SandboxServer::ScriptMode::Persistent,
                    SandboxServer::withIdFrom("operationId", from));
    const QString lookUp = SandboxServer::apiPath("/operations/getOperationInfo.json");
    sandbox->script("POST", lookUp, SandboxReply::dropped(), SandboxServer::ScriptMode::Persistent,
                    SandboxServer::withIdFrom("operationId", from));
    // The client waits a short while for the reports alone: from the sale's registration until
    // its reversal reaches the back end.
    const int wait = APIConfiguration::current()->requestTimeout();
    const QMetaObject::Connection lateReports = QObject::connect(
        &sandbox.server(), &SandboxServer::requestReceived, [&](const SandboxRequest& request) {
            if (request.path == SandboxServer::apiPath("/payments/savePayment.json")) {
                APIConfiguration::current()->setRequestTimeout(2500);
            } else if (request.path == report && request.field("status") == QLatin1String("0")) {
                APIConfiguration::current()->setRequestTimeout(wait);
                clock->leapt += 5 * 60 * 1000;
            }
        });
    Walk walk;
    ASSERT_TRUE(walk.start(options));
    const bool ended = walk.waitForItsEnd();
    runEventLoopTurn(); // the walk and its application go
    QObject::disconnect(lateReports);
    APIConfiguration::current()->setRequestTimeout(wait);
    sandbox->releaseHeld();
    Services::set<Clock>(realClock);
    resetSession();
    leaveSandboxBackEnd();
    ASSERT_TRUE(ended);
    // Read before the file is let go: the request log cannot tell where the sale stands.
    const QStringList texts = notRegisteredTexts();
    BackEndState::setFile({});

    const std::string said = QJsonDocument::fromVariant(*walk.result).toJson().toStdString();
    EXPECT_FALSE(walk.walked) << said;
    const QString why = walk.result->value("autopilot").toString();
    EXPECT_FALSE(why.contains("did not end") || why.contains("has not answered")) << said;
    ASSERT_FALSE(sandbox.state().sales().isEmpty());
    const SandboxSale& sale = sandbox.state().sales().last();
    ASSERT_GE(sale.id, from) << "no sale registered";
    EXPECT_EQ(sale.status, "reversed");
    QStringList reports;
    for (const SandboxRequest& sent : sandbox->requestsTo(report))
        if (sent.field("operationId") == QString::number(sale.id))
            reports << sent.field("status");
    EXPECT_EQ(reports, QStringList({"1", "0"}));
    EXPECT_FALSE(sandbox->requestsTo(lookUp).isEmpty()) << "the sale was not looked up";
    EXPECT_EQ(walk.result->value("saleId").toLongLong(), sale.id) << said;
    EXPECT_TRUE(walk.result->contains("approved") && !walk.result->value("approved").toBool())
        << said;
    EXPECT_FALSE(walk.result->contains("pending")) << said;
    EXPECT_TRUE(texts.contains(
        QStringLiteral("the back end reversed the sale with operationId %1").arg(sale.id)))
        << texts.join('\n').toStdString();
}
