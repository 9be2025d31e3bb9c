#include "SandboxClient.h"

#include "support/SandboxFixture.h"
#include "support/SolidPng.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A sandbox run on a state file: started, asked, stopped.
class SandboxRun {
public:
    explicit SandboxRun(const QString& stateFile) {
        options.stateFile = stateFile;
        options.certificateDirectory = certificates.path();
    }

    bool start() { return server.start(options); }

    QVariantMap post(const QString& endpoint, QList<QPair<QString, QString>> fields,
                     const QList<QPair<QString, QByteArray>>& files = {}) {
        fields.prepend({"token", server.state().defaultToken()});
        fields.prepend({"userId", "17"});
        return postBare(endpoint, fields, files);
    }
    // With the fields as given: no user id or token put in front.
    QVariantMap postBare(const QString& endpoint, const QList<QPair<QString, QString>>& fields,
                         const QList<QPair<QString, QByteArray>>& files = {}) {
        SandboxClient client(server.caFile());
        return client
            .postFields(server.baseUrl() + SandboxServer::apiPath(endpoint), fields,
                        server.state().defaultApiKey(), files)
            .json();
    }
    QString sellCash(const QString& amount) {
        return post("/payments/savePayment.json", {{"saleInformationJson", "{}"},
                                                   {"currency", "484"},
                                                   {"totalAmount", amount},
                                                   {"paymentMethod", "cash"}})
            .value("saleId")
            .toString();
    }
    QVariantMap info(const QString& id) {
        return post("/operations/getOperationInfo.json", {{"operationId", id}});
    }

    QTemporaryDir certificates;
    SandboxServer::Options options;
    SandboxServer server;
};

// A small PNG, whose bytes are no text.
QByteArray somePng() {
    return solidPng({4, 3}, QColor(200, 30, 140));
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

// The demo's fixture, demo/sandbox-fixture.json.
QByteArray demoFixtureText() {
    const QByteArray root = qgetenv("TARVELLO_SOURCE_DIR");
    QFile file((root.isEmpty() ? QCoreApplication::applicationDirPath() + "/../.."
                               : QString::fromLocal8Bit(root)) +
               "/demo/sandbox-fixture.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return file.readAll();
}

// A batch as the batch answers list it: "closed 80.50 in 1".
QString batchLine(const QVariant& batch) {
    const QVariantMap sdk = batch.toMap().value("sdk").toMap();
    return sdk.value("status").toString() + " " + sdk.value("totalAmount").toString() + " in " +
           sdk.value("operations").toString();
}

// The figures of the batches the answer lists, sorted.
QStringList batchFigures(const QVariantMap& answer) {
    QStringList all;
    for (const QVariant& batch : answer.value("data").toList())
        all << batchLine(batch);
    all.sort();
    return all;
}

// Starts the sandbox program with its certificates in `certificates` and the state file `path`:
// its first line (its base address and CA file), or none when it exits first.
std::optional<QVariantMap> startProgram(QProcess& process, const QString& certificates,
                                        const QString& path) {
    process.start(QCoreApplication::applicationDirPath() + "/tarvello-sandbox",
                  {"--cert-dir", certificates, "--state", path});
    if (!process.waitForStarted(5000))
        return std::nullopt;
    if (!waitUntil([&] { return process.canReadLine() || process.state() != QProcess::Running; },
                   15000) ||
        !process.canReadLine())
        return std::nullopt;
    return QJsonDocument::fromJson(process.readLine()).toVariant().toMap();
}

// What a back end keeps of the card of cardOrderFields(): the number masked, no security code.
void expectNoCardSecrets(const QByteArray& text) {
    EXPECT_FALSE(text.contains("4507990000004905")) << text.toStdString();
    EXPECT_FALSE(text.contains("securityCode")) << text.toStdString();
    EXPECT_FALSE(text.contains("\"737\"")) << text.toStdString();
}

} // namespace

TEST(SandboxStateFile, SalesRefundsAndBatchesOutliveTheRun) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    QString cash, refunded, later, pictureUrl;
    const QByteArray picture = somePng();
    qint64 lastId = 0;
    {
        SandboxRun first(path);
        ASSERT_TRUE(first.start()) << first.server.errorString().toStdString();
        EXPECT_TRUE(QFile::exists(path)) << "made from the fixture at start";
        cash = first.sellCash("15.00");
        refunded = first.sellCash("100.00");
        EXPECT_EQ(first.post("/batch/closeBatch.json", {{"installmentId", "0"}}).value("success"),
                  "OK");
        EXPECT_EQ(
            first.post("/refunds/makeRefund.json", {{"operationId", refunded}, {"amount", "40"}})
                .value("success"),
            "OK");
        // A buyer's picture is kept byte for byte.
        pictureUrl = first
                         .post("/buyers/saveBuyer.json",
                               {{"buyerId", "0"},
                                {"email", "ana@mail.com"},
                                {"fullName", "Ana"},
                                {"saleId", cash}},
                               {{"buyerImage", picture}})
                         .value("buyerImageUrl")
                         .toString();
        EXPECT_FALSE(pictureUrl.isEmpty());
        later = first.sellCash("7.50"); // in the batch opened after the closing
        const QVariantMap voided = first.post("/payments/annulation.json",
                                              {{"operationId", later}, {"paymentMethod", "cash"}});
        EXPECT_EQ(voided.value("success"), "OK");
        lastId = voided.value("refundId").toLongLong();
    }

    SandboxRun second(path);
    ASSERT_TRUE(second.start()) << second.server.errorString().toStdString();
    const QVariantMap partly = second.info(refunded);
    EXPECT_EQ(partly.value("success"), "OK");
    EXPECT_EQ(partly.value("isClose"), true);
    EXPECT_EQ(partly.value("hasRefund"), true);
    EXPECT_EQ(partly.value("refunds").toList().value(0).toMap().value("totalAmount"), 40);
    EXPECT_EQ(second.info(cash).value("amount"), "15.00");
    // The same address on this run's port.
    QUrl servedAt(pictureUrl);
    servedAt.setPort(QUrl(second.server.baseUrl()).port());
    const ClientReply served = SandboxClient(second.server.caFile()).get(servedAt.toString());
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, picture);
    EXPECT_EQ(second.info(later).value("canceled"), true);
    const SandboxSale* voided = second.server.state().sale(later.toLongLong());
    ASSERT_NE(voided, nullptr);
    EXPECT_TRUE(second.server.state().batch(voided->batchId)->open); // opened after the closing
    const QVariantList closed =
        second.post("/batchs/getBatchClousures.json", {}).value("data").toList();
    EXPECT_EQ(closed.size(), 1);
    // Ids go on after the earlier run's last one, the void's.
    EXPECT_EQ(second.sellCash("1.00").toLongLong(), lastId + 1);
    EXPECT_EQ(second.server.state().sales().size(), 4);

    // A look-up changes nothing: the file is not written again.
    const QByteArray written = contents(path);
    second.info(cash);
    EXPECT_EQ(contents(path), written);
}

