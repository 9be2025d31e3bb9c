/*
 * Runs a table of API client operations against the sandbox server and checks the single HTTP
 * request each one sends: method, path, delegate function code, form fields, query items, file
 * parts, JSON body and headers. Each Case states how its answer returns (Kind). run() makes a
 * fresh client, performs the call on the matching thread, waits for the answer, then compares the
 * sandbox's one recorded request with the case. Field and query lists are compared in name order
 * by expectPairs, and a value starting with json: is compared as parsed JSON. The test builds
 * shared inputs first, then runs every case in turn.
 */
#include "EndpointSupport.h"

#include "model/values/Tax.h"

#include <QImage>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <atomic>

// The cases name only the parts of a request they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Pairs = QList<QPair<QString, QString>>;

// How a case reaches the back end and how its answer comes back.
enum class Kind {
    Delegate,    // asynchronous; the answer reaches the delegate with the function code
    Synchronous, // sent from a worker thread; the reply bytes come back to the caller
    Block,       // block-style; completion or failure callback
};

// Cases are written as positional aggregate initializers, so this member order is part of every
// table entry. Inserting or reordering a member silently shifts the values of every case, and
// omitted trailing members take their defaults.
struct Case {
    // Handed to SCOPED_TRACE so that any failing check names its case.
    QString name;
    Kind kind = Kind::Delegate;
    // Delegate and synchronous cases: the call on a fresh client (its bytes for synchronous).
    std::function<std::optional<QByteArray>(APIController&)> call;
    // Block-style cases: the call with a completion that is told of success.
    std::function<void(std::function<void()> succeeded, APIController::Failure)> block;
    // The HTTP verb, compared exactly with the recorded one.
    QString method;
    // Relative to the API root; run() expands it with SandboxServer::apiPath before comparing.
    QString path;
    int code = 0;      // function code handed to the delegate (delegate cases)
    // An empty list means the request must have no form fields at all, unless fieldsAmongOthers is
    // set.
    Pairs fields;      // every form field, with its exact text ("json:" compares parsed JSON)
    // Always compared, so an empty list requires a request with no query items.
    Pairs query;       // every query item
    // Compared as an ordered list, so file parts must be sent in this order; empty means none at
    // all.
    QStringList files; // field names of the file parts
    // Left empty, the body is not checked; otherwise both sides are parsed and compared as
    // variants.
    QString jsonBody;  // the whole body as JSON (block-style JSON posts)
    // Headers not listed here are ignored.
    Pairs headers;     // headers that must be present with these values
    bool fieldsAmongOthers = false; // the listed fields are present; others may be too
};

// The json: prefix makes the comparison parse both sides. The figures agree with each other: 2
// items at 50.00 make the 100.00 line total, and the 10.00 tip brings the sale to 110.00, the
// total the registration and void forms send; refunds send 100.00.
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

// After a json: prefix, the rest is parsed and compared as a JSON document, so key order and
// whitespace do not matter. Any other expectation must equal the sent text exactly.
bool valueMatches(const QString& expected, const QString& actual) {
    if (expected.startsWith(QLatin1String("json:")))
        return QJsonDocument::fromJson(expected.mid(5).toUtf8()) ==
               QJsonDocument::fromJson(actual.toUtf8());
    return expected == actual;
}

// Sorts by name only. The stable sort keeps values with the same name in their listed order, so a
// repeated name must be listed in the order it is recorded.
Pairs sortedByName(Pairs pairs) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return pairs;
}

// Writes one name = value line per pair for the failure message.
std::string describe(const Pairs& pairs) {
    QStringList lines;
    for (const auto& [name, value] : pairs)
        lines << name + QStringLiteral(" = ") + value;
    return lines.join(u'\n').toStdString();
}

// Compares field or query lists: the same names in the body's order (by name) and values.
void expectPairs(const Pairs& expected, const Pairs& actual) {
    // Only the expectation is sorted. The recorded list is used as it is, so its order by name
    // must already hold when the sandbox records it.
    const Pairs want = sortedByName(expected);
    // A length mismatch fails at once; otherwise the loop stops at the first pair whose name or
    // value differs.
    bool same = want.size() == actual.size();
    for (qsizetype i = 0; same && i < want.size(); ++i)
        same = want[i].first == actual[i].first && valueMatches(want[i].second, actual[i].second);
    // Both lists are printed in full on failure, so the differing pair can be found by eye.
    EXPECT_TRUE(same) << "expected:\n" << describe(want) << "\nrecorded:\n" << describe(actual);
}

// Invalid JSON, a missing success member or a non-string value each give an empty string, which
// fails the OK check.
QString answerSuccess(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes).object().value("success").toString();
}

