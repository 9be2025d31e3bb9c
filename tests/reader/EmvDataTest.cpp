// The reader-side rules of a card transaction that need no reader or back end.
#include "reader/EmvData.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "reader/CardAttempt.h"
#include "reader/DSpreadViewController.h"
#include "reader/Util.h"
#include "reader/simulated/SimulatedReaderHost.h"
#include "session/AccountSettings.h"

#include <climits>
#include <gtest/gtest.h>

namespace emv_data_test {

// Hands the helper's optional result straight to the rules, so each case sees exactly what parsing
// its hex string yields.
std::optional<QByteArray> bytes(const char* hex) {
    return Util::HexStringToByteArray(QString::fromLatin1(hex));
}

// Only the three-byte results marked true verify offline PIN; a two-byte or four-byte string is
// refused whatever its first bytes, and std::nullopt, no data at all, never verifies.
TEST(EmvDataRules, OfflinePinRule) {
    struct Case {
        const char* cvm;
        bool verified;
    };
    for (const Case& c : QList<Case>{{"010002", true},
                                     {"410302", true},
                                     {"440301", false}, // result failed
                                     {"1E0300", false}, // signature
                                     {"420300", false}, // online PIN
                                     {"3F0000", false},
                                     {"0100", false},
                                     {"01000200", false}}) {
        SCOPED_TRACE(c.cvm);
        EXPECT_EQ(EmvData::offlinePinVerified(bytes(c.cvm)), c.verified);
    }
    EXPECT_FALSE(EmvData::offlinePinVerified(std::nullopt));
}

// F nibbles inside the number become asterisks and a trailing F is dropped as padding: the
// 16-character 371234FFFFF1234F yields the 15-character 371234*****1234, and an empty C4 yields an
// empty number.
TEST(EmvDataRules, MaskedNumberOfC4) {
    EXPECT_EQ(EmvData::maskedNumberFromC4("5413FFFFFFFF1234"), "5413********1234");
    EXPECT_EQ(EmvData::maskedNumberFromC4("371234FFFFF1234F"), "371234*****1234");
    EXPECT_EQ(EmvData::maskedNumberFromC4(""), "");
}

// A number the reader masked is refused only for a digit it shows.
TEST(EmvDataRules, AcceptedBinsOnMaskedNumbers) {
    struct Case {
        const char* number;
        std::optional<QStringList> bins;
        bool accepted;
    };
    // A bin is compared digit by digit only where the number shows a digit: 4111112 passes
    // 411111******1111 because its seventh digit falls under a mask, while 4111122 fails on the
    // sixth. A shorter bin acts as a prefix (411), a shorter number is checked against the bin's
    // start (41 passes, 42 fails), no list accepts everything and an empty list refuses
    // everything.
    const QList<Case> cases = {
        {"411111******1111", std::nullopt, true},
        {"411111******1111", QStringList{"550000", "411111"}, true},
        {"411111******1111", QStringList{"4111112"}, true},
        {"411111******1111", QStringList{"4111122"}, false},
        {"411111******1111", QStringList{}, false},
        {"4111111111111111", QStringList{"411"}, true},
        {"5413********1234", QStringList{"541333"}, true},
        {"5413********1234", QStringList{"550000", "541299"}, false},
        {"371234*****1234", QStringList{"371234"}, true},
        {"371234*****1234", QStringList{"371235"}, false},
        {"************1234", QStringList{"411111"}, true},
        {"", QStringList{"411111"}, true},
        {"41", QStringList{"411111"}, true},
        {"42", QStringList{"411111"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(EmvData::binAccepted(c.number, c.bins), c.accepted);
    }
}

// The sent string carries an 8A element from the response code ahead of the issuer data, unless
// that data has its own 8A. On approval the issuer's 8A is kept as it stands; on refusal an
// approving issuer 8A is replaced by the code's element while an issuer refusal is kept. Issuer
// data that cannot be decoded is dropped, leaving only the code's element, as in the empty case.
TEST(EmvDataRules, AuthorisationResponse) {
    struct Case {
        const char* name;
        const char* issuer;
        const char* code;
        bool refusal;
        const char* sent;
    };
    const QList<Case> cases = {
        {"approval with issuer data, in order", "9104AABBCCDD7203010203", "00", false,
         "8A0230309104AABBCCDD7203010203"},
        {"empty issuer data", "", "00", false, "8A023030"},
        {"undecodable issuer data", "9F", "05", true, "8A023035"},
        {"refusal keeps the issuer's own refusal", "8A0230359102AABB", "01", true,
         "8A0230359102AABB"},
        {"refusal never approves the card", "8A0230309102AABB", "05", true, "8A0230359102AABB"},
        {"issuer 8A wins on approval", "8A0230319102AABB", "00", false, "8A0230319102AABB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DSpreadViewController::arrangeOnlineProcessResultTLV(c.issuer, c.code, c.refusal),
                  c.sent);
    }
}

// Tags are keyed as four hex digits, so the one-byte tag 4F appears as 004F, and a tag met twice
// keeps its last value; empty input gives an empty map, and an empty map gives an empty JSON
// object.
TEST(EmvDataRules, TagDictionaryAndSummaries) {
    const QVariantMap tags = EmvData::tagDictionary(
        {{"tlv", "9F0607A00000000410104F07A00000000410109F260811223344556677884F01FF"}});
    EXPECT_EQ(tags.value("9F06"), "A0000000041010");
    EXPECT_EQ(tags.value("004F"), "FF"); // the later one wins
    EXPECT_EQ(tags.value("9F26"), "1122334455667788");
    EXPECT_EQ(EmvData::jsonOf({}), "{}");
    EXPECT_TRUE(EmvData::tagDictionary({}).isEmpty());
    // The summary names each tag with its length in bytes, never its value.
    const QString summary = EmvData::tagSummary(EmvData::decode("9F26081122334455667788"));
    EXPECT_EQ(summary, "9F26(8)");
    // The decoded summary masks the card number to its first six and last four digits and leaves
    // the cardholder's name out.
    const QString decoded = EmvData::decodedDataSummary(
        {{"maskedPAN", "4111111111111111"}, {"cardholderName", "ANA GOMEZ"}});
    EXPECT_FALSE(decoded.contains("ANA"));
    EXPECT_TRUE(decoded.contains("411111******1111"));
}

// Labels with an accented Electrón or Débito count as debit; a credit label and all-empty input do
// not.
TEST(EmvDataRules, DebitLabels) {
    EXPECT_TRUE(DSpreadViewController::isDebitCard("Visa Electrón", "", ""));
    EXPECT_TRUE(DSpreadViewController::isDebitCard("Tarjeta Débito", "", ""));
    EXPECT_FALSE(DSpreadViewController::isDebitCard("VISA CREDITO", "", ""));
    EXPECT_FALSE(DSpreadViewController::isDebitCard("", "", ""));
}

// refundId is taken before id when both are present, and ids past the 32-bit range are read whole
// from a string or a double; a missing or non-numeric id gives no value.
TEST(EmvDataRules, AnswerIdsAreSixtyFourBit) {
    EXPECT_EQ(CardAttempt::idOfAnswer({{"refundId", 345}, {"id", 12}}), 345);
    EXPECT_EQ(CardAttempt::idOfAnswer({{"id", "5000000000"}}), 5000000000LL);
    EXPECT_EQ(CardAttempt::idOfAnswer({{"id", 5000000000.0}}), 5000000000LL);
    EXPECT_EQ(CardAttempt::idOfAnswer({}), std::nullopt);
    EXPECT_EQ(CardAttempt::idOfAnswer({{"id", "abc"}}), std::nullopt);
}

// For every case, an attempt owes a report only after accept with an id; accept with std::nullopt
// leaves nothing owed, and report(false) returns false while nothing is owed. Annulments never
// owe, by chip or contactless.
TEST(EmvDataRules, AttemptReportsOnlyWhatItOwes) {
    using Entry = CardAttempt::Entry;
    struct Case {
        Entry entry;
        TrxType trxType;
        bool owes;
    };
    for (const Case& c : QList<Case>{{Entry::Chip, TrxType::Sale, true},
                                     {Entry::Chip, TrxType::Refund, true},
                                     {Entry::Chip, TrxType::Annulment, false},
                                     {Entry::Contactless, TrxType::Sale, true},
                                     {Entry::Contactless, TrxType::Refund, true},
                                     {Entry::Contactless, TrxType::Annulment, false},
                                     {Entry::Swipe, TrxType::Sale, true},
                                     {Entry::Swipe, TrxType::Refund, true}}) {
        auto attempt =
            std::make_shared<CardAttempt>(c.entry, c.trxType, CardAttempt::Credentials{});
        EXPECT_FALSE(attempt->owesReport()); // nothing accepted yet
        EXPECT_FALSE(attempt->report(false));
        attempt->accept(std::nullopt);
        EXPECT_FALSE(attempt->owesReport()); // no id to report
        attempt->accept(7);
        EXPECT_EQ(attempt->owesReport(), c.owes);
    }
}

// The controller's own rules, with a screenless host.
class ControllerRules : public ::testing::Test {
protected:
    // AccountSettings is one shared instance, so the limit of 100 in currency 032 and the
    // currencies list set here are put back in TearDown for the tests that follow; the delegate is
    // cleared there as well.
    void SetUp() override {
        host.sale_->setSubtotal(Amount::initWithDouble(100.00));
        host.sale_->setCurrencyCode("032");
        settings.setSignatureLimitAmount(100);
        settings.setSignatureLimitCurrencyCode("032");
        settings.setCurrencies({});
    }
    void TearDown() override {
        settings.setSignatureLimitAmount(0);
        settings.setSignatureLimitCurrencyCode(QString());
        settings.setCurrencies({});
        controller.setDelegate(nullptr);
    }
    SimulatedReaderHost host;
    DSpreadViewController controller{&host, false};
    AccountSettings& settings = AccountSettings::instance();
};

TEST_F(ControllerRules, SignatureDecision) {
    struct Case {
        const char* name;
        double total;
        const char* currency;
        QVariantList currencies;
        const char* pinBlock;
        bool offlinePin;
        const char* authentication;
        TrxType trxType;
        bool signs;
    };
    // With the limit's currency first at rate 20, a sale in another currency signs from 5 (100 /
    // 20); with another currency first it signs from 2000 (100 × 20), and a rate given as a string
    // counts the same.
    const QVariantMap limitFirst{{"code", "032"}, {"exchangeRate", 20}};
    const QVariantMap otherFirst{{"code", "840"}, {"exchangeRate", "20"}};
    const QVariantMap noRate{{"code", "840"}};
    const QVariantMap zeroRate{{"code", "840"}, {"exchangeRate", 0}};
    // A sale at or above the limit signs unless a non-empty PIN block, an offline PIN or qps
    // authentication exempts it; refunds never sign, and a sale that cannot be converted, with no
    // currencies, no rate or a zero rate, signs.
    const QList<Case> cases = {
        {"at the limit", 100.00, "032", {}, nullptr, false, "", TrxType::Sale, true},
        {"under the limit", 99.99, "032", {}, nullptr, false, "", TrxType::Sale, false},
        {"PIN block", 500, "032", {}, "AB12", false, "", TrxType::Sale, false},
        {"empty PIN block counts as none", 500, "032", {}, "", false, "", TrxType::Sale, true},
        {"offline PIN", 500, "032", {}, nullptr, true, "", TrxType::Sale, false},
        {"qps exempts", 500, "032", {}, nullptr, false, "qps", TrxType::Sale, false},
        {"refund never signs", 500, "032", {}, nullptr, false, "", TrxType::Refund, false},
        {"first currency is the limit's: from 5",
         5,
         "840",
         {limitFirst},
         nullptr,
         false,
         "",
         TrxType::Sale,
         true},
        {"first currency is the limit's: not under 5",
         4.99,
         "840",
         {limitFirst},
         nullptr,
         false,
         "",
         TrxType::Sale,
         false},
        {"another first currency: from 2000",
         2000,
         "986",
         {otherFirst},
         nullptr,
         false,
         "",
         TrxType::Sale,
         true},
        {"another first currency: not under 2000",
         1999,
         "986",
         {otherFirst},
         nullptr,
         false,
         "",
         TrxType::Sale,
         false},
        {"no first currency: signs", 1, "986", {}, nullptr, false, "", TrxType::Sale, true},
        {"no exchange rate: signs", 1, "986", {noRate}, nullptr, false, "", TrxType::Sale, true},
        {"zero exchange rate: signs",
         1,
         "986",
         {zeroRate},
         nullptr,
         false,
         "",
         TrxType::Sale,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = std::make_shared<CreditCard>();
        if (c.pinBlock)
            card->setPinBlock(QString::fromLatin1(c.pinBlock));
        card->setOfflinePinInserted(c.offlinePin);
        host.sale_->setCreditCard(card);
        host.sale_->setSubtotal(Amount::initWithDouble(c.total));
        host.sale_->setCurrencyCode(c.currency);
        host.sale_->setAuthenticationType(QString::fromLatin1(c.authentication));
        host.sale_->setTrxType(c.trxType);
        // The currencies list is set per case, so each conversion sees only the entry its own case
        // gives.
        settings.setCurrencies(c.currencies);
        EXPECT_EQ(controller.signatureRequired(), c.signs);
    }
}

// Starting from INT_MIN the count goes to INT_MAX instead of past the bottom of int, and no abort
// follows; starting from 1 the call aborts and ends the sale once through the host.
TEST_F(ControllerRules, FailedAttemptsWrapWithoutOverflow) {
    controller.setCardRetries(INT_MIN);
    EXPECT_FALSE(controller.retriesAbort());
    EXPECT_EQ(controller.cardRetries(), INT_MAX);
    controller.setCardRetries(1);
    EXPECT_TRUE(controller.retriesAbort());
    EXPECT_EQ(host.endings, 1); // back to the sale
}

} // namespace emv_data_test