TEST(SandboxStateFile, AMalformedFileStopsTheStartAndIsLeftAsItIs) {
    const char* sale = R"({"id": 1001, "merchantId": 501, "userId": 17, "batchId": 1000,
                           "amount": 10, "status": "approved"})";
    const char* batch = R"({"id": 1000, "merchantId": 501, "open": true})";
    struct Case {
        const char* name;
        QByteArray text;
        const char* names = ""; // the record and the field the error names, besides the file
    } cases[] = {
        {"not JSON", "{\"sales\": ["},
        {"not an object", "[]"},
        {"no next id", QByteArray(R"({"sales": [], "refunds": [], "batches": []})")},
        {"sales not a list", R"({"nextId": 5, "sales": {}, "refunds": [], "batches": []})"},
        {"a sale without id",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
             R"(], "sales": [{"merchantId": 501, "batchId": 1000, "amount": 1}]})"},
        {"an amount as text",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
             R"(], "sales": [{"id": 7, "merchantId": 501, "userId": 17, "batchId": 1000,
                              "amount": "10"}]})"},
        // Amounts the sandbox does not keep exactly: beyond the largest, a fraction of a cent.
        {"an amount beyond the largest kept",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
             R"(], "sales": [{"id": 7, "merchantId": 501, "userId": 17, "batchId": 1000,
                              "amount": 1e29}]})"},
        // A sale or refund of nothing, or less.
        {"a sale of 0",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
             R"(], "sales": [{"id": 7, "merchantId": 501, "userId": 17, "batchId": 1000,
                              "amount": 0}]})",
         R"(sales[0]: "amount")"},
        {"a sale of -5",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch + "], \"sales\": [" +
             sale + R"(, {"id": 7, "merchantId": 501, "userId": 17, "batchId": 1000,
                              "amount": -5}]})",
         R"(sales[1]: "amount")"},
        {"a refund of 0",
         QByteArray(R"({"nextId": 5, "batches": [)") + batch + "], \"sales\": [" + sale +
             R"(], "refunds": [{"id": 1002, "saleId": 1001, "amount": 0, "isVoid": false}]})",
         R"(refunds[0]: "amount")"},
        {"a refund of a fraction of a cent",
         QByteArray(R"({"nextId": 5, "batches": [)") + batch + "], \"sales\": [" + sale +
             R"(], "refunds": [{"id": 1002, "saleId": 1001, "amount": 0.001, "isVoid": false}]})"},
        {"a refund in the sale's record beyond the largest kept",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
             R"(], "sales": [{"id": 7, "merchantId": 501, "userId": 17, "batchId": 1000,
                              "amount": 10, "data": {"refunds": [{"totalAmount": 1e29}]}}]})"},
        {"a sale twice", QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
                             "], \"sales\": [" + sale + "," + sale + "]}"},
        {"a sale of no merchant",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
             R"(], "sales": [{"id": 7, "merchantId": 777, "userId": 17, "batchId": 1000,
                              "amount": 10}]})"},
        {"a batch of no merchant",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
             R"(, {"id": 1003, "merchantId": 777, "open": true}], "sales": [)" + sale + "]}"},
        {"a signed-up user of no merchant",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch + "], \"sales\": [" +
             sale +
             R"(], "merchants": [], "users": [{"userId": 1004, "merchantId": 778,
                                               "email": "nora@tienda.example"}]})"},
        // A signed-up user's password is kept hashed: a text that is no such hash is refused.
        {"a password hash that is none",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch + "], \"sales\": [" +
             sale +
             R"(], "merchants": [{"id": 1003}], "users": [{"userId": 1004, "merchantId": 1003,
                  "email": "nora@tienda.example", "passwordHash": "Nora2024"}]})",
         R"(users[0]: "passwordHash")"},
        {"a password hash of too many iterations",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch + "], \"sales\": [" +
             sale +
             R"(], "merchants": [{"id": 1003}], "users": [{"userId": 1004, "merchantId": 1003,
                  "email": "nora@tienda.example", "passwordHash":
                  "pbkdf2-sha256$2000000000$c2FsdHNhbHRzYWx0$MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY="}]})",
         R"(users[0]: "passwordHash")"},
        {"a refund of no sale",
         QByteArray(R"({"nextId": 5, "batches": [)") + batch + "], \"sales\": [" + sale +
             R"(], "refunds": [{"id": 1002, "saleId": 999, "amount": 1, "isVoid": false}]})"},
        // Refunds the sale's record holds of nothing or less, or of more than it sold: a refund
        // above what was sold would follow.
        {"a refund in the sale's record of -5",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
             R"(], "sales": [{"id": 7, "merchantId": 501, "userId": 17, "batchId": 1000,
                              "amount": 10, "data": {"refunds": [{"totalAmount": -5}]}}]})",
         R"(sales[0]: "refunds[0].totalAmount")"},
        {"a refund in the sale's record of 0",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
             R"(], "sales": [{"id": 7, "merchantId": 501, "userId": 17, "batchId": 1000,
                              "amount": 10, "data": {"refunds": [{"totalAmount": "0.00"}]}}]})",
         R"(sales[0]: "refunds[0].totalAmount")"},
        {"refunds in the sale's record above it",
         QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
             R"(], "sales": [{"id": 7, "merchantId": 501, "userId": 17, "batchId": 1000,
                              "amount": 10, "data": {"refunds": [{"totalAmount": 6},
                                                                 {"totalAmount": 4.01}]}}]})",
         R"(sales[0]: "refunds")"},
        {"refunds above the sale",
         QByteArray(R"({"nextId": 5, "batches": [)") + batch + "], \"sales\": [" + sale +
             R"(], "refunds": [{"id": 1002, "saleId": 1001, "amount": 6, "isVoid": false},
                               {"id": 1003, "saleId": 1001, "amount": 4.01, "isVoid": false}]})",
         R"(refunds[1]: "amount")"},
        {"a refund of no known status",
         QByteArray(R"({"nextId": 5, "batches": [)") + batch + "], \"sales\": [" + sale +
             R"(], "refunds": [{"id": 1002, "saleId": 1001, "amount": 6, "isVoid": false,
                               "status": "done"}]})",
         R"(refunds[0]: "status")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("state.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.text);
        file.close();
        SandboxRun run(path);
        EXPECT_FALSE(run.start());
        EXPECT_FALSE(run.server.isListening());
        EXPECT_TRUE(run.server.errorString().contains(path))
            << run.server.errorString().toStdString();
        EXPECT_TRUE(run.server.errorString().contains(QLatin1String(c.names)))
            << run.server.errorString().toStdString();
        EXPECT_EQ(contents(path), c.text);
    }

    // The same file well formed loads, with the order of a reader bought in the shop, which has
    // no amount, as the sandbox records it.
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(R"({"nextId": 5, "refunds": [], "batches": [)") + batch +
               "], \"sales\": [" + sale +
               R"(, {"id": 900, "merchantId": 501, "userId": 17, "batchId": 1000, "amount": 0,
                     "paymentMethod": "readerOrder", "status": "ordered"}]})");
    file.close();
    SandboxRun run(path);
    ASSERT_TRUE(run.start()) << run.server.errorString().toStdString();
    EXPECT_EQ(run.info("1001").value("canAnnulate"), true);
    EXPECT_EQ(run.sellCash("2.00"), "1002");
}

