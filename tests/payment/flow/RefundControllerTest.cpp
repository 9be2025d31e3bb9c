#include "PaymentFlowFixture.h"

#include "payment/PaymentScreens.h"
#include "payment/flow/RefundController.h"
#include "reader/simulated/CardProfile.h"

namespace {

TextField* field(RefundController* screen) {
    return screen->outlet<TextField>("refundAmount");
}

// The refund screen in a navigation controller of its own, as the refund presenter shows it.
class RefundControllerTest : public PaymentFlowTest {
protected:
    RefundController* open(double maxRefund, const QString& symbol = "$") {
        auto* screen =
            qobject_cast<RefundController*>(Storyboard::instantiate(PaymentScreens::refund));
        if (!screen)
            return nullptr;
        // Set by name, as the presenter does.
        screen->setProperty("saleDic", QVariantMap{{"saleId", 5002}, {"email", "ana@example.com"}});
        screen->setProperty("maxRefund", maxRefund);
        screen->setProperty("currencyCode", "840");
        screen->setProperty("currencyFormat", symbol);
        auto* nav = new NavigationController(screen);
        window->rootViewController()->presentViewController(nav, false);
        settle();
        return screen;
    }
    // Types keys at the end of the field, as the keypad does.
    static void type(RefundController* screen, const QString& keys) {
        for (QChar key : keys) {
            field(screen)->end(false);
            field(screen)->insertText(QString(key));
        }
    }
};

} // namespace

TEST_F(RefundControllerTest, FieldReadingAndEditsWithinTheMaximum) {
    RefundController* screen = open(1500);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(field(screen)->text(), "-$ 1,500.00");
    EXPECT_EQ(screen->outlet<QLabel>("totalAmount")->text(), "$ 1,500.00");
    EXPECT_EQ(screen->navigationItem()->title(), "Devolución");

    struct Reading {
        QString text;
        double value;
    } readings[] = {{"-$ 1,234.56", 1234.56},
                    {"-$ 0.001", 0.01},
                    {"-$ 1,234.5", 123.45},
                    {"- 12.34", 1.23},
                    {"", 0}};
    for (const Reading& r : readings)
        EXPECT_DOUBLE_EQ(screen->amountStringToDouble(r.text), r.value) << r.text.toStdString();

    // A digit more is ten times the maximum: before any accepted edit the field empties.
    type(screen, "0");
    EXPECT_EQ(field(screen)->text(), "");
    field(screen)->setText("-$ 12.34");
    field(screen)->end(false);
    field(screen)->deleteBackward();
    EXPECT_EQ(field(screen)->text(), "-$ 1.23");
    EXPECT_EQ(screen->oldRefund(), std::optional<QString>("-$ 1.23"));
    type(screen, "99999");
    EXPECT_EQ(field(screen)->text(), "-$ 1,239.99");
    type(screen, "9");
    EXPECT_EQ(field(screen)->text(), "-$ 1,239.99"); // refused, back to the last accepted
    // Deleting the symbol drops a digit.
    field(screen)->setCursorPosition(2);
    field(screen)->deleteBackward();
    EXPECT_EQ(field(screen)->text(), "-$ 123.99");
}