// Adds the case runner and the user-field helpers to EndpointTest, and uses the inherited sandbox,
// userId and token.
class EndpointCatalogTest : public EndpointTest {
protected:
    // Runs one case and checks what the sandbox recorded.
    void run(const Case& c) {
        SCOPED_TRACE(c.name.toStdString());
        // Clearing first means the size check below sees only this case's request.
        sandbox->clearRequests();
        // A fresh delegate for each case, so done, code and dictionary never carry over from an
        // earlier case.
        RecordingDelegate delegate;
        switch (c.kind) {
        case Kind::Delegate: {
            // A fresh client for each case, with the delegate set before the call is made.
            APIController client;
            client.setDelegate(&delegate);
            // Delegate-style calls must not hand back reply bytes; their answer arrives only
            // through the delegate.
            EXPECT_FALSE(c.call(client).has_value());
            // On a timeout this ASSERT leaves run(), so the request checks below are skipped for
            // this case.
            ASSERT_TRUE(waitUntil([&] { return delegate.done; }));
            EXPECT_EQ(delegate.code, c.code);
            // gtest evaluates the streamed message only when the assertion fails, so failure is
            // dereferenced only when it holds a value.
            ASSERT_FALSE(delegate.failure.has_value())
                << delegate.failure->description.toStdString();
            ASSERT_TRUE(delegate.dictionary.has_value());
            // The reader shop's answers say it under "status".
            const QVariantMap& answer = *delegate.dictionary;
            // A dictionary with neither key gives an empty string and fails.
            EXPECT_EQ(answer.value(answer.contains("success") ? "success" : "status").toString(),
                      "OK");
            break;
        }
        case Kind::Synchronous: {
            std::optional<QByteArray> bytes;
            // The client is created, used and destroyed inside the worker, so the blocking call
            // holds that thread, not the one running waitUntil.
            QThread* worker = QThread::create([&] {
                APIController client;
                client.setDelegate(&delegate);
                bytes = c.call(client);
            });
            worker->start();
            // bytes is written by the worker and read only after the worker has finished.
            ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
            // Deleted only after isFinished, because Qt does not allow destroying a QThread that
            // is still running.
            delete worker;
            ASSERT_TRUE(bytes.has_value());
            EXPECT_EQ(answerSuccess(*bytes), "OK") << bytes->toStdString();
            // A synchronous reply must not also reach the delegate.
            EXPECT_FALSE(delegate.done);
            break;
        }
        case Kind::Block: {
            bool succeeded = false;
            std::optional<TarvelloError> failed;
            // The failure callback keeps the error so that its description can be reported.
            c.block([&] { succeeded = true; }, [&](const TarvelloError& error) { failed = error; });
            // Block cases call ok only when their result passes the case's own check, so a wrong
            // result shows up here as a timeout.
            ASSERT_TRUE(waitUntil([&] { return succeeded || failed; }));
            // As above, the description is read only when failed holds an error.
            ASSERT_FALSE(failed.has_value()) << failed->description.toStdString();
            break;
        }
        }

        const QList<SandboxRequest> requests = sandbox->requests();
        // Exactly one request per case; an extra or repeated request fails here and skips the
        // checks that follow.
        ASSERT_EQ(requests.size(), 1);
        const SandboxRequest& request = requests.first();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, SandboxServer::apiPath(c.path));
        // In this mode only the listed fields are looked up by name, and other fields may be
        // present.
        if (c.fieldsAmongOthers) {
            for (const auto& [name, value] : c.fields) {
                EXPECT_EQ(request.field(name), value) << name.toStdString();
            }
        } else {
            expectPairs(c.fields, request.fields);
        }
        // Query items are always compared exactly, so an empty expectation rejects any query.
        expectPairs(c.query, request.query);
        // File parts are compared only by their field names, in the order they were sent.
        QStringList files;
        for (const SandboxFile& file : request.files)
            files << file.field;
        EXPECT_EQ(files, c.files);
        // The body is checked only when the case gives one.
        if (!c.jsonBody.isEmpty()) {
            EXPECT_EQ(request.json, QJsonDocument::fromJson(c.jsonBody.toUtf8()).toVariant());
        }
        // Each listed header must be present with exactly this value.
        for (const auto& [name, value] : c.headers) {
            EXPECT_EQ(QString::fromUtf8(request.header(name.toUtf8())), value)
                << name.toStdString();
        }
    }

    // The userId and token pair that most forms start with.
    Pairs user() const { return {{"userId", userId}, {"token", token}}; }
    // Puts the user fields first; the order does not matter because expectPairs sorts by name.
    Pairs with(Pairs more) const { return user() + more; }
};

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

// The two JSON-looking values have no json: prefix, so the sent text must match them character for
// character.
const Pairs chipData{{"pinBlock", "PB01"},
                     {"pinKsn", "PK01"},
                     {"emvTags", R"({"9F02":"000000011000"})"},
                     {"emvApp", R"({"label":"VISA"})"}};

// Coordinates, with six decimals, that the forms of these sample sales must carry: registrations,
// card refunds, card voids, the refund without card and the prepaid payment.
const Pairs noFix{{"latitude", "-180.000000"}, {"longitude", "-180.000000"}};

} // namespace

