// A card's completed status whose answer was lost, its reversal refused, settled by the
// operation's look-up against the sandbox over a real socket.
#include "reader/CardAttempt.h"
#include "session/User.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace card_attempt_settle_test {

using Standing = CardAttempt::Standing;

const QString kToken = QStringLiteral("tok_aurora_ana_card_reader_session");
const QString kCompletion = QStringLiteral("/developers/api/payments/operationCompletion.json");
const QString kLookUp = QStringLiteral("/developers/api/operations/getOperationInfo.json");
// The refunded sale and its refund.
constexpr qint64 kSale = 7000;
constexpr qint64 kRefund = 7001;

const char* named(Standing standing) {
    switch (standing) {
    case Standing::Confirmed:
        return "confirmed";
    case Standing::NotConfirmed:
        return "not confirmed";
    case Standing::Unknown:
        return "unknown";
    }
    return "";
}

class CardAttemptSettle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startOnSandbox(sandbox, kToken));
        const SandboxUser* user = sandbox.state().userForToken(kToken);
        ASSERT_NE(user, nullptr);
        User::instance().setToken(kToken);
        User::instance().setUserId(QString::number(user->userId));
    }
    void TearDown() override {
        resetSession({.settings = false});
        leaveSandboxBackEnd();
    }

    // The attempt's "1" is lost, its "0" refused (500), and the look-up of `lookedUp` answered
    // with `answer`: where the attempt then says the back end stands, and what its report's
    // completion got.
    struct Settled {
        std::optional<Standing> standing;
        std::optional<QByteArray> reply;
        std::optional<qint64> unsettled;
        bool completed = false;
    };
    Settled settle(TrxType trxType, qint64 id, std::optional<qint64> refunded,
                   const SandboxReply& answer) {
        const QString ofCase = QString::number(id);
        const auto withStatus = [ofCase](const char* status) {
            return [ofCase, status = QString::fromLatin1(status)](const SandboxRequest& request) {
                return request.field("operationId") == ofCase && request.field("status") == status;
            };
        };
        sandbox->clearScripts();
        sandbox->scriptOnce("POST", kCompletion, SandboxReply::dropped(), withStatus("1"));
        sandbox->scriptOnce("POST", kCompletion,
                            SandboxReply::failure(500, QStringLiteral("Error interno"),
                                                  QStringLiteral("INTERNAL_ERROR"), 500),
                            withStatus("0"));
        sandbox->scriptOnce(
            "POST", kLookUp, answer,
            SandboxServer::withField("operationId", QString::number(refunded.value_or(id))));
        const auto attempt = std::make_shared<CardAttempt>(
            CardAttempt::Entry::Chip, trxType,
            CardAttempt::Credentials{User::instance().userId(), kToken, nullptr}, refunded);
        attempt->accept(id);
        auto settled = std::make_shared<Settled>();
        EXPECT_TRUE(
            attempt->report(true, std::nullopt, [settled](const std::optional<QByteArray>& reply) {
                settled->reply = reply;
                settled->completed = true;
            }));
        attempt->whenAnswered([settled](Standing standing) { settled->standing = standing; });
        EXPECT_TRUE(waitUntil([&] { return settled->completed && settled->standing.has_value(); }))
            << "never settled";
        settled->unsettled = attempt->unsettled();
        return *settled;
    }

    SandboxFixture sandbox;
};

// The look-up tells a refund approved when the sale lists it by its id, and not approved when
// its listed refunds all carry ids and none is this one's. Refunds listed without a readable id
// (by amount alone), a missing or malformed list, a sale without its status or a refused look-up
// cannot tell: the standing is unknown and the operation to look up is named, never read as a
// refusal.
TEST_F(CardAttemptSettle, TheLookUpTellsOnlyWhatItsAnswerShows) {
    const auto sale = [](const QVariantMap& fields) {
        QVariantMap info{{"saleId", kSale}, {"totalAmount", 30}};
        info.insert(fields);
        QVariantMap payload = info;
        payload.insert("sdk", info);
        return SandboxReply::ok(payload);
    };
    const auto refunds = [&sale](const QVariantList& listed) {
        return sale({{"status", "partially_refunded"}, {"refunds", listed}});
    };
    const QVariantMap byAmount{{"totalAmount", 10}};
    const struct {
        const char* name;
        TrxType trxType;
        SandboxReply answer;
        Standing standing;
    } cases[] = {
        {"refund listed by its id", TrxType::Refund,
         refunds({QVariantMap{{"refundId", kRefund}, {"totalAmount", 10}}}), Standing::Confirmed},
        {"refund listed by its id as \"id\", in text", TrxType::Refund,
         refunds({QVariantMap{{"id", QString::number(kRefund)}}}), Standing::Confirmed},
        {"refund listed by its id among refunds by amount", TrxType::Refund,
         refunds({byAmount, QVariantMap{{"refundId", kRefund}}}), Standing::Confirmed},
        {"no refund listed", TrxType::Refund, refunds({}), Standing::NotConfirmed},
        {"only other refunds, each with its id", TrxType::Refund,
         refunds({QVariantMap{{"refundId", kRefund - 2}}, QVariantMap{{"id", kRefund - 3}}}),
         Standing::NotConfirmed},
        {"refunds by amount alone", TrxType::Refund, refunds({byAmount}), Standing::Unknown},
        {"another refund by its id and one by amount", TrxType::Refund,
         refunds({QVariantMap{{"refundId", kRefund - 2}}, byAmount}), Standing::Unknown},
        {"a refund whose id is no number", TrxType::Refund,
         refunds({QVariantMap{{"refundId", "R-7001"}}}), Standing::Unknown},
        {"no refunds field", TrxType::Refund, sale({{"status", "approved"}}), Standing::Unknown},
        {"refunds that are no list", TrxType::Refund,
         sale({{"status", "partially_refunded"}, {"refunds", "10.00"}}), Standing::Unknown},
        {"look-up refused", TrxType::Refund,
         SandboxReply::failure(402, QStringLiteral("La operación no existe"),
                               QStringLiteral("INVALID_OPERATION")),
         Standing::Unknown},
        {"sale approved", TrxType::Sale, sale({{"status", "approved"}}), Standing::Confirmed},
        {"sale reversed", TrxType::Sale, sale({{"status", "reversed"}, {"canceled", true}}),
         Standing::NotConfirmed},
        {"sale without its status", TrxType::Sale, sale({}), Standing::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool refund = c.trxType == TrxType::Refund;
        const Settled settled =
            settle(c.trxType, refund ? kRefund : kSale,
                   refund ? std::optional<qint64>(kSale) : std::nullopt, c.answer);
        ASSERT_TRUE(settled.standing.has_value());
        EXPECT_STREQ(named(*settled.standing), named(c.standing));
        // Only an approval answers the report; an unknown standing names the sale to look up.
        EXPECT_EQ(settled.reply.has_value(), c.standing == Standing::Confirmed);
        EXPECT_EQ(settled.unsettled,
                  c.standing == Standing::Unknown ? std::optional<qint64>(kSale) : std::nullopt);
    }
}

} // namespace card_attempt_settle_test
