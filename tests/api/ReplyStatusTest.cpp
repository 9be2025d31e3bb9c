#include "ApiSandbox.h"
#include "api/FunctionCode.h"
#include "api/SaleOperationRequest.h"
#include "api/SessionBridge.h"
#include "platform/core/UserDefaults.h"

#include <functional>
#include <optional>
#include <variant>

namespace {

// The back end's refusal of a request, as it may come under any status.
const QByteArray refusal =
    R"({"success":"ERROR","response":{"code":777,"message":"Lote no disponible"}})";

struct Body {
    const char* what;
    QByteArray bytes;
    QByteArray contentType;
    bool isJson;
};

const Body bodies[] = {
    {"JSON", refusal, "application/json", true},
    {"not JSON", "<html>busy</html>", "text/html", false},
    {"empty", "", "application/json", false},
};

const int statuses[] = {200, 400, 401, 403, 404, 407, 418, 500};

// Sends a delegate-style request through a client of its own; false when the delegate hears
// nothing.
bool sendThrough(RecordingDelegate& recorder, const std::function<void(APIController&)>& send) {
    APIController client;
    client.setDelegate(&recorder);
    send(client);
    return recorder.wait();
}

// A user's batch, the POST the cases ask for.
void askBatch(APIController& client) {
    client.getBatchforUserId("17", "T0K");
}

// A card sale's registration as the card transaction sends it: synchronously, on a worker.
std::optional<QByteArray> sendSaleOnWorker() {
    const SaleOperationRequest request{FunctionCode::SavePayment,
                                       QStringLiteral("/payments/savePayment.json"),
                                       {{"userId", "17"}, {"token", "T0K"}},
                                       true};
    QObject context;
    std::optional<std::optional<QByteArray>> reply;
    APIController::sendSaleOperationOnWorker(
        request, [&](const std::optional<QByteArray>& bytes) { reply = bytes; }, &context);
    EXPECT_TRUE(waitUntil([&] { return reply.has_value(); }));
    return reply.value_or(std::nullopt);
}

// The bank-account link's request, a block-style PUT.
std::variant<Response, TarvelloError> linkAccount() {
    std::optional<std::variant<Response, TarvelloError>> outcome;
    APIController::linkCBUOrAlias(
        QStringLiteral("0000003100010000000001"), R"({"cbu":"0000003100010000000001"})",
        [&](const Response& response) { outcome = response; },
        [&](const TarvelloError& error) { outcome = error; });
    EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(TarvelloError{});
}

} // namespace

using ReplyStatus = ApiSandboxTest;

TEST_F(ReplyStatus, EveryTransportRoutesTheBodyWhateverTheStatus) {
    const QString connError = SessionBridge::connectionErrorText();
    for (const int status : statuses) {
        for (const Body& body : bodies) {
            SCOPED_TRACE(
                QStringLiteral("HTTP %1, %2 body").arg(status).arg(body.what).toStdString());
            sandbox->script("*", "/*", SandboxReply::raw(body.bytes, body.contentType, status));
            ConsoleLines console;

            // Delegate-style, a POST and a GET: the body reaches the delegate.
            for (const bool get : {false, true}) {
                RecordingDelegate recorder;
                const int code = get ? FunctionCode::GetAgreements : FunctionCode::GetBatch;
                ASSERT_TRUE(sendThrough(recorder, [get](APIController& client) {
                    if (get)
                        client.getAgreementNumbersForToken("T0K");
                    else
                        askBatch(client);
                }));
                EXPECT_EQ(
                    recorder.events,
                    QStringList{
                        QStringLiteral("%1:%2").arg(body.isJson ? "dict" : "nodict").arg(code)});
                if (body.isJson) {
                    const QVariantMap response = recorder.dictionary->value("response").toMap();
                    EXPECT_EQ(response.value("code").toInt(), 777);
                    EXPECT_EQ(response.value("message").toString(), "Lote no disponible");
                }
            }

            // Synchronous, as a card sale, refund or void goes: the bytes come back.
            const std::optional<QByteArray> bytes = sendSaleOnWorker();
            ASSERT_TRUE(bytes.has_value());
            EXPECT_EQ(*bytes, body.bytes);

            // Block-style: the back end's code and message, or the mapping of a reply without
            // them.
            const auto linked = linkAccount();
            ASSERT_TRUE(std::holds_alternative<TarvelloError>(linked));
            const TarvelloError& error = std::get<TarvelloError>(linked);
            if (body.isJson) {
                EXPECT_EQ(error.domain, "");
                EXPECT_EQ(error.code, 777);
                EXPECT_EQ(error.description, "Lote no disponible");
            } else {
                EXPECT_EQ(error.domain, "Network");
                EXPECT_EQ(error.code, 400);
                EXPECT_EQ(error.description, connError);
            }
            EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey("sessionTimeout"));
            EXPECT_FALSE(console.contains("Connection error"));
        }
    }
}

TEST_F(ReplyStatus, ASuccessUnderAnErrorStatusIsASuccess) {
    sandbox->script("*", "/*", SandboxReply::ok().withStatus(400));
    RecordingDelegate recorder;
    ASSERT_TRUE(sendThrough(recorder, askBatch));
    EXPECT_EQ(recorder.events, QStringList{"dict:14"});
    EXPECT_TRUE(std::holds_alternative<Response>(linkAccount()));
}

TEST_F(ReplyStatus, AReplyCutShortUnderAnyStatusIsAConnectionFailure) {
    const QString connError = SessionBridge::connectionErrorText();
    const SandboxReply cases[] = {
        SandboxReply::raw(refusal, "application/json", 400).truncatedAt(20),
        SandboxReply::raw(refusal, "application/json", 500).truncatedAt(20),
        SandboxReply::dropped(),
    };
    for (const SandboxReply& reply : cases) {
        SCOPED_TRACE(reply.drop ? "dropped" : QByteArray::number(reply.status).constData());
        sandbox->script("*", "/*", reply);
        ConsoleLines console;

        RecordingDelegate recorder;
        ASSERT_TRUE(sendThrough(recorder, askBatch));
        EXPECT_EQ(recorder.events, QStringList{"fail:14"});
        EXPECT_EQ(recorder.failure.domain, "Network");

        EXPECT_FALSE(sendSaleOnWorker().has_value());

        // The caller gets the text table's connection message; the cause is in the log.
        const auto linked = linkAccount();
        ASSERT_TRUE(std::holds_alternative<TarvelloError>(linked));
        const TarvelloError& error = std::get<TarvelloError>(linked);
        EXPECT_EQ(error.domain, "Network");
        EXPECT_EQ(error.code, 400);
        EXPECT_EQ(error.description, connError);

        const QStringList lines = ConsoleLines::lines();
        EXPECT_EQ(lines.filter("Connection error: ").size(), 3) << lines.join('\n').toStdString();
    }
}