// Shared inputs are built first and the table lambdas capture them by reference, so all of them
// must outlive the loop at the end.
TEST_F(EndpointCatalogTest, EveryOperationSendsItsPathTransportCodeAndFields) {
    // Seven recorded sale ids. saleA serves the typed card refund, the operation lookup and the
    // buyer; each of the others serves one case.
    const QString saleA = recordedSaleId(), saleB = recordedSaleId(), saleC = recordedSaleId(),
                  saleD = recordedSaleId(), saleE = recordedSaleId(), saleF = recordedSaleId(),
                  saleG = recordedSaleId();
    const QString U = userId, T = token;
    auto card = [](QString type, QString id = {}) { return cardSale(type, id); };
    // A single tax of 21 that the product form must serialize with four decimals as 21.0000.
    auto tax21 = Tax::init();
    tax21->setName("IVA");
    tax21->setAmount(Amount::initWithDouble(21));
    // A non-null 4x4 image, so the product and sub-user saves send it as a file part; a null
    // QImage sends none.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // A delivered order paid from a wallet. The expected form flattens it: each item's amount
    // becomes count in productData, first and last name join into fullname, floor becomes the
    // extra-info field, payments becomes installments, and the long state name and the empty
    // cities are sent as C.A.B.A.
    const QVariantMap order{
        {"items", QVariantList{QVariantMap{{"item", QVariantMap{{"id", 11}}}, {"amount", 1}},
                               QVariantMap{{"item", QVariantMap{{"id", 12}}}, {"amount", 2}}}},
        {"billingAddress", QVariantMap{{"firstName", "Ana"},
                                       {"lastName", "Gomez"},
                                       {"document", "30111222"},
                                       {"streetName", "Corrientes"},
                                       {"streetNumber", "1234"},
                                       {"floor", "3B"},
                                       {"city", ""},
                                       {"state", "Ciudad Autónoma de Buenos Aires"},
                                       {"zipCode", "1043"},
                                       {"phone", "1155550000"}}},
        {"payments", "6"},
        {"promotionId", "p-9"},
        {"realAmount", "2199.00"},
        {"shipping",
         QVariantMap{{"method", "ship"},
                     {"address", QVariantMap{{"streetName", "Mitre"},
                                             {"streetNumber", "50"},
                                             {"floor", ""},
                                             {"city", ""},
                                             {"state", "Ciudad Autónoma de Buenos Aires"},
                                             {"zipCode", "1000"}}}}},
        {"payment", QVariantMap{{"method", "wallet"}, {"walletId", "w-1"}}}};
    // The same order, picked up and paid by card. The shipping address fields and billeteraId
    // leave the form, and sucursalId and the card holder fields take their place.
    QVariantMap pickUpOrder = order;
    pickUpOrder["shipping"] = QVariantMap{{"method", "pickup"}, {"pickUpId", "s-1"}};
    pickUpOrder["payment"] =
        QVariantMap{{"method", "card"},     {"name", "ANA GOMEZ"},  {"document", "30111222"},
                    {"cardNumber", "4111"}, {"expireDate", "2512"}, {"securityCode", "123"}};

    // Every savePayment form of the sample sale carries these fields. Cash adds only
    // paymentMethod; card registrations add the card, chip and card-only fields.
    const Pairs registration = Pairs{{"userId", U},
                                     {"token", T},
                                     {"saleInformationJson", registrationJson},
                                     {"currency", "032"},
                                     {"totalAmount", "110.00"},
                                     {"installmentId", "plan-3"},
                                     {"channel", "pos"},
                                     {"externalReference", "REF-9"}} +
                               noFix;
    // Card registrations send the currency both as currency and as currencyCode. Empty values such
    // as transactionToken must still arrive, because every listed name is required.
    auto cardRegistration = [&](const QString& type) {
        return registration + cardFields(type) + chipData +
               Pairs{{"paymentMethod", "card"}, {"currencyCode", "032"},
                     {"installments", "3"},     {"invoiceTotalAmount", "0.00"},
                     {"taxableAmount", "0.00"}, {"isTaxRefund", "0"},
                     {"invoiceNumber", "F-1"},  {"pinOfflineInserted", "0"},
                     {"forceTransaction", "0"}, {"fallbackCondition", ""},
                     {"transactionToken", ""},  {"applicationLabel", "VISA CREDITO"}};
    };
    // Refunds name the sale as both saleId and operationId and send 100.00, the item total without
    // the tip.
    auto cardRefund = [&](const QString& type, const QString& id) {
        return with({{"saleId", id},
                     {"operationId", id},
                     {"amount", "100.00"},
                     {"currency", "032"},
                     {"currencyCode", "032"},
                     {"pinOfflineInserted", "0"}}) +
               noFix + cardFields(type) + chipData;
    };
    // Voids send the full 110.00 and the installment data, but no operationId and no amount.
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
    // Marked refundable without a card under saleC, so its refund form has no card or chip fields
    // and sends NO_CARD.
    auto noCardRefund = sampleSale();
    noCardRefund->setSaleId(saleC);
    noCardRefund->setCanRefundWithoutCard(true);
    // A card sale with no type and no id, whose number is cut to the two digits 45. The
    // installment lookup must then send the whole short number as bin.
    auto lookup = card("", "");
    lookup->creditCard()->setNumber("45");
    // The phone recharge and the service payment write these coordinates with six decimals, as
    // -34.600000 and -58.380000.
    const LocationCoordinate here{-34.6, -58.38};
    // The synchronous cases' requests, read from their sales here on the main thread.
    const SaleOperationRequest chipSale =
        APIController::saleOperationRequest(*card("emv"), TrxType::Sale, U, T);
    // These requests are built before the table so that run()'s worker only has to send them; the
    // lambdas capture them by reference.
    const SaleOperationRequest peiRefund =
        APIController::saleOperationRequest(*card("pei", saleB), TrxType::Refund, U, T);
    const SaleOperationRequest walletVoid =
        APIController::saleOperationRequest(*card("WALLET", saleE), TrxType::Annulment, U, T);

    // Entries are positional, following the member order of Case. Block entries leave call empty
    // and delegate entries leave block empty.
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
             // The pin and payment method are passed in and sent as pin and paymentMethod beside
             // operationId; the answer comes only through the delegate.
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
             // Mixed-type inputs all go out as text. The numeric sale id becomes operationId,
             // currency is renamed currencyCode, and latitude -34.6 is written without padding.
             // The amount 12.345 must arrive rounded to two decimals as 12.35.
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
             // 1234567.89 must come back with two decimals and without grouping or exponent.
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
             // This subtotal with no tip makes the embedded JSON total 1234567.89 and its tip
             // 0.00. The form's own totalAmount has six decimals, 1234567.890000, and the form
             // carries the token but no userId.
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
             // The integer 50 must be sent as 50.000000, beside only the token and card number.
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
             // The address is sent exactly as passed, spaces included, together with the refill id
             // and the token.
             c.sendRechargeReceiptToEmail(" ana@example.com ", "r-1", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/vouchers",
         106,
         {{"token", T}, {"email", " ana@example.com "}, {"refillId", "r-1"}}},

        // ---- installments, banks, issuers, promotions
        {"installments of an amount",
         Kind::Delegate,
         [&](APIController& c) {
             // 1234.5 must go out with two decimals, as total 1234.50.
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
             // Calls that take only credentials send nothing but userId and token.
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
             // The issuer goes out as issuerName; the bank lookup below works the same way with
             // bankName.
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
             // A subtotal of 99.999 must be sent as amount 100.00. bin takes the first six digits
             // of the card number, giving 411111, and of the card data only the reader-side fields
             // are sent.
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
             // Sends the same reader fields as the promotion, but the amount goes out as total and
             // the two-digit number stays whole as bin. Function code 64 again, as for the BIN
             // lookup below.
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
             // The seven-digit BIN is cut to six, 1234567 to 123456. The integer 1999 becomes
             // 1999.00, and an absent from argument still sends an empty from field.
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
             // Neither the user id nor the token is passed in, yet the expected body holds the
             // fixture's user id and the header holds its token. Amounts appear as text with six
             // decimals, and the body is compared after parsing, so key order does not matter.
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
             // The static lookup sends saleA as both saleId and operationId, with the user fields.
             // The multipart boundary in Content-Type is compared exactly.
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
             // ok fires only when exactly one tax comes back. Any other count ends this case as a
             // timeout.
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
             // The sale carries a custom token value, but the form must still send the fixture's
             // token. Only the four listed fields are checked, and ok needs a returned sale with a
             // non-empty id.
             sale->setCustomDataValue("token", "stale");
             APIController::performSale(
                 *sale,
                 [ok](SalePtr registered) {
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
             // A GET whose user fields travel as query items; ok fires only when the answer holds
             // cbuStatus.
             APIController::getAccountCBUStatus(
                 [ok](const QVariantMap& json) {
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
             // The given JSON text is sent as the body and compared after parsing; no form fields
             // may accompany it.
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
             // Only title, amount, currency and count are passed in, yet userId and token must
             // appear as well. The amount 1500.5 goes out as 1500.50, and the count as
             // max_elements.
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
             // The address keeps its leading space exactly as passed.
             c.sharePaymentButton("btn-1", " ana@example.com");
             return std::nullopt;
         },
         {},
         "POST",
         "/paymentButtonsSendmail/btn-1",
         114,
         with({{"email", " ana@example.com"}})},

        // ---- catalog, discounts, private installments
        {"new category",
         Kind::Delegate,
         [&](APIController& c) {
             // With no category id, no categoryId field may be sent at all.
             c.saveCategoryWithName("Bebidas", "Frias", "0", std::nullopt, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/saveCategory.json",
         66,
         with({{"categoryName", "Bebidas"},
               {"categoryDescription", "Frias"},
               {"parentCategoryId", "0"}})},
        {"edited category",
         Kind::Delegate,
         [&](APIController& c) {
             // Giving the id 9 adds categoryId, and the empty description is still sent as an
             // empty field.
             c.saveCategoryWithName("Bebidas", "", "2", QString("9"), U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/saveCategory.json",
         66,
         with({{"categoryName", "Bebidas"},
               {"categoryDescription", ""},
               {"parentCategoryId", "2"},
               {"categoryId", "9"}})},
        {"categories",
         Kind::Synchronous,
         [&](APIController& c) { return c.getCategoriesForUserId(U, T); },
         {},
         "POST",
         "/inventories/getCategories.json",
         0,
         user()},
        {"category deletion",
         Kind::Delegate,
         [&](APIController& c) {
             // The true flag is sent as deleteContent 1.
             c.deleteCategoryId("9", U, T, true);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/deleteCategory.json",
         68,
         with({{"categoryId", "9"}, {"deleteContent", "1"}})},
        {"new product with picture",
         Kind::Delegate,
         [&](APIController& c) {
             // Price 12.5 becomes 12.5000 and the tax list becomes exact JSON text with amount
             // before name. The red QColor becomes upper-case hex FF0000, and false becomes
             // deleteProductImage 0. The picture arrives as the productImage file part, and with
             // no id there is no productId field.
             c.saveProductWithName("Cafe", 12.5, "Grande", picture, {tax21}, "032", "1",
                                   QColor(255, 0, 0), false, std::nullopt, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/saveProduct.json",
         67,
         with({{"productName", "Cafe"},
               {"productPrice", "12.5000"},
               {"productDescription", "Grande"},
               {"categoryId", "1"},
               {"taxes", R"([{"amount":"21.0000","name":"IVA"}])"},
               {"currencyCode", "032"},
               {"backgroundColor", "FF0000"},
               {"deleteProductImage", "0"}}),
         {},
         {"productImage"}},
        {"edited product without taxes",
         Kind::Delegate,
         [&](APIController& c) {
             // A null image sends no file part, and an empty tax list sends []. QColor(0,128,255)
             // becomes 0080FF, true becomes deleteProductImage 1, and id 44 adds productId.
             c.saveProductWithName("Te", 3, "", QImage(), {}, "032", "1", QColor(0, 128, 255), true,
                                   QString("44"), U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/saveProduct.json",
         67,
         with({{"productName", "Te"},
               {"productPrice", "3.0000"},
               {"productDescription", ""},
               {"categoryId", "1"},
               {"productId", "44"},
               {"taxes", "[]"},
               {"currencyCode", "032"},
               {"backgroundColor", "0080FF"},
               {"deleteProductImage", "1"}})},
        {"favourite",
         Kind::Delegate,
         [&](APIController& c) {
             // The product id goes out under the name favoriteId.
             c.saveFavoriteWithProductId("44", "2", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/saveFavorite.json",
         71,
         with({{"favoriteId", "44"}, {"position", "2"}})},
        {"products",
         Kind::Synchronous,
         [&](APIController& c) { return c.getProductsForUserId(U, T); },
         {},
         "POST",
         "/inventories/getProducts.json",
         0,
         user()},
        {"product deletion",
         Kind::Delegate,
         [&](APIController& c) {
             // The ids are passed and sent as one comma-separated string.
             c.deleteProductIds("44,45", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/deleteProduct.json",
         69,
         with({{"productIds", "44,45"}})},
        {"favourite deletion",
         Kind::Delegate,
         [&](APIController& c) {
             c.deleteFavoritesIds("44", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/deleteFavorite.json",
         72,
         with({{"favoriteIds", "44"}})},
        {"category of products",
         Kind::Delegate,
         [&](APIController& c) {
             // The numeric category id 9 is sent as text beside the product id list.
             c.assignCategoryId(9, "44,45", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/assignCategoryToProducts.json",
         70,
         with({{"productIds", "44,45"}, {"categoryId", "9"}})},
        {"discounts",
         Kind::Synchronous,
         [&](APIController& c) { return c.getDiscountsForUserId(U, T); },
         {},
         "POST",
         "/discounts/getDiscounts.json",
         0,
         user()},
        {"new discount",
         Kind::Delegate,
         [&](APIController& c) {
             // 10 and 0 go out as 10.00 and 0.00, and an id of 0 sends no discountId field.
             c.saveDiscountWithName("Promo", 10, 0, 0, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/discounts/saveDiscount.json",
         73,
         with({{"name", "Promo"}, {"discountPercentage", "10.00"}, {"discountAmount", "0.00"}})},
        {"edited discount",
         Kind::Delegate,
         [&](APIController& c) {
             // The amount 2.675 must arrive as 2.68, with the half rounded up, and the id 5 adds
             // discountId.
             c.saveDiscountWithName("Fijo", 0, 2.675, 5, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/discounts/saveDiscount.json",
         73,
         with({{"name", "Fijo"},
               {"discountPercentage", "0.00"},
               {"discountAmount", "2.68"},
               {"discountId", "5"}})},
        {"discount deletion",
         Kind::Delegate,
         [&](APIController& c) {
             c.deleteDiscountsIds("5", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/discounts/deleteDiscount.json",
         74,
         with({{"discountIds", "5"}})},
        {"private plan order",
         Kind::Delegate,
         [&](APIController& c) {
             // The list is joined with commas and no spaces, as 3,6,12.
             c.setPrivateInstallmentsOrder({"3", "6", "12"}, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/installments/setPrivateInstallmentsOrder.json",
         76,
         with({{"installmentsOrder", "3,6,12"}})},
        {"private plan",
         Kind::Delegate,
         [&](APIController& c) {
             // false becomes enabled 0, and the integer list becomes the JSON text [3,6] with no
             // spaces.
             c.savePrivateInstallmentWithId("pp-1", "Visa", "k", "bank", false, "2026-01-01",
                                            "2026-12-31", {3, 6}, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/installments/savePrivateInstallment.json",
         77,
         with({{"installmentId", "pp-1"},
               {"issuerName", "Visa"},
               {"key", "k"},
               {"type", "bank"},
               {"enabled", "0"},
               {"startDate", "2026-01-01"},
               {"endDate", "2026-12-31"},
               {"installments", "[3,6]"}})},
        {"private plan deletion",
         Kind::Delegate,
         [&](APIController& c) {
             c.deletePrivateInstallmentsWithId("pp-1", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/installments/deletePrivateInstallment.json",
         78,
         with({{"installmentId", "pp-1"}})},

        // ---- sub-users, buyers, feedback, balances
        {"sub-users",
         Kind::Delegate,
         [&](APIController& c) {
             c.getSubUsersForUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/getSubUsers.json",
         79,
         user()},
        {"sub-user without general settings",
         Kind::Delegate,
         [&](APIController& c) {
             // The email's surrounding spaces must be trimmed, the picture arrives as the
             // profileImage file part, and the last string becomes parentId 17.
             c.saveSubUserWithId("71", "  caja@example.com ", "Caja", "Uno", picture, true, true,
                                 true, true, true, false, true, true, "17", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/saveSubUser.json",
         80,
         with({{"subUserId", "71"},
               {"firstName", "Caja"},
               {"lastName", "Uno"},
               {"email", "caja@example.com"},
               {"userHistory", "1"},
               {"fullHistory", "1"},
               {"refunds", "1"},
               {"annulments", "1"},
               {"catalogEditor", "1"},
               {"createSubusers", "1"},
               {"editTips", "0"},
               {"editDiscounts", "0"},
               {"editSignature", "0"},
               {"editPromos", "0"},
               {"editClients", "1"},
               {"parentId", "17"}}),
         {},
         {"profileImage"}},
        {"sub-user state",
         Kind::Delegate,
         [&](APIController& c) {
             // false becomes enabled 0, and the absent last argument adds no field.
             c.updateSubUserWithId("71", false, U, T, std::nullopt);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/updateSubUserState.json",
         81,
         with({{"subUserId", "71"}, {"enabled", "0"}})},
        {"sub-user deletion to a new parent",
         Kind::Delegate,
         [&](APIController& c) {
             // The new parent id goes out as toParentId.
             c.deleteSubUserWithId("71", U, T, QString("72"));
             return std::nullopt;
         },
         {},
         "POST",
         "/users/deleteSubUser.json",
         82,
         with({{"subUserId", "71"}, {"toParentId", "72"}})},
        {"sub-user transfer",
         Kind::Delegate,
         [&](APIController& c) {
             c.transferSubusersFromParentId("71", "72", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/transferSubUser.json",
         83,
         with({{"fromParentId", "71"}, {"toParentId", "72"}})},
        {"buyers",
         Kind::Delegate,
         [&](APIController& c) {
             c.getBuyersForUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/getBuyers.json",
         84,
         user()},
        {"buyer by id",
         Kind::Delegate,
         [&](APIController& c) {
             // Looking up by id sends buyerId and token but no userId.
             c.getBuyersWithId("501", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/getBuyers.json",
         84,
         {{"buyerId", "501"}, {"token", T}}},
        {"buyer",
         Kind::Delegate,
         [&](APIController& c) {
             // The full name is sent as both fullName and firstName. Only the email's leading
             // space is removed and the trailing tab stays. The null image adds no file part, and
             // the string true is sent as deleteImage true, not as 1.
             c.saveBuyerWithId("501", " ana@example.com\t", "Ana Gomez", QImage(), "Mitre 50",
                               "Córdoba", "Córdoba", "5000", "1", "1990-05-01", "351555",
                               "30111222", "DNI", saleA, U, T, "true");
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/saveBuyer.json",
         85,
         with({{"buyerId", "501"},
               {"fullName", "Ana Gomez"},
               {"firstName", "Ana Gomez"},
               {"email", "ana@example.com\t"},
               {"address", "Mitre 50"},
               {"province", "Córdoba"},
               {"city", "Córdoba"},
               {"zipCode", "5000"},
               {"countryId", "1"},
               {"birthdate", "1990-05-01"},
               {"phone", "351555"},
               {"identificationNumber", "30111222"},
               {"identificationType", "DNI"},
               {"saleId", saleA},
               {"deleteImage", "true"}})},
        {"buyer deletion",
         Kind::Delegate,
         [&](APIController& c) {
             c.deleteBuyerWithId("501", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/deleteBuyer.json",
         86,
         with({{"buyerId", "501"}})},
        {"countries",
         Kind::Delegate,
         [&](APIController& c) {
             c.getCountriesWithUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/getCountries.json",
         87,
         user()},
        {"buyer by document",
         Kind::Delegate,
         [&](APIController& c) {
             // Sends the document as dni with the token only, and shares function code 84 with the
             // buyer lists.
             c.getBuyersWithPersonalId("30111222", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/find",
         84,
         {{"dni", "30111222"}, {"token", T}}},
        {"feedback search",
         Kind::Delegate,
         [&](APIController& c) {
             // The page number 2 is sent as text beside the search term.
             c.getFeedbackWithUserId(U, T, "demora", 2);
             return std::nullopt;
         },
         {},
         "POST",
         "/feedback/getFeedback.json",
         88,
         with({{"search", "demora"}, {"page", "2"}})},
        {"feedback read",
         Kind::Delegate,
         [&](APIController& c) {
             c.setFeedbackReadState(true, "31", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/feedback/saveFeedbackReadState.json",
         89,
         with({{"feedbackId", "31"}, {"read", "1"}})},
        {"feedback pages",
         Kind::Delegate,
         [&](APIController& c) {
             // A GET whose page and token travel only as query items, with no form fields.
             c.getFeedbacksWithToken(T, 3);
             return std::nullopt;
         },
         {},
         "GET",
         "/feedback",
         88,
         {},
         {{"page", "3"}, {"token", T}}},
        {"feedback messages",
         Kind::Delegate,
         [&](APIController& c) {
             // The feedback id appears only in the path; the token is the single query item.
             c.getFeedbackMessagessWithId("31", T);
             return std::nullopt;
         },
         {},
         "GET",
         "/feedback/31/message",
         88,
         {},
         {{"token", T}}},
        {"feedback reply",
         Kind::Delegate,
         [&](APIController& c) {
             // Only token and message are sent; the feedback id travels in the path.
             c.saveFeedbackReply("Gracias", "31", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/feedback/31/message",
         90,
         {{"token", T}, {"message", "Gracias"}}},
        {"balance",
         Kind::Delegate,
         [&](APIController& c) {
             c.getBalanceForUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/account/getBalance.json",
         91,
         user()},
        {"bank accounts",
         Kind::Delegate,
         [&](APIController& c) {
             c.getBankAccountForUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/account/getBankAccounts.json",
         92,
         user()},
        {"cash-out",
         Kind::Delegate,
         [&](APIController& c) {
             // The integer 100 goes out as 100.00, and the account number is passed through
             // unchanged.
             c.makeCashoutOfAmount(100, U, T, "0110599520000001234567");
             return std::nullopt;
         },
         {},
         "POST",
         "/account/makeCashout.json",
         93,
         with({{"amount", "100.00"}, {"fullAccountNumber", "0110599520000001234567"}})},

        // ---- partner sign-up, recharges, services, deposits, reader, shop
        {"partner sign-up",
         Kind::Delegate,
         [&](APIController& c) {
             // The input keys are renamed on the way out: contactPhone becomes phone and
             // agentPhone becomes agent_account_number. No token is sent.
             c.createUserWithData({{"email", "nuevo@example.com"},
                                   {"password", "Clave1234"},
                                   {"name", "Kiosco"},
                                   {"ruc", "20-1"},
                                   {"contactPhone", "1155"},
                                   {"agentPhone", "1166"}});
             return std::nullopt;
         },
         {},
         "POST",
         "/users/movila",
         16,
         {{"email", "nuevo@example.com"},
          {"password", "Clave1234"},
          {"name", "Kiosco"},
          {"ruc", "20-1"},
          {"phone", "1155"},
          {"agent_account_number", "1166"}}},
        {"partner PIN",
         Kind::Delegate,
         [&](APIController& c) {
             // The PIN is read from the sandbox's user for this token, both here and in the
             // expectation, and the subsidiary 4 is sent as text.
             c.checkPinWithTokenSubsidiaryId(sandbox.state().userForToken(T)->pin, T, 4);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/movila/pin.json",
         11,
         {{"token", T}, {"pin", sandbox.state().userForToken(T)->pin}, {"subsidiary_id", "4"}}},
        {"recharge balance",
         Kind::Delegate,
         [&](APIController& c) {
             // A POST whose token travels as a query item, with no form fields.
             c.rechargeBalanceForToken(T);
             return std::nullopt;
         },
         {},
         "POST",
         "/recharges/balance",
         107,
         {},
         {{"token", T}}},
        {"carriers",
         Kind::Delegate,
         [&](APIController& c) {
             c.getCarriersForToken(T);
             return std::nullopt;
         },
         {},
         "POST",
         "/recharges/companies",
         108,
         {},
         {{"token", T}}},
        {"phone recharge",
         Kind::Delegate,
         [&](APIController& c) {
             // The coordinates and the amount 50 are written with six decimals, and the company
             // name appears only in the path.
             c.makeRechargeForCompany("movistar", here, "1155550000", "032", 50, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/recharges/companies/movistar/recharges",
         111,
         {{"latitude", "-34.600000"},
          {"longitude", "-58.380000"},
          {"phone", "1155550000"},
          {"currency", "032"},
          {"totalAmount", "50.000000"},
          {"token", T}}},
        {"service companies",
         Kind::Delegate,
         [&](APIController& c) {
             c.getCompaniesForToken(T);
             return std::nullopt;
         },
         {},
         "POST",
         "/services-payment/companies",
         110,
         {},
         {{"token", T}}},
        {"service bills",
         Kind::Delegate,
         [&](APIController& c) {
             // A GET with the service name in the path and the customer number and token as query
             // items.
             c.getReceiptsForService("luz", "C-9", T);
             return std::nullopt;
         },
         {},
         "GET",
         "/services-payment/services/luz/items",
         109,
         {},
         {{"customerNumber", "C-9"}, {"token", T}}},
        {"service payment",
         Kind::Delegate,
         [&](APIController& c) {
             // 320.5 and 1.25 become 320.500000 and 1.250000, and the coordinates also take six
             // decimals. The service shares function code 111 with the phone recharge.
             c.makePaymentForService("luz", here, "C-9", "RRN1", "f-1", "ref-1", "032", 320.5, 1.25,
                                     T);
             return std::nullopt;
         },
         {},
         "POST",
         "/services-payment/services/luz/payments",
         111,
         {{"retrievalReferenceNumber", "RRN1"},
          {"referenceId", "ref-1"},
          {"customerNumber", "C-9"},
          {"itemId", "f-1"},
          {"totalAmount", "320.500000"},
          {"feeAmount", "1.250000"},
          {"currency", "032"},
          {"latitude", "-34.600000"},
          {"longitude", "-58.380000"},
          {"token", T}}},
        {"deposits",
         Kind::Block,
         {},
         [&](auto ok, auto fail) {
             // The states are joined into one comma-separated state item, sent beside offset,
             // limit and token.
             APIController::getDepositsWithStates(
                 {"PENDING", "DONE"}, 0, 20, T, [ok](const Response&) { ok(); }, fail);
         },
         "GET",
         "/deposits",
         0,
         {},
         {{"limit", "20"}, {"offset", "0"}, {"state", "PENDING,DONE"}, {"token", T}}},
        {"reader check",
         Kind::Delegate,
         [&](APIController& c) {
             // true becomes success 1, and deviceBuild is sent empty even though it is not passed
             // in.
             c.readerCheckedWithToken(T, "Linux", "QPOS mini", true);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/readers.json",
         94,
         {{"token", T},
          {"deviceOS", "Linux"},
          {"deviceModel", "QPOS mini"},
          {"deviceBuild", ""},
          {"success", "1"}}},
        {"reader choice",
         Kind::Delegate,
         [&](APIController& c) {
             c.selectReader("dspread_pinpad", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/selectReader.json",
         95,
         with({{"selectedReader", "dspread_pinpad"}})},
        {"shop catalogue",
         Kind::Delegate,
         [&](APIController& c) {
             c.getBuyReadersDataWithToken(T);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/getFrontData.json",
         102,
         {{"token", T}}},
        {"wallet cards",
         Kind::Delegate,
         [&](APIController& c) {
             c.getWalletCardsWithToken(T);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/getBilleteraCards.json",
         104,
         {{"token", T}}},
        {"delivered order paid from the wallet",
         Kind::Delegate,
         [&](APIController& c) {
             // The wallet order flattens into billing, shipping and billeteraId fields;
             // productData is compared as parsed JSON.
             c.buyReaderWithToken(T, order);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/setOrderData.json",
         103,
         {{"token", T},
          {"productData", R"(json:[{"id":11,"count":1},{"id":12,"count":2}])"},
          {"merchantId", "3"},
          {"fullname", "Ana Gomez"},
          {"document", "30111222"},
          {"billingStreet", "Corrientes"},
          {"billingStreetNumber", "1234"},
          {"billingExtraInfo", "3B"},
          {"billingCity", "C.A.B.A."},
          {"billingRegion", "C.A.B.A."},
          {"billingPostalCode", "1043"},
          {"phoneNumber", "1155550000"},
          {"installments", "6"},
          {"promotionId", "p-9"},
          {"realAmount", "2199.00"},
          {"street", "Mitre"},
          {"streetNumber", "50"},
          {"extraInfo", ""},
          {"region", "C.A.B.A."},
          {"city", "C.A.B.A."},
          {"postalCode", "1000"},
          {"billeteraId", "w-1"}}},
        {"picked-up order paid by card",
         Kind::Delegate,
         [&](APIController& c) {
             // The pick-up order sends sucursalId and the card holder fields in place of the
             // shipping address and wallet id.
             c.buyReaderWithToken(T, pickUpOrder);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/setOrderData.json",
         103,
         {{"token", T},
          {"productData", R"(json:[{"id":11,"count":1},{"id":12,"count":2}])"},
          {"merchantId", "3"},
          {"fullname", "Ana Gomez"},
          {"document", "30111222"},
          {"billingStreet", "Corrientes"},
          {"billingStreetNumber", "1234"},
          {"billingExtraInfo", "3B"},
          {"billingCity", "C.A.B.A."},
          {"billingRegion", "C.A.B.A."},
          {"billingPostalCode", "1043"},
          {"phoneNumber", "1155550000"},
          {"installments", "6"},
          {"promotionId", "p-9"},
          {"realAmount", "2199.00"},
          {"sucursalId", "s-1"},
          {"cardHolderName", "ANA GOMEZ"},
          {"cardHolderDocument", "30111222"},
          {"cardNumber", "4111"},
          {"expireDate", "2512"},
          {"securityCode", "123"}}},
        {"pick-up branches of a province",
         Kind::Delegate,
         [&](APIController& c) {
             // An accented province name is sent upper-cased and without accents under provincia.
             c.getBuyReadersPickUpLocationsAtState("Córdoba", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/veloxaConsultarSucursales.json",
         101,
         {{"token", T}, {"provincia", "CORDOBA"}}},
        {"pick-up branches of the capital",
         Kind::Delegate,
         [&](APIController& c) {
             // The capital's long name is sent as localidad C.A.B.A. instead of as provincia.
             c.getBuyReadersPickUpLocationsAtState("Ciudad Autónoma de Buenos Aires", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/veloxaConsultarSucursales.json",
         101,
         {{"token", T}, {"localidad", "C.A.B.A."}}},
    };

    // Each run() starts from a cleared request record, and a failing ASSERT leaves only that case,
    // so the remaining cases still run.
    for (const Case& c : cases)
        run(c);
}
