/*
 * Holds the merchant's settings in one lazily created shared instance. The server's settings
 * answer fills it through loadWithDictionary, and reset, which the constructor runs, puts the
 * defaults back. Answer values are read through small helpers that treat missing, null or wrongly
 * typed keys as absent, so each field either takes a default or keeps its previous value. Tutorial
 * flags are mirrored in the user-defaults store under the keys of tutorialKeys, matched by
 * position to the seven flag fields. percentText turns tip and discount shares into percent text,
 * and the menu button picture is drawn from bundle images tinted with the main colour, plus an
 * unread-feedback count.
 */
#include "session/AccountSettings.h"

#include "model/values/CBUStatus.h"
#include "model/values/Currency.h"
#include "model/values/QRSettings.h"
#include "model/values/Tax.h"
#include "platform/core/Fonts.h"
#include "platform/core/Logging.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/Values.h"
#include "platform/core/VersionDispatch.h"
#include "session/User.h"
#include "texts/Language.h"

#include <QFont>
#include <QGuiApplication>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QToolButton>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Services of other parts of the SDK that the settings use.
namespace services {

// Hands the format, code and name to the shared Currency instance as the currency used from now
// on.
void setCurrencyInForce(const QString& format, const QString& code, const QString& name) {
    Currency::instance()->setCurrencyFormat(format, code, name);
}

// loadWithDictionary reads the same answer twice, with mode 0 for transactionalQR and mode 1 for
// settingsQR.
std::shared_ptr<QRSettings> qrSettings(int mode, const QVariantMap& answer) {
    return QRSettings::settingsWithMode(quint64(mode), answer);
}

std::shared_ptr<CBUStatus> cbuStatus(const QVariantMap& data) {
    return CBUStatus::fromDictionary(data);
}

std::shared_ptr<UserAccountType> accountType(const QVariantMap& answer) {
    return UserAccountType::withDictionary(answer);
}

// Falls back to the fixed RGB colour when the version dispatch gives none.
QColor mainColor() {
    return VersionDispatch::mainColor().value_or(QColor(0, 65, 101));
}

} // namespace services

// User-defaults key of a saved currency map with format, code and name. When present,
// loadWithDictionary puts it in force instead of the first listed currency.
const QString kDefaultCurrencyKey = QStringLiteral("defaultCurrency");

// The tutorial flags' keys, in the order amount, catalog, sales history, buyers, edit catalog,
// sub-users, configuration.
const QStringList& tutorialKeys() {
    // A function-local static, so the list is built once, on first use. Its order must match the
    // flag pointer arrays in reset, loadWithDictionary and tutorialSettingsUpdateAmount, which
    // index it by position.
    static const QStringList keys{
        QStringLiteral("tutorialAmount"),       QStringLiteral("tutorialCatalog"),
        QStringLiteral("tutorialSalesHistory"), QStringLiteral("tutorialBuyers"),
        QStringLiteral("tutorialEditCatalog"),  QStringLiteral("tutorialSubusers"),
        QStringLiteral("tutorialConfiguration")};
    return keys;
}

// Pairs a reader-model code with its lower-case name. selectReader matches names and
// selectedReaderString matches codes, each taking the first hit in table order.
struct ReaderName {
    int code;
    const char* name;
};
// In the order names are matched.
constexpr ReaderName kReaders[] = {{1, "bluepad"}, {4, "e265"},    {2, "d180"},
                                   {3, "vi218"},   {5, "dspread"}, {6, "dspread_pinpad"},
                                   {7, "magicpos"}};

// Readings of an answer key. A missing key, JSON null or a value of the wrong JSON type reads
// as absent.
std::optional<bool> boolAt(const QVariantMap& a, const QString& key) {
    const auto it = a.constFind(key);
    if (it == a.cend() || !Values::isScalar(*it))
        return std::nullopt;
    return Values::boolValue(*it);
}

