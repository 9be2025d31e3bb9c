#include "PresenterFixture.h"

#include "payment/PaymentScreens.h"
#include "payment/card_reading/CardReadingScreens.h"
#include "payment/flow/PaymentFlowScreens.h"
#include "payment/flow/PaymentMethodCell.h"
#include "payment/flow/PickPaymentMethodController.h"
#include "platform/core/Values.h"
#include "platform/ui/Services.h"
#include "reader/simulated/CardProfile.h"
#include "reader/simulated/SimulatedReader.h"
#include "support/PaymentMethodRows.h"

#include <QLabel>

namespace {

// Card fields are encrypted with the session token: this one is long enough.
const QString kCardToken = QStringLiteral("tok_aurora_ana_card_reader_session");

// A host against the sandbox with the SDK's own screens and a simulated reader holding a chip
// card: the sales the sandbox registers are voided and refunded back through the SDK.
class OwnSalesTest : public PresenterFixture {
protected:
    void SetUp() override {
        PresenterFixture::SetUp();
        for (const ScreenName& screen :
             {PaymentScreens::pickPaymentMethod, PaymentScreens::device, PaymentScreens::refund})
            Storyboard::removeViewController(screen.storyboard, screen.identifier);
        PaymentFlowScreens::registerScreens();
        CardReadingScreens::registerScreens();
        Device::current().setIdiom(Device::Idiom::Phone);
        // No one logged in: the SDK checks the token with the sandbox, as for a host.
        ASSERT_TRUE(startOnSandbox(sandbox, kCardToken));
        reader = SimulatedReader::withDefaultReaders();
        Services::set<ReaderFactory>(reader);
    }
    void TearDown() override {
        PresenterFixture::TearDown();
        Services::set<ReaderFactory>(nullptr);
        reader.reset();
    }

    // Taps the payment method of that title once the payment-method screen lists it.
    bool tapMethod(const QString& title) {
        auto* nav = qobject_cast<NavigationController*>(sheet());
        auto* screen =
            nav ? qobject_cast<PickPaymentMethodController*>(nav->topViewController()) : nullptr;
        return tapPaymentMethod(screen, title);
    }

    // The host's next completion, once the flow or operation ends.
    HostCompletions::Call nextCompletion() {
        const int before = completions.count();
        if (!waitFor([&] { return completions.count() > before; })) {
            ADD_FAILURE() << "no completion";
            return {};
        }
        settle();
        EXPECT_EQ(completions.count(), before + 1) << "one completion per flow";
        return completions.calls.last();
    }

    // A charge in pesos paid with the method of that title (a card: the chip card presented
    // on the reader); the sale's id.
    QString charge(double amount, const QString& method) {
        if (method != QLatin1String("Efectivo")) {
            EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("chip-pin")));
        }
        const int before = completions.count();
        TarvelloSDK::sharedSDK().chargeAmountCurrency(amount, QStringLiteral("484"), &host,
                                                      completions.completion());
        if (!waitFor([&] { return tapMethod(method) || completions.count() > before; })) {
            ADD_FAILURE() << "no payment method " << method.toStdString();
            return {};
        }
        const HostCompletions::Call call = nextCompletion();
        EXPECT_TRUE(call.success) << Values::compactJson(call.result).toStdString();
        return call.result.value("operationId").toString();
    }

    // A refund of the amount through the refund presenter; readsCard: the refund goes as far as
    // the reader, where the chip card is presented.
    HostCompletions::Call refundAmount(const QString& id, double amount, bool readsCard = true) {
        if (readsCard) {
            EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("chip-pin")));
        }
        auto presenter =
            SDKRefundPresenter::initWithSaleIdAmount(id.toInt(), amount, completions.completion());
        presenter->startInViewController(&host);
        presenter.reset();
        return nextCompletion();
    }

    // The host's look-up of the payment: where the operation stands.
    QVariantMap paymentInfo(const QString& id) {
        TarvelloSDK::sharedSDK().retrievePaymentInfoForOperationID(id, completions.completion());
        const HostCompletions::Call call = nextCompletion();
        EXPECT_TRUE(call.success);
        return call.result;
    }

    std::shared_ptr<SimulatedReader> reader;
};

} // namespace

