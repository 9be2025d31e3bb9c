#pragma once

#include "sandbox/SandboxServer.h"

#include <QString>

// Matches for a fault a test scripts on its own case's request, so a request a case before sent
// late (the "0" status report of an operation accepted as its sheet closed, a queued upload) never
// takes it.

// The status report of an operation the case makes from now on (its id at or above the back end's
// next id now), with that status ("1": the card's operation completed).
inline SandboxServer::RequestMatch reportOfCase(SandboxState& state,
                                                const QString& status = QStringLiteral("1")) {
    return [from = SandboxServer::withIdFrom(QStringLiteral("operationId"), state.upcomingId()),
            is = SandboxServer::withField(QStringLiteral("status"), status)](
               const SandboxRequest& request) { return from(request) && is(request); };
}

// A request about the sale with this id (its "saleId": a signature, a receipt).
inline SandboxServer::RequestMatch aboutSale(qint64 id) {
    return SandboxServer::withField(QStringLiteral("saleId"), QString::number(id));
}
