#pragma once

#include "api/APIControllerDelegate.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// Cardholder signatures waiting for upload. Each is a PNG file in the Documents folder and an
// entry {"saleId", "fileName", "userId"} under "pendingSignatures", so it survives a restart.
// A run uploads one user's entries one at a time, in the order they were registered; an entry
// and its file go only once the back end answers "OK". Every registration is answered once by
// signatureFinished with its sale id: the upload's outcome, or NotSent when the entry left its
// run without an upload. A signature without a sale id is never sent nor stored, and an entry
// stored without one is dropped when the entries are read.
class SignatureQueue : public QObject, public APIControllerDelegate {
    Q_OBJECT
public:
    enum class Outcome {
        Accepted,         // the back end answered "OK"; the entry is gone
        Refused,          // answered otherwise; message is the back end's, when it gave one
        ConnectionFailed, // no answer (or the session ended); message is the back end's when
                          // the session ended with one, else empty: the failure goes to the log
        NotSent,          // the run ended before its upload, its picture could not be read, or
                          // it has no sale id
    };
    Q_ENUM(Outcome)

    // A queue reading the stored entries.
    SignatureQueue();
    ~SignatureQueue() override;

    static SignatureQueue& sharedQueue();

    // Stores the signature and makes sure it is sent: a new run when idle, the end of the run
    // in progress when it is the same user's, otherwise a run of its own once that one ends. A
    // picture that cannot be written to its file is uploaded at once instead. A sale registered
    // again has its earlier picture replaced.
    void registerSignatureForSaleId(const QString& saleId, const QImage& signature,
                                    const QString& userId, const QString& token);
    // Stores the signature for the user's next session without sending it now (the session has
    // ended); false when it could not be stored.
    bool keepSignatureForSaleId(const QString& saleId, const QImage& signature,
                                const QString& userId);
    // Starts a run of the user's stored entries; during another user's run, once that ends.
    void sendSignaturesWithUserId(const QString& userId, const QString& token);
    void sendNextSignature();
    // Ends the run and the runs waiting for it without waiting for the upload in flight, whose
    // answer is still handled.
    void stop();
    static QString fullPathForFileName(const QString& fileName);

    // The answer of the run's upload in flight.
    void apiDidFailWithError(const TarvelloError& error, int functionName) override;
    bool
    apiDidFinishDownloadingWithDictionary(int functionName,
                                          const std::optional<QVariantMap>& dictionary) override;
    bool sessionExpiredWithMessage(const QString& message) override;
    bool sessionExpired() override;

    QVariantList signatures() const { return signatures_; }
    bool hasSignatureForSaleId(const QString& saleId) const;
    std::optional<QVariantList> sendingSignatures() const { return sendingSignatures_; }
    QVariantMap sendingSignatureInfo() const { return sendingSignatureInfo_; }
    bool sending() const { return sending_; }
    QString sendingUserId() const { return sendingUserId_; }

signals:
    void signatureFinished(const QString& saleId, SignatureQueue::Outcome outcome,
                           const QString& message);

private:
    class Upload;

    void store(bool flush);
    // Adds the entry of the sale's signature and writes its picture; the entry, and whether the
    // picture was written.
    std::pair<QVariantMap, bool> storeSignature(const QString& saleId, const QImage& signature,
                                                const QString& userId);
    void dropEntriesForSaleId(const QString& saleId);
    void forgetReplaced(const QVariantMap& entry);
    void removeEntry(const QVariantMap& entry);
    QString saleIdOf(const QVariantMap& entry) const;
    Upload* startUpload(const QVariantMap& entry, const QImage& picture, const QString& userId,
                        const QString& token, bool direct);
    void uploadFinished(Upload* upload, Outcome outcome, const QString& message, bool expired);
    void waitForRun(const QString& userId, const QString& token);
    void startWaitingRun();
    // Ends the run; its entries not yet sent are told NotSent and stay stored.
    void endRun();
    void tellNotSent(const QVariantList& entries);

    QVariantList signatures_;
    std::optional<QVariantList> sendingSignatures_;
    QVariantMap sendingSignatureInfo_;
    bool sending_ = false;
    QString sendingUserId_;
    QString sendingToken_;
    // The run's upload waiting for its answer.
    QPointer<Upload> inFlight_;
    // Users (with their tokens) whose runs start once the one in progress ends, in order.
    QList<QPair<QString, QString>> waitingRuns_;
    // Sales whose picture could not be written and went out at once, by number in flight.
    QHash<QString, int> directUploads_;
};
