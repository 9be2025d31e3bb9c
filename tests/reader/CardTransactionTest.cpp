// The card transaction end to end: the reader controller over the simulated reader, against the
// sandbox back end over a real socket.
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "platform/core/Clock.h"
#include "platform/core/MainThread.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "reader/CardAttempt.h"
#include "reader/DSpreadViewController.h"
#include "reader/simulated/SimulatedReader.h"
#include "reader/simulated/SimulatedReaderHost.h"
#include "reader/simulated/SimulatedReaderService.h"
#include "sandbox/routes/CardPaymentRoutes.h"
#include "session/AccountSettings.h"
#include "session/Session.h"
#include "session/User.h"
#include "support/CountingRoad.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"
#include "texts/Language.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

namespace card_transaction_test {

// A merchant token long enough to key the expiry's encryption.
const QString kToken = QStringLiteral("tok_aurora_ana_card_reader_session");
const QString kCompletion = QStringLiteral("/developers/api/payments/operationCompletion.json");
const QString kSavePayment = QStringLiteral("/developers/api/payments/savePayment.json");

QString deviceText(const char* key) {
    return Language::textForFile(QStringLiteral("Device"), QString::fromLatin1(key));
}

// The authorisation response by the name of its code.
QString responseName(const QString& tlv) {
    if (tlv.startsWith("8A023030"))
        return "approval";
    if (tlv.startsWith("8A023031"))
        return "refer";
    if (tlv.startsWith("8A023035"))
        return "decline";
    if (tlv.startsWith("8A025A33"))
        return "no answer";
    if (tlv.startsWith("8A025A31"))
        return "wrong PIN";
    return tlv;
}

// The card-reading screen: counts its endings and goes on to the signature rule on approval.
class Host : public SimulatedReaderHost, public FlowEndDelegate {
public:
    int approvals = 0;
    int receipts = 0;
    int refundsDone = 0;
    int backToSales = 0;
    int declines = 0;
    std::optional<TarvelloError> canceledWith;
    QPointer<DSpreadViewController> controller;

    void paymentApproved() override {
        ++approvals;
        if (controller)
            controller->DSpread_CardAccepted();
    }
    void goSendReceipt() override { ++receipts; }
    void refundDone() override { ++refundsDone; }
    void backToSale() override { ++backToSales; }
    void saleDeclinedByUser() override { ++declines; }
    // A swiped card handed over for saving.
    int swipesSaved = 0;
    void savePayment() override { ++swipesSaved; }
    void canceled(std::optional<TarvelloError> error) override { canceledWith = error; }
};

// A signature screen standing in for the real one.
class StandInSignature : public ViewController, public SaleReceiver {
public:
    void setSale(std::shared_ptr<Sale> sale) override { sale_ = std::move(sale); }
    std::shared_ptr<Sale> sale_;
};

// One card-reading screen with its reader controller, a simulated reader and the sandbox.
class Bench {
public:
    explicit Bench(TrxType trxType = TrxType::Sale) {
        Services::set<Clock>(clock);
        EXPECT_TRUE(startOnSandbox(sandbox, kToken));
        User::instance().setToken(kToken);
        User::instance().setUserId(QString::number(sandbox.state().userForToken(kToken)->userId));
        world = SimulatedReader::withDefaultReaders();
        Services::set<ReaderFactory>(world);
        settings.setCustomCvmLimit(QVariant());
        settings.setContactlessTransactionLimit(QVariant());
        navigation = new NavigationController(new ViewController());
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        host = new Host();
        host->sale_->setSubtotal(Amount::initWithDouble(25.50));
        host->sale_->setCurrencyCode(QStringLiteral("032"));
        host->sale_->setTrxType(trxType);
        navigation->pushViewController(host, false);
    }
    ~Bench() {
        if (controller) {
            controller->setDelegate(nullptr);
            controller->cleanup();
            delete controller;
        }
        // Reports still on their way finish before the sandbox goes.
        settle(500);
        Services::set<ReaderFactory>(nullptr);
        world.reset();
        delete host;
        CardPaymentRoutes::clearScripts(sandbox.state());
        DSpreadViewController::setRetryOnDenied(true);
        resetSession({.settings = false});
        leaveSandboxBackEnd();
        settle(0);
        Services::set<Clock>(nullptr);
    }

    // Moves the clock in small steps while the sockets and the workers deliver.
    void settle(int ms) {
        int left = ms;
        do {
            const int step = qMin(left, 20);
            clock->advance(step);
            left -= step;
            if (world)
                world->flushFinders();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Requests run on pool threads: the manual clock must not outrun their replies.
            QElapsedTimer waited;
            waited.start();
            while (QThreadPool::globalInstance()->activeThreadCount() > 0 &&
                   waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } while (left > 0);
    }
    // Settles until the condition holds; false after 15 s of real time.
    bool settleUntil(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 15000)
                return false;
            settle(20);
        }
        return true;
    }

    void connectAndWait() {
        UserDefaults::standardUserDefaults().setObject("MPOS-SIM-A", "defaultPosBluetoothName");
        controller = new DSpreadViewController(host, false);
        host->controller = controller;
        host->addChildViewController(controller);
        controller->beginAppearanceTransition(true, false);
        controller->endAppearanceTransition();
        ASSERT_TRUE(settleUntil(
            [this] { return world->service() && world->service()->isWaitingForCard(); }));
    }

