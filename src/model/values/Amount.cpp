/*
 * A money value held as a DecimalNumber with a currency and a cached symbol, plus keypad-style
 * entry where typed digits shift in from the cents side. formatted() uses whatever symbol was last
 * cached. getAmount and getIntAmount refresh that symbol from the currency, and
 * getAmountwithCurrencyFormat replaces it. setCurrency alone does not change the shown symbol
 * until one of those is called.
 */
#include "model/values/Amount.h"

#include "model/values/Currency.h"
#include "model/values/ModelTexts.h"
#include "platform/core/SafeDictionary.h"
#include "texts/TextFormatter.h"

#include <cmath>
#include <limits>

namespace {
// This counts characters of the digit string, a leading minus included. So a positive entry tops
// out at 9999999.99, and a negative one at -999999.99.
constexpr int kMaximumDigits = 9;

// The sign is taken from the value after rounding to the shown places, so -0.004 shown to two
// places prints with no minus.
QString moneyText(const QString& symbol, const DecimalNumber& value, int places) {
    const QString number = value.abs().fixedText(places, true);
    const QString text = symbol + QLatin1Char(' ') + number;
    // Negative amounts carry the sign ahead of the symbol.
    return value.roundedToPlaces(places).isNegative() ? QLatin1Char('-') + text : text;
}
} // namespace

Amount::Amount()
    : amountNumber_(DecimalNumber::fromCents(0))
    , currency_(Currency::instance())
    , formatterSymbol_(currency_->format()) {}

std::shared_ptr<Amount> Amount::init() {
    return std::make_shared<Amount>();
}

std::shared_ptr<Amount> Amount::initWithDouble(double value) {
    auto amount = std::make_shared<Amount>();
    amount->amountNumber_ = DecimalNumber::fromDouble(value);
    return amount;
}

std::shared_ptr<Amount> Amount::initWithDecimal(const DecimalNumber& value) {
    auto amount = std::make_shared<Amount>();
    amount->amountNumber_ = value;
    return amount;
}

std::shared_ptr<Amount> Amount::initWithDictionary(const QVariantMap& dictionary) {
    return initWithDouble(
        SafeDictionary::doubleForKeyPath(dictionary, QStringLiteral("amount"), 0));
}

// A null currency falls back to the shared default instance.
void Amount::setCurrency(std::shared_ptr<Currency> value) {
    currency_ = value ? std::move(value) : Currency::instance();
}

QString Amount::formatted() const {
    return moneyText(formatterSymbol_, amountNumber_, 2);
}

QString Amount::getAmount() {
    formatterSymbol_ = currency_->format();
    return formatted();
}

QString Amount::getIntAmount() {
    formatterSymbol_ = currency_->format();
    return moneyText(formatterSymbol_, amountNumber_, 0);
}

QString Amount::getAmountwithCurrencyFormat(const QString& symbol) {
    formatterSymbol_ = symbol;
    return formatted();
}

double Amount::doubleValue() const {
    return amountNumber_.roundedToCents().toDouble();
}

// The value is truncated toward zero and clamped to int's range, so -3.9 gives -3.
int Amount::intValue() const {
    const double whole = std::trunc(amountNumber_.toDouble());
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(whole);
}

QString Amount::resetAmount() {
    amountNumber_ = DecimalNumber::fromCents(0);
    return formatted();
}

QString Amount::digitString() const {
    // The value to cents as bare digits, two decimals included: 0.05 is "005", 12.34 is "1234".
    const DecimalNumber cents = amountNumber_.roundedToCents();
    QString text = cents.abs().fixedText(2, false).remove(QLatin1Char('.'));
    return cents.isNegative() ? QLatin1Char('-') + text : text;
}

// Short input is padded to three characters before the point goes in ahead of the last two digits.
// For example, "5" becomes "005", which gives 0.05.
void Amount::setFromDigitString(QString digits) {
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    while (digits.size() < 3)
        digits.prepend(QLatin1Char('0'));
    const QString text = digits.left(digits.size() - 2) + QLatin1Char('.') + digits.right(2);
    const DecimalNumber value = DecimalNumber::fromString(text);
    amountNumber_ = negative ? value.negated() : value;
}

// Empty input, any non-digit, or a result longer than the limit leaves the digits as they were.
// The value is still rebuilt and returned formatted. For example, 12.34 ("1234") plus "5" gives
// "12345", which is 123.45.
QString Amount::addDigit(const QString& digits) {
    bool onlyDigits = !digits.isEmpty();
    for (const QChar c : digits)
        onlyDigits = onlyDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    QString s = digitString();
    if (onlyDigits && s.size() + digits.size() <= kMaximumDigits)
        s += digits;
    setFromDigitString(s);
    return formatted();
}

QString Amount::removeLastDigit() {
    QString s = digitString().trimmed();
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    // Dropping the last digit and putting a zero in front keeps at least three characters. For
    // example, 123.45 ("12345") becomes "01234", which is 12.34, and 0.05 ("005") becomes "000",
    // which is 0.00.
    s.chop(1);
    s.prepend(QLatin1Char('0'));
    setFromDigitString(negative ? QLatin1Char('-') + s : s);
    return formatted();
}

// NaN becomes 0. Values at or below the cap, negatives included, pass through unchanged. Anything
// above the cap raises an alert naming the cap in the current currency format and returns the cap.
double Amount::maxAmountLimit(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= kMaximumPrice)
        return value;
    auto cap = initWithDouble(kMaximumPrice);
    const QString message = TextFormatter::format(
        ModelTexts::textForFile(QStringLiteral("CatalogSale"), QStringLiteral("maximumPrice")),
        {cap->getAmount()});
    ModelTexts::showAlert(
        QString(), message,
        ModelTexts::textForFile(QStringLiteral("TaxAmounts"), QStringLiteral("accept")));
    return kMaximumPrice;
}
