/*
 * Keeps the sandbox back end's in-memory world: merchants, users, session tokens, sales, refunds
 * and settlement batches, loaded from a JSON fixture and then changed by requests. loadFixture
 * checks every record into local lists and copies them into the members only once all of them
 * pass; it then replays the fixture's sales through addSale, so they get the same card masking and
 * batch placement as a sale added later. Ids for new records come from one shared nextId()
 * counter. Money is handled in whole cents, and a batch's figures are built on demand from its
 * sales and refunds, up to the batch's closing time.
 */
#include "sandbox/SandboxState.h"

#include "sandbox/SandboxPassword.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>
#include <QtNumeric>

namespace {

// Reads an id from a number or a string, ignoring surrounding blanks; anything that is not a whole
// 64-bit number gives 0, which the loaders treat as a missing id. For example " 42 " gives 42 and
// "4a" gives 0.
qint64 toId(const QVariant& value) {
    bool ok = false;
    const qint64 id = value.toString().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// An empty name means Valid, so a fixture token without "validation" is valid; any name not listed
// here gives nullopt, and loadFixture then refuses the whole fixture.
std::optional<SandboxTokenValidation> validationNamed(const QString& name) {
    if (name.isEmpty() || name == QLatin1String("valid"))
        return SandboxTokenValidation::Valid;
    if (name == QLatin1String("refused"))
        return SandboxTokenValidation::Refused;
    if (name == QLatin1String("forcedUpdate"))
        return SandboxTokenValidation::ForcedUpdate;
    if (name == QLatin1String("updateVersion"))
        return SandboxTokenValidation::UpdateVersion;
    return std::nullopt;
}

// A merchant's own currency, as its settings name it: the first of its "currencies", else the
// pesos.
QString currencyOfSettings(const QVariantMap& settings) {
    // Each step yields an empty value when a level is missing, so a merchant without settings,
    // without "currencies" or with an empty list ends up with an empty code and takes the fallback
    // below.
    const QString code = settings.value(QStringLiteral("currencies"))
                             .toList()
                             .value(0)
                             .toMap()
                             .value(QStringLiteral("code"))
                             .toString();
    return code.isEmpty() ? QStringLiteral("484") : code;
}

} // namespace

// If the built-in fixture fails, only a warning is logged and the state stays as
// default-constructed: no merchants, users or tokens.
SandboxState::SandboxState() {
    QString error;
    if (!loadFixture(defaultFixture(), &error))
        qWarning("Sandbox: the built-in fixture does not load: %s", qPrintable(error));
}

QByteArray SandboxState::defaultFixture() {
    // Read from the Qt resource system; an unreadable resource gives an empty array, which
    // loadFixture then rejects as not being a JSON object.
    QFile file(QStringLiteral(":/sandbox/fixtures/default.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Returns false with a message in *error (when error is not null) on the first bad record. Since
// everything is built in locals first, a refused fixture leaves the current state unchanged.
bool SandboxState::loadFixture(const QByteArray& json, QString* error) {
    // Sets the optional error text and returns false, so each check can end with a single "return
    // fail(...)".
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return fail(
            QStringLiteral("fixture is not a JSON object: %1").arg(parseError.errorString()));
    // Every section below is optional: a missing array reads as an empty list, giving a state with
    // no records of that kind.
    const QVariantMap root = doc.toVariant().toMap();

    QList<SandboxMerchant> merchants;
    for (const QVariant& entry : root.value(QStringLiteral("merchants")).toList()) {
        const QVariantMap map = entry.toMap();
        SandboxMerchant merchant;
        merchant.id = toId(map.value(QStringLiteral("id")));
        merchant.name = map.value(QStringLiteral("name")).toString();
        merchant.settings = map.value(QStringLiteral("settings")).toMap();
        // Only a zero id is refused here; two merchants with the same id are both kept, and
        // lookups by id then return the first.
        if (merchant.id == 0)
            return fail(QStringLiteral("a merchant has no id"));
        merchants << merchant;
    }
    QList<SandboxUser> users;
    for (const QVariant& entry : root.value(QStringLiteral("users")).toList()) {
        const QVariantMap map = entry.toMap();
        SandboxUser user;
        user.userId = toId(map.value(QStringLiteral("userId")));
        user.merchantId = toId(map.value(QStringLiteral("merchantId")));
        user.email = map.value(QStringLiteral("email")).toString();
        // Kept as plain text until the user sets a password; passwordIs compares against it only
        // while no hash is held.
        user.fixturePassword = map.value(QStringLiteral("password")).toString();
        user.pin = map.value(QStringLiteral("pin")).toString();
        user.profile = map.value(QStringLiteral("profile")).toMap();
        if (user.userId == 0)
            return fail(QStringLiteral("a user has no userId"));
        users << user;
    }
    QHash<QString, Token> tokens;
    for (const QVariant& entry : root.value(QStringLiteral("tokens")).toList()) {
        const QVariantMap map = entry.toMap();
        const QString token = map.value(QStringLiteral("token")).toString();
        const auto validation = validationNamed(map.value(QStringLiteral("validation")).toString());
        if (token.isEmpty() || !validation)
            return fail(QStringLiteral("a token entry is incomplete or has an unknown validation"));
        // QHash::insert replaces an earlier entry, so when a token string appears twice the later
        // entry wins. A missing userId gives 0, which matches no user.
        tokens.insert(token, Token{toId(map.value(QStringLiteral("userId"))), *validation});
    }

    // The merchants' batches closed before the back end started, which the fixture's closed
    // sales name ("batchId"). Closed when the fixture says, else as it loads.
    const QDateTime loadedAt = QDateTime::currentDateTimeUtc();
    QList<SandboxBatch> batches;
    // Ids generated later start at 1000 or just above the largest fixture batch or sale id,
    // whichever is higher, so new records never take a fixture id.
    qint64 nextId = 1000;
    for (const QVariant& entry : root.value(QStringLiteral("batches")).toList()) {
        const QVariantMap map = entry.toMap();
        SandboxBatch batch;
        batch.id = toId(map.value(QStringLiteral("id")));
        batch.merchantId = toId(map.value(QStringLiteral("merchantId")));
        batch.open = false;
        // A missing date takes the given fallback; a present but unparseable one gives an invalid
        // QDateTime, which the check below rejects.
        const auto date = [&map](const char* key, const QDateTime& otherwise) {
            const QString text = map.value(QString::fromLatin1(key)).toString();
            return text.isEmpty() ? otherwise : QDateTime::fromString(text, Qt::ISODateWithMs);
        };
        batch.closedAt = date("closedAt", loadedAt);
        // Without "openedAt" a batch is taken to have opened at the moment it closed.
        batch.openedAt = date("openedAt", batch.closedAt);
        // A batch must name a merchant listed earlier in the fixture and may not repeat the id of
        // a batch before it.
        if (batch.id == 0 ||
            std::none_of(merchants.cbegin(), merchants.cend(),
                         [&](const SandboxMerchant& m) { return m.id == batch.merchantId; }) ||
            std::any_of(batches.cbegin(), batches.cend(),
                        [&](const SandboxBatch& other) { return other.id == batch.id; }))
            return fail(QStringLiteral("a batch has no id, an unknown merchant or the id of "
                                       "another"));
        if (!batch.openedAt.isValid() || !batch.closedAt.isValid())
            return fail(QStringLiteral("batch %1: \"openedAt\" or \"closedAt\" is not a date")
                            .arg(batch.id));
        nextId = std::max(nextId, batch.id + 1);
        batches << batch;
    }

    // Earlier sales the back end already knows, as a demo or a test may want to look them up.
    QList<SandboxSale> sales;
    for (const QVariant& entry : root.value(QStringLiteral("sales")).toList()) {
        // Copied, not a reference, because take() removes each known key; whatever remains (for
        // example "refunds", "isClose" or "canceled") becomes the sale's free-form data.
        QVariantMap map = entry.toMap();
        SandboxSale sale;
        sale.id = toId(map.take(QStringLiteral("id")));
        sale.merchantId = toId(map.take(QStringLiteral("merchantId")));
        sale.userId = toId(map.take(QStringLiteral("userId")));
        // A sale is of an amount above zero, as a request's must be.
        const std::optional<qint64> cents =
            SandboxMoney::takenCents(map.take(QStringLiteral("amount")));
        // A missing or unacceptable amount is stored as zero for now; the check below then refuses
        // the sale with notTaken's message.
        sale.amount = SandboxMoney::amount(cents.value_or(0));
        sale.currencyCode = map.take(QStringLiteral("currencyCode")).toString();
        sale.reference = map.take(QStringLiteral("reference")).toString();
        sale.paymentMethod = map.take(QStringLiteral("paymentMethod")).toString();
        sale.status = map.take(QStringLiteral("status")).toString();
        sale.batchId = toId(map.take(QStringLiteral("batchId")));
        sale.data = map;
        if (sale.id == 0 ||
            std::none_of(merchants.cbegin(), merchants.cend(),
                         [&](const SandboxMerchant& m) { return m.id == sale.merchantId; }))
            return fail(QStringLiteral("a sale has no id or an unknown merchant"));
        // A sale may name only a batch of its own merchant; a batchId of 0 means none yet, and
        // addSale places the sale later.
        if (sale.batchId != 0) {
            const auto batch =
                std::find_if(batches.cbegin(), batches.cend(), [&](const SandboxBatch& b) {
                    return b.id == sale.batchId && b.merchantId == sale.merchantId;
                });
            if (batch == batches.cend())
                return fail(QStringLiteral("sale %1: batch %2 is none of its merchant's batches")
                                .arg(sale.id)
                                .arg(sale.batchId));
            // A fixture sale inside a closed batch is dated at that batch's opening, so it falls
            // before the closing that its refunds and voids are compared with.
            sale.createdAt = batch->openedAt; // sold before the closing
        }
        // With an amount present, unkeptAmount also checks that the sale's written refunds fit
        // within it; with none, the refusal names "amount".
        const std::optional<QString> unkept =
            cents ? unkeptAmount(sale) : std::optional<QString>(notTaken(QStringLiteral("amount")));
        if (unkept)
            return fail(QStringLiteral("sale %1: its %2").arg(sale.id).arg(*unkept));
        nextId = std::max(nextId, sale.id + 1);
        sales << sale;
    }
    // A batch is of one currency: that of its sales, its merchant's when it has none.
    for (SandboxBatch& batch : batches) {
        // The owner always exists: every batch's merchant was checked against this list when it
        // was read.
        const auto owner =
            std::find_if(merchants.cbegin(), merchants.cend(),
                         [&](const SandboxMerchant& m) { return m.id == batch.merchantId; });
        const QString own = currencyOfSettings(owner->settings);
        for (const SandboxSale& sale : sales) {
            const QString currency = sale.currencyCode.isEmpty() ? own : sale.currencyCode;
            // Sales of other batches, and sales already in the batch's currency, are skipped. For
            // example, a batch whose sales are in currency A and B fails, while one whose sales
            // are all in A, or have no code and so count as the merchant's A, becomes A.
            if (sale.batchId != batch.id || currency == batch.currencyCode)
                continue;
            if (!batch.currencyCode.isEmpty())
                return fail(QStringLiteral("batch %1 holds sales of two currencies, %2 and %3")
                                .arg(batch.id)
                                .arg(batch.currencyCode, currency));
            batch.currencyCode = currency;
        }
        // A batch with no sales at all takes its merchant's currency.
        if (batch.currencyCode.isEmpty())
            batch.currencyCode = own;
    }

    defaultApiKey_ = root.value(QStringLiteral("defaultApiKey")).toString();
    defaultToken_ = root.value(QStringLiteral("defaultToken")).toString();
    apiKeys_ = root.value(QStringLiteral("apiKeys")).toStringList();
    // The default key is always among the accepted keys, even when "apiKeys" leaves it out.
    if (!defaultApiKey_.isEmpty() && !apiKeys_.contains(defaultApiKey_))
        apiKeys_ << defaultApiKey_;
    updateInfo_ = root.value(QStringLiteral("update")).toMap();
    // New merchants made by signUp copy the first fixture merchant's settings, minus the fields
    // removed just below, which describe that merchant alone.
    signUpSettings_ = merchants.isEmpty() ? QVariantMap() : merchants.first().settings;
    for (const char* own : {"midSouth", "legalName", "documentNumber", "taxCondition",
                            "currentMonthlyAmount", "feedbackUnreadMessages"})
        signUpSettings_.remove(QString::fromLatin1(own));
    merchants_ = merchants;
    users_ = users;
    tokens_ = tokens;
    // Cleared rather than assigned because the fixture's sales are appended one by one by addSale
    // below, and refunds made before a reload do not survive it.
    sales_.clear();
    refunds_.clear();
    batches_ = batches;
    // The counter only grows, so ids issued before a reload are not issued again after it.
    nextId_ = std::max(nextId_, nextId);
    // addSale runs after batches_ and nextId_ are set: it may place a sale without a batch in a
    // new open batch or a written-closed sale in a new closed one, and both take ids from the
    // raised counter.
    for (const SandboxSale& sale : sales)
        addSale(sale);
    return true;
}

// The returned pointer stays valid only until merchants_ changes, for example through signUp.
SandboxMerchant* SandboxState::merchant(qint64 id) {
    for (SandboxMerchant& merchant : merchants_)
        if (merchant.id == id)
            return &merchant;
    return nullptr;
}

// An unknown merchant gets the same fallback code as a merchant with no currencies.
QString SandboxState::merchantCurrency(qint64 merchantId) const {
    for (const SandboxMerchant& merchant : merchants_)
        if (merchant.id == merchantId)
            return currencyOfSettings(merchant.settings);
    return currencyOfSettings({});
}

// A sale without its own currency code counts in its merchant's currency; batch placement and the
// fixture checks rely on this same rule.
QString SandboxState::saleCurrency(const SandboxSale& sale) const {
    return sale.currencyCode.isEmpty() ? merchantCurrency(sale.merchantId) : sale.currencyCode;
}

SandboxUser* SandboxState::userById(qint64 id) {
    for (SandboxUser& user : users_)
        if (user.userId == id)
            return &user;
    return nullptr;
}

// Compared case-insensitively, and the first match wins when two users share an address in
// different case.
SandboxUser* SandboxState::userByEmail(const QString& email) {
    for (SandboxUser& user : users_)
        if (user.email.compare(email, Qt::CaseInsensitive) == 0)
            return &user;
    return nullptr;
}

// Makes a new merchant and its first user together: the merchant takes one id from the counter and
// the user the next. The returned reference is into users_ and is held only until users_ changes.
SandboxUser& SandboxState::signUp(const QString& email, const QString& password,
                                  const QString& merchantName, const QVariantMap& profile) {
    SandboxUser user;
    user.setPassword(password); // before anything is added: it may throw
    SandboxMerchant merchant;
    merchant.id = nextId();
    merchant.name = merchantName;
    // The settings prepared by loadFixture from the first fixture merchant.
    merchant.settings = signUpSettings_;
    merchant.signedUp = true;
    merchants_ << merchant;
    user.userId = nextId();
    user.merchantId = merchant.id;
    user.email = email;
    user.profile = profile;
    user.signedUp = true;
    users_ << user;
    return users_.last();
}

// A user with a stored hash is checked against it; a fixture user who never set a password is
// checked against the fixture's plain text.
bool SandboxUser::passwordIs(const QString& typed) const {
    return passwordHash.isEmpty() ? SandboxPassword::sameText(fixturePassword, typed)
                                  : SandboxPassword::matches(passwordHash, typed);
}

void SandboxUser::setPassword(const QString& typed) {
    // Clearing the fixture password leaves the hash as the only way passwordIs can match from now
    // on.
    passwordHash = SandboxPassword::hash(typed);
    fixturePassword.clear();
}

// Returns null for an empty or unknown token, and also for a token whose user id matches no user.
SandboxUser* SandboxState::userForToken(const QString& token) {
    const auto it = tokens_.constFind(token);
    if (token.isEmpty() || it == tokens_.constEnd())
        return nullptr;
    return userById(it->userId);
}

SandboxTokenValidation SandboxState::tokenValidation(const QString& token) const {
    // An unknown token gives the validation of a default-constructed Token.
    return tokens_.value(token).validation;
}

void SandboxState::setTokenValidation(const QString& token, SandboxTokenValidation validation) {
    // The check is needed because operator[] would otherwise insert a new token for an unknown
    // string.
    if (tokens_.contains(token))
        tokens_[token].validation = validation;
}

QString SandboxState::issueToken(qint64 userId) {
    // QUuid::Id128 writes 32 hex digits with no braces or dashes; the first 24 of them follow the
    // "tok_" prefix.
    const QString token =
        QStringLiteral("tok_") + QUuid::createUuid().toString(QUuid::Id128).left(24);
    tokens_.insert(token, Token{userId, SandboxTokenValidation::Valid});
    return token;
}

void SandboxState::revokeToken(const QString& token) {
    tokens_.remove(token);
}

// Builds the login answer in layers: the merchant's settings, then the user's profile over them,
// then the fixed keys, which win over both.
QVariantMap SandboxState::sessionAnswer(const SandboxUser& user, const QString& token) {
    QVariantMap answer;
    if (const SandboxMerchant* owner = merchant(user.merchantId))
        answer = owner->settings;
    for (auto it = user.profile.constBegin(); it != user.profile.constEnd(); ++it)
        answer.insert(it.key(), it.value());
    answer.insert(QStringLiteral("userId"), user.userId);
    answer.insert(QStringLiteral("email"), user.email);
    answer.insert(QStringLiteral("token"), token);
    answer.insert(QStringLiteral("success"), QStringLiteral("OK"));
    return answer;
}

std::optional<SandboxReply> SandboxState::checkApiKey(const SandboxRequest& request) const {
    // The key is read only from this header; any key that isKnownApiKey does not accept gets a 403
    // refusal.
    const QString key = QString::fromUtf8(request.header("X-Authentication-ApiKey"));
    if (!isKnownApiKey(key))
        return SandboxReply::failure(403, QStringLiteral("Invalid API key"),
                                     QStringLiteral("INVALID_API_KEY"), 403);
    return std::nullopt;
}

// Returns a ready refusal, or nullopt when the request passes; on success *user, if user is not
// null, points at the token's owner.
std::optional<SandboxReply> SandboxState::checkSession(const SandboxRequest& request,
                                                       SandboxUser** user) {
    if (auto refusal = checkApiKey(request))
        return refusal;
    // A "token" parameter wins over the X-Authentication-Token header.
    QString token = request.param(QStringLiteral("token"));
    if (token.isEmpty())
        token = QString::fromUtf8(request.header("X-Authentication-Token"));
    SandboxUser* owner = userForToken(token);
    if (!owner)
        return SandboxReply::unauthorized();
    const QString userId = request.param(QStringLiteral("userId"));
    // A "userId" parameter is optional, but when given it must be the decimal id of the token's
    // owner.
    if (!userId.isEmpty() && userId != QString::number(owner->userId))
        return SandboxReply::unauthorized(QStringLiteral("The token does not belong to this user"));
    if (user)
        *user = owner;
    return std::nullopt;
}

// The limit is written with two decimals, using the largest amount in cents that SandboxMoney
// defines.
QString SandboxState::notTaken(const QString& field) {
    return QStringLiteral("\"%1\" is no amount the sandbox takes (above zero, whole cents, up "
                          "to %2)")
        .arg(field)
        .arg(SandboxMoney::amount(SandboxMoney::kLargestCents), 0, 'f', 2);
}

// Returns a message when the sale's amount cannot be held exactly in cents or when the refunds
// written in its data give back more than it; nullopt means the sale passes.
std::optional<QString> SandboxState::unkeptAmount(const SandboxSale& sale) {
    const std::optional<qint64> amount = SandboxMoney::keptCents(sale.amount);
    if (!amount)
        return QStringLiteral("\"amount\" is no amount the sandbox keeps exactly");
    const QVariantList refunds = sale.data.value(QStringLiteral("refunds")).toList();
    qint64 total = 0;
    for (qsizetype i = 0; i < refunds.size(); ++i) {
        // A refund gives back something: an amount above zero, as a refund request's.
        const std::optional<qint64> cents =
            SandboxMoney::takenCents(refunds.at(i).toMap().value(QStringLiteral("totalAmount")));
        if (!cents)
            return notTaken(QStringLiteral("refunds[%1].totalAmount").arg(i));
        total += *cents; // each at most the largest: no overflow before the check below
        // Checked after each refund, so the first one that goes past the amount is reported. For
        // example, with an amount of 100.00 and refunds of 60.00 and 50.00, the total reaches
        // 11000 cents at the second and is refused there.
        if (total > *amount)
            return QStringLiteral("\"refunds\" give back %1, more than its \"amount\" %2")
                .arg(SandboxMoney::amount(total), 0, 'f', 2)
                .arg(sale.amount, 0, 'f', 2);
    }
    return std::nullopt;
}

// Shop orders are purchases the merchant made: they are kept in no batch, and merchant-scoped
// lookups skip them.
bool SandboxState::isShopOrder(const SandboxSale& sale) {
    return sale.paymentMethod == QLatin1String("readerOrder");
}

// Removes "securityCode" and masks "cardNumber" in place; returns true when either changed the
// data.
bool SandboxState::dropCardSecrets(QVariantMap& data) {
    bool dropped = data.remove(QStringLiteral("securityCode")) > 0;
    const auto number = data.find(QStringLiteral("cardNumber"));
    if (number != data.end()) {
        // The first six and the last four digits, as the SDK masks a number; a shorter one
        // whole.
        const QString full = number->toString();
        // A number of 13 or more characters keeps its first six and last four, so
        // "1234567890123456" becomes "123456******3456"; anything shorter, including an empty
        // string, becomes "***".
        QString masked = full.size() < 13 ? QStringLiteral("***") : full;
        for (qsizetype i = 6; full.size() >= 13 && i < full.size() - 4; ++i)
            masked[i] = u'*';
        // A number that was already masked comes out unchanged and does not count as dropped.
        dropped = dropped || masked != full;
        *number = masked;
    }
    return dropped;
}

// Takes the sale by value, fills in what it lacks and returns a reference into sales_, held only
// until sales_ changes. Throws std::invalid_argument before changing anything when the amount or
// written refunds fail unkeptAmount.
SandboxSale& SandboxState::addSale(SandboxSale sale) {
    if (const std::optional<QString> unkept = unkeptAmount(sale))
        throw std::invalid_argument(QStringLiteral("a sale's %1").arg(*unkept).toStdString());
    dropCardSecrets(sale.data);
    if (sale.id == 0)
        sale.id = nextId();
    if (!sale.createdAt.isValid())
        sale.createdAt = QDateTime::currentDateTimeUtc();
    // A reader bought in the shop is the merchant's purchase, not a sale: it is in no batch. A
    // sale written closed is of a closed batch, never counted in the open one.
    if (isShopOrder(sale))
        sale.batchId = 0;
    else if (!settleWrittenClosed(sale) && sale.batchId == 0)
        sale.batchId = openBatch(sale.merchantId, sale.currencyCode).id;
    sales_ << sale;
    return sales_.last();
}

SandboxSale* SandboxState::sale(qint64 id) {
    for (SandboxSale& sale : sales_)
        if (sale.id == id)
            return &sale;
    return nullptr;
}

// Scoped to the user's merchant: another merchant's sale, or a shop order, is reported as not
// found.
SandboxSale* SandboxState::sale(const SandboxUser& user, qint64 id) {
    for (SandboxSale& sale : sales_)
        if (sale.id == id && sale.merchantId == user.merchantId && !isShopOrder(sale))
            return &sale;
    return nullptr;
}

SandboxSale* SandboxState::saleByReference(const SandboxUser& user, const QString& reference) {
    for (SandboxSale& sale : sales_)
        if (!reference.isEmpty() && sale.reference == reference &&
            sale.merchantId == user.merchantId && !isShopOrder(sale))
            return &sale;
    return nullptr;
}

SandboxSale* SandboxState::requestedSale(const SandboxRequest& request, const SandboxUser& user,
                                         const QString& field) {
    bool ok = false;
    // The field must be a whole number once blanks are trimmed; otherwise the result is null, as
    // for an unknown sale.
    const qint64 id = request.field(field).trimmed().toLongLong(&ok);
    return ok ? sale(user, id) : nullptr;
}

SandboxRefund& SandboxState::addRefund(SandboxRefund refund) {
    // Throws before anything is changed when the amount is not above zero or not in whole cents.
    if (!SandboxMoney::takenCents(refund.amount))
        throw std::invalid_argument("a refund's amount is no amount the sandbox takes");
    if (refund.id == 0)
        refund.id = nextId();
    if (!refund.createdAt.isValid())
        refund.createdAt = afterClosingOf(refund.saleId);
    if (refund.status == QLatin1String("approved") && !refund.approvedAt.isValid())
        refund.approvedAt = refund.createdAt;
    refunds_ << refund;
    return refunds_.last();
}

SandboxRefund* SandboxState::refund(qint64 id) {
    for (SandboxRefund& refund : refunds_)
        if (refund.id == id)
            return &refund;
    return nullptr;
}

// Returns a Spanish message for the client when the refund cannot be approved, or nullopt after
// marking it approved and updating the sale's status.
std::optional<QString> SandboxState::approveRefund(SandboxRefund& refund) {
    SandboxSale* refunded = sale(refund.saleId);
    if (!refunded || isUndone(*refunded))
        return QStringLiteral("La venta fue anulada o revertida: no queda nada por devolver");
    // Counts every approved refund of the sale, with no time limit.
    const qint64 remaining = remainingCents(*refunded);
    const qint64 cents = SandboxMoney::centsOfKept(refund.amount);
    if (cents > remaining)
        return QStringLiteral("La devolución supera lo que queda por devolver de la venta (%1)")
            .arg(SandboxMoney::amount(remaining), 0, 'f', 2);
    refund.status = QStringLiteral("approved");
    refund.approvedAt = afterClosingOf(refund.saleId);
    // For example, on a sale of 100.00 already refunded 30.00, a refund of 70.00 leaves it
    // "refunded" and one of 20.00 leaves it "partially_refunded".
    refunded->status =
        cents == remaining ? QStringLiteral("refunded") : QStringLiteral("partially_refunded");
    return std::nullopt;
}

// The checks run in this order, so a sale with live refunds is refused for those before its status
// or batch is looked at.
std::optional<QString> SandboxState::reverseReportedSale(SandboxSale& sale) {
    for (const SandboxRefund& refund : refunds_)
        if (refund.saleId == sale.id && refund.status != QLatin1String("reversed"))
            return QStringLiteral("La operación tiene devoluciones: no puede revertirse");
    if (sale.status != QLatin1String("approved") || refundedCents(sale) > 0 ||
        sale.data.value(QStringLiteral("canceled")).toBool())
        return QStringLiteral("La operación ya fue devuelta o anulada: no puede revertirse");
    if (inClosedBatch(sale))
        return QStringLiteral("La operación es de un lote cerrado: no puede revertirse");
    sale.status = QStringLiteral("reversed");
    return std::nullopt;
}

// A refund of a sale in a closed batch can be reversed only when it was approved after that batch
// closed; when the batch is missing or has no closing time, the reversal is refused.
std::optional<QString> SandboxState::reverseReportedRefund(SandboxRefund& refund) {
    SandboxSale* refunded = sale(refund.saleId);
    if (!refunded)
        return QStringLiteral("La operación no existe");
    const SandboxBatch* own = batch(refunded->batchId);
    if (inClosedBatch(*refunded) &&
        (!own || !own->closedAt.isValid() || refund.approvedAt <= own->closedAt))
        return QStringLiteral("La devolución es de un lote cerrado: no puede revertirse");
    refund.status = QStringLiteral("reversed");
    // Clearing approvedAt takes the refund out of any closed figures; the sale's status is then
    // worked out again from what remains.
    refund.approvedAt = QDateTime();
    const qint64 remaining = remainingCents(*refunded);
    // For example, a 100.00 sale with one other approved refund of 30.00 has 7000 cents left, so
    // it becomes "partially_refunded"; with no other refund it goes back to "approved".
    refunded->status = remaining == SandboxMoney::centsOfKept(refunded->amount)
                           ? QStringLiteral("approved")
                       : remaining > 0 ? QStringLiteral("partially_refunded")
                                       : QStringLiteral("refunded");
    return std::nullopt;
}

// Gives now, unless the sale sits in a closed batch whose closing time is now or later, in which
// case one millisecond after that closing, so the new record falls after it.
QDateTime SandboxState::afterClosingOf(qint64 saleId) const {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const SandboxSale& sale : sales_) {
        if (sale.id != saleId)
            continue;
        const SandboxBatch* closed = batch(sale.batchId);
        if (closed && !closed->open && closed->closedAt.isValid() && now <= closed->closedAt)
            return closed->closedAt.addMSecs(1);
    }
    return now;
}

// Returns the merchant's open batch for the currency, or the merchant's own currency when the code
// is empty, making one with a new id if none exists. The reference is into batches_, so making a
// batch can invalidate references taken before.
SandboxBatch& SandboxState::openBatch(qint64 merchantId, const QString& currencyCode) {
    const QString currency = currencyCode.isEmpty() ? merchantCurrency(merchantId) : currencyCode;
    for (SandboxBatch& batch : batches_)
        if (batch.merchantId == merchantId && batch.open && batch.currencyCode == currency)
            return batch;
    SandboxBatch batch;
    batch.id = nextId();
    batch.merchantId = merchantId;
    batch.currencyCode = currency;
    batch.openedAt = QDateTime::currentDateTimeUtc();
    batches_ << batch;
    return batches_.last();
}

QList<SandboxBatch> SandboxState::openBatches(qint64 merchantId) {
    // Copied, so the loop below does not depend on a reference into batches_; the merchant's
    // own-currency open batch always exists after this call and comes first in the list.
    const SandboxBatch own = openBatch(merchantId);
    QList<SandboxBatch> found{own};
    for (const SandboxBatch& batch : batches_)
        if (batch.merchantId == merchantId && batch.open && batch.id != own.id)
            found << batch;
    return found;
}

// Makes a batch that is closed from the start, opened and closed at the same moment; the caller
// may move openedAt.
SandboxBatch& SandboxState::closedBatch(qint64 merchantId, const QString& currencyCode,
                                        const QDateTime& closedAt) {
    SandboxBatch batch;
    batch.id = nextId();
    batch.merchantId = merchantId;
    batch.currencyCode = currencyCode;
    batch.open = false;
    batch.openedAt = closedAt;
    batch.closedAt = closedAt;
    batches_ << batch;
    return batches_.last();
}

// Returns true when the sale was put into a new closed batch: it must carry "isClose", not be a
// shop order, and have either no batch or an open one. A batchId naming an unknown or closed batch
// is left alone and returns false.
bool SandboxState::settleWrittenClosed(SandboxSale& sale) {
    const SandboxBatch* own = batch(sale.batchId);
    if (isShopOrder(sale) || !sale.data.value(QStringLiteral("isClose")).toBool() ||
        (sale.batchId != 0 && !(own && own->open)))
        return false;
    // The new batch closes at the sale's own time when it has one, so the sale falls within it.
    const QDateTime closedAt =
        sale.createdAt.isValid() ? sale.createdAt : QDateTime::currentDateTimeUtc();
    sale.batchId = closedBatch(sale.merchantId, saleCurrency(sale), closedAt).id;
    return true;
}

// Puts each sale into a batch of its own currency and returns "sale in batch" lines for the sales
// it moved. Batches without a currency first take the merchant's own when any of their sales uses
// it or they have none, else the currency of their first sale.
QStringList SandboxState::partCurrencies() {
    for (SandboxBatch& batch : batches_) {
        if (!batch.currencyCode.isEmpty())
            continue;
        const QString own = merchantCurrency(batch.merchantId);
        QString first;
        bool anyOwn = false;
        for (const SandboxSale& sale : sales_) {
            if (sale.batchId != batch.id)
                continue;
            const QString currency = saleCurrency(sale);
            first = first.isEmpty() ? currency : first;
            anyOwn = anyOwn || currency == own;
        }
        batch.currencyCode = anyOwn || first.isEmpty() ? own : first;
    }
    QStringList moved;
    QHash<QPair<qint64, QString>, qint64> parts; // a closed batch's batch in another currency
    for (SandboxSale& sale : sales_) {
        const SandboxBatch* held = batch(sale.batchId);
        const QString currency = saleCurrency(sale);
        if (!held || held->currencyCode == currency)
            continue;
        // Copied: a batch made below may move the one held.
        const SandboxBatch from = *held;
        if (from.open) {
            sale.batchId = openBatch(sale.merchantId, currency).id;
        } else {
            // One companion batch per closed batch and foreign currency: for example, two sales in
            // currency B held by a closed batch in A both move to the same new closed batch, which
            // keeps the original's opening and closing times.
            qint64& part = parts[qMakePair(from.id, currency)];
            if (part == 0) {
                SandboxBatch& made = closedBatch(from.merchantId, currency, from.closedAt);
                made.openedAt = from.openedAt;
                part = made.id;
            }
            sale.batchId = part;
        }
        moved << QStringLiteral("%1 in %2").arg(sale.id).arg(sale.batchId);
    }
    return moved;
}

const SandboxBatch* SandboxState::batch(qint64 id) const {
    for (const SandboxBatch& batch : batches_)
        if (batch.id == id)
            return &batch;
    return nullptr;
}

QList<SandboxBatch> SandboxState::batches(qint64 merchantId) const {
    QList<SandboxBatch> found;
    for (const SandboxBatch& batch : batches_)
        if (batch.merchantId == merchantId)
            found << batch;
    return found;
}

// A batchId of 0 closes every open batch of the merchant; otherwise only that one, if it is open
// and the merchant's. Returns copies of the batches as they closed.
QList<SandboxBatch> SandboxState::closeBatch(qint64 merchantId, qint64 batchId) {
    QList<SandboxBatch> closed;
    QSet<qint64> closedIds;
    for (SandboxBatch& batch : batches_) {
        if (batch.merchantId != merchantId || !batch.open || (batchId != 0 && batch.id != batchId))
            continue;
        batch.open = false;
        batch.closedAt = QDateTime::currentDateTimeUtc();
        closed << batch;
        closedIds.insert(batch.id);
    }
    // A card read whose report has not come is not settled yet: it goes on to the next batch,
    // where its report counts it or not, and leaves the closed one as it closed.
    for (SandboxSale& sale : sales_)
        if (closedIds.contains(sale.batchId) && isPending(sale)) {
            const QString currency = batch(sale.batchId)->currencyCode;
            sale.batchId = openBatch(merchantId, currency).id;
        }
    return closed;
}

QVariantMap SandboxState::batchEntry(const SandboxBatch& batch) const {
    // Sums in cents, which add up exactly where doubles would not; a sum beyond 64 bits is no
    // figure at all (JSON null) rather than a wrong one.
    struct Sum {
        qint64 cents = 0;
        bool beyond = false;
        // Once an addition overflows, the sum stays marked beyond and is written as JSON null.
        void add(qint64 more) { beyond = beyond || qAddOverflow(cents, more, &cents); }
        QVariant written() const { // as "%.2f" writes it
            if (beyond)
                return QVariant::fromValue(nullptr);
            // The magnitude is taken in unsigned arithmetic so even the most negative value
            // converts without overflow; for example -1234 is written "-12.34" and 5 is written
            // "0.05".
            const quint64 size = cents < 0 ? 0 - quint64(cents) : quint64(cents);
            return QString::asprintf("%s%llu.%02llu", cents < 0 ? "-" : "", size / 100, size % 100);
        }
    };
    Sum total;
    int operations = 0;
    QMap<QString, QPair<Sum, int>> byMethod;
    // What was charged and kept: a sale still pending or undone whole (voided, reversed) is
    // out, one refunded counts for what remains of it after its approved refunds, and one
    // refunded whole is out. A shop order is in no batch. A closed batch keeps the figures it
    // closed with: voids and refunds approved after its closing do not change them.
    const QDateTime until = batch.open ? QDateTime() : batch.closedAt;
    for (const SandboxSale& sale : sales_) {
        // A voided or reversed sale stays in a closed batch's figures when its void was recorded
        // after that batch closed.
        if (sale.batchId != batch.id || isShopOrder(sale) || isPending(sale) ||
            (isUndone(sale) && !voidedAfter(sale, until)))
            continue;
        const qint64 cents = remainingCents(sale, until);
        // A sale refunded whole leaves zero and is neither summed nor counted as an operation.
        if (cents <= 0)
            continue;
        total.add(cents);
        ++operations;
        // QMap keeps the payment methods sorted by name, so "paymentMethods" comes out in that
        // order.
        auto& slot = byMethod[sale.paymentMethod];
        slot.first.add(cents);
        slot.second += 1;
    }
    QVariantList methods;
    for (auto it = byMethod.constBegin(); it != byMethod.constEnd(); ++it)
        methods << QVariantMap{{QStringLiteral("paymentMethod"), it.key()},
                               {QStringLiteral("amount"), it->first.written()},
                               {QStringLiteral("operations"), it->second}};
    const QVariantMap sdk{
        {QStringLiteral("batchId"), QString::number(batch.id)},
        {QStringLiteral("status"), batch.open ? QStringLiteral("open") : QStringLiteral("closed")},
        {QStringLiteral("openedAt"), batch.openedAt.toString(Qt::ISODate)},
        {QStringLiteral("closedAt"), batch.closedAt.isValid()
                                         ? QVariant(batch.closedAt.toString(Qt::ISODate))
                                         : QVariant::fromValue(nullptr)},
        {QStringLiteral("currencyCode"),
         batch.currencyCode.isEmpty() ? merchantCurrency(batch.merchantId) : batch.currencyCode},
        {QStringLiteral("totalAmount"), total.written()},
        {QStringLiteral("operations"), operations},
        {QStringLiteral("paymentMethods"), methods},
    };
    // The same fields appear at the top level and again under "sdk".
    QVariantMap entry = sdk;
    entry.insert(QStringLiteral("sdk"), sdk);
    return entry;
}

// Throws std::invalid_argument when a written amount cannot be counted in cents or when the total
// overflows 64 bits.
qint64 SandboxState::refundedCents(const SandboxSale& sale, const QDateTime& until) const {
    // The refunds a test or a fixture wrote into the sale's own data, counted to the cent, then
    // those made here. A record changed past addSale into one that cannot be counted is refused
    // with std::invalid_argument, which the server answers with an error naming it.
    qint64 total = 0;
    const auto add = [&total, &sale](qint64 cents) {
        if (qAddOverflow(total, cents, &total))
            throw std::invalid_argument(QStringLiteral("the refunds of sale %1 cannot be counted")
                                            .arg(sale.id)
                                            .toStdString());
    };
    const QVariantList recorded = sale.data.value(QStringLiteral("refunds")).toList();
    for (qsizetype i = 0; i < recorded.size(); ++i) {
        const QVariant amount = recorded.at(i).toMap().value(QStringLiteral("totalAmount"));
        // A written refund without "totalAmount" is skipped rather than refused.
        if (!amount.isValid())
            continue;
        const std::optional<qint64> cents = SandboxMoney::countedCents(amount);
        if (!cents)
            throw std::invalid_argument(
                QStringLiteral("sale %1: refunds[%2].totalAmount cannot be counted in cents")
                    .arg(sale.id)
                    .arg(i)
                    .toStdString());
        add(*cents);
    }
    for (const SandboxRefund& refund : refunds_)
        if (refund.saleId == sale.id && !refund.isVoid &&
            refund.status == QLatin1String("approved") &&
            (!until.isValid() || !refund.approvedAt.isValid() || refund.approvedAt <= until))
            add(SandboxMoney::centsOfKept(refund.amount));
    return total;
}

// The result can be negative when refunds go past the amount; batchEntry leaves such a sale out
// and standing offers no refund for it.
qint64 SandboxState::remainingCents(const SandboxSale& sale, const QDateTime& until) const {
    qint64 remaining = 0;
    if (qSubOverflow(SandboxMoney::centsOfKept(sale.amount), refundedCents(sale, until),
                     &remaining))
        throw std::invalid_argument(
            QStringLiteral("what remains of sale %1 cannot be counted").arg(sale.id).toStdString());
    return remaining;
}

// True only for a time limit and a void record of the sale made after it; an open batch, which has
// no limit, never counts a voided sale back in.
bool SandboxState::voidedAfter(const SandboxSale& sale, const QDateTime& until) const {
    if (!until.isValid())
        return false;
    for (const SandboxRefund& refund : refunds_)
        if (refund.saleId == sale.id && refund.isVoid && refund.createdAt.isValid() &&
            refund.createdAt > until)
            return true;
    return false;
}

bool SandboxState::inClosedBatch(const SandboxSale& sale) const {
    const SandboxBatch* own = batch(sale.batchId);
    // A sale counts as closed when its batch is closed or when its data carries "isClose", even
    // while its batch is open.
    return (own && !own->open) || sale.data.value(QStringLiteral("isClose")).toBool();
}

// Either status, or a "canceled" flag written in the sale's data, counts as undone whole.
bool SandboxState::isUndone(const SandboxSale& sale) {
    return sale.status == QLatin1String("voided") || sale.status == QLatin1String("reversed") ||
           sale.data.value(QStringLiteral("canceled")).toBool();
}

bool SandboxState::isPending(const SandboxSale& sale) {
    return sale.status == QLatin1String("pending");
}

// Builds the sale's state for the client: whether it is closed or undone, its refunds so far, and
// whether it may still be voided or refunded.
QVariantMap SandboxState::standing(const SandboxSale& sale) const {
    const bool canceled = isUndone(sale);
    // A sale undone whole is closed whatever its batch: a refund of it is told it was undone
    // already, card or cash, as for a sale of a closed batch.
    const bool closed = inClosedBatch(sale) || canceled;
    // Refunds a test wrote into the sale's own data come first, then those approved here.
    QVariantList refunds = sale.data.value(QStringLiteral("refunds")).toList();
    for (const SandboxRefund& refund : refunds_)
        if (refund.saleId == sale.id && !refund.isVoid &&
            refund.status == QLatin1String("approved"))
            refunds << QVariantMap{{QStringLiteral("refundId"), refund.id},
                                   {QStringLiteral("totalAmount"), refund.amount}};
    const bool approved = !canceled && sale.status == QLatin1String("approved");
    const bool refundable =
        !canceled && (approved || sale.status == QLatin1String("partially_refunded"));
    // A card sale is voided while its batch is open and refunded once it is closed; cash is
    // voided either way.
    const bool cash = sale.paymentMethod == QLatin1String("cash");
    return {{QStringLiteral("isClose"), closed},
            {QStringLiteral("canceled"), canceled},
            {QStringLiteral("canAnnulate"), approved && refunds.isEmpty() && (!closed || cash)},
            {QStringLiteral("canRefund"), refundable && closed && remainingCents(sale) > 0},
            {QStringLiteral("hasRefund"), !refunds.isEmpty()},
            {QStringLiteral("refunds"), refunds}};
}
