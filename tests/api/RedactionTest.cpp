#include "ApiSandbox.h"
#include "api/APIController.h"
#include "api/LogRedaction.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"
#include "session/User.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Secrets and card data that must never appear in a log line or a request-log entry.
const QStringList secrets = {
    "SESSIONtok3n",     "APIkey-9f8e",      "hunter2Secret", "8411",       "8D3F2A10B7C9E455",
    "FFFF9876543210E0", "4761739001010119", "739001010",     "1225",       "JUAN PEREZ",
    "9F2608A1B2",       "TRACKDATAENC",     "PUSHtoken77",   "REGtoken55", "TRXtok3n",
};
// A bank account number, whole or all but its last four digits.
const QStringList accountDigits = {"2850590940090418135201", "285059094009041813"};

const QString pan = QStringLiteral("4761739001010119");
const QString maskedPan = QStringLiteral("476173******0119");
// A bank account number (CBU) keeps its last four digits.
const QString account = QStringLiteral("2850590940090418135201");
const QString maskedAccount = QStringLiteral("******************5201");

QVariantMap cardFields() {
    return {{"userId", "17"},
            {"token", "SESSIONtok3n"},
            {"password", "hunter2Secret"},
            {"pin", "8411"},
            {"pinBlock", "8D3F2A10B7C9E455"},
            {"pinKsn", "FFFF9876543210E0"},
            {"ksn", "FFFF9876543210E0"},
            {"cardNumber", pan},
            {"securityCode", "739001010"},
            {"expireDate", "1225"},
            {"cardHolderName", "JUAN PEREZ"},
            {"track2data", "TRACKDATAENC"},
            {"track1data", "TRACKDATAENC"},
            {"emvTags", "{\"9F26\":\"9F2608A1B2\"}"},
            {"emvApp", "{\"4F\":\"9F2608A1B2\"}"},
            {"iccTags", "9F2608A1B2"},
            {"push_token", "PUSHtoken77"},
            {"transactionToken", "TRXtok3n"},
            {"cbu", account},
            {"amount", "10.00"}};
}

void expectClean(const QString& text, const QString& what) {
    for (const QString& secret : secrets + accountDigits)
        EXPECT_FALSE(text.contains(secret))
            << what.toStdString() << " keeps " << secret.toStdString() << " in:\n"
            << text.toStdString();
}

QStringList captured;
void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    captured << message;
}

} // namespace

TEST(LogRedaction, NoSecretOrCardFieldSurvivesInAnyFormat) {
    const QVariantMap fields = cardFields();
    const QString multipart = QString::fromUtf8(*APIController::bodyFromDictionary(fields));
    const QString prettyJson = SafeDictionary::jsonDescription(fields);
    const QString compactJson =
        QString::fromUtf8(QJsonDocument::fromVariant(fields).toJson(QJsonDocument::Compact));
    const QString escapedJson = QString::fromUtf8(
        QJsonDocument::fromVariant(QVariantMap{{"saleInformationJson", compactJson}})
            .toJson(QJsonDocument::Compact));
    const QString description = Values::describe(fields);
    const QString url = "https://h.example/developers/api/agreements?token=SESSIONtok3n&x=1&"
                        "registration-token=REGtoken55";
    const QString headers = "Headers: {\n    Content-Type: multipart/form-data\n"
                            "    X-Authentication-ApiKey: APIkey-9f8e\n"
                            "    X-Authentication-Token: SESSIONtok3n\n}";
    const QString formEncoded =
        "cardNumber=" + pan + "&pin=8411&password=hunter2Secret&cbu=" + account;
    const QString freeText = "swiped " + pan + "=2512 done";

    const std::pair<QString, QString> texts[] = {
        {"multipart", multipart},      {"pretty JSON", prettyJson},  {"compact JSON", compactJson},
        {"escaped JSON", escapedJson}, {"description", description}, {"URL", url},
        {"headers", headers},          {"form", formEncoded},        {"free text", freeText}};
    for (const auto& [what, text] : texts) {
        const QString redacted = LogRedaction::redact(text);
        expectClean(redacted, what);
        if (text.contains(pan)) {
            EXPECT_TRUE(redacted.contains(maskedPan))
                << what.toStdString() << redacted.toStdString();
        }
        if (text.contains(account)) {
            EXPECT_TRUE(redacted.contains(maskedAccount))
                << what.toStdString() << redacted.toStdString();
        }
    }
    // What is not secret stays readable.
    EXPECT_TRUE(LogRedaction::redact(multipart).contains("10.00"));
    EXPECT_TRUE(LogRedaction::redact(url).contains("x=1"));
    EXPECT_TRUE(LogRedaction::redact(prettyJson).contains("\"userId\": \"17\""));
    // Redacted JSON is still JSON.
    EXPECT_FALSE(QJsonDocument::fromJson(LogRedaction::redact(compactJson).toUtf8()).isNull());
    // Long digit runs that are not card numbers are left alone.
    EXPECT_EQ(LogRedaction::redact("order 1234567890123"), "order 1234567890123");
}

