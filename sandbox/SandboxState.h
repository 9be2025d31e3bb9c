#pragma once

#include "sandbox/SandboxMoney.h"
#include "sandbox/SandboxReply.h"
#include "sandbox/SandboxRequest.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// How the back end answers the validation of one token.
enum class SandboxTokenValidation {
    Valid,         // "success": "OK" with the session answer
    Refused,       // a refusal envelope
    ForcedUpdate,  // "success": "OK" with "minSDKVersion", "updateMessage", "urlAppStoreIOS"
    UpdateVersion, // {"error": "update_version", "response": {"code", "message", "url"}}
};

struct SandboxMerchant {
    qint64 id = 0;
    QString name;
    QVariantMap settings;  // the settings keys of the session answer
    bool signedUp = false; // made by a sign-up, not the fixture: kept with the records
};

struct SandboxUser {
    qint64 userId = 0;
    qint64 merchantId = 0;
    QString email;
    // The password as a back end keeps it (SandboxPassword), never as typed; empty for a user of
    // the fixture until a new one is set.
    QString passwordHash;
    // A fixture user's password as the fixture documents it, until a new one is set; never
    // written to the records.
    QString fixturePassword;
    QString pin;
    QVariantMap profile;   // the user keys of the session answer
    bool signedUp = false; // made by a sign-up, not the fixture: kept with the records

    // Whether `typed` is the user's password, compared in constant time.
    bool passwordIs(const QString& typed) const;
    // Keeps the new password hashed (SandboxPassword::hash, which may throw).
    void setPassword(const QString& typed);
};

struct SandboxSale {
    qint64 id = 0;
    qint64 merchantId = 0;
    qint64 userId = 0;
    qint64 batchId = 0;
    double amount = 0;
    QString currencyCode;
    QString reference;
    // "cash", "card", ...; "readerOrder" for a reader bought in the shop, which has no amount (0)
    QString paymentMethod;
    // "pending" (a card read awaiting its completion), "approved", "partially_refunded",
    // "refunded", "voided", "reversed"
    QString status;
    QDateTime createdAt;
    QVariantMap data; // whatever else the route keeps
};

struct SandboxRefund {
    qint64 id = 0;
    qint64 saleId = 0;
    double amount = 0;
    bool isVoid = false; // a void gives the whole sale back; a refund the amount it names
    // "pending" (a card read awaiting its report), "approved", "reversed" (its report said it
    // failed). Only an approved one gives anything back.
    QString status = QStringLiteral("approved");
    QDateTime createdAt;
    // When it was approved: at its registration, or at the report that accepted a card read's.
    QDateTime approvedAt;
    QVariantMap data;
};

struct SandboxBatch {
    qint64 id = 0;
    qint64 merchantId = 0;
    // The currency of its sales: a batch holds one currency's, and its figures are of that one.
    QString currencyCode;
    bool open = true;
    QDateTime openedAt;
    QDateTime closedAt;
};

// The back end's data: merchants, users and tokens from a JSON fixture, and the sales, refunds
// and batches made while it runs. Lives on the server's thread; routes get it by reference.
class SandboxState {
public:
    SandboxState(); // loads the built-in fixture

    // Replaces everything with the fixture's data: merchants, users, tokens, earlier sales and
    // the closed batches ("batches": "id", "merchantId", optional "openedAt" and "closedAt")
    // whose sales name them ("batchId"), each in the currency of its sales (its merchant's when
    // it has none). On a malformed fixture, or a batch of sales in two currencies, nothing
    // changes and false is answered.
    bool loadFixture(const QByteArray& json, QString* error = nullptr);
    static QByteArray defaultFixture();

    QString defaultApiKey() const { return defaultApiKey_; }
    QString defaultToken() const { return defaultToken_; }
    bool isKnownApiKey(const QString& key) const { return apiKeys_.contains(key); }
    void addApiKey(const QString& key) { apiKeys_ << key; }

    QList<SandboxMerchant>& merchants() { return merchants_; }
    QList<SandboxUser>& users() { return users_; }
    SandboxMerchant* merchant(qint64 id);
    // The merchant's own currency: the first of its settings' "currencies", else "484".
    QString merchantCurrency(qint64 merchantId) const;
    // The sale's currency, or its merchant's when it names none.
    QString saleCurrency(const SandboxSale& sale) const;
    SandboxUser* userById(qint64 id);
    SandboxUser* userByEmail(const QString& email); // case-insensitive
    // A sign-up: a new user with a merchant of its own, named `merchantName`, whose settings
    // are the fixture's first merchant's without what names or counts that merchant. The
    // password is kept hashed.
    SandboxUser& signUp(const QString& email, const QString& password, const QString& merchantName,
                        const QVariantMap& profile);

