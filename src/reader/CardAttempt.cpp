/*
 * Sends a card operation's final status to the back end, and settles an operation whose completed
 * status got no reply by sending a "0" reversal and, if that is not accepted, looking the
 * operation up. report() checks owesReport() and marks the attempt reported before send() runs, so
 * any later call returns false. send(), settle() and lookUp() are static and capture the shared
 * pointer, so the attempt outlives each request until its reply is handled. Each reply handler
 * runs inside a Session::Scope of the credentials' session and ends that session on an expiry
 * reply. Callbacks queued by whenAnswered() run once, with the standing, when the completed status
 * is answered or settled.
 */
#include "reader/CardAttempt.h"

#include "api/APIController.h"
#include "api/APIControllerDelegate.h"
#include "api/FunctionCode.h"
#include "model/Sale.h"
#include "platform/core/Logging.h"
#include "platform/core/ShownOutcome.h"
#include "platform/core/Values.h"
#include "session/Session.h"
#include "session/User.h"
#include "texts/Language.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A reply saying the session has expired (401 or 403).
bool isSessionExpiry(const QByteArray& reply) {
    // The reply is parsed by answerOf first, so a reply that is not a JSON object reaches the
    // check as an empty map.
    return APIController::isSessionExpiry(CardAttempt::answerOf(reply));
}

// The back end's acceptance of a completed status, as the card's road reads it: a chip's in any
// case, the others' exactly "OK".
bool confirms(CardAttempt::Entry entry, const std::optional<QByteArray>& reply) {
    // A lost answer never confirms.
    if (!reply)
        return false;
    const QString success =
        CardAttempt::answerOf(*reply).value(QStringLiteral("success")).toString();
    // Only a chip read ignores case: a "success" of "ok" confirms a chip but not a contactless or
    // swiped read.
    return entry == CardAttempt::Entry::Chip ? success.toUpper() == QLatin1String("OK")
                                             : success == QLatin1String("OK");
}

} // namespace

CardAttempt::Credentials CardAttempt::Credentials::ofSession() {
    const User& user = User::instance();
    // The user and live session are read once, when the attempt is made, so its later reports go
    // out under that merchant.
    return Credentials{user.userId(), user.token(), Session::live()};
}

CardAttempt::CardAttempt(Entry entry, TrxType trxType, Credentials credentials,
                         std::optional<qint64> refunded)
    : entry_(entry)
    , trxType_(trxType)
    , credentials_(std::move(credentials))
    , refunded_(refunded) {}

std::shared_ptr<CardAttempt> CardAttempt::ofSale(Entry entry, const Sale* sale) {
    std::optional<qint64> refunded;
    bool numeric = false;
    // With no sale, id is 0 and numeric stays false, so the short-circuit keeps sale from being
    // dereferenced; for a refund of sale "123", refunded becomes 123, while "" or "abc" leaves it
    // empty and the look-up falls back to the accepted id.
    if (const qint64 id = sale ? sale->refundedOperationId().toLongLong(&numeric) : 0;
        numeric && sale->trxType() == TrxType::Refund)
        refunded = id;
    return std::make_shared<CardAttempt>(entry, sale ? sale->trxType() : TrxType::Sale,
                                         Credentials::ofSession(), refunded);
}

bool CardAttempt::owesReport() const {
    // A sale or refund read from a card is final at the back end only once its report is
    // accepted; a void is final at its registration.
    return acceptedId_ && !reported_ && trxType_ != TrxType::Annulment;
}

void CardAttempt::accept(std::optional<qint64> id) {
    // No id clears an earlier one, so owesReport() turns false and report() then sends nothing.
    acceptedId_ = id;
}

void CardAttempt::whenAnswered(std::function<void(Standing standing)> then) {
    // Outside a pending completed status, or given an empty function, the callback is dropped and
    // never called.
    if (confirmationOut_ && then)
        answered_.push_back(std::move(then));
}

bool CardAttempt::report(bool completed, const std::optional<QVariantMap>& emvTags,
                         Completion completion, QObject* context) {
    if (!owesReport())
        return false;
    // Set before sending, so a second report, even one made from inside the completion, is
    // refused.
    reported_ = true;
    // A "0" report leaves nothing pending, so whenAnswered() callbacks are dropped after it.
    confirmationOut_ = completed;
    // watched tells "no context given" (always call) from "context destroyed" (the QPointer is
    // then null and the completion is skipped).
    send(shared_from_this(), completed, emvTags, std::move(completion), context,
         context != nullptr);
    return true;
}