TEST_F(OwnSalesTest, ACashSaleIsVoidedByTheRefundOfItsId) {
    const QString id = charge(15, QStringLiteral("Efectivo"));
    ASSERT_FALSE(id.isEmpty());
    const QVariantMap before = paymentInfo(id);
    EXPECT_EQ(before.value("isClose"), false);
    EXPECT_EQ(before.value("canAnnulate"), true);

    TarvelloSDK::sharedSDK().refundOperationID(id, &host, completions.completion());
    const HostCompletions::Call voided = nextCompletion();
    EXPECT_TRUE(voided.success) << Values::compactJson(voided.result).toStdString();
    EXPECT_TRUE(voided.result.isEmpty());
    EXPECT_TRUE(voided.sheetGone);
    const QList<SandboxRequest> sent =
        sandbox->requestsTo(SandboxServer::apiPath("/payments/annulation.json"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().field("operationId"), id);

    const QVariantMap after = paymentInfo(id);
    EXPECT_EQ(after.value("canceled"), true);
    EXPECT_EQ(after.value("canAnnulate"), false);
    EXPECT_EQ(after.value("status"), "voided");
    // Voided once, never again: it is undone already.
    TarvelloSDK::sharedSDK().refundOperationID(id, &host, completions.completion());
    EXPECT_EQ(nextCompletion().result.value("error").value<TarvelloError>().code, 1203);
    EXPECT_EQ(sandbox->requestsTo(SandboxServer::apiPath("/payments/annulation.json")).size(), 1);
}

// A card sale voided while its batch is open is undone already as a cash sale is: its refund
// ends with 1203 before any card is read.
TEST_F(OwnSalesTest, ACardSaleVoidedIsUndoneAlready) {
    const QString id = charge(20, QStringLiteral("Visa Crédito"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("chip-pin")));
    TarvelloSDK::sharedSDK().refundOperationID(id, &host, completions.completion());
    const HostCompletions::Call voided = nextCompletion();
    ASSERT_TRUE(voided.success) << Values::compactJson(voided.result).toStdString();
    EXPECT_EQ(paymentInfo(id).value("status"), "voided");

    TarvelloSDK::sharedSDK().refundOperationID(id, &host, completions.completion());
    EXPECT_EQ(nextCompletion().result.value("error").value<TarvelloError>().code, 1203);
    EXPECT_EQ(sandbox->requestsTo(SandboxServer::apiPath("/operations/makeAnnulation.json")).size(),
              1);
}

TEST_F(OwnSalesTest, ACardSaleOfAClosedBatchIsRefundedInPartsUpToWhatRemains) {
    const QString id = charge(90, QStringLiteral("Visa Crédito"));
    ASSERT_FALSE(id.isEmpty());
    TarvelloSDK::sharedSDK().closeAllBatches(completions.completion());
    ASSERT_TRUE(nextCompletion().success);
    const QVariantMap closed = paymentInfo(id);
    EXPECT_EQ(closed.value("isClose"), true);
    EXPECT_EQ(closed.value("canRefund"), true);
    EXPECT_EQ(closed.value("hasRefund"), false);

    const QString refundPath = SandboxServer::apiPath("/refunds/makeRefund.json");
    struct Part {
        double amount;
        const char* sent;
        double remaining;
    } parts[] = {{30.10, "30.10", 59.90}, {40, "40.00", 19.90}};
    for (const Part& part : parts) {
        SCOPED_TRACE(part.sent);
        const HostCompletions::Call refunded = refundAmount(id, part.amount);
        ASSERT_TRUE(refunded.success) << Values::compactJson(refunded.result).toStdString();
        EXPECT_EQ(sandbox->requestsTo(refundPath).last().field("amount"), part.sent);
        EXPECT_DOUBLE_EQ(refunded.result.value("amount").toDouble(), part.amount);
        EXPECT_DOUBLE_EQ(refunded.result.value("remainingAmount").toDouble(), part.remaining);
        EXPECT_EQ(refunded.result.value("status"), "partially_refunded");
    }
    const QVariantMap refunded = paymentInfo(id);
    EXPECT_EQ(refunded.value("hasRefund"), true);
    EXPECT_EQ(refunded.value("canRefund"), true);
    const QVariantList refunds = refunded.value("refunds").toList();
    ASSERT_EQ(refunds.size(), 2);
    EXPECT_DOUBLE_EQ(refunds[0].toMap().value("totalAmount").toDouble(), 30.10);
    EXPECT_DOUBLE_EQ(refunds[1].toMap().value("totalAmount").toDouble(), 40);

    // A cent above what remains: refused before any card is read.
    const HostCompletions::Call above = refundAmount(id, 19.91, false);
    EXPECT_FALSE(above.success);
    EXPECT_EQ(above.result.value("error").value<TarvelloError>().code, 1201);
    EXPECT_EQ(sandbox->requestsTo(refundPath).size(), 2);

    // What remains, to the cent; then nothing is left to refund.
    ASSERT_TRUE(refundAmount(id, 19.90).success);
    EXPECT_EQ(paymentInfo(id).value("canRefund"), false);
    const HostCompletions::Call more = refundAmount(id, 1, false);
    EXPECT_EQ(more.result.value("error").value<TarvelloError>().code, 1203);
    EXPECT_EQ(sandbox->requestsTo(refundPath).size(), 3);
}

// A card sale the back end holds as not charged, its report not accepted yet ("pending") or
// failed ("reversed"), gives nothing back: its refund or void ends before any card is read, a
// pending one with 1204 and a reversed one as undone already, as a voided sale, with 1203;
// whether its batch was closed or not.
TEST_F(OwnSalesTest, ACardSaleNotChargedEndsItsRefundBeforeAnyCardIsRead) {
    const SandboxUser* merchant = sandbox.state().userForToken(kCardToken);
    ASSERT_NE(merchant, nullptr);
    const struct {
        const char* status;
        qint64 code;
        const char* description;
    } cases[] = {
        {"pending", 1204, "Transaction is pending"},
        {"reversed", 1203, "Transaction is already refunded"},
    };
    const QStringList undoPaths{SandboxServer::apiPath("/refunds/makeRefund.json"),
                                SandboxServer::apiPath("/operations/makeAnnulation.json"),
                                SandboxServer::apiPath("/payments/annulation.json")};
    for (const auto& c : cases) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(std::string(c.status) + (closed ? ", batch closed" : ", batch open"));
            SandboxSale record;
            record.merchantId = merchant->merchantId;
            record.userId = merchant->userId;
            record.amount = 40;
            record.currencyCode = "484";
            record.paymentMethod = "card";
            record.status = c.status;
            record.data.insert("entry", "swipe");
            const QString id = QString::number(sandbox.state().addSale(record).id);
            if (closed)
                sandbox.state().closeBatch(merchant->merchantId, 0);
            EXPECT_EQ(paymentInfo(id).value("status"), c.status);

            TarvelloSDK::sharedSDK().refundOperationID(id, &host, completions.completion());
            const HostCompletions::Call whole = nextCompletion();
            const HostCompletions::Call part = refundAmount(id, 10, false);
            for (const HostCompletions::Call& call : {whole, part}) {
                EXPECT_FALSE(call.success);
                EXPECT_TRUE(call.sheetGone);
                const TarvelloError error = call.result.value("error").value<TarvelloError>();
                EXPECT_EQ(error.domain, "TarvelloSDK");
                EXPECT_EQ(error.code, c.code);
                EXPECT_EQ(error.description, c.description);
            }
            for (const QString& path : undoPaths)
                EXPECT_TRUE(sandbox->requestsTo(path).isEmpty()) << path.toStdString();
        }
    }
}
