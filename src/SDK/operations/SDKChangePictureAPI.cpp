/*
 * Uploads a new merchant logo after the session check and, on success, updates the stored user's
 * picture with the same image and the URL the back end returns.
 */
#include "SDK/operations/SDKChangePictureAPI.h"

#include "api/APIController.h"
#include "platform/core/SafeDictionary.h"
#include "session/User.h"

void SDKChangePictureAPI::changeMerchantLogo(const QImage& image,
                                             TarvelloSDK::Completion completion) {
    setCompletion(std::move(completion));
    loginThenDo([this, image] {
        const User& user = User::instance();
        // Kept in a member so the answer handler can give the same image to the user record.
        image_ = image;
        newClient()->updateUserPicture(image, user.userId(), user.token());
    });
}

bool SDKChangePictureAPI::apiDidFinishDownloadingWithDictionary(
    int /*functionName*/, const std::optional<QVariantMap>& dictionary) {
    const QVariantMap answer = dictionary.value_or(QVariantMap());
    if (!isOK(answer)) {
        finishWithRefusal(answer.value(QStringLiteral("response")));
        return true;
    }
    QString url;
    // Without a "profileImageUrl" the picture still changes, with an empty URL.
    if (SafeDictionary::hasKey(answer, QStringLiteral("profileImageUrl")))
        url = SafeDictionary::safeObjectForKey(answer, QStringLiteral("profileImageUrl"));
    User::instance().changePicture(image_, url);
    finish(QVariantMap(), true);
    return true;
}
