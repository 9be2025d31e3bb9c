/*
 * Runs the sale registration, refund, void and prepaid-card operations of the API client against
 * the sandbox and checks the one request each of them sends. Each Case in the table pairs a call
 * with its transport kind and the expected method, path, delegate function code and form fields.
 * The shared fixture's run() performs the call and compares what the sandbox recorded. The
 * expected field lists are built from shared pieces (registration fields, card and reader fields,
 * chip fields, coordinates), so a change to one piece affects every case built on it.
 */
#include "EndpointCatalog.h"

// The cases name only the parts of a request they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The json: prefix makes valueMatches parse both sides, so key order and spacing in the sent text
// do not matter. The figures agree with each other: one item line of 2 at 50.00 gives 100.00, the
// 10.00 tip brings the sale total to 110.00, and 110.00 is the totalAmount that registration and
// void forms carry, while refunds send 100.00.
const QString registrationJson = QStringLiteral(
    R"(json:{"totalAmount":"110.00","isPaid":"false","tipAmount":"10.00","discountAmount":"0.00",)"
    R"("items":[{"isCustomAmount":false,"productId":"7","productName":"Cafe",)"
    R"("productDescription":"","productPrice":"50.00","imageKeyForUpload":"","quantity":"2",)"
    R"("taxes":[{"name":"","amount":"0"}],"discountAmount":"0.00",)"
    R"("productBackgroundColor":"FF0000","totalAmount":"100.00"}],)"
    R"("discounts":[{"discountId":"3","discountName":"Promo","discountPercentage":"0.10",)"
    R"("discountAmount":"0.00"}],"taxes":[{"name":"IVA","amount":"0.0000"}]})");

// The prepaid form: unit price without tax, line total with tax less discount, tax amounts
// always with four decimals.
const QString prepaidJson =
    QString(registrationJson)
        .replace(QStringLiteral(R"("amount":"0"})"), QStringLiteral(R"("amount":"0.0000"})"));

// The card and reader fields a payment, card refund and void carry for cardSale().
Pairs cardFields(const QString& type) {
    // Only transactionType varies between cases. Every other value is fixed card and reader data
    // that cardSale() must put on the sale, and each is compared as exact text.
    return {{"cardNumber", "4111111111111111"},
            {"expireDate", "2512"},
            {"cardHolderName", "ANA GOMEZ"},
            {"securityCode", "123"},
            {"holderIdentificationType", "DNI"},
            {"holderIdentificationNumber", "30111222"},
            {"ksn", "FFFF9876543210E00001"},
            {"track2data", "T2ENC"},
            {"batteryCharge", "1.00"},
            {"serviceCode", "201"},
            {"serialNumber", "SN1"},
            {"fullSerialNumber", "FULLSN1"},
            {"isFallback", "0"},
            {"transactionType", type},
            {"selectedReader", "dspread"}};
}

// Appended to card sales, refunds and voids. The two JSON-looking values have no json: prefix, so
// they are compared as plain text and the sent serialization must match them character for
// character.
const Pairs chipData{{"pinBlock", "PB01"},
                     {"pinKsn", "PK01"},
                     {"emvTags", R"({"9F02":"000000011000"})"},
                     {"emvApp", R"({"label":"VISA"})"}};

// Coordinates, written with six decimals, that the forms built from these sample sales must carry.
// They are appended to registrations, card refunds, card voids, the refund without card and the
// prepaid payment.
const Pairs noFix{{"latitude", "-180.000000"}, {"longitude", "-180.000000"}};

} // namespace

