#include "ApiSandbox.h"
#include "api/FunctionCode.h"
#include "platform/core/UserDefaults.h"
#include "session/SessionTimer.h"
#include "session/User.h"

#include "platform/core/MainThread.h"
#include "support/HeldReplyReads.h"
#include "support/TestSession.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

namespace {

QList<QByteArray> namesAmong(const SandboxRequest& request, const QList<QByteArray>& wanted) {
    QList<QByteArray> names;
    for (const auto& [name, value] : request.headers)
        for (const QByteArray& w : wanted)
            if (name.compare(w, Qt::CaseInsensitive) == 0)
                names << w;
    return names;
}

const QList<QByteArray> ourHeaders = {"Content-Type",   "X-Authentication-ApiKey", "Content-Length",
                                      "Client-Version", "X-Authentication-Token",  "client-id"};

bool sessionMarkedExpired() {
    return UserDefaults::standardUserDefaults().hasKey(QStringLiteral("sessionTimeout"));
}

} // namespace

using DelegateStyle = ApiSandboxTest;

TEST_F(DelegateStyle, PostCarriesItsFourHeadersInOrder) {
    answerEverything(SandboxReply::ok());
    APIController client;
    client.setDelegate(&delegate);
    client.updateCatalogEnabled(true, "17", "T0K");
    ASSERT_TRUE(delegate.wait());
    EXPECT_EQ(delegate.events, QStringList{"dict:35"});

    const SandboxRequest request = sandbox->lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(namesAmong(request, ourHeaders),
              (QList<QByteArray>{"Content-Type", "X-Authentication-ApiKey", "Content-Length",
                                 "Client-Version"}));
    EXPECT_EQ(request.header("Content-Type"), "multipart/form-data; boundary=0xKhTmLbOuNdArY");
    EXPECT_EQ(request.header("X-Authentication-ApiKey"), sandbox.apiKey().toUtf8());
    EXPECT_EQ(request.header("Content-Length").toInt(), request.body.size());
    EXPECT_EQ(request.header("Client-Version"), "3.1.4");
    EXPECT_EQ(request.body, *APIController::bodyFromDictionary(
                                {{"userId", "17"}, {"token", "T0K"}, {"isAvailable", "1"}}));
}

TEST_F(DelegateStyle, GetCarriesOnlyTheApiKeyAndEncodedQueryItems) {
    answerEverything(SandboxReply::ok());
    APIController client;
    client.setDelegate(&delegate);
    const QString token = QStringLiteral("a+b&c=d/é %x");
    client.getAgreementNumbersForToken(token);
    ASSERT_TRUE(delegate.wait());
    EXPECT_EQ(delegate.events, QStringList{"dict:12"});

    const SandboxRequest request = sandbox->lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/developers/api/agreements");
    EXPECT_EQ(request.query, (QList<QPair<QString, QString>>{{"token", token}}));
    EXPECT_EQ(namesAmong(request, ourHeaders), QList<QByteArray>{"X-Authentication-ApiKey"});
    EXPECT_TRUE(request.body.isEmpty());
}

TEST_F(DelegateStyle, SynchronousPostRunsOnAWorkerThreadOnly) {
    sandbox->script("POST", SandboxServer::apiPath("/settings/getSetting.json"),
                    SandboxReply::json(QVariantMap{{"success", "OK"}, {"tips", true}}));
    std::optional<QByteArray> reply;
    bool onMainThread = true;
    QThread* worker = QThread::create([&] {
        onMainThread = MainThread::isCurrent();
        APIController client;
        client.setDelegate(&delegate);
        reply = client.getSettingsWithUserId("17", "T0K");
    });
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
    delete worker;
    EXPECT_FALSE(onMainThread);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(QJsonDocument::fromJson(*reply).object().value("tips").toBool(), true);
    EXPECT_TRUE(delegate.events.isEmpty());

    const SandboxRequest request = sandbox->lastRequest();
    EXPECT_EQ(request.path, "/developers/api/settings/getSetting.json");
    EXPECT_EQ(namesAmong(request, ourHeaders),
              (QList<QByteArray>{"Content-Type", "X-Authentication-ApiKey", "Content-Length",
                                 "Client-Version"}));
    EXPECT_EQ(request.fieldNames(), (QStringList{"token", "userId"}));
    const QVariantMap entry = APIController::getRequestLog().last().toMap();
    EXPECT_TRUE(entry.value("host").toString().endsWith("/settings/getSetting.json"));
    EXPECT_TRUE(entry.value("response").toString().contains("tips"));

    // The main thread never waits on the network: there the call is refused and sends nothing.
    sandbox->clearRequests();
    APIController client;
    EXPECT_FALSE(client.getSettingsWithUserId("17", "T0K").has_value());
    EXPECT_TRUE(sandbox->requests().isEmpty());
}

