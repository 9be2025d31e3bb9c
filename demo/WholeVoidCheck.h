#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>

// A refund of part of an operation asks the SDK for an amount it cannot always honour: the SDK
// voids a cash sale, and a card sale whose batch is still open, whole, whatever amount is asked.
// Before the demo asks for such a refund it looks the operation up as the SDK's refund does (the
// same request, after the same session check as the operations without screens) and tells why
// the amount cannot be honoured.
namespace WholeVoidCheck {

// Answers with the reason, or with an empty text when the refund may go on: the operation is
// refunded, or the look-up failed or refused it (the SDK's refund then ends its own way).
void check(const QString& operationId, std::function<void(const QString& why)> answer);

// The reason for the operation look-up's answer (its "content"), by the SDK refund's own rule
// (SDKRefundPresenter::voidsWhole); empty when it does not void the operation.
QString whyVoidedWhole(const QString& operationId, const QVariantMap& answer);

} // namespace WholeVoidCheck
