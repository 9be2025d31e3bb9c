/*
 * Checks how Sale::fromDictionary turns a stored sale record into a Sale, and how setJson, copy
 * and keepRegisteredAmount treat an answer. Each case builds a fresh sale from a QVariantMap and
 * reads it back through accessors, so the cases share nothing beyond what ModelTest sets up. The
 * record cases cover ids and refunds, dates, amounts and their rounding, place, lines made for
 * service payments, text fields, nested refunds, payment and buyer. Values of the wrong kind give
 * empty results, and the record is still made.
 */
#include "ModelFixture.h"

#include "model/Client.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/ServicePayment.h"
#include "model/values/Currency.h"
#include "platform/core/Values.h"
#include "session/User.h"

class SaleRecordTest : public ModelTest {};

TEST_F(SaleRecordTest, IdsAndRefundFlag) {
    // With both keys present, the sale id is "id" turned to text ("1234"), and a non-empty
    // "refundId" makes the sale a refund.
    auto sale = Sale::fromDictionary({{"refundId", "R-77"}, {"id", 1234}});
    EXPECT_EQ(sale->saleId(), "1234");
    EXPECT_TRUE(sale->isRefund());

    // An empty "refundId" counts as no refund, and with no "id" the sale id is empty.
    sale = Sale::fromDictionary({{"refundId", ""}});
    EXPECT_EQ(sale->saleId(), "");
    EXPECT_FALSE(sale->isRefund());

    // With no "id", the sale id falls back to the refund id, and the record keeps a JSON value for
    // the dictionary it came from.
    sale = Sale::fromDictionary({{"refundId", "R-77"}});
    EXPECT_EQ(sale->saleId(), "R-77");
    EXPECT_TRUE(sale->json().has_value());
}

TEST_F(SaleRecordTest, Dates) {
    // A "created" text in the form "2023-11-14 22:13:20" gives the date and wins over the 1.0
    // timestamp; "createdDate" gives midnight of that day.
    auto sale = Sale::fromDictionary({{"created", "2023-11-14 22:13:20"},
                                      {"dateTimeTimestamp", 1.0},
                                      {"createdDate", "2023-11-14"}});
    EXPECT_EQ(sale->date(), QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20)));
    EXPECT_EQ(sale->creationDate(), QDateTime(QDate(2023, 11, 14), QTime(0, 0)));

    // A "created" text in another form is not used, so the date comes from "dateTimeTimestamp"
    // read as milliseconds since the epoch. A "createdDate" that is not a date leaves the creation
    // date invalid.
    sale = Sale::fromDictionary({{"created", "14/11/2023"},
                                 {"dateTimeTimestamp", qint64(1700000000000)},
                                 {"createdDate", "yesterday"}});
    EXPECT_EQ(sale->date().toMSecsSinceEpoch(), qint64(1700000000000));
    EXPECT_FALSE(sale->creationDate().isValid());
}

TEST_F(SaleRecordTest, AmountsAndSubtotal) {
    // taxableAmount() reads the "taxAmount" key (16), not "taxableAmount" (100), and the subtotal
    // is total less tax less tip: 116 - 16 - 10 = 90.
    auto sale = Sale::fromDictionary(
        {{"totalAmount", 116}, {"taxableAmount", 100}, {"taxAmount", 16}, {"tipAmount", 10}});
    EXPECT_EQ(sale->taxableAmount()->doubleValue(), 16.00);
    EXPECT_EQ(sale->tipAmount()->doubleValue(), 10.00);
    EXPECT_EQ(sale->subtotal()->doubleValue(), 90.00);

    // With no "taxAmount", the "taxableAmount" key stands in as the tax, so the subtotal is 116 -
    // 100 = 16.
    sale = Sale::fromDictionary({{"totalAmount", 116}, {"taxableAmount", 100}});
    EXPECT_EQ(sale->subtotal()->doubleValue(), 16.00);

    // The tax is rounded to cents (16.456 to 16.46) while the discount keeps every decimal
    // (3.333).
    sale = Sale::fromDictionary({{"taxAmount", 16.456}, {"discountAmount", 3.333}});
    EXPECT_EQ(sale->taxableAmount()->amountNumber().toDouble(), 16.46);
    EXPECT_EQ(sale->discountAmount()->amountNumber().toDouble(), 3.333);
}

