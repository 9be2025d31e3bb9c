/*
 * Checks the money value type: how an amount prints with symbol, grouping and two decimals, how it
 * rounds to cents, which doubles the decimal model holds exactly, how keypad digits enter with
 * implied decimals, where the currency symbol comes from, and when the price cap raises an alert.
 * Each test builds amounts from doubles, reads back text or numbers, and runs its cases from a
 * table, streaming the input into each failure message so a failing row names itself.
 */
#include "model/values/Amount.h"
#include "ModelFixture.h"
#include "model/Sale.h"

#include <cmath>
#include <limits>

namespace {

class AmountTest : public ModelTest {};

// Rounding happens at the cent and can carry into a new group: 999.995 gives "$ 1,000.00". A
// negative amount puts its sign before the symbol, as in "-$ 12.50".
TEST_F(AmountTest, MoneyTextHasSymbolBlankGroupingAndTwoDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1234.5, "$ 1,234.50"},
        {0, "$ 0.00"},
        {9999999.99, "$ 9,999,999.99"},
        {0.005, "$ 0.01"},
        {2.675, "$ 2.68"},
        {999.995, "$ 1,000.00"},
        {-12.5, "-$ 12.50"},
        {1e9, "$ 1,000,000,000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Amount::initWithDouble(c.value)->getAmount().toStdString(), c.text) << c.value;
    EXPECT_EQ(Amount::init()->getAmount(), "$ 0.00");
    // The whole-unit text rounds as well: 1234.5 becomes "$ 1,235".
    EXPECT_EQ(Amount::initWithDouble(1234.5)->getIntAmount(), "$ 1,235");
}

// Three routes to cents must agree: Amount's doubleValue, Sale::roundedDouble and the wire text
// from DecimalNumber::centsText. The double 2.675 lies just below 2.675, so rounding the binary
// value would give 2.67. The expected 2.68 shows the rounding works on the decimal value, and
// -0.125 going to -0.13 shows ties move away from zero.
TEST_F(AmountTest, CentsRoundingIsHalfAwayFromZeroOnTheDecimalValue) {
    struct Case {
        double value;
        double cents;
        const char* wire;
    };
    const Case cases[] = {
        {2.675, 2.68, "2.68"},    {1.005, 1.01, "1.01"},    {0.125, 0.13, "0.13"},
        {-0.125, -0.13, "-0.13"}, {41.745, 41.75, "41.75"}, {12.345, 12.35, "12.35"},
        {1.124999, 1.12, "1.12"}, {0, 0, "0.00"},           {1234567.875, 1234567.88, "1234567.88"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Amount::initWithDouble(c.value)->doubleValue(), c.cents) << c.value;
        EXPECT_EQ(Sale::roundedDouble(c.value), c.cents) << c.value;
        EXPECT_EQ(DecimalNumber::centsText(c.value).toStdString(), c.wire) << c.value;
    }
    // The stored value keeps every digit it was given.
    EXPECT_EQ(Amount::initWithDouble(2.675)->amountNumber().toString(), "2.675");
    // The whole part is kept and the fraction dropped: 12.99 gives 12, not 13.
    EXPECT_EQ(Amount::initWithDouble(12.99)->intValue(), 12);
    // A NaN input reads back as zero instead of spreading through later sums.
    EXPECT_EQ(Amount::initWithDouble(std::nan(""))->doubleValue(), 0);
}

// The model holds 36 significant digits, whole part included, and 30 decimals: a double it
// holds reads back as itself; one it does not would be taken as another amount.
TEST_F(AmountTest, TheDecimalModelTellsTheDoublesItHoldsAsTheyAre) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        bool held;
    } cases[] = {
        {0, true},         {-0.01, true},      {1e35, true},    {1.2345678901234567e35, true},
        {1e-30, true},     {1e36, false},      {-1e36, false},  {1.2345678901234567e36, false},
        {1e300, false},    {1e-31, false},     {5e-324, false}, {std::nan(""), false},
        {infinity, false}, {-infinity, false},
    };
    // Only held values are read back. 1e36 has 37 whole digits, one more than the 36 significant
    // digits allowed. 1e-31 would need 31 decimals. 5e-324, NaN and the infinities have no decimal
    // form in the model at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DecimalNumber::holdsExactly(c.value), c.held);
        if (c.held) {
            EXPECT_EQ(DecimalNumber::fromDouble(c.value).toDouble(), c.value);
        }
    }
}

