/*
 * Runs the catalog, the signature queue and the sale sender against a sandbox back end over a real
 * socket. SetUp starts the sandbox, takes its merchant token and the matching user id, and puts
 * both on the User singleton, so every model call in a test goes out as that merchant. TearDown
 * leaves the sandbox before the base fixture tears down. Because answers arrive later, on the main
 * thread, each test waits with waitUntil and then reads the requests the sandbox recorded to check
 * headers, form fields and JSON bodies. Files in the temporary documents directory show what the
 * signature queue keeps between runs.
 */
#include "ModelFixture.h"
#include "api/APIController.h"
#include "api/SignatureQueue.h"
#include "model/Catalog.h"
#include "model/Sale.h"
#include "platform/core/ServiceRegistry.h"
#include "session/User.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

namespace {

// The model classes that reach the back end, against the sandbox over a real socket.
class BackEndTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        // Turns off the API's info-level logging so the test output stays readable.
        QLoggingCategory::setFilterRules(QStringLiteral("tarvello.api.info=false"));
        // If the sandbox cannot start, the assertion stops setup and none of the requests below
        // are made.
        ASSERT_TRUE(startOnSandbox(sandbox));
        token = sandbox.merchantToken();
        userId = QString::number(sandbox.state().userForToken(token)->userId);
        User::instance().setToken(token);
        User::instance().setUserId(userId);
    }
    void TearDown() override {
        leaveSandboxBackEnd();
        ModelTest::TearDown();
    }
    static QImage signature() {
        // A plain white 40×20 image is enough for an upload that has to carry a file.
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    // Counts only regular files, which here are the signature entries the queue has written to
    // disk.
    QStringList files() const { return QDir(documents.path()).entryList(QDir::Files); }

    SandboxFixture sandbox;
    TemporaryDocuments documents;
    QString token;
    QString userId;
    // The upload route that every signature test scripts and counts.
    const QString uploadPath = QStringLiteral("/developers/api/payments/saveSignatureImage.json");
};