// A refund is kept with its state. One an earlier run wrote without it gave back at once: it is
// approved. One of a card read still awaiting its report is pending in the next run as well,
// counted nowhere until its report is accepted there.
TEST(SandboxStateFile, ARefundsStateOutlivesTheRunAndAnEarlierRunsRefundIsApproved) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    writeFile(path, R"({"nextId": 1003,
        "batches": [{"id": 1000, "merchantId": 501, "open": false,
                     "openedAt": "2024-05-02T09:00:00.000Z", "closedAt": "2024-05-02T20:00:00.000Z"}],
        "sales": [{"id": 1001, "merchantId": 501, "userId": 17, "batchId": 1000, "amount": 100,
                   "currencyCode": "484", "paymentMethod": "card", "status": "partially_refunded",
                   "createdAt": "2024-05-02T10:00:00.000Z", "data": {"entry": "emv"}}],
        "refunds": [{"id": 1002, "saleId": 1001, "amount": 40, "isVoid": false,
                     "createdAt": "2024-05-03T10:00:00.000Z"}]})");
    QString pending;
    {
        SandboxRun first(path);
        ASSERT_TRUE(first.start()) << first.server.errorString().toStdString();
        const QVariantMap info = first.info("1001");
        EXPECT_EQ(info.value("hasRefund"), true);
        EXPECT_EQ(info.value("refunds").toList().value(0).toMap().value("totalAmount"), 40);
        EXPECT_EQ(first.server.state().refund(1002)->status, "approved");
        // Approved after the closing: the closed batch keeps the whole sale.
        EXPECT_EQ(batchFigures(first.post("/batchs/getBatchClousures.json", {})),
                  QStringList{"closed 100.00 in 1"});
        const QVariantMap answer =
            first.post("/refunds/makeRefund.json", {{"operationId", "1001"},
                                                    {"amount", "60.00"},
                                                    {"transactionType", "emv"},
                                                    {"cardNumber", "4111111111111111"}});
        ASSERT_EQ(answer.value("success"), "OK");
        pending = answer.value("refundId").toString();
    }

    SandboxRun second(path);
    ASSERT_TRUE(second.start()) << second.server.errorString().toStdString();
    EXPECT_EQ(second.server.state().refund(pending.toLongLong())->status, "pending");
    EXPECT_EQ(second.info("1001").value("refunds").toList().size(), 1);
    EXPECT_EQ(second.info("1001").value("status"), "partially_refunded");
    EXPECT_EQ(
        second
            .post("/payments/operationCompletion.json", {{"operationId", pending}, {"status", "1"}})
            .value("success"),
        "OK");
    EXPECT_EQ(second.info("1001").value("refunds").toList().size(), 2);
    EXPECT_EQ(second.info("1001").value("status"), "refunded");
    EXPECT_EQ(second.info("1001").value("canRefund"), false);
}

