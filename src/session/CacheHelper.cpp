/*
 * Keeps two flags in the process's standard user-defaults store and turns a stored answer map into
 * CBOR bytes and back. The expired-session flag is a key whose presence alone counts. The
 * virtual-account flag reads as true until something stores a value for it.
 */
#include "session/CacheHelper.h"

#include "platform/core/UserDefaults.h"

#include <QCborValue>

namespace {
const QString kSessionExpired = QStringLiteral("sessionTimeout");
const QString kVirtualAccountVisible = QStringLiteral("isVirtualAccountVisible");
} // namespace

UserDefaults& CacheHelper::userDefaults() const {
    return UserDefaults::standardUserDefaults();
}

void CacheHelper::setSessionExpired() {
    // The stored value is never read back, because isSessionExpired only checks that the key
    // exists.
    userDefaults().setObject(QString(""), kSessionExpired);
    userDefaults().synchronize();
}

bool CacheHelper::isSessionExpired() const {
    return userDefaults().hasKey(kSessionExpired);
}

void CacheHelper::removeSessionExpire() {
    userDefaults().removeObjectForKey(kSessionExpired);
    userDefaults().synchronize();
}

// The first read writes true, so later reads find the key even if nothing ever called the setter.
bool CacheHelper::isVirtualAccountVisible() {
    if (!userDefaults().hasKey(kVirtualAccountVisible))
        userDefaults().setObject(true, kVirtualAccountVisible);
    return userDefaults().boolForKey(kVirtualAccountVisible);
}

void CacheHelper::setVirtualAccountVisible(bool visible) {
    userDefaults().setObject(visible, kVirtualAccountVisible);
}

QByteArray CacheHelper::encodeAnswer(const QVariantMap& answer) {
    return QCborValue::fromVariant(answer).toCbor();
}

QVariantMap CacheHelper::decodeAnswer(const QByteArray& data) {
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(data, &error);
    // Bytes that fail to parse and CBOR that is not a map both give an empty map, so a caller
    // cannot tell bad data from an empty answer.
    if (error.error != QCborError::NoError || !value.isMap())
        return {};
    return value.toVariant().toMap();
}