TEST_F(RefundControllerTest, TheMaximumPassesACentMoreDoesNotAndTheSaleIsInTheRefundCurrency) {
    Currency::instance()->setCurrencyFormat("$", "484", "Pesos");
    RefundController* screen = open(100.10, "US$");
    ASSERT_NE(screen, nullptr);
    struct Case {
        QString text;
        bool accepted;
    } cases[] = {{"-US$ 100.11", false}, {"-US$ 0.00", false}, {"-US$ 100.10", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        field(screen)->setText(c.text);
        screen->navigationItem()->rightBarButtonItems().first().action();
        settle();
        if (!c.accepted) {
            ASSERT_NE(shownAlert(screen), nullptr);
            EXPECT_EQ(shownAlert(screen)->message(),
                      "Debe ingresar un monto válido para continuar");
            shownAlert(screen)->tapButtonWithTitle("OK");
            settle();
            EXPECT_FALSE(screen->refundSale());
            continue;
        }
        auto sale = screen->refundSale();
        ASSERT_TRUE(sale);
        EXPECT_EQ(sale->trxType(), TrxType::Refund);
        EXPECT_EQ(sale->saleId(), "5002");
        EXPECT_EQ(sale->email(), std::optional<QString>("ana@example.com"));
        EXPECT_DOUBLE_EQ(sale->subtotal()->doubleValue(), 100.10);
        EXPECT_EQ(sale->currencyCode(), "840");
        EXPECT_EQ(Currency::instance()->format(), "US$");
        EXPECT_EQ(Currency::instance()->code(), "840");
        auto* next =
            dynamic_cast<FlowStandIn*>(screen->navigationController()->topViewController());
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->name(), "Device");
    }
    screen->navigationController()->popViewControllerAnimated(false);
    settle();
    ASSERT_TRUE(screen->view()->window()->grab().save(flowScreenshotPath("refund.png")));
}

namespace {

// A host's refund with an amount to type, through the SDK's own screens and a simulated reader.
class RefundFlowTest : public OwnScreensFlowTest {};

} // namespace

// The sale to refund was made in dollars; the last charge was in pesos. The refund request goes
// in the refunded sale's currency, and the screens after it show that currency.
TEST_F(RefundFlowTest, TheRefundGoesInTheRefundedSalesCurrency) {
    Currency::instance()->setCurrencyFormat("$", "484", "Pesos");
    AccountSettings::instance().setCurrencies(
        {QVariantMap{{"code", "484"}, {"symbol", "$"}, {"es", "Pesos"}},
         QVariantMap{{"code", "840"}, {"symbol", "US$"}, {"es", "Dólares"}}});
    ASSERT_TRUE(reader->presentCardNamed("swipe"));
    sandbox->script("POST", "/developers/api/operations/getOperationInfo.json",
                    SandboxReply::json(QVariantMap{{"success", "OK"},
                                                   {"isClose", true},
                                                   {"canceled", false},
                                                   {"canAnnulate", false},
                                                   {"canRefund", true},
                                                   {"operationId", 4321},
                                                   {"saleId", "4321"},
                                                   {"payment", QVariantMap{{"method", "card"}}},
                                                   {"totalAmount", 100.0},
                                                   {"currency", "840"},
                                                   {"email", "ana@example.com"}}));
    const QString refundPath = SandboxServer::apiPath("/refunds/makeRefund.json");
    sandbox->script("POST", refundPath,
                    SandboxReply::json(QVariantMap{
                        {"success", "OK"},
                        {"refundId", 9},
                        {"sdk", QVariantMap{{"operationId", 4321}, {"currency", "840"}}}}));
    TarvelloSDK::sharedSDK().refundOperationIDEnablePartialAmount("4321", true, &host,
                                                                  completions.completion());
    RefundController* screen = nullptr;
    ASSERT_TRUE(waitFor([&] {
        screen = sheet() ? qobject_cast<RefundController*>(sheet()->topViewController()) : nullptr;
        return screen != nullptr;
    }));
    settle();
    EXPECT_EQ(field(screen)->text(), "-US$ 100.00");
    field(screen)->setText("-US$ 40.00");
    screen->navigationItem()->rightBarButtonItems().first().action();
    ASSERT_TRUE(waitFor([&] { return !completions.calls.isEmpty(); }));
    settle();
    EXPECT_TRUE(completions.calls[0].success);
    const auto sent = sandbox->requestsTo(refundPath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().field("amount"), "40.00");
    EXPECT_EQ(sent.first().field("currency"), "840");
    EXPECT_EQ(sent.first().field("currencyCode"), "840");
    EXPECT_EQ(Currency::instance()->code(), "840");
    EXPECT_EQ(Currency::instance()->format(), "US$");
}