// A merchant made by a sign-up, its user and its sales are kept with the records: the next run
// loads them, and the user logs in again.
TEST(SandboxStateFile, SignedUpMerchantsOutliveTheRun) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    const QList<QPair<QString, QString>> account{{"email", "nora@tienda.example"},
                                                 {"password", "Nora2024"}};
    QString userId, sale;
    {
        SandboxRun first(path);
        ASSERT_TRUE(first.start()) << first.server.errorString().toStdString();
        const QVariantMap signedUp = first.postBare(
            "/users/register.json",
            account + QList<QPair<QString, QString>>{{"firstName", "Nora"}, {"lastName", "Vega"}});
        ASSERT_EQ(signedUp.value("success"), "OK");
        userId = signedUp.value("userId").toString();
        sale = first
                   .postBare("/payments/savePayment.json",
                             {{"userId", userId},
                              {"token", signedUp.value("token").toString()},
                              {"saleInformationJson", "{}"},
                              {"currency", "484"},
                              {"totalAmount", "12.00"},
                              {"paymentMethod", "cash"}})
                   .value("saleId")
                   .toString();
        ASSERT_FALSE(sale.isEmpty());
    }

    SandboxRun second(path);
    ASSERT_TRUE(second.start()) << second.server.errorString().toStdString();
    const QVariantMap login = second.postBare("/users/login.json", account);
    ASSERT_EQ(login.value("success"), "OK")
        << QJsonDocument::fromVariant(login).toJson().toStdString();
    EXPECT_EQ(login.value("userId").toString(), userId);
    EXPECT_EQ(second
                  .postBare("/operations/getOperationInfo.json",
                            {{"userId", userId},
                             {"token", login.value("token").toString()},
                             {"operationId", sale}})
                  .value("amount"),
              "12.00");
    EXPECT_NE(second.info(sale).value("success"), "OK"); // the fixture's merchant's look-up
}

// A sale whose amount is missing or no finite number is refused, whichever way it is paid, and
// the records stay loadable.
TEST(SandboxStateFile, NoSaleWithoutAFiniteAmountIsKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    {
        SandboxRun run(path);
        ASSERT_TRUE(run.start()) << run.server.errorString().toStdString();
        const QList<QPair<QString, QList<QPair<QString, QString>>>> payments{
            {"/payments/savePayment.json",
             {{"saleInformationJson", "{}"}, {"currency", "484"}, {"paymentMethod", "cash"}}},
            {"/payments/savePayment.json",
             {{"saleInformationJson", "{}"},
              {"currency", "484"},
              {"paymentMethod", "card"},
              {"transactionType", "emv"},
              {"cardNumber", "4111111111111111"}}},
            {"/v1/prepaid-payments",
             {{"saleInformationJson", "{}"}, {"cardNumber", "6011000000000004"}, {"pin", "1234"}}},
        };
        for (const auto& [endpoint, fields] : payments) {
            for (const char* amount : {"nan", "inf", "-inf", "1e999", "", "quince", "<none>"}) {
                SCOPED_TRACE(endpoint.toStdString() + " " + amount);
                auto sent = fields;
                if (QLatin1String(amount) != QLatin1String("<none>"))
                    sent << qMakePair(QString("totalAmount"), QString(amount));
                const QVariantMap answer = run.post(endpoint, sent);
                EXPECT_FALSE(answer.contains("success"));
                EXPECT_EQ(answer.value("response").toMap().value("code").toInt(), 400);
            }
        }
        EXPECT_TRUE(run.server.state().sales().isEmpty());
    }
    SandboxRun next(path);
    EXPECT_TRUE(next.start()) << next.server.errorString().toStdString();
}