    // Tokens.
    SandboxUser* userForToken(const QString& token);
    SandboxTokenValidation tokenValidation(const QString& token) const;
    void setTokenValidation(const QString& token, SandboxTokenValidation validation);
    QString issueToken(qint64 userId); // a new valid token
    void revokeToken(const QString& token);

    // The texts of the forced-update answers.
    QVariantMap updateInfo() const { return updateInfo_; }

    // The login and token-validation answer: the user's keys, the merchant's settings, "token",
    // "userId" and "success": "OK".
    QVariantMap sessionAnswer(const SandboxUser& user, const QString& token);

    // Guards for routes: an answer when the request must be refused, nothing when it may go on.
    std::optional<SandboxReply> checkApiKey(const SandboxRequest& request) const;
    // API key, then the session token (form field or query item "token", else the header
    // "X-Authentication-Token") and, when sent, the matching "userId".
    std::optional<SandboxReply> checkSession(const SandboxRequest& request,
                                             SandboxUser** user = nullptr);

    // Sales, refunds and batches.
    qint64 nextId() { return nextId_++; }
    // The id the next record will get, left for it.
    qint64 upcomingId() const { return nextId_; }
    // Gives the sale an id and puts it in the open batch of its currency (a shop order in none;
    // one written closed, "isClose" in its data, in a closed batch of its own unless it names a
    // closed one: settleWrittenClosed), keeping no card secrets in its data (dropCardSecrets). A
    // sale whose figures do not add up (unkeptAmount) is refused with std::invalid_argument.
    SandboxSale& addSale(SandboxSale sale);
    // The first of the sale's figures the sandbox cannot account for, named and said why: its
    // "amount" when it is not kept exactly, a refund its record holds
    // ("refunds[0].totalAmount") that is no amount the sandbox takes (notTaken), or those
    // refunds when they give back more than the sale; none when all add up.
    static std::optional<QString> unkeptAmount(const SandboxSale& sale);
    // "\"field\" is no amount the sandbox takes (above zero, whole cents, up to ...)".
    static QString notTaken(const QString& field);
    // A reader bought in the shop ("readerOrder"): the merchant's purchase, in no batch and
    // none of the merchant's sales.
    static bool isShopOrder(const SandboxSale& sale);
    // Voided or reversed (or written "canceled" by a fixture or a test).
    static bool isUndone(const SandboxSale& sale);
    // A card read whose report has not accepted it yet: charged nowhere until it does.
    static bool isPending(const SandboxSale& sale);
    // What a back end keeps of a card after an order: the number masked but for its first six
    // and last four digits, no security code. True when the data held more.
    static bool dropCardSecrets(QVariantMap& data);
    QList<SandboxSale>& sales() { return sales_; }
    SandboxSale* sale(qint64 id); // a shop order too
    // The sale of the user's merchant with that id, reference, or id in a request's field; none
    // for another merchant's sale or a shop order.
    SandboxSale* sale(const SandboxUser& user, qint64 id);
    SandboxSale* saleByReference(const SandboxUser& user, const QString& reference);
    SandboxSale* requestedSale(const SandboxRequest& request, const SandboxUser& user,
                               const QString& field);
    // Refused as addSale for such an amount. An approved one is approved when it is made.
    SandboxRefund& addRefund(SandboxRefund refund);
    QList<SandboxRefund>& refunds() { return refunds_; }
    SandboxRefund* refund(qint64 id);
    // Approves a pending refund, as its accepted report does, when it still fits what remains of
    // its sale, and gives the sale its status; otherwise it stays pending and why is answered.
    std::optional<QString> approveRefund(SandboxRefund& refund);
    // Reverses a card sale its report approved, as the card's reversal does: nothing of it was
    // charged. Refused, with why, once something stands on it (a refund or void, pending ones
    // too) or its batch has closed with it.
    std::optional<QString> reverseReportedSale(SandboxSale& sale);
    // Reverses a card refund its report approved: what it gave back remains of its sale again.
    // Refused, with why, once the sale's batch has closed with it counted.
    std::optional<QString> reverseReportedRefund(SandboxRefund& refund);
    // The merchant's open batch in the currency (its own for none), made when there is none.
    SandboxBatch& openBatch(qint64 merchantId, const QString& currencyCode = {});
    // Every open batch of the merchant, that of its own currency first (made when there is none).
    QList<SandboxBatch> openBatches(qint64 merchantId);
    const SandboxBatch* batch(qint64 id) const;
    QList<SandboxBatch> batches(qint64 merchantId) const;
    // Closes one open batch, or every open batch (each currency's) for id 0; answers the batches
    // it closed. A card sale still "pending" (its report not come) is not settled by the
    // closing: it goes on to the merchant's open batch of its currency.
    QList<SandboxBatch> closeBatch(qint64 merchantId, qint64 batchId);
    // A batch as the batch answers list it: its currency and figures, and the same under "sdk".
    // They count what was charged and kept: a sale pending, voided or reversed is out, one
    // refunded counts for what remains of it after its approved refunds, one refunded whole is
    // out. A closed batch's are those it closed with, whatever its sales went through afterwards.
    QVariantMap batchEntry(const SandboxBatch& batch) const;
    // The sale's batch is closed (or the sale's own "isClose" says so, as a fixture writes it).
    bool inClosedBatch(const SandboxSale& sale) const;