// Clamps instead of wrapping: 3000000000 gives 2147483647 and -3000000000 gives -2147483648.
int toInt32(qint64 v) {
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::optional<int> intAt(const QVariantMap& a, const QString& key) {
    const auto it = a.constFind(key);
    if (it == a.cend() || !Values::isScalar(*it))
        return std::nullopt;
    return toInt32(Values::integerValue(*it));
}

std::optional<double> doubleAt(const QVariantMap& a, const QString& key) {
    const auto it = a.constFind(key);
    if (it == a.cend() || !Values::isScalar(*it))
        return std::nullopt;
    return Values::doubleValue(*it);
}

// Only a real list counts; a scalar or a map under the key reads as absent.
std::optional<QVariantList> listAt(const QVariantMap& a, const QString& key) {
    const auto it = a.constFind(key);
    if (it == a.cend() || it->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return it->toList();
}

// Each entry goes through Values::doubleValue, so the stored list holds plain doubles whatever the
// answer's element types were.
QVariantList doublesOf(const QVariantList& list) {
    QVariantList out;
    out.reserve(list.size());
    for (const QVariant& v : list)
        out.append(Values::doubleValue(v));
    return out;
}

// The shares 0.05, 0.10 and 0.20, used by reset and when the answer has no discount list.
QVariantList defaultDiscounts() {
    return QVariantList{0.05, 0.10, 0.20};
}

// Percent text of a share in the en_US style: the share's shortest decimal form times 100,
// rounded half to even to the given number of decimals.
QString percentText(double share, int decimals) {
    // Infinity and NaN skip the digit work and get Qt's own text for them, followed by a percent
    // sign.
    if (!std::isfinite(share))
        return QString::number(share) + QLatin1Char('%');
    // Shortest round-trip digits in scientific form, e.g. 0.05 gives "5e-02", so the digits are
    // those of the short decimal rather than of the full binary value.
    QString s = QString::number(share, 'e', QLocale::FloatingPointShortest);
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s.remove(0, 1);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    QString digits = s.left(e);
    digits.remove(QLatin1Char('.'));
    const int exponent = s.mid(e + 1).toInt();
    // digits[0] sits at 10^(exponent + 2) once multiplied by 100.
    const int integerLength = exponent + 3;
    // Count of digits to keep. For 0.05 with 2 decimals the exponent is -2, integerLength is 1 and
    // keep is 3. The digits "5" pad to "5000", kept is "500" and the rest "0" does not round,
    // which gives "5.00%".
    const int keep = integerLength + decimals;
    QString kept;
    bool roundUp = false;
    // A negative keep means every digit lies below the last kept decimal. For example, 0.00001
    // with no decimals gives keep -2, so the text stays zero without rounding.
    if (keep >= 0) {
        while (digits.size() < keep + 1)
            digits.append(QLatin1Char('0'));
        kept = digits.left(keep);
        const QString rest = digits.mid(keep);
        const QChar first = rest.at(0);
        bool beyond = false;
        for (qsizetype i = 1; i < rest.size(); ++i)
            beyond = beyond || rest.at(i) != QLatin1Char('0');
        const bool lastOdd = !kept.isEmpty() && (kept.back().digitValue() % 2 == 1);
        // Ties go to even. 0.125 with no decimals keeps "12" with rest "5" and nothing beyond; 2
        // is even, so the result is 12%. 0.135 keeps the odd "13", so it gives 14%. With keep 0
        // the kept part is empty and counts as even, so 0.005 gives 0% while 0.006 gives 1%.
        roundUp = first > QLatin1Char('5') || (first == QLatin1Char('5') && (beyond || lastOdd));
    }
    if (kept.isEmpty())
        kept = QStringLiteral("0");
    // Carries the one leftwards, so "99" becomes "00" and then "100".
    if (roundUp) {
        qsizetype i = kept.size() - 1;
        while (i >= 0 && kept.at(i) == QLatin1Char('9'))
            kept[i--] = QLatin1Char('0');
        if (i < 0)
            kept.prepend(QLatin1Char('1'));
        else
            kept[i] = QChar(kept.at(i).unicode() + 1);
    }
    // Pads so at least one whole digit stands before the decimals, then strips surplus leading
    // zeros from the whole part.
    while (kept.size() < decimals + 1)
        kept.prepend(QLatin1Char('0'));
    QString whole = kept.left(kept.size() - decimals);
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    QString text = whole;
    if (decimals > 0)
        text += QLatin1Char('.') + kept.right(decimals);
    // A result that rounds to all zeros, e.g. -0.00001, drops the minus sign and reads "0%" rather
    // than "-0%".
    const bool zero = !text.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative && !zero ? QStringLiteral("-") : QString()) + text + QLatin1Char('%');
}

// A negative or too large index gives 0.0 instead of failing.
double entryAt(const QVariantList& list, int index) {
    if (index < 0 || index >= list.size())
        return 0.0;
    return Values::doubleValue(list.at(index));
}

} // namespace

