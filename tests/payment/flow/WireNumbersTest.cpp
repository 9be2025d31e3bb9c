#include "PaymentFlowFixture.h"

#include "sandbox/SandboxServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The numbers of a charge as the back end receives them. These tests also run under a
// decimal-comma locale, where every one of them must still carry a point.
namespace {

class WireNumbersTest : public PaymentFlowTest {};

} // namespace

TEST_F(WireNumbersTest, ACashChargeWithATaxSendsItsNumbersWithAPoint) {
    PickPaymentMethodController* screen = charge(100.5);
    ASSERT_NE(screen, nullptr);
    // A fix in Buenos Aires arrives while the methods are shown.
    chargeSale().setLocationCoordinates({-34.6037, -58.3816});
    AccountSettings::instance().setTaxPercentage(0.16);
    TextField* tax = typeTax(screen, "1600");
    EXPECT_EQ(tax->text(), "16.00%");
    screen->outlet<QPushButton>("doneWithNumericTextField")->click();
    settle();

    ASSERT_TRUE(tapRow(screen, "Efectivo"));
    ASSERT_TRUE(waitFor([&] { return !completions.calls.isEmpty(); }));
    EXPECT_TRUE(completions.calls.first().success);
    EXPECT_DOUBLE_EQ(completions.calls.first().result.value("amount").toDouble(), 116.58);
    const auto saves = sandbox->requestsTo(SandboxServer::apiPath("/payments/savePayment.json"));
    ASSERT_EQ(saves.size(), 1);
    const SandboxRequest& save = saves.first();
    EXPECT_EQ(save.field("latitude").toStdString(), "-34.603700");
    EXPECT_EQ(save.field("longitude").toStdString(), "-58.381600");
    EXPECT_EQ(save.field("totalAmount").toStdString(), "116.58");
    const QJsonObject body =
        QJsonDocument::fromJson(save.field("saleInformationJson").toUtf8()).object();
    EXPECT_EQ(body.value("totalAmount").toString().toStdString(), "116.58");
    const QJsonArray taxes = body.value("taxes").toArray();
    ASSERT_EQ(taxes.size(), 1);
    EXPECT_EQ(taxes.first().toObject().value("amount").toString().toStdString(), "16.0800");
    const QJsonObject line = body.value("items").toArray().first().toObject();
    EXPECT_EQ(line.value("productPrice").toString().toStdString(), "100.50");
}
