/*
 * Fetches the merchant's batch information once a session exists, and hands the host the batches,
 * one entry per batch, or the back end's refusal through the shared completion.
 */
#include "SDK/operations/SDKBatchInfoAPI.h"

#include "api/APIController.h"
#include "session/User.h"

void SDKBatchInfoAPI::getBatchInformation(TarvelloSDK::Completion completion) {
    setCompletion(std::move(completion));
    loginThenDo([this] {
        const User& user = User::instance();
        newClient()->getBatchforUserId(user.userId(), user.token());
    });
}

bool SDKBatchInfoAPI::apiDidFinishDownloadingWithDictionary(
    int /*functionName*/, const std::optional<QVariantMap>& dictionary) {
    finishWithBatches(dictionary);
    return true;
}
