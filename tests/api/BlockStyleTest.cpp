/*
 * Checks the block-style static calls of APIController against scripted sandbox replies. It covers
 * how each reply becomes a Response or a TarvelloError, what a 401 does to the session, which
 * headers and fields a request carries, which download file names are accepted, and that secrets
 * never reach the logs. getThrough issues a GET, waits for either callback and requires that it
 * ran on the main thread. Tests that set the shared User token clear it at the end.
 */
#include "ApiSandbox.h"
#include "api/LogRedaction.h"
#include "api/SessionBridge.h"
#include "platform/core/DocumentsFolder.h"
#include "platform/core/MainThread.h"
#include "platform/core/UserDefaults.h"
#include "session/User.h"

#include <QDir>
#include <QFile>

namespace {

// Outcome holds whichever callback fired, and done() serves as the wait condition.
struct Outcome {
    std::optional<Response> response;
    std::optional<TarvelloError> error;
    bool done() const { return response || error; }
};

Outcome getThrough(const QString& path) {
    Outcome outcome;
    // onMain stays false if no callback ran, so a timeout also fails the thread check.
    bool onMain = false;
    APIController::get(
        path,
        [&](const Response& r) {
            onMain = MainThread::isCurrent();
            outcome.response = r;
        },
        [&](const TarvelloError& e) {
            onMain = MainThread::isCurrent();
            outcome.error = e;
        });
    // These are EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
    // functions that return void.
    EXPECT_TRUE(waitUntil([&] { return outcome.done(); }));
    EXPECT_TRUE(onMain);
    return outcome;
}

} // namespace

using BlockStyle = ApiSandboxTest;

TEST_F(BlockStyle, RepliesMapToSuccessOrError) {
    // This is the generic description expected whenever a reply reads neither as success nor as a
    // server error with a "response" block.
    const QString connError = SessionBridge::connectionErrorText();
    struct Case {
        const char* what;
        SandboxReply reply;
        bool success;
        QString domain = {};
        qint64 code = 0;
        QString message = {};
    };
    // The table fixes these rules: "success" matches in any letter case; 201 with an empty object
    // passes but 200 with one fails; a non-empty list passes and an empty list fails; "error"
    // without "response" falls back to Network/400. A customCode replaces the code, a null
    // customCode falls back to response.code with an empty message, and a "response" holding only
    // a message gives an empty domain and code 0.
    const Case cases[] = {
        {"success ok in any case", SandboxReply::json(QVariantMap{{"success", "ok"}}), true},
        {"201 with an empty object", SandboxReply::json(QVariantMap{}, 201), true},
        {"200 with an empty object", SandboxReply::json(QVariantMap{}), false, "Network", 400,
         connError},
        {"list with entries", SandboxReply::json(QVariantList{1, 2}), true},
        {"empty list", SandboxReply::json(QVariantList{}), false, "Network", 400, connError},
        {"error without response", SandboxReply::json(QVariantMap{{"error", "E"}}), false,
         "Network", 400, connError},
        {"custom code",
         SandboxReply::json(QVariantMap{
             {"error", "REFUND"},
             {"response",
              QVariantMap{{"code", 400}, {"customCode", 1203}, {"message", "Ya devuelta"}}}}),
         false, "REFUND", 1203, "Ya devuelta"},
        {"custom code null",
         SandboxReply::json(
             QVariantMap{{"error", "E"},
                         {"response", QVariantMap{{"code", 400},
                                                  {"customCode", QVariant::fromValue(nullptr)}}}}),
         false, "E", 400, ""},
        {"response with a message only",
         SandboxReply::json(QVariantMap{{"response", QVariantMap{{"message", "only"}}}}), false, "",
         0, "only"},
        {"not JSON", SandboxReply::raw("<html/>", "text/html", 502), false, "Network", 400,
         connError},
        {"dropped", SandboxReply::dropped(), false, "Network", 400, connError},
    };
    for (const Case& c : cases) {
        sandbox->script("*", "/*", c.reply);
        const Outcome outcome = getThrough("/taxes");
        EXPECT_EQ(outcome.response.has_value(), c.success) << c.what;
        if (!c.success) {
            ASSERT_TRUE(outcome.error) << c.what;
            EXPECT_EQ(outcome.error->domain, c.domain) << c.what;
            EXPECT_EQ(outcome.error->code, c.code) << c.what;
            EXPECT_EQ(outcome.error->description, c.message) << c.what;
        }
    }
    // The caller passed "/taxes", so the block-style calls put "/developers/api" in front of the
    // path.
    EXPECT_EQ(sandbox->lastRequest().path, "/developers/api/taxes");

    // A bare list comes back wrapped, with the list under "response" and "success" set to "OK".
    sandbox->script("*", "/*", SandboxReply::json(QVariantList{1, 2}));
    EXPECT_EQ(getThrough("/list").response->json(),
              (QVariantMap{{"response", QVariantList{1, 2}}, {"success", "OK"}}));
}

