#include "MerchantSession.h"

#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A card sale in pesos, put straight into the sandbox's records.
SandboxSale cardSale(qint64 merchantId, double amount, const QString& status,
                     const QVariantMap& data) {
    SandboxSale sale;
    sale.merchantId = merchantId;
    sale.amount = amount;
    sale.currencyCode = "484";
    sale.paymentMethod = "card";
    sale.status = status;
    sale.data = data;
    return sale;
}

QList<double> refundAmounts(const QVariantMap& info) {
    QList<double> amounts;
    for (const QVariant& refund : info.value("refunds").toList())
        amounts << refund.toMap().value("totalAmount").toDouble();
    return amounts;
}

} // namespace

// The sandbox's own sales stand as its sample ones do: voidable while their batch is open,
// refundable once it is closed while something remains, neither once voided.
TEST(SandboxOperations, OwnSalesAnswerTheOperationLookupByWhereTheyStand) {
    struct Case {
        const char* name;
        const char* how; // how the sale was paid
        std::function<void(MerchantSession&, const QString& id)> then;
        bool isClose, canceled, canAnnulate, canRefund;
        QList<double> refunds;
    } cases[] = {
        {"cash, open batch", "cash", {}, false, false, true, false, {}},
        {"chip, open batch", "chip", {}, false, false, true, false, {}},
        {"swipe, open batch", "swipe", {}, false, false, true, false, {}},
        {"chip, closed batch",
         "chip",
         [](MerchantSession& m, const QString&) { m.closeAllBatches(); },
         true,
         false,
         false,
         true,
         {}},
        // Cash is voided whether or not its batch is closed.
        {"cash, closed batch",
         "cash",
         [](MerchantSession& m, const QString&) { m.closeAllBatches(); },
         true,
         false,
         true,
         true,
         {}},
        // Undone whole, a sale is closed whatever its batch: a refund of it is told so.
        {"chip, voided",
         "chip",
         [](MerchantSession& m, const QString& id) { m.voidCard(id); },
         true,
         true,
         false,
         false,
         {}},
        {"cash, voided",
         "cash",
         [](MerchantSession& m, const QString& id) { m.voidCash(id); },
         true,
         true,
         false,
         false,
         {}},
        {"voided, then its batch closed",
         "swipe",
         [](MerchantSession& m, const QString& id) {
             m.voidCard(id);
             m.closeAllBatches();
         },
         true,
         true,
         false,
         false,
         {}},
        {"chip, partly refunded",
         "chip",
         [](MerchantSession& m, const QString& id) {
             m.closeAllBatches();
             m.refund(id, "40.00");
         },
         true,
         false,
         false,
         true,
         {40}},
        {"chip, fully refunded",
         "chip",
         [](MerchantSession& m, const QString& id) {
             m.closeAllBatches();
             m.refund(id, "40.00");
             m.refund(id, "60.00");
         },
         true,
         false,
         false,
         false,
         {40, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MerchantSession merchant;
        const QString id = merchant.sell(c.how, "100.00");
        ASSERT_FALSE(id.isEmpty());
        if (c.then)
            c.then(merchant, id);
        const QVariantMap info = merchant.info(id);
        EXPECT_EQ(info.value("isClose"), c.isClose);
        EXPECT_EQ(info.value("canceled"), c.canceled);
        EXPECT_EQ(info.value("canAnnulate"), c.canAnnulate);
        EXPECT_EQ(info.value("canRefund"), c.canRefund);
        EXPECT_EQ(info.value("hasRefund"), !c.refunds.isEmpty());
        EXPECT_EQ(refundAmounts(info), c.refunds);
        EXPECT_EQ(info.value("saleId").toString(), id);
        EXPECT_EQ(info.value("operationId").toString(), id);
        EXPECT_EQ(info.value("payment").toMap().value("method"),
                  QString(c.how) == "cash" ? "cash" : "card");
        EXPECT_DOUBLE_EQ(info.value("totalAmount").toDouble(), 100);
        EXPECT_EQ(info.value("currency").toString(), "484");
        EXPECT_TRUE(info.contains("email"));
        // The host's view of the lookup says the same, and holds none of the card's EMV data.
        const QVariantMap sdk = info.value("sdk").toMap();
        EXPECT_EQ(sdk.value("canRefund"), c.canRefund);
        for (const char* recordOnly : {"emvTags", "reports", "reportedTags"}) {
            EXPECT_FALSE(info.contains(recordOnly)) << recordOnly;
            EXPECT_FALSE(sdk.contains(recordOnly)) << recordOnly;
        }
    }
}

// A plan's row shows one payment of what a sale under the plan is registered and reported for:
// Banco Sur's "1 pago" of a 30.00 charge shows 27.00 (10 % off), and the sale is of 27.00.
TEST(SandboxOperations, ASaleUnderAPlanIsOfWhatThePlansRowShows) {
    MerchantSession merchant;
    QVariantMap plans;
    for (const QVariant& entry :
         merchant.post("/installments/getInstallments.json", {{"total", "30.00"}})
             .json()
             .value("data")
             .toList())
        if (entry.toMap().value("name") == "Banco Sur")
            plans = entry.toMap().value("installments").toMap();
    ASSERT_EQ(plans.value("1").toMap().value("Payment").toDouble(), 27);
    for (const int count : {1, 3, 12}) {
        const QVariantMap plan = plans.value(QString::number(count)).toMap();
        // What its row shows.
        const QString shown = QString::asprintf("%.2f", plan.value("Payment").toDouble() * count);
        for (const char* how : {"swipe", "chip"}) {
            SCOPED_TRACE(std::to_string(count) + " " + how);
            const QString id = merchant.sell(
                how, "30.00", {{"installmentId", plan.value("installmentId").toString()}});
            const QVariantMap info = merchant.info(id);
            EXPECT_EQ(QString::asprintf("%.2f", info.value("totalAmount").toDouble()), shown);
            EXPECT_EQ(info.value("sdk").toMap().value("amount"), shown);
        }
    }
    // Without a plan, or under the institution's own id before a plan is chosen, the total.
    for (const char* installmentId : {"", "10", "1"}) {
        SCOPED_TRACE(installmentId);
        const QString id = merchant.sell("swipe", "30.00", {{"installmentId", installmentId}});
        EXPECT_EQ(merchant.info(id).value("sdk").toMap().value("amount"), "30.00");
    }
}

TEST(SandboxOperations, TheBuyersAddressOfASentReceiptIsTheOperationsEmail) {
    MerchantSession merchant;
    const QString id = merchant.sell("swipe", "20.00");
    EXPECT_EQ(merchant.info(id).value("email"), "");
    merchant.post("/invoices/sendInvoice.json",
                  {{"saleId", id}, {"email", "ana@example.com"}, {"resend", "0"}});
    EXPECT_EQ(merchant.info(id).value("email"), "ana@example.com");
}

// Each refund is recorded with its own amount; what remains is compared in cents, and a refund
// above it is refused as the back end refuses, with a code and a message.
TEST(SandboxOperations, RefundsAreRecordedAndNeverExceedWhatRemains) {
    MerchantSession merchant;
    const QString id = merchant.sell("chip", "100.00");
    merchant.closeAllBatches();

    const QVariantMap first = merchant.refund(id, "40.10").json();
    ASSERT_EQ(first.value("success"), "OK");
    const QVariantMap sdk = first.value("sdk").toMap();
    EXPECT_DOUBLE_EQ(sdk.value("amount").toDouble(), 40.10);
    EXPECT_DOUBLE_EQ(sdk.value("remainingAmount").toDouble(), 59.90);
    EXPECT_EQ(sdk.value("status"), "partially_refunded");
    EXPECT_EQ(first.value("refundId"), sdk.value("refundId"));

    struct Refused {
        const char* amount;
        int code;
    } refused[] = {{"59.91", 400}, {"0.00", 400}, {"-5.00", 400}, {"diez", 400}, {"", 400}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.amount);
        const ClientReply reply = merchant.refund(id, r.amount);
        EXPECT_FALSE(reply.json().contains("success"));
        EXPECT_EQ(reply.response().value("code").toInt(), r.code);
        EXPECT_FALSE(reply.response().value("message").toString().isEmpty());
    }
    EXPECT_EQ(refundAmounts(merchant.info(id)), QList<double>{40.10});
    // A sale with a refund is no longer voided.
    EXPECT_EQ(merchant.voidCard(id).response().value("code").toInt(), 1203);

    const QVariantMap last = merchant.refund(id, "59.90").json();
    ASSERT_EQ(last.value("success"), "OK");
    EXPECT_EQ(last.value("sdk").toMap().value("status"), "refunded");
    EXPECT_DOUBLE_EQ(last.value("sdk").toMap().value("remainingAmount").toDouble(), 0);
    const QVariantMap info = merchant.info(id);
    EXPECT_EQ(info.value("canRefund"), false);
    EXPECT_EQ(refundAmounts(info), (QList<double>{40.10, 59.90}));
    EXPECT_EQ(merchant.refund(id, "0.01").response().value("code").toInt(), 1203);

    // 0.30 less 0.10 leaves 0.20 to the cent, though not in binary fractions.
    const QString small = merchant.sell("swipe", "0.30");
    merchant.closeAllBatches();
    EXPECT_EQ(merchant.refund(small, "0.10").json().value("success"), "OK");
    EXPECT_EQ(merchant.refund(small, "0.20").json().value("success"), "OK");
    EXPECT_EQ(merchant.info(small).value("canRefund"), false);
}

// A sale of another merchant is none of the caller's: no route reads, changes or finds it, even
// by a reference the caller's own sale shares.
TEST(SandboxOperations, AnotherMerchantsSaleIsNoneOfTheCallers) {
    MerchantSession merchant;
    SandboxSale other = cardSale(777, 30, "pending", {{"isClose", true}});
    other.reference = "shared-ref";
    const QString id = QString::number(merchant.sandbox.state().addSale(other).id);
    SandboxSale own = cardSale(501, 30, "approved", {{"isClose", true}});
    own.reference = "shared-ref";
    const QString ownId = QString::number(merchant.sandbox.state().addSale(own).id);

    const struct {
        const char* endpoint;
        FormFields fields;
    } calls[] = {
        {"/operations/getOperationInfo.json", {{"operationId", id}}},
        {"/sales/getSaleRecord.json", {{"saleId", id}}},
        {"/payments/operationCompletion.json", {{"operationId", id}, {"status", "1"}}},
        {"/refunds/makeRefund.json", {{"operationId", id}, {"amount", "5"}}},
        {"/operations/makeAnnulation.json", {{"saleId", id}}},
        {"/invoices/sendInvoice.json", {{"saleId", id}, {"email", "x@example.com"}}},
        {"/invoices/getToPrint.json", {{"saleId", id}}},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.endpoint);
        const ClientReply reply = merchant.post(call.endpoint, call.fields);
        EXPECT_NE(reply.json().value("success"), "OK") << reply.body.toStdString();
    }
    merchant.post(
        "/buyers/saveBuyer.json",
        {{"buyerId", "0"}, {"email", "x@example.com"}, {"fullName", "X"}, {"saleId", id}});
    const SandboxSale* untouched = merchant.sandbox.state().sale(id.toLongLong());
    EXPECT_EQ(untouched->status, "pending");
    EXPECT_EQ(untouched->data, (QVariantMap{{"isClose", true}}));
    EXPECT_TRUE(merchant.sandbox.state().refunds().isEmpty());

    const QVariantMap byReference =
        merchant.post("/operations/getOperationInfo.json", {{"externalReference", "shared-ref"}})
            .json();
    EXPECT_EQ(byReference.value("saleId").toString(), ownId);
}

