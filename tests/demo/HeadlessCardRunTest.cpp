#include "BackEndState.h"
#include "ChargeAutopilot.h"
#include "LoggedAnswer.h"
#include "WholeVoidCheck.h"

#include "api/APIConfiguration.h"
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
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>

namespace {

// A headless card run of the demo, as `--reader simulated --card PROFILE charge|refund ...`
// starts it: the autopilot over the SDK's screens, the simulated reader, the sandbox back end,
// on the manual clock. The run's result is the first completion: the SDK's or the autopilot's.
class HeadlessCardRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stateFolder.isValid());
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
        BackEndState::setFile({});
        Services::set<ReaderFactory>(nullptr);
        resetSession({.sale = true});
        leaveSandboxBackEnd();
    }

    // Starts the autopilot with the card (and a refund's amount); the run is then started by the
    // test.
    void pilotWith(const QString& pay, const QString& institution, const QString& card,
                   const QString& amount = {}, const QString& charge = {}) {
        ChargeAutopilot::Script script;
        script.pay = pay;
        script.institution = institution;
        script.card = card;
        script.amount = amount;
        script.charge = charge;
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
        lastResult = result;
        if (ends == 1) {
            this->result = result;
            succeeded = success;
        }
    }
    // A request of the SDK's (other than one to heldPath, which the back end holds) or work in
    // the background is under way: it answers in real time.
    static bool answerPending(const QString& heldPath = {}) {
        const auto replies =
            NetworkManagerFactory::mainThreadManager()->findChildren<QNetworkReply*>();
        return QThreadPool::globalInstance()->activeThreadCount() > 0 ||
               std::any_of(replies.cbegin(), replies.cend(), [&](const QNetworkReply* reply) {
                   return reply->isRunning() &&
                          (heldPath.isEmpty() || reply->url().path() != heldPath);
               });
    }
    // One step of the autopilot's on the manual clock, once the back end has answered (a held
    // answer ends as the client stops waiting for it).
    void step(const QString& heldPath = {}) {
        while (answerPending(heldPath))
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
    // A card sale of 1000.00 of a closed batch, 500.00 of it refunded before: 500.00 remains.
    QString halfRefundedCardSale() {
        const QString id = sandbox.addApprovedCardSale();
        SandboxSale* sale = sandbox.state().sale(id.toLongLong());
        sale->amount = 1000;
        sale->status = QStringLiteral("partially_refunded");
        sale->data = {{"saleId", sale->id},       {"operationId", sale->id},
                      {"totalAmount", "1000.00"}, {"currency", "484"},
                      {"isClose", true},          {"payment", QVariantMap{{"method", "card"}}}};
        SandboxRefund earlier;
        earlier.saleId = sale->id;
        earlier.amount = 500;
        sandbox.state().addRefund(earlier);
        return id;
    }
    // A card sale of 20.00 of a batch the merchant has closed: it is refunded, not voided.
    QString closedBatchCardSale() {
        const QString id = sandbox.addApprovedCardSale();
        sandbox.state().closeBatch(sandbox.state().sale(id.toLongLong())->merchantId, 0);
        return id;
    }
    int requestsTo(const char* endpoint) {
        return int(
            sandbox->requestsTo(SandboxServer::apiPath(QString::fromLatin1(endpoint))).size());
    }

    // The back end keeps its records in a state file, as under demo/run-demo.sh.
    static SandboxServer::Options keptIn(const QTemporaryDir& folder) {
        SandboxServer::Options options;
        options.stateFile = folder.filePath(QStringLiteral("state.json"));
        return options;
    }
    QString stateFile() const { return stateFolder.filePath(QStringLiteral("state.json")); }

    ScopedManualClock clock;
    TemporaryDefaults defaults;
    QTemporaryDir stateFolder;
    SandboxFixture sandbox{keptIn(stateFolder)};
    QWidget host;
    std::unique_ptr<ChargeAutopilot> pilot;
    int ends = 0;
    QVariantMap result;
    QVariantMap lastResult;
    bool succeeded = true;
};

// An operation of the demo's whose request the back end refuses.
struct RefusedRun {
    const char* what;
    const char* endpoint;
    const char* pay; // a charge's payment, "card" or "cash"; none: a void of an earlier card sale
};

void PrintTo(const RefusedRun& run, std::ostream* out) {
    *out << run.what;
}