TEST_F(BlockStyle, A401ExpiresTheSessionThenFails) {
    sandbox->script("*", "/*",
                    SandboxReply::json(QVariantMap{
                        {"error", "AUTH"},
                        {"response", QVariantMap{{"code", 401}, {"message", "Sesión vencida"}}}}));
    const Outcome outcome = getThrough("/account/balance");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->domain, "AUTH");
    EXPECT_EQ(outcome.error->code, 401);
    EXPECT_EQ(outcome.error->description, "Sesión vencida");
    // The 401 is delivered to the failure callback and also leaves a "sessionTimeout" key in the
    // standard user defaults.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().hasKey("sessionTimeout"));
}

TEST_F(BlockStyle, RequestsCarryClientIdTokenAndKey) {
    answerEverything(SandboxReply::ok());
    User::instance().setToken("USERtok");
    Outcome outcome;
    APIController::postWithParameters(
        "/payments/link", {{"amount", "10.50"}, {"note", "a&b=c"}},
        [&](const Response& r) { outcome.response = r; },
        [&](const TarvelloError& e) { outcome.error = e; });
    ASSERT_TRUE(waitUntil([&] { return outcome.done(); }));
    ASSERT_TRUE(outcome.response);
    const SandboxRequest request = sandbox->lastRequest();
    // Only the length of client-id is checked, not its content.
    EXPECT_EQ(request.header("client-id").size(), 51);
    EXPECT_EQ(request.header("X-Authentication-Token"), "USERtok");
    EXPECT_EQ(request.header("X-Authentication-ApiKey"), sandbox.apiKey().toUtf8());
    EXPECT_EQ(request.field("amount"), "10.50");
    // "a&b=c" arrives as one field, so the value must be encoded rather than joined raw into the
    // body.
    EXPECT_EQ(request.field("note"), "a&b=c");
    User::instance().setToken(QString());
}

TEST_F(BlockStyle, GetV2ExpiresOn401AndCallsNeitherCallback) {
    // getV2 sends "/profile" to "/api/profile", a different prefix from the block-style calls.
    sandbox->script("GET", "/api/profile", SandboxReply::unauthorized());
    APIController client;
    client.getV2(
        "/profile", [](const QVariant&) { ADD_FAILURE() << "no completion on 401"; },
        [](const TarvelloError&) { ADD_FAILURE() << "no failure on 401"; });
    // On a 401 getV2 calls neither callback, so the only thing the test can wait for is the
    // session-timeout key.
    ASSERT_TRUE(
        waitUntil([] { return UserDefaults::standardUserDefaults().hasKey("sessionTimeout"); }));
    // Running pending events gives a late callback the chance to fire and trip ADD_FAILURE before
    // the test moves on.
    QCoreApplication::processEvents();

    sandbox->script("GET", "/api/profile", SandboxReply::json(QVariantMap{{"name", "Ana"}}));
    std::optional<QVariant> json;
    client.getV2(
        "/profile", [&](const QVariant& j) { json = j; }, nullptr);
    ASSERT_TRUE(waitUntil([&] { return json.has_value(); }));
    EXPECT_EQ(json->toMap().value("name").toString(), "Ana");
}