    // Presents the card and lets its transaction run to its end.
    void readCard(const QString& profile) {
        ASSERT_TRUE(world->presentCardNamed(profile));
        waitsBefore = world->countOf("checkCard");
        ASSERT_TRUE(settleUntil([this] {
            return world->countOf("sendOnlineProcessResult") > 0 ||
                   sandbox->requestsTo(kSavePayment).size() > 0;
        }));
        settle(3000);
    }

    QStringList responsesSent() const {
        QStringList names;
        for (const SimulatedReaderCall& call : world->calls())
            if (call.name == "sendOnlineProcessResult")
                names << responseName(call.arguments.value(0).toString());
        return names;
    }
    // The statuses reported, "operationId:status".
    QStringList reports() {
        QStringList list;
        for (const SandboxRequest& request : sandbox->requestsTo(kCompletion))
            list << request.field("operationId") + ':' + request.field("status");
        return list;
    }
    // The errors the session showed (chip and contactless endings).
    static QStringList errorsShown() {
        QStringList shown;
        for (const QString& line : ConsoleLines::lines()) {
            for (const char* marker : {"emvErrorMessage ", "nfcErrorMessage "}) {
                const int at = line.indexOf(QLatin1String(marker));
                if (at >= 0)
                    shown << line.mid(at + int(strlen(marker)));
            }
        }
        return shown;
    }
    bool newCardWait() const { return world->countOf("checkCard") > waitsBefore; }
    qint64 lastSaleId() { return sandbox.state().sales().last().id; }
    // A sale the back end approved earlier, to refund or void.
    qint64 recordedSale() {
        SandboxSale sale;
        sale.merchantId = sandbox.state().userForToken(kToken)->merchantId;
        sale.userId = sandbox.state().userForToken(kToken)->userId;
        sale.amount = 25.50;
        sale.currencyCode = "032";
        sale.paymentMethod = "card";
        sale.status = "approved";
        return sandbox.state().addSale(sale).id;
    }

    ConsoleLines console;
    TemporaryDefaults defaults;
    SandboxFixture sandbox;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<SimulatedReader> world;
    AccountSettings& settings = AccountSettings::instance();
    Window window;
    NavigationController* navigation = nullptr;
    QPointer<Host> host;
    QPointer<DSpreadViewController> controller;
    int waitsBefore = 0;
};

SandboxReply notJson() {
    return SandboxReply::raw("<html>Bad gateway</html>", "text/html", 200);
}

// ---------------------------------------------------------------- the chip sale, case by case