// The file itself is held, whatever name it is given: another sandbox on a link to it, or
// through a link to its folder, does not start either, naming the name it was given and the
// process that has the file.
TEST(SandboxStateFile, IsHeldByTheFileNotTheName) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    SandboxRun first(path);
    ASSERT_TRUE(first.start()) << first.server.errorString().toStdString();
    QTemporaryDir links;
    const QString alias = dir.filePath("alias.json");
    const QString folder = links.filePath("folder");
    ASSERT_TRUE(QFile::link(path, alias));
    ASSERT_TRUE(QFile::link(dir.path(), folder));
    for (const QString& name : {alias, folder + "/state.json", folder + "/alias.json"}) {
        SCOPED_TRACE(name.toStdString());
        SandboxRun other(name);
        EXPECT_FALSE(other.start());
        EXPECT_FALSE(other.server.isListening());
        const QString error = other.server.errorString();
        EXPECT_TRUE(error.contains(name)) << error.toStdString();
        EXPECT_TRUE(
            error.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())))
            << error.toStdString();
    }
    first.server.stop();
    SandboxRun next(alias); // the file's once the first has let it go
    EXPECT_TRUE(next.start()) << next.server.errorString().toStdString();
}

// A hard link to the state file is another name of the file itself: another sandbox on it does
// not start, naming the name it was given and the process that has the file, also once the file
// has been written anew (by rename) since the start. It starts once the first has let go.
TEST(SandboxStateFile, AHardLinkToItIsHeldToo) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    SandboxRun first(path);
    ASSERT_TRUE(first.start()) << first.server.errorString().toStdString();
    const QString alias = dir.filePath("alias.json");
    const auto linkedThenRefused = [&] {
        QFile::remove(alias);
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(alias).constData()),
                  0);
        SandboxRun other(alias);
        EXPECT_FALSE(other.start());
        EXPECT_FALSE(other.server.isListening());
        const QString error = other.server.errorString();
        EXPECT_TRUE(error.contains(alias)) << error.toStdString();
        EXPECT_TRUE(
            error.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())))
            << error.toStdString();
    };
    {
        SCOPED_TRACE("the file as made at the start");
        linkedThenRefused();
    }
    EXPECT_FALSE(first.sellCash("15.00").isEmpty()); // the file written anew
    {
        SCOPED_TRACE("the file written after a sale");
        linkedThenRefused();
    }
    first.server.stop();
    SandboxRun next(alias);
    EXPECT_TRUE(next.start()) << next.server.errorString().toStdString();
    EXPECT_EQ(next.server.state().sales().size(), 1);
}

// While a sandbox serves from a state file, the file is its own: another one on it does not
// start, naming the file and the process that has it, and takes it once the first has stopped.
TEST(SandboxStateFile, IsOneSandboxsAtATime) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    SandboxRun second(path);
    {
        SandboxRun first(path);
        ASSERT_TRUE(first.start()) << first.server.errorString().toStdString();
        const QString sold = first.sellCash("15.00");
        EXPECT_FALSE(second.start());
        EXPECT_FALSE(second.server.isListening());
        const QString error = second.server.errorString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(
            error.contains(QStringLiteral("process %1").arg(QCoreApplication::applicationPid())))
            << error.toStdString();
        // Its sale is there for the next.
        EXPECT_EQ(first.info(sold).value("amount"), "15.00");
        EXPECT_TRUE(contents(path).contains(sold.toUtf8()));
    }
    ASSERT_TRUE(second.start()) << second.server.errorString().toStdString();
    EXPECT_EQ(second.server.state().sales().size(), 1);
}