// Every new object starts from the values reset sets, not only from the member initializers.
AccountSettings::AccountSettings() {
    reset();
}

AccountSettings::~AccountSettings() = default;

// The mutex guards the first creation. The instance then lives until program exit and is never
// replaced.
AccountSettings& AccountSettings::instance() {
    static QMutex lock;
    static std::unique_ptr<AccountSettings> shared;
    QMutexLocker locker(&lock);
    if (!shared) {
        shared = std::make_unique<AccountSettings>();
        // The text table follows the shared settings' language from now on (a new instance
        // says "es", as the table does without a source).
        Language::setApplicationLanguageSource(
            [] { return AccountSettings::instance().appLanguage(); });
    }
    return *shared;
}

// Each entry carries the keys that loadWithDictionary and currencyWithCode read: code, symbol, a
// name under each language key, and an exchange rate as text.
QVariantList AccountSettings::builtInCurrencies() {
    return QVariantList{
        QVariantMap{{"code", "484"},
                    {"symbol", "$"},
                    {"es", QStringLiteral("Pesos mexicanos (MXN)")},
                    {"en", "Mexican pesos (MXN)"},
                    {"exchangeRate", "540.90"}},
        QVariantMap{{"code", "840"},
                    {"symbol", "USD"},
                    {"es", QStringLiteral("Dólares (USD)")},
                    {"en", "US Dollars (USD)"},
                    {"exchangeRate", "1.00"}},
    };
}

// Parses the requested code once. For each listed currency, the codes compare as numbers when both
// parse as integers and as exact text otherwise, so "840" matches "0840" while "USD" matches only
// "USD". The first match in list order wins.
std::optional<QVariantMap> AccountSettings::currencyWithCode(const QString& code) const {
    bool numeric = false;
    const int number = code.toInt(&numeric);
    for (const QVariant& entry : currencies_) {
        const QVariantMap currency = entry.toMap();
        const QString candidate = currency.value(QStringLiteral("code")).toString();
        bool candidateNumeric = false;
        const int candidateNumber = candidate.toInt(&candidateNumeric);
        if (numeric && candidateNumeric ? number == candidateNumber : candidate == code)
            return currency;
    }
    return std::nullopt;
}

// Clears the permission flags and account state. It leaves the currencies, the taxes, the tip
// list, the card-reader choice and several enabled flags as they were.
void AccountSettings::reset() {
    appLanguage_ = QStringLiteral("es");
    // Goes through the setter so that hasVirtualAccount is cleared together with the id.
    setDigitalAccountId(QString(""));
    catalogDefault_ = false;
    tipsEnabled_ = false;
    defaultDiscountIndex_ = -1;
    mandatoryTipPercentage_ = 0.0;
    discountsEnabled_ = false;
    discountsList_ = defaultDiscounts();
    signEnabled_ = true;
    // The tax percentage starts at 1.0 here, while loadWithDictionary sets it to 0.
    taxPercentage_ = 1.0;

    isSubUser_ = canAccessFullHistory_ = canAccessUserHistory_ = canEditCatalog_ = false;
    canMakeRefunds_ = canMakeCancellations_ = canHaveSubusers_ = canEditGeneralSettings_ = false;
    canAccessBuyers_ = hasPin_ = hasSubusers_ = canUploadPicture_ = feedbackEnabled_ = false;
    closeBatch_ = false;
    feedbackUnreadMessages_ = 0;

    // A flag already stored as done stays done; reset never clears one.
    UserDefaults& store = UserDefaults::standardUserDefaults();
    bool* flags[] = {&tutorialAmount_,       &tutorialCatalog_,     &tutorialSalesHistory_,
                     &tutorialBuyers_,       &tutorialEditCatalog_, &tutorialSubusers_,
                     &tutorialConfiguration_};
    for (int i = 0; i < tutorialKeys().size(); ++i) {
        // Only the key's presence counts, not the stored value.
        if (store.hasKey(tutorialKeys().at(i)))
            *flags[i] = true;
    }
    // The amount tutorial counts as done after every reset, whether stored or not.
    tutorialAmount_ = true;

    isInvoicerLinked_ = false;
    accountType_.reset();
}

