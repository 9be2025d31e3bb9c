/*
 * Asks the back end to email the receipt of a sale to the given address after the session check; a
 * success hands the host the whole answer, anything else the back end's refusal.
 */
#include "SDK/operations/SDKSendReceiptAPI.h"

#include "api/APIController.h"
#include "session/User.h"

void SDKSendReceiptAPI::sendReceiptForOperationID(const QString& operationId, const QString& email,
                                                  TarvelloSDK::Completion completion) {
    setCompletion(std::move(completion));
    loginThenDo([this, operationId, email] {
        const User& user = User::instance();
        newClient()->sendInvoiceForSaleId(operationId, email, user.userId(), user.token(), false);
    });
}

bool SDKSendReceiptAPI::apiDidFinishDownloadingWithDictionary(
    int /*functionName*/, const std::optional<QVariantMap>& dictionary) {
    // A missing answer ends as a refusal with an empty error.
    const QVariantMap answer = dictionary.value_or(QVariantMap());
    if (isOK(answer))
        finish(answer, true);
    else
        finishWithRefusal(answer.value(QStringLiteral("response")));
    return true;
}