TEST_F(BlockStyle, DownloadsKeepOnlyAPlainFileName) {
    const QString documents = DocumentsFolder::path();
    struct Case {
        const char* disposition;
        const char* savedAs; // nullptr: refused
    };
    // Only a bare file name is saved; a parent reference, ".." alone or a backslash is refused
    // with an error and an empty path.
    const Case cases[] = {
        {"attachment; filename=\"receipt-88.pdf\"", "receipt-88.pdf"},
        {"attachment; filename=\"../escape.pdf\"", nullptr},
        {"attachment; filename=\"..\"", nullptr},
        {"attachment; filename=\"a\\\\b.pdf\"", nullptr},
    };
    // A receipt fetched before, left open to everyone: the new one replaces it for its owner
    // alone.
    ASSERT_TRUE(QDir().mkpath(documents));
    // The earlier file is created readable by group and others, so the 0600 check below shows that
    // the download resets its permissions.
    QFile earlier(QDir(documents).filePath("receipt-88.pdf"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.close();
    ASSERT_TRUE(earlier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ReadOther));
    for (const Case& c : cases) {
        sandbox->script("GET", "/developers/api/receipts/88",
                        SandboxReply::raw("%PDF-1.4 body", "application/pdf")
                            .withHeader("Content-Disposition", c.disposition));
        std::optional<std::pair<QString, std::optional<TarvelloError>>> result;
        APIController::downloadFromURL(
            "/receipts/88", {},
            [&](const QString& path, const std::optional<TarvelloError>& error) {
                result = std::make_pair(path, error);
            },
            nullptr);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << c.disposition;
        if (c.savedAs) {
            EXPECT_FALSE(result->second) << c.disposition;
            EXPECT_EQ(result->first, QDir(documents).filePath(c.savedAs));
            QFile file(result->first);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "%PDF-1.4 body");
            // The saved file ends up readable and writable by its owner alone, 0600, even though
            // it replaces a wider file.
            EXPECT_EQ(permissionBits(result->first), 0600u);
            file.remove();
        } else {
            EXPECT_TRUE(result->second.has_value()) << c.disposition;
            EXPECT_TRUE(result->first.isEmpty()) << c.disposition;
        }
    }
    // The refused "../escape.pdf" must not appear above the documents folder.
    EXPECT_FALSE(QFile::exists(QDir(documents).filePath("../escape.pdf")));
}

TEST_F(BlockStyle, SecretsOfARealExchangeStayOutOfTheLogs) {
    // The list is static because the handler is a capture-free lambda converted to a plain
    // function pointer, so it cannot capture a local.
    static QStringList lines;
    lines.clear();
    // The info category is switched on so that the client's request logging actually emits lines
    // to inspect.
    QLoggingCategory::setFilterRules(QStringLiteral("tarvello.api.info=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { lines << message; });
    sandbox->script("*", "/*",
                    SandboxReply::json(QVariantMap{{"success", "OK"},
                                                   {"token", "REPLYtok3n"},
                                                   {"cardNumber", "4761739001010119"}}));
    RecordingDelegate recorder;
    APIController client;
    client.setDelegate(&recorder);
    client.loadUser("m@shop.example", "hunter2Secret", "dev", "os", "model", "", "1");
    ASSERT_TRUE(recorder.wait());
    // The session token goes both into the User and into the query string, so it is checked in the
    // header and the URL alike.
    User::instance().setToken("SESSIONtok3n");
    std::optional<Response> response;
    APIController::get(
        "/x?token=SESSIONtok3n", [&](const Response& r) { response = r; }, nullptr);
    ASSERT_TRUE(waitUntil([&] { return response.has_value(); }));
    // The previous handler is restored before any assertion so that gtest output is not captured
    // into the list.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("tarvello.api.info=false"));
    User::instance().setToken(QString());

    QStringList texts = lines;
    // The in-memory request log is searched as well, through its host, body and response texts.
    for (const QVariant& entry : APIController::getRequestLog())
        for (const char* key : {"host", "body", "response"})
            texts << entry.toMap().value(key).toString();
    // An empty capture would make the secret checks pass without proving anything, so some lines
    // must exist.
    ASSERT_FALSE(lines.isEmpty());
    const QStringList secrets{"hunter2Secret", "REPLYtok3n", "SESSIONtok3n", "4761739001010119",
                              sandbox.apiKey()};
    for (const QString& text : texts)
        for (const QString& secret : secrets)
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
}