// A batch counts what was charged and kept: a sale voided or reversed is out, one refunded
// counts for what remains of it and one refunded whole is out. A reader bought in the shop is
// the merchant's purchase: in no batch, and no operation to look up.
TEST(SandboxOperations, ABatchCountsWhatWasChargedAndKept) {
    MerchantSession merchant;
    const struct {
        const char* how;
        const char* amount;
        const char* undo; // "void", a refund's amount, or nothing
        double kept;
    } sales[] = {
        {"cash", "100.00", "", 100},       {"chip", "50.50", "", 50.5},
        {"swipe", "30.00", "void", 0},     {"chip declined", "30.00", "", 0},
        {"swipe", "200.00", "80.00", 120}, {"chip", "40.00", "40.00", 0},
        {"cash", "25.00", "void", 0},      {"swipe", "10.00", "0.01", 9.99},
    };
    QMap<QString, QPair<qint64, int>> expected; // by payment method: cents, operations
    qint64 total = 0;
    int operations = 0;
    for (const auto& sale : sales) {
        SCOPED_TRACE(std::string(sale.how) + " " + sale.amount + " " + sale.undo);
        const QString id = merchant.sell(sale.how, sale.amount);
        const QString undo = sale.undo;
        if (undo == "void") {
            const ClientReply voided =
                QString(sale.how) == "cash" ? merchant.voidCash(id) : merchant.voidCard(id);
            EXPECT_EQ(voided.json().value("success"), "OK") << voided.body.toStdString();
        } else if (!undo.isEmpty()) {
            EXPECT_EQ(merchant.refund(id, undo).json().value("success"), "OK");
        }
        if (sale.kept > 0) {
            auto& slot = expected[QString(sale.how) == "cash" ? "cash" : "card"];
            slot.first += qRound64(sale.kept * 100);
            slot.second += 1;
            total += qRound64(sale.kept * 100);
            ++operations;
        }
    }
    const QVariantMap order = merchant.post("/sell/setOrderData.json", cardOrderFields()).json();
    ASSERT_EQ(order.value("success"), "OK");
    const QString orderId = order.value("data").toMap().value("orderId").toString();
    const SandboxSale* placed = merchant.sandbox.state().sale(orderId.toLongLong());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->batchId, 0);
    EXPECT_NE(merchant.post("/operations/getOperationInfo.json", {{"operationId", orderId}})
                  .json()
                  .value("success"),
              "OK");

    // The open batch as listed, then as its closing answers it.
    for (const char* endpoint : {"/batch/getPaymentMethods.json", "/batch/closeBatch.json"}) {
        SCOPED_TRACE(endpoint);
        const QVariantList data =
            merchant.post(endpoint, {{"installmentId", "0"}}).json().value("data").toList();
        ASSERT_EQ(data.size(), 1);
        const QVariantMap sdk = data.first().toMap().value("sdk").toMap();
        EXPECT_EQ(sdk.value("totalAmount"), QString::number(total / 100.0, 'f', 2));
        EXPECT_EQ(sdk.value("operations").toInt(), operations);
        QMap<QString, QPair<qint64, int>> methods;
        for (const QVariant& method : sdk.value("paymentMethods").toList()) {
            const QVariantMap entry = method.toMap();
            methods.insert(entry.value("paymentMethod").toString(),
                           {qRound64(entry.value("amount").toDouble() * 100),
                            entry.value("operations").toInt()});
        }
        EXPECT_EQ(methods, expected);
    }
}