TEST_F(DelegateStyle, WorkerRequestCarriesTheKeyOfItsCreation) {
    sandbox->script("POST", SandboxServer::apiPath("/settings/getSetting.json"),
                    SandboxReply::json(QVariantMap{{"success", "OK"}}));
    // Made on the main thread; the host changes its key before the worker sends.
    APIController client;
    TarvelloSDK::sharedSDK().setApiKey(QStringLiteral("changed-later"));
    QThread* worker = QThread::create([&] { client.getSettingsWithUserId("17", "T0K"); });
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
    delete worker;
    const auto requests = sandbox->requestsTo("/developers/api/settings/getSetting.json");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.front().header("X-Authentication-ApiKey"), sandbox.apiKey().toUtf8());

    // A client made afterwards carries the new key.
    EXPECT_EQ(APIController().apiKey(), QStringLiteral("changed-later"));
}

TEST_F(DelegateStyle, SaleRecordRepliesAreWrappedAndReceiptsArriveAsBytes) {
    const QVariantMap record{{"success", "OK"}, {"id", 88}};
    sandbox->script("*", "/*", SandboxReply::json(record));
    for (int code : {51, 52}) {
        RecordingDelegate recorder;
        APIController client;
        client.setDelegate(&recorder);
        client.setFunctionName(code);
        client.loadUrl("/operations/getOperationInfo.json", {{"operationId", "88"}});
        ASSERT_TRUE(recorder.wait());
        EXPECT_EQ(recorder.events, QStringList{QStringLiteral("dict:%1").arg(code)});
        EXPECT_EQ(recorder.dictionary, (QVariantMap{{"content", record}}));
    }

    const QByteArray json = R"({"success":"OK","response":{"code":401}})";
    sandbox->script("*", "/*", SandboxReply::raw(json, "application/json"));
    APIController client;
    client.setDelegate(&delegate);
    client.setFunctionName(58);
    client.getUrl("/receipts/print", {{"id", "88"}});
    ASSERT_TRUE(delegate.wait());
    EXPECT_EQ(delegate.events, QStringList{"data:58"});
    EXPECT_EQ(delegate.data, json);
    EXPECT_EQ(APIController::getRequestLog().last().toMap().value("response").toString(),
              QString::fromUtf8(json));
}