// Cases run in table order, and each one starts from a cleared request record, so only sandbox
// state such as the recorded sales carries from one case to the next.
TEST_F(EndpointCatalogTest, SalesRefundsVoidsAndPrepaidCardsSendTheirRequests) {
    // Seven distinct recorded sale ids, one for each refund or void case, so each of those cases
    // works on a sale of its own.
    const QString saleA = recordedSaleId(), saleB = recordedSaleId(), saleC = recordedSaleId(),
                  saleD = recordedSaleId(), saleE = recordedSaleId(), saleF = recordedSaleId(),
                  saleG = recordedSaleId();
    // The recharge whose voucher is sent.
    sandbox.state().sale(recordedSaleId().toLongLong())->data.insert("refillId", "r-1");
    // Short copies of the fixture's user id and token; the case lambdas and the expected lists
    // capture them by reference.
    const QString U = userId, T = token;
    // The id defaults to empty for the registration cases, which name no existing sale.
    auto card = [](QString type, QString id = {}) { return cardSale(type, id); };
    // Every savePayment form of the sample sale carries these fields. Cash adds only
    // paymentMethod, while card registrations add the card, chip and card-only fields.
    const Pairs registration = Pairs{{"userId", U},
                                     {"token", T},
                                     {"saleInformationJson", registrationJson},
                                     {"currency", "032"},
                                     {"totalAmount", "110.00"},
                                     {"installmentId", "plan-3"},
                                     {"channel", "pos"},
                                     {"externalReference", "REF-9"}} +
                               noFix;
    // Card registrations send the currency twice, as currency and currencyCode, and send the count
    // 3 beside the installmentId plan. Empty values such as fallbackCondition must still arrive as
    // fields, because the comparison requires every listed name.
    auto cardRegistration = [&](const QString& type) {
        return registration + cardFields(type) + chipData +
               Pairs{{"paymentMethod", "card"}, {"currencyCode", "032"},
                     {"installments", "3"},     {"invoiceTotalAmount", "0.00"},
                     {"taxableAmount", "0.00"}, {"isTaxRefund", "0"},
                     {"invoiceNumber", "F-1"},  {"pinOfflineInserted", "0"},
                     {"forceTransaction", "0"}, {"fallbackCondition", ""},
                     {"transactionToken", ""},  {"applicationLabel", "VISA CREDITO"}};
    };
    // Refunds name the sale twice, as saleId and operationId, and send 100.00, which is the item
    // total without the 10.00 tip.
    auto cardRefund = [&](const QString& type, const QString& id) {
        return with({{"saleId", id},
                     {"operationId", id},
                     {"amount", "100.00"},
                     {"currency", "032"},
                     {"currencyCode", "032"},
                     {"pinOfflineInserted", "0"}}) +
               noFix + cardFields(type) + chipData;
    };
    // Voids send the full 110.00 total, tip included, plus the installment data, but no
    // operationId and no refund amount.
    auto cardVoid = [&](const QString& type, const QString& id) {
        return with({{"saleId", id},
                     {"totalAmount", "110.00"},
                     {"currency", "032"},
                     {"installmentId", "plan-3"},
                     {"installments", "3"},
                     {"invoiceTotalAmount", "0.00"},
                     {"taxableAmount", "0.00"},
                     {"isTaxRefund", "0"},
                     {"invoiceNumber", "F-1"},
                     {"pinOfflineInserted", "0"}}) +
               noFix + cardFields(type) + chipData;
    };
    auto cashSale = sampleSale();
    // This sale is refundable without a card under saleC, so its expected refund form has no card
    // or chip fields and sends NO_CARD as the transaction type.
    auto noCardRefund = sampleSale();
    noCardRefund->setSaleId(saleC);
    noCardRefund->setCanRefundWithoutCard(true);
    // The synchronous cases' requests, read from their sales here on the main thread.
    const SaleOperationRequest chipSale =
        APIController::saleOperationRequest(*card("emv"), TrxType::Sale, U, T);
    // run() passes these prebuilt requests to sendSaleOperation on its worker thread. The lambdas
    // capture them by reference, so they must stay alive until the loop below ends.
    const SaleOperationRequest peiRefund =
        APIController::saleOperationRequest(*card("pei", saleB), TrxType::Refund, U, T);
    const SaleOperationRequest walletVoid =
        APIController::saleOperationRequest(*card("WALLET", saleE), TrxType::Annulment, U, T);

    // Entries are positional: name, kind, call, block (empty here), method, path, delegate code,
    // fields. Synchronous entries use code 0 because no delegate callback is checked against it.
    const QList<Case> cases{
        // ---- sale registration, refunds and voids
        {"cash sale",
         Kind::Delegate,
         [&](APIController& c) { return c.registerSale(*cashSale, U, T); },
         {},
         "POST",
         "/payments/savePayment.json",
         53,
         registration + Pairs{{"paymentMethod", "cash"}}},
        {"swiped card sale",
         Kind::Delegate,
         [&](APIController& c) { return c.registerSale(*card(""), U, T); },
         {},
         "POST",
         "/payments/savePayment.json",
         53,
         cardRegistration("")},
        {"wallet card sale",
         Kind::Delegate,
         [&](APIController& c) { return c.registerSale(*card("WALLET"), U, T); },
         {},
         "POST",
         "/payments/savePayment.json",
         53,
         cardRegistration("WALLET")},
        {"chip card sale",
         Kind::Synchronous,
         [&](APIController& c) { return c.sendSaleOperation(chipSale); },
         {},
         "POST",
         "/payments/savePayment.json",
         0,
         cardRegistration("emv")},
        {"typed card refund",
         Kind::Delegate,
         [&](APIController& c) { return c.makeRefundForSale(*card("manual", saleA), U, T); },
         {},
         "POST",
         "/refunds/makeRefund.json",
         46,
         cardRefund("manual", saleA)},
        {"pei card refund",
         Kind::Synchronous,
         [&](APIController& c) { return c.sendSaleOperation(peiRefund); },
         {},
         "POST",
         "/refunds/makeRefund.json",
         0,
         cardRefund("pei", saleB)},
        {"refund without card",
         Kind::Delegate,
         [&](APIController& c) { return c.makeRefundForSale(*noCardRefund, U, T); },
         {},
         "POST",
         "/refunds/makeRefund.json",
         46,
         with({{"operationId", saleC},
               {"amount", "100.00"},
               {"isFallback", "0"},
               {"transactionType", "NO_CARD"},
               {"refundWithoutCard", "1"}}) +
             noFix},
        {"prepaid card void",
         Kind::Delegate,
         [&](APIController& c) { return c.makeAnnulationForSale(*card("prepaid", saleD), U, T); },
         {},
         "POST",
         "/operations/makeAnnulation.json",
         45,
         cardVoid("prepaid", saleD)},
        {"wallet card void",
         Kind::Synchronous,
         [&](APIController& c) { return c.sendSaleOperation(walletVoid); },
         {},
         "POST",
         "/operations/makeAnnulation.json",
         0,
         cardVoid("WALLET", saleE)},
        {"cash void",
         Kind::Delegate,
         [&](APIController& c) {
             // This call answers only through the delegate, so the lambda returns no bytes, as
             // run() requires of delegate cases.
             c.cancelOperationWithId(saleF, U, T, "", "cash");
             return std::nullopt;
         },
         {},
         "POST",
         "/payments/annulation.json",
         45,
         with({{"operationId", saleF}, {"pin", ""}, {"paymentMethod", "cash"}})},
        {"partial refund",
         Kind::Delegate,
         [&](APIController& c) {
             // The inputs have mixed types and all go out as text. The numeric sale id becomes
             // operationId, currency is renamed currencyCode, and the double -34.6 is written
             // without padding. The amount 12.345 must arrive rounded to two decimals as 12.35.
             c.makePartialRefundForSale({{"saleId", saleG.toLongLong()},
                                         {"currency", "032"},
                                         {"latitude", -34.6},
                                         {"longitude", "-58.38"}},
                                        12.345, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/operations/makeRefund.json",
         49,
         with({{"operationId", saleG},
               {"currencyCode", "032"},
               {"amount", "12.35"},
               {"latitude", "-34.6"},
               {"longitude", "-58.38"}})},
        {"refund chip tags",
         Kind::Delegate,
         [&](APIController& c) {
             // 1234567.89 must come back with two decimals and without grouping or exponent;
             // userId and token are the only other fields.
             c.makeRefundEMVTagsForUserId(U, T, 1234567.89);
             return std::nullopt;
         },
         {},
         "POST",
         "/refunds/makeRefundEMVTags.json",
         47,
         with({{"amount", "1234567.89"}})},

        // ---- prepaid cards
        {"prepaid payment",
         Kind::Delegate,
         [&](APIController& c) {
             auto sale = sampleSale();
             // With this subtotal and no tip, the embedded JSON total is 1234567.89 and its tip is
             // 0.00. The form's own totalAmount has six decimals, 1234567.890000. The form carries
             // the token but no userId.
             sale->setSubtotal(Amount::initWithDouble(1234567.89));
             sale->setTipPercentage(0);
             c.payWithPrepaidCard("6011000000000004", "4321", *sale, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/v1/prepaid-payments",
         53,
         Pairs{{"cardNumber", "6011000000000004"},
               {"pin", "4321"},
               {"token", T},
               {"saleInformationJson",
                QString(prepaidJson)
                    .replace(R"("totalAmount":"110.00","isPaid")",
                             R"("totalAmount":"1234567.89","isPaid")")
                    .replace(R"("tipAmount":"10.00")", R"("tipAmount":"0.00")")},
               {"currency", "032"},
               {"totalAmount", "1234567.890000"}} +
             noFix},
        {"prepaid recharge",
         Kind::Delegate,
         [&](APIController& c) {
             // The integer 50 must be sent as 50.000000, and the form holds only the token, card
             // number and amount.
             c.rechargeAmount(50, "6011000000000004", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/v1/refills",
         105,
         {{"token", T}, {"cardNumber", "6011000000000004"}, {"amount", "50.000000"}}},
        {"recharge voucher",
         Kind::Delegate,
         [&](APIController& c) {
             // The address is sent exactly as passed, surrounding spaces included. r-1 is the
             // refill id stored on a recorded sale at the top of this test.
             c.sendRechargeReceiptToEmail(" ana@example.com ", "r-1", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/vouchers",
         106,
         {{"token", T}, {"email", " ana@example.com "}, {"refillId", "r-1"}}},
    };

    // A failing ASSERT inside run() leaves only that case, so the remaining cases still run.
    for (const Case& c : cases)
        run(c);
}
