#include "SDK/presenters/PaymentSDKController.h"

#include "model/Sale.h"

void PaymentSDKController::paymentDone(std::shared_ptr<Sale> sale) {
    // The result is taken now: a logout while the sheet closes cleans the shared sale.
    const QVariantMap result =
        sale ? sale->customResponse().value_or(QVariantMap()) : QVariantMap();
    reportAfterDismissal(
        [sale, result](PaymentSDK& payment) { payment.paymentDone(sale, result); });
}