// A reader ordered in the shop and paid by card leaves neither the card's full number nor its
// security code in the state file nor in the sandbox's log; the number stays masked, with the
// holder's name and document.
// The state file keeps password hashes, cardholders' names and documents: it is its owner's
// alone whatever the umask, when it is made at the start, written after a change, and when an
// earlier run's file or the file in use was left readable by others.
TEST(SandboxStateFile, IsItsOwnersAlone) {
    const auto modeOf = [](const QString& path) {
        struct stat info = {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    const auto widen = [](const QString& path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    // The usual umask, which leaves a new file readable by all.
    const struct Umask {
        mode_t before = ::umask(022);
        ~Umask() { ::umask(before); }
    } usual;
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    {
        SandboxRun run(path);
        ASSERT_TRUE(run.start()) << run.server.errorString().toStdString();
        EXPECT_EQ(modeOf(path), 0600u) << "made at the start";
        run.sellCash("15.00");
        EXPECT_EQ(modeOf(path), 0600u) << "written after a sale";
        widen(path, 0644);
        run.sellCash("16.00");
        EXPECT_EQ(modeOf(path), 0600u) << "written over a file left readable";
    }
    widen(path, 0664);
    {
        SandboxRun next(path);
        ASSERT_TRUE(next.start()) << next.server.errorString().toStdString();
        EXPECT_EQ(modeOf(path), 0600u) << "an earlier run's file left readable";
        EXPECT_EQ(next.server.state().sales().size(), 2);
    }
}

TEST(SandboxProgram, KeepsNoCardSecretsOfAShopOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    QProcess process;
    const auto info = startProgram(process, dir.filePath("certs"), path);
    ASSERT_TRUE(info) << process.readAllStandardError().toStdString();
    const SandboxState fixture;
    const QVariantMap answer =
        SandboxClient(info->value("caFile").toString())
            .postFields(info->value("baseUrl").toString() +
                            SandboxServer::apiPath("/sell/setOrderData.json"),
                        QList<QPair<QString, QString>>{{"userId", "17"},
                                                       {"token", fixture.defaultToken()}} +
                            cardOrderFields(),
                        fixture.defaultApiKey())
            .json();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    ASSERT_EQ(answer.value("success"), "OK");
    const QByteArray kept = contents(path);
    expectNoCardSecrets(kept);
    EXPECT_TRUE(kept.contains("450799******4905")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("ANA GOMEZ"));
    EXPECT_TRUE(kept.contains("27333444"));
    const QByteArray log = process.readAllStandardOutput() + process.readAllStandardError();
    expectNoCardSecrets(log);
}

// A state file of an earlier run that kept a shop order's card whole, in a batch, is written
// again at once without the card's secrets and with the order in no batch.
TEST(SandboxStateFile, AnEarlierRunsCardSecretsAreDroppedAtTheStart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"nextId": 1002, "refunds": [],
                   "batches": [{"id": 1000, "merchantId": 501, "open": true}],
                   "sales": [{"id": 1001, "merchantId": 501, "userId": 17, "batchId": 1000,
                              "amount": 0, "paymentMethod": "readerOrder", "status": "ordered",
                              "data": {"cardNumber": "4507990000004905", "securityCode": "737",
                                       "cardHolderName": "ANA GOMEZ"}}]})");
    file.close();
    SandboxRun run(path);
    ASSERT_TRUE(run.start()) << run.server.errorString().toStdString();
    const QByteArray kept = contents(path);
    expectNoCardSecrets(kept);
    EXPECT_TRUE(kept.contains("450799******4905")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("ANA GOMEZ"));
    ASSERT_NE(run.server.state().sale(1001), nullptr);
    EXPECT_EQ(run.server.state().sale(1001)->batchId, 0);
}

TEST(SandboxProgram, KeepsItsStateInTheFileItIsGiven) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    // Starts the program on the state file: its base address, or none when it exits.
    auto run = [&](QProcess& process) {
        return startProgram(process, dir.filePath("certs"), path);
    };

    const SandboxState fixture;
    QString id;
    {
        QProcess process;
        const auto info = run(process);
        ASSERT_TRUE(info) << process.readAllStandardError().toStdString();
        EXPECT_EQ(info->value("caFile"), dir.filePath("certs/ca.pem"));
        SandboxClient client(info->value("caFile").toString());
        id = client
                 .postFields(info->value("baseUrl").toString() +
                                 SandboxServer::apiPath("/payments/savePayment.json"),
                             {{"userId", "17"},
                              {"token", fixture.defaultToken()},
                              {"saleInformationJson", "{}"},
                              {"currency", "484"},
                              {"totalAmount", "15.00"},
                              {"paymentMethod", "cash"}},
                             fixture.defaultApiKey())
                 .json()
                 .value("saleId")
                 .toString();
        ASSERT_FALSE(id.isEmpty());
        // A second sandbox on the file does not start, naming the file and the first's process.
        QProcess second;
        EXPECT_FALSE(run(second));
        second.waitForFinished(5000);
        EXPECT_NE(second.exitCode(), 0);
        const QString error = QString::fromUtf8(second.readAllStandardError());
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(
            QStringLiteral("process %1 (tarvello-sandbox)").arg(process.processId())))
            << error.toStdString();
        // Killed, the first holds nothing: the next starts on its file.
        process.kill();
        ASSERT_TRUE(process.waitForFinished(5000));
        QProcess next;
        const auto started = run(next);
        EXPECT_TRUE(started) << next.readAllStandardError().toStdString();
        next.terminate();
        ASSERT_TRUE(next.waitForFinished(5000));
    }
    EXPECT_TRUE(contents(path).contains(id.toUtf8()));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("}");
    file.close();
    QProcess broken;
    EXPECT_FALSE(run(broken));
    broken.waitForFinished(5000); // when it has not already
    ASSERT_EQ(broken.state(), QProcess::NotRunning);
    EXPECT_NE(broken.exitCode(), 0);
    EXPECT_TRUE(broken.readAllStandardError().contains(path.toUtf8()));
}

