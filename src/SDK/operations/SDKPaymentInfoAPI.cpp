/*
 * Looks up one sale, by its numeric operation id or by the host's external reference, after the
 * session check, and hands the host its "sdk" data. Both lookups share one answer handler.
 */
#include "SDK/operations/SDKPaymentInfoAPI.h"

#include "api/APIController.h"
#include "platform/core/Values.h"
#include "session/User.h"

void SDKPaymentInfoAPI::getPaymentInfoForOperationID(const QString& operationId,
                                                     TarvelloSDK::Completion completion) {
    setCompletion(std::move(completion));
    // Only a whole number of up to 64 bits: anything else is never looked up.
    const std::optional<qint64> id = Values::digitsValue(operationId);
    // An id that is not all digits is refused at once with InvalidOperationId, before any session
    // check or request.
    if (!id) {
        finish(TarvelloError::sdk(TarvelloErrorCode::InvalidOperationId,
                                  QStringLiteral("Invalid operation id"))
                   .toResult(),
               false);
        return;
    }
    // Kept in a member because the request goes out from the callback, possibly after the session
    // check.
    operationId_ = *id;
    loginThenDo([this] {
        const User& user = User::instance();
        newClient()->getSaleInfo(operationId_, user.userId(), user.token());
    });
}

void SDKPaymentInfoAPI::getPaymentInfoForReference(const QString& reference,
                                                   TarvelloSDK::Completion completion) {
    setCompletion(std::move(completion));
    reference_ = reference;
    loginThenDo([this] {
        const User& user = User::instance();
        newClient()->getSaleInfoForExternalReference(reference_, user.userId(), user.token());
    });
}

bool SDKPaymentInfoAPI::apiDidFinishDownloadingWithDictionary(
    int /*functionName*/, const std::optional<QVariantMap>& dictionary) {
    // The lookup's answer arrives wrapped under "content".
    const QVariant content = dictionary.value_or(QVariantMap()).value(QStringLiteral("content"));
    const QVariantMap answer =
        content.typeId() == QMetaType::QVariantMap ? content.toMap() : QVariantMap();
    if (isOK(answer)) {
        const QVariant sdk = answer.value(QStringLiteral("sdk"));
        // A success without an "sdk" map still succeeds, with an empty result.
        finish(sdk.typeId() == QMetaType::QVariantMap ? sdk.toMap() : QVariantMap(), true);
        return true;
    }
    // A 402 becomes InvalidOperationId, so an unknown id or reference reads like a malformed one.
    finishWithRefusal(answer.value(QStringLiteral("response")),
                      TarvelloErrorCode::InvalidOperationId,
                      QStringLiteral("Invalid operation id"));
    return true;
}
