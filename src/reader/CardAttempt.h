#pragma once

#include "model/TrxType.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class APIControllerDelegate;
class Sale;
class Session;

// One card read and what the back end made of it: how the card was read, the operation kind,
// the 64-bit id of its accepted answer and whether its final status went out. Every operation
// status report goes through the attempt of its card, so an accepted sale or refund, whichever
// way its card was read, gets exactly one final status: the first report wins, the others are
// dropped. The attempt is shared with the report's worker, so a report sent as the reader
// session ends still goes out. A report writes under the merchant's session of its card's
// operation: it holds that session until its reply has been acted on, its reply speaks of that
// session alone, and a 401 or 403 to it ends that session.
// A completed status whose answer is lost (its time-out, a connection dropped after it went out)
// leaves the operation in doubt: the back end may have approved it. The attempt then reverses it
// ("0"), and when the reversal is not accepted, looks the operation up; its reply is acted on
// only once the back end's standing is known, or known to be unknown (unsettled()).
class CardAttempt : public std::enable_shared_from_this<CardAttempt> {
public:
    enum class Entry { Chip, Contactless, Swipe };
    // Where the back end stands on a sale or refund once its completed status has been answered:
    // confirmed (accepted; or found approved after its answer was lost), not confirmed (refused,
    // or reversed), or unknown (neither its reversal nor its look-up could tell).
    enum class Standing { Confirmed, NotConfirmed, Unknown };
    // Who reports, and under which merchant's session (the live one): read on the main thread
    // when the attempt is made.
    struct Credentials {
        QString userId;
        QString token;
        std::shared_ptr<Session> session;
        static Credentials ofSession();
    };
    // The reply bytes of a report on the main thread; none when no reply came. A completed status
    // whose answer was lost gets, once settled, the answer its standing amounts to: an acceptance
    // when the back end holds the operation approved, else none (and unsettled() tells an
    // unknown standing from a reversal).
    using Completion = std::function<void(const std::optional<QByteArray>& reply)>;

    // A refund names the sale it refunds (refunded): the back end's look-up finds it there.
    CardAttempt(Entry entry, TrxType trxType, Credentials credentials,
                std::optional<qint64> refunded = std::nullopt);
    // The attempt of the sale's card, under the live session's credentials (a refund's naming the
    // sale it refunds).
    static std::shared_ptr<CardAttempt> ofSale(Entry entry, const Sale* sale);

    Entry entry() const { return entry_; }
    TrxType trxType() const { return trxType_; }
    std::optional<qint64> acceptedId() const { return acceptedId_; }
    bool reported() const { return reported_; }
    // Whether the card's operation went to the back end.
    bool sent() const { return sent_; }
    void setSent() { sent_ = true; }
    // A sale or refund (whichever way the card was read) accepted with an id and not yet
    // reported.
    bool owesReport() const;

    // The back end accepted the attempt with this id (none: an answer without id).
    void accept(std::optional<qint64> id);

    // Reports the final status ("1" completed, with the card's tags; "0" not completed) once:
    // false, and nothing sent, without an accepted id or when a status already went out. The
    // completion gets the reply on the main thread while the context lives (no context: always),
    // inside the scope of the attempt's session, after a 401 or 403 has ended that session.
    // Only an attempt that owes a report sends one.
    // A "1" left unanswered is followed by one "0", logged.
    bool report(bool completed, const std::optional<QVariantMap>& emvTags = std::nullopt,
                Completion completion = {}, QObject* context = nullptr);
    // Reports the completed status for a screen that takes its answer as function code 59
    // (answerStatusTo) while it lives, or, when the back end could not tell where the operation
    // stands, is told the operation to look up (its operationStateUnknown).
    template <typename Screen> bool reportCompletedTo(Screen* screen) {
        QPointer<Screen> self(screen);
        return report(
            true, std::nullopt,
            [self, attempt = shared_from_this()](const std::optional<QByteArray>& reply) {
                if (!self)
                    return;
                if (const std::optional<qint64> unsettled = attempt->unsettled())
                    self->operationStateUnknown(*unsettled);
                else
                    answerStatusTo(*self, reply);
            },
            screen);
    }
    // The completed status ("1") went out and has not been answered yet.
    bool awaitsConfirmation() const { return confirmationOut_; }
    // Once the completed status is answered, or settled after its answer was lost (whatever
    // became of the screen that sent it): where the back end stands on the operation. Nothing is
    // told while none awaits.
    void whenAnswered(std::function<void(Standing standing)> then);
    // The operation to look up when the back end could not tell whether it approved it (its
    // completed status's answer was lost, and neither its reversal nor its look-up was
    // answered): the sale, or a refund's sale. None otherwise.
    std::optional<qint64> unsettled() const { return unsettled_; }

    // A reply's JSON object as a dictionary; empty when the reply is no object.
    static QVariantMap answerOf(const QByteArray& reply);
    // Hands a status report's reply to the screen as its answer of function code 59: no reply as
    // a failed connection (the connection text).
    static void answerStatusTo(APIControllerDelegate& screen,
                               const std::optional<QByteArray>& reply);

    // The id of an accepted answer: "refundId" when present, else "id", as a number or numeric
    // text of up to 64 bits; none when missing or not a whole number.
    static std::optional<qint64> idOfAnswer(const QVariantMap& answer);
    // Where a sale's look-up answer says the back end stands on it, read as a sale's attempt
    // reads it (a pending or reversed sale is not confirmed).
    static Standing saleStandingIn(const QVariantMap& info);

private:
    static void send(const std::shared_ptr<CardAttempt>& self, bool completed,
                     const std::optional<QVariantMap>& emvTags, Completion completion,
                     QPointer<QObject> context, bool watched);
    // The completed status's answer was lost: the reversal, then when it is not accepted the
    // look-up; then gets where the back end stands.
    static void settle(const std::shared_ptr<CardAttempt>& self,
                       std::function<void(Standing standing)> then);
    static void lookUp(const std::shared_ptr<CardAttempt>& self,
                       std::function<void(Standing standing)> then);
    // Where the look-up's answer says the back end stands on the operation: unknown when it
    // cannot tell (not answered "OK", a sale without its status, a refund missing from a list
    // whose refunds do not all name their ids).
    Standing standingIn(const QVariantMap& info) const;
    // The operation the look-up asks for: a refund's sale, else the operation itself.
    qint64 lookedUpId() const;

    Entry entry_;
    TrxType trxType_;
    Credentials credentials_;
    std::optional<qint64> refunded_;
    std::optional<qint64> acceptedId_;
    bool reported_ = false;
    bool sent_ = false;
    bool confirmationOut_ = false;
    std::optional<qint64> unsettled_;
    std::vector<std::function<void(Standing standing)>> answered_;
};