// Overwrites fields key by key from the answer. Fields read with value_or are always set, taking
// the default shown when the key is missing. Fields guarded by an if keep their previous value
// when the key is absent or of the wrong type. A few fields get fixed values regardless of the
// answer.
void AccountSettings::loadWithDictionary(const QVariantMap& answer) {
    // The answer carries the session token: log its keys only.
    Logging::debug(
        tarvelloSdk,
        QStringLiteral("Settings answer with keys: %1").arg(QStringList(answer.keys()).join(", ")));

    {
        // catalogDefault is true only for the exact text "list" under mode; any other text or type
        // gives false.
        const auto it = answer.constFind(QStringLiteral("mode"));
        catalogDefault_ = it != answer.cend() && it->typeId() == QMetaType::QString &&
                          it->toString() == QLatin1String("list");
    }
    // A present key whose value is not a list leaves the entry modes unchanged.
    if (SafeDictionary::hasKey(answer, "amountEntryModes")) {
        if (auto modes = listAt(answer, "amountEntryModes"))
            entryModes_ = *modes;
    }
    shoppingCartAvailable_ = boolAt(answer, "shoppingCartAvailable").value_or(true);
    taxPercentage_ = 0.0;
    defaultTaxPercentage_ = 0.0;
    buyersEnabled_ = boolAt(answer, "buyersAvailable").value_or(true);
    catalogEnabled_ = false;
    if (auto v = doubleAt(answer, "globalMaxTipPercentage"))
        globalMaxTipPercentage_ = *v;
    {
        const QVariant cvm = answer.value("cvmLimit");
        customCvmLimit_ = Values::isScalar(cvm) ? cvm : QVariant();
        const QVariant contactless = answer.value("contactlessTransactionLimit");
        contactlessTransactionLimit_ = Values::isScalar(contactless) ? contactless : QVariant();
    }
    // The swipe-error limit is read only when manualEntry is present, and then falls to 0 if
    // missing. Without manualEntry, it keeps its old value.
    if (auto manual = boolAt(answer, "manualEntry")) {
        manualEntry_ = *manual;
        maxSwipeErrors_ = intAt(answer, "maxSwipeErrors").value_or(0);
    } else {
        manualEntry_ = false;
    }
    if (auto v = boolAt(answer, "canRecharge"))
        canRecharge_ = *v;
    if (auto v = boolAt(answer, "canPayServices"))
        canPayServices_ = *v;
    transactionalQR_ = services::qrSettings(0, answer);
    settingsQR_ = services::qrSettings(1, answer);

    // An empty or missing list keeps the current currencies, and when those are empty too the
    // built-in pair is used. So currencies_ is never empty below, and constFirst has an entry to
    // read.
    if (auto list = listAt(answer, "currencies"); list && !list->isEmpty())
        currencies_ = *list;
    if (currencies_.isEmpty())
        currencies_ = builtInCurrencies();
    {
        const QVariant saved =
            UserDefaults::standardUserDefaults().objectForKey(kDefaultCurrencyKey);
        // A currency saved earlier in the store wins over the list. Otherwise the first listed
        // currency is put in force, named by its entry under the key equal to the current app
        // language.
        if (saved.typeId() == QMetaType::QVariantMap) {
            const QVariantMap c = saved.toMap();
            services::setCurrencyInForce(Values::fieldText(c.value("format")),
                                         Values::fieldText(c.value("code")),
                                         Values::fieldText(c.value("name")));
        } else {
            const QVariantMap first = currencies_.constFirst().toMap();
            services::setCurrencyInForce(Values::fieldText(first.value("symbol")),
                                         Values::fieldText(first.value("code")),
                                         Values::fieldText(first.value(appLanguage_)));
        }
    }

    tipsEnabled_ = boolAt(answer, "tipAvailable").value_or(true);
    midSouth_ = Values::fieldText(answer.value("midSouth"));
    hasSubusers_ = boolAt(answer, "hasSubusers").value_or(false);
    subusersEnabled_ = hasSubusers_;
    if (auto v = boolAt(answer, "canRefillPrepaidCard"))
        prepaidRefillAvailable_ = *v;
    if (auto v = doubleAt(answer, "refillFeeAmount"))
        prepaidRefillFee_ = *v;
    feedbackEnabled_ = boolAt(answer, "feedbackAvailable").value_or(false);
    // The unread count is updated only while feedback is enabled; otherwise the old count stays.
    // menuButtonPicture also checks feedbackEnabled, so a stale count is not drawn.
    if (feedbackEnabled_)
        feedbackUnreadMessages_ = intAt(answer, "feedbackUnreadMessages").value_or(0);
    feedbackSwitchEnabled_ = boolAt(answer, "feedbackSwitchAvailable").value_or(false);
    // Always code 6, which the reader table names "dspread_pinpad".
    selectedCardReader_ = 6;
    signatureLimitAmount_ = doubleAt(answer, "signatureLimitAmount").value_or(0.0);
    // The default equals the code of the first built-in currency. A scalar, non-empty answer value
    // replaces it after passing through an integer, so "0840" is stored as "840" and an over-large
    // number is clamped.
    signatureLimitCurrencyCode_ = QStringLiteral("484");
    {
        const QVariant code = answer.value("signatureLimitCurrencyCode");
        if (Values::isScalar(code) && !Values::describe(code).isEmpty())
            signatureLimitCurrencyCode_ = QString::number(toInt32(Values::integerValue(code)));
    }
    defaultTipIndex_ = intAt(answer, "predefinedTipIndex").value_or(1);
    mandatoryTipPercentage_ = doubleAt(answer, "obligatoryTipPercentage").value_or(0.0);
    // An empty tip list keeps the previous one. An empty discount list below, by contrast,
    // replaces the old list with an empty one.
    if (auto tips = listAt(answer, "tipsToShow"); tips && !tips->isEmpty())
        tipsList_ = doublesOf(*tips);
    {
        const QVariant funds = answer.value("retirementFunds");
        bankInfo_ = funds.typeId() == QMetaType::QVariantMap ? funds.toMap() : QVariantMap();
    }
    discountsEnabled_ = false;
    defaultDiscountIndex_ = intAt(answer, "predefinedDiscountIndex").value_or(-1);
    if (auto discounts = listAt(answer, "discountsToShow"))
        discountsList_ = doublesOf(*discounts);
    else
        discountsList_ = defaultDiscounts();
    taxMode_ = Values::fieldText(answer.value("taxMode"));
    taxEnabled_ = boolAt(answer, "taxAvailable").value_or(false);
    signEnabled_ = boolAt(answer, "signAvailable").value_or(true);
    if (auto v = boolAt(answer, "canUploadPhoto"))
        canUploadPicture_ = *v;
    isSubUser_ = boolAt(answer, "isSubUser").value_or(false);
    canMakeRefunds_ = boolAt(answer, "refunds").value_or(false);
    canMakeCancellations_ = boolAt(answer, "annulments").value_or(false);
    canAccessUserHistory_ = boolAt(answer, "userHistory").value_or(false);
    canAccessFullHistory_ = boolAt(answer, "fullHistory").value_or(false);
    canEditCatalog_ = false;
    canEditGeneralSettings_ = true;
    canHaveSubusers_ = false;
    canAccessBuyers_ = boolAt(answer, "editClients").value_or(false);
    {
        // Presence marks a tutorial done, whatever the value.
        bool* flags[] = {&tutorialAmount_,       &tutorialCatalog_,     &tutorialSalesHistory_,
                         &tutorialBuyers_,       &tutorialEditCatalog_, &tutorialSubusers_,
                         &tutorialConfiguration_};
        // Flags are only ever set here, never cleared, and nothing is written to the user-defaults
        // store.
        for (int i = 0; i < tutorialKeys().size(); ++i) {
            if (answer.contains(tutorialKeys().at(i)))
                *flags[i] = true;
        }
    }
    installmentsEnabled_ = boolAt(answer, "installmentsAvailable").value_or(false);
    cardOperationsEnabled_ = boolAt(answer, "debitCreditCardPayments").value_or(true);
    {
        const QVariant cbu = answer.value("cbuData");
        if (cbu.typeId() == QMetaType::QVariantMap)
            cbuStatus_ = services::cbuStatus(cbu.toMap());
    }
    // accountType and depositTaxMessage change only when their key is present.
    if (SafeDictionary::hasKey(answer, "accountType"))
        accountType_ = services::accountType(answer);
    if (SafeDictionary::hasKey(answer, "depositTaxMessage"))
        depositTaxMessage_ = SafeDictionary::safeObjectForKey(answer, "depositTaxMessage");
    // Always set, so hasVirtualAccount follows whatever id this answer yields.
    setDigitalAccountId(SafeDictionary::stringForKeyPath(answer, "digitalAccountId"));
}

