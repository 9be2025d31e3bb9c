/*
 * Checks that the sandbox keeps each currency's sales in batches of their own, when listing,
 * closing and loading a saved state. CurrencySession posts form fields, led by a user id and
 * session token, to the sandbox's API routes and hands back the parsed JSON answer. Its figures
 * method turns any batch answer into one line per batch, so each test compares whole lists of
 * strings. The three tests cover mixed sales and closings, the currency of an empty batch, and a
 * state file whose batches held two currencies.
 */
#include "SandboxClient.h"

#include "support/SandboxFixture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using CurrencyFields = QList<QPair<QString, QString>>;

// A user of the fixture's merchant asking the sandbox over its routes.
class CurrencySession {
public:
    // The options go to the fixture unchanged; the last test passes a stateFile so the sandbox
    // loads and writes that file.
    explicit CurrencySession(const SandboxServer::Options& options = {})
        : sandbox(options) {}

    QVariantMap post(const QString& endpoint, const CurrencyFields& more = {},
                     const QString& userId = "17", const QString& token = {}) {
        // An empty token stands for the fixture merchant's token, so callers give both userId and
        // token only when posting as another user.
        CurrencyFields fields{{"userId", userId},
                              {"token", token.isEmpty() ? sandbox.merchantToken() : token}};
        // The caller's fields follow userId and token, in the order given.
        fields += more;
        return client
            .postFields(sandbox.baseUrl() + SandboxServer::apiPath(endpoint), fields,
                        sandbox.apiKey())
            .json();
    }
    void sellCash(const QString& amount, const QString& currency) {
        // An empty currency is still sent as a field; the first test counts such a sale in the
        // merchant's own currency.
        EXPECT_EQ(post("/payments/savePayment.json", {{"saleInformationJson", "{}"},
                                                      {"currency", currency},
                                                      {"totalAmount", amount},
                                                      {"paymentMethod", "cash"}})
                      .value("success"),
                  "OK");
    }
    // The batches an answer lists: "840 open 40.50 in 2: card 30.00, cash 10.50".
    static QStringList figures(const QVariantMap& answer) {
        // One line per entry of "data", in the answer's order. An empty batch ends in ": " with
        // nothing after it, e.g. "484 open 0.00 in 0: ".
        QStringList all;
        for (const QVariant& entry : answer.value("data").toList()) {
            const QVariantMap sdk = entry.toMap().value("sdk").toMap();
            QStringList methods;
            for (const QVariant& method : sdk.value("paymentMethods").toList())
                methods << method.toMap().value("paymentMethod").toString() + " " +
                               method.toMap().value("amount").toString();
            // For currencyCode 840, status open, totalAmount 40.50, operations 2 and methods card
            // 30.00 and cash 10.50, this gives "840 open 40.50 in 2: card 30.00, cash 10.50".
            all << QStringLiteral("%1 %2 %3 in %4: %5")
                       .arg(sdk.value("currencyCode").toString(), sdk.value("status").toString(),
                            sdk.value("totalAmount").toString(), sdk.value("operations").toString(),
                            methods.join(", "));
        }
        return all;
    }
    // The open list keeps the answer's order, so tests also check that the merchant's currency
    // comes first.
    QStringList open() { return figures(post("/batch/getPaymentMethods.json")); }
    QStringList closed() {
        QStringList all = figures(post("/batchs/getBatchClousures.json"));
        // Sorted, so comparisons of closed batches do not depend on the order the answer lists
        // them in.
        all.sort();
        return all;
    }

    // Declared before client, because client's initializer reads sandbox.caFile() and members are
    // built in declaration order.
    SandboxFixture sandbox;
    SandboxClient client{sandbox.caFile()};
};

} // namespace

