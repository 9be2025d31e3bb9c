/*
 * Keeps the merchant's session data in one shared User, created lazily under a lock and reset to
 * logged-out defaults on construction. A login answer fills it field by field, and a picture
 * change patches both the user and the login answer cached in user defaults. Static helpers read
 * the id and token from an answer and check e-mail and password text. UserAccountType is built
 * separately from an account answer and maps its type text to 0 or 1, which description() turns
 * into a localized name.
 */
#include "session/User.h"

#include "platform/core/DocumentsFolder.h"
#include "platform/core/Redaction.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/Values.h"
#include "session/CacheHelper.h"
#include "texts/Language.h"

#include <QMutex>
#include <QRegularExpression>

// Every constructed User, the shared one included, ends up with reset()'s values rather than the
// member defaults, so termsAccepted starts true and countryCodeNumeric starts as "484".
User::User() {
    reset();
}

User& User::instance() {
    // The mutex only guards creation; the returned reference is used afterwards without it, so
    // reads and writes of the shared user's fields are not serialized here.
    static QMutex lock;
    static std::unique_ptr<User> shared;
    QMutexLocker locker(&lock);
    if (!shared)
        shared = std::make_unique<User>();
    return *shared;
}

void User::setToken(const QString& value) {
    token_ = value;
    // Each token passed through here is registered with Redaction; reset() and the copy
    // constructor assign token_ directly and skip this step.
    Redaction::addSecret(value);
}

// Clears login state and profile fields, and gives the help and terms maps the build defaults
// under both "es" and "en", so a lookup in either language finds an address even before any login.
void User::reset() {
    isAccountActive_ = false;
    userId_ = token_ = emailAddress_ = firstName_ = lastName_ = QString("");
    image_ = QImage();
    imageURL_ = QString("");
    birthdate_ = QDateTime();
    address_ = city_ = zipCode_ = phone_ = occupation_ = countryCode_ = QString("");
    provinceId_ = 0;
    countryCodeNumeric_ = QStringLiteral("484");
    canUseLendings_ = false;
    branches_ = QVariantList();
    branchName_ = QString("");
    branchId_ = 0;
    helpURLs_ =
        QVariantMap{{QStringLiteral("es"), defaultHelpURL}, {QStringLiteral("en"), defaultHelpURL}};
    termsURLs_ = QVariantMap{{QStringLiteral("es"), defaultTermsURL},
                             {QStringLiteral("en"), defaultTermsURL}};
    readerPurchased_ = false;
    isLoggedIn_ = false;
    sessionTimeout_ = 0;
    termsAccepted_ = true;
}

// Copies every field through the copy constructor, then turns lending off on the copy only; the
// instance copied from keeps its own flag.
std::unique_ptr<User> User::copy() const {
    auto user = std::make_unique<User>(*this);
    user->canUseLendings_ = false;
    return user;
}

// A missing key gives an invalid QVariant and so an empty string; a present value goes through
// Values::int32Value and is printed in decimal, so the id is digits with at most a leading minus.
QString User::userIdOf(const QVariantMap& answer) {
    const QVariant id = answer.value(QStringLiteral("userId"));
    return id.isValid() ? QString::number(Values::int32Value(id)) : QString("");
}

QString User::tokenOf(const QVariantMap& answer) {
    return Values::scalarText(answer.value(QStringLiteral("token")));
}

// isLoggedIn is set first, whatever the answer holds. Most fields change only when their key is
// present, but image_ is always cleared and termsURLs_ is always replaced, so an answer with no
// terms keys leaves the terms map empty.
void User::loadWithDictionary(const QVariantMap& answer) {
    isLoggedIn_ = true;
    auto has = [&answer](const char* key) { return answer.contains(QString::fromLatin1(key)); };
    auto at = [&answer](const char* key) { return answer.value(QString::fromLatin1(key)); };

    if (has("accountActive"))
        isAccountActive_ = Values::boolValue(at("accountActive"));
    if (has("userId"))
        userId_ = userIdOf(answer);
    if (has("token"))
        setToken(tokenOf(answer));
    if (has("email"))
        emailAddress_ = Values::scalarText(at("email"));
    if (has("firstName"))
        firstName_ = Values::scalarText(at("firstName"));
    if (has("lastName"))
        lastName_ = Values::scalarText(at("lastName"));
    if (has("profileImageUrl"))
        imageURL_ = Values::scalarText(at("profileImageUrl"));
    image_ = QImage();
    if (has("birthdate")) {
        // "1990-03-15" becomes local midnight of that day; text in any other form, e.g.
        // "15/03/1990", becomes an invalid QDateTime.
        const QDate date =
            QDate::fromString(Values::scalarText(at("birthdate")), QStringLiteral("yyyy-MM-dd"));
        birthdate_ = date.isValid() ? QDateTime(date, QTime(0, 0), Qt::LocalTime) : QDateTime();
    }
    if (has("address"))
        address_ = Values::scalarText(at("address"));
    if (has("city"))
        city_ = Values::scalarText(at("city"));
    if (has("provinceId"))
        provinceId_ = Values::int32Value(at("provinceId"));
    if (has("zipCode"))
        zipCode_ = Values::scalarText(at("zipCode"));
    if (has("phone"))
        phone_ = Values::scalarText(at("phone"));
    if (has("occupation"))
        occupation_ = Values::scalarText(at("occupation"));
    if (has("countryCode"))
        countryCode_ = Values::scalarText(at("countryCode"));
    if (has("countryCodeNumeric"))
        countryCodeNumeric_ = Values::scalarText(at("countryCodeNumeric"));
    // This key is tested with SafeDictionary::hasKey instead of contains(), and the answer's key
    // is "canUseLending", singular.
    if (SafeDictionary::hasKey(answer, QStringLiteral("canUseLending")))
        canUseLendings_ = Values::boolValue(at("canUseLending"));
    if (has("subsidiaries"))
        branches_ = at("subsidiaries").toList();
    if (has("subsidiaryName"))
        branchName_ = Values::scalarText(at("subsidiaryName"));
    if (has("defaultSubsidiaryId"))
        branchId_ = Values::int32Value(at("defaultSubsidiaryId"));
    // Help addresses change only as a pair; with just one of the two keys the previous map stays.
    if (has("helpURLes") && has("helpURLen"))
        helpURLs_ = QVariantMap{{QStringLiteral("es"), at("helpURLes")},
                                {QStringLiteral("en"), at("helpURLen")}};
    // English terms are read only when the Spanish key exists, and "lasten" only with "lastes";
    // e.g. an answer holding termsURLen alone yields an empty map.
    QVariantMap terms;
    if (has("termsURLes")) {
        terms.insert(QStringLiteral("es"), at("termsURLes"));
        if (has("termsURLen"))
            terms.insert(QStringLiteral("en"), at("termsURLen"));
    }
    if (has("termsURLLastes")) {
        terms.insert(QStringLiteral("lastes"), at("termsURLLastes"));
        if (has("termsURLLasten"))
            terms.insert(QStringLiteral("lasten"), at("termsURLLasten"));
    }
    termsURLs_ = terms;
    if (has("sessionTimeout"))
        sessionTimeout_ = Values::int32Value(at("sessionTimeout"));
}