class HeadlessRefusedRun : public HeadlessCardRun,
                           public ::testing::WithParamInterface<RefusedRun> {};

// The back end refuses the operation: the flow asks for a card again, or the merchant is told on
// the payment-method screen. The run ends there with the refusal, after one request, not as a
// cancel. The card is not read again by itself, nor the sale sent again.
TEST_P(HeadlessRefusedRun, EndsWithTheRefusalAfterOneRequest) {
    const RefusedRun& run = GetParam();
    sandbox->script("POST", SandboxServer::apiPath(QString::fromLatin1(run.endpoint)),
                    SandboxReply::failure(51, "Fondos insuficientes"));
    TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
    if (!run.pay) {
        pilotWith({}, {}, QStringLiteral("swipe"));
        sdk.refundOperationID(voidableCardSale(), &host, completion());
    } else if (QLatin1String(run.pay) == QLatin1String("cash")) {
        pilotWith(QStringLiteral("cash"), {}, {});
        sdk.chargeAmount(45, &host, completion());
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
    ::testing::Values(RefusedRun{"charge", "/payments/savePayment.json", "card"},
                      RefusedRun{"cashCharge", "/payments/savePayment.json", "cash"},
                      RefusedRun{"void", "/operations/makeAnnulation.json", nullptr}),
    [](const auto& info) { return std::string(info.param.what); });

// A card charge without --institution or --plan is registered for the amount asked: the first
// card row's plans offer it in one payment only with its promotion off (Banco Sur's "1 pago"),
// so the next row's is taken. Naming the row takes its first plan, promotion and all.
TEST_F(HeadlessCardRun, ACardChargeWithoutAPlanNamedChargesTheAmountAsked) {
    const struct {
        const char* institution;
        double registered;
    } charges[] = {{"", 20}, {"Banco Sur", 18}};
    for (const auto& charge : charges) {
        SCOPED_TRACE(charge.institution);
        ends = 0;
        pilotWith(QStringLiteral("card"), QString::fromUtf8(charge.institution),
                  QStringLiteral("chip-pin"), {}, QStringLiteral("20"));
        TarvelloSDK::sharedSDK().chargeAmount(20, &host, completion());
        ASSERT_TRUE(runToTheEnd());
        EXPECT_EQ(ends, 1);
        ASSERT_TRUE(succeeded) << QJsonDocument::fromVariant(result).toJson().toStdString();
        const SandboxSale* sale =
            sandbox.state().sale(result.value(QStringLiteral("operationId")).toLongLong());
        ASSERT_NE(sale, nullptr);
        EXPECT_DOUBLE_EQ(sale->amount, charge.registered);
    }
}

// A swiped card charge whose report the back end takes but answers later than the client waits:
// the run waits for the card's outcome (the client's wait, then the reversal) as a person would,
// its steps going on meanwhile, instead of giving up on a screen that writes to the back end. It
// ends once, with the sale as the back end then holds it: reversed, nothing charged.
TEST_F(HeadlessCardRun, AChargeWhoseReportIsAnsweredLateEndsAsTheBackEndThenHoldsIt) {
    const QString report = SandboxServer::apiPath("/payments/operationCompletion.json");
    const qint64 from = sandbox.state().upcomingId();
    sandbox->scriptOnce("POST", report, SandboxReply::routedHeld(),
                        [from](const SandboxRequest& request) {
                            return SandboxServer::withIdFrom("operationId", from)(request) &&
                                   request.field("status") == QLatin1String("1");
                        });
    // The client waits a short while for that report alone: from the sale's registration on,
    // until the report reaches the back end.
    const int wait = APIConfiguration::current()->requestTimeout();
    const QMetaObject::Connection shortWait = QObject::connect(
        &sandbox.server(), &SandboxServer::requestReceived, [&](const SandboxRequest& request) {
            if (request.path == SandboxServer::apiPath("/payments/savePayment.json"))
                APIConfiguration::current()->setRequestTimeout(2500);
            else if (request.path == report)
                APIConfiguration::current()->setRequestTimeout(wait);
        });
    pilotWith(QStringLiteral("card"), QStringLiteral("Visa Crédito"), QStringLiteral("swipe"));
    TarvelloSDK::sharedSDK().chargeAmount(45, &host, completion());
    // The autopilot steps on while the back end holds the report's answer, as in a run of the
    // demo; every other answer comes first.
    QElapsedTimer waited;
    waited.start();
    while (ends == 0 && waited.elapsed() < 120000) {
        runEventLoopTurn(5);
        step(report);
    }
    QObject::disconnect(shortWait);
    APIConfiguration::current()->setRequestTimeout(wait);
    sandbox->releaseHeld();
    // The run ends with the flow's own end: the merchant read the card's refusal and left.
    ASSERT_EQ(ends, 1) << QJsonDocument::fromVariant(result).toJson().toStdString();
    EXPECT_FALSE(succeeded);
    EXPECT_FALSE(result.contains("autopilot"))
        << QJsonDocument::fromVariant(result).toJson().toStdString();
    ASSERT_FALSE(sandbox.state().sales().isEmpty()) << "no sale registered";
    const SandboxSale& sale = sandbox.state().sales().last();
    ASSERT_GE(sale.id, from) << "no sale registered";
    EXPECT_EQ(sale.status, "reversed");
    const std::optional<TakenOperation> taken = takenOperation(QString::number(sale.id));
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->standing, TakenOperation::Standing::Reversed);
    EXPECT_EQ(heldText(*taken).toStdString(),
              QStringLiteral("the back end reversed the sale with operationId %1")
                  .arg(sale.id)
                  .toStdString());
}