TEST_F(BackEndTest, CatalogLoadsFromTheBackEndWithoutBlocking) {
    Catalog catalog;
    std::optional<ProductList> products;
    bool done = false;
    catalog.loadProducts([&](const std::optional<ProductList>& list) {
        products = list;
        done = true;
    });
    EXPECT_FALSE(done); // the answer comes later, on the main thread
    // The worker sends with the key read when the request was made, whatever the host does next.
    TarvelloSDK::sharedSDK().setApiKey(QStringLiteral("changed-after-the-request"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(products.has_value());
    // The sandbox catalog holds three products. The first is "Agua", with a tax of 2.40.
    ASSERT_EQ(products->size(), 3u);
    EXPECT_EQ(products->front()->name(), "Agua");
    EXPECT_EQ(products->front()->taxes().front()->amount()->doubleValue(), 2.40);
    const auto fetches = sandbox->requestsTo("/developers/api/inventories/getProducts.json");
    ASSERT_EQ(fetches.size(), 1);
    // The header carries the sandbox's key even though the SDK key changed before the answer came.
    EXPECT_EQ(fetches.front().header("X-Authentication-ApiKey"), sandbox.apiKey().toUtf8());
    // Puts the real key back so the requests that follow still authenticate.
    TarvelloSDK::sharedSDK().setApiKey(sandbox.apiKey());

    // With an unknown token the back end refuses. The callback then gets no list, and the catalog
    // marks its session as expired.
    User::instance().setToken("not-a-token");
    Catalog refused;
    done = false;
    refused.loadCategories([&](const std::optional<CategoryList>& list) {
        EXPECT_FALSE(list.has_value());
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(refused.sessionExpired());
}

TEST_F(BackEndTest, SignaturesSurviveARestartAndGoOnlyAfterOK) {
    // Only the first upload is scripted to fail, with a 500; later uploads get the sandbox's
    // normal answer.
    sandbox->scriptOnce("POST", uploadPath, SandboxReply::failure(500, "Error interno"));
    {
        SignatureQueue queue;
        queue.registerSignatureForSaleId("S1", signature(), userId, token);
        ASSERT_TRUE(waitUntil([&] { return !queue.sending(); }));
        EXPECT_EQ(queue.signatures().size(), 1);
        // After the failed send, the entry stays both in memory and as one file on disk.
        EXPECT_EQ(files().size(), 1);
    }
    EXPECT_EQ(sandbox->requestsTo(uploadPath).size(), 1);

    // A new queue reads the entry back from disk, which is what lets signatures outlive the
    // process.
    SignatureQueue restarted;
    ASSERT_EQ(restarted.signatures().size(), 1);
    EXPECT_EQ(restarted.signatures().front().toMap().value("saleId"), "S1");
    restarted.sendSignaturesWithUserId(userId, token);
    ASSERT_TRUE(waitUntil([&] { return !restarted.sending(); }));
    // A successful upload removes both the entry and its file. A third queue, built at the end,
    // then finds nothing to load.
    EXPECT_TRUE(restarted.signatures().isEmpty());
    EXPECT_TRUE(files().isEmpty());
    const auto uploads = sandbox->requestsTo(uploadPath);
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads.last().field("saleId"), "S1");
    EXPECT_NE(uploads.last().file("signatureImage"), nullptr);
    EXPECT_TRUE(SignatureQueue().signatures().isEmpty());
}

TEST_F(BackEndTest, ARunSendsOnlyItsOwnUsersSignaturesAndEndsOnAnExpiredSession) {
    SignatureQueue queue;
    queue.registerSignatureForSaleId("S1", signature(), userId, token);
    queue.registerSignatureForSaleId("OTHER", signature(), "999999", "other-token");
    ASSERT_TRUE(waitUntil([&] { return !queue.sending(); }));
    // The other user's signature goes in a run of its own, once the first ends, with its own
    // credentials; the back end refuses them, and the entry stays.
    ASSERT_EQ(queue.signatures().size(), 1);
    EXPECT_EQ(queue.signatures().front().toMap().value("saleId"), "OTHER");
    const auto uploads = sandbox->requestsTo(uploadPath);
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads.first().field("saleId"), "S1");
    EXPECT_EQ(uploads.first().field("userId"), userId);
    EXPECT_EQ(uploads.last().field("saleId"), "OTHER");
    EXPECT_EQ(uploads.last().field("userId"), "999999");

    // An expired session ends the run and keeps what was not sent.
    queue.sendSignaturesWithUserId("999999", "other-token");
    ASSERT_TRUE(waitUntil([&] { return !queue.sending(); }));
    EXPECT_EQ(queue.signatures().size(), 1);
    EXPECT_EQ(files().size(), 1);
}

// The cart road's sale with a coffee at 41.85 less 10 %: the body the back end receives adds up,
// each line its gross less the discount sent for it (4.185 off is 4.19, the line 37.66).
TEST_F(BackEndTest, TheSaleBodyAddsUpToItsTotal) {
    Catalog catalog;
    std::optional<ProductList> products;
    catalog.loadProducts([&](const std::optional<ProductList>& list) { products = list; });
    ASSERT_TRUE(waitUntil([&] { return products.has_value(); }));
    // Copies the named catalog product into a new item. The name check fails the test if no
    // product had that name.
    auto lineOf = [&](const QString& name, int quantity) {
        auto item = Item::init();
        for (const ProductPtr& product : *products)
            if (product->name() == name)
                item->setProduct(Product::initWithProduct(*product));
        EXPECT_EQ(item->product()->name(), name);
        item->setQuantity(quantity);
        return item;
    };
    auto water = lineOf("Agua", 3);
    auto coffee = lineOf("Café americano", 1);
    coffee->product()->setPrice(Amount::initWithDouble(41.85));
    // As the line's discount editor leaves a fraction.
    coffee->setDiscountAmount(Amount::initWithDouble(0));
    coffee->setDiscountPercentage(0.10);
    auto typedIn = Item::init();
    // A typed-in line has no catalog product. It is marked as a custom amount and carries only a
    // name and a price.
    typedIn->product()->setName("Envío a domicilio");
    typedIn->product()->setPrice(Amount::initWithDouble(25.50));
    typedIn->setIsCustomAmount(true);
    auto sale = Sale::init();
    for (const ItemPtr& item : {water, coffee, typedIn})
        sale->addItem(item);
    sale->recalculateTotalAmount();

    APIController api;
    api.sendSaleOperation(APIController::saleOperationRequest(*sale, TrxType::Sale, userId, token));
    const QString path = SandboxServer::apiPath("/payments/savePayment.json");
    ASSERT_TRUE(waitUntil([&] { return !sandbox->requestsTo(path).isEmpty(); }));
    const SandboxRequest body = sandbox->requestsTo(path).first();

    // Turns decimal text into whole cents with rounding, so the line sums are compared exactly as
    // integers and not as doubles.
    auto cents = [](const QJsonValue& text) { return qRound64(text.toString().toDouble() * 100); };
    const QJsonObject description =
        QJsonDocument::fromJson(body.field("saleInformationJson").toUtf8()).object();
    qint64 sum = 0;
    QStringList shown;
    for (const QJsonValue& value : description["items"].toArray()) {
        const QJsonObject line = value.toObject();
        // Each line adds its gross less its own discount. For the coffee that is 4185 − 419 = 3766
        // cents.
        sum += cents(line["totalAmount"]) - cents(line["discountAmount"]);
        shown << line["totalAmount"].toString() + " - " + line["discountAmount"].toString();
    }
    EXPECT_EQ(shown, QStringList({"45.00 - 0.00", "41.85 - 4.19", "25.50 - 0.00"}));
    EXPECT_EQ(description["totalAmount"], "108.16");
    EXPECT_EQ(body.field("totalAmount"), "108.16");
    // In cents, 4500 + 3766 + 2550 = 10816, which must equal the total stated in the body.
    EXPECT_EQ(sum, cents(description["totalAmount"]));
    EXPECT_EQ(sale->total()->getAmount(), "$ 108.16");
}

} // namespace
