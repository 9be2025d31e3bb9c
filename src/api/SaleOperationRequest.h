#pragma once

#include <QString>
#include <QVariantMap>

// A sale registration, refund or void ready to send: what goes out and how, read from the sale
// on the main thread. Sending it needs nothing more than this value and the client's API key, so
// a worker can send it without touching the sale or the session.
struct SaleOperationRequest {
    int functionCode = 0;
    QString path;
    QVariantMap fields;
    // Sent on the calling worker thread, the reply bytes handed back; otherwise asynchronous,
    // answered through the delegate on the main thread.
    bool synchronous = false;
};
