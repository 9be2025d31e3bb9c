/*
 * Runs the API client against the sandbox's unscripted back end and checks that its real answers
 * come through the delegate and the static callbacks. The login test feeds the delegate's
 * dictionary into a User and checks that the session timer now points at the client. The second
 * test runs a table of account and settings calls, each on a fresh client and recorder. The third
 * links one bank account that is accepted and one that is refused, and then clears the shared User
 * token.
 */
#include "ApiSandbox.h"
#include "session/SessionTimer.h"
#include "session/User.h"

// Against the sandbox's own answers (nothing scripted).
using BackEnd = ApiSandboxTest;

TEST_F(BackEnd, LoginAnswerFillsTheUserAndRestartsTheTimer) {
    RecordingDelegate recorder;
    APIController client;
    client.setDelegate(&recorder);
    // The e-mail carries spaces at both ends and the login must still succeed, so the client has
    // to strip them before sending.
    client.loadUser(" ana@cafe-aurora.com ", "Aurora2024", "dev_1", "Linux6", "PC", "", "1");
    ASSERT_TRUE(recorder.wait());
    // Each delegate answer is recorded as "dict:" plus the request code, and login reports code 1.
    ASSERT_EQ(recorder.events, QStringList{"dict:1"});
    ASSERT_EQ(recorder.dictionary->value("success").toString(), "OK");

    User user;
    user.loadWithDictionary(*recorder.dictionary);
    EXPECT_TRUE(user.isLoggedIn());
    EXPECT_EQ(user.userId(), "17");
    EXPECT_FALSE(user.token().isEmpty());
    EXPECT_EQ(user.firstName(), recorder.dictionary->value("firstName").toString());
    // A successful login hands the session timer singleton to this client, and this line checks
    // that hand-over.
    EXPECT_EQ(SessionTimer::instance().delegate(), &client);

    // Clearing the events means the next comparison sees only the answer to the second login.
    recorder.events.clear();
    client.loadUser("ana@cafe-aurora.com", "wrong", "dev_1", "Linux6", "PC", "", "1");
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(recorder.events, QStringList{"dict:1"});
    // A wrong password still arrives as a code-1 dictionary rather than as a failure, and only its
    // "success" value differs.
    EXPECT_NE(recorder.dictionary->value("success").toString(), "OK");
}

TEST_F(BackEnd, AccountAndSettingsRequestsAreAnswered) {
    const QString u = QStringLiteral("17");
    const QString t = sandbox.merchantToken();
    // Each entry pairs a label, which is streamed into the assertion messages, with a call that
    // uses user "17" and the sandbox's merchant token.
    const std::pair<const char*, std::function<void(APIController&)>> calls[] = {
        {"extra info", [&](APIController& c) { c.getUserExtraInfo(u, t); }},
        {"branch", [&](APIController& c) { c.setBranchId("11", u, t); }},
        {"help", [&](APIController& c) { c.getHelpUrl(); }},
        {"bank name",
         [&](APIController& c) { c.getBankNameWithCBU("0170099220000067797370", u, t); }},
        {"confirm", [&](APIController& c) { c.confirmAccountWithToken("reg-1"); }},
        {"tips",
         [&](APIController& c) { c.updateTipSettingsWithTipAndTipAndTip(10, 12.5f, 15, u, t); }},
        {"exchange", [&](APIController& c) { c.setExchangeRate(17.5f, "840", u, t); }},
        {"mode", [&](APIController& c) { c.updateSettingsCatalogOn(true, u, t); }},
        {"tutorials",
         [&](APIController& c) {
             c.tutorialSettingsUpdateUserId(u, t, true, false, false, false, false, false, false);
         }},
    };
    for (const auto& [what, call] : calls) {
        // A new recorder and client on each pass stop an answer left over from the previous call
        // from satisfying this call's wait.
        RecordingDelegate recorder;
        APIController client;
        client.setDelegate(&recorder);
        call(client);
        ASSERT_TRUE(recorder.wait()) << what;
        ASSERT_TRUE(recorder.dictionary) << what;
        EXPECT_EQ(recorder.dictionary->value("success").toString(), "OK") << what;
    }
}

TEST_F(BackEnd, BankAccountLinkSucceedsOrMapsTheRefusal) {
    // linkCBUOrAlias takes no user or token, so the token it sends comes from the User singleton
    // and must be set first.
    User::instance().setToken(sandbox.merchantToken());
    std::optional<Response> response;
    std::optional<TarvelloError> error;
    APIController::linkCBUOrAlias(
        "mi.alias", R"({"bankAccount": {"alias": "mi.alias"}})",
        [&](const Response& r) { response = r; }, [&](const TarvelloError& e) { error = e; });
    // The wait ends on either callback, and the following assertion decides which one was
    // expected.
    ASSERT_TRUE(waitUntil([&] { return response || error; }));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->json().value("data").toMap().value("bankAccount").toMap().value("alias"),
              "mi.alias");

    response.reset();
    APIController::linkCBUOrAlias(
        "123", R"({"bankAccount": {"cbu": "123"}})", [&](const Response& r) { response = r; },
        [&](const TarvelloError& e) { error = e; });
    ASSERT_TRUE(waitUntil([&] { return response || error; }));
    // The refusal comes through the failure callback, with the sandbox's error name, custom code
    // and message mapped into the error.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "INVALID_CBU");
    EXPECT_EQ(error->code, 1301);
    EXPECT_EQ(error->description, "CBU inválido");
    User::instance().setToken(QString());
}
