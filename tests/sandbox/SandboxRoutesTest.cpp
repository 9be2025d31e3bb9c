/*
 * Tests for the sandbox HTTPS server that stands in for the payments back end. Most tests start a
 * SandboxFixture, which is a server loaded with built-in or given fixture data, and send requests
 * through a SandboxClient that trusts that server's CA file. They check the JSON envelope of each
 * reply: "success" set to "OK", or an "error" with a "response" object holding a code and a
 * message. Other tests call SandboxState::loadFixture or SandboxServer::start directly, checking
 * that a bad record stops the load with an error naming the record and the field, while the data
 * loaded before it stays. The SandboxProgram tests run the sandbox executable found next to the
 * test binary and check its first output line, exit codes, error output and the certificate folder
 * it writes.
 */
#include "SandboxClient.h"

#include "sandbox/SandboxRoutes.h"
#include "support/Printers.h"
#include "support/SandboxFixture.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Fields = QList<QPair<QString, QString>>;

// Each test gets a freshly started sandbox and a client that trusts that sandbox's own CA, so no
// state carries over between tests.
class SandboxRoutesTest : public ::testing::Test {
protected:
    // An empty apiKey falls back to the fixture's key, so a wrong key can be sent only as a
    // non-empty string, such as "not-a-key" below.
    ClientReply post(const QString& endpoint, const Fields& fields, const QString& apiKey = {}) {
        return client.postFields(sandbox.baseUrl() + SandboxServer::apiPath(endpoint), fields,
                                 apiKey.isEmpty() ? sandbox.apiKey() : apiKey);
    }
    // userId and token of the fixture's default merchant user, then the given fields.
    ClientReply postAsMerchant(const QString& endpoint, const Fields& more = {}) {
        // 17 is the id of the merchant user that login and token validation are expected to report
        // back.
        Fields fields{{"userId", "17"}, {"token", sandbox.merchantToken()}};
        fields += more;
        return post(endpoint, fields);
    }

    // Declared before client on purpose: members are built in declaration order, and client's
    // initializer reads sandbox.caFile().
    SandboxFixture sandbox;
    SandboxClient client{sandbox.caFile()};
};

