/*
 * Checks that a plan's total, as shown in its row, on the pay button and in the order sent, comes
 * from the plan's own amount. The fixture builds a purchase record complete enough to order, puts
 * the plans screen on the shop stack, and waits until its plans have loaded and its overlay has
 * gone. Two helpers then read a plan row's tagged label and the pay button's title, and return
 * "(none)" where a widget is missing. The test reads the sandbox's unscripted four plans, orders
 * one and inspects the logged request, then reopens the screen over a scripted two-plan answer.
 */
#include "ShopFixture.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "shop/BuyReaderDoneController.h"
#include "shop/payment/BuyReaderPaymentsController.h"

#include <QLabel>
#include <QPushButton>
#include <string>

using namespace shoptest;

namespace {

class ShopPlans : public ShopTest {
protected:
    // A record of the total with all an order needs: buyer, a branch pick-up, one reader and a
    // wallet payment.
    static Purchase readyToOrder(double total) {
        auto record = std::make_shared<PurchaseRecord>();
        record->insert("total", total);
        record->insert("billingAddress", QVariantMap{{"firstName", "Ana"},
                                                     {"lastName", "Pérez"},
                                                     {"phone", "1144445555"},
                                                     {"document", "1234"},
                                                     {"streetName", "Mitre"},
                                                     {"streetNumber", "350"},
                                                     {"floor", ""},
                                                     {"zipCode", "1000"},
                                                     {"state", "CABA"},
                                                     {"city", ""}});
        record->insert("payment", QVariantMap{{"method", "wallet"},
                                              {"walletId", "w-1"},
                                              {"cardNumber", "4509953566233704"}});
        record->insert("shipping", QVariantMap{{"method", "pickUp"}, {"pickUpId", 7001}});
        record->insert("items",
                       QVariantList{QVariantMap{{"item", QVariantMap{{"id", 1}}}, {"amount", 1}}});
        return record;
    }
    // The plans screen of the record, shown with its plans (of the count given) and no overlay.
    BuyReaderPaymentsController* openPlans(const Purchase& record, int count) {
        auto* plans = qobject_cast<BuyReaderPaymentsController*>(Storyboard::instantiate(
            QStringLiteral("BuyReader"), QStringLiteral("BuyReaderPaymentsController")));
        plans->setPurchase(record);
        // After the first order the stack is still presented with the done screen on top, so the
        // second call pushes onto it rather than presenting another stack over the host.
        if (shop) {
            shop->pushViewController(plans, false);
        } else {
            shop = new NavigationController(plans);
            host->presentViewController(shop, false);
        }
        settle();
        // Waiting for the exact count tells the scripted two-plan answer apart from the four-plan
        // one, so the checks never read the earlier list.
        EXPECT_TRUE(waitUntil([&] { return plans->installments().size() == count; }));
        EXPECT_TRUE(waitForOverlayGone(plans));
        return plans;
    }
    // The text of the label with the tag in the plan row.
    static std::string shown(BuyReaderPaymentsController* plans, int row, int tag) {
        auto* table = plans->view()->findChild<TableView*>();
        QWidget* cell = table ? table->cellForRowAtIndexPath({0, row}) : nullptr;
        // Each step yields null on a miss and the text falls back to "(none)", so an absent row or
        // tag fails as a text mismatch rather than a crash.
        auto* label = cell ? qobject_cast<QLabel*>(View::viewWithTag(cell, tag)) : nullptr;
        return (label ? label->text() : QStringLiteral("(none)")).toStdString();
    }
    static std::string payTitle(BuyReaderPaymentsController* plans) {
        auto* pay = plans->view()->findChild<QPushButton*>("continueButton");
        return pay ? pay->text().toStdString() : "(none)";
    }
};

} // namespace

// A plan's "Amount" is what the order charges: its row and the pay button show it, not the
// rounded installment times their number (1,499.50 in 3 shows 499.83 each).
TEST_F(ShopPlans, PlanTotalsAndThePayButtonShowWhatTheOrderCharges) {
    auto* plans = openPlans(readyToOrder(1499.5), 4);
    auto* table = plans->view()->findChild<TableView*>();
    ASSERT_TRUE(table);
    // Worked numbers: 499.83 × 3 is 1,499.49 and 274.91 × 6 is 1,649.46, yet the rows show
    // 1,499.50 and 1,649.45, the plans' own amounts; 149.95 × 12 happens to equal 1,799.40.
    const struct {
        const char *title, *total, *button;
    } rows[] = {
        {"1 Cuota de $ 1,499.50", "Total: $ 1,499.50", "PAGAR $ 1,499.50"},
        {"3 Cuotas de $ 499.83", "Total: $ 1,499.50", "PAGAR $ 1,499.50"},
        {"6 Cuotas de $ 274.91", "Total: $ 1,649.45", "PAGAR $ 1,649.45"},
        {"12 Cuotas de $ 149.95", "Total: $ 1,799.40", "PAGAR $ 1,799.40"},
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(shown(plans, row, 1), rows[row].title);
        EXPECT_EQ(shown(plans, row, 2), rows[row].total);
        // Tapping a row chooses its plan, and the pay button's title follows the choice before any
        // order is sent.
        table->tapRowAtIndexPath({0, row});
        settle();
        EXPECT_EQ(payTitle(plans), rows[row].button);
    }

    // The button's amount is the one the order sends.
    table->tapRowAtIndexPath({0, 2});
    settle();
    // Row 2, tapped above, is the six-installment plan; its button places the order.
    plans->view()->findChild<QPushButton*>("continueButton")->click();
    ASSERT_TRUE(waitUntil([&] { return top<BuyReaderDoneController>() != nullptr; }));
    const auto orders = sandbox->requestsTo("/developers/api/sell/setOrderData.json");
    ASSERT_EQ(orders.size(), 1);
    // The request carries the installment count as text and the plan's amount, 1,649.45, not the
    // 1,649.46 of six rounded installments.
    EXPECT_EQ(orders.first().field("installments"), "6");
    EXPECT_NEAR(orders.first().field("realAmount").toDouble(), 1649.45, 1e-9);

    // A plan without an "Amount" keeps the rounded installment times their number.
    sandbox->scriptOnce(
        "POST", "/developers/api/installments/getInstallments.json",
        SandboxReply::ok({{"data", QVariantList{QVariantMap{
                                       {"installments",
                                        QVariantMap{{"3", QVariantMap{{"Payment", 499.8333}}},
                                                    {"6", QVariantMap{{"Payment", 274.9083},
                                                                      {"Amount", 1649.45}}}}}}}}}));
    // Only plan "3" lacks an amount: 499.8333 rounds to 499.83, and three of them give 1,499.49;
    // plan "6" keeps its 1,649.45.
    plans = openPlans(readyToOrder(1499.5), 2);
    EXPECT_EQ(shown(plans, 0, 2), "Total: $ 1,499.49");
    // The pay button shows the first plan's total before any row is tapped.
    EXPECT_EQ(payTitle(plans), "PAGAR $ 1,499.49");
    EXPECT_EQ(shown(plans, 1, 2), "Total: $ 1,649.45");
}
