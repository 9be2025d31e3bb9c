/*
 * Asks the back end for the merchant's agreement numbers, using only the session token, and hands
 * them to the host under "agreements".
 */
#include "SDK/operations/SDKGetAgreementNumbersAPI.h"

#include "api/APIController.h"
#include "platform/core/Values.h"
#include "session/User.h"

void SDKGetAgreementNumbersAPI::getAgreementNumbers(TarvelloSDK::Completion completion) {
    setCompletion(std::move(completion));
    loginThenDo([this] { newClient()->getAgreementNumbersForToken(User::instance().token()); });
}

bool SDKGetAgreementNumbersAPI::apiDidFinishDownloadingWithDictionary(
    int /*functionName*/, const std::optional<QVariantMap>& dictionary) {
    // A missing answer becomes an empty map, which isOK rejects, so it ends as a refusal with an
    // empty error.
    const QVariantMap answer = dictionary.value_or(QVariantMap());
    if (!isOK(answer)) {
        finishWithRefusal(answer.value(QStringLiteral("response")));
        return true;
    }
    // An answer without numbers gives an empty list.
    QVariant data = answer.value(QStringLiteral("data"));
    if (!Values::isPresent(data))
        data = QVariantList();
    finish(QVariantMap{{QStringLiteral("agreements"), data}}, true);
    return true;
}