// Each typed digit shifts the amount one decimal place to the left, so 0 plus "5" gives 0.05. At
// most nine digits are allowed: 123456.78 has eight, and "00" would make ten, so both digits are
// refused rather than one being kept. A non-digit changes nothing. Erasing shifts right and drops
// the last digit: 12.34 becomes 1.23.
TEST_F(AmountTest, KeypadEntryUsesTwoImpliedDecimalsAndAtMostNineDigits) {
    struct Case {
        double start;
        const char* typed; // nullptr erases the last digit
        const char* text;
    };
    const Case cases[] = {
        {0, "5", "$ 0.05"},
        {12.34, "00", "$ 1,234.00"},
        {1234567.89, "1", "$ 1,234,567.89"}, // a tenth digit is refused
        {123456.78, "00", "$ 123,456.78"},   // refused whole, never cut
        {12345.67, "00", "$ 1,234,567.00"},
        {0, "x", "$ 0.00"},
        {12.34, nullptr, "$ 1.23"},
        {0.05, nullptr, "$ 0.00"},
        {0, nullptr, "$ 0.00"},
    };
    for (const Case& c : cases) {
        auto amount = Amount::initWithDouble(c.start);
        const QString text =
            c.typed ? amount->addDigit(QString::fromLatin1(c.typed)) : amount->removeLastDigit();
        EXPECT_EQ(text.toStdString(), c.text) << c.start << " " << (c.typed ? c.typed : "erase");
    }

    auto typed = Amount::init();
    // The ten digits 1234567899 are typed. The final 9 would be a tenth digit and is refused,
    // which leaves 1234567.89.
    for (const char* digit : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "9"})
        typed->addDigit(QString::fromLatin1(digit));
    EXPECT_EQ(typed->amountNumber().toString(), "1234567.89");
}

TEST_F(AmountTest, SymbolFollowsTheCurrencyOrTheOneLastGiven) {
    auto amount = Amount::initWithDouble(12.34);
    // Once a code has been given, the next keypad step prints with "USD" too, while getAmount
    // keeps the symbol "$".
    EXPECT_EQ(amount->getAmountwithCurrencyFormat("USD"), "USD 12.34");
    EXPECT_EQ(amount->addDigit("5"), "USD 123.45");
    EXPECT_EQ(amount->getAmount(), "$ 123.45");

    // Changing the symbol through the currency singleton changes what getAmount prints, but the
    // alpha code read back stays "MXN".
    Currency::instance()->setCurrencyFormat("€", "978", "Euro");
    EXPECT_EQ(amount->getAmount(), "€ 123.45");
    EXPECT_EQ(Currency::instance()->alphaCode(), "MXN");
}

// The cap is 9,999,999.99. An input above it returns the cap and records one alert, made of the
// message and its button joined by " | ". Inputs at or below the cap come back unchanged and raise
// no alert.
TEST_F(AmountTest, PriceCapWarnsOnlyAboveTheMaximum) {
    EXPECT_EQ(Amount::maxAmountLimit(10000000), 9999999.99);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first(), QStringLiteral("El precio máximo es $ 9,999,999.99 | Aceptar"));

    alerts.clear();
    EXPECT_EQ(Amount::maxAmountLimit(9999999.99), 9999999.99);
    EXPECT_EQ(Amount::maxAmountLimit(12.5), 12.5);
    EXPECT_TRUE(alerts.isEmpty());
}

} // namespace