TEST_F(DelegateStyle, SessionExpiryIsReadFromResponseOrContent) {
    struct Case {
        const char* what;
        QVariant reply;
        bool message, plain;
        QStringList expected; // empty: the session is expired by the client itself
        int status = 200;
        bool sessionOpen = true;
    };
    const QVariantMap expired401{{"error", "SESSION"},
                                 {"response", QVariantMap{{"code", 401}, {"message", "Bye"}}}};
    const Case cases[] = {
        {"401 with message", expired401, true, true, {"expired:Bye"}},
        {"403 as text",
         QVariantMap{{"error", "X"}, {"response", QVariantMap{{"code", "403"}, {"message", "M"}}}},
         true,
         true,
         {"expired:M"}},
        {"no message hook", expired401, false, true, {"expired"}},
        {"no error key",
         QVariantMap{{"response", QVariantMap{{"code", 401}}}},
         true,
         true,
         {"expired"}},
        {"empty error text",
         QVariantMap{{"error", ""}, {"response", QVariantMap{{"code", 401}, {"message", "Bye"}}}},
         true,
         true,
         {"dict:3"}},
        {"response not an object",
         QVariantMap{{"error", "E"}, {"response", "401"}},
         true,
         true,
         {"dict:3"}},
        {"other code",
         QVariantMap{{"error", "E"}, {"response", QVariantMap{{"code", 400}}}},
         true,
         true,
         {"dict:3"}},
        {"inside content",
         QVariantMap{
             {"content", QVariantMap{{"error", "E"}, {"response", QVariantMap{{"code", 403}}}}}},
         true,
         true,
         {"expired"}},
        {"inside content, no hooks",
         QVariantMap{
             {"content", QVariantMap{{"error", "E"}, {"response", QVariantMap{{"code", 403}}}}}},
         false,
         false,
         {}},
        {"non-200 status with JSON", QVariantMap{{"success", "OK"}}, true, true, {"dict:3"}, 500},
        // No session to end: the refusal is the delegate's answer.
        {"no hooks, no session open", expired401, false, false, {"dict:3"}, 401, false},
    };
    const auto loggedOut = qScopeGuard([] { User::instance().setIsLoggedIn(false); });
    for (const Case& c : cases) {
        UserDefaults::standardUserDefaults().removeObjectForKey("sessionTimeout");
        // No session open: the last one ended (by its end alone).
        if (c.sessionOpen)
            User::instance().setIsLoggedIn(true);
        else
            resetSession({.settings = false});
        sandbox->script("*", "/*", SandboxReply::json(c.reply, c.status));
        RecordingDelegate recorder;
        recorder.handlesMessage = c.message;
        recorder.handlesPlain = c.plain;
        APIController client;
        client.setDelegate(&recorder);
        client.getUserExtraInfo("17", "T0K");
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(waitUntil(sessionMarkedExpired)) << c.what;
            EXPECT_TRUE(recorder.events.isEmpty()) << c.what;
        } else {
            ASSERT_TRUE(recorder.wait()) << c.what;
            EXPECT_EQ(recorder.events, c.expected) << c.what;
            EXPECT_FALSE(sessionMarkedExpired()) << c.what;
            if (!c.sessionOpen) {
                EXPECT_EQ(recorder.dictionary, c.reply.toMap()) << c.what;
            }
        }
    }
}

TEST_F(DelegateStyle, SuccessfulRepliesHandTheTimerOverAndLoginRestartsIt) {
    User::instance().setSessionTimeout(600);
    SessionTimer::instance().resetTimer();
    ASSERT_EQ(SessionTimer::instance().intervalMs(), 600000);
    // Only a restart picks up the new time-out.
    User::instance().setSessionTimeout(900);

    struct Case {
        const char* what;
        QVariantMap reply;
        int code;
        bool handedOver;
        int intervalMs;
    };
    const Case cases[] = {
        {"lower-case ok", {{"success", "ok"}}, 2, false, 600000},
        {"OK", {{"success", "OK"}}, 2, true, 600000},
        {"content without success", {{"content", QVariantList{}}}, 3, true, 600000},
        {"login", {{"success", "OK"}}, 1, true, 900000},
    };
    for (const Case& c : cases) {
        sandbox->script("*", "/*", SandboxReply::json(c.reply));
        SessionTimer::instance().setDelegate(nullptr);
        RecordingDelegate recorder;
        APIController client;
        client.setDelegate(&recorder);
        client.setFunctionName(c.code);
        client.loadUrl("/users/any.json", {});
        ASSERT_TRUE(recorder.wait()) << c.what;
        EXPECT_EQ(recorder.events.size(), 1) << c.what;
        EXPECT_EQ(SessionTimer::instance().delegate() == &client, c.handedOver) << c.what;
        EXPECT_EQ(SessionTimer::instance().intervalMs(), c.intervalMs) << c.what;
    }
    // A client that went away is no longer the timer's delegate.
    EXPECT_EQ(SessionTimer::instance().delegate(), nullptr);
    User::instance().setSessionTimeout(0);
    SessionTimer::instance().resetTimer();
}

TEST_F(DelegateStyle, TimerExpiryReachesTheRequestsDelegate) {
    answerEverything(SandboxReply::ok());
    APIController client;
    client.setDelegate(&delegate);
    client.getHelpUrl();
    ASSERT_TRUE(delegate.wait());
    ASSERT_EQ(SessionTimer::instance().delegate(), &client);
    delegate.events.clear();
    SessionTimer::instance().sessionExpired();
    EXPECT_EQ(delegate.events, QStringList{"expired"});
}