TEST(CardTransactionCases, EveryAnswerEndsInOneOutcome) {
    using Script = CardPaymentRoutes::Script;
    const QString aborted = deviceText("MESSAGE_CHIP_TRANSACTION_ABORTED");
    const QString declined = deviceText("MESSAGE_CHIP_TRANSACTION_DECLINED");
    struct Case {
        const char* name;
        const char* card;
        std::optional<Script> script;
        std::optional<SandboxReply> savePayment;
        std::optional<SandboxReply> completion;
        QStringList responses; // 8A names as the reader received them
        QStringList statuses;  // reported statuses of the new operation
        int approvals;
        QStringList errors; // shown to the merchant
        bool newWait;
    };
    Script refer;
    refer.refusal = QVariantMap{{"code", 100}, {"message", "Referida"}, {"customCode", "01"}};
    Script callIssuer;
    callIssuer.refusal =
        QVariantMap{{"code", 100}, {"message", "Sin respuesta"}, {"customCode", "91"}};
    Script refused;
    refused.refusal = QVariantMap{{"code", 100}, {"message", "Rechazada"}};
    Script refusedWithApprovingIssuer = refused;
    refusedWithApprovingIssuer.extra = {{"iccTags", "8A0230309104AABBCCDD"}};
    Script refusedWithoutMessage;
    refusedWithoutMessage.refusal = QVariantMap{{"code", 100}};
    Script withoutId;
    withoutId.withoutId = true;
    Script lost;
    lost.replyLost = true;
    const QList<Case> cases = {
        {"accepted: approval, one completed status",
         "chip-pin",
         {},
         {},
         {},
         {"approval"},
         {"1"},
         1,
         {},
         false},
        {"card declines after approval: one not-completed status, declined, new wait",
         "chip-declines-after-approval",
         {},
         {},
         {},
         {"approval"},
         {"0"},
         0,
         {declined},
         true},
        {"completion refused: its message",
         "chip-pin",
         {},
         {},
         SandboxReply::failure(500, "Operación rechazada"),
         {"approval"},
         {"1"},
         0,
         {"Operación rechazada"},
         true},
        {"completion unanswered: then one not-completed status",
         "chip-pin",
         {},
         {},
         SandboxReply::dropped(),
         {"approval"},
         {"1", "0"},
         0,
         {aborted},
         true},
        {"accepted without id: no answer to the card, aborted",
         "chip-pin",
         withoutId,
         {},
         {},
         {"no answer"},
         {},
         0,
         {aborted},
         true},
        {"refused, custom code 01: refer",
         "chip-pin",
         refer,
         {},
         {},
         {"refer"},
         {},
         0,
         {"Referida"},
         true},
        {"refused, custom code 91: no answer",
         "chip-pin",
         callIssuer,
         {},
         {},
         {"no answer"},
         {},
         0,
         {"Sin respuesta"},
         true},
        {"refused without custom code: decline",
         "chip-pin",
         refused,
         {},
         {},
         {"decline"},
         {},
         0,
         {"Rechazada"},
         true},
        {"refused with an approving issuer 8A: decline",
         "chip-pin",
         refusedWithApprovingIssuer,
         {},
         {},
         {"decline"},
         {},
         0,
         {"Rechazada"},
         true},
        {"refused without message: declined text",
         "chip-pin",
         refusedWithoutMessage,
         {},
         {},
         {"decline"},
         {},
         0,
         {declined},
         true},
        {"no reply: no answer, aborted",
         "chip-pin",
         {},
         SandboxReply::dropped(),
         {},
         {"no answer"},
         {},
         0,
         {aborted},
         true},
        {"reply lost after recording: no answer, aborted",
         "chip-pin",
         lost,
         {},
         {},
         {"no answer"},
         {},
         0,
         {aborted},
         true},
        {"reply not JSON: decline",
         "chip-pin",
         {},
         notJson(),
         {},
         {"decline"},
         {},
         0,
         {declined},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        if (c.script)
            CardPaymentRoutes::scriptNext(b.sandbox.state(), *c.script);
        if (c.savePayment)
            b.sandbox->scriptOnce("POST", kSavePayment, *c.savePayment);
        if (c.completion)
            b.sandbox->scriptOnce("POST", kCompletion, *c.completion);
        b.connectAndWait();
        b.readCard(c.card);
        b.settle(2000);
        EXPECT_EQ(b.responsesSent(), c.responses);
        QStringList statuses;
        for (const QString& report : b.reports())
            statuses << report.section(':', 1);
        EXPECT_EQ(statuses, c.statuses);
        // Every report names this card's own accepted operation, never one left from before.
        for (const QString& report : b.reports())
            EXPECT_EQ(report.section(':', 0, 0), QString::number(b.lastSaleId()));
        EXPECT_EQ(b.host->approvals, c.approvals);
        EXPECT_EQ(Bench::errorsShown(), c.errors);
        EXPECT_EQ(b.newCardWait(), c.newWait);
    }
}

// The reader reads a card once, when it was presented: never one nobody presented, never the
// same card again after a refusal, whether it left the reader or stays in. One session, step
// by step.
TEST(CardTransactionCases, ACardIsReadOnlyWhenPresentedAndOnce) {
    Bench b;
    CardPaymentRoutes::Script refused;
    refused.refusal = QVariantMap{{"code", 100}, {"message", "Rechazada"}};
    CardPaymentRoutes::scriptNext(b.sandbox.state(), refused);
    CardPaymentRoutes::scriptNext(b.sandbox.state(), refused);
    CardProfile heldIn = *CardProfile::named("chip-pin");
    heldIn.removeAfterMs = -1;
    enum class Waits { ForACard, ForTheCardOut, NoMore };
    struct Step {
        const char* what;
        std::function<void()> act;
        int settleMs;
        int reads;    // cards the reader read
        int payments; // card payments that reached the back end
        Waits waits;
    };
    const Step steps[] = {
        {"nothing presented: the reader waits, past its time-outs", [] {}, 25000, 0, 0,
         Waits::ForACard},
        {"presented: one read, refused by the back end",
         [&] { b.world->presentCardNamed("chip-pin"); }, 5000, 1, 1, Waits::ForACard},
        {"the refused card is not read again", [] {}, 25000, 1, 1, Waits::ForACard},
        {"a card left in after its refusal is asked out, not read again",
         [&] { b.world->presentCard(heldIn); }, 25000, 2, 2, Waits::ForTheCardOut},
        {"taken out: the reader waits", [&] { b.world->removeCard(); }, 3000, 2, 2,
         Waits::ForACard},
        {"presented again: read and approved", [&] { b.world->presentCardNamed("chip-pin"); }, 5000,
         3, 3, Waits::NoMore},
    };
    b.connectAndWait();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        b.settle(step.settleMs);
        EXPECT_EQ(b.world->countOf("world.cardRead"), step.reads);
        EXPECT_EQ(b.sandbox->requestsTo(kSavePayment).size(), step.payments);
        EXPECT_EQ(b.controller->waitingForRemoval(), step.waits == Waits::ForTheCardOut);
        EXPECT_EQ(b.world->service()->isWaitingForCard(), step.waits == Waits::ForACard);
    }
    EXPECT_EQ(b.host->approvals, 1);
}