// The demo's fixture, demo/sandbox-fixture.json.
QJsonObject demoFixture() {
    // The source root comes from the environment when it is set; otherwise it is taken as two
    // folders above the test binary's folder.
    const QByteArray root = qgetenv("TARVELLO_SOURCE_DIR");
    QFile file((root.isEmpty() ? QCoreApplication::applicationDirPath() + "/../.."
                               : QString::fromLocal8Bit(root)) +
               "/demo/sandbox-fixture.json");
    // EXPECT rather than ASSERT, since gtest's ASSERT needs a void function. On failure, readAll
    // of the unopened file gives an empty object, which the callers' ASSERT_FALSE(demo.isEmpty())
    // stops on.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// For each of five routes, an unknown token is refused with HTTP 401 in the error envelope, and a
// valid token sent with a wrong API key gets code 403.
TEST_F(SandboxRoutesTest, UnknownTokenOrApiKeyIsRefusedWithTheErrorEnvelope) {
    const QStringList endpoints{"/users/isValidToken.json", "/settings/getSetting.json",
                                "/batch/getPaymentMethods.json", "/batch/closeBatch.json",
                                "/users/checkPin.json"};
    for (const QString& endpoint : endpoints) {
        SCOPED_TRACE(endpoint.toStdString());
        // The userId is empty and the token unknown, so the refusal cannot depend on a user
        // lookup.
        const ClientReply unknown = post(endpoint, {{"userId", ""}, {"token", "tok_nobody"}});
        EXPECT_EQ(unknown.status, 401);
        EXPECT_FALSE(unknown.json().value("error").toString().isEmpty());
        EXPECT_EQ(unknown.response().value("code").toInt(), 401);
        EXPECT_FALSE(unknown.response().value("message").toString().isEmpty());
        // No "success" key at all, so a client can tell a failure by the key's absence.
        EXPECT_FALSE(unknown.json().contains("success"));

        // Here only the key is wrong: the token is the merchant's and no userId is sent, so the
        // 403 comes from the key check.
        const ClientReply badKey =
            post(endpoint, {{"token", sandbox.merchantToken()}}, "not-a-key");
        EXPECT_EQ(badKey.response().value("code").toInt(), 403);
    }
    // A token of another user than the userId sent.
    EXPECT_EQ(
        post("/settings/getSetting.json", {{"userId", "18"}, {"token", sandbox.merchantToken()}})
            .response()
            .value("code")
            .toInt(),
        401);
    // The agreements carry the token as a query item.
    QNetworkRequest get =
        client.request(sandbox.baseUrl() + SandboxServer::apiPath("/agreements?token=tok_nobody"));
    // The request is built by hand because this route is a GET with no form, so the API key header
    // that postFields would send is set here.
    get.setRawHeader("X-Authentication-ApiKey", sandbox.apiKey().toUtf8());
    EXPECT_EQ(client.send(get, "GET").response().value("code").toInt(), 401);
}

// Particular tokens are scripted in the sandbox state to give particular validation answers: plain
// success, refusal, forced update and update_version.
TEST_F(SandboxRoutesTest, TokenValidationAnswersEachScriptedVariant) {
    auto validate = [this](const QString& token) {
        return post("/users/isValidToken.json", {{"userId", ""},
                                                 {"token", token},
                                                 {"clients", "1"},
                                                 {"deviceId", "Pixel_ABC"},
                                                 {"reload_data", "1"}})
            .json();
    };
    // The plain answer carries the user's profile, currencies and subsidiaries, and lacks
    // minSDKVersion, which only the forced-update variant adds.
    const QVariantMap valid = validate(sandbox.merchantToken());
    EXPECT_EQ(valid.value("success"), "OK");
    EXPECT_EQ(valid.value("userId").toInt(), 17);
    EXPECT_EQ(valid.value("token"), sandbox.merchantToken());
    EXPECT_EQ(valid.value("email"), "ana@cafe-aurora.com");
    EXPECT_FALSE(valid.value("firstName").toString().isEmpty());
    EXPECT_FALSE(valid.value("currencies").toList().isEmpty());
    EXPECT_TRUE(valid.value("subsidiaries").canConvert<QVariantList>());
    EXPECT_FALSE(valid.contains("minSDKVersion"));

    const QVariantMap refused = validate("tok_aurora_ana_refused");
    EXPECT_FALSE(refused.contains("success"));
    EXPECT_FALSE(refused.value("error").toString().isEmpty());
    const int refusedCode = refused.value("response").toMap().value("code").toInt();
    // The refusal must use a code other than 401 and 403 (unknown token, bad key) and other than 0
    // (no code), so it can be told apart from an authentication failure.
    EXPECT_TRUE(refusedCode != 401 && refusedCode != 403 && refusedCode != 0) << refusedCode;

    // A forced update is still a success; it adds minSDKVersion "99.0.0", a message and a store
    // link.
    const QVariantMap forced = validate("tok_aurora_ana_forced_update");
    EXPECT_EQ(forced.value("success"), "OK");
    EXPECT_EQ(forced.value("minSDKVersion"), "99.0.0");
    EXPECT_FALSE(forced.value("updateMessage").toString().isEmpty());
    EXPECT_FALSE(forced.value("urlAppStoreIOS").toString().isEmpty());

    // update_version is an error envelope whose response carries a url and a message.
    const QVariantMap update = validate("tok_aurora_ana_update_version");
    EXPECT_EQ(update.value("error"), "update_version");
    EXPECT_FALSE(update.value("response").toMap().value("url").toString().isEmpty());
    EXPECT_FALSE(update.value("response").toMap().value("message").toString().isEmpty());

    // A test switches the default token to another answer.
    sandbox.state().setTokenValidation(sandbox.merchantToken(), SandboxTokenValidation::Refused);
    EXPECT_FALSE(validate(sandbox.merchantToken()).contains("success"));
}

// A wrong password gets code 400, not 401; the right one yields a new token, distinct from the
// fixture's, that getSetting accepts together with userId 17.
TEST_F(SandboxRoutesTest, LoginIssuesATokenTheOtherRoutesAccept) {
    const ClientReply wrong =
        post("/users/login.json", {{"email", "ana@cafe-aurora.com"}, {"password", "nope"}});
    EXPECT_FALSE(wrong.json().contains("success"));
    EXPECT_EQ(wrong.response().value("code").toInt(), 400);

    const QVariantMap answer =
        post("/users/login.json",
             {{"email", "ana@cafe-aurora.com"}, {"password", "Aurora2024"}, {"clients", "1"}})
            .json();
    ASSERT_EQ(answer.value("success"), "OK");
    const QString token = answer.value("token").toString();
    EXPECT_FALSE(token.isEmpty());
    EXPECT_NE(token, sandbox.merchantToken());
    EXPECT_EQ(answer.value("userId").toInt(), 17);
    // The merchant's identifier as the fixture gives it, returned with the login answer.
    EXPECT_EQ(answer.value("midSouth"), "MID-0501-AURORA");

    const QVariantMap settings =
        post("/settings/getSetting.json", {{"userId", "17"}, {"token", token}}).json();
    EXPECT_EQ(settings.value("success"), "OK");
    EXPECT_FALSE(settings.value("currencies").toList().isEmpty());
}

// Number fields are read as the back end reads them: the forms the SDK writes pass, and a number
// written another way (a decimal comma, as some locales write it) is refused with 400 naming the
// field, in a form field, inside the sale's JSON text or in a JSON body.
TEST_F(SandboxRoutesTest, NumberFieldsAreReadAsTheBackEndReadsThem) {
    // A valid sale text with every amount written as a dot-decimal string. Its "0.0000" and "0.10"
    // each occur once, so the replace calls below change only the one field each case names.
    const QString sale =
        R"({"totalAmount":"110.00","isPaid":"false","tipAmount":"10.00","discountAmount":"0.00",)"
        R"("items":[{"isCustomAmount":true,"productPrice":"100.00","quantity":"1",)"
        R"("discountAmount":"0.00","totalAmount":"100.00","taxes":[{"name":"","amount":"0"}]}],)"
        R"("discounts":[{"discountId":"1","discountPercentage":"0.10","discountAmount":"0.00"}],)"
        R"("taxes":[{"name":"IVA","amount":"0.0000"}]})";
    // A card sale that must pass, with -180 latitude, a seven-digit total and empty installmentId
    // and transactionType accepted as written.
    const Fields cardSale{{"saleInformationJson", sale}, {"currency", "484"},
                          {"latitude", "-180.000000"},   {"longitude", "0.000000"},
                          {"paymentMethod", "card"},     {"totalAmount", "1234567.89"},
                          {"installmentId", ""},         {"installments", "1"},
                          {"batteryCharge", "1.00"},     {"invoiceTotalAmount", "0.00"},
                          {"taxableAmount", "0.00"},     {"isFallback", "0"},
                          {"transactionType", ""},       {"cardNumber", "4111111111111111"}};
    // This sale must be stored: the refund case below needs its id, and the count check after the
    // loop starts from it.
    const QString saleId =
        postAsMerchant("/payments/savePayment.json", cardSale).json().value("id").toString();
    ASSERT_FALSE(saleId.isEmpty());
    // A product whose price has four decimals and whose taxes field is JSON text, both accepted as
    // written.
    const Fields product{{"productName", "Café"},
                         {"productPrice", "38.5000"},
                         {"taxes", R"([{"name":"IVA","amount":"0.1600"}])"},
                         {"currencyCode", "484"},
                         {"categoryId", "2"}};
    ASSERT_EQ(postAsMerchant("/inventories/saveProduct.json", product).json().value("success"),
              "OK");

    // Takes fields by value and replaces the value of every field with that name; a name that is
    // absent leaves the list as it was.
    auto with = [](Fields fields, const QString& name, const QString& value) {
        for (auto& field : fields)
            if (field.first == name)
                field.second = value;
        return fields;
    };
    // Each case writes exactly one number with a decimal comma and names the field the error must
    // quote, as a path into nested JSON where the number sits inside a text field.
    const struct {
        const char* endpoint;
        Fields fields;
        // Expected inside the message in double quotes, for example
        // "saleInformationJson.taxes[0].amount".
        const char* named;
    } cases[] = {
        {"/payments/savePayment.json", with(cardSale, "totalAmount", "110,00"), "totalAmount"},
        {"/payments/savePayment.json", with(cardSale, "latitude", "0,000000"), "latitude"},
        {"/payments/savePayment.json", with(cardSale, "batteryCharge", "1,00"), "batteryCharge"},
        {"/payments/savePayment.json",
         with(cardSale, "saleInformationJson", QString(sale).replace("0.0000", "21,0000")),
         "saleInformationJson.taxes[0].amount"},
        {"/payments/savePayment.json",
         with(cardSale, "saleInformationJson", QString(sale).replace("0.10", "0,10")),
         "saleInformationJson.discounts[0].discountPercentage"},
        {"/refunds/makeRefund.json", {{"operationId", saleId}, {"amount", "5,00"}}, "amount"},
        {"/recharges/companies/movistar/recharges",
         {{"phone", "5512345678"},
          {"currency", "484"},
          {"totalAmount", "50.000000"},
          {"latitude", "0,000000"},
          {"longitude", "0.000000"}},
         "latitude"},
        {"/inventories/saveProduct.json", with(product, "productPrice", "21,0000"), "productPrice"},
        {"/inventories/saveProduct.json",
         with(product, "taxes", R"([{"name":"IVA","amount":"16,0000"}])"), "taxes[0].amount"},
        {"/settings/updateExchangeRate.json", {{"code", "840"}, {"rate", "17,25"}}, "rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.endpoint) + " " + c.named);
        const ClientReply reply = postAsMerchant(c.endpoint, c.fields);
        EXPECT_FALSE(reply.json().contains("success"));
        EXPECT_EQ(reply.response().value("code").toInt(), 400);
        // The body is printed on failure so the actual message can be seen.
        EXPECT_TRUE(reply.response().value("message").toString().contains(
            QStringLiteral("\"%1\"").arg(c.named)))
            << reply.body.toStdString();
    }
    // Still one sale: the first valid save, so none of the refused savePayment cases stored
    // anything.
    EXPECT_EQ(sandbox.state().sales().size(), 1);

    // A JSON body's numbers.
    QNetworkRequest dcc =
        client.request(sandbox.baseUrl() + SandboxServer::apiPath("/payments/dcc-verify"));
    // This route reads a JSON body, so both the key and the token travel as headers instead of
    // form fields.
    dcc.setRawHeader("X-Authentication-ApiKey", sandbox.apiKey().toUtf8());
    dcc.setRawHeader("X-Authentication-Token", sandbox.merchantToken().toUtf8());
    dcc.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Every amount is a six-decimal string, and only total varies between the two calls.
    auto verify = [&](const char* total) {
        const QJsonObject body{
            {"entryMode", "chip"},
            {"installments", "1"},
            {"amount", QJsonObject{{"total", total}, {"vat", "0.000000"}, {"tip", "0.000000"}}},
            {"cardData", QJsonObject{{"bin", "411111"}}},
            {"reader", QJsonObject{{"serialNumber", "SN1"}}},
            {"userId", "17"}};
        return client.send(dcc, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    };
    // The dot form passes; the same number with a comma is refused with 400 naming "amount.total".
    EXPECT_EQ(verify("90.000000").json().value("success"), "OK");
    const ClientReply comma = verify("90,000000");
    EXPECT_EQ(comma.response().value("code").toInt(), 400);
    EXPECT_TRUE(comma.response().value("message").toString().contains("\"amount.total\""));
}

TEST_F(SandboxRoutesTest, BatchesAreListedAndClosed) {
    // Sales are put straight into the state rather than sent over HTTP; merchant 501, user 17,
    // currency 484.
    SandboxSale cash;
    cash.merchantId = 501;
    cash.userId = 17;
    cash.amount = 100;
    cash.currencyCode = "484";
    cash.paymentMethod = "cash";
    sandbox.state().addSale(cash);
    // A copy, so the card sale shares the merchant, user and currency and lands in the same open
    // batch.
    SandboxSale card = cash;
    card.amount = 50.5;
    card.paymentMethod = "card";
    sandbox.state().addSale(card);

    const QVariantMap current = postAsMerchant("/batch/getPaymentMethods.json").json();
    EXPECT_EQ(current.value("success"), "OK");
    const QVariantList data = current.value("data").toList();
    ASSERT_EQ(data.size(), 1);
    const QVariantMap sdk = data[0].toMap().value("sdk").toMap();
    // The total is a two-decimal string: 100 + 50.5 gives "150.50" over 2 operations.
    EXPECT_EQ(sdk.value("totalAmount"), "150.50");
    EXPECT_EQ(sdk.value("operations").toInt(), 2);
    EXPECT_EQ(sdk.value("status"), "open");
    const QString batchId = sdk.value("batchId").toString();

    // installmentId carries the batch to close; an unknown id gets 404.
    const ClientReply unknown =
        postAsMerchant("/batch/closeBatch.json", {{"installmentId", "999999"}});
    EXPECT_EQ(unknown.response().value("code").toInt(), 404);

    // "0" closes the current open batch, and the reply reports that same batchId as closed.
    const QVariantMap closed =
        postAsMerchant("/batch/closeBatch.json", {{"installmentId", "0"}}).json();
    EXPECT_EQ(closed.value("success"), "OK");
    ASSERT_EQ(closed.value("data").toList().size(), 1);
    const QVariantMap closedSdk = closed.value("data").toList()[0].toMap().value("sdk").toMap();
    EXPECT_EQ(closedSdk.value("batchId"), batchId);
    EXPECT_EQ(closedSdk.value("status"), "closed");

    // The history route lists the one closed batch.
    const QVariantMap history = postAsMerchant("/batchs/getBatchClousures.json").json();
    ASSERT_EQ(history.value("data").toList().size(), 1);
    // After closing, a new open batch with another id and no operations takes its place.
    const QVariantMap fresh = postAsMerchant("/batch/getPaymentMethods.json").json();
    const QVariantMap freshSdk = fresh.value("data").toList().value(0).toMap().value("sdk").toMap();
    EXPECT_NE(freshSdk.value("batchId"), batchId);
    EXPECT_EQ(freshSdk.value("operations").toInt(), 0);
    // A batch already closed cannot be closed again by its id: 404.
    EXPECT_EQ(postAsMerchant("/batch/closeBatch.json", {{"installmentId", batchId}})
                  .response()
                  .value("code")
                  .toInt(),
              404);
}

// setPin refuses a pin with a non-digit. After it sets 9876, checkPin refuses the wrong pin with
// 400 and takes the new one.
TEST_F(SandboxRoutesTest, PinPasswordAndSettingsSwitches) {
    EXPECT_EQ(
        postAsMerchant("/users/setPin.json", {{"pin", "12a4"}}).response().value("code").toInt(),
        400);
    EXPECT_EQ(postAsMerchant("/users/setPin.json", {{"pin", "9876"}}).json().value("success"),
              "OK");
    EXPECT_EQ(
        postAsMerchant("/users/checkPin.json", {{"pin", "4821"}}).response().value("code").toInt(),
        400);
    EXPECT_EQ(postAsMerchant("/users/checkPin.json", {{"pin", "9876"}}).json().value("success"),
              "OK");
    // The password is the same one the login test uses.
    EXPECT_EQ(postAsMerchant("/users/checkPassword.json", {{"password", "Aurora2024"}})
                  .json()
                  .value("success"),
              "OK");

    // The answers are ignored here; the effect of both switches is read back through getSetting.
    postAsMerchant("/settings/updateCatalogAvailability.json", {{"isAvailable", "0"}});
    postAsMerchant("/settings/setNotAvailableTip.json");
    const QVariantMap settings = postAsMerchant("/settings/getSetting.json").json();
    EXPECT_EQ(settings.value("catalogAvailable"), false);
    EXPECT_EQ(settings.value("tipAvailable"), false);
    // Sent with no fields, this update is refused with 400.
    EXPECT_EQ(
        postAsMerchant("/settings/updateBuyersAvailability.json").response().value("code").toInt(),
        400);

    // Turning feedback off answers with the settings, currencies included.
    const QVariantMap feedback = postAsMerchant("/account/feedback/disabled").json();
    EXPECT_EQ(feedback.value("success"), "OK");
    EXPECT_EQ(feedback.value("feedbackAvailable"), false);
    EXPECT_FALSE(feedback.value("currencies").toList().isEmpty());

    // Deleting the profile image leaves profileImageUrl as an empty string, not a missing key.
    const QVariantMap logo =
        postAsMerchant("/subsidiaries/uploadImage.json", {{"deleteProfileImage", "1"}}).json();
    EXPECT_EQ(logo.value("success"), "OK");
    EXPECT_EQ(logo.value("profileImageUrl"), "");
}

TEST(SandboxRouteRegistry, RoutesRegisterOnceAndAnswerByPathAndPrefix) {
    const QString path = SandboxServer::apiPath("/routes-test/echo.json");
    ASSERT_TRUE(SandboxRoutes::add("POST", path, [](const SandboxRequest& request, SandboxState&) {
        return SandboxReply::ok({{"echo", request.field("text")}});
    }));
    EXPECT_FALSE(SandboxRoutes::add("post", path, [](const SandboxRequest&, SandboxState&) {
        return SandboxReply::dropped();
    }));
    ASSERT_TRUE(SandboxRoutes::add("*", SandboxServer::apiPath("/routes-test/items/*"),
                                   [](const SandboxRequest& request, SandboxState&) {
                                       // The handler echoes the full path it was called for,
                                       // showing what part of the path the prefix route receives.
                                       return SandboxReply::ok({{"path", request.path}});
                                   }));

    SandboxFixture sandbox;
    SandboxClient client(sandbox.caFile());
    EXPECT_EQ(
        client.postFields(sandbox.baseUrl() + path, {{"text", "hola"}}, {}).json().value("echo"),
        "hola");
    // A GET under the prefix reaches the "*" route, which receives the full API path.
    EXPECT_EQ(client.get(sandbox.baseUrl() + SandboxServer::apiPath("/routes-test/items/42"))
                  .json()
                  .value("path"),
              SandboxServer::apiPath("/routes-test/items/42"));
}

// Each fixture makes SandboxServer::start fail with an error, with nothing listening, the built-in
// key still set and no sales kept.
TEST(SandboxFixtureData, MalformedFixtureStopsTheStartWithAnError) {
    // Shared merchant record, so the sale fixtures fail only on their amounts.
    const char* merchant = R"("merchants": [{"id": 501, "name": "Café"}])";
    const QByteArray fixtures[] = {
        R"({"users": [{"email": "no-id@example"}]})",
        // Sale amounts the sandbox does not take: not kept exactly, as a number and as a text,
        // nothing or less, none at all.
        QByteArray("{") + merchant +
            R"(, "sales": [{"id": 9, "merchantId": 501, "amount": 1e29}]})",
        QByteArray("{") + merchant +
            R"(, "sales": [{"id": 9, "merchantId": 501, "amount": "10.001"}]})",
        QByteArray("{") + merchant + R"(, "sales": [{"id": 9, "merchantId": 501, "amount": 0}]})",
        QByteArray("{") + merchant + R"(, "sales": [{"id": 9, "merchantId": 501, "amount": -5}]})",
        QByteArray("{") + merchant +
            R"(, "sales": [{"id": 9, "merchantId": 501, "amount": "-5.00"}]})",
        QByteArray("{") + merchant + R"(, "sales": [{"id": 9, "merchantId": 501}]})",
    };
    for (const QByteArray& fixture : fixtures) {
        SCOPED_TRACE(fixture.toStdString());
        // A fresh folder for each case, so no certificate from an earlier case is reused.
        QTemporaryDir dir;
        SandboxServer server;
        SandboxServer::Options options;
        options.certificateDirectory = dir.path();
        options.fixture = fixture;
        EXPECT_FALSE(server.start(options));
        EXPECT_FALSE(server.errorString().isEmpty());
        // Only the sale fixtures name sale 9's amount; the first one fails on a user with no id.
        if (fixture.contains("sales")) { // the record and the field
            EXPECT_TRUE(server.errorString().contains(R"(sale 9: its "amount")"))
                << server.errorString().toStdString();
        }
        EXPECT_FALSE(server.isListening());
        EXPECT_FALSE(server.state().defaultApiKey().isEmpty()); // the built-in data stays
        // No sale of the rejected fixture survives, not even those before the failing record.
        EXPECT_TRUE(server.state().sales().isEmpty());
    }
}

// The demo's fixture and the built-in one load; the demo's with a refund of nothing or less, or
// refunds of more than the sale, in a sale's record does not, naming the sale and the field,
// and what was loaded stays.
TEST(SandboxFixtureData, ASaleWhoseRefundsDoNotAddUpStopsTheStart) {
    // The demo fixture must load on top of the built-in one before any broken copy of it is tried.
    const QJsonObject demo = demoFixture();
    ASSERT_FALSE(demo.isEmpty());
    SandboxState state; // the built-in fixture, checked as it loads
    ASSERT_FALSE(state.defaultApiKey().isEmpty());
    QString error;
    ASSERT_TRUE(state.loadFixture(QJsonDocument(demo).toJson(), &error)) << error.toStdString();
    // The demo's sale count, which the one loading case must reproduce.
    const qsizetype sales = state.sales().size();
    ASSERT_NE(state.sale(5003), nullptr);
    // Sale 5003 is 1000.00; every case's refunds are checked against that amount.
    ASSERT_EQ(state.sale(5003)->amount, 1000);

    // One case for each rule on refunds: each amount must be more than zero and whole cents, and
    // together they may not exceed the sale. 600 + 400.01 = 1000.01 fails on "refunds", while 600
    // + "400.00" = 1000.00 exactly loads.
    struct Case {
        const char* name;
        QJsonArray refunds;          // of sale 5003 (1000.00)
        const char* field = nullptr; // named in the error; none when the fixture loads
    } cases[] = {
        {"-5", {QJsonObject{{"totalAmount", -5}}}, "refunds[0].totalAmount"},
        {"0",
         {QJsonObject{{"totalAmount", 100}}, QJsonObject{{"totalAmount", 0}}},
         "refunds[1].totalAmount"},
        {"no amount", {QJsonObject{{"refundId", 1}}}, "refunds[0].totalAmount"},
        {"a fraction of a cent", {QJsonObject{{"totalAmount", "0.001"}}}, "refunds[0].totalAmount"},
        {"more than the sale",
         {QJsonObject{{"totalAmount", 600}}, QJsonObject{{"totalAmount", 400.01}}},
         "refunds"},
        {"all of it", {QJsonObject{{"totalAmount", 600}}, QJsonObject{{"totalAmount", "400.00"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy of the demo for each case, with only sale 5003's refunds replaced.
        QJsonObject fixture = demo;
        QJsonArray records = fixture.value("sales").toArray();
        for (qsizetype i = 0; i < records.size(); ++i)
            if (records.at(i).toObject().value("id").toInteger() == 5003) {
                QJsonObject sale = records.at(i).toObject();
                sale.insert("refunds", c.refunds);
                records.replace(i, sale);
            }
        fixture.insert("sales", records);
        // A new state starts from the built-in fixture alone, so a failed load leaves it without
        // sales.
        SandboxState loaded;
        const bool loads = loaded.loadFixture(QJsonDocument(fixture).toJson(), &error);
        // Expected to load exactly when no field is named.
        EXPECT_EQ(loads, !c.field) << error.toStdString();
        if (c.field) {
            EXPECT_TRUE(error.contains(QStringLiteral("sale 5003: its \"%1\"").arg(c.field)))
                << error.toStdString();
            EXPECT_TRUE(loaded.sales().isEmpty()); // the built-in fixture's, as it was
        } else {
            // Refunds add no sales, so the count matches the demo's.
            EXPECT_EQ(loaded.sales().size(), sales);
        }
    }
}

// A fixture's sales written closed ("isClose") are of a closed batch, listed with their figures,
// never of the open one, which counts only the open sales and whose closing settles nothing of
// theirs: in the batch the fixture names, or, naming none, each in one of its own. The demo's
// fixture keeps its first new sale at 5006.
TEST(SandboxFixtureData, ItsClosedSalesAreOfAClosedBatchNotTheOpenOne) {
    // The same checks run over the demo as written and over a copy with every batch removed.
    const QJsonObject demo = demoFixture();
    ASSERT_FALSE(demo.isEmpty());
    // Without the batch list and each sale's batchId, each closed sale must get a closed batch of
    // its own.
    QJsonObject unbatched = demo;
    unbatched.remove("batches");
    QJsonArray sales = unbatched.value("sales").toArray();
    // Assigning through the QJsonValueRef writes the edited record back into the local array,
    // which is then put into the copy.
    for (QJsonValueRef sale : sales) {
        QJsonObject record = sale.toObject();
        record.remove("batchId");
        sale = record;
    }
    unbatched.insert("sales", sales);
    const struct {
        const char* name;
        QJsonObject fixture;
        // With batch 5000 named, both closed sales sit in one batch of 1080.50; unnamed, they are
        // 80.50 and 1000.00, which add up to the same 1080.50.
        QStringList closedTotals; // of the closed batches listed
        const char* firstSale;    // the id of the first sale made, when it is told
    } cases[] = {
        {"the demo's fixture, its closed batch named", demo, {"1080.50"}, "5006"},
        {"no batch named", unbatched, {"80.50", "1000.00"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SandboxServer::Options options;
        options.fixture = QJsonDocument(c.fixture).toJson();
        // Each case gets its own server loaded with that case's fixture.
        SandboxFixture sandbox(options);
        SandboxClient client(sandbox.caFile());
        const auto post = [&](const char* endpoint, const Fields& more = {}) {
            return client
                .postFields(sandbox.baseUrl() + SandboxServer::apiPath(endpoint),
                            Fields{{"userId", "17"}, {"token", sandbox.merchantToken()}} + more,
                            sandbox.apiKey())
                .json();
        };
        // Turns a batch into text such as "open 370.00 in 2", comparing status, total and count in
        // one check.
        const auto figures = [](const QVariant& batch) {
            const QVariantMap sdk = batch.toMap().value("sdk").toMap();
            return sdk.value("status").toString() + " " + sdk.value("totalAmount").toString() +
                   " in " + sdk.value("operations").toString();
        };
        // Sorted, so the order in which the history lists batches does not matter.
        const auto closedTotals = [&] {
            QStringList totals;
            for (const QVariant& batch :
                 post("/batchs/getBatchClousures.json").value("data").toList())
                totals << batch.toMap().value("sdk").toMap().value("totalAmount").toString();
            totals.sort();
            return totals;
        };
        const auto sorted = [](QStringList totals) {
            totals.sort();
            return totals;
        };
        // Both sales the fixture writes closed report isClose true.
        for (const char* closed : {"5002", "5003"})
            EXPECT_EQ(post("/operations/getOperationInfo.json", {{"operationId", closed}})
                          .value("isClose"),
                      true)
                << closed;
        const QVariantList open = post("/batch/getPaymentMethods.json").value("data").toList();
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(figures(open.first()), "open 370.00 in 2"); // 5001 and 5004
        EXPECT_EQ(closedTotals(), sorted(c.closedTotals));
        // A single closed batch means the named one: id 5000 holding sales 5002 and 5003.
        if (c.closedTotals.size() == 1) {
            const QVariantMap sdk = post("/batchs/getBatchClousures.json")
                                        .value("data")
                                        .toList()
                                        .value(0)
                                        .toMap()
                                        .value("sdk")
                                        .toMap();
            EXPECT_EQ(sdk.value("batchId").toString(), "5000");
            EXPECT_EQ(sdk.value("operations").toInt(), 2);
        }

        // A cash sale of 30.00 with an empty sale text, enough for the route to store it.
        const QVariantMap sold = post("/payments/savePayment.json", {{"saleInformationJson", "{}"},
                                                                     {"currency", "484"},
                                                                     {"totalAmount", "30.00"},
                                                                     {"paymentMethod", "cash"}});
        ASSERT_EQ(sold.value("success"), "OK");
        if (c.firstSale) {
            EXPECT_EQ(sold.value("saleId").toString(), c.firstSale);
        }
        // Closing settles only the open sales: 370.00 + 30.00 = 400.00 over 3. The closed batches
        // keep their totals, and 400.00 is added to the history.
        const QVariantList closing =
            post("/batch/closeBatch.json", {{"installmentId", "0"}}).value("data").toList();
        ASSERT_EQ(closing.size(), 1);
        EXPECT_EQ(figures(closing.first()), "closed 400.00 in 3");
        EXPECT_EQ(closedTotals(), sorted(c.closedTotals + QStringList{"400.00"}));
    }

    // A batch the fixture cannot have, or a sale naming none of its merchant's: the fixture does
    // not load, naming it, and what was loaded stays.
    const char* merchants = R"("merchants": [{"id": 501}, {"id": 502}])";
    // Each fixture lists merchants 501 and 502 and breaks one batch rule. The error must equal the
    // text exactly.
    const struct {
        QByteArray batches, sales;
        const char* says;
    } wrong[] = {
        {R"([{"id": 7, "merchantId": 501, "closedAt": "yesterday"}])", "[]",
         R"(batch 7: "openedAt" or "closedAt" is not a date)"},
        {R"([{"id": 7, "merchantId": 501}, {"id": 7, "merchantId": 501}])", "[]",
         "a batch has no id, an unknown merchant or the id of another"},
        {R"([{"id": 7, "merchantId": 503}])", "[]",
         "a batch has no id, an unknown merchant or the id of another"},
        {R"([{"id": 7, "merchantId": 502}])",
         R"([{"id": 9, "merchantId": 501, "amount": 5, "batchId": 7}])",
         "sale 9: batch 7 is none of its merchant's batches"},
        {"[]", R"([{"id": 9, "merchantId": 501, "amount": 5, "batchId": 8}])",
         "sale 9: batch 8 is none of its merchant's batches"},
        {R"([{"id": 7, "merchantId": 501}])",
         R"([{"id": 9, "merchantId": 501, "amount": 5, "batchId": 7, "currencyCode": "484"},
             {"id": 10, "merchantId": 501, "amount": 5, "batchId": 7, "currencyCode": "840"}])",
         "batch 7 holds sales of two currencies, 484 and 840"},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.says);
        // The state first holds the demo, so the failed load below can be checked for leaving it
        // in place.
        SandboxState state;
        ASSERT_TRUE(state.loadFixture(QJsonDocument(demo).toJson()));
        QString error;
        EXPECT_FALSE(state.loadFixture(QByteArray("{") + merchants + R"(, "batches": )" +
                                           w.batches + R"(, "sales": )" + w.sales + "}",
                                       &error));
        EXPECT_EQ(error, w.says);
        // Sale 5002 of the demo is still there after the refused load.
        EXPECT_NE(state.sale(5002), nullptr);
    }
}

// The program names the fixture file that does not load, with the record and the field.
TEST(SandboxProgram, AFixtureOfASaleOfNothingStopsTheStart) {
    // The program must refuse a fixture file holding a sale of 0.00.
    QTemporaryDir dir;
    const QString path = dir.filePath("fixture.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"merchants": [{"id": 501}], "sales": [{"id": 9, "merchantId": 501,
                   "amount": 0}]})");
    file.close();
    QProcess process;
    // The executable is looked up next to the test binary.
    process.start(QCoreApplication::applicationDirPath() + "/tarvello-sandbox",
                  {"--cert-dir", dir.filePath("certs"), "--fixture", path});
    ASSERT_TRUE(process.waitForStarted(5000));
    // Still running after 10 s means it took the fixture and is serving, so it is killed and the
    // test fails.
    if (!process.waitForFinished(10000)) { // serving: the fixture was taken
        process.kill();
        process.waitForFinished(5000);
        FAIL() << "the sandbox started on a sale of 0.00";
    }
    EXPECT_NE(process.exitCode(), 0);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    // The error output names the file as well as the record and the field.
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_TRUE(error.contains(R"(sale 9: its "amount")")) << error.toStdString();
}

// Without a fixture, the program prints one JSON line with its base URL and CA file path, then
// answers requests.
TEST(SandboxProgram, PrintsItsAddressAndServes) {
    QTemporaryDir dir;
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/tarvello-sandbox",
                  {"--cert-dir", dir.path()});
    ASSERT_TRUE(process.waitForStarted(5000));
    // waitUntil polls for a full line for up to 15 s; if none comes, the error output is shown.
    ASSERT_TRUE(waitUntil([&] { return process.canReadLine(); }, 15000))
        << process.readAllStandardError().toStdString();
    const QVariantMap info = QJsonDocument::fromJson(process.readLine()).toVariant().toMap();
    const QString baseUrl = info.value("baseUrl").toString();
    EXPECT_TRUE(baseUrl.startsWith("https://127.0.0.1:"));
    // The CA is written into the given certificate folder as ca.pem.
    EXPECT_EQ(info.value("caFile"), dir.filePath("ca.pem"));

    SandboxClient client(info.value("caFile").toString());
    // An unknown path under the API gets 404.
    EXPECT_EQ(client.get(baseUrl + "/developers/api/nowhere").status, 404);
    process.terminate();
    process.waitForFinished(5000);
}

namespace {

// The permission bits of a file.
mode_t modeOf(const QString& path) {
    struct stat info = {};
    // Masked with 07777 to keep the permission bits plus setuid, setgid and sticky. A failed stat
    // gives 0, which never equals 0600.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// Its private key is its owner's only, also over the key of an earlier run left readable.
TEST(SandboxServer, KeepsItsPrivateKeyToItsOwner) {
    // A readable empty key file from an earlier run is placed first, so the test shows the server
    // tightens its mode to 0600 and writes a real key into it.
    QTemporaryDir dir;
    const QString key = dir.filePath("server-key.pem");
    QFile earlier(key);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.close();
    ASSERT_EQ(::chmod(QFile::encodeName(key).constData(), 0644), 0);
    SandboxServer::Options options;
    options.certificateDirectory = dir.path();
    SandboxFixture sandbox(options);
    EXPECT_EQ(modeOf(key), mode_t(0600));
    EXPECT_TRUE(QFile(key).size() > 0);
    // Exactly three files remain, so no temporary file of the server's writing is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3) << "no file of its writing left";
}

// Without --cert-dir, its folder is named after its process, so that whoever started it can
// remove it after it was killed outright; its key there is its owner's only.
TEST(SandboxProgram, ItsOwnFolderIsNamedAfterItsProcess) {
    QTemporaryDir temporary;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR points at a test-owned folder, so the folder the program makes for itself is created,
    // and can be seen, there.
    environment.insert("TMPDIR", temporary.path());
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationDirPath() + "/tarvello-sandbox");
    ASSERT_TRUE(process.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return process.canReadLine(); }, 15000))
        << process.readAllStandardError().toStdString();
    const QVariantMap info = QJsonDocument::fromJson(process.readLine()).toVariant().toMap();
    const QFileInfo ca(info.value("caFile").toString());
    // The CA's folder sits directly in the temporary folder.
    EXPECT_EQ(QFileInfo(ca.absolutePath()).path(), temporary.path());
    // The folder name starts with the program's prefix, its process id and a dash.
    EXPECT_TRUE(ca.dir().dirName().startsWith(
        QStringLiteral("tarvello-sandbox-%1-").arg(process.processId())))
        << ca.dir().dirName().toStdString();
    EXPECT_EQ(modeOf(ca.dir().filePath("server-key.pem")), mode_t(0600));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    // After a SIGTERM the program removes its own folder, leaving the temporary folder empty.
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());
}