double AccountSettings::getFloatTip(int index) const {
    return entryAt(tipsList_, index);
}

// The range is checked here as well, so an out-of-range index gives the empty text rather than
// "0%".
QString AccountSettings::getStringTip(int index) const {
    if (index < 0 || index >= tipsList_.size())
        return QString("");
    return percentText(getFloatTip(index), 0);
}

double AccountSettings::getFloatDiscount(int index) const {
    return entryAt(discountsList_, index);
}

// As with tips, an index outside the list gives the empty text instead of "0.00%".
QString AccountSettings::getStringDiscount(int index) const {
    if (index < 0 || index >= discountsList_.size())
        return QString("");
    return percentText(getFloatDiscount(index), 2);
}

// Skips null entries and appends what each matching tax's copy() returns, keeping list order.
QList<std::shared_ptr<Tax>> AccountSettings::fixedTaxesFixed(bool fixed) const {
    QList<std::shared_ptr<Tax>> out;
    for (const auto& tax : taxes_) {
        if (tax && tax->fixed() == fixed)
            out.append(tax->copy());
    }
    return out;
}

// Only true arguments act: each one sets its flag and stores "1" under its key. False leaves both
// the field and the store as they were. The store is synchronized once, after all writes.
void AccountSettings::tutorialSettingsUpdateAmount(bool amount, bool catalog, bool salesHistory,
                                                   bool buyers, bool editCatalog, bool subusers,
                                                   bool configuration) {
    const bool done[] = {amount,      catalog,  salesHistory, buyers,
                         editCatalog, subusers, configuration};
    bool* flags[] = {&tutorialAmount_,       &tutorialCatalog_,     &tutorialSalesHistory_,
                     &tutorialBuyers_,       &tutorialEditCatalog_, &tutorialSubusers_,
                     &tutorialConfiguration_};
    UserDefaults& store = UserDefaults::standardUserDefaults();
    for (int i = 0; i < tutorialKeys().size(); ++i) {
        if (!done[i])
            continue;
        *flags[i] = true;
        store.setObject(QString::number(1), tutorialKeys().at(i));
    }
    store.synchronize();
}