TEST(CardTransactionCases, ApprovedSaleIsCompletedWithItsCardTags) {
    Bench b;
    CardPaymentRoutes::Script issuer;
    issuer.extra = {{"iccResponseTagsComplete", "9104AABBCCDD7203010203"}, {"iccTags", "8A023035"}};
    CardPaymentRoutes::scriptNext(b.sandbox.state(), issuer);
    b.connectAndWait();
    b.readCard("chip-pin");
    const QString sent = b.world->lastArguments("sendOnlineProcessResult").value(0).toString();
    EXPECT_EQ(sent, "8A0230309104AABBCCDD7203010203");
    const qint64 id = b.lastSaleId();
    EXPECT_EQ(b.sandbox.state().sale(id)->status, "approved");
    const QStringList tags = CardPaymentRoutes::reportedTagsFor(b.sandbox.state(), id);
    ASSERT_EQ(tags.size(), 1);
    EXPECT_TRUE(tags.first().contains("9F26") && tags.first().contains("9F06"))
        << tags.first().toStdString();
    // The card's data went out with the sale; the approval kept the back end's answer.
    const SandboxRequest payment = b.sandbox->requestsTo(kSavePayment).first();
    EXPECT_EQ(payment.field("transactionType"), "emv");
    EXPECT_TRUE(payment.field("emvTags").contains("9F26"));
    EXPECT_TRUE(payment.field("emvApp").contains("A0000000031010"));
    EXPECT_EQ(b.host->sale_->saleId(), QString::number(id));
    ASSERT_TRUE(b.host->sale_->customResponse());
    EXPECT_EQ(b.host->sale_->customResponse()->value("operationId").toLongLong(), id);
    // A PIN was typed: no signature, the receipt follows; installments kept past the screen.
    EXPECT_EQ(b.host->receipts, 1);
}

TEST(CardTransactionCases, SixtyFourBitIdIsReportedWhole) {
    Bench b;
    CardPaymentRoutes::Script big;
    big.id = 5000000000LL;
    CardPaymentRoutes::scriptNext(b.sandbox.state(), big);
    b.connectAndWait();
    b.readCard("chip-pin");
    EXPECT_EQ(b.reports(), QStringList{"5000000000:1"});
    EXPECT_EQ(b.host->approvals, 1);
    EXPECT_EQ(b.host->sale_->saleId(), "5000000000");
}

TEST(CardTransactionCases, ClosingDataWithoutAcceptedAttemptReportsNothing) {
    Bench b;
    b.host->sale_->setSaleId(QStringLiteral("4242")); // left by an earlier attempt
    CardPaymentRoutes::Script refused;
    refused.refusal = QVariantMap{{"code", 100}, {"message", "Rechazada"}};
    CardPaymentRoutes::scriptNext(b.sandbox.state(), refused);
    b.connectAndWait();
    b.readCard("chip-pin");
    // A reader that goes on anyway: its reversal reports nothing, its batch data is a decline.
    b.controller->onReturnReversalData(QString());
    b.controller->onRequestBatchData(QString());
    b.settle(1000);
    EXPECT_TRUE(b.reports().isEmpty());
    EXPECT_EQ(b.host->approvals, 0);
    EXPECT_EQ(Bench::errorsShown().last(), deviceText("MESSAGE_CHIP_TRANSACTION_DECLINED"));
}

TEST(CardTransactionCases, WrongPinClearsThePinFields) {
    Bench b;
    CardPaymentRoutes::Script wrongPin;
    wrongPin.refusal = QVariantMap{{"code", "55"}, {"message", "PIN"}};
    CardPaymentRoutes::scriptNext(b.sandbox.state(), wrongPin);
    b.connectAndWait();
    b.readCard("chip-pin");
    EXPECT_EQ(b.responsesSent(), QStringList{"wrong PIN"});
    EXPECT_EQ(Bench::errorsShown(), QStringList{"NIP Incorrecto"});
    EXPECT_FALSE(b.host->sale_->creditCard()->pinBlock().has_value());
    EXPECT_FALSE(b.host->sale_->creditCard()->pinKSN().has_value());
    EXPECT_TRUE(b.reports().isEmpty());
    EXPECT_TRUE(b.newCardWait());
}

TEST(CardTransactionCases, ForcedTransactionAsTheMerchantChooses) {
    for (const bool force : {true, false}) {
        SCOPED_TRACE(force ? "forced" : "declined");
        Bench b;
        CardPaymentRoutes::Script suspicious;
        suspicious.forceRequired = true;
        CardPaymentRoutes::scriptNext(b.sandbox.state(), suspicious);
        b.connectAndWait();
        ASSERT_TRUE(b.world->presentCardNamed("chip-pin"));
        ASSERT_TRUE(b.settleUntil([&] { return b.controller->forceTransaction() != nullptr; }));
        EXPECT_TRUE(b.responsesSent().isEmpty()); // the reader waits for the merchant
        const QString button =
            Language::textForFile("GlobalTexts", force ? "forceTransaction" : "cancel");
        ASSERT_TRUE(b.controller->forceTransaction()->tapButtonWithTitle(button));
        b.settle(3000);
        if (force) {
            EXPECT_EQ(b.responsesSent(), QStringList{"approval"});
            EXPECT_EQ(b.reports(), QStringList{QString::number(b.lastSaleId()) + ":1"});
            EXPECT_EQ(b.host->approvals, 1);
            EXPECT_EQ(b.sandbox->requestsTo(kSavePayment).last().field("forceTransaction"), "1");
        } else {
            EXPECT_EQ(b.responsesSent(), QStringList{"wrong PIN"});
            EXPECT_TRUE(b.reports().isEmpty());
            EXPECT_TRUE(Bench::errorsShown().isEmpty());
            EXPECT_TRUE(b.host->sale_->saleId().isEmpty());
            EXPECT_EQ(b.host->declines, 1); // the screen's flow ends, once
            EXPECT_EQ(b.sandbox->requestsTo(kSavePayment).size(), 1);
        }
    }
}

