#include "ChargeAutopilot.h"

#include "api/NetworkManagerFactory.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "reader/service/ReaderFactory.h"
#include "reader/simulated/SimulatedReader.h"
#include "session/User.h"
#include "support/ClockTestSupport.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A headless card run of the demo, as `--reader simulated --card PROFILE charge|refund ...`
// starts it: the autopilot over the SDK's screens, the simulated reader, the sandbox back end,
// on the manual clock. The run's result is the first completion: the SDK's or the autopilot's.
class HeadlessCardRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startOnSandbox(sandbox));
        // Every area's screens in place, as the demo has them.
        Storyboard::hasViewController(QStringLiteral("Payment"), QStringLiteral("Device"));
        SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
        ASSERT_NE(merchant, nullptr);
        // Long enough to encrypt the card fields.
        const QString token = sandbox.state().issueToken(merchant->userId);
        TarvelloSDK::sharedSDK().setUserToken(token);
        User::instance().setToken(token);
        Services::set<ReaderFactory>(SimulatedReader::withDefaultReaders());
        host.resize(375, 667);
        host.show();
        runEventLoopTurn();
    }
    void TearDown() override {
        pilot.reset();
        // The sheet the run left, and what it still had under way.
        Window* window = Window::forWidget(&host);
        for (int i = 0; i < 50 && !window->presentedViewControllers().isEmpty(); ++i) {
            window->rootViewController()->dismissViewControllerAnimated(false);
            step();
        }
        settleClock(clock.clock(), 20, 100);
        Services::set<ReaderFactory>(nullptr);
        resetSession({.sale = true});
        leaveSandboxBackEnd();
    }

    // Starts the autopilot with the card; the run is then started by the test.
    void pilotWith(const QString& pay, const QString& institution, const QString& card) {
        ChargeAutopilot::Script script;
        script.pay = pay;
        script.institution = institution;
        script.card = card;
        pilot = std::make_unique<ChargeAutopilot>(&host, script);
        QObject::connect(pilot.get(), &ChargeAutopilot::failed, [this](const QString& reason) {
            end({{QStringLiteral("autopilot"), reason}}, false);
        });
        QString error;
        ASSERT_TRUE(pilot->prepareReader(&error)) << error.toStdString();
        pilot->start();
    }
    TarvelloSDK::Completion completion() {
        return [this](const QVariantMap& result, bool success) { end(result, success); };
    }
    void end(const QVariantMap& result, bool success) {
        ++ends;
        if (ends == 1) {
            this->result = result;
            succeeded = success;
        }
    }
    // A request of the SDK's is under way: the back end answers in real time.
    static bool answerPending() {
        const auto replies =
            NetworkManagerFactory::mainThreadManager()->findChildren<QNetworkReply*>();
        return QThreadPool::globalInstance()->activeThreadCount() > 0 ||
               std::any_of(replies.cbegin(), replies.cend(),
                           [](const QNetworkReply* reply) { return reply->isRunning(); });
    }
    // One step of the autopilot's on the manual clock, once the back end has answered.
    void step() {
        QElapsedTimer waited;
        waited.start();
        while (answerPending() && waited.elapsed() < 5000)
            runEventLoopTurn(5);
        stepClock(clock.clock(), 100);
    }
    // Runs until the run has ended, then half a minute longer: nothing more may come.
    bool runToTheEnd() {
        for (int i = 0; ends == 0; ++i) {
            if (i > 3000)
                return false;
            step();
        }
        for (int i = 0; i < 300; ++i)
            step();
        return true;
    }
    // A card sale of today's open batch, as the demo's back end holds them: it can be voided.
    QString voidableCardSale() {
        const QString id = sandbox.addApprovedCardSale();
        SandboxSale* sale = sandbox.state().sale(id.toLongLong());
        sale->data = {{"saleId", sale->id},
                      {"operationId", sale->id},
                      {"totalAmount", "20.00"},
                      {"currency", "484"},
                      {"isClose", false},
                      {"canAnnulate", true},
                      {"canRefund", false},
                      {"canceled", false},
                      {"payment", QVariantMap{{"method", "card"}}}};
        return id;
    }
    int requestsTo(const char* endpoint) {
        return int(
            sandbox->requestsTo(SandboxServer::apiPath(QString::fromLatin1(endpoint))).size());
    }

    ScopedManualClock clock;
    TemporaryDefaults defaults;
    SandboxFixture sandbox;
    QWidget host;
    std::unique_ptr<ChargeAutopilot> pilot;
    int ends = 0;
    QVariantMap result;
    bool succeeded = true;
};

// A card operation of the demo's whose request the back end refuses.
struct RefusedRun {
    const char* what;
    const char* endpoint;
    bool voids; // a void of an earlier card sale, else a charge
};

void PrintTo(const RefusedRun& run, std::ostream* out) {
    *out << run.what;
}

class HeadlessRefusedRun : public HeadlessCardRun,
                           public ::testing::WithParamInterface<RefusedRun> {};

// The back end refuses the card's operation and the flow asks for a card again: the run ends
// there with the refusal, after one request. The card is not read again by itself.
TEST_P(HeadlessRefusedRun, EndsWithTheRefusalAfterOneRequest) {
    const RefusedRun& run = GetParam();
    sandbox->script("POST", SandboxServer::apiPath(QString::fromLatin1(run.endpoint)),
                    SandboxReply::failure(51, "Fondos insuficientes"));
    TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
    if (run.voids) {
        pilotWith({}, {}, QStringLiteral("swipe"));
        sdk.refundOperationID(voidableCardSale(), &host, completion());
    } else {
        pilotWith(QStringLiteral("card"), QStringLiteral("Visa Crédito"), QStringLiteral("swipe"));
        sdk.chargeAmount(45, &host, completion());
    }
    ASSERT_TRUE(runToTheEnd());
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(succeeded);
    EXPECT_TRUE(result.value("autopilot").toString().contains("Fondos insuficientes"))
        << QJsonDocument::fromVariant(result).toJson().toStdString();
    EXPECT_EQ(requestsTo(run.endpoint), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, HeadlessRefusedRun,
    ::testing::Values(RefusedRun{"charge", "/payments/savePayment.json", false},
                      RefusedRun{"void", "/operations/makeAnnulation.json", true}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