// Order matters: removePictureForURL must see the old address before imageURL_ is overwritten. The
// answer stored under "lastUser" is then decoded, its profileImageUrl replaced, re-encoded and
// synchronized.
void User::changePicture(const QImage& picture, const QString& url) {
    image_ = picture;
    DocumentsFolder::removePictureForURL(imageURL_);
    imageURL_ = url;
    UserDefaults& store = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("lastUser");
    if (!store.hasKey(key))
        return; // no stored answer to rewrite
    QVariantMap answer = CacheHelper::decodeAnswer(store.objectForKey(key).toByteArray());
    answer.insert(QStringLiteral("profileImageUrl"), imageURL_);
    store.setObject(CacheHelper::encodeAnswer(answer), key);
    store.synchronize();
}

bool User::isValidEmail(const QString& email) {
    static const QRegularExpression pattern(
        QStringLiteral("\\A[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}\\z"));
    qsizetype start = 0;
    qsizetype end = email.size();
    while (start < end && email[start] == u' ')
        ++start;
    while (end > start && email[end - 1] == u' ')
        --end;
    return pattern.match(email.mid(start, end - start)).hasMatch();
}

bool User::isValidPassword(const QString& password) {
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Z0-9a-z]+\\z"));
    // "abc12345" (8 characters) passes, "abc_1234" fails on the underscore, and any 20-character
    // password fails on length alone.
    return password.size() >= 8 && password.size() <= 19 && pattern.match(password).hasMatch();
}

UserAccountType::UserAccountType(const QVariantMap& dictionary) {
    using SafeDictionary::hasKey;
    auto at = [&dictionary](const char* key) { return dictionary.value(QString::fromLatin1(key)); };
    // Any accountType other than "occasional" in some letter case, unexpected text included,
    // becomes 1; without the key type_ stays 0.
    if (hasKey(dictionary, QStringLiteral("accountType")))
        type_ =
            Values::describe(at("accountType")).toUpper() == QStringLiteral("OCCASIONAL") ? 0 : 1;
    if (hasKey(dictionary, QStringLiteral("maxMonthlyAmount")))
        maxMounthlyAmount_ = Values::doubleValue(at("maxMonthlyAmount"));
    if (hasKey(dictionary, QStringLiteral("currentMonthlyAmount")))
        currentMounthlyAmount_ = Values::doubleValue(at("currentMonthlyAmount"));
    if (hasKey(dictionary, QStringLiteral("legalName")))
        legalName_ = Values::describe(at("legalName"));
    // documentNumber wins when both keys are present; idFiscal is only read as a fallback.
    if (hasKey(dictionary, QStringLiteral("documentNumber")))
        legalNumber_ = Values::describe(at("documentNumber"));
    else if (hasKey(dictionary, QStringLiteral("idFiscal")))
        legalNumber_ = Values::describe(at("idFiscal"));
    if (hasKey(dictionary, QStringLiteral("email")))
        email_ = Values::describe(at("email"));
    // The taxCondition text is stored in netIncome_.
    if (hasKey(dictionary, QStringLiteral("taxCondition")))
        netIncome_ = Values::describe(at("taxCondition"));
}

std::shared_ptr<UserAccountType> UserAccountType::withDictionary(const QVariantMap& dictionary) {
    return std::make_shared<UserAccountType>(dictionary);
}

// Only a type set through setType to a value other than 0 or 1 gives nullopt; the constructor
// always yields 0 or 1.
std::optional<QString> UserAccountType::description() const {
    if (type_ == 0)
        return Language::textForFile(QStringLiteral("AccountType"), QStringLiteral("occasional"));
    if (type_ == 1)
        return Language::textForFile(QStringLiteral("AccountType"), QStringLiteral("professional"));
    return std::nullopt;
}