// A closed batch keeps the figures it closed with: a refund made after its closing, within the
// same millisecond or later, leaves them as they were.
TEST(SandboxOperations, ARefundAfterTheClosingLeavesTheClosedBatchAsItClosed) {
    MerchantSession merchant;
    const QString id = merchant.sell("swipe", "200.00");
    merchant.closeAllBatches();
    const auto closedTotal = [&merchant] {
        const QVariantList data =
            merchant.post("/batchs/getBatchClousures.json").json().value("data").toList();
        return data.size() == 1 ? data.first().toMap().value("sdk").toMap().value("totalAmount")
                                : QVariant();
    };
    EXPECT_EQ(closedTotal(), "200.00");
    EXPECT_EQ(merchant.refund(id, "80.00").json().value("success"), "OK");
    EXPECT_EQ(closedTotal(), "200.00");
}

// A closed batch keeps the figures it closed with, in its closing's answer and in the list of
// closed batches alike, whatever its sales go through afterwards: a cash sale voided (cash is
// voided whatever its batch), a card sale refunded, a card sale's void refused (it is refunded
// once its batch is closed). A card read still "pending" at the closing is not settled by it:
// it goes on to the open batch, which its completion counts it in, or not.
TEST(SandboxOperations, AClosedBatchKeepsTheFiguresItClosedWith) {
    MerchantSession merchant;
    const QString cash = merchant.sell("cash", "95.50");
    const QString chip = merchant.sell("chip", "1000.00");
    const QString swipe = merchant.sell("swipe", "12.00");
    // Registered, their completions not sent yet.
    QStringList pending;
    for (const char* amount : {"77.00", "5.00"}) {
        const QVariantMap answer =
            merchant
                .post("/payments/savePayment.json", {{"saleInformationJson", "{}"},
                                                     {"currency", "484"},
                                                     {"totalAmount", amount},
                                                     {"paymentMethod", "card"},
                                                     {"transactionType", "emv"},
                                                     {"cardNumber", "4111111111111111"}})
                .json();
        ASSERT_EQ(answer.value("success"), "OK");
        pending << answer.value("id").toString();
    }
    const QVariantList closing = merchant.post("/batch/closeBatch.json", {{"installmentId", "0"}})
                                     .json()
                                     .value("data")
                                     .toList();
    ASSERT_EQ(closing.size(), 1);
    // Its figures as JSON text, which a failure shows as it is.
    const auto text = [](const QVariant& sdk) {
        return QJsonDocument::fromVariant(sdk).toJson(QJsonDocument::Compact).toStdString();
    };
    const std::string closed = text(closing.first().toMap().value("sdk"));
    for (const char* figure :
         {R"("operations":3)", R"("totalAmount":"1107.50")",
          R"("paymentMethods":[{"amount":"1012.00","operations":2,"paymentMethod":"card"},)"
          R"({"amount":"95.50","operations":1,"paymentMethod":"cash"}])"})
        EXPECT_NE(closed.find(figure), std::string::npos) << figure << " in " << closed;
    const auto closedNow = [&merchant, &text] {
        const QVariantList data =
            merchant.post("/batchs/getBatchClousures.json").json().value("data").toList();
        return data.size() == 1 ? text(data.first().toMap().value("sdk")) : std::string();
    };
    EXPECT_EQ(closedNow(), closed);

    const struct {
        const char* name;
        std::function<ClientReply()> then;
        const char* error; // the refusal's, or none
    } later[] = {
        {"the cash sale voided", [&] { return merchant.voidCash(cash); }, nullptr},
        {"the chip sale refunded in part", [&] { return merchant.refund(chip, "400.00"); },
         nullptr},
        {"the swipe sale's void", [&] { return merchant.voidCard(swipe); }, "BATCH_CLOSED"},
        {"the swipe sale refunded whole", [&] { return merchant.refund(swipe, "12.00"); }, nullptr},
        {"a pending sale completed",
         [&] {
             return merchant.post("/payments/operationCompletion.json",
                                  {{"operationId", pending[0]}, {"status", "1"}});
         },
         nullptr},
        {"a pending sale failed at its completion",
         [&] {
             return merchant.post("/payments/operationCompletion.json",
                                  {{"operationId", pending[1]}, {"status", "0"}});
         },
         nullptr},
    };
    for (const auto& step : later) {
        SCOPED_TRACE(step.name);
        const QVariantMap answer = step.then().json();
        if (step.error)
            EXPECT_EQ(answer.value("error"), step.error);
        else
            EXPECT_EQ(answer.value("success"), "OK");
        EXPECT_EQ(closedNow(), closed);
    }
    EXPECT_EQ(merchant.info(cash).value("canceled"), true);
    EXPECT_EQ(merchant.info(swipe).value("canceled"), false);
    // The sale completed after the closing is the open batch's; the one that failed is none.
    const QVariantList open =
        merchant.post("/batch/getPaymentMethods.json").json().value("data").toList();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first().toMap().value("sdk").toMap().value("totalAmount"), "77.00");
    EXPECT_EQ(open.first().toMap().value("sdk").toMap().value("operations").toInt(), 1);
    EXPECT_EQ(merchant.info(pending[0]).value("isClose"), false);
}

