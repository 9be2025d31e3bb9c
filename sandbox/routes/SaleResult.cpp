/*
 * Builds the "sdk" maps of sale, refund and void answers. The private `common` helper fills the
 * keys taken straight from the sale, then `ofSale` or `ofUndo` adds "amount", "refundId" and
 * "remainingAmount", and `ofSale` also overrides "status".
 */
#include "sandbox/routes/SaleResult.h"

namespace SaleResult {

namespace {

// "status" here is the sale's own; `ofUndo` keeps it, while `ofSale` replaces it with the caller's
// value.
QVariantMap common(const SandboxSale& sale) {
    const QVariant entry = sale.data.value(QStringLiteral("entry"));
    return {{QStringLiteral("operationId"), sale.id},
            {QStringLiteral("currency"), sale.currencyCode},
            {QStringLiteral("paymentMethod"), sale.paymentMethod},
            {QStringLiteral("status"), sale.status},
            // How the card was read; null for cash and for a sale that does not say.
            {QStringLiteral("entry"), entry.isValid() ? entry : QVariant::fromValue(nullptr)},
            {QStringLiteral("reference"), sale.reference}};
}

} // namespace

// The status is the caller's, not the sale's. The sale routes pass "approved" even for a sale
// stored as "pending".
QVariantMap ofSale(const SandboxSale& sale, const QString& status) {
    QVariantMap sdk = common(sale);
    sdk.insert(QStringLiteral("amount"), sale.amount);
    sdk.insert(QStringLiteral("status"), status);
    sdk.insert(QStringLiteral("refundId"), QVariant::fromValue(nullptr));
    // Nothing has been refunded yet, so the whole amount remains.
    sdk.insert(QStringLiteral("remainingAmount"), sale.amount);
    return sdk;
}

// For example, a sale of 10.00 with 250 cents given back passes remainingCents 750.
// "remainingAmount" is then `SandboxMoney::amount(750)`, while "amount" is the undo's own amount.
QVariantMap ofUndo(const SandboxSale& sale, const SandboxRefund& undo, qint64 remainingCents) {
    QVariantMap sdk = common(sale);
    sdk.insert(QStringLiteral("amount"), undo.amount);
    sdk.insert(QStringLiteral("refundId"), undo.id);
    sdk.insert(QStringLiteral("remainingAmount"), SandboxMoney::amount(remainingCents));
    return sdk;
}

} // namespace SaleResult
