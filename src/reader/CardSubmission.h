#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class CardAttempt;
class DSpreadTransaction;
class DSpreadTransactionDelegate;

// The back end's part of a card transaction: the sale, refund or void of the card just read,
// read from the sale on the main thread and sent on a worker; the authorisation response the reader
// gets from the answer; the operation's final status; and the ending each answer leads to
// (approval, refusal, the force question). Owned by its transaction, main thread only. An accepted
// answer that comes back after the transaction is gone, or has read another card, still gets its
// one final status ("0").
class CardSubmission : public QObject {
    Q_OBJECT
public:
    // The authorisation responses without issuer data: approved, refer, declined, no answer from
    // the issuer, wrong PIN.
    static inline const QString kApproved = QStringLiteral("8A023030");
    static inline const QString kRefer = QStringLiteral("8A023031");
    static inline const QString kDeclined = QStringLiteral("8A023035");
    static inline const QString kNoAnswer = QStringLiteral("8A025A33");
    static inline const QString kWrongPin = QStringLiteral("8A025A31");

    CardSubmission(DSpreadTransaction& transaction, DSpreadTransactionDelegate& screen);

    // Sends the sale, refund or void of the card read by chip (true) or by tap on a worker; its
    // answer is handled on the main thread.
    void submit(bool chip);
    // The chip transaction's close: completed sends the final status "1"; otherwise the status
    // "0" and, while the host processes the card, the declined error.
    void sendOperationStatus(bool completed, const QString& data);
    // The final status "1" with the card's 9F26 and 9F06, once; its acceptance alone approves.
    void sendOperationStatusAuthorized();
    // The authorisation response with the issuer's data; a refusal never carries an approving
    // issuer 8A.
    static QString arrangeOnlineProcessResultTLV(const QString& issuerData, const QString& authCode,
                                                 bool refusal = false);

private:
    // The chip or contactless answer of the back end, on the main thread.
    void handleEMVAnswer(const std::optional<QByteArray>& reply, std::shared_ptr<CardAttempt> a);
    void handleNFCAnswer(const std::optional<QByteArray>& reply, std::shared_ptr<CardAttempt> a);
    // Copies an accepted answer into the sale, the host's "sdk" included.
    void applyAcceptedAnswer(const QVariantMap& answer);
    // The answer to the status report after an accepted contactless sale or refund; its acceptance
    // alone approves.
    void handleNFCStatusReply(const std::optional<QByteArray>& reply);
    // The back end could not tell whether it took the operation: the card-reading screen ends it.
    void endUnsettled(qint64 operationId);

    DSpreadTransaction& transaction_;
    DSpreadTransactionDelegate& screen_;
};
