#include "ApiSandbox.h"
#include "platform/core/Assert.h"
#include "platform/core/MainThread.h"

#include <QThread>

namespace {

const QString keyFirst = QStringLiteral("Call -[TarvelloSDK startWithAPIKey:] first to initialize");
const QString tokenFirst = QStringLiteral("Call -[TarvelloSDK setUserToken:] first to initialize");

// Records the assertions raised while alive and lets each call go on, as a host's own handler
// may.
class RecordingAsserts {
public:
    RecordingAsserts() {
        HostAssert::setHandler([this](const QString& message) { messages << message; });
    }
    ~RecordingAsserts() { HostAssert::setHandler({}); }
    QStringList messages;
};

// A synchronous request as the card and catalog flows send it: from a worker.
void settingsOnWorker(std::function<void(const std::optional<QByteArray>&)> done) {
    APIController::sendOnWorker(
        [](APIController& client) { return client.getSettingsWithUserId("17", "T0K"); },
        std::move(done));
}

} // namespace

using StartOrder = ApiSandboxTest;

// Every kind of request made before the host's start asserts with the start order's message
// and sends nothing. When the assertion's handler returns, the request's delegate or callback
// gets the error later, on the main thread, and never from inside the call.
TEST_F(StartOrder, RequestsBeforeStartAssertAndSendNothing) {
    answerEverything(SandboxReply::ok());
    struct Case {
        const char* what;
        std::optional<QString> key, token;
        QString message;
    };
    const Case cases[] = {
        {"no API key", std::nullopt, sandbox.merchantToken(), keyFirst},
        {"neither key nor token", std::nullopt, std::nullopt, keyFirst},
        {"no user token", sandbox.apiKey(), std::nullopt, tokenFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TarvelloSDK::sharedSDK().setApiKey(c.key);
        TarvelloSDK::sharedSDK().setUserToken(c.token);
        const std::string message = c.message.toStdString();

        APIController stopped;
        stopped.setDelegate(&delegate);
        EXPECT_EQ(assertionMessage([&] { stopped.updateCatalogEnabled(true, "17", "T0K"); }),
                  message);
        EXPECT_EQ(assertionMessage([&] { stopped.getAgreementNumbersForToken("T0K"); }), message);
        EXPECT_EQ(assertionMessage([] { APIController::get("/taxes", {}, {}); }), message);
        EXPECT_EQ(assertionMessage([] { settingsOnWorker({}); }), message);

        RecordingAsserts asserts;
        RecordingDelegate post, get;
        APIController postClient, getClient;
        postClient.setDelegate(&post);
        getClient.setDelegate(&get);
        postClient.updateCatalogEnabled(true, "17", "T0K");
        getClient.getAgreementNumbersForToken("T0K");
        bool completed = false;
        std::optional<TarvelloError> blockError;
        bool blockOnMain = false;
        APIController::get(
            "/taxes", [&](const Response&) { completed = true; },
            [&](const TarvelloError& error) {
                blockOnMain = MainThread::isCurrent();
                blockError = error;
            });
        std::optional<std::optional<QByteArray>> workerReply;
        settingsOnWorker([&](const std::optional<QByteArray>& reply) { workerReply = reply; });
        EXPECT_TRUE(post.events.isEmpty());
        EXPECT_TRUE(get.events.isEmpty());
        EXPECT_FALSE(blockError);
        EXPECT_FALSE(workerReply);
        EXPECT_EQ(asserts.messages, QStringList(4, c.message))
            << asserts.messages.join(u'\n').toStdString();

        ASSERT_TRUE(waitUntil([&] {
            return !post.events.isEmpty() && !get.events.isEmpty() && blockError && workerReply;
        }));
        EXPECT_EQ(post.events, QStringList{"fail:35"});
        EXPECT_EQ(get.events, QStringList{"fail:12"});
        for (const TarvelloError& error : {post.failure, get.failure, *blockError}) {
            EXPECT_EQ(error.domain, "APIController");
            EXPECT_EQ(error.code, APIController::kNotStartedError);
            EXPECT_EQ(error.description, c.message);
        }
        EXPECT_TRUE(blockOnMain);
        EXPECT_FALSE(completed);
        EXPECT_EQ(*workerReply, std::nullopt);
        // A request stopped by the assertion is not answered later either.
        EXPECT_TRUE(delegate.events.isEmpty());

        // A client used on a worker directly finds no key to send with.
        if (!c.key) {
            std::optional<QByteArray> reply = QByteArray("unset");
            QThread* worker = QThread::create([&] {
                APIController client;
                reply = client.getSettingsWithUserId("17", "T0K");
            });
            worker->start();
            ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }));
            delete worker;
            EXPECT_EQ(reply, std::nullopt);
        }
    }

    // Once started, the same request goes out with its key, and it is all the back end saw.
    ASSERT_TRUE(startOnSandbox(sandbox));
    APIController client;
    client.setDelegate(&delegate);
    client.updateCatalogEnabled(true, "17", "T0K");
    ASSERT_TRUE(delegate.wait());
    EXPECT_EQ(delegate.events, QStringList{"dict:35"});
    const auto requests = sandbox->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.front().header("X-Authentication-ApiKey"), sandbox.apiKey().toUtf8());
}
