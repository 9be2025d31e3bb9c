// The merchant's batches: the open batch, closed batches, closing.

#include "sandbox/SandboxRoutes.h"

namespace {

// Maps each batch through the state's batchEntry, keeping the order of the list it is given.
QVariantList entries(const SandboxState& state, const QList<SandboxBatch>& batches) {
    QVariantList list;
    for (const SandboxBatch& batch : batches)
        list << state.batchEntry(batch);
    return list;
}

} // namespace

SANDBOX_ROUTE("POST", "/developers/api/batch/getPaymentMethods.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // One batch for each currency, the merchant's own first.
    return SandboxReply::ok(
        {{QStringLiteral("data"), entries(state, state.openBatches(user->merchantId))}});
}

// Answers only the closed batches, keeping the order that state.batches gives. The path is spelled
// as the client sends it.
SANDBOX_ROUTE("POST", "/developers/api/batchs/getBatchClousures.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    QList<SandboxBatch> closed;
    for (const SandboxBatch& batch : state.batches(user->merchantId))
        if (!batch.open)
            closed << batch;
    return SandboxReply::ok({{QStringLiteral("data"), entries(state, closed)}});
}

SANDBOX_ROUTE("POST", "/developers/api/batch/closeBatch.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    bool ok = false;
    // The batch id comes in the installmentId field, trimmed. Text that is not a number, or a
    // negative id, is refused as INVALID_BATCH.
    const qint64 batchId = request.field(QStringLiteral("installmentId")).trimmed().toLongLong(&ok);
    if (!ok || batchId < 0)
        return SandboxReply::failure(400, QStringLiteral("Lote inválido"),
                                     QStringLiteral("INVALID_BATCH"));
    if (batchId == 0)
        state.openBatch(user->merchantId); // closing all always closes one of its own currency
    // An empty list means nothing was closed, for example an id that is not the merchant's or a
    // batch already closed, and it is answered with 404.
    const QList<SandboxBatch> closed = state.closeBatch(user->merchantId, batchId);
    if (closed.isEmpty())
        return SandboxReply::failure(404, QStringLiteral("El lote no existe o ya está cerrado"),
                                     QStringLiteral("BATCH_NOT_FOUND"));
    return SandboxReply::ok({{QStringLiteral("data"), entries(state, closed)}});
}
