#include "AmountReadBack.h"

#include "catalog/CatalogLook.h"

#include <QRegularExpression>

namespace AmountReadBack {

std::optional<DecimalNumber> asked(const QString& text) {
    // A comma only groups thousands: "12,50" is no amount (a point takes the decimals).
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(,[0-9]{3})+(\\.[0-9]*)?$"));
    QString plain = text.trimmed();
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
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    return digits;
}

DecimalNumber shown(const QString& text) {
    return DecimalNumber::fromCents(CatalogLook::centsOfKeypadText(text));
}

QString written(const DecimalNumber& amount) {
    return amount.roundedToCents() == amount ? amount.fixedText(2, true) : amount.toString();
}

bool onePaymentOf(const QString& row, const DecimalNumber& amount) {
    static const QRegularExpression one(QStringLiteral("^1 (pago|cuota)\\b(.*\\d.*)$"));
    const QRegularExpressionMatch match = one.match(row.simplified());
    return match.hasMatch() && shown(match.captured(2)) == amount.roundedToCents();
}

} // namespace AmountReadBack