    // Where a sale stands, as the operation lookup answers it: "isClose" (its batch is closed,
    // or it is voided or reversed), "canceled" (voided or reversed), "canAnnulate", "canRefund",
    // "hasRefund" and "refunds" (each approved refund's "refundId" and "totalAmount"). A sale's
    // own "isClose", "canceled" or "refunds" (as a fixture or a test writes them) count as well.
    QVariantMap standing(const SandboxSale& sale) const;
    // Its approved refunds, voids left out; with a valid `until`, only those approved by then
    // (the refunds a fixture writes into the sale's own data have no time and always count).
    qint64 refundedCents(const SandboxSale& sale, const QDateTime& until = {}) const;
    qint64 remainingCents(const SandboxSale& sale, const QDateTime& until = {}) const;
    // A void of the sale was made after `until` (none for an invalid `until`).
    bool voidedAfter(const SandboxSale& sale, const QDateTime& until) const;

    // The records a request may change: sales, refunds, batches, the next id and the merchants
    // and users of sign-ups (their passwords hashed, "passwordHash"), as one JSON object, and
    // the same read back over the fixture's merchants, users and tokens. On a malformed text
    // nothing changes and false is answered. `cleaned` tells whether the text held what the
    // sandbox keeps no more (card secrets, a shop order in a batch, a password as typed, which
    // is read hashed, a sale written closed in the open batch, which gets a closed batch of its
    // own, as addSale gives it, sales of two currencies in one batch, which are parted
    // (partCurrencies), each saying so on the log), so that the records written back differ from
    // it. A batch written without its currency (an earlier run's) is in that of its sales; a
    // refund written without its status (an earlier run's) is approved.
    QByteArray recordsJson() const;
    bool loadRecords(const QByteArray& json, QString* error = nullptr, bool* cleaned = nullptr);

private:
    // Now, or just after the closing of the sale's batch when now is not later: what is approved
    // after a closing is left out of the closed batch's figures, even within its millisecond.
    QDateTime afterClosingOf(qint64 saleId) const;
    // A new batch of the merchant's in the currency, closed at closedAt, as a sale written closed
    // is put in.
    SandboxBatch& closedBatch(qint64 merchantId, const QString& currencyCode,
                              const QDateTime& closedAt);
    // A sale written closed ("isClose" in its data, as a fixture writes it) in no batch or in an
    // open one, a shop order aside, gets a closed batch of its own, closed when the sale was
    // made (else now); true when it did.
    bool settleWrittenClosed(SandboxSale& sale);
    // Gives each batch without a currency that of its sales (its merchant's when it has none or
    // one of them is in it, else its first sale's), then puts each sale of another currency than
    // its batch's in a batch of its own currency: an open batch's in the merchant's open batch of
    // it, a closed batch's in a closed batch of the same times, one for each currency. Answers
    // "SALE in BATCH" for each sale it moved.
    QStringList partCurrencies();

    QString defaultApiKey_;
    QString defaultToken_;
    QStringList apiKeys_;
    QVariantMap updateInfo_;
    QVariantMap signUpSettings_; // a signed-up merchant's first settings
    QList<SandboxMerchant> merchants_;
    QList<SandboxUser> users_;
    struct Token {
        qint64 userId = 0;
        SandboxTokenValidation validation = SandboxTokenValidation::Valid;
    };
    QHash<QString, Token> tokens_;
    QList<SandboxSale> sales_;
    QList<SandboxRefund> refunds_;
    QList<SandboxBatch> batches_;
    qint64 nextId_ = 1000;
};