// The record's tax, taxable and tip amounts round to cents as its tax lines do: halves away from
// zero on the decimal value (printing the double would give 2.67, 1.00 and 0.12).
TEST_F(SaleRecordTest, AmountsRoundAsTheTaxLines) {
    const QVariantList lines{QVariantMap{{"name", "IVA"}, {"amount", "2.675"}}};
    auto sale =
        Sale::fromDictionary({{"taxAmount", "2.675"}, {"tipAmount", 1.005}, {"taxes", lines}});
    EXPECT_EQ(sale->taxableAmount()->amountNumber().toString(), "2.68");
    EXPECT_EQ(sale->taxes().front()->amount()->amountNumber().toString(), "2.68");
    EXPECT_EQ(sale->tipAmount()->amountNumber().toString(), "1.01");
    // Only "taxableAmount" is given here, and 0.125 rounds up to 0.13 in the same way.
    sale = Sale::fromDictionary({{"taxableAmount", 0.125}});
    EXPECT_EQ(sale->taxableAmount()->amountNumber().toString(), "0.13");
}

TEST_F(SaleRecordTest, PlaceOfTheSale) {
    // Both coordinates at zero mean no place was recorded.
    EXPECT_FALSE(
        Sale::fromDictionary({{"latitude", 0}, {"longitude", 0}})->locationCoordinates().isValid());
    const auto sale = Sale::fromDictionary({{"latitude", 19.4326}, {"longitude", 0}});
    // One coordinate at zero still gives a place; the latitude matches 19.4326 only after a pass
    // through float, so it is held at float precision.
    EXPECT_EQ(sale->locationCoordinates().latitude, double(19.4326f));
    EXPECT_EQ(sale->locationCoordinates().longitude, 0.0);
    // A latitude without a longitude gives no valid place.
    EXPECT_FALSE(Sale::fromDictionary({{"latitude", 19.4326}})->locationCoordinates().isValid());
}

TEST_F(SaleRecordTest, LinesFromAlternativePayments) {
    // A SERVICE sale with an empty item list gets one line made for it: the product is named "Pago
    // " and the company name, priced at the total, and the subtotal follows that line.
    auto sale = Sale::fromDictionary({{"items", QVariantList()},
                                      {"type", "SERVICE"},
                                      {"service", QVariantMap{{"companyName", "Luz"}}},
                                      {"totalAmount", 250}});
    ASSERT_EQ(sale->items().size(), 1u);
    const auto& line = *sale->items().front();
    EXPECT_EQ(line.product()->name(), "Pago Luz");
    EXPECT_EQ(line.product()->price()->doubleValue(), 250.00);
    EXPECT_EQ(line.totalAmount()->doubleValue(), 250.00);
    EXPECT_EQ(sale->subtotal()->doubleValue(), 250.00);

    // A RECHARGE sale gets no made-up line; its details stay reachable through recharge().
    sale = Sale::fromDictionary({{"type", "RECHARGE"},
                                 {"recharge", QVariantMap{{"companyName", "Tel"}}},
                                 {"totalAmount", 50}});
    EXPECT_TRUE(sale->items().empty());
    EXPECT_TRUE(sale->recharge() != nullptr);
}

TEST_F(SaleRecordTest, TextFieldsAndSeller) {
    // The batch closure number is read from the "bachClosureNumber" key as written. An empty
    // "referenceSaleId" falls back to "referenceOperationId" as text, "userName" becomes the first
    // name of a user with an empty id, and numbers such as 77 come back as text.
    auto sale = Sale::fromDictionary({{"bachClosureNumber", "12"},
                                      {"referenceSaleId", ""},
                                      {"referenceOperationId", 998},
                                      {"userName", "Ana"},
                                      {"currency", "ARS"},
                                      {"email", "a@b.c"},
                                      {"operationCode", "OP"},
                                      {"externalReceipt", 77}});
    EXPECT_EQ(sale->batchClosureNumber().toLongLong(), 12);
    EXPECT_EQ(sale->referenceSaleIdentifier(), std::optional<QString>("998"));
    ASSERT_TRUE(sale->user());
    EXPECT_EQ(sale->user()->userId(), "");
    EXPECT_EQ(sale->user()->firstName(), "Ana");
    EXPECT_EQ(sale->currencyCode(), "ARS");
    EXPECT_EQ(sale->currency()->code(), "ARS");
    EXPECT_EQ(sale->email(), std::optional<QString>("a@b.c"));
    EXPECT_EQ(sale->operationCode(), std::optional<QString>("OP"));
    EXPECT_EQ(sale->externalReceipt(), std::optional<QString>("77"));

    // A "batchClosureNumber" key is not read, so the number is 0. With neither reference key the
    // reference is an empty string rather than none, while a missing "email" is none.
    sale = Sale::fromDictionary({{"batchClosureNumber", 5}});
    EXPECT_EQ(sale->batchClosureNumber().toLongLong(), 0);
    EXPECT_EQ(sale->referenceSaleIdentifier(), std::optional<QString>(""));
    EXPECT_FALSE(sale->email());
}