void CardAttempt::send(const std::shared_ptr<CardAttempt>& self, bool completed,
                       const std::optional<QVariantMap>& emvTags, Completion completion,
                       QPointer<QObject> context, bool watched) {
    // Dereferencing is valid here because report() only sends once owesReport() has seen an
    // accepted id.
    const QString id = QString::number(*self->acceptedId_);
    const QString userId = self->credentials_.userId;
    const QString token = self->credentials_.token;
    // The report holds the session of its card's operation until its reply has been acted on.
    const std::shared_ptr<Session> session = self->credentials_.session;
    // The hold sits in a shared_ptr so the copyable lambdas can carry it; with no session an empty
    // Hold is held.
    auto held = std::make_shared<Session::Hold>(session ? session->hold() : Session::Hold());
    Logging::info(
        tarvelloReader,
        QStringLiteral("[DSPREAD] operation status %1 for %2").arg(completed ? 1 : 0).arg(id));
    APIController::sendOnWorker(
        [completed, id, emvTags, userId, token](APIController& client) {
            return client.operationStatusEmvTags(completed, id, emvTags, userId, token);
        },
        [self, completed, id, completion, context, watched, session,
         held](const std::optional<QByteArray>& reply) {
            // What the reply shows (a refusal's message) keeps the session until it is left.
            const auto act = [self, completed, completion, context, watched, session,
                              held](const std::optional<QByteArray>& answer,
                                    std::optional<Standing> settled) {
                // The hold is moved out here, so it passes to the shown outcome for the span of
                // act.
                const ShownOutcome shown(Session::keepsake(std::move(*held)));
                const Session::Scope scope(session);
                if (answer && isSessionExpiry(*answer)) {
                    Logging::warning(tarvelloReader,
                                     QStringLiteral("[DSPREAD] the status of %1 was refused: the "
                                                    "session has expired")
                                         .arg(*self->acceptedId_));
                    Session::endInQuestion(SessionEnd::Expiry);
                }
                if (completion && (!watched || context))
                    completion(answer);
                // confirmationOut_ is cleared before the waiters run and std::exchange empties the
                // list, so each waiter runs once and any added meanwhile are dropped.
                if (completed && self->confirmationOut_) {
                    self->confirmationOut_ = false;
                    // Only the settle path passes a standing; otherwise the reply decides, e.g. a
                    // chip's {"success":"ok"} gives Confirmed.
                    const Standing standing =
                        settled.value_or(confirms(self->entry_, answer) ? Standing::Confirmed
                                                                        : Standing::NotConfirmed);
                    for (const auto& then : std::exchange(self->answered_, {}))
                        then(standing);
                }
            };
            // A "0" report, or any reply at all, even an error body, is acted on at once; only a
            // completed status with no reply is settled.
            if (!completed || reply) {
                act(reply, std::nullopt);
                return;
            }
            // The back end may have approved it: the operation is in doubt until its reversal
            // or its look-up tells where it stands.
            Logging::warning(tarvelloReader,
                             QStringLiteral("[DSPREAD] no answer to the completed status of %1: "
                                            "reporting it not completed")
                                 .arg(id));
            // A confirmed standing is handed on as a made-up "OK" body, so the completion and
            // confirms() read it as an acceptance; a reversal or an unknown standing hands on no
            // reply.
            settle(self, [act](Standing standing) {
                if (standing == Standing::Confirmed)
                    act(QByteArrayLiteral("{\"success\":\"OK\"}"), standing);
                else
                    act(std::nullopt, standing);
            });
        });
}

void CardAttempt::settle(const std::shared_ptr<CardAttempt>& self,
                         std::function<void(Standing standing)> then) {
    const QString id = QString::number(*self->acceptedId_);
    const QString userId = self->credentials_.userId;
    const QString token = self->credentials_.token;
    const std::shared_ptr<Session> session = self->credentials_.session;
    Logging::info(tarvelloReader, QStringLiteral("[DSPREAD] operation status 0 for %1").arg(id));
    APIController::sendOnWorker(
        [id, userId, token](APIController& client) {
            return client.operationStatusEmvTags(false, id, std::nullopt, userId, token);
        },
        [self, id, session, then](const std::optional<QByteArray>& reply) {
            const Session::Scope scope(session);
            if (reply && isSessionExpiry(*reply))
                Session::endInQuestion(SessionEnd::Expiry);
            // Only an exact "OK" counts as an accepted reversal; no reply, a refusal or any other
            // text leads to the look-up.
            if (reply && Values::toText(answerOf(*reply).value(QStringLiteral("success"))) ==
                             QLatin1String("OK")) {
                Logging::info(tarvelloReader,
                              QStringLiteral("[DSPREAD] %1 reversed at the back end").arg(id));
                then(Standing::NotConfirmed);
                return;
            }
            Logging::warning(tarvelloReader,
                             QStringLiteral("[DSPREAD] the reversal of %1 was not accepted: "
                                            "looking the operation up")
                                 .arg(id));
            lookUp(self, then);
        });
}

