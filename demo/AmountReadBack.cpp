/*
 * Converts amounts between a command's text, the keys typed on a two-decimal keypad and the digits
 * a screen shows. asked parses the command and keys gives the presses. shown reads any text back
 * by its digits alone, and notAsked and onePaymentOf compare that reading with the asked amount.
 */
#include "AmountReadBack.h"

#include <QRegularExpression>

namespace AmountReadBack {

std::optional<DecimalNumber> asked(const QString& text) {
    // A comma only groups thousands: "12,50" is no amount (a point takes the decimals).
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(,[0-9]{3})+(\\.[0-9]*)?$"));
    QString plain = text.trimmed();
    // A comma is allowed only in whole thousands groups before any point, as in "1,234.50". After
    // the match, every comma is dropped.
    if (plain.contains(QLatin1Char(',')) && !grouped.match(plain).hasMatch())
        return std::nullopt;
    plain.remove(QLatin1Char(','));
    if (plain.isEmpty() || !DecimalNumber::isValidText(plain))
        return std::nullopt;
    const DecimalNumber amount = DecimalNumber::fromString(plain);
    if (amount.isNegative())
        return std::nullopt;
    return amount;
}

QString keys(const DecimalNumber& amount) {
    QString digits = amount.roundedToCents().fixedText(2, false);
    digits.remove(QLatin1Char('.'));
    // Leading zeros go, but one digit stays: 0.05 gives "005", then "5"; zero gives "000", then
    // "0".
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits;
}

DecimalNumber shown(const QString& text) {
    // Every digit, however many: a total of 1e20 is shown whole.
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    // Padding to three digits keeps the point insertion in range: "5" becomes "005" and reads
    // 0.05, and no digits at all read 0.00. Any sign is dropped.
    digits = digits.rightJustified(3, QLatin1Char('0'));
    return DecimalNumber::fromString(digits.insert(digits.size() - 2, QLatin1Char('.')));
}

QString written(const DecimalNumber& amount) {
    return amount.roundedToCents() == amount ? amount.fixedText(2, true) : amount.toString();
}

QString notAsked(const QString& where, const QString& shows, const QString& text) {
    const std::optional<DecimalNumber> amount = asked(text);
    if (amount && shown(shows) == *amount)
        return QString();
    return QStringLiteral("%1 shows \"%2\", not the %3 asked")
        .arg(where, shows, amount ? written(*amount) : text);
}

bool onePaymentOf(const QString& row, const DecimalNumber& amount) {
    static const QRegularExpression one(QStringLiteral("^1 (pago|cuota)\\b(.*\\d.*)$"));
    const QRegularExpressionMatch match = one.match(row.simplified());
    return match.hasMatch() && shown(match.captured(2)) == amount.roundedToCents();
}

} // namespace AmountReadBack