TEST(LogRedaction, RequestLogEntriesAndConsoleLinesAreRedacted) {
    const QVariantMap fields = cardFields();
    const QString body = QString::fromUtf8(*APIController::bodyFromDictionary(fields));
    const QString reply = SafeDictionary::jsonDescription(
        {{"success", "OK"}, {"data", QVariantMap{{"token", "SESSIONtok3n"}, {"cardNumber", pan}}}});
    const QString url = "https://h.example/developers/api/x?token=SESSIONtok3n";

    APIController::logRequest(url, body, reply);
    const QVariantMap entry = APIController::getRequestLog().last().toMap();
    EXPECT_EQ(entry.keys(), (QStringList{"body", "host", "response", "size", "time"}));
    expectClean(entry.value("host").toString(), "host");
    expectClean(entry.value("body").toString(), "body");
    expectClean(entry.value("response").toString(), "response");
    EXPECT_EQ(entry.value("size").toULongLong(),
              quint64(entry.value("host").toString().size() +
                      entry.value("body").toString().size() +
                      entry.value("response").toString().size()));

    captured.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("tarvello.api.info=true"));
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    LogRedaction::log("Body: \n" + body);
    LogRedaction::log("Url " + url);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("tarvello.api.info=false"));
    ASSERT_EQ(captured.size(), 2);
    for (const QString& line : captured)
        expectClean(line, "console line");
}

TEST(LogRedaction, BankAccountNumbersKeepOnlyTheirLastFourDigits) {
    const QString linkBody = QString::fromUtf8(
        QJsonDocument::fromVariant(QVariantMap{{"bankAccount", QVariantMap{{"cbu", account}}}})
            .toJson(QJsonDocument::Indented));
    const QString settingsAnswer = SafeDictionary::jsonDescription(
        {{"success", "OK"},
         {"bankAccount", QVariantMap{{"cbu", account}, {"bankName", "Banco Macro"}}},
         {"cbuData", QVariantMap{{"cbuStatus", true}, {"cbuUrl", "https://h.example/cbu"}}}});
    const QString cashOut = QString::fromUtf8(
        *APIController::bodyFromDictionary({{"amount", "100.00"}, {"fullAccountNumber", account}}));
    const QString escaped =
        QString::fromUtf8(QJsonDocument::fromVariant(
                              QVariantMap{{"saleInformationJson", "{\"cbu\":\"" + account + "\"}"}})
                              .toJson(QJsonDocument::Compact));

    struct Case {
        const char* what;
        QString text;
        QStringList kept;
    };
    const Case cases[] = {
        {"link body", linkBody, {"\"cbu\": \"" + maskedAccount + "\""}},
        {"settings answer",
         settingsAnswer,
         {maskedAccount, "Banco Macro", "\"cbuStatus\": true", "https://h.example/cbu"}},
        {"number in a list",
         "{\"data\":[{\"fullAccountNumber\":" + account + ",\"bankName\":\"Banco\"}]}",
         {"\"fullAccountNumber\":\"" + maskedAccount + "\",\"bankName\":\"Banco\""}},
        {"number written by a parser",
         R"({"accountNumber": 2.8505909400904182e+21})",
         {R"({"accountNumber": "***"})"}},
        {"escaped JSON", escaped, {"\\\"" + maskedAccount + "\\\""}},
        {"multipart", cashOut, {"100.00", "\r\n\r\n" + maskedAccount + "\r\n"}},
        {"form", "userId=17&cbu=" + account + "&accountName=Ana", {"cbu=" + maskedAccount}},
        {"nested form field",
         "bankAccount%5Bcbu%5D=" + account + "&bankAccount[fullAccountNumber]=0110599520000001",
         {"bankAccount%5Bcbu%5D=" + maskedAccount,
          "bankAccount[fullAccountNumber]=************0001"}},
        {"query",
         "https://h.example/developers/api/banks?userId=17&cbu=" + account + "&x=1",
         {"?userId=17&cbu=" + maskedAccount + "&x=1"}},
        {"description",
         Values::describe(QVariantMap{{"bankAccount", QVariantMap{{"cbu", account}}}}),
         {maskedAccount}},
        {"free text", "CBU inválido: " + account + ".", {"CBU inválido: " + maskedAccount + "."}},
        {"alias", R"({"bankAccount": {"alias": "mi.alias.1234"}})", {"\"mi.alias.1234\""}},
    };
    for (const Case& c : cases) {
        const QString redacted = LogRedaction::redact(c.text);
        expectClean(redacted, c.what);
        for (const QString& kept : c.kept)
            EXPECT_TRUE(redacted.contains(kept))
                << c.what << " lacks " << kept.toStdString() << " in:\n"
                << redacted.toStdString();
        // What is already masked stays as it is.
        EXPECT_EQ(LogRedaction::redact(redacted), redacted) << c.what;
    }
}