// Dollars and pesos are never added together: each currency's sales make a batch of their own,
// listed, closed and kept apart, the merchant's own currency (the first of its "currencies")
// first. A sale naming no currency is of the merchant's; a card read still awaiting its report
// counts nowhere and goes on to the open batch of its own currency at the closing.
TEST(SandboxBatchCurrencies, EachCurrencyIsABatchOfItsOwn) {
    CurrencySession session;
    // A fresh sandbox lists a single empty batch in the merchant's currency, 484.
    EXPECT_EQ(session.open(), QStringList{"484 open 0.00 in 0: "});

    session.sellCash("10.50", "840");
    session.sellCash("12.35", "484");
    // With no currency this sale joins the pesos, making 12.35 + 3.00 = 15.35 in 2 sales.
    session.sellCash("3.00", "");
    // These card sales go straight into the state, not through the routes. The approved 30 joins
    // the dollars (10.50 + 30 = 40.50 in 2); the pending 7 is left out.
    SandboxSale card;
    card.merchantId = 501;
    card.userId = 17;
    card.amount = 30;
    card.currencyCode = "840";
    card.paymentMethod = "card";
    card.status = "approved";
    session.sandbox.state().addSale(card);
    card.amount = 7;
    card.status = "pending";
    const qint64 pending = session.sandbox.state().addSale(card).id;

    EXPECT_EQ(session.open(), (QStringList{"484 open 15.35 in 2: cash 15.35",
                                           "840 open 40.50 in 2: card 30.00, cash 10.50"}));
    // Taken before the closing, to show afterwards that the pending sale moved to another batch.
    const qint64 closedDollars = session.sandbox.state().sale(pending)->batchId;
    const QStringList closing =
        session.figures(session.post("/batch/closeBatch.json", {{"installmentId", "0"}}));
    EXPECT_EQ(closing, (QStringList{"484 closed 15.35 in 2: cash 15.35",
                                    "840 closed 40.50 in 2: card 30.00, cash 10.50"}));
    EXPECT_EQ(session.closed(), closing);
    // After the closing each currency that had a batch gets a fresh empty open one.
    EXPECT_EQ(session.open(), (QStringList{"484 open 0.00 in 0: ", "840 open 0.00 in 0: "}));
    const qint64 openDollars = session.sandbox.state().sale(pending)->batchId;
    EXPECT_NE(openDollars, closedDollars);
    EXPECT_TRUE(session.sandbox.state().batch(openDollars)->open);
    // Accepted there, it is that batch's.
    session.sandbox.state().sale(pending)->status = "approved";
    EXPECT_EQ(session.open(),
              (QStringList{"484 open 0.00 in 0: ", "840 open 7.00 in 1: card 7.00"}));

    // The batch of one currency closes alone.
    session.sellCash("5.00", "484");
    // The first listed batch is the pesos, since the merchant's currency is listed first; its id
    // is used to close that batch alone.
    const QString pesos = session.post("/batch/getPaymentMethods.json")
                              .value("data")
                              .toList()
                              .value(0)
                              .toMap()
                              .value("batchId")
                              .toString();
    // Only the peso batch closes; the dollar batch keeps its 7.00.
    EXPECT_EQ(session.figures(session.post("/batch/closeBatch.json", {{"installmentId", pesos}})),
              QStringList{"484 closed 5.00 in 1: cash 5.00"});
    EXPECT_EQ(session.open(),
              (QStringList{"484 open 0.00 in 0: ", "840 open 7.00 in 1: card 7.00"}));
}

// A merchant's empty batch names the merchant's currency: the first of its "currencies", or the
// pesos of a merchant that names none.
TEST(SandboxBatchCurrencies, AnEmptyBatchNamesTheMerchantsCurrency) {
    const struct {
        const char* name;
        QVariantMap settings;
        const char* currency;
    } cases[] = {
        {"dollars first",
         {{"currencies", QVariantList{QVariantMap{{"code", "840"}}, QVariantMap{{"code", "484"}}}}},
         "840"},
        {"no currencies", {}, "484"},
    };
    CurrencySession session;
    // Pre-increment gives each merchant and its user distinct ids: 901 and 902, then 903 and 904.
    qint64 id = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SandboxMerchant merchant;
        merchant.id = ++id;
        merchant.settings = c.settings;
        session.sandbox.state().merchants() << merchant;
        SandboxUser user;
        user.userId = ++id;
        user.merchantId = merchant.id;
        user.email = QStringLiteral("caja%1@tienda.example").arg(id);
        session.sandbox.state().users() << user;
        // The new user's own token and id replace the default user 17 in post.
        const QString token = session.sandbox.state().issueToken(user.userId);
        const QString userId = QString::number(user.userId);
        EXPECT_EQ(session.figures(session.post("/batch/getPaymentMethods.json", {}, userId, token)),
                  QStringList{QStringLiteral("%1 open 0.00 in 0: ").arg(c.currency)});
        // Closing an empty batch still answers with it, now closed and in the same currency.
        EXPECT_EQ(session.figures(session.post("/batch/closeBatch.json", {{"installmentId", "0"}},
                                               userId, token)),
                  QStringList{QStringLiteral("%1 closed 0.00 in 0: ").arg(c.currency)});
    }
}

