#pragma once

#include "model/values/DecimalNumber.h"

#include <QString>
#include <optional>

// The amounts the demo's autopilots type on keypads with two implied decimals, and what the
// screen shows once they are typed: an amount is confirmed only when the screen shows it.
namespace AmountReadBack {

// The amount a command asks for ("600", "12.5", "1,234.50"); none for a text that is no amount
// or a negative one, and for a comma that groups no thousands ("12,50").
std::optional<DecimalNumber> asked(const QString& text);
// The keys a person types for it: its cents without leading zeros ("12.5" "1250", "0" "0").
QString keys(const DecimalNumber& amount);
// The amount a keypad field or label shows, from its digits ("-$ 1,234.50" is 1234.50).
DecimalNumber shown(const QString& text);
// The amount as a person writes it: "1,234.50"; with its own digits when it has more decimals.
QString written(const DecimalNumber& amount);
// Empty when SHOWS, what WHERE shows, is the amount a command asked for (its text); else what
// the run ends with: WHERE shows "SHOWS", not the AMOUNT asked. No screen shows an amount with
// more than two decimals.
QString notAsked(const QString& where, const QString& shows, const QString& text);
// Whether an installment plan's row ("1 pago $ 20.00", "1 cuota $ 20.00") offers one payment
// of the whole amount: no promotion takes off it, no interest adds to it.
bool onePaymentOf(const QString& row, const DecimalNumber& amount);

} // namespace AmountReadBack