// Marks all seven tutorials done, both in the fields and in the store.
void AccountSettings::tutorialCancelled() {
    tutorialSettingsUpdateAmount(true, true, true, true, true, true, true);
}

// After this, reset finds no stored keys, so only the amount tutorial comes back as done.
void AccountSettings::resetTutorialSettings() {
    tutorialAmount_ = tutorialCatalog_ = tutorialSalesHistory_ = tutorialBuyers_ = false;
    tutorialEditCatalog_ = tutorialSubusers_ = tutorialConfiguration_ = false;
    UserDefaults& store = UserDefaults::standardUserDefaults();
    for (const QString& key : tutorialKeys())
        store.removeObjectForKey(key);
    store.synchronize();
}

// Compares the lower-cased name, so "BluePad" gives 1.
int AccountSettings::selectReader(const QString& name) const {
    const QString lower = name.toLower();
    for (const ReaderName& reader : kReaders) {
        if (lower == QLatin1String(reader.name))
            return reader.code;
    }
    return 0;
}

// The reverse lookup. Codes outside the table, including the 0 that selectReader gives for an
// unknown name, produce "drd50".
QString AccountSettings::selectedReaderString() const {
    for (const ReaderName& reader : kReaders) {
        if (reader.code == selectedCardReader_)
            return QString::fromLatin1(reader.name);
    }
    return QStringLiteral("drd50");
}