// Refunds a sale's record already holds count against what remains.
TEST(SandboxOperations, RefundsInTheSalesRecordCountAgainstWhatRemains) {
    MerchantSession merchant;
    const SandboxSale sale =
        cardSale(501, 100, "approved",
                 {{"isClose", true},
                  {"refunds", QVariantList{QVariantMap{{"refundId", 1}, {"totalAmount", 60}}}}});
    const QString id = QString::number(merchant.sandbox.state().addSale(sale).id);
    EXPECT_EQ(merchant.refund(id, "40.01").response().value("code").toInt(), 400);
    EXPECT_EQ(merchant.refund(id, "40.00").json().value("success"), "OK");
}

// The buyers saved with another merchant's sales and the vouchers of its recharges are none of
// the caller's; a voucher names a recharge the caller's merchant made.
TEST(SandboxOperations, AnotherMerchantsBuyersAndVouchersAreNoneOfTheCallers) {
    MerchantSession merchant;
    const QString otherToken = merchant.addOtherMerchant();
    const QString otherSale = QString::number(
        merchant.sandbox.state().addSale(cardSale(777, 30, "approved", {{"refillId", "R-7"}})).id);
    const QString ownSale = QString::number(
        merchant.sandbox.state().addSale(cardSale(501, 30, "approved", {{"refillId", "R-5"}})).id);
    ASSERT_EQ(merchant
                  .postAs("7701", otherToken, "/buyers/saveBuyer.json",
                          {{"buyerId", "0"},
                           {"email", "comprador@otra.example"},
                           {"fullName", "Comprador Ajeno"},
                           {"saleId", otherSale}})
                  .json()
                  .value("success"),
              "OK");
    auto buyerEmails = [&](const QString& userId, const QString& token) {
        QStringList emails;
        for (const QVariant& buyer :
             merchant.postAs(userId, token, "/buyers/getBuyers.json").json().value("data").toList())
            emails << buyer.toMap().value("email").toString();
        return emails;
    };
    EXPECT_FALSE(
        buyerEmails("17", merchant.sandbox.merchantToken()).contains("comprador@otra.example"));
    EXPECT_TRUE(buyerEmails("7701", otherToken).contains("comprador@otra.example"));

    const struct {
        const char* refillId;
        bool accepted;
    } vouchers[] = {{"R-7", false}, {"", false}, {"R-unknown", false}, {"R-5", true}};
    for (const auto& voucher : vouchers) {
        SCOPED_TRACE(voucher.refillId);
        const ClientReply reply = merchant.post(
            "/vouchers", {{"email", "ana@example.com"}, {"refillId", voucher.refillId}});
        EXPECT_EQ(reply.json().value("success") == "OK", voucher.accepted)
            << reply.body.toStdString();
        if (!voucher.accepted) {
            EXPECT_FALSE(reply.response().value("message").toString().isEmpty());
        }
    }
    EXPECT_EQ(merchant.sandbox.state().sale(otherSale.toLongLong())->data.value("receiptEmail"),
              "comprador@otra.example"); // as its buyer's receipt left it
    EXPECT_EQ(merchant.sandbox.state().sale(ownSale.toLongLong())->data.value("receiptEmail"),
              "ana@example.com");
}