TEST_F(DelegateStyle, BrokenRepliesGiveAClearOutcomeNeverAHang) {
    // Only the slow case waits on the client's time-out: its answer stays with the back end
    // until the table is done, so no case races the clock.
    struct Case {
        const char* what;
        SandboxReply reply;
        const char* expected;
        int timeoutMs = 0; // the client's request time-out; 0: the default
    };
    const Case cases[] = {
        {"malformed JSON", SandboxReply::raw(R"({"success": "OK",)", "application/json"),
         "nodict:9"},
        {"empty body", SandboxReply::raw("", "application/json"), "nodict:9"},
        {"not JSON", SandboxReply::raw("<html>busy</html>", "text/html", 503), "nodict:9"},
        {"top-level list", SandboxReply::json(QVariantList{1, 2}), "nodict:9"},
        {"truncated",
         SandboxReply::json(QVariantMap{{"success", "OK"}, {"pad", QString(400, u'x')}})
             .truncatedAt(20),
         "fail:9"},
        {"dropped", SandboxReply::dropped(), "fail:9"},
        {"slow", SandboxReply::ok().heldBack(), "fail:9", 400},
    };
    for (const Case& c : cases) {
        APIConfiguration::current()->setRequestTimeout(c.timeoutMs);
        sandbox->script("*", "/*", c.reply);
        RecordingDelegate recorder;
        APIController client;
        client.setDelegate(&recorder);
        client.acceptTermsForUserId("17", "T0K");
        ASSERT_TRUE(recorder.wait()) << c.what;
        EXPECT_EQ(recorder.events, QStringList{c.expected}) << c.what;
        if (QString(c.expected).startsWith("fail")) {
            EXPECT_FALSE(recorder.failure.description.isEmpty()) << c.what;
        }
    }
    sandbox->releaseHeld();
}

TEST_F(DelegateStyle, UnreachableServerAndUnbuildableBodyFailLater) {
    APIController client;
    client.setDelegate(&delegate);
    client.updateTaxSettingsDefaultTaxRate(21, "IVA --0xKhTmLbOuNdArY", "17", "T0K");
    EXPECT_TRUE(delegate.events.isEmpty()); // delivered later, not inside the call
    ASSERT_TRUE(delegate.wait());
    EXPECT_EQ(delegate.events, QStringList{"fail:23"});
    EXPECT_TRUE(delegate.failure.description.contains("boundary"));
    EXPECT_TRUE(sandbox->requests().isEmpty());

    delegate.events.clear();
    sandbox.server().stop();
    client.getHelpUrl();
    EXPECT_TRUE(delegate.events.isEmpty());
    ASSERT_TRUE(delegate.wait());
    EXPECT_EQ(delegate.events, QStringList{"fail:8"});
}

TEST_F(DelegateStyle, ServerOutsideTheTrustedAuthoritiesIsRefused) {
    APIConfiguration::current()->removeAddedCAs();
    answerEverything(SandboxReply::ok());
    APIController client;
    client.setDelegate(&delegate);
    client.getHelpUrl();
    ASSERT_TRUE(delegate.wait());
    EXPECT_EQ(delegate.events, QStringList{"fail:8"});
    EXPECT_TRUE(sandbox->requests().isEmpty());

    // The sandbox's CA named by the environment is trusted as well.
    qputenv("TARVELLO_CA_FILE", sandbox.caFile().toUtf8());
    delegate.events.clear();
    client.getHelpUrl();
    ASSERT_TRUE(delegate.wait());
    qunsetenv("TARVELLO_CA_FILE");
    EXPECT_EQ(delegate.events, QStringList{"dict:8"});
}

