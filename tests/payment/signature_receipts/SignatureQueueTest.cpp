#include "api/SignatureQueue.h"
#include "SignatureReceiptFixture.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "support/CountingRoad.h"

#include <QCborValue>
#include <QFile>

namespace {

class SignatureQueueOrderTest : public SignatureReceiptTest {
protected:
    void SetUp() override {
        SignatureReceiptTest::SetUp();
        QObject::connect(&queue, &SignatureQueue::signatureFinished,
                         [this](const QString& saleId, SignatureQueue::Outcome outcome,
                                const QString&) { outcomes << qMakePair(saleId, outcome); });
    }
    static QImage picture(int width) {
        QImage image(width, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    QString path() const { return SandboxServer::apiPath("/payments/saveSignatureImage.json"); }
    int files() const { return int(QDir(documents.path()).entryList(QDir::Files).size()); }
    // The sales of the uploads the back end received, in order, with the user of each.
    QStringList uploaded() {
        QStringList sent;
        for (const SandboxRequest& upload : sandbox->requestsTo(path()))
            sent << upload.field("saleId") + "/" + upload.field("userId");
        return sent;
    }
    // A second user of the merchant, signed in elsewhere.
    QString otherUserId() const { return QStringLiteral("18"); }
    QString otherToken() { return sandbox.state().issueToken(18); }
    using Outcome = SignatureQueue::Outcome;

    SignatureQueue queue;
    QList<QPair<QString, Outcome>> outcomes;
};

TEST_F(SignatureQueueOrderTest, SignaturesGoInTheOrderRegisteredAndASaleAgainReplacesItsPicture) {
    sandbox->script("POST", path(), SandboxReply::failure(9, "Fuera de servicio"));
    for (const char* sale : {"A", "B", "A"}) {
        queue.registerSignatureForSaleId(sale, picture(40), userId, token);
        ASSERT_TRUE(settle([&] { return !queue.sending(); }));
    }
    EXPECT_EQ(queue.signatures().size(), 2); // A replaced, not added
    EXPECT_EQ(files(), 2);
    // Each run sends every stored entry of the user: 1 + 2 + 2 answers, all refusals.
    ASSERT_EQ(outcomes.size(), 5);
    for (const auto& outcome : outcomes)
        EXPECT_EQ(outcome.second, Outcome::Refused);

    sandbox->clearScripts();
    sandbox->clearRequests();
    queue.registerSignatureForSaleId("C", picture(60), userId, token);
    queue.registerSignatureForSaleId("D", picture(60), userId, token); // joins the run
    ASSERT_TRUE(settle([&] { return !queue.sending(); }));
    const QString mine = "/" + userId;
    EXPECT_EQ(uploaded(), QStringList({"B" + mine, "A" + mine, "C" + mine, "D" + mine}));
    EXPECT_TRUE(queue.signatures().isEmpty());
    EXPECT_EQ(files(), 0);
    EXPECT_EQ(outcomes.size(), 9);
    EXPECT_EQ(outcomes.last(), qMakePair(QString("D"), Outcome::Accepted));
    // Each upload's client went with its answer.
    drain(3);
    EXPECT_TRUE(queue.children().isEmpty());
}

// A signature of another user than the run's, or a run asked for meanwhile, goes in a run of
// its own user once the run in progress ends.
TEST_F(SignatureQueueOrderTest, AnotherUsersSignatureRunsOnceTheRunInProgressEnds) {
    const QString other = otherToken();
    queue.registerSignatureForSaleId("O1", picture(40), otherUserId(), other);
    ASSERT_TRUE(queue.sending());
    queue.registerSignatureForSaleId("M1", picture(40), userId, token);
    queue.registerSignatureForSaleId("O2", picture(40), otherUserId(), other);
    ASSERT_TRUE(settle([&] { return !queue.sending() && outcomes.size() == 3; }));
    EXPECT_EQ(uploaded(), QStringList({"O1/18", "O2/18", "M1/" + userId}));
    for (const auto& outcome : outcomes)
        EXPECT_EQ(outcome.second, Outcome::Accepted);
    EXPECT_TRUE(queue.signatures().isEmpty());

    // Entries stored by an earlier session, asked for while another user's run is on.
    sandbox->clearRequests();
    sandbox->scriptOnce("POST", path(), SandboxReply::failure(9, "Fuera de servicio"));
    queue.registerSignatureForSaleId("M2", picture(40), userId, token);
    ASSERT_TRUE(settle([&] { return !queue.sending(); }));
    queue.registerSignatureForSaleId("O3", picture(40), otherUserId(), other);
    queue.sendSignaturesWithUserId(userId, token);
    ASSERT_TRUE(settle([&] { return !queue.sending() && queue.signatures().isEmpty(); }));
    EXPECT_EQ(uploaded(), QStringList({"M2/" + userId, "O3/18", "M2/" + userId}));
}

// A picture whose file cannot be written goes out at once, even while another user's run is
// on, and its answer is told like any other.
TEST_F(SignatureQueueOrderTest, APictureThatCannotBeWrittenIsUploadedAtOnce) {
    QFile blocker(documents.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString other = otherToken();
    queue.registerSignatureForSaleId("O1", picture(40), otherUserId(), other);
    // From here on the Documents folder lies under a file: nothing can be written there.
    Services::set(std::make_shared<DocumentsFolder>(documents.filePath("blocker/Documents")));
    queue.registerSignatureForSaleId("M1", picture(40), userId, token);
    ASSERT_TRUE(settle([&] { return outcomes.size() == 2; }));
    EXPECT_TRUE(outcomes.contains(qMakePair(QString("M1"), Outcome::Accepted)));
    EXPECT_TRUE(uploaded().contains("M1/" + userId));
    ASSERT_TRUE(settle([&] { return !queue.sending(); }));
    EXPECT_EQ(uploaded().size(), 2);
}

// A signature kept for a later session is its merchant's alone: the Documents folder opens to
// its owner only, whether the queue makes it or finds it left open by an earlier version, and so
// does the picture.
TEST_F(SignatureQueueOrderTest, AKeptSignatureIsReadableByItsOwnerAlone) {
    const struct {
        const char* folder;
        bool foundOpen;
        const char* saleId;
    } cases[] = {{"Documents", false, "K1"}, {"Earlier/Documents", true, "K2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = documents.filePath(c.folder);
        if (c.foundOpen) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::setPermissions(
                folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::ExeOther));
        }
        Services::set(std::make_shared<DocumentsFolder>(folder));
        ASSERT_TRUE(queue.keepSignatureForSaleId(c.saleId, picture(40), userId));
        EXPECT_EQ(permissionBits(folder), 0700u);
        const QStringList kept = QDir(folder).entryList(QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(permissionBits(QDir(folder).filePath(kept.first())), 0600u);
        EXPECT_TRUE(queue.hasSignatureForSaleId(c.saleId));
    }
}

// Entries that leave their run without an upload are told so, and stay stored.
TEST_F(SignatureQueueOrderTest, EntriesLeftByAStoppedOrExpiredRunAreToldNotSent) {
    CountingRoad expiries;

    queue.registerSignatureForSaleId("S1", picture(40), userId, token);
    queue.registerSignatureForSaleId("S2", picture(40), userId, token);
    queue.stop();
    EXPECT_EQ(outcomes, (QList<QPair<QString, Outcome>>{{"S2", Outcome::NotSent}}));
    // The answer in flight is still handled; nothing else goes.
    ASSERT_TRUE(settle([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes.last(), qMakePair(QString("S1"), Outcome::Accepted));
    drain(5);
    EXPECT_EQ(uploaded(), QStringList({"S1/" + userId}));
    EXPECT_TRUE(queue.hasSignatureForSaleId("S2"));

    struct Case {
        const char* name;
        bool sessionsToken;
        int expired;
    } cases[] = {
        {"an earlier session's token: the present session goes on", false, 0},
        {"the signed-in user's token: the session expires", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        expiries.reset();
        QString runToken = token;
        if (!c.sessionsToken) {
            runToken = sandbox.state().issueToken(userId.toLongLong());
            sandbox.state().revokeToken(runToken);
        } else {
            sandbox->scriptOnce("POST", path(), SandboxReply::unauthorized());
        }
        queue.sendSignaturesWithUserId(userId, runToken);
        queue.registerSignatureForSaleId("S3", picture(40), userId, runToken);
        ASSERT_TRUE(settle([&] { return !queue.sending(); }));
        EXPECT_EQ(outcomes, (QList<QPair<QString, Outcome>>{{"S3", Outcome::NotSent},
                                                            {"S2", Outcome::ConnectionFailed}}));
        EXPECT_EQ(expiries.ended(), c.expired);
        EXPECT_EQ(queue.signatures().size(), 2);
    }
}

// A signature without its sale's id is never sent nor kept; an entry stored so by an earlier run
// is dropped with its picture when the entries are read, and the rest go as usual.
TEST_F(SignatureQueueOrderTest, ASignatureWithoutItsSalesIdIsNeverSentNorKept) {
    queue.registerSignatureForSaleId("", picture(40), userId, token);
    EXPECT_EQ(outcomes, (QList<QPair<QString, Outcome>>{{"", Outcome::NotSent}}));
    EXPECT_FALSE(queue.sending());
    EXPECT_TRUE(queue.signatures().isEmpty());
    EXPECT_EQ(files(), 0);

    const QVariantList stored{
        QVariantMap{{"saleId", ""}, {"fileName", "NO-SALE"}, {"userId", userId}},
        QVariantMap{{"saleId", "K1"}, {"fileName", "WITH-SALE"}, {"userId", userId}}};
    for (const char* name : {"NO-SALE", "WITH-SALE"})
        ASSERT_TRUE(picture(40).save(documents.filePath(name), "PNG"));
    auto& store = UserDefaults::standardUserDefaults();
    store.setObject(QCborValue::fromVariant(stored).toCbor(), "pendingSignatures");

    SignatureQueue later;
    ASSERT_EQ(later.signatures(), QVariantList({stored.last()}));
    EXPECT_FALSE(QFile::exists(documents.filePath("NO-SALE")));
    EXPECT_EQ(QCborValue::fromCbor(store.objectForKey("pendingSignatures").toByteArray())
                  .toVariant()
                  .toList(),
              QVariantList({stored.last()}));
    later.sendSignaturesWithUserId(userId, token);
    ASSERT_TRUE(settle([&] { return !later.sending(); }));
    EXPECT_EQ(uploaded(), QStringList({"K1/" + userId}));
    EXPECT_TRUE(later.signatures().isEmpty());
    EXPECT_EQ(files(), 0);
}

} // namespace