// A sign-up gets a merchant of its own: it reaches none of the fixture merchant's sales, and
// that merchant none of its.
TEST(SandboxOperations, ASignUpGetsAMerchantOfItsOwn) {
    MerchantSession merchant;
    const QString fixtureSale = merchant.sell("cash", "50.00");
    const QVariantMap signedUp =
        merchant.client
            .postFields(merchant.sandbox.baseUrl() + SandboxServer::apiPath("/users/register.json"),
                        {{"email", "nueva@tienda.example"},
                         {"password", "Nueva2024"},
                         {"firstName", "Nora"},
                         {"lastName", "Vega"}},
                        merchant.sandbox.apiKey())
            .json();
    ASSERT_EQ(signedUp.value("success"), "OK");
    const QString userId = signedUp.value("userId").toString();
    const QString token = signedUp.value("token").toString();

    for (const auto& [endpoint, fields] :
         {std::pair<const char*, FormFields>{"/operations/getOperationInfo.json",
                                             {{"operationId", fixtureSale}}},
          {"/payments/annulation.json",
           {{"operationId", fixtureSale}, {"pin", ""}, {"paymentMethod", "cash"}}}}) {
        SCOPED_TRACE(endpoint);
        EXPECT_NE(merchant.postAs(userId, token, endpoint, fields).json().value("success"), "OK");
    }
    EXPECT_EQ(merchant.info(fixtureSale).value("canceled"), false);

    const QString ownSale = merchant
                                .postAs(userId, token, "/payments/savePayment.json",
                                        {{"saleInformationJson", "{}"},
                                         {"currency", "484"},
                                         {"totalAmount", "12.00"},
                                         {"paymentMethod", "cash"}})
                                .json()
                                .value("saleId")
                                .toString();
    ASSERT_FALSE(ownSale.isEmpty());
    EXPECT_EQ(
        merchant
            .postAs(userId, token, "/operations/getOperationInfo.json", {{"operationId", ownSale}})
            .json()
            .value("success"),
        "OK");
    EXPECT_NE(merchant.post("/operations/getOperationInfo.json", {{"operationId", ownSale}})
                  .json()
                  .value("success"),
              "OK");
    // Its session carries none of the names of the fixture's merchant.
    const QVariantMap settings = merchant.postAs(userId, token, "/settings/getSetting.json").json();
    EXPECT_FALSE(settings.contains("legalName"));
    EXPECT_FALSE(settings.value("currencies").toList().isEmpty());
}

