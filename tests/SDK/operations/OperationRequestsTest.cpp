/*
 * Checks what APIController puts on the wire for each operation endpoint, using the sandbox as the
 * back end. SetUp starts the sandbox and reads the merchant token and that user's id. send()
 * clears the recorded requests, resets the delegate and runs one call on a fresh controller. It
 * then waits until the delegate has seen any reply and returns the last request the sandbox
 * received. A table of cases compares method, path, token, user id, expected field values and
 * fields that must be missing. Other tests cover the signature upload, emvTags encoding from a
 * worker thread, and how answers reach the delegate: as a wrapped dictionary or as raw bytes.
 */
#include "api/APIController.h"
#include "api/APIControllerDelegate.h"
#include "platform/core/ServiceRegistry.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"
#include <TarvelloSDK/TarvelloSDK.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <future>

namespace {

// Records failures, dictionary answers and byte answers, each with its function code. replies()
// sums all three, so a wait ends on whichever kind comes first.
struct RecordingApiDelegate : APIControllerDelegate {
    int failures = 0;
    QList<QPair<int, QVariantMap>> answers;
    QList<QPair<int, QByteArray>> documents;
    void apiDidFailWithError(const TarvelloError&, int) override { ++failures; }
    bool apiDidFinishDownloadingWithDictionary(int code,
                                               const std::optional<QVariantMap>& d) override {
        // A missing dictionary is recorded as an empty map, so the entry is still counted.
        answers << qMakePair(code, d.value_or(QVariantMap()));
        return true;
    }
    bool apiDidFinishDownloadingWithData(int code, const QByteArray& data) override {
        documents << qMakePair(code, data);
        return true;
    }
    int replies() const { return failures + int(answers.size() + documents.size()); }
};

class OperationRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startOnSandbox(sandbox));
        token = sandbox.merchantToken();
        userId = QString::number(sandbox.state().userForToken(token)->userId);
    }
    void TearDown() override { leaveSandboxBackEnd(); }

    // Sends one request and answers what the sandbox received.
    SandboxRequest send(const std::function<void(APIController&)>& request) {
        // Clearing first makes lastRequest the request caused by this call.
        sandbox->clearRequests();
        // Replaced so that replies from an earlier call cannot end this wait.
        delegate = RecordingApiDelegate();
        // The controller lives only inside send, and the wait happens before it is destroyed.
        APIController client;
        client.setDelegate(&delegate);
        request(client);
        // A timeout is reported, but the last request is still returned for the caller's checks.
        EXPECT_TRUE(waitUntil([&] { return delegate.replies() > 0; }));
        return sandbox->lastRequest();
    }

    SandboxFixture sandbox;
    RecordingApiDelegate delegate;
    QString token;
    QString userId;
};

TEST_F(OperationRequestsTest, FieldsOfEachRequest) {
    // Each case gives the endpoint path, the expected function code, the call to make, field
    // values that must match, and field names that must not be sent.
    struct Case {
        const char* endpoint;
        int code;
        std::function<void(APIController&)> request;
        QList<QPair<QString, QString>> fields;
        QStringList absent;
    };
    const QString u = userId, t = token;
    // A late-evening time. The expected dates keep only its calendar day: day/month/year for sale
    // records, and year-month-day for the summary, whose end is one day later.
    const QDateTime evening(QDate(2026, 3, 9), QTime(23, 30));
    // Traced examples from the cases below. A tip of 1.5 is sent as 1.5000. The invoice address
    // loses only its outer spaces, keeping the tab and newline. true and false travel as 1 and 0.
    // A page of -1 is sent as written.
    const Case cases[] = {
        {"/payments/savePersonalId.json",
         55,
         [&](APIController& c) { c.registerPersonalIdForSaleId("77", "DNI", "30111222", u, t); },
         {{"saleId", "77"},
          {"holderIdentificationType", "DNI"},
          {"holderIdentificationNumber", "30111222"}},
         {}},
        {"/payments/adjustTip.json",
         56,
         [&](APIController& c) { c.adjustTip(1.5, "77", u, t); },
         {{"saleId", "77"}, {"tipAmount", "1.5000"}},
         {}},
        {"/invoices/sendInvoice.json",
         57,
         [&](APIController& c) { c.sendInvoiceForSaleId("77", " \ta@b.example\n ", u, t, true); },
         {{"saleId", "77"}, {"email", "\ta@b.example\n"}, {"resend", "1"}},
         {}},
        {"/payments/operationCompletion.json",
         59,
         [&](APIController& c) { c.operationStatus(false, "91", u, t); },
         {{"operationId", "91"}, {"status", "0"}},
         {"emvTags"}},
        {"/payments/operationCompletion.json",
         59,
         [&](APIController& c) {
             // Without EMV tags, the emvTags field is left out entirely; the case lists it as
             // absent.
             c.operationStatusTrack(true, "91", "TRACK", "KSN1", std::nullopt, u, "timeout", t);
         },
         {{"operationId", "91"},
          {"track2data", "TRACK"},
          {"ksn", "KSN1"},
          {"status", "1"},
          {"annulmentReason", "timeout"}},
         {"emvTags"}},
        {"/sales/getSaleRecord.json",
         51,
         [&](APIController& c) { c.getSaleHistoryFromUserId(u, t, "3", "4", "café", -1); },
         {{"search", "café"}, {"page", "-1"}, {"subUserId", "3"}, {"buyerId", "4"}},
         {"start_date", "end_date"}},
        {"/sales/getSaleRecord.json",
         51,
         [&](APIController& c) {
             // Empty sub-user, buyer and search strings with page 0. Only the page and the two
             // dates are compared.
             c.getSaleHistoryFromUserIdFromTo(u, t, "", "", evening, evening, "", 0);
         },
         {{"page", "0"}, {"start_date", "09/03/2026"}, {"end_date", "09/03/2026"}},
         {}},
        {"/sales/getSaleRecord.json",
         52,
         [&](APIController& c) { c.getSaleWithId(42, u, t); },
         {{"saleId", "42"}, {"operationId", "42"}},
         {}},
        {"/operations/getOperationInfo.json",
         52,
         [&](APIController& c) { c.getSaleInfo(42, u, t); },
         {{"operationId", "42"}, {"legacyResponse", "1"}},
         {"externalReference"}},
        {"/operations/getOperationInfo.json",
         52,
         [&](APIController& c) { c.getSaleInfoForExternalReference("R-1", u, t); },
         {{"externalReference", "R-1"}, {"legacyResponse", "1"}},
         {"operationId"}},
        {"/operations/summary",
         100,
         [&](APIController& c) { c.getSalesSummaryFrom(evening, evening.addDays(1), t); },
         {{"dateFrom", "2026-03-09"}, {"dateTo", "2026-03-10"}},
         {"userId"}},
    };
    // Some paths appear in more than one case, so the trace names the endpoint of the failing
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        const SandboxRequest request = send([&](APIController& client) {
            c.request(client);
            // The function code is read straight after the call, before send waits for the reply.
            EXPECT_EQ(client.functionName(), c.code);
        });
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, SandboxServer::apiPath(c.endpoint));
        EXPECT_EQ(request.field("token"), token);
        // The user id is compared unless the case lists it as absent, as the summary case does.
        if (!c.absent.contains("userId")) {
            EXPECT_EQ(request.field("userId"), userId);
        }
        for (const auto& [name, value] : c.fields)
            EXPECT_EQ(request.field(name), value) << name.toStdString();
        for (const QString& name : c.absent)
            EXPECT_FALSE(request.fieldNames().contains(name)) << name.toStdString();
    }
}