TEST_F(SaleRecordTest, NestedRefundsPaymentAndBuyer) {
    const QVariantMap inner{{"refundId", "R2"}};
    const QVariantMap first{{"id", 1}, {"refunds", QVariantList{inner}}};
    const QVariantMap second{{"id", 2}};
    // Each map in "refunds" is read as a whole Sale, its own refunds included, in list order; the
    // inner one falls back to "R2" for its id.
    auto sale = Sale::fromDictionary({{"id", 10},
                                      {"refunds", QVariantList{first, second}},
                                      {"payment", QVariantMap{{"paymentMethodId", "7"},
                                                              {"method", "card"},
                                                              {"cardNumber", "411111XXXXXX1111"},
                                                              {"last4Numbers", "1111"}}},
                                      {"qr", QVariantMap{{"customerName", "Qr Buyer"}}}});
    ASSERT_TRUE(sale->refunds());
    ASSERT_EQ(sale->refunds()->size(), 2u);
    ASSERT_TRUE(sale->refunds()->at(0)->refunds());
    EXPECT_EQ(sale->refunds()->at(0)->refunds()->at(0)->saleId(), "R2");
    EXPECT_EQ(sale->refunds()->at(1)->saleId(), "2");
    // "paymentMethodId" fills the installment id and "method" the method name, and the card fields
    // come from the same "payment" map. With no "buyer", the QR "customerName" names the client.
    EXPECT_EQ(sale->installmentId(), "7");
    EXPECT_EQ(sale->paymentMethodName(), "card");
    ASSERT_TRUE(sale->creditCard());
    EXPECT_EQ(sale->creditCard()->number(), "411111XXXXXX1111");
    EXPECT_EQ(sale->creditCard()->numberLast4(), "1111");
    ASSERT_TRUE(sale->client());
    EXPECT_EQ(sale->client()->fullName(), "Qr Buyer");

    // A numeric method id comes back as "3"; with no "method" the name is a null string, not an
    // empty one.
    sale = Sale::fromDictionary({{"payment", QVariantMap{{"paymentMethodId", 3}}}});
    EXPECT_TRUE(sale->paymentMethodName().isNull());
    EXPECT_EQ(sale->installmentId(), "3");

    // An issuer image URL on its own is enough to create a card that holds it.
    sale = Sale::fromDictionary({{"issuerImageUrl", "https://img/bank.png"}});
    ASSERT_TRUE(sale->creditCard());
    EXPECT_EQ(sale->creditCard()->bankImageURL(), "https://img/bank.png");
}

TEST_F(SaleRecordTest, UnexpectedKindsAreIgnored) {
    // Every key holds the wrong kind of value: a text buyer, a number for payment, text for items,
    // refunds that are not maps, a null discounts entry and a map for taxes.
    const auto sale = Sale::fromDictionary({{"buyer", "text"},
                                            {"payment", 5},
                                            {"items", "x"},
                                            {"refunds", QVariantList{1, "two"}},
                                            {"discounts", QVariant::fromValue(nullptr)},
                                            {"taxes", QVariantMap()}});
    ASSERT_TRUE(sale);
    EXPECT_TRUE(sale->items().empty());
    // Refunds is a present but empty list, since entries that are not maps are dropped.
    EXPECT_TRUE(sale->refunds()->empty());
}

