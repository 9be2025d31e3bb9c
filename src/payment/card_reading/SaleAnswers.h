#pragma once

#include <TarvelloSDK/TarvelloError.h>

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class DeviceController;
class Session;
class SystemAlert;

// The back end's answers to the operation the card-reading screen sent (sale, refund, void and
// the operation status), acted on for the screen it borrows: the approval, the refusals, the
// forced-transaction offer, the account-limit stop, failed connections and the session's end.
// Answers that come while the screen is not on show only free its bar buttons.
class SaleAnswers {
public:
    explicit SaleAnswers(DeviceController& screen);
    // An expiry still waiting for the screen's card ends the screen's session once the screen
    // has gone.
    ~SaleAnswers();

    // An answer with its function code: a sale's approval goes on to the operation status (cash
    // and voids are approved at once); a refusal offers the forced operation (723), stops at
    // the account limit (806) or is shown with the reader reset; no answer fails as the
    // connection.
    void apiDidFinishDownloadingWithDictionary(int code,
                                               const std::optional<QVariantMap>& dictionary);
    // A failed request (its function code): its message (else the connection text), whose OK
    // leaves the screen; a refund whose report failed waits for the card again instead.
    void apiDidFailWithError(const TarvelloError& error, int code);
    // The back end could not tell whether it took the card's operation: an SDK flow ends with the
    // error that names it; the application's merchant reads which operation to look up before
    // charging again, and the OK leaves the screen. The card is not read again for it.
    void operationStateUnknown(qint64 operationId);
    // A card whose fields cannot be encrypted: nothing is sent, and the refusal shows a text of
    // the table (the cipher's message is not for the merchant).
    void refuseUnencryptedCard();
    // The session timed out: it ends now, or, while a card is being processed or its approval
    // has not been handed over yet, once its processing has ended: refused or failed
    // (expireIfPending), or approved and handed over (expireOnHandOver), or after its signature
    // step (leaveExpiryToTheTimer). An approved operation is kept by the session's end.
    void sessionExpired();
    // The back end turned a request of the screen away as from an expired session: the session
    // and the flow end now.
    void sessionExpiredByReply();
    // Marks the sale sold and shows the approval.
    void approve();
    // Ends the flow for an expiry that waited, or for a session closed under a refused or failed
    // operation, once no card is being processed.
    void expireIfPending();
    // The approved operation is handed over: an expiry that waited for it takes place now, and
    // the session's end takes the operation to its end instead; false when none waited.
    bool expireOnHandOver();
    // The approved operation goes on to its signature step, which an expiry that waited does not
    // take away: the timer holds it until the step has ended (SessionTimer::deferExpiry). True
    // when one waited.
    bool leaveExpiryToTheTimer();
    // The session was closed under the flow: with the operation in flight (inFlight) the flow
    // waits for its outcome, and a refusal or a failure ends it with "Invalid User Token"; true
    // while it waits. Nothing in flight: false.
    bool holdForClosedSession(bool inFlight);
    // The session was closed under the operation in flight.
    bool sessionClosed() const { return sessionClosed_; }
    // The forced-transaction offer while it is on show.
    SystemAlert* forceTransaction() const { return forceTransaction_; }

private:
    void handleSaleAnswer(int code, const QVariantMap& reply);
    void offerForcedTransaction(const QString& message);
    // Code 806: the merchant's billing limit; an SDK flow ends with the back end's message.
    void accountLimitStop(const QString& message);
    void refuse(const QVariantMap& reply);
    // A card refund's status report refused or failed (its message): shown as a refusal, with the
    // reader reset for the card again; false for anything else.
    bool refuseUnconfirmedRefund(const QString& message, int code);
    // Ends the session by its road; answered: the expiry is the answer of the operation sent.
    void expireAndEnd(bool answered = false);
    void endForClosedSession();
    // An operation kept as its session ended was refused (the reply) or failed (the failure's
    // text): the application shows why before it leaves the sale.
    void failForClosedSession(const QVariantMap& reply, const QString& failure = {});

    DeviceController& screen_;
    // The session the screen works in: an expiry that waited ends that one.
    std::shared_ptr<Session> session_;
    QPointer<SystemAlert> forceTransaction_;
    bool pendingExpiry_ = false;
    bool expired_ = false;
    bool sessionClosed_ = false;
};
