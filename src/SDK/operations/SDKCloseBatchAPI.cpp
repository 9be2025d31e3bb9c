/*
 * Closes the batch with the given id once a merchant session exists, and reports the answer's
 * batches to the host as finishWithBatches shapes them, or the back end's refusal as the error.
 */
#include "SDK/operations/SDKCloseBatchAPI.h"

#include "api/APIController.h"
#include "session/User.h"

void SDKCloseBatchAPI::closeBatchWithInstallmentId(const QString& batchId,
                                                   TarvelloSDK::Completion completion) {
    setCompletion(std::move(completion));
    loginThenDo([this, batchId] {
        const User& user = User::instance();
        newClient()->closeBatchWithInstallmentId(batchId, user.userId(), user.token());
    });
}

bool SDKCloseBatchAPI::apiDidFinishDownloadingWithDictionary(
    int /*functionName*/, const std::optional<QVariantMap>& dictionary) {
    finishWithBatches(dictionary);
    return true;
}