// Two-digit counts use the wider badge; counts from 1 to 9 and from 100 upward use the narrow one.
QString AccountSettings::menuBadgeImageName(int unread) {
    return unread >= 10 && unread <= 99 ? QStringLiteral("btn_menu_badge_2.png")
                                        : QStringLiteral("btn_menu_badge_1.png");
}

// The box starts at x 16 in the 38 x 26 picture. Its width is 17 for exactly 1, 22 for two digits
// and 16 otherwise.
QRect AccountSettings::menuBadgeCountBox(int unread) {
    int width = 16;
    if (unread == 1)
        width = 17;
    else if (unread >= 10 && unread <= 99)
        width = 22;
    return QRect(16, 0, width, 16);
}

namespace {

// The image's shape (its alpha) filled with the colour, at the image's own size.
QImage tinted(const QImage& source, const QColor& color, const QSize& size, qreal scale) {
    // Allocated at size times scale pixels, with that device pixel ratio, so painting uses logical
    // coordinates.
    QImage out(size * scale, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(scale);
    out.fill(Qt::transparent);
    if (source.isNull())
        return out;
    QPainter painter(&out);
    // The source is drawn at its own logical size; any part of the output outside it stays
    // transparent.
    const QSizeF own = source.size() / source.devicePixelRatio();
    painter.drawImage(QRectF(QPointF(0, 0), own), source);
    // SourceIn keeps only the pixels already drawn, recoloured with the colour and weighted by
    // their alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), own), color);
    return out;
}

} // namespace

QImage AccountSettings::menuButtonPicture() const {
    const QSize size(38, 26);
    qreal scale = 1.0;
    // Without a primary screen the picture is drawn at scale 1.
    if (auto* screen = QGuiApplication::primaryScreen())
        scale = screen->devicePixelRatio();
    const QColor color = services::mainColor();
    // The plain menu image is used unless feedback is enabled and the unread count is positive.
    if (!(feedbackEnabled_ && feedbackUnreadMessages_ > 0))
        return tinted(Bundle::load(QStringLiteral("menu.png")), color, size, scale);

    const int unread = feedbackUnreadMessages_;
    QImage picture = tinted(Bundle::load(menuBadgeImageName(unread)), color, size, scale);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 11));
    painter.setPen(Qt::white);
    // The count is drawn centred in the logical badge box, e.g. "5" in a 16-wide box at x 16.
    painter.drawText(menuBadgeCountBox(unread), Qt::AlignCenter, QString::number(unread));
    return picture;
}

// The icon is a snapshot of the current picture, so a later change in the unread count does not
// update an existing button. A given parent owns the button through Qt's parent chain; otherwise
// the caller does. The object name lets other code find it.
QAbstractButton* AccountSettings::menuButtonImage(QWidget* parent) const {
    auto* button = new QToolButton(parent);
    button->setGeometry(0, 0, 38, 26);
    button->setAutoRaise(true);
    button->setIconSize(QSize(38, 26));
    button->setIcon(QIcon(QPixmap::fromImage(menuButtonPicture())));
    button->setObjectName(QStringLiteral("menuButton"));
    return button;
}