TEST_F(OperationRequestsTest, SignatureGoesAsAPicture) {
    // A black 40 by 20 image. Only its size is compared after the upload is decoded as PNG.
    QImage signature(40, 20, QImage::Format_ARGB32);
    signature.fill(Qt::black);
    const SandboxRequest request = send(
        [&](APIController& c) { c.registerSignatureForSaleId("77", signature, userId, token); });
    EXPECT_EQ(request.path, SandboxServer::apiPath("/payments/saveSignatureImage.json"));
    EXPECT_EQ(request.field("saleId"), "77");
    // The signature arrives as an attached file named signatureImage, not as a text field.
    const SandboxFile* file = request.file("signatureImage");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(QImage::fromData(file->content, "PNG").size(), signature.size());
}

TEST_F(OperationRequestsTest, StatusWithEmvTagsFromAWorkerThread) {
    APIController client;
    // The call runs on a std::async thread with no delegate set. The test thread polls the future
    // without blocking until it is ready.
    auto reply = std::async(std::launch::async, [&] {
        return client.operationStatusEmvTags(true, "91", QVariantMap(), userId, token);
    });
    ASSERT_TRUE(waitUntil(
        [&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // The call returns its answer directly, and an answer is expected.
    EXPECT_TRUE(reply.get().has_value());
    const SandboxRequest request = sandbox->lastRequest();
    EXPECT_EQ(request.field("status"), "1");
    // An empty tag set is still sent, as the JSON text of an empty object.
    const QJsonDocument tags = QJsonDocument::fromJson(request.field("emvTags").toUtf8());
    EXPECT_TRUE(tags.isObject() && tags.object().isEmpty());

    // A single tag. It must survive the JSON round trip as the same map.
    const QVariantMap emv{{"9F26", "A1B2"}};
    send([&](APIController& c) {
        c.operationStatusTrack(true, "91", "T", "K", emv, userId, "", token);
    });
    EXPECT_EQ(QJsonDocument::fromJson(sandbox->lastRequest().field("emvTags").toUtf8())
                  .toVariant()
                  .toMap(),
              emv);
}

TEST_F(OperationRequestsTest, LookupAnswersArriveWrappedAndReceiptsAsBytes) {
    SandboxSale sale;
    // The sale belongs to the token's merchant and has amount 10, so getSaleInfo can find it by
    // id.
    sale.merchantId = sandbox.state().userForToken(token)->merchantId;
    sale.amount = 10;
    const qint64 id = sandbox.state().addSale(sale).id;
    send([&](APIController& c) { c.getSaleInfo(int(id), userId, token); });
    ASSERT_EQ(delegate.answers.size(), 1);
    EXPECT_EQ(delegate.answers.first().first, 52);
    // The back end's body arrives wrapped under content in the dictionary given to the delegate.
    const QVariantMap content = delegate.answers.first().second.value("content").toMap();
    EXPECT_EQ(content.value("success"), "OK");

    // The print endpoint answers once with a JSON body. The delegate still gets it as bytes with
    // code 58, and they parse back to the scripted note.
    sandbox->scriptOnce("POST", SandboxServer::apiPath("/invoices/getToPrint.json"),
                        SandboxReply::ok({{"note", "json"}}));
    send([&](APIController& c) { c.printInvoiceForSaleId(QString::number(id), userId, token); });
    ASSERT_EQ(delegate.documents.size(), 1);
    EXPECT_EQ(delegate.documents.first().first, 58);
    EXPECT_EQ(QJsonDocument::fromJson(delegate.documents.first().second)
                  .toVariant()
                  .toMap()
                  .value("note"),
              "json");
}

} // namespace
