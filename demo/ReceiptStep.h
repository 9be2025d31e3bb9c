#pragma once

#include <TarvelloSDK/TarvelloSDK.h>

class QWidget;

// The merchant application's receipt step after a card charge the demo ran: the buyer-data
// form for the charged sale (the charge's operation id and amount), in a sheet over the host.
// done gets {"saleId", "receiptSent"} when the step ends; when the receipt was not sent, with
// success false and "reason": why (the back end's refusal, with its message, or no answer).
void openReceiptStep(QWidget* host, const QVariantMap& charge, TarvelloSDK::Completion done);
