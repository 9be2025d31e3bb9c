#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

// Money as the sandbox keeps it: a double that holds a whole number of cents. Up to 2^46 units a
// double holds every such amount, so what is kept, counted in cents, written as "%.2f" and read
// back is the amount that came in. Nothing beyond is taken, and nothing is clamped.
namespace SandboxMoney {

// 70368744177664.00, the largest amount kept exactly, in cents.
constexpr qint64 kLargestCents = Q_INT64_C(7036874417766400);

// The amount in whole cents when the sandbox keeps it exactly (whole cents, at most
// kLargestCents either way); none otherwise: 0.001, 1e29, nan, infinities.
std::optional<qint64> keptCents(double amount);
// The same for a number field as SandboxNumber reads it; a text is read digit by digit
// ("15.000000" is 1500 cents, "0.001" is none). None as well for what is no number.
std::optional<qint64> keptCents(const QVariant& value);
// An amount a request asks the sandbox to take, or a record holds: above zero and kept exactly.
std::optional<qint64> takenCents(const QVariant& value);
std::optional<qint64> takenCents(double amount);
// A number field (as SandboxNumber reads it) counted to the nearest cent, as figures a record
// holds are compared ("99.999" counts as 100.00); none for no number or beyond kLargestCents.
std::optional<qint64> countedCents(const QVariant& value);

// The amount of so many cents, as kept.
inline double amount(qint64 cents) {
    return double(cents) / 100;
}
// The cents of an amount the sandbox keeps. Every amount in its records is one; any other is a
// fault of the caller, which is thrown as std::invalid_argument rather than answered wrong.
qint64 centsOfKept(double amount);

} // namespace SandboxMoney