// --parent-pid follows the process that started it only: a running process that did not is
// refused at once, saying so; one that has ended stops it at once, as a SIGTERM would, quietly.
// Either way it makes nothing.
TEST(SandboxProgram, FollowsOnlyTheProcessThatStartedIt) {
    // Runs a short-lived program to get the id of a process that has already ended.
    QProcess ended;
    ended.start("/bin/true");
    ASSERT_TRUE(ended.waitForStarted(5000));
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(5000));
    const struct {
        const char* name;
        qint64 pid;
        int status;
        const char* says; // on its error output, or nothing at all
    } cases[] = {
        {"a running process not its parent", 1, 2, "--parent-pid 1 names a running process"},
        {"a process that has ended", gone, 128 + SIGTERM, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QProcess process;
        process.start(
            QCoreApplication::applicationDirPath() + "/tarvello-sandbox",
            {"--parent-pid", QString::number(c.pid), "--cert-dir", dir.filePath("certs")});
        ASSERT_TRUE(process.waitForStarted(5000));
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
            FAIL() << "the sandbox went on";
        }
        // NormalExit, so 128 + SIGTERM is the program's own exit code, not a death by signal.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.status);
        const QString error = QString::fromUtf8(process.readAllStandardError());
        if (c.says)
            EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        else
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // Nothing on standard output: no address line was printed.
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        // The certificate folder was never created.
        EXPECT_FALSE(QFile::exists(dir.filePath("certs")));
    }
}
