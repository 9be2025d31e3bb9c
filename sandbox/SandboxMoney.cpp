/*
 * Turns amounts, given as doubles or as request fields, into whole cents the sandbox can keep
 * exactly, or none. keptCents is the exact check; takenCents narrows it to amounts above zero,
 * countedCents only rounds to the nearest cent, and centsOfKept throws where an exact amount is
 * required.
 */
#include "sandbox/SandboxMoney.h"

#include "sandbox/SandboxRequest.h"

#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

namespace SandboxMoney {

std::optional<qint64> keptCents(double amount) {
    if (!std::isfinite(amount))
        return std::nullopt;
    // Rounded first so the range test and the cast see whole cents; the comparison below then
    // refuses what rounding changed: 0.001 scales to 0, and amount(0) is 0.0, not 0.001.
    const double scaled = std::round(amount * 100);
    if (std::abs(scaled) > double(kLargestCents))
        return std::nullopt;
    const auto cents = qint64(scaled);
    // Whole cents: the amount is the double those cents give, not a fraction of a cent off.
    if (SandboxMoney::amount(cents) != amount)
        return std::nullopt;
    return cents;
}

std::optional<qint64> keptCents(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) {
        const std::optional<double> number = SandboxNumber::read(value);
        return number ? keptCents(*number) : std::nullopt;
    }
    // A text exactly as written: whole units, then cents, then only zeros.
    static const QRegularExpression decimal(
        QStringLiteral("^(-?)0*([0-9]*?)(?:\\.([0-9]{0,2})0*)?$"));
    const QString text = value.toString();
    // Both readers must accept the text: SandboxNumber decides it is a number, the pattern splits
    // it. "-007.5" gives sign "-", units "7" and cents "5", padded below to "50", so 700 + 50 =
    // 750 and the result is -750.
    const QRegularExpressionMatch match = decimal.match(text);
    if (!SandboxNumber::read(text) || !match.hasMatch())
        return std::nullopt;
    const QString units = match.captured(2);
    // The digit limit keeps units * 100 inside qint64; the kLargestCents test after the sum does
    // the exact bound.
    if (units.size() > 14) // beyond 99999999999999, above the largest
        return std::nullopt;
    const qint64 cents = units.toLongLong() * 100 +
                         match.captured(3).leftJustified(2, QLatin1Char('0')).toLongLong();
    if (cents > kLargestCents)
        return std::nullopt;
    return match.captured(1).isEmpty() ? cents : -cents;
}

namespace {

std::optional<qint64> aboveZero(std::optional<qint64> cents) {
    if (!cents || *cents <= 0)
        return std::nullopt;
    return cents;
}

} // namespace

std::optional<qint64> takenCents(const QVariant& value) {
    return aboveZero(keptCents(value));
}

std::optional<qint64> takenCents(double amount) {
    return aboveZero(keptCents(amount));
}

std::optional<qint64> countedCents(const QVariant& value) {
    const std::optional<double> number = SandboxNumber::read(value);
    if (!number)
        return std::nullopt;
    const double scaled = std::round(*number * 100);
    if (std::abs(scaled) > double(kLargestCents))
        return std::nullopt;
    return qint64(scaled);
}

qint64 centsOfKept(double amount) {
    const std::optional<qint64> cents = keptCents(amount);
    if (!cents)
        throw std::invalid_argument("an amount the sandbox does not keep exactly");
    return *cents;
}

} // namespace SandboxMoney