TEST(CardTransactionCases, ScreenLeftBeforeBatchDataReportsNotCompleted) {
    Bench b;
    b.connectAndWait();
    ASSERT_TRUE(b.world->presentCardNamed("chip-pin"));
    ASSERT_TRUE(b.settleUntil([&] { return b.world->countOf("sendOnlineProcessResult") > 0; }));
    b.controller->cleanup(); // the screen goes away
    b.settleUntil([&] { return !b.reports().isEmpty(); });
    b.settle(1000);
    EXPECT_EQ(b.reports(), QStringList{QString::number(b.lastSaleId()) + ":0"});
    EXPECT_EQ(b.host->approvals, 0);
}

TEST(CardTransactionCases, VoidApprovesAtOnceRefundAfterItsReport) {
    for (const TrxType trxType : {TrxType::Annulment, TrxType::Refund}) {
        SCOPED_TRACE(trxType == TrxType::Annulment ? "void" : "refund");
        Bench b(trxType);
        b.host->sale_->setSaleId(QString::number(b.recordedSale()));
        b.connectAndWait();
        b.readCard("chip-signature");
        EXPECT_EQ(b.responsesSent(), QStringList{"approval"});
        EXPECT_EQ(b.host->approvals, 1);
        EXPECT_EQ(b.host->refundsDone, 1); // never a signature for these
        ASSERT_EQ(b.sandbox.state().refunds().size(), 1);
        const QString refundId = QString::number(b.sandbox.state().refunds().first().id);
        if (trxType == TrxType::Annulment)
            EXPECT_TRUE(b.reports().isEmpty());
        else
            EXPECT_EQ(b.reports(), QStringList{refundId + ":1"});
    }
}

// The accepted BINs against the number as the reader shows it. A chip or tapped card is refused
// only when a digit the reader shows differs from every BIN, never for the digits it hides; a
// swiped card's number must begin with one of them.
TEST(CardTransactionCases, AcceptedBinsAgainstTheNumberTheReaderShows) {
    struct Case {
        const char* name;
        const char* card;
        int shownDigits; // leading digits the reader shows of 5413330000000019
        QStringList bins;
        bool accepted;
        bool retry = true;
    };
    const QList<Case> cases = {
        {"chip 5413********0019, its own BIN", "chip-pin", 4, {"550000", "541333"}, true},
        {"contactless 5413********0019, its own BIN", "contactless", 4, {"541333"}, true},
        {"chip ************0019, any BIN", "chip-pin", 0, {"411111"}, true},
        {"chip 541333******0019, its own BIN", "chip-pin", 6, {"541333"}, true},
        {"chip 5413********0019, shown digits differ", "chip-pin", 4, {"550000"}, false},
        {"chip 541333******0019, sixth digit differs", "chip-pin", 6, {"541334"}, false, false},
        {"contactless 5413********0019, shown digits differ",
         "contactless",
         4,
         {"411111", "541433"},
         false},
        {"contactless 541333******0019, shown digits differ",
         "contactless",
         6,
         {"541330"},
         false,
         false},
        {"swipe 541333******0019, its own BIN", "swipe", 6, {"541333"}, true},
        {"swipe 5413********0019, its own BIN", "swipe", 4, {"541333"}, true},
        {"swipe 541333******0019, sixth digit differs", "swipe", 6, {"541334"}, false},
        {"swipe 541333******0019, another BIN", "swipe", 6, {"550000"}, false, false},
        {"empty list", "contactless", 6, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        DSpreadViewController::setRetryOnDenied(c.retry);
        b.host->sale_->setAcceptedBins(c.bins);
        b.connectAndWait();
        CardProfile card = *CardProfile::named(c.card);
        card.number = QStringLiteral("5413330000000019");
        card.shownDigits = c.shownDigits;
        b.world->presentCard(card);
        b.waitsBefore = b.world->countOf("checkCard");
        const int resetsBefore = b.world->countOf("resetAsync");
        ASSERT_TRUE(b.settleUntil([&b, resetsBefore] {
            return !b.sandbox->requestsTo(kSavePayment).isEmpty() || b.host->swipesSaved > 0 ||
                   b.host->canceledWith.has_value() ||
                   b.world->countOf("resetAsync") > resetsBefore;
        }));
        b.settle(1000);
        const bool swiped = QLatin1String(c.card) == QLatin1String("swipe");
        const bool chip = QLatin1String(c.card) == QLatin1String("chip-pin");
        EXPECT_EQ(b.sandbox->requestsTo(kSavePayment).size(), c.accepted && !swiped ? 1 : 0);
        EXPECT_EQ(b.host->swipesSaved, c.accepted && swiped ? 1 : 0);
        if (c.accepted) {
            EXPECT_FALSE(b.host->canceledWith.has_value());
            continue;
        }
        // A refused chip card gets the reader's decline; the sale ends or waits for a card.
        EXPECT_EQ(b.responsesSent(), chip ? QStringList{"decline"} : QStringList{});
        if (c.retry) {
            EXPECT_FALSE(b.host->canceledWith.has_value());
            b.world->removeCard(); // a chip card is taken out first
            EXPECT_TRUE(b.settleUntil([&b] { return b.newCardWait(); }));
        } else {
            ASSERT_TRUE(b.host->canceledWith.has_value());
            EXPECT_EQ(b.host->canceledWith->code, 1004);
            EXPECT_EQ(b.host->canceledWith->description, "Tarjeta inválida");
        }
    }
}

TEST(CardTransactionCases, SignatureScreenAfterAnApprovalWithoutPin) {
    Bench b;
    b.settings.setSignatureLimitAmount(10);
    b.settings.setSignatureLimitCurrencyCode("032");
    Storyboard::registerViewController("Signature", "SignatureViewController",
                                       [] { return new StandInSignature(); });
    b.connectAndWait();
    b.readCard("chip-signature");
    Storyboard::removeViewController("Signature", "SignatureViewController");
    auto* signature = dynamic_cast<StandInSignature*>(b.host->presentedViewController());
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->sale_, b.host->sale_);
    EXPECT_EQ(b.host->receipts, 0);
    b.settings.setSignatureLimitAmount(0);
    b.settings.setSignatureLimitCurrencyCode(QString());
}