// Every amount a route takes is one the sandbox keeps exactly: above zero, whole cents, and at
// most 70368744177664.00, up to which a double holds every cent. Any other is refused with
// response code 400 naming the field, and nothing is recorded; the largest goes through and
// comes back as it went in.
TEST(SandboxOperations, AmountsAreTakenOnlyWhenKeptExactly) {
    MerchantSession merchant;
    const QString largest = "70368744177664.00";
    // Sales of the largest amount, their batch closed, to refund from.
    const QString toRefund = merchant.sell("cash", largest);
    const QString toRefundByRecord = merchant.sell("cash", largest);
    ASSERT_FALSE(toRefund.isEmpty());
    ASSERT_FALSE(toRefundByRecord.isEmpty());
    merchant.closeAllBatches();
    const FormFields card{{"saleInformationJson", "{}"},
                          {"currency", "484"},
                          {"paymentMethod", "card"},
                          {"cardNumber", "4111111111111111"}};
    const struct {
        const char* road;
        const char* endpoint;
        const char* field;
        FormFields fields;
    } routes[] = {
        {"cash sale",
         "/payments/savePayment.json",
         "totalAmount",
         {{"saleInformationJson", "{}"}, {"currency", "484"}, {"paymentMethod", "cash"}}},
        {"swiped card", "/payments/savePayment.json", "totalAmount",
         card + FormFields{{"transactionType", ""}}},
        {"chip card", "/payments/savePayment.json", "totalAmount",
         card + FormFields{{"transactionType", "emv"}}},
        {"prepaid card",
         "/v1/prepaid-payments",
         "totalAmount",
         {{"saleInformationJson", "{}"}, {"cardNumber", "6011000000000004"}, {"pin", "1234"}}},
        {"refund", "/refunds/makeRefund.json", "amount", {{"operationId", toRefund}}},
        {"refund of a sale record",
         "/operations/makeRefund.json",
         "amount",
         {{"operationId", toRefundByRecord}}},
        {"refund's card tags", "/refunds/makeRefundEMVTags.json", "amount", {}},
        {"payment link",
         "/paymentButtons/10/es",
         "amount",
         {{"description", "Pedido"}, {"currency_code", "484"}, {"max_elements", "1"}}},
        {"prepaid card recharge", "/v1/refills", "amount", {{"cardNumber", "6011000000000004"}}},
        {"phone recharge",
         "/recharges/companies/movistar/recharges",
         "totalAmount",
         {{"phone", "5512345678"},
          {"currency", "484"},
          {"latitude", "0.000000"},
          {"longitude", "0.000000"}}},
        {"service payment",
         "/services-payment/services/luz/payments",
         "totalAmount",
         {{"retrievalReferenceNumber", "RRN1"},
          {"referenceId", "REF1"},
          {"customerNumber", "123"},
          {"itemId", "f-1"},
          {"feeAmount", "0.000000"},
          {"currency", "484"}}},
        {"cash-out",
         "/account/makeCashout.json",
         "amount",
         {{"fullAccountNumber", "0110599520000001234567"}}},
    };
    // 1e29 as the SDK writes it ("%.2lf").
    const QString huge = QString::asprintf("%.2f", 1e29);
    const QString refused[] = {"0",   "0.00", "-5.00", "0.001", "15.005", huge, "70368744177664.01",
                               "nan", "1e3"};
    const qsizetype sales = merchant.sandbox.state().sales().size();
    for (const auto& route : routes) {
        for (const QString& amount : refused) {
            SCOPED_TRACE(std::string(route.road) + " " + amount.toStdString());
            const ClientReply reply =
                merchant.post(route.endpoint, route.fields + FormFields{{route.field, amount}});
            EXPECT_FALSE(reply.json().contains("success")) << reply.body.toStdString();
            EXPECT_EQ(reply.response().value("code").toInt(), 400);
            EXPECT_TRUE(reply.response().value("message").toString().contains(
                QStringLiteral("\"%1\"").arg(route.field)))
                << reply.body.toStdString();
        }
    }
    EXPECT_EQ(merchant.sandbox.state().sales().size(), sales);
    EXPECT_TRUE(merchant.sandbox.state().refunds().isEmpty());

    // The largest, and six decimals of it as some requests write amounts, are taken as amounts
    // (the cash-out is refused for the balance, not for its amount).
    for (const auto& route : routes) {
        for (const QString& amount : {largest, QStringLiteral("70368744177664.000000")}) {
            SCOPED_TRACE(std::string(route.road) + " " + amount.toStdString());
            const ClientReply reply =
                merchant.post(route.endpoint, route.fields + FormFields{{route.field, amount}});
            const QString error = reply.json().value("error").toString();
            EXPECT_NE(error, "INVALID_AMOUNT") << reply.body.toStdString();
            EXPECT_NE(error, "INVALID_NUMBER") << reply.body.toStdString();
        }
    }
    // What the sandbox keeps of the largest is the amount that came in, to the cent.
    const QString sold = merchant.sell("swipe", largest);
    const QVariantMap info = merchant.info(sold);
    EXPECT_EQ(QString::asprintf("%.2f", info.value("totalAmount").toDouble()), largest);
    EXPECT_EQ(info.value("sdk").toMap().value("amount"), largest);
    const QVariantMap voided = merchant.voidCard(sold).json();
    ASSERT_EQ(voided.value("success"), "OK")
        << voided.value("response").toMap().value("message").toString().toStdString();
    EXPECT_EQ(QString::asprintf("%.2f", voided.value("sdk").toMap().value("amount").toDouble()),
              largest);
    const QString pennies = merchant.sell("cash", "0.03");
    merchant.closeAllBatches();
    EXPECT_EQ(merchant.refund(pennies, "0.01").json().value("success"), "OK");
    const QVariantMap last = merchant.refund(pennies, "0.02").json();
    EXPECT_EQ(last.value("sdk").toMap().value("remainingAmount").toDouble(), 0.0);
}