// A CA file named by the environment that cannot be used is not dropped in silence: the console
// names the file and what is wrong with it, and the request it would have let through fails.
TEST_F(DelegateStyle, AnUnusableEnvironmentCAFileIsLoggedWithItsReason) {
    APIConfiguration::current()->removeAddedCAs();
    answerEverything(SandboxReply::ok());
    QTemporaryDir folder;
    const QString noCertificate = folder.filePath(QStringLiteral("notes.pem"));
    QFile notes(noCertificate);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("-----BEGIN NOTHING-----\nnot a certificate\n");
    notes.close();
    const struct {
        QString file;
        QString problem;
    } cases[] = {
        {folder.filePath(QStringLiteral("missing.pem")), "cannot be read (No such file"},
        {folder.path(), "cannot be read ("}, // a folder
        {noCertificate, "holds no PEM certificate"},
    };
    const auto unset = qScopeGuard([] { qunsetenv("TARVELLO_CA_FILE"); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ConsoleLines console;
        qputenv("TARVELLO_CA_FILE", c.file.toUtf8());
        delegate.events.clear();
        APIController client;
        client.setDelegate(&delegate);
        client.getHelpUrl();
        ASSERT_TRUE(delegate.wait());
        EXPECT_EQ(delegate.events, QStringList{"fail:8"});
        EXPECT_TRUE(ConsoleLines::contains("TARVELLO_CA_FILE " + c.file + " " + c.problem))
            << ConsoleLines::lines().join('\n').toStdString();
    }
}

class ForeignCertificate : public ApiSandboxTest {
protected:
    static SandboxServer::Options options() {
        SandboxServer::Options o;
        o.foreignCertificate = true;
        return o;
    }
    ForeignCertificate()
        : ApiSandboxTest(options()) {}
};

TEST_F(ForeignCertificate, CertificateOfAnotherAuthorityIsRefused) {
    answerEverything(SandboxReply::ok());
    APIController client;
    client.setDelegate(&delegate);
    client.getHelpUrl();
    ASSERT_TRUE(delegate.wait());
    EXPECT_EQ(delegate.events, QStringList{"fail:8"});
    EXPECT_EQ(delegate.failure.code, QNetworkReply::SslHandshakeFailedError);

    // Nor does the synchronous transport accept it.
    std::optional<QByteArray> reply = QByteArray("untouched");
    QThread* worker =
        QThread::create([&] { reply = APIController().getSettingsWithUserId("1", "t"); });
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
    delete worker;
    EXPECT_FALSE(reply.has_value());

    // Nor the block-style client: both clients get their TLS set-up from one place.
    std::optional<TarvelloError> failed;
    bool succeeded = false;
    APIController::get(
        QStringLiteral("/taxes"), [&](const Response&) { succeeded = true; },
        [&](const TarvelloError& error) { failed = error; });
    ASSERT_TRUE(waitUntil([&] { return succeeded || failed.has_value(); }));
    EXPECT_FALSE(succeeded);
    EXPECT_TRUE(sandbox->requests().isEmpty());
}

TEST_F(DelegateStyle, TimerExpiryWithoutADelegateEndsTheSession) {
    answerEverything(SandboxReply::ok());
    APIController client;
    client.setDelegate(&delegate);
    client.getHelpUrl();
    ASSERT_TRUE(delegate.wait());
    ASSERT_EQ(SessionTimer::instance().delegate(), &client);
    client.setDelegate(nullptr);
    SessionTimer::instance().sessionExpired();
    EXPECT_TRUE(sessionMarkedExpired());
}

TEST_F(DelegateStyle, LargeRepliesAreReadOffTheMainThreadAndRoutedAlike) {
    // Above the size read on a worker; the same outcomes as small replies.
    const QString pad(int(APIController::kReadOnWorkerBytes), u'x');
    const QVariantMap answer{{"success", "OK"}, {"pad", pad}};
    const QVariantMap expired{{"error", "SESSION"},
                              {"response", QVariantMap{{"code", 401}, {"message", "Bye"}}},
                              {"pad", pad}};
    const QByteArray broken = R"({"success": "OK", "pad": ")" + pad.toUtf8();
    struct Case {
        const char* what;
        SandboxReply reply;
        int code;
        QString expected;
    };
    const Case cases[] = {
        {"answer", SandboxReply::json(answer), 9, "dict:9"},
        {"sale record", SandboxReply::json(answer), 52, "dict:52"},
        {"malformed", SandboxReply::raw(broken, "application/json"), 9, "nodict:9"},
        {"expired", SandboxReply::json(expired), 9, "expired:Bye"},
        {"receipt bytes", SandboxReply::raw(broken, "application/pdf"), 58, "data:58"},
    };
    for (const Case& c : cases) {
        sandbox->script("*", "/*", c.reply);
        RecordingDelegate recorder;
        APIController client;
        client.setDelegate(&recorder);
        client.setFunctionName(c.code);
        client.loadUrl("/operations/getOperationInfo.json", {{"operationId", "88"}});
        ASSERT_TRUE(recorder.wait()) << c.what;
        EXPECT_EQ(recorder.events, QStringList{c.expected}) << c.what;
        if (c.code == 9 && c.expected == "dict:9") {
            EXPECT_EQ(recorder.dictionary, answer);
        }
        if (c.code == 52) {
            EXPECT_EQ(recorder.dictionary, (QVariantMap{{"content", answer}}));
        }
        if (c.code == 58) {
            EXPECT_EQ(recorder.data, broken);
        }
        // The request log has the exchange by the time the delegate hears of it.
        EXPECT_EQ(APIController::getRequestLog().last().toMap().value("response").toString(),
                  QString::fromUtf8(c.reply.body))
            << c.what;
    }
}