// The reader's result codes other than approval, while a card is being processed: what each
// leaves in the sale and which error it shows.
TEST(CardTransactionCases, ResultCodesMarkTheSaleAndShowTheirError) {
    const QString noFallback = deviceText("MESSAGE_CHIP_ERROR_NO_FALLBACK");
    struct Case {
        int result;
        QString annulment;
        QString fallback;
        QString error; // empty: none shown
        int backToSales;
    };
    const QList<Case> cases = {
        {1, "POST_AUTH_USER_DECLINE", "", noFallback, 0},
        {2, "", "", "Declined", 0},
        {3, "POST_AUTH_USER_DECLINE", "", "", 1},
        {4, "", "", "Fail (CAPK fail)", 0},
        {5, "", "", "Fail (Not ICC card)", 0},
        {6, "", "NO_CANDIDATE_LIST", noFallback, 0},
        {7, "DEVICE_UNAVAILABLE", "", "Pos Error", 0},
        {8, "", "", "Card not support", 0},
        {9, "", "", "Missing mandatory data", 0},
        {10, "", "", "Card blocked or no EMV apps", 0},
        {11, "", "", "Invalid ICC data", 0},
        {12, "", "ICC_TERMINAL_ERROR", noFallback, 0},
        {13, "", "", "NFC Terminated", 0},
        {99, "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Bench b;
        b.connectAndWait();
        b.host->setIsProcessingCard(true);
        b.host->sale_->setIsFallback(true);
        b.controller->onRequestTransactionResult(c.result);
        EXPECT_EQ(b.host->sale_->annulmentReason(), c.annulment);
        EXPECT_EQ(b.host->sale_->fallbackContidition(), c.fallback);
        EXPECT_FALSE(b.host->sale_->isFallback());
        EXPECT_EQ(Bench::errorsShown(), c.error.isEmpty() ? QStringList{} : QStringList{c.error});
        EXPECT_EQ(b.host->backToSales, c.backToSales);
    }
}

TEST(CardTransactionCases, ContactlessEndings) {
    struct Case {
        const char* name;
        TrxType trxType;
        bool refused;
        bool reported; // one "1" for the new operation (the sale, or the refund)
        int approvals;
        QStringList errors;
        bool newWait;
    };
    const QList<Case> cases = {
        {"sale accepted", TrxType::Sale, false, true, 1, {}, false},
        {"refund accepted", TrxType::Refund, false, true, 1, {}, false},
        {"sale refused", TrxType::Sale, true, false, 0, {"Rechazada"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(c.trxType);
        const qint64 refunded = c.trxType == TrxType::Sale ? 0 : b.recordedSale();
        if (refunded)
            b.host->sale_->setSaleId(QString::number(refunded));
        if (c.refused) {
            CardPaymentRoutes::Script refused;
            refused.refusal = QVariantMap{{"code", 100}, {"message", "Rechazada"}};
            CardPaymentRoutes::scriptNext(b.sandbox.state(), refused);
        }
        // What the host had before: an accepted answer replaces it with its "sdk", a refusal
        // leaves it.
        const QVariantMap earlier{{"kept", true}};
        b.host->sale_->setCustomResponse(earlier);
        b.connectAndWait();
        ASSERT_TRUE(b.world->presentCardNamed("contactless"));
        b.waitsBefore = b.world->countOf("checkCard");
        ASSERT_TRUE(b.settleUntil(
            [&b] { return b.host->approvals > 0 || !Bench::errorsShown().isEmpty(); }));
        b.settle(2000);
        EXPECT_TRUE(b.responsesSent().isEmpty()); // a tap gets no authorisation response
        // The report names the new operation: the sale, or the refund.
        const auto operation = [&b, &c] {
            return c.trxType == TrxType::Sale ? b.lastSaleId()
                                              : b.sandbox.state().refunds().last().id;
        };
        EXPECT_EQ(b.reports(),
                  c.reported ? QStringList{QString::number(operation()) + ":1"} : QStringList{});
        EXPECT_EQ(b.host->approvals, c.approvals);
        EXPECT_EQ(Bench::errorsShown(), c.errors);
        EXPECT_EQ(b.newCardWait(), c.newWait);
        if (c.approvals > 0) {
            ASSERT_TRUE(b.host->sale_->customResponse());
            EXPECT_EQ(b.host->sale_->customResponse()->value("operationId").toLongLong(),
                      refunded ? refunded : b.lastSaleId());
        } else {
            EXPECT_EQ(b.host->sale_->customResponse(), earlier);
        }
        // The card's batch data and tags were read off the main thread.
        int reads = 0;
        for (const SimulatedReaderCall& call : b.world->calls())
            if (call.name == "nfcBatchData" || call.name == "iccTags") {
                ++reads;
                EXPECT_FALSE(call.onMainThread) << call.name.toStdString();
            }
        EXPECT_EQ(reads, 2);
        if (c.trxType != TrxType::Sale) {
            EXPECT_EQ(b.sandbox.state().refunds().size(), 1);
        }
    }
}

// A tapped card's reads wait for the reader on a worker: they are done while the main thread
// runs none of its events; the sale goes out once their answers are back.
TEST(CardTransactionCases, ContactlessReadsNeedNoMainThread) {
    Bench b;
    b.connectAndWait();
    ASSERT_TRUE(b.world->presentCardNamed("contactless"));
    // Pumped by hand up to the tap: settle() would wait for the reads' worker.
    QElapsedTimer waited;
    waited.start();
    while (!b.host->processing && waited.elapsed() < 15000) {
        b.clock->advance(20);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_TRUE(b.host->processing);
    waited.restart();
    while (b.world->countOf("iccTags") == 0 && waited.elapsed() < 5000)
        QThread::msleep(2);
    EXPECT_EQ(b.world->countOf("iccTags"), 1);
    EXPECT_TRUE(b.sandbox->requestsTo(kSavePayment).isEmpty());
    ASSERT_TRUE(b.settleUntil([&b] { return b.host->approvals > 0; }));
    const SandboxRequest payment = b.sandbox->requestsTo(kSavePayment).first();
    EXPECT_EQ(payment.field("transactionType"), "nfc_emv");
    EXPECT_TRUE(payment.field("emvApp").contains("A0000000031010"));
}

// While the back end holds its answer the main thread keeps running its own work, and the
// card's authorisation response waits for the answer.
TEST(CardTransactionCases, HeldAnswerDoesNotHoldTheMainThread) {
    Bench b;
    CardPaymentRoutes::Script slow;
    slow.delayMs = 1500;
    CardPaymentRoutes::scriptNext(b.sandbox.state(), slow);
    b.connectAndWait();
    ASSERT_TRUE(b.world->presentCardNamed("chip-pin"));
    // Pumped by hand: settle() would wait on the request's worker.
    const auto pump = [&b] {
        b.clock->advance(20);
        b.world->flushFinders();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    QElapsedTimer guard;
    guard.start();
    while (b.sandbox->requestsTo(kSavePayment).isEmpty() && guard.elapsed() < 15000)
        pump();
    ASSERT_EQ(b.sandbox->requestsTo(kSavePayment).size(), 1);
    EXPECT_TRUE(b.responsesSent().isEmpty());

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    int ticksAtResponse = -1;
    guard.restart();
    while (b.world->countOf("sendOnlineProcessResult") == 0 && guard.elapsed() < 15000)
        pump();
    ticksAtResponse = ticks;
    ticker.stop();
    ASSERT_EQ(b.responsesSent(), QStringList{"approval"});
    // The timer went on firing while the answer was held.
    EXPECT_GT(ticksAtResponse, 20);
}

// ---------------------------------------------------------------- the merchant's session

// The message of the alert over the card-reading screen; empty when none shows.
QString alertMessage(ViewController* screen) {
    auto* alert = qobject_cast<SystemAlert*>(screen->presentedViewController());
    return alert ? alert->message() : QString();
}

// The merchant's session, open, as a login leaves it.
std::shared_ptr<Session> loggedInSession() {
    User::instance().setIsLoggedIn(true);
    return Session::current();
}

// A 401 or 403 to any request of a card's attempt ends the session the card's operation went out
// under, once. A refused registration is the card's refusal, with nothing alerted. A refused
// status report leaves the sale unconfirmed at the back end: no approval, the refusal alerted,
// and nothing more reported or sent to the card.
TEST(CardTransactionCases, AnExpiredSessionToAnyRequestOfTheCardEndsItOnce) {
    const SandboxReply unauthorized = SandboxReply::unauthorized();
    const SandboxReply forbidden = SandboxReply::json(
        QVariantMap{{"error", "forbidden"}, {"response", QVariantMap{{"code", 403}}}}, 403);
    const QString aborted = deviceText("MESSAGE_CHIP_TRANSACTION_ABORTED");
    struct Case {
        const char* name;
        const char* card;
        QString path; // the request answered as from an expired session
        SandboxReply answer;
        QStringList responses; // 8A names as the reader received them
        QStringList statuses;
        int approvals;
        QString alert; // the refusal the merchant reads; empty: none
    };
    const QList<Case> cases = {
        {"chip sale 401", "chip-pin", kSavePayment, unauthorized, {"decline"}, {}, 0, {}},
        {"chip sale 403", "chip-pin", kSavePayment, forbidden, {"decline"}, {}, 0, {}},
        {"chip status 401",
         "chip-pin",
         kCompletion,
         unauthorized,
         {"approval"},
         {"1"},
         0,
         "Invalid token"},
        {"chip status 403", "chip-pin", kCompletion, forbidden, {"approval"}, {"1"}, 0, aborted},
        {"tap sale 401", "contactless", kSavePayment, unauthorized, {}, {}, 0, {}},
        {"tap status 401", "contactless", kCompletion, unauthorized, {}, {"1"}, 0, "Invalid token"},
        {"tap status 403", "contactless", kCompletion, forbidden, {}, {"1"}, 0, aborted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        const CountingRoad road;
        const std::shared_ptr<Session> session = loggedInSession();
        b.sandbox->scriptOnce("POST", c.path, c.answer);
        b.connectAndWait();
        b.readCard(c.card);
        b.settle(2000);
        EXPECT_EQ(road.ended(), 1);
        EXPECT_EQ(session->ended(), SessionEnd::Expiry);
        EXPECT_EQ(b.responsesSent(), c.responses);
        QStringList statuses;
        for (const QString& report : b.reports())
            statuses << report.section(':', 1);
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(b.host->approvals, c.approvals);
        EXPECT_EQ(alertMessage(b.host), c.alert);
        if (!c.statuses.isEmpty()) {
            EXPECT_EQ(b.sandbox.state().sales().last().status, "pending");
        }
    }
}

// A status report is a write: it holds the session of its card's operation until its answer has
// been acted on, and that answer speaks of that session alone, never of one opened meanwhile.
TEST(CardTransactionCases, AStatusReportHoldsItsSessionAndSpeaksOfItAlone) {
    for (const char* card : {"chip-pin", "contactless"}) {
        for (const bool logout : {true, false}) {
            SCOPED_TRACE(std::string(card) +
                         (logout ? ", logout meanwhile" : ", 401 after another session opened"));
            Bench b;
            CountingRoad road;
            const std::shared_ptr<Session> session = loggedInSession();
            SandboxReply answer =
                logout ? SandboxReply::routedHeld() : SandboxReply::unauthorized();
            answer.held = true;
            b.sandbox->scriptOnce("POST", kCompletion, answer);
            b.connectAndWait();
            ASSERT_TRUE(b.world->presentCardNamed(card));
            // Pumped by hand while the answer is held: settle() would wait on its worker.
            const auto pumpUntil = [&b](const std::function<bool()>& condition) {
                QElapsedTimer waited;
                waited.start();
                while (!condition() && waited.elapsed() < 15000) {
                    b.clock->advance(20);
                    b.world->flushFinders();
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                }
                return condition();
            };
            ASSERT_TRUE(pumpUntil([&b] { return !b.sandbox->requestsTo(kCompletion).isEmpty(); }));
            std::shared_ptr<Session> other;
            if (logout) {
                session->end(SessionEnd::Logout);
                EXPECT_EQ(session->state(), Session::State::Closing) << "closed under its report";
            } else {
                // Its session has ended (its report holds it) and the next one is open.
                session->end(SessionEnd::Logout);
                other = Session::openFor(QStringLiteral("99"), QStringLiteral("next-token"));
                road.reset();
            }
            b.sandbox->releaseHeld();
            ASSERT_TRUE(b.settleUntil(
                [&b] { return b.host->approvals > 0 || !alertMessage(b.host).isEmpty(); }));
            b.settle(1000);
            // Accepted, the report approves; refused, it is the card's refusal.
            EXPECT_EQ(b.host->approvals, logout ? 1 : 0);
            EXPECT_EQ(alertMessage(b.host), logout ? QString() : QStringLiteral("Invalid token"));
            if (logout) {
                EXPECT_EQ(session->state(), Session::State::Closed);
            } else {
                EXPECT_TRUE(other->isOpen());
                EXPECT_EQ(road.ended(), 0);
            }
        }
    }
}

// ---------------------------------------------------------------- logs

TEST(CardTransactionCases, LogsHoldNoCardData) {
    struct Case {
        const char* card;
        QStringList secrets;
    };
    const QList<Case> cases = {
        {"chip-pin", {"4111111111111111", "ANA GOMEZ", "281231"}},
        {"contactless", {"4111111111111111", "ANA GOMEZ"}},
        {"swipe", {"4111111111111111", "ANA GOMEZ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        Bench b;
        b.connectAndWait();
        ASSERT_TRUE(b.world->presentCardNamed(c.card));
        b.settle(4000);
        const QString all = ConsoleLines::lines().join('\n');
        ASSERT_TRUE(all.contains("[DSPREAD]"));
        for (const QString& secret : c.secrets)
            EXPECT_FALSE(all.contains(secret)) << secret.toStdString();
        // Cryptograms, PIN blocks and the encrypted card data never appear either.
        const auto card = b.host->sale_->creditCard();
        for (const std::optional<QString>& value :
             {std::optional<QString>(card->track2Encrypted()), card->pinBlock()})
            if (value && value->size() > 8) {
                EXPECT_FALSE(all.contains(*value)) << value->toStdString();
            }
    }
}

} // namespace card_transaction_test
