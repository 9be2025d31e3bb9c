/*
 * Pins the wire format of every delegate-style APIController operation against a sandbox that
 * answers OK to everything. Each row of endpoints() names an operation and gives a lambda that
 * calls it, the expected method and path, the code the delegate reports as "dict:code", the exact
 * form fields (or query items for a GET) and the uploaded file fields. The main test runs each row
 * on a fresh client and recorder, requires exactly one request, and compares fields through toMap,
 * which also rejects repeated keys. The last test checks the raw PUT body and headers of
 * linkCBUOrAlias.
 */
#include "ApiSandbox.h"

#include "session/User.h"

#include <QImage>

namespace {

struct Endpoint {
    const char* name;
    std::function<void(APIController&)> call;
    const char* method;
    const char* path;
    // Codes are not unique: both password-reset rows report 4, every tutorial row reports 41,
    // feedback on and off both report 42, and both mode rows report 50. The signature, catalog,
    // buyers and sub-user switches use one code for on and another for off.
    int code;
    QMap<QString, QString> fields; // form fields, or query items of a GET
    // These are the names of the multipart file fields, compared in the order they are sent.
    QStringList files = {};
};

// The main test decodes each upload and requires this 2×2 size.
QImage picture() {
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

// The map is taken by value, so every caller gets its own copy with "17" and "T0K" added; a caller
// key of the same name would be overwritten.
QMap<QString, QString> withUser(QMap<QString, QString> fields = {}) {
    fields.insert("userId", "17");
    fields.insert("token", "T0K");
    return fields;
}

// u and t equal the values withUser inserts, so a row that calls with u and t expects exactly
// those fields.
const QString u = QStringLiteral("17");
const QString t = QStringLiteral("T0K");

const QList<Endpoint>& endpoints() {
    // The rows fix these rules: an empty string argument drops its field (new password, signup
    // image), but the token check still sends an empty userId. Percentages and rates are sent as
    // text with fixed decimals, for example 21 as "21.0000" and 17.456 as "17.46". Booleans become
    // "1" or "0", select a different path (tips, discounts, feedback), or pick "list" or "simple".
    static const QList<Endpoint> list = {
        // login and user account
        {"login",
         [](APIController& c) {
             // Only the spaces at each end are stripped: the e-mail is sent with the tab before
             // the trailing space still in it.
             c.loadUser("  m@shop.example\t ", "pw", "dev_1", "Linux6", "x86", "", "42");
         },
         "POST",
         "/users/login.json",
         1,
         {{"email", "m@shop.example\t"},
          {"password", "pw"},
          {"clients", "1"},
          {"deviceId", "dev_1"},
          {"deviceOS", "Linux6"},
          {"deviceModel", "x86"},
          {"versionCode", "42"},
          {"versionName", ""}}},
        {"check password", [](APIController& c) { c.checkPassword("pw", u, t); }, "POST",
         "/users/checkPassword.json", 2, withUser({{"password", "pw"}})},
        {"extra info", [](APIController& c) { c.getUserExtraInfo(u, t); }, "POST",
         "/users/getExtraInformation.json", 3, withUser()},
        {"reset password, e-mail alone",
         [](APIController& c) { c.recoverPasswordWithEmail(" m@shop.example ", QString()); },
         "POST",
         "/users/resetPassword.json",
         4,
         {{"email", "m@shop.example"}}},
        {"reset password with new one",
         [](APIController& c) { c.recoverPasswordWithEmail("m@shop.example", "new1"); },
         "POST",
         "/users/resetPassword.json",
         4,
         {{"email", "m@shop.example"}, {"password", "new1"}}},
        {"token validation",
         [](APIController& c) { c.isValidToken("T0K", "", "dev_1", "Linux6", "PC", "", "42"); },
         "POST",
         "/users/isValidToken.json",
         5,
         {{"userId", ""},
          {"token", "T0K"},
          {"clients", "1"},
          {"deviceId", "dev_1"},
          {"deviceOS", "Linux6"},
          {"deviceModel", "PC"},
          {"reload_data", "1"},
          {"versionCode", "42"},
          {"versionName", ""}}},
        {"branch", [](APIController& c) { c.setBranchId("5", u, t); }, "POST",
         "/users/setSubsidiary.json", 6, withUser({{"subsidiaryId", "5"}})},
        {"push token", [](APIController& c) { c.savePushToken("PT", u, t, "dev_1"); }, "POST",
         "/users/updatePushToken.json", 7, withUser({{"push_token", "PT"}, {"deviceId", "dev_1"}})},
        {"help addresses",
         [](APIController& c) { c.getHelpUrl(); },
         "POST",
         "/urls/getUrls.json",
         8,
         {}},
        {"accept terms", [](APIController& c) { c.acceptTermsForUserId(u, t); }, "POST",
         "/users/acceptTerms.json", 9, withUser()},
        {"signup",
         [](APIController& c) { c.createUserWithEmail(" a@b.co ", "pw", "Ana", "Paz", QImage()); },
         "POST",
         "/users/register.json",
         16,
         {{"email", "a@b.co"}, {"password", "pw"}, {"firstName", "Ana"}, {"lastName", "Paz"}}},
        {"signup with picture",
         [](APIController& c) { c.createUserWithEmail("a@b.co", "pw", "Ana", "Paz", picture()); },
         "POST",
         "/users/register.json",
         16,
         {{"email", "a@b.co"}, {"password", "pw"}, {"firstName", "Ana"}, {"lastName", "Paz"}},
         {"profileImage"}},
        {"set extra info",
         [](APIController& c) {
             // All nine profile values are sent unchanged under their own field names, next to the
             // user id and token.
             c.userExtraInfoWithId(u, t, "Ana", "Paz", "Calle 1", "3", "CDMX", "01000",
                                   "1990-01-02", "555", "Dev");
         },
         "POST", "/users/setExtraInformation.json", 17,
         withUser({{"firstName", "Ana"},
                   {"lastName", "Paz"},
                   {"address", "Calle 1"},
                   {"provinceId", "3"},
                   {"city", "CDMX"},
                   {"zipCode", "01000"},
                   {"birthdate", "1990-01-02"},
                   {"phone", "555"},
                   {"occupation", "Dev"}})},
        {"activate account",
         [](APIController& c) { c.activateAccountWithId(u, t, "Tienda", "0170", "20-1"); }, "POST",
         "/accounts/activateAccount.json", 18,
         withUser({{"accountName", "Tienda"}, {"cbu", "0170"}, {"cuit", "20-1"}})},
        {"bank name", [](APIController& c) { c.getBankNameWithCBU("0170", u, t); }, "POST",
         "/banks/getBankName.json", 19, withUser({{"cbu", "0170"}})},
        {"confirm account",
         [](APIController& c) { c.confirmAccountWithToken("r&t=1"); },
         "GET",
         "/register/validateToken",
         20,
         {{"registration-token", "r&t=1"}}},
        // batches, settings and PIN
        {"batch", [](APIController& c) { c.getBatchforUserId(u, t); }, "POST",
         "/batch/getPaymentMethods.json", 14, withUser()},
        {"batch history", [](APIController& c) { c.getBatchHistoryforUserId(u, t); }, "POST",
         "/batchs/getBatchClousures.json", 15, withUser()},
        {"close batch", [](APIController& c) { c.closeBatchWithInstallmentId("9", u, t); }, "POST",
         "/batch/closeBatch.json", 13, withUser({{"installmentId", "9"}})},
        {"initial setup",
         [](APIController& c) { c.updateSetupSettingsWithUserId(u, t, true, false, true, false); },
         "POST", "/settings/initialSetup.json", 21,
         withUser({{"buyersOn", "1"}, {"catalogOn", "0"}, {"tipsOn", "1"}, {"subusersOn", "0"}})},
        {"picture",
         [](APIController& c) { c.updateUserPicture(picture(), u, t); },
         "POST",
         "/subsidiaries/uploadImage.json",
         22,
         withUser(),
         {"profileImage"}},
        {"picture removed", [](APIController& c) { c.updateUserPicture(QImage(), u, t); }, "POST",
         "/subsidiaries/uploadImage.json", 22, withUser({{"deleteProfileImage", "1"}})},
        {"predefined tax",
         [](APIController& c) { c.updateTaxSettingsDefaultTaxRate(21, "IVA", u, t); }, "POST",
         "/settings/updatePredefinedTax.json", 23,
         withUser({{"percentage", "21.0000"}, {"name", "IVA"}})},
        {"tips on", [](APIController& c) { c.updateTipSettingsAllowTips(true, u, t); }, "POST",
         "/settings/setAvailableTip.json", 24, withUser()},
        {"tips off", [](APIController& c) { c.updateTipSettingsAllowTips(false, u, t); }, "POST",
         "/settings/setNotAvailableTip.json", 25, withUser()},
        {"predefined tip", [](APIController& c) { c.updateTipSettingsDefaultTip(2, u, t); }, "POST",
         "/settings/updatePredefinedTip.json", 26, withUser({{"predefinedTipIndex", "2"}})},
        {"tips to show",
         [](APIController& c) { c.updateTipSettingsWithTipAndTipAndTip(10, 12.5f, 15, u, t); },
         "POST", "/settings/setTipsToShow.json", 27,
         withUser({{"percentages", "10.00, 12.50, 15.00"}})},
        {"mandatory tip", [](APIController& c) { c.updateTipSettingsMandatoryTip(7.5f, u, t); },
         "POST", "/settings/updateObligatoryTipPercentage.json", 28,
         withUser({{"percentage", "7.50"}})},
        {"discounts on",
         [](APIController& c) { c.updateDiscountSettingsAllowDiscounts(true, u, t); }, "POST",
         "/settings/setAvailableDiscount.json", 29, withUser()},
        {"discounts off",
         [](APIController& c) { c.updateDiscountSettingsAllowDiscounts(false, u, t); }, "POST",
         "/settings/setNotAvailableDiscount.json", 30, withUser()},
        {"discounts to show",
         [](APIController& c) {
             // The three values are formatted with two decimals and joined by ", ", so 5, 10 and
             // 0.25 become "5.00, 10.00, 0.25".
             c.updateDiscountSettingsWithDiscountAndDiscountAndDiscount(5, 10, 0.25f, u, t);
         },
         "POST", "/settings/setDiscountsToShow.json", 31,
         withUser({{"percentages", "5.00, 10.00, 0.25"}})},
        {"predefined discount",
         [](APIController& c) { c.updateDiscountSettingsDefaultDiscount(1, u, t); }, "POST",
         "/settings/updatePredefinedDiscount.json", 32,
         withUser({{"predefinedDiscountIndex", "1"}})},
        {"signature on", [](APIController& c) { c.updateSignaturePresent(true, u, t); }, "POST",
         "/settings/updateSignAvailability.json", 33, withUser({{"isAvailable", "1"}})},
        {"signature off", [](APIController& c) { c.updateSignaturePresent(false, u, t); }, "POST",
         "/settings/updateSignAvailability.json", 34, withUser({{"isAvailable", "0"}})},
        {"catalog on", [](APIController& c) { c.updateCatalogEnabled(true, u, t); }, "POST",
         "/settings/updateCatalogAvailability.json", 35, withUser({{"isAvailable", "1"}})},
        {"catalog off", [](APIController& c) { c.updateCatalogEnabled(false, u, t); }, "POST",
         "/settings/updateCatalogAvailability.json", 36, withUser({{"isAvailable", "0"}})},
        {"buyers on", [](APIController& c) { c.updateBuyersEnabled(true, u, t); }, "POST",
         "/settings/updateBuyersAvailability.json", 37, withUser({{"isAvailable", "1"}})},
        {"buyers off", [](APIController& c) { c.updateBuyersEnabled(false, u, t); }, "POST",
         "/settings/updateBuyersAvailability.json", 38, withUser({{"isAvailable", "0"}})},
        {"sub-users on", [](APIController& c) { c.updateSubusersEnabled(true, u, t); }, "POST",
         "/settings/updateSubusersAvailability.json", 39, withUser({{"isAvailable", "1"}})},
        {"sub-users off", [](APIController& c) { c.updateSubusersEnabled(false, u, t); }, "POST",
         "/settings/updateSubusersAvailability.json", 40, withUser({{"isAvailable", "0"}})},
        {"tutorials none",
         [](APIController& c) {
             // With every flag false no tutorial field is sent at all, only the user id and token.
             c.tutorialSettingsUpdateUserId(u, t, false, false, false, false, false, false, false);
         },
         "POST", "/settings/updateTutorialSettings.json", 41, withUser()},
        {"tutorials some",
         [](APIController& c) {
             // The third and seventh flags map to tutorialSalesHistory and tutorialConfiguration,
             // and only true flags are sent, each as "1".
             c.tutorialSettingsUpdateUserId(u, t, false, false, true, false, false, false, true);
         },
         "POST", "/settings/updateTutorialSettings.json", 41,
         withUser({{"tutorialSalesHistory", "1"}, {"tutorialConfiguration", "1"}})},
        {"tutorials all",
         [](APIController& c) {
             // The "all" row fixes the order of the seven flags as Amount, Catalog, SalesHistory,
             // Buyers, EditCatalog, Subusers and Configuration.
             c.tutorialSettingsUpdateUserId(u, t, true, true, true, true, true, true, true);
         },
         "POST", "/settings/updateTutorialSettings.json", 41,
         withUser({{"tutorialAmount", "1"},
                   {"tutorialCatalog", "1"},
                   {"tutorialSalesHistory", "1"},
                   {"tutorialBuyers", "1"},
                   {"tutorialEditCatalog", "1"},
                   {"tutorialSubusers", "1"},
                   {"tutorialConfiguration", "1"}})},
        {"feedback on", [](APIController& c) { c.updateFeedbackSettings(true, u, t); }, "POST",
         "/account/feedback/enabled", 42, withUser()},
        {"feedback off", [](APIController& c) { c.updateFeedbackSettings(false, u, t); }, "POST",
         "/account/feedback/disabled", 42, withUser()},
        {"language", [](APIController& c) { c.setApplicationLanguage("en", u, t); }, "POST",
         "/settings/setLanguage.json", 43, withUser({{"language", "en"}})},
        {"exchange rate", [](APIController& c) { c.setExchangeRate(17.456f, "840", u, t); }, "POST",
         "/settings/updateExchangeRate.json", 44, withUser({{"code", "840"}, {"rate", "17.46"}})},
        {"mode list", [](APIController& c) { c.updateSettingsCatalogOn(true, u, t); }, "POST",
         "/settings/setMode.json", 50, withUser({{"mode", "list"}})},
        {"mode simple", [](APIController& c) { c.updateSettingsCatalogOn(false, u, t); }, "POST",
         "/settings/setMode.json", 50, withUser({{"mode", "simple"}})},
        {"set PIN", [](APIController& c) { c.setPin("1234", u, t); }, "POST", "/users/setPin.json",
         10, withUser({{"pin", "1234"}})},
        {"check PIN", [](APIController& c) { c.checkPin("1234", u, t); }, "POST",
         "/users/checkPin.json", 11, withUser({{"pin", "1234"}})},
        {"agreements",
         [](APIController& c) { c.getAgreementNumbersForToken("T0K"); },
         "GET",
         "/agreements",
         12,
         {{"token", "T0K"}}},
    };
    // The list is a function-local static, built on the first call and shared by every later one.
    return list;
}

// A map would silently hide a repeated key, so each repeat is reported as a failure before it is
// collapsed, and the later value wins.
QMap<QString, QString> toMap(const QList<QPair<QString, QString>>& pairs) {
    QMap<QString, QString> map;
    for (const auto& [key, value] : pairs) {
        EXPECT_FALSE(map.contains(key)) << "repeated " << key.toStdString();
        map.insert(key, value);
    }
    return map;
}

} // namespace

using Endpoints = ApiSandboxTest;

TEST_F(Endpoints, EachOperationSendsItsPathCodeAndExactFields) {
    answerEverything(SandboxReply::ok());
    for (const Endpoint& e : endpoints()) {
        // Clearing the requests means the size check counts only the request made by this row.
        sandbox->clearRequests();
        RecordingDelegate recorder;
        APIController client;
        client.setDelegate(&recorder);
        e.call(client);
        ASSERT_TRUE(recorder.wait()) << e.name;
        EXPECT_EQ(recorder.events, QStringList{QStringLiteral("dict:%1").arg(e.code)}) << e.name;
        ASSERT_EQ(sandbox->requests().size(), 1) << e.name;
        const SandboxRequest request = sandbox->lastRequest();
        EXPECT_EQ(request.method, e.method) << e.name;
        EXPECT_EQ(request.path, SandboxServer::apiPath(e.path)) << e.name;
        // A GET must carry its values in the query, while every other method must carry them in
        // the body and leave the query empty.
        if (QString(e.method) == "GET") {
            EXPECT_EQ(toMap(request.query), e.fields) << e.name;
        } else {
            EXPECT_EQ(toMap(request.fields), e.fields) << e.name;
            EXPECT_TRUE(request.query.isEmpty()) << e.name;
        }
        QStringList files;
        for (const SandboxFile& file : request.files) {
            files << file.field;
            // Each upload must be sent with file name "image.jpg" and type "image/png", and its
            // bytes must decode as a 2×2 PNG.
            EXPECT_EQ(file.fileName, "image.jpg") << e.name;
            EXPECT_EQ(file.contentType, "image/png") << e.name;
            EXPECT_TRUE(QImage::fromData(file.content, "PNG").size() == QSize(2, 2)) << e.name;
        }
        EXPECT_EQ(files, e.files) << e.name;
    }
}

TEST_F(Endpoints, BankAccountLinkPutsTheJsonItIsGiven) {
    answerEverything(SandboxReply::ok());
    // The body is compared byte for byte, so the newlines and indentation have to reach the wire
    // unchanged.
    const QByteArray json = "{\n    \"bankAccount\": {\n        \"alias\": \"mi.alias\"\n    }\n}";
    std::optional<Response> response;
    APIController::linkCBUOrAlias(
        "something else", json, [&](const Response& r) { response = r; }, nullptr);
    ASSERT_TRUE(waitUntil([&] { return response.has_value(); }));
    const SandboxRequest request = sandbox->lastRequest();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.path, "/developers/api/account/bank-account");
    EXPECT_EQ(request.body, json);
    // The header is expected exactly as written, including this fixed boundary.
    EXPECT_EQ(request.header("Content-Type"),
              "multipart/form-data; boundary=----WebKitFormBoundary7MA4YWxkTrZu0gW");
    EXPECT_EQ(request.header("X-Authentication-Token"), User::instance().token().toUtf8());
    EXPECT_EQ(request.header("X-Authentication-ApiKey"), sandbox.apiKey().toUtf8());
    // Only the length of client-id is checked, as in the block-style tests.
    EXPECT_EQ(request.header("client-id").size(), 51);
}