// An earlier sandbox kept the demo fixture's sales written closed (5002 and 5003, "isClose"
// true) in its open batch 5005, with no batch 5000. Such a file loads with each of them in a
// closed batch of its own, listed with its figures, and says so once on the log; the open batch
// counts only the open sales, 5001 and 5004, and its closing settles only those. The file is
// written again at once, and the next run finds nothing to say.
TEST(SandboxStateFile, AnEarlierRunsClosedSalesInTheOpenBatchGetClosedBatchesOfTheirOwn) {
    const QByteArray fixture = demoFixtureText();
    ASSERT_FALSE(fixture.isEmpty());
    QJsonArray sales;
    for (const QJsonValue& entry :
         QJsonDocument::fromJson(fixture).object().value("sales").toArray()) {
        QJsonObject data = entry.toObject();
        data.remove("batchId");
        QJsonObject sale{{"batchId", 5005}, {"createdAt", "2026-12-01T09:00:00.000Z"}};
        for (const char* key : {"id", "merchantId", "userId", "amount", "currencyCode", "reference",
                                "paymentMethod", "status"})
            sale.insert(key, data.take(key));
        sale.insert("data", data);
        sales << sale;
    }
    ASSERT_EQ(sales.size(), 4);
    const QJsonObject earlier{
        {"nextId", 5006},
        {"merchants", QJsonArray()},
        {"users", QJsonArray()},
        {"refunds", QJsonArray()},
        {"batches", QJsonArray{QJsonObject{{"id", 5005},
                                           {"merchantId", 501},
                                           {"open", true},
                                           {"openedAt", "2026-12-01T08:00:00.000Z"},
                                           {"closedAt", QJsonValue()}}}},
        {"sales", sales}};
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    writeFile(path, QJsonDocument(earlier).toJson());
    const QStringList closedAlone{"closed 1000.00 in 1", "closed 80.50 in 1"};
    const QStringList allClosed{"closed 1000.00 in 1", "closed 370.00 in 2", "closed 80.50 in 1"};
    {
        ConsoleLines console;
        SandboxRun run(path);
        run.options.fixture = fixture;
        ASSERT_TRUE(run.start()) << run.server.errorString().toStdString();
        const QStringList said = ConsoleLines::lines().filter("written closed");
        EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
        EXPECT_TRUE(said.value(0).contains("5002") && said.value(0).contains("5003"))
            << said.value(0).toStdString();
        // Written again at once: neither is in the open batch any more.
        for (const QJsonValue& sale :
             QJsonDocument::fromJson(contents(path)).object().value("sales").toArray()) {
            const qint64 id = sale.toObject().value("id").toInteger();
            EXPECT_EQ(sale.toObject().value("batchId").toInteger() == 5005,
                      id == 5001 || id == 5004)
                << id;
        }

        for (const char* closed : {"5002", "5003"})
            EXPECT_EQ(run.info(closed).value("isClose"), true) << closed;
        const QVariantList open =
            run.post("/batch/getPaymentMethods.json", {}).value("data").toList();
        ASSERT_EQ(open.size(), 1);
        EXPECT_EQ(batchLine(open.first()), "open 370.00 in 2");
        EXPECT_EQ(open.first().toMap().value("batchId"), "5005");
        EXPECT_EQ(batchFigures(run.post("/batchs/getBatchClousures.json", {})), closedAlone);

        const QVariantMap closing = run.post("/batch/closeBatch.json", {{"installmentId", "0"}});
        EXPECT_EQ(batchFigures(closing), QStringList{"closed 370.00 in 2"});
        EXPECT_EQ(batchFigures(run.post("/batchs/getBatchClousures.json", {})), allClosed);
    }

    ConsoleLines console;
    SandboxRun next(path);
    next.options.fixture = fixture;
    ASSERT_TRUE(next.start()) << next.server.errorString().toStdString();
    EXPECT_TRUE(ConsoleLines::lines().filter("written closed").isEmpty());
    EXPECT_EQ(batchFigures(next.post("/batchs/getBatchClousures.json", {})), allClosed);
    EXPECT_EQ(
        batchLine(next.post("/batch/getPaymentMethods.json", {}).value("data").toList().value(0)),
        "open 0.00 in 0");
}

namespace {

// Whether a login with the e-mail and password is taken.
bool logsIn(SandboxRun& run, const QString& email, const QString& password) {
    return run.postBare("/users/login.json", {{"email", email}, {"password", password}})
               .value("success") == "OK";
}

// The records the state file keeps of its signed-up users.
QJsonArray keptUsers(const QString& path) {
    return QJsonDocument::fromJson(contents(path)).object().value("users").toArray();
}

const char* const kWrongPasswords[] = {"nora2024", "Nora2024 ", "Nora202", "Nora20245", ""};

} // namespace