// A swiped card operation whose status report "1", and then its reversal "0", get no answer in
// time.
struct LateReport {
    const char* what;
    const char* kind; // "sale" or "refund"
    // Each is dropped before the back end takes it, not taken and answered late.
    bool reportsDropped;
    bool stateFile;   // the run reads the back end's state file; else its request log alone
    const char* held; // the operation's status at the back end then
};

void PrintTo(const LateReport& late, std::ostream* out) {
    *out << late.what;
}

// A swiped card charge, and a swiped refund, whose "1" the back end takes but answers later than
// the client waits, and then its reversal "0" the same way; or whose "1" and "0" are both dropped
// before the back end takes them. The look-up that follows tells where a sale stands, not a
// refund it does not list. The run ends failed (status 1), naming the operation as the back end
// holds it: a sale as its look-up says, a refund as the back end's state file has it: reversed, or
// pending when its reports never reached it.
class HeadlessLateReports : public HeadlessCardRun,
                            public ::testing::WithParamInterface<LateReport> {};

TEST_P(HeadlessLateReports, EndNamingTheOperationAsTheBackEndHoldsIt) {
    const LateReport& late = GetParam();
    const QString kind = QString::fromLatin1(late.kind);
    const bool refund = kind == QLatin1String("refund");
    const QString report = SandboxServer::apiPath("/payments/operationCompletion.json");
    const QString registration =
        SandboxServer::apiPath(refund ? "/refunds/makeRefund.json" : "/payments/savePayment.json");
    const QString sale = refund ? closedBatchCardSale() : QString();
    const qint64 from = sandbox.state().upcomingId();
    const auto reportOf = [from](const char* status) {
        return [from, status](const SandboxRequest& request) {
            return SandboxServer::withIdFrom("operationId", from)(request) &&
                   request.field("status") == QLatin1String(status);
        };
    };
    for (const char* status : {"1", "0"})
        sandbox->script("POST", report,
                        late.reportsDropped ? SandboxReply::dropped() : SandboxReply::routedHeld(),
                        SandboxServer::ScriptMode::Persistent, reportOf(status));
    if (late.stateFile)
        BackEndState::setFile(stateFile());
    // The client waits a short while for the reports alone: from the operation's registration
    // until its reversal reaches the back end.
    const int wait = APIConfiguration::current()->requestTimeout();
    const QMetaObject::Connection shortWait = QObject::connect(
        &sandbox.server(), &SandboxServer::requestReceived, [&](const SandboxRequest& request) {
            if (request.path == registration)
                APIConfiguration::current()->setRequestTimeout(2500);
            else if (request.path == report && request.field("status") == QLatin1String("0"))
                APIConfiguration::current()->setRequestTimeout(wait);
        });
    if (refund) {
        pilotWith({}, {}, QStringLiteral("swipe"));
        TarvelloSDK::sharedSDK().refundOperationID(sale, &host, completion());
    } else {
        pilotWith(QStringLiteral("card"), QStringLiteral("Visa Crédito"), QStringLiteral("swipe"));
        TarvelloSDK::sharedSDK().chargeAmount(45, &host, completion());
    }
    // The run's end is its first completion, as in the demo, which ends with it.
    for (int i = 0; ends == 0 && i < 3000; ++i)
        step();
    QObject::disconnect(shortWait);
    APIConfiguration::current()->setRequestTimeout(wait);
    sandbox->releaseHeld();
    ASSERT_NE(ends, 0);
    EXPECT_FALSE(succeeded) << QJsonDocument::fromVariant(result).toJson().toStdString();

    // The operation as the back end holds it, and its reports.
    std::optional<std::pair<qint64, QString>> held; // its id and status
    if (refund) {
        for (const SandboxRefund& given : sandbox.state().refunds())
            if (given.saleId == sale.toLongLong() && given.id >= from)
                held = {given.id, given.status};
    } else if (!sandbox.state().sales().isEmpty() && sandbox.state().sales().last().id >= from) {
        held = {sandbox.state().sales().last().id, sandbox.state().sales().last().status};
    }
    ASSERT_TRUE(held) << "nothing registered";
    const qint64 id = held->first;
    EXPECT_EQ(held->second, late.held);
    QStringList reports;
    for (const SandboxRequest& sent : sandbox->requestsTo(report))
        if (sent.field("operationId") == QString::number(id))
            reports << sent.field("status");
    EXPECT_EQ(reports, QStringList({"1", "0"}));
    const QString named =
        QLatin1String(late.held) == QLatin1String("reversed")
            ? QStringLiteral("the back end reversed the %1 with operationId %2").arg(kind).arg(id)
            : QStringLiteral("the back end holds the %1 with operationId %2 pending: its card's "
                             "completion was not confirmed")
                  .arg(kind)
                  .arg(id);
    const QStringList said = notRegisteredTexts();
    EXPECT_TRUE(said.contains(named)) << said.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Operations, HeadlessLateReports,
                         ::testing::Values(LateReport{"sale", "sale", false, false, "reversed"},
                                           LateReport{"refund", "refund", false, true, "reversed"},
                                           LateReport{"refundWhoseReportsNeverReachedTheBackEnd",
                                                      "refund", true, true, "pending"}),
                         [](const auto& info) { return std::string(info.param.what); });