TEST_F(DelegateStyle, ALargeReplyForAClientGoneMeanwhileReachesNobody) {
    sandbox->script(
        "*", "/*",
        SandboxReply::json(QVariantMap{
            {"success", "OK"}, {"pad", QString(int(APIController::kReadOnWorkerBytes), u'x')}}));
    // Every worker busy until released: the reply waits to be read.
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore release;
    const int blockers = pool->maxThreadCount();
    for (int i = 0; i < blockers; ++i)
        pool->start([&release] { release.acquire(); });
    RecordingDelegate recorder;
    auto* client = new APIController();
    client->setDelegate(&recorder);
    client->acceptTermsForUserId("17", "T0K");
    ASSERT_TRUE(waitUntil([&] { return !sandbox->requests().isEmpty(); }));
    waitUntil([] { return false; }, 300); // the reply arrives and is handed to a worker
    delete client;
    release.release(blockers);
    pool->waitForDone();
    runEventLoopTurn();
    EXPECT_TRUE(recorder.events.isEmpty());
}

// While a large reply is read on its worker the request is still with the back end, a lookup as a
// lookup and a write as a write, until the reply reaches the delegate.
TEST_F(DelegateStyle, ALargeReplyBeingReadIsStillWithTheBackEnd) {
    const QVariantMap large{{"success", "OK"},
                            {"pad", QString(int(APIController::kReadOnWorkerBytes), u'x')}};
    struct Case {
        const char* what;
        int code;
        bool writes;
    };
    const Case cases[] = {{"operation lookup", FunctionCode::OperationInfo, false},
                          {"cash void", FunctionCode::Annulation, true}};
    for (const Case& c : cases) {
        HeldReplyReads held;
        sandbox->script("*", "/*", SandboxReply::json(large));
        RecordingDelegate recorder;
        APIController client;
        client.setDelegate(&recorder);
        client.loadUrlWithCode(c.code, "/operations/getOperationInfo.json",
                               {{"operationId", "88"}});
        ASSERT_TRUE(waitUntil([&] { return held.arrived() == 1; })) << c.what;
        EXPECT_TRUE(client.isWithBackEnd()) << c.what;
        EXPECT_EQ(client.writes(), c.writes) << c.what;
        EXPECT_TRUE(recorder.events.isEmpty()) << c.what;
        held.releaseOne();
        ASSERT_TRUE(recorder.wait()) << c.what;
        EXPECT_FALSE(client.isWithBackEnd()) << c.what;
        EXPECT_EQ(recorder.events, QStringList{QStringLiteral("dict:%1").arg(c.code)}) << c.what;
    }
}

TEST_F(DelegateStyle, ARequestSentAgainWhileTheLastReplyIsReadReplacesIt) {
    HeldReplyReads held;
    sandbox->script("*", "/*", SandboxReply::json(QVariantMap{{"success", "OK"}, {"n", 2}}));
    sandbox->scriptOnce("*", "/*",
                        SandboxReply::json(QVariantMap{
                            {"success", "OK"},
                            {"n", 1},
                            {"pad", QString(int(APIController::kReadOnWorkerBytes), u'x')}}));
    RecordingDelegate recorder;
    APIController client;
    client.setDelegate(&recorder);
    client.getSaleInfo(88, "17", "T0K");
    ASSERT_TRUE(waitUntil([&] { return held.arrived() == 1; }));
    client.getSaleInfo(88, "17", "T0K");
    ASSERT_TRUE(recorder.wait());
    EXPECT_FALSE(client.isWithBackEnd());
    held.releaseOne();
    ASSERT_TRUE(waitUntil(&HeldReplyReads::workersIdle));
    runEventLoopTurn();
    // The second answer alone, once.
    ASSERT_EQ(recorder.events.size(), 1);
    EXPECT_EQ(recorder.dictionary->value("content").toMap().value("n").toInt(), 2);
    EXPECT_FALSE(client.isWithBackEnd());
}
