#pragma once

#include <TarvelloSDK/TarvelloSDK.h>

class QWidget;

// The merchant application's receipt step after a card charge the demo ran: the buyer-data
// form for the charged sale (the charge's operation id and amount), in a sheet over the host.
// done gets {"saleId", "receiptSent"} when the step ends; when the receipt was not sent, with
// success false and "reason": why (the back end's refusal, with its message, or no answer).
void openReceiptStep(QWidget* host, const QVariantMap& charge, TarvelloSDK::Completion done);

// Why a receipt form shown since sinceMs (ms since the epoch) went on without sending the
// receipt: the back end's answer to it, as the request log keeps it (its refusal, with its
// message, or no readable answer), or no request at all.
QString receiptNotSentReason(qint64 sinceMs);

// For a failed run's result that tells of a sale whose receipt was not sent ({"saleId",
// "receiptSent": false, "reason"}): the line naming the sale as the back end holds it (registered,
// or pending while its card's completion is not confirmed) and why; empty for any other result.
QString receiptNotSentLine(const QVariantMap& result);