// A signed-up user's password is kept as a back end keeps it: the state file holds a salted hash
// of it ("passwordHash"), never the password, two users of one password have different hashes,
// and a login with it is taken, before and after a restart, and one with another is not. A new
// password set by a reset is kept the same way and takes the old one's place.
TEST(SandboxStateFile, ASignedUpUsersPasswordIsKeptHashed) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    const QString nora = "nora@tienda.example";
    {
        SandboxRun first(path);
        ASSERT_TRUE(first.start()) << first.server.errorString().toStdString();
        for (const char* email : {"nora@tienda.example", "eva@tienda.example"})
            ASSERT_EQ(first
                          .postBare("/users/register.json", {{"email", email},
                                                             {"password", "Nora2024"},
                                                             {"firstName", "Nora"},
                                                             {"lastName", "Vega"}})
                          .value("success"),
                      "OK")
                << email;
        EXPECT_FALSE(contents(path).contains("Nora2024")) << contents(path).toStdString();
        const QJsonArray users = keptUsers(path);
        ASSERT_EQ(users.size(), 2);
        for (const QJsonValue& user : users) {
            EXPECT_FALSE(user.toObject().contains("password"));
            EXPECT_TRUE(
                user.toObject().value("passwordHash").toString().startsWith("pbkdf2-sha256$"));
        }
        EXPECT_NE(users.at(0).toObject().value("passwordHash"),
                  users.at(1).toObject().value("passwordHash"));
        EXPECT_TRUE(logsIn(first, nora, "Nora2024"));
        for (const char* wrong : kWrongPasswords)
            EXPECT_FALSE(logsIn(first, nora, wrong)) << wrong;
    }

    SandboxRun second(path);
    ASSERT_TRUE(second.start()) << second.server.errorString().toStdString();
    EXPECT_TRUE(logsIn(second, nora, "Nora2024"));
    for (const char* wrong : kWrongPasswords)
        EXPECT_FALSE(logsIn(second, nora, wrong)) << wrong;
    ASSERT_EQ(
        second.postBare("/users/resetPassword.json", {{"email", nora}, {"password", "Vega2025"}})
            .value("success"),
        "OK");
    EXPECT_FALSE(contents(path).contains("Vega2025")) << contents(path).toStdString();
    EXPECT_TRUE(logsIn(second, nora, "Vega2025"));
    EXPECT_FALSE(logsIn(second, nora, "Nora2024"));
    EXPECT_TRUE(logsIn(second, "eva@tienda.example", "Nora2024"));
}

// A state file of an earlier sandbox kept signed-up users' passwords as typed ("password"): it
// is written again at once with each hashed instead, saying nothing of it, and the users log in
// as before, also after a restart.
TEST(SandboxStateFile, AnEarlierRunsPasswordsAsTypedAreHashedAtTheStart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    writeFile(path, R"({"nextId": 1005, "refunds": [], "sales": [], "batches": [],
                        "merchants": [{"id": 1003, "name": "Nora Vega", "settings": {}}],
                        "users": [{"userId": 1004, "merchantId": 1003,
                                   "email": "nora@tienda.example", "password": "Nora2024",
                                   "pin": "", "profile": {"firstName": "Nora"}}]})");
    const QString nora = "nora@tienda.example";
    {
        ConsoleLines console;
        SandboxRun run(path);
        ASSERT_TRUE(run.start()) << run.server.errorString().toStdString();
        EXPECT_FALSE(contents(path).contains("Nora2024")) << contents(path).toStdString();
        const QJsonObject user = keptUsers(path).at(0).toObject();
        EXPECT_FALSE(user.contains("password"));
        EXPECT_TRUE(user.value("passwordHash").toString().startsWith("pbkdf2-sha256$"));
        EXPECT_EQ(user.value("email"), nora);
        EXPECT_TRUE(logsIn(run, nora, "Nora2024"));
        for (const char* wrong : kWrongPasswords)
            EXPECT_FALSE(logsIn(run, nora, wrong)) << wrong;
        EXPECT_FALSE(ConsoleLines::contains("Nora2024"));
    }
    SandboxRun next(path);
    ASSERT_TRUE(next.start()) << next.server.errorString().toStdString();
    EXPECT_TRUE(logsIn(next, nora, "Nora2024"));
    EXPECT_FALSE(logsIn(next, nora, "Nora2025"));
}

// Neither the state file nor the program's log holds a password a user signed up with, logged in
// with or set; the fixture's users log in as before.
TEST(SandboxProgram, KeepsNoPasswordInItsStateFileOrLog) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    QProcess process;
    const auto info = startProgram(process, dir.filePath("certs"), path);
    ASSERT_TRUE(info) << process.readAllStandardError().toStdString();
    const SandboxState fixture;
    SandboxClient client(info->value("caFile").toString());
    const auto post = [&](const char* endpoint, const QList<QPair<QString, QString>>& fields) {
        return client
            .postFields(info->value("baseUrl").toString() + SandboxServer::apiPath(endpoint),
                        fields, fixture.defaultApiKey())
            .json()
            .value("success");
    };
    EXPECT_EQ(post("/users/register.json", {{"email", "nora@tienda.example"},
                                            {"password", "Nora2024"},
                                            {"firstName", "Nora"},
                                            {"lastName", "Vega"}}),
              "OK");
    EXPECT_EQ(
        post("/users/login.json", {{"email", "nora@tienda.example"}, {"password", "Nora2024"}}),
        "OK");
    EXPECT_EQ(post("/users/resetPassword.json",
                   {{"email", "nora@tienda.example"}, {"password", "Vega2025"}}),
              "OK");
    EXPECT_EQ(
        post("/users/login.json", {{"email", "nora@tienda.example"}, {"password", "Vega2025"}}),
        "OK");
    EXPECT_EQ(
        post("/users/login.json", {{"email", "ana@cafe-aurora.com"}, {"password", "Aurora2024"}}),
        "OK");
    EXPECT_NE(
        post("/users/login.json", {{"email", "ana@cafe-aurora.com"}, {"password", "Aurora2025"}}),
        "OK");
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    const QByteArray log = process.readAllStandardOutput() + process.readAllStandardError();
    for (const QByteArray& kept : {contents(path), log})
        for (const char* password : {"Nora2024", "Vega2025", "Aurora2024"})
            EXPECT_FALSE(kept.contains(password)) << password << "\n" << kept.toStdString();
}
