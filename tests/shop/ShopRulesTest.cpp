/*
 * Checks the pure rules the shop's screens rely on by calling their static helpers directly, with
 * no screen shown. These cover card number grouping and code length, expiry editing, phone and
 * document checks, and wallet card texts and filtering. They also cover installment plan parsing
 * and totals, price and address texts, catalogue filtering, and dropping card data from a record.
 * Most tests walk a table of cases under SCOPED_TRACE, so a failure names the case it came from.
 */
#include "ShopFixture.h"
#include "shop/BuyReaderCell.h"
#include "shop/BuyReaderEnterDataController.h"
#include "shop/BuyReaderStartController.h"
#include "shop/PurchaseRecord.h"
#include "shop/ShopScreen.h"
#include "shop/payment/BuyReaderPaymentController.h"
#include "shop/payment/BuyReaderPaymentsController.h"
#include "shop/payment/BuyReaderWalletCell.h"
#include "shop/payment/BuyReaderWithCardController.h"
#include "shop/payment/BuyReaderWithWalletController.h"
#include "shop/shipping/BuyReaderSelectShippingController.h"

#include <QDate>

namespace {

using Card = BuyReaderWithCardController;

// groupedCardNumber returns the display text and reports the code length and completeness through
// its pointers. A 17th digit is cut. A 15-digit number starting 37 groups 4-6-5 with a code of 4,
// and is incomplete at 14 digits. Three digits, or a prefix of no known brand, give a code of 4.
TEST(ShopRules, CardNumberGroupsAndCodeLengthByBrand) {
    const struct {
        const char* typed;
        const char* shown;
        int cvv;
        bool complete;
    } cases[] = {
        {"5105105105105100", "5105 1051 0510 5100", 3, true},  // Mastercard
        {"51051051051051009", "5105 1051 0510 5100", 3, true}, // a 17th digit is dropped
        {"371449635398431", "3714 496353 98431", 4, true},     // American Express 4-6-5
        {"37144963539843", "3714 496353 9843", 4, false},
        {"411", "411", 4, false},                                // too short for a brand
        {"9999888877776666", "9999 8888 7777 6666", 4, true},    // no brand: code of 4
        {"4111 1111 1111 1111", "4111 1111 1111 1111", 3, true}, // already grouped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // No case expects a code length of 0, so a call that leaves the pointer untouched fails.
        int cvv = 0;
        bool complete = false;
        EXPECT_EQ(Card::groupedCardNumber(QString::fromLatin1(c.typed), &cvv, &complete),
                  QString::fromLatin1(c.shown));
        EXPECT_EQ(cvv, c.cvv);
        EXPECT_EQ(complete, c.complete);
    }
}

TEST(ShopRules, ExpiryTypingFollowsTheMaskMonthAndDate) {
    // A fixed day in December 2026 makes the month checks stable: "12 / 26" is this month and
    // accepted, "11 / 26" is past and refused.
    const QDate today(2026, 12, 11);
    const struct {
        const char* what;
        const char* current;
        int start, length;
        const char* replacement;
        bool accept;
        const char* text; // nullptr: the field's text is not set by the screen
    } cases[] = {
        {"5 becomes 05 and the separator", "", 0, 0, "5", false, "05 / "},
        {"1 is accepted", "", 0, 0, "1", true, nullptr},
        {"second month digit adds the separator", "1", 1, 0, "2", false, "12 / "},
        {"month 13 refused", "1", 1, 0, "3", false, nullptr},
        {"month 00 refused", "0", 1, 0, "0", false, nullptr},
        {"backspace after separator leaves one digit", "12 / ", 4, 1, "", false, "1"},
        {"first year digit 0 refused", "12 / ", 5, 0, "0", false, nullptr},
        {"this month accepted", "12 / 2", 6, 0, "6", true, nullptr},
        {"last month refused", "11 / 2", 6, 0, "6", false, nullptr},
        {"a letter refused", "", 0, 0, "a", false, nullptr},
        {"more than seven refused", "12 / 27", 7, 0, "1", false, nullptr},
    };
    // Each case edits the current text as a text field would, replacing length characters at
    // start; where the screen rewrites the text itself, as "5" becoming "05 / ", the edit is not
    // accepted and the new text is returned.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Card::ExpiryEdit edit =
            Card::expiryEdit(QString::fromLatin1(c.current), c.start, c.length,
                             QString::fromLatin1(c.replacement), today);
        EXPECT_EQ(edit.accept, c.accept);
        // A returned text is the field's whole new content: deleting one character at position 4
        // of "12 / " takes the separator and the second month digit with it, leaving "1".
        EXPECT_EQ(edit.text.has_value(), c.text != nullptr);
        if (c.text && edit.text) {
            EXPECT_EQ(*edit.text, QString::fromLatin1(c.text));
        }
    }
}