// The "sdk" object the host receives has the same keys on every road, each with the road's own
// values: how the card was read (none for cash), the status the host gets, the refund or void
// and what remains to refund.
TEST(SandboxOperations, EveryRoadGivesTheHostTheSameResultKeys) {
    const QStringList keys{"amount",      "currency",        "entry",
                           "operationId", "paymentMethod",   "reference",
                           "refundId",    "remainingAmount", "status"};
    const QVariant none = QVariant::fromValue(nullptr);
    const struct {
        const char* road;
        // The answer whose "sdk" object the host receives.
        std::function<QVariantMap(MerchantSession&)> answer;
        QVariant entry;
        const char* status;
        bool undone; // a refund or void: "refundId" names it
        double amount, remaining;
    } roads[] = {
        {"cash sale",
         [](MerchantSession& m) {
             return m
                 .post("/payments/savePayment.json", {{"saleInformationJson", "{}"},
                                                      {"currency", "484"},
                                                      {"totalAmount", "25.00"},
                                                      {"paymentMethod", "cash"}})
                 .json();
         },
         none, "approved", false, 25, 25},
        {"swiped card",
         [](MerchantSession& m) {
             return m
                 .post("/payments/savePayment.json", {{"saleInformationJson", "{}"},
                                                      {"currency", "484"},
                                                      {"totalAmount", "25.00"},
                                                      {"paymentMethod", "card"},
                                                      {"transactionType", ""},
                                                      {"cardNumber", "4111111111111111"}})
                 .json();
         },
         "swipe", "approved", false, 25, 25},
        {"chip card",
         [](MerchantSession& m) {
             return m
                 .post("/payments/savePayment.json", {{"saleInformationJson", "{}"},
                                                      {"currency", "484"},
                                                      {"totalAmount", "25.00"},
                                                      {"paymentMethod", "card"},
                                                      {"transactionType", "emv"},
                                                      {"cardNumber", "4111111111111111"}})
                 .json();
         },
         "emv", "approved", false, 25, 25},
        {"contactless card",
         [](MerchantSession& m) {
             return m
                 .post("/payments/savePayment.json", {{"saleInformationJson", "{}"},
                                                      {"currency", "484"},
                                                      {"totalAmount", "25.00"},
                                                      {"paymentMethod", "card"},
                                                      {"transactionType", "nfc_emv"},
                                                      {"cardNumber", "4111111111111111"}})
                 .json();
         },
         "nfc_emv", "approved", false, 25, 25},
        {"card void", [](MerchantSession& m) { return m.voidCard(m.sell("chip", "25.00")).json(); },
         "emv", "voided", true, 25, 0},
        {"cash void", [](MerchantSession& m) { return m.voidCash(m.sell("cash", "25.00")).json(); },
         none, "voided", true, 25, 0},
        {"refund",
         [](MerchantSession& m) {
             const QString id = m.sell("swipe", "25.00");
             m.closeAllBatches();
             return m.refund(id, "10.00").json();
         },
         "swipe", "partially_refunded", true, 10, 15},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        MerchantSession merchant;
        const QVariantMap answer = road.answer(merchant);
        ASSERT_EQ(answer.value("success"), "OK");
        const QVariantMap sdk = answer.value("sdk").toMap();
        QStringList shown = sdk.keys();
        shown.sort();
        EXPECT_EQ(shown, keys);
        EXPECT_EQ(sdk.value("entry"), road.entry);
        EXPECT_EQ(sdk.value("status"), road.status);
        EXPECT_EQ(sdk.value("currency"), "484");
        EXPECT_DOUBLE_EQ(sdk.value("amount").toDouble(), road.amount);
        EXPECT_DOUBLE_EQ(sdk.value("remainingAmount").toDouble(), road.remaining);
        if (road.undone)
            EXPECT_EQ(sdk.value("refundId"), answer.value("refundId"));
        else
            EXPECT_EQ(sdk.value("refundId"), none);
        const qint64 sale = answer.value(road.undone ? "saleId" : "id").toLongLong();
        EXPECT_EQ(sdk.value("operationId").toLongLong(), sale);
    }
}