// A card's expiry is masked whatever name an answer or a request gives it, and a state named
// like it is not.
TEST(LogRedaction, ACardExpiryIsMaskedByAnyOfItsNames) {
    struct Case {
        const char* text;
        const char* kept;
    };
    const Case cases[] = {
        {R"({"cc": "************3704", "expire": 52027})",
         R"("cc": "************3704", "expire": "***")"},
        {R"({"payments":[{"expire":"122026","uid":"w-102"}]})", R"("expire":"***","uid":"w-102")"},
        {R"({"expiry_date": "08/28"})", R"("expiry_date": "***")"},
        {R"({"exp_month": "08", "exp_year": "2028"})", R"("exp_month": "***", "exp_year": "***")"},
        {R"({"cardExpiration": "0828"})", R"("cardExpiration": "***")"},
        {"expiryYear=2028&expiryMonth=08&x=1", "expiryYear=***&expiryMonth=***&x=1"},
        {R"({"sessionExpired": true, "expired": false})",
         R"({"sessionExpired": true, "expired": false})"},
    };
    for (const Case& c : cases) {
        const QString redacted = LogRedaction::redact(QString::fromUtf8(c.text));
        EXPECT_TRUE(redacted.contains(QString::fromUtf8(c.kept)))
            << c.text << " became " << redacted.toStdString();
        for (const char* date : {"52027", "122026", "08/28", "2028", "0828"})
            EXPECT_FALSE(redacted.contains(QLatin1String(date))) << redacted.toStdString();
    }
}

using CardExpiryLogs = ApiSandboxTest;

// The wallet's cards, as the reader shop asks for them: neither the console nor the request log
// keeps a card's expiry.
TEST_F(CardExpiryLogs, AWalletAnswerLeavesNoCardExpiryInTheLogs) {
    ConsoleLines console;
    RecordingDelegate recorder;
    APIController client;
    client.setDelegate(&recorder);
    client.getWalletCardsWithToken(sandbox.merchantToken());
    ASSERT_TRUE(recorder.wait());
    ASSERT_TRUE(recorder.dictionary);
    ASSERT_EQ(recorder.dictionary->value("payments").toList().size(), 3);

    QStringList texts = ConsoleLines::lines();
    for (const QVariant& entry : APIController::getRequestLog())
        texts << entry.toMap().value("response").toString();
    ASSERT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [](const QString& text) {
        return text.contains("w-102");
    })) << "the wallet answer was not logged";
    for (const QString& text : texts)
        for (const char* expiry : {"52027", "122026", "082028"})
            EXPECT_FALSE(text.contains(QLatin1String(expiry)))
                << expiry << " in: " << text.toStdString();
}

using BankAccountLogs = ApiSandboxTest;

TEST_F(BankAccountLogs, NoLogKeepsAnAccountNumberTheBackEndOrTheSdkSent) {
    const QString cashOutAccount = QStringLiteral("0110599520000001234567");
    const QString token = sandbox.merchantToken();
    User::instance().setToken(token);
    ConsoleLines console;

    // The link, as the bank-account screen sends it.
    std::optional<Response> linked;
    std::optional<TarvelloError> refused;
    APIController::linkCBUOrAlias(
        account,
        "{\n    \"bankAccount\": {\n        \"cbu\": \"" + account.toUtf8() + "\"\n    }\n}",
        [&](const Response& r) { linked = r; }, [&](const TarvelloError& e) { refused = e; });
    ASSERT_TRUE(waitUntil([&] { return linked || refused; }));
    ASSERT_TRUE(linked);

    // The settings answer carries the linked account.
    std::optional<QByteArray> settings;
    QThread* worker =
        QThread::create([&] { settings = APIController().getSettingsWithUserId("17", token); });
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
    delete worker;
    ASSERT_TRUE(settings.has_value());
    ASSERT_TRUE(settings->contains(account.toUtf8()));

    // Form fields: the bank lookup, the activation and the cash-out; the bank accounts' answer.
    const std::function<void(APIController&)> calls[] = {
        [&](APIController& c) { c.getBankNameWithCBU(account, "17", token); },
        [&](APIController& c) {
            c.activateAccountWithId("17", token, "Ana Pérez", account, "20301234567");
        },
        [&](APIController& c) { c.getBankAccountForUserId("17", token); },
        [&](APIController& c) { c.makeCashoutOfAmount(100, "17", token, cashOutAccount); },
    };
    for (const auto& call : calls) {
        RecordingDelegate recorder;
        APIController client;
        client.setDelegate(&recorder);
        call(client);
        ASSERT_TRUE(recorder.wait());
        ASSERT_TRUE(recorder.dictionary);
        EXPECT_EQ(recorder.dictionary->value("success").toString(), "OK");
    }

    QStringList texts = ConsoleLines::lines();
    EXPECT_TRUE(console.contains(maskedAccount));
    EXPECT_TRUE(console.contains("******************4567"));
    for (const QVariant& entry : APIController::getRequestLog())
        for (const char* key : {"host", "body", "response"})
            texts << entry.toMap().value(key).toString();
    for (const QString& text : texts)
        for (const QString& number : {account, cashOutAccount})
            EXPECT_FALSE(text.contains(number))
                << number.toStdString() << " in: " << text.toStdString();
    User::instance().setToken(QString());
}