// isValidPhone accepts 10 digits, 11 with a leading 0 and 12 with a leading 54. It refuses 13
// digits starting 549, 11 digits without the leading 0, and an empty string.
TEST(ShopRules, PhoneAndDocumentRules) {
    const struct {
        const char* digits;
        bool valid;
    } phones[] = {{"01144445555", true},  {"541144445555", true}, {"5491144445555", false},
                  {"11444455556", false}, {"1144445555", true},   {"", false}};
    for (const auto& c : phones) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(BuyReaderEnterDataController::isValidPhone(QString::fromLatin1(c.digits)),
                  c.valid);
    }
    // groupedDocument keeps only digits, drops leading zeros and groups by thousands with commas,
    // so "0000" leaves nothing and "12a34" reads 1,234.
    EXPECT_EQ(ShopLook::groupedDocument("12345678"), "12,345,678");
    EXPECT_EQ(ShopLook::groupedDocument("0123"), "123");
    EXPECT_EQ(ShopLook::groupedDocument("0000"), "");
    EXPECT_EQ(ShopLook::groupedDocument("12a34"), "1,234");
}

// expirationText reads month and year from six digits given as an int, a string or a double, and a
// five-digit int counts as missing the month's leading zero; four digits, a month of 13 or 00, or
// no value give an empty text.
TEST(ShopRules, WalletExpiryAndLastNumbers) {
    const struct {
        QVariant expire;
        const char* shown;
    } cases[] = {{QVariant(122026), "DICIEMBRE / 2026"},
                 {QVariant(52027), "MAYO / 2027"},
                 {QVariant("052027"), "MAYO / 2027"},
                 {QVariant(122026.0), "DICIEMBRE / 2026"},
                 {QVariant("1226"), ""},
                 {QVariant("132026"), ""},
                 {QVariant("002026"), ""},
                 {QVariant(), ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expire.toString().toStdString());
        EXPECT_EQ(BuyReaderWalletCell::expirationText(c.expire), QString::fromUtf8(c.shown));
    }
    // lastNumbers gives the last four characters, or the whole string when it has fewer.
    EXPECT_EQ(BuyReaderWalletCell::lastNumbers("4509953566233704"), "3704");
    EXPECT_EQ(BuyReaderWalletCell::lastNumbers("123"), "123");
}