// A charge of an amount with more than two decimals, which the SDK rounds, ends on the
// payment-method screen with both amounts, paid cash or by card: nothing is charged, and the
// sheet is closed, so the SDK ends its flow as for a merchant who leaves.
TEST_F(HeadlessCardRun, AChargeOfMoreThanTwoDecimalsEndsOnThePaymentMethodScreen) {
    for (const char* pay : {"cash", "card"}) {
        SCOPED_TRACE(pay);
        ends = 0;
        pilotWith(QString::fromLatin1(pay), {}, QStringLiteral("chip-pin"), {},
                  QStringLiteral("12.345"));
        TarvelloSDK::sharedSDK().chargeAmount(12.345, &host, completion());
        ASSERT_TRUE(runToTheEnd());
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(
            result.value("autopilot").toString(),
            QStringLiteral("the payment-method screen shows \"$ 12.35\", not the 12.345 asked"));
        ASSERT_EQ(ends, 2);
        EXPECT_EQ(lastResult.value("error").value<TarvelloError>().code, 1000);
        EXPECT_TRUE(Window::forWidget(&host)->presentedViewControllers().isEmpty());
    }
    EXPECT_EQ(requestsTo("/payments/savePayment.json"), 0);
}

// A refund amount the screen does not show once typed.
struct UntypedRefund {
    const char* asked;
    const char* shown;   // the field, once the amount is typed
    const char* remains; // named when the amount asked is above what remains; else empty
};

void PrintTo(const UntypedRefund& run, std::ostream* out) {
    *out << run.asked;
}

class HeadlessUntypedRefund : public HeadlessCardRun,
                              public ::testing::WithParamInterface<UntypedRefund> {};