// An earlier sandbox kept dollars and pesos in one batch, open or closed, and wrote no currency
// of a batch. Such a file loads with each currency's sales in a batch of their own, saying so
// once on the log, and is written again at once with each batch's currency.
TEST(SandboxBatchCurrencies, AnEarlierRunsBatchOfTwoCurrenciesIsParted) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.json");
    // Each sale is an approved cash sale of merchant 501 by user 17, so only batch and currency
    // tell them apart.
    const auto sale = [](qint64 id, qint64 batch, double amount, const char* currency) {
        return QJsonObject{{"id", id},
                           {"merchantId", 501},
                           {"userId", 17},
                           {"batchId", batch},
                           {"amount", amount},
                           {"currencyCode", currency},
                           {"status", "approved"},
                           {"paymentMethod", "cash"},
                           {"createdAt", "2026-12-01T09:00:00.000Z"}};
    };
    // Batch 1000 is closed with 10.5 in 840 and 12.35 in 484; batch 1001 is open with 1.25 in 840
    // and 2 in 484. Neither batch names a currency.
    const QJsonObject earlier{
        {"nextId", 1010},
        {"refunds", QJsonArray()},
        {"batches", QJsonArray{QJsonObject{{"id", 1000},
                                           {"merchantId", 501},
                                           {"open", false},
                                           {"openedAt", "2026-12-01T08:00:00.000Z"},
                                           {"closedAt", "2026-12-01T20:00:00.000Z"}},
                               QJsonObject{{"id", 1001},
                                           {"merchantId", 501},
                                           {"open", true},
                                           {"openedAt", "2026-12-01T20:00:00.000Z"}}}},
        {"sales", QJsonArray{sale(1002, 1000, 10.5, "840"), sale(1003, 1000, 12.35, "484"),
                             sale(1004, 1001, 1.25, "840"), sale(1005, 1001, 2, "484")}}};
    {
        // The inner scope closes the file before the sandbox reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(earlier).toJson());
    }
    SandboxServer::Options options;
    options.stateFile = path;
    {
        ConsoleLines console;
        CurrencySession session(options);
        // Parting the batches must log exactly one line mentioning currencies.
        const QStringList said = ConsoleLines::lines().filter("currencies");
        EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
        // Open batch 1001 is parted into 2.00 in pesos and 1.25 in dollars.
        EXPECT_EQ(session.open(),
                  (QStringList{"484 open 2.00 in 1: cash 2.00", "840 open 1.25 in 1: cash 1.25"}));
        EXPECT_EQ(session.closed(), (QStringList{"484 closed 12.35 in 1: cash 12.35",
                                                 "840 closed 10.50 in 1: cash 10.50"}));
    }
    // Read once the session's scope has ended, to check what the loading wrote back.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray batches =
        QJsonDocument::fromJson(file.readAll()).object()["batches"].toArray();
    // The two earlier batches become four, one for each currency in each.
    ASSERT_EQ(batches.size(), 4);
    for (const QJsonValue& batch : batches)
        EXPECT_FALSE(batch["currencyCode"].toString().isEmpty());

    ConsoleLines console;
    CurrencySession next(options);
    // Loading the rewritten file logs nothing about currencies, and its closed figures match the
    // first load's.
    EXPECT_TRUE(ConsoleLines::lines().filter("currencies").isEmpty());
    EXPECT_EQ(next.closed(), (QStringList{"484 closed 12.35 in 1: cash 12.35",
                                          "840 closed 10.50 in 1: cash 10.50"}));
}
