#pragma once

// The "sdk" object of a sale's, refund's or void's answer, which the SDK hands to the host's
// completion as it is. Every road gives the same keys: "operationId", "amount", "currency",
// "paymentMethod", "status", "entry", "reference", "refundId" and "remainingAmount".

#include "sandbox/SandboxState.h"

#include <QVariantMap>

namespace SaleResult {

// A sale's: its status as the host gets it, no refund, all of it left to refund.
QVariantMap ofSale(const SandboxSale& sale, const QString& status);
// A refund's or void's: the amount it gave back and what remains of the sale afterwards.
QVariantMap ofUndo(const SandboxSale& sale, const SandboxRefund& undo, qint64 remainingCents);

} // namespace SaleResult