// maskedNumber turns every digit but the last four into a star and keeps spaces, so a masked
// number comes back unchanged and 14 digits give ten stars; four or fewer characters are shown as
// they are.
TEST(ShopRules, AStoredCardShowsNoMoreThanItsLastFourDigits) {
    const struct {
        const char *number, *shown;
    } cases[] = {{"4509953566233704", "************3704"},
                 {"************3704", "************3704"},
                 {"4509 9535 6623 3704", "**** **** **** 3704"},
                 {"37118030325752", "**********5752"},
                 {"3704", "3704"},
                 {"12", "12"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(BuyReaderWalletCell::maskedNumber(c.number), QString(c.shown)) << c.number;
}

TEST(ShopRules, UsableWalletCardsFavouriteFirst) {
    // Only entries with both a non-null cc and a uid are usable, so the favourite without a uid is
    // dropped. Favourites come first and the rest keep their order, giving b, a, f.
    const QVariantList payments{
        QVariantMap{{"cc", "4111"}, {"uid", "a"}, {"isFav", false}},
        QVariantMap{{"cc", "5555"}, {"uid", "b"}, {"isFav", true}},
        QVariantMap{{"cc", "6666"}, {"isFav", true}},                    // no uid
        QVariantMap{{"uid", "d"}, {"isFav", false}},                     // no cc
        QVariantMap{{"cc", QVariant::fromValue(nullptr)}, {"uid", "e"}}, // null cc
        QVariantMap{{"cc", "7777"}, {"uid", "f"}, {"isFav", false}}};
    const QVariantList usable = BuyReaderWithWalletController::usableCards(payments);
    ASSERT_EQ(usable.size(), 3);
    EXPECT_EQ(usable.at(0).toMap().value("uid"), "b");
    EXPECT_EQ(usable.at(1).toMap().value("uid"), "a");
    EXPECT_EQ(usable.at(2).toMap().value("uid"), "f");
}

TEST(ShopRules, PlansSortedComputedAndMissingKeysEmpty) {
    const QVariantMap answer{
        {"success", "OK"},
        {"data",
         QVariantList{QVariantMap{
             {"installments",
              QVariantMap{
                  {"12", QVariantMap{{"Payment", 100}, {"PromotionId", "p12"}, {"Amount", 1200}}},
                  {"3", QVariantMap{{"Payment", 350.5}}},
                  {"1", QVariantMap{{"discountPercentage", 0.1}, {"interestPercentage", 0}}},
                  {"6", QVariantMap{{"Payment", QVariant::fromValue(nullptr)},
                                    {"interestPercentage", 0.2}}}}}}}}};
    // With a base of 1000, plan 1 has no payment and is worked out from its discount: 1000 less
    // 10% is 900, both as amount and as total. Plan 3 totals 350.5 × 3 = 1051.5. Plan 6, with a
    // null payment and 20% interest, gives 1200 over 6, so 200 each.
    const QVariantList rows = BuyReaderPaymentsController::plansFromAnswer(answer, 1000);
    ASSERT_EQ(rows.size(), 4);
    // The expected order 1, 3, 6, 12 is numeric; sorted as text, "12" would come before "3".
    QStringList order;
    for (const QVariant& row : rows)
        order << row.toMap().value("payments").toString();
    EXPECT_EQ(order, QStringList({"1", "3", "6", "12"}));
    const QVariantMap one = rows.at(0).toMap();
    EXPECT_NEAR(one.value("amount").toDouble(), 900.0, 0.001);
    EXPECT_NEAR(one.value("total").toDouble(), 900.0, 0.001);
    // Keys the plan lacks come back as empty strings rather than being left out.
    EXPECT_EQ(one.value("promotionId").toString(), "");
    EXPECT_EQ(one.value("Amount").toString(), "");
    EXPECT_NEAR(rows.at(1).toMap().value("total").toDouble(), 1051.5, 0.001);
    EXPECT_NEAR(rows.at(2).toMap().value("amount").toDouble(), 200.0, 0.01);
    EXPECT_EQ(rows.at(3).toMap().value("promotionId").toString(), "p12");
    // An answer without data, or with an empty installments map, gives no rows.
    EXPECT_TRUE(BuyReaderPaymentsController::plansFromAnswer({{"success", "OK"}}, 1000).isEmpty());
    EXPECT_TRUE(BuyReaderPaymentsController::plansFromAnswer(
                    {{"data", QVariantList{QVariantMap{{"installments", QVariantMap()}}}}}, 1000)
                    .isEmpty());
}

// The plan's total is its "Amount" when that is a number or the text of one; otherwise the
// rounded installment times their number. The row keeps the "Amount" as it came.
TEST(ShopRules, PlanTotalIsItsAmountWhenItHasOne) {
    // Worked number: 499.8333 rounds to 499.83, and three of them make 1,499.49. That is the total
    // used whenever the amount is absent, empty, null, not numeric or negative.
    const struct {
        const char* name;
        QVariant amount; // invalid: no "Amount" in the plan
        double total;
    } cases[] = {
        {"none", QVariant(), 1499.49},
        {"number", 1499.5, 1499.5},
        {"text", QStringLiteral("1499.50"), 1499.5},
        {"empty text", QStringLiteral(""), 1499.49},
        {"null", QVariant::fromValue(nullptr), 1499.49},
        {"not a number", QStringLiteral("n/a"), 1499.49},
        {"negative", -5, 1499.49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap plan{{"Payment", 499.8333}};
        if (c.amount.isValid())
            plan.insert("Amount", c.amount);
        const QVariantList rows = BuyReaderPaymentsController::plansFromAnswer(
            {{"data", QVariantList{QVariantMap{{"installments", QVariantMap{{"3", plan}}}}}}},
            1499.5);
        ASSERT_EQ(rows.size(), 1);
        const QVariantMap row = rows.first().toMap();
        EXPECT_NEAR(row.value("total").toDouble(), c.total, 1e-9);
        // The row echoes the amount it received, or an empty string when the plan had none.
        EXPECT_EQ(row.value("Amount"), c.amount.isValid() ? c.amount : QVariant(QString("")));
    }
}

TEST(ShopRules, TextsOfTheSummaryCatalogueAndAddresses) {
    // The currency is a shared instance, reset here so these texts start from its defaults.
    Currency::instance()->reset();
    {
        // Under a US English locale a whole price shows no decimals and a fractional one shows
        // two, both grouped by thousands.
        const shoptest::ScopedLocale english(QStringLiteral("en_US"));
        EXPECT_EQ(BuyReaderCell::priceText(1500), "1,500");
        EXPECT_EQ(BuyReaderCell::priceText(1499.5), "1,499.50");
    }
    // amountText drops the decimals of a whole amount and ends with the grouped value otherwise;
    // its prefix is left unchecked.
    EXPECT_FALSE(BuyReaderPaymentController::amountText(1500).contains('.'));
    EXPECT_TRUE(BuyReaderPaymentController::amountText(1499.5).endsWith("1,499.50"));
    // addressString builds three lines: street, number and floor after a comma; then C.P. and the
    // zip code; then province and city joined by a period. An empty floor or city leaves out its
    // part and its separator.
    EXPECT_EQ(BuyReaderSelectShippingController::addressString({{"streetName", "Mitre"},
                                                                {"streetNumber", "350"},
                                                                {"floor", "2"},
                                                                {"zipCode", "5000"},
                                                                {"state", "Córdoba"},
                                                                {"city", "Río Cuarto"}}),
              QStringLiteral("Mitre 350, 2\nC.P. 5000\nCórdoba. Río Cuarto"));
    EXPECT_EQ(BuyReaderSelectShippingController::addressString({{"streetName", "Mitre"},
                                                                {"streetNumber", "350"},
                                                                {"floor", ""},
                                                                {"zipCode", "1000"},
                                                                {"state", "CABA"},
                                                                {"city", ""}}),
              QStringLiteral("Mitre 350\nC.P. 1000\nCABA"));
}

TEST(ShopRules, CatalogueKeepsOnlyCompleteProductsInOrder) {
    // full builds a product with every field filled, and each variant below spoils one field.
    const auto full = [](int id) {
        return QVariantMap{{"id", id},
                           {"name", "R"},
                           {"type", 1},
                           {"price", 10},
                           {"descriptionShort", "s"},
                           {"description", "d"},
                           {"dimensions", "x"},
                           {"weight", "w"},
                           {"battery", "b"},
                           {"connectivity", "c"},
                           {"cardsText", "t"},
                           {"images", QVariantList{QVariantMap{{"original", "u"}}}}};
    };
    QVariantMap nullBattery = full(2);
    nullBattery.insert("battery", QVariant::fromValue(nullptr));
    QVariantMap noWeight = full(3);
    noWeight.remove("weight");
    QVariantMap noImage = full(4);
    noImage.insert("images", QVariantList());
    // Only products 1 and 5 survive: a null battery, a missing weight or an empty image list each
    // drops a product, and the survivors keep their input order.
    const QVariantList kept =
        BuyReaderStartController::keptProducts({full(1), nullBattery, noWeight, noImage, full(5)});
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.at(0).toMap().value("id").toInt(), 1);
    EXPECT_EQ(kept.at(1).toMap().value("id").toInt(), 5);
}

TEST(ShopRules, RecordDropsCardDataButKeepsTheRest) {
    PurchaseRecord record;
    record.insert("payment", QVariantMap{{"method", "card"},
                                         {"cardNumber", "4111111111111111"},
                                         {"securityCode", "123"},
                                         {"expireDate", "1227"},
                                         {"name", "Ana"}});
    record.insert("total", 1500.0);
    // dropCardData removes the card number, code and expiry from the payment, and leaves its other
    // keys and the rest of the record as they were.
    record.dropCardData();
    const QVariantMap payment = record.map("payment");
    EXPECT_EQ(payment.value("method"), "card");
    EXPECT_EQ(payment.value("name"), "Ana");
    EXPECT_FALSE(payment.contains("cardNumber"));
    EXPECT_FALSE(payment.contains("securityCode"));
    EXPECT_FALSE(payment.contains("expireDate"));
    EXPECT_EQ(record.value("total").toDouble(), 1500.0);
}

} // namespace
