/*
 * Checks the requests sent by the installment, bank, issuer and promotion lookups. It also checks
 * static block-style payment and account calls and the payment-button calls. It uses the same Case
 * table and run loop as the other catalog tests. Block entries call a static method with ok and
 * fail callbacks, and several call ok only when the parsed result passes a check. Some Block
 * entries also compare a raw body and headers, which sit in the entry's later fields.
 */
#include "EndpointCatalog.h"

// The cases name only the parts of a request they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

TEST_F(EndpointCatalogTest, InstallmentsBlockCallsAndPaymentButtonsSendTheirRequests) {
    // The id of a sale that is already recorded. The operation-lookup case sends it as both saleId
    // and operationId.
    const QString saleA = recordedSaleId();
    const QString U = userId, T = token;
    // Short wrapper around the fixture's cardSale, so the cases can leave the id out.
    auto card = [](QString type, QString id = {}) { return cardSale(type, id); };
    // Built once, outside the lambdas, and then given the two-digit card number "45". This shows
    // how a number shorter than a BIN is sent.
    auto lookup = card("", "");
    lookup->creditCard()->setNumber("45");

    // Entries use the same field order as the other catalog tests. Block entries leave the first
    // lambda slot empty.
    const QList<Case> cases{
        // ---- installments, banks, issuers, promotions
        {"installments of an amount",
         Kind::Delegate,
         [&](APIController& c) {
             // The amount 1234.5 is expected as total "1234.50", two decimals.
             c.getInstallmentsWithUserId(U, T, 1234.5);
             return std::nullopt;
         },
         {},
         "POST",
         "/installments/getInstallments.json",
         60,
         with({{"total", "1234.50"}})},
        {"banks",
         Kind::Delegate,
         [&](APIController& c) {
             c.getBanksWithUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/banks/getBanks.json",
         61,
         user()},
        {"installments by issuer",
         Kind::Delegate,
         [&](APIController& c) {
             c.getInstallmentsForCard("Visa", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/installments/getInformationByCard.json",
         62,
         with({{"issuerName", "Visa"}})},
        {"installments by bank",
         Kind::Delegate,
         [&](APIController& c) {
             c.getInstallmentsForBank("Galicia", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/installments/getInformationByBank.json",
         63,
         with({{"bankName", "Galicia"}})},
        {"promotion of a sale",
         Kind::Delegate,
         [&](APIController& c) {
             // The reader fields expected below come from the card sale. The subtotal is set to
             // 99.999 before the promotion request.
             auto sale = card("emv");
             sale->setSubtotal(Amount::initWithDouble(99.999));
             c.getPromotionForSale(*sale, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/getpromotion",
         64,
         with({{"bin", "411111"},
               {"track2data", "T2ENC"},
               {"ksn", "FFFF9876543210E00001"},
               {"serialNumber", "SN1"},
               {"fullSerialNumber", "FULLSN1"},
               {"selectedReader", "dspread"},
               {"amount", "100.00"}})},
        {"installments of a short card number",
         Kind::Delegate,
         [&](APIController& c) {
             // The number "45" is sent whole as bin "45", and the sale's amount goes under total
             // rather than amount.
             c.getInstallmentsForSale(*lookup, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/installments/getInstallments.json",
         64,
         with({{"bin", "45"},
               {"track2data", "T2ENC"},
               {"ksn", "FFFF9876543210E00001"},
               {"serialNumber", "SN1"},
               {"fullSerialNumber", "FULLSN1"},
               {"selectedReader", "dspread"},
               {"total", "100.00"}})},
        {"installments of a BIN",
         Kind::Delegate,
         [&](APIController& c) {
             // Traced: "1234567" is cut to its first six characters, "123456". 1999 becomes
             // "1999.00", and std::nullopt becomes an empty from pair.
             c.getInstallmentsForBin("1234567", U, T, 1999, std::nullopt);
             return std::nullopt;
         },
         {},
         "POST",
         "/installments/getInstallments.json",
         64,
         with({{"bin", "123456"}, {"total", "1999.00"}, {"from", ""}})},
        {"issuers",
         Kind::Delegate,
         [&](APIController& c) {
             c.getIssuersWithUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/issuers/getIssuers.json",
         65,
         user()},

        // ---- block-style payment and account calls, payment buttons
        {"currency conversion check",
         Kind::Block,
         {},
         [&](auto ok, auto fail) {
             // Expected as a JSON body, not form pairs, with userId filled in from the fixture
             // user through arg. The JSON Content-Type and X-Authentication-Token headers are
             // checked as well.
             APIController::dccVerificationForCardEncryptedData(
                 "ENC", "KSN1", "chip", "6", "411111", 10.5, 0, 1, "SN1",
                 [ok](const Response&) { ok(); }, fail);
         },
         "POST",
         "/payments/dcc-verify",
         0,
         {},
         {},
         {},
         QString(R"({"entryMode":"chip","installments":"1",)"
                 R"("amount":{"total":"10.500000","vat":"0.000000","tip":"1.000000"},)"
                 R"("cardData":{"ksn":"KSN1","encryptedData":"ENC","bin":"411111"},)"
                 R"("reader":{"serialNumber":"SN1"},"userId":"%1"})")
             .arg(U),
         {{"Content-Type", "application/json"}, {"X-Authentication-Token", T}}},
        {"operation by identifier",
         Kind::Block,
         {},
         [&](auto ok, auto fail) {
             // Static lookup by id alone. The expected form carries the id twice and a multipart
             // header with a fixed boundary.
             APIController::getOperationWithIdentifier(
                 saleA, [ok](const Response&) { ok(); }, fail);
         },
         "POST",
         "/sales/getSaleRecord.json",
         0,
         with({{"saleId", saleA}, {"operationId", saleA}}),
         {},
         {},
         {},
         {{"Content-Type", "multipart/form-data; boundary=0xKhTmLbOuNdArY"}}},
        {"taxes",
         Kind::Block,
         {},
         [&](auto ok, auto fail) {
             // ok is called only when the parsed list holds exactly one tax. Any other count
             // leaves the case without an ok.
             APIController::getMultipleTaxesOnCompletion(
                 [ok](const TaxList& taxes) {
                     if (taxes.size() == 1)
                         ok();
                 },
                 fail);
         },
         "GET",
         "/taxes",
         0,
         {},
         {},
         {},
         {},
         {{"X-Authentication-Token", T}}},
        {"sale in one call",
         Kind::Block,
         {},
         [&](auto ok, auto fail) {
             auto sale = sampleSale();
             // The sale carries a stale token in its custom data. The request must still send the
             // fixture token T under token.
             sale->setCustomDataValue("token", "stale");
             APIController::performSale(
                 *sale,
                 [ok](SalePtr registered) {
                     // ok only when a sale comes back and it has a non-empty saleId.
                     if (registered && !registered->saleId().isEmpty())
                         ok();
                 },
                 fail);
         },
         "POST",
         "/payments/savePayment.json",
         0,
         Pairs{{"userId", U}, {"token", T}, {"paymentMethod", "cash"}, {"totalAmount", "110.00"}},
         {},
         {},
         {},
         {},
         true},
        {"bank account status",
         Kind::Block,
         {},
         [&](auto ok, auto fail) {
             APIController::getAccountCBUStatus(
                 [ok](const QVariantMap& json) {
                     // ok only when the parsed map has a cbuStatus key.
                     if (json.contains("cbuStatus"))
                         ok();
                 },
                 fail);
         },
         "GET",
         "/account/cbu",
         0,
         {},
         user()},
        {"bank account link",
         Kind::Block,
         {},
         [&](auto ok, auto fail) {
             // PUT with the second argument sent verbatim as the body. The expected Content-Type
             // is multipart with its own boundary.
             APIController::linkCBUOrAlias(
                 "mi.alias", R"({"bankAccount":{"alias":"mi.alias"}})",
                 [ok](const Response&) { ok(); }, fail);
         },
         "PUT",
         "/account/bank-account",
         0,
         {},
         {},
         {},
         R"({"bankAccount":{"alias":"mi.alias"}})",
         {{"Content-Type", "multipart/form-data; boundary=----WebKitFormBoundary7MA4YWxkTrZu0gW"}}},
        {"payment button",
         Kind::Delegate,
         [&](APIController& c) {
             // 1500.5 is expected as amount "1500.50". The currency and the max element count pass
             // through as strings.
             c.generateShareTokenWithTitle("Cuota", 1500.5, "032", "10");
             return std::nullopt;
         },
         {},
         "POST",
         "/paymentButtons/12/es",
         113,
         with({{"description", "Cuota"},
               {"amount", "1500.50"},
               {"max_elements", "10"},
               {"currency_code", "032"}})},
        {"payment button by e-mail",
         Kind::Delegate,
         [&](APIController& c) {
             // The address keeps its leading space, so no trimming is expected.
             c.sharePaymentButton("btn-1", " ana@example.com");
             return std::nullopt;
         },
         {},
         "POST",
         "/paymentButtonsSendmail/btn-1",
         114,
         with({{"email", " ana@example.com"}})},
    };

    // Each case is run in the order listed.
    for (const Case& c : cases)
        run(c);
}