// A "buyer" counts when it holds an object. Missing, JSON null or another kind of value leaves
// the client as it was: on an answer given to setJson, in the full copy and in a record (where
// the QR payer's name then stands in, unless the buyer is there but not an object).
TEST_F(SaleRecordTest, BuyerEntryGivesTheClient) {
    struct Case {
        const char* what;
        QVariant buyer;                // invalid: no "buyer" key
        std::optional<QString> client; // the new client's full name; none: the earlier one stays
        std::optional<QString> recordClient; // the record's client; none: no client
    };
    const Case cases[] = {
        {"absent", QVariant(), std::nullopt, "Qr Payer"},
        {"JSON null", Values::jsonNull(), std::nullopt, "Qr Payer"},
        {"text", "Ana", std::nullopt, std::nullopt},
        {"object", QVariantMap{{"fullName", "Ana"}}, "Ana", "Ana"},
        {"empty object", QVariantMap(), "", ""},
    };
    // Each case runs three paths on one dictionary: setJson on a sale that already holds a client,
    // copy() of that sale, and fromDictionary with a QR payer added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVariantMap json{{"id", 5}};
        if (c.buyer.isValid())
            json.insert("buyer", c.buyer);
        // A client named "Earlier" shows whether setJson kept the old client or made a new one.
        auto earlier = Client::init();
        earlier->setFullName("Earlier");
        const QString expected = c.client.value_or("Earlier");

        auto sale = Sale::init();
        sale->setClient(earlier);
        // A buyer object replaces the client with a new one whose country is "MX"; any other buyer
        // value leaves the same earlier object in place.
        sale->setJson(json);
        ASSERT_TRUE(sale->client());
        EXPECT_EQ(sale->client()->fullName(), expected);
        if (c.client)
            EXPECT_EQ(sale->client()->country()->code(), "MX");
        else
            EXPECT_EQ(sale->client(), earlier);

        // The client is set back to the earlier one before copying. The copy's name still matches
        // a buyer object when there is one, so copy() rebuilds the client from the stored answer;
        // otherwise it is a separate object named "Earlier".
        sale->setClient(earlier);
        const auto copy = sale->copy();
        ASSERT_TRUE(copy->client());
        EXPECT_EQ(copy->client()->fullName(), expected);
        EXPECT_NE(copy->client(), earlier);

        // The QR payer names the client only when "buyer" is absent or null. A text buyer leaves
        // no client, and a buyer object, even an empty one, wins over it.
        json.insert("qr", QVariantMap{{"customerName", "Qr Payer"}});
        const auto record = Sale::fromDictionary(json);
        if (c.recordClient) {
            ASSERT_TRUE(record->client());
            EXPECT_EQ(record->client()->fullName(), *c.recordClient);
        } else {
            EXPECT_FALSE(record->client());
        }
    }
}

// What an approving answer says was registered becomes the real amount; an answer that says
// no amount, or no sound one, leaves the one before.
TEST_F(SaleRecordTest, TheRegisteredAmountOfAnApprovingAnswer) {
    const struct {
        const char* what;
        QVariantMap answer;
        QString realAmount;
    } cases[] = {
        {"total", {{"totalAmount", 270}}, "270.00"},
        {"total before the host's",
         {{"totalAmount", 270.5}, {"sdk", QVariantMap{{"amount", "1"}}}},
         "270.50"},
        {"host's text", {{"sdk", QVariantMap{{"amount", "360.00"}}}}, "360.00"},
        {"null total, host's number",
         {{"totalAmount", Values::jsonNull()}, {"sdk", QVariantMap{{"amount", 27}}}},
         "27.00"},
        {"none", {{"id", 5}}, "kept"},
        {"not an amount", {{"sdk", QVariantMap{{"amount", "n/a"}}}}, "kept"},
        {"negative", {{"totalAmount", -3}}, "kept"},
        {"a yes", {{"totalAmount", true}}, "kept"},
        {"host's not an object", {{"sdk", "270"}}, "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sale sale;
        // Presetting "kept" makes it visible when an answer changes nothing.
        sale.setRealAmount("kept");
        // "totalAmount" is tried first, then "sdk"."amount" as a number or numeric text. The value
        // found is written with two decimals, so 270.5 gives "270.50". A null total falls through
        // to the sdk amount. A negative number, a boolean, text that is not a number or an "sdk"
        // that is not a map leaves the amount as it was.
        sale.keepRegisteredAmount(c.answer);
        EXPECT_EQ(sale.realAmount(), c.realAmount);
    }
}