void CardAttempt::lookUp(const std::shared_ptr<CardAttempt>& self,
                         std::function<void(Standing standing)> then) {
    // For a refund whose sale is known this is the sale's id, otherwise the accepted id.
    const qint64 looked = self->lookedUpId();
    const QString userId = self->credentials_.userId;
    const QString token = self->credentials_.token;
    const std::shared_ptr<Session> session = self->credentials_.session;
    APIController::sendOnWorker(
        [looked, userId, token](APIController& client) {
            return client.operationInfo(looked, userId, token);
        },
        [self, looked, session, then](const std::optional<QByteArray>& reply) {
            const Session::Scope scope(session);
            if (reply && isSessionExpiry(*reply))
                Session::endInQuestion(SessionEnd::Expiry);
            // No reply leaves the standing unknown.
            const Standing standing =
                reply ? self->standingIn(answerOf(*reply)) : Standing::Unknown;
            // Indexed by the enum's order (Confirmed, NotConfirmed, Unknown), so the names must
            // follow that order.
            static const char* const named[] = {"approved", "not approved", "unknown"};
            Logging::warning(tarvelloReader,
                             QStringLiteral("[DSPREAD] %1 stands %2 at the back end")
                                 .arg(*self->acceptedId_)
                                 .arg(QLatin1String(named[int(standing)])));
            // Only an unknown standing records the looked-up id, which reportCompletedTo hands to
            // the screen's operationStateUnknown.
            if (standing == Standing::Unknown)
                self->unsettled_ = looked;
            then(standing);
        });
}

CardAttempt::Standing CardAttempt::standingIn(const QVariantMap& info) const {
    if (Values::toText(info.value(QStringLiteral("success"))) != QLatin1String("OK"))
        return Standing::Unknown;
    if (trxType_ == TrxType::Refund) {
        // The sale lists the refunds it has given back. Ours missing tells it was not approved
        // only when every listed refund names its id.
        const QVariant listed = info.value(QStringLiteral("refunds"));
        // A missing "refunds" entry, or one that is not a list, tells nothing.
        if (listed.typeId() != QMetaType::QVariantList)
            return Standing::Unknown;
        bool unnamed = false;
        for (const QVariant& refund : listed.toList()) {
            // With refunds [{"refundId":5},{"id":"7"}], an accepted id of 7 gives Confirmed and 9
            // gives NotConfirmed; any entry without a readable id turns a miss into Unknown.
            const std::optional<qint64> id = idOfAnswer(refund.toMap());
            if (id && id == acceptedId_)
                return Standing::Confirmed;
            unnamed = unnamed || !id;
        }
        return unnamed ? Standing::Unknown : Standing::NotConfirmed;
    }
    const QString status = Values::toText(info.value(QStringLiteral("status")));
    if (status.isEmpty())
        return Standing::Unknown;
    // Any other non-empty status, e.g. "approved", counts as confirmed unless the canceled flag is
    // set.
    const bool undone = status == QLatin1String("pending") || status == QLatin1String("reversed") ||
                        info.value(QStringLiteral("canceled")).toBool();
    return undone ? Standing::NotConfirmed : Standing::Confirmed;
}

qint64 CardAttempt::lookedUpId() const {
    return trxType_ == TrxType::Refund && refunded_ ? *refunded_ : *acceptedId_;
}

QVariantMap CardAttempt::answerOf(const QByteArray& reply) {
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    // Invalid JSON, or an array at the top, gives an empty map.
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

void CardAttempt::answerStatusTo(APIControllerDelegate& screen,
                                 const std::optional<QByteArray>& reply) {
    if (!reply) {
        // No reply is reported to the screen as an SDK error with code 0 and the connection text.
        screen.apiDidFailWithError(
            TarvelloError::sdk(0, Language::textForFile(QStringLiteral("GlobalTexts"),
                                                        QStringLiteral("connError"))),
            FunctionCode::OperationCompletion);
        return;
    }
    screen.apiDidFinishDownloadingWithDictionary(FunctionCode::OperationCompletion,
                                                 answerOf(*reply));
}

std::optional<qint64> CardAttempt::idOfAnswer(const QVariantMap& answer) {
    // "refundId" is tried before "id".
    for (const char* key : {"refundId", "id"}) {
        const QVariant value = answer.value(QLatin1String(key));
        if (!value.isValid() || value.isNull())
            continue;
        bool ok = false;
        qint64 id = 0;
        // A JSON number arrives as a double: the range keeps the cast inside qint64, and the
        // equality rejects fractions, so 12.0 gives 12 and 12.5 gives none.
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            ok = d >= -9.2e18 && d <= 9.2e18 && d == double(qint64(d));
            id = ok ? qint64(d) : 0;
        } else {
            // Text is trimmed first, so " 42 " gives 42.
            id = value.toString().trimmed().toLongLong(&ok);
        }
        // The first key present decides: a non-numeric "refundId" gives none without trying "id".
        return ok ? std::optional<qint64>(id) : std::nullopt;
    }
    return std::nullopt;
}

CardAttempt::Standing CardAttempt::saleStandingIn(const QVariantMap& info) {
    // A sale's attempt that sends nothing: only its reading is asked for.
    return CardAttempt(Entry::Swipe, TrxType::Sale, Credentials{}).standingIn(info);
}