// The refund-amount screen refuses the digit that passes what remains (or cannot show the
// amount): the run ends there with what the field shows and what was asked, before anything
// is sent, and the sheet is closed, so the SDK ends its flow as for a merchant who cancels.
TEST_P(HeadlessUntypedRefund, EndsWithBothAmountsAndSendsNothing) {
    const UntypedRefund& run = GetParam();
    pilotWith({}, {}, QStringLiteral("chip-pin"), QString::fromLatin1(run.asked));
    TarvelloSDK::sharedSDK().refundOperationIDEnablePartialAmount(halfRefundedCardSale(), true,
                                                                  &host, completion());
    ASSERT_TRUE(runToTheEnd());
    EXPECT_FALSE(succeeded);
    const QString why = result.value("autopilot").toString();
    EXPECT_TRUE(why.startsWith(QStringLiteral("the refund amount shows \"%1\", not the ")
                                   .arg(QString::fromUtf8(run.shown))))
        << why.toStdString();
    EXPECT_EQ(why.contains(QStringLiteral("that remains")), *run.remains != 0) << why.toStdString();
    EXPECT_TRUE(why.contains(QString::fromUtf8(run.remains))) << why.toStdString();
    EXPECT_EQ(requestsTo("/refunds/makeRefund.json"), 0);
    ASSERT_EQ(ends, 2);
    EXPECT_EQ(lastResult.value("error").value<TarvelloError>().code, 1000);
    EXPECT_TRUE(Window::forWidget(&host)->presentedViewControllers().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, HeadlessUntypedRefund,
    ::testing::Values(UntypedRefund{"600", "-$ 60.00", "600.00 is above the $ 500.00 that remains"},
                      UntypedRefund{"12.345", "-$ 12.35", ""}),
    [](const auto& info) { return std::string(info.index == 0 ? "AboveWhatRemains" : "SubCent"); });

// Within what remains, to the last cent of it: refunded, with exactly the amount asked.
TEST_F(HeadlessCardRun, ARefundWithinWhatRemainsSendsTheAmountAsked) {
    const struct {
        const char* asked;
        const char* sent;
    } refunds[] = {{"123.45", "123.45"}, {"500", "500.00"}};
    for (const auto& refund : refunds) {
        SCOPED_TRACE(refund.asked);
        ends = 0;
        pilotWith({}, {}, QStringLiteral("chip-pin"), QString::fromLatin1(refund.asked));
        TarvelloSDK::sharedSDK().refundOperationIDEnablePartialAmount(halfRefundedCardSale(), true,
                                                                      &host, completion());
        ASSERT_TRUE(runToTheEnd());
        EXPECT_EQ(ends, 1);
        ASSERT_TRUE(succeeded) << QJsonDocument::fromVariant(result).toJson().toStdString();
        const QList<SandboxRequest> sent =
            sandbox->requestsTo(SandboxServer::apiPath("/refunds/makeRefund.json"));
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.last().field("amount"), QString::fromLatin1(refund.sent));
    }
    EXPECT_EQ(requestsTo("/refunds/makeRefund.json"), 2);
}

// Before a refund of part of an operation, the demo tells apart the operations the SDK voids
// whole, whatever amount is asked (a cash sale, and a card sale of an open batch, its batch
// closed or not for cash), from those it refunds; the look-up voids nothing.
TEST_F(HeadlessCardRun, AnOperationTheSDKVoidsWholeIsToldApartBeforeItsRefund) {
    const QString cashSale = sandbox.addApprovedCardSale();
    sandbox.state().sale(cashSale.toLongLong())->paymentMethod = QStringLiteral("cash");
    const QString closedCashSale = halfRefundedCardSale();
    SandboxSale* closedCash = sandbox.state().sale(closedCashSale.toLongLong());
    closedCash->paymentMethod = QStringLiteral("cash");
    closedCash->data.insert("payment", QVariantMap{{"method", "cash"}});
    const struct {
        QString id;
        QString why; // empty: refunded
    } operations[] = {
        {voidableCardSale(), "is a card sale whose batch is open, so it can only be voided whole: "
                             "close the batch first, or leave out --amount"},
        {cashSale, "is a cash sale, which can only be voided whole: leave out --amount"},
        {closedCashSale, "is a cash sale, which can only be voided whole: leave out --amount"},
        {halfRefundedCardSale(), ""},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.id.toStdString());
        std::optional<QString> told;
        WholeVoidCheck::check(operation.id, [&told](const QString& why) { told = why; });
        for (int i = 0; i < 100 && !told; ++i)
            step();
        ASSERT_TRUE(told);
        EXPECT_EQ(*told, operation.why.isEmpty()
                             ? QString()
                             : "operation " + operation.id + " " + operation.why);
    }
    EXPECT_EQ(requestsTo("/payments/annulation.json"), 0);
    EXPECT_EQ(requestsTo("/operations/makeAnnulation.json"), 0);
    EXPECT_EQ(requestsTo("/refunds/makeRefund.json"), 0);
}

} // namespace
