#include "api/SignatureQueue.h"

#include "api/APIController.h"
#include "api/SessionBridge.h"
#include "platform/core/DocumentsFolder.h"
#include "platform/core/Logging.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/Uuid.h"

#include <QBuffer>
#include <QCborValue>
#include <QFile>
#include <algorithm>

namespace {
const QString kPendingKey = QStringLiteral("pendingSignatures");

// The stored entries. One without a sale id can never be accepted: it is dropped with its file,
// and the list is stored again without it.
QVariantList storedEntries() {
    auto& defaults = UserDefaults::standardUserDefaults();
    const QByteArray archive = defaults.objectForKey(kPendingKey).toByteArray();
    if (archive.isEmpty())
        return {};
    QVariantList entries;
    bool dropped = false;
    for (const QVariant& entry : QCborValue::fromCbor(archive).toVariant().toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap fields = entry.toMap();
        if (fields.value(QStringLiteral("saleId")).toString().isEmpty()) {
            Logging::warning(tarvelloSale,
                             QStringLiteral("[SignatureQueue] dropped a signature without a sale"));
            DocumentsFolder::removeFileNamed(fields.value(QStringLiteral("fileName")).toString());
            dropped = true;
            continue;
        }
        entries.append(entry);
    }
    if (dropped) {
        defaults.setObject(QCborValue::fromVariant(entries).toCbor(), kPendingKey);
        defaults.synchronize();
    }
    return entries;
}
} // namespace

// One upload: its client answers once, then both go. A child of the queue, so a queue going
// away drops its uploads silently.
class SignatureQueue::Upload : public QObject, public APIControllerDelegate {
public:
    Upload(SignatureQueue* queue, QVariantMap entry, QString token, bool direct)
        : QObject(queue)
        , queue_(queue)
        , entry_(std::move(entry))
        , token_(std::move(token))
        , direct_(direct) {
        client_.setDelegate(this);
    }

    APIController& client() { return client_; }
    const QVariantMap& entry() const { return entry_; }
    bool direct() const { return direct_; }

    // The connection's own wording is for the log (redacted there), not for the cardholder.
    void apiDidFailWithError(const TarvelloError& error, int) override {
        if (!take())
            return;
        Logging::warning(tarvelloSale,
                         QStringLiteral("[SignatureQueue] upload of %1 failed (%2 %3): %4")
                             .arg(entry_.value(QStringLiteral("saleId")).toString(), error.domain)
                             .arg(error.code)
                             .arg(error.description));
        queue_->uploadFinished(this, Outcome::ConnectionFailed, QString(), false);
    }
    bool apiDidFinishDownloadingWithDictionary(int,
                                               const std::optional<QVariantMap>& answer) override {
        if (!take())
            return true;
        const bool accepted =
            answer && answer->value(QStringLiteral("success")).toString() == QLatin1String("OK");
        const QString message = accepted || !answer ? QString()
                                                    : answer->value(QStringLiteral("response"))
                                                          .toMap()
                                                          .value(QStringLiteral("message"))
                                                          .toString();
        queue_->uploadFinished(this, accepted ? Outcome::Accepted : Outcome::Refused, message,
                               false);
        return true;
    }
    bool sessionExpiredWithMessage(const QString& message) override { return expire(message); }
    bool sessionExpired() override { return expire({}); }

private:
    bool take() {
        if (answered_)
            return false;
        answered_ = true;
        deleteLater();
        return true;
    }
    // Handled here only when the token is not the signed-in user's: an upload of an earlier
    // session does not end the present one. Otherwise the client expires the session as usual.
    bool expire(const QString& message) {
        if (!take())
            return false;
        const bool earlierSession = token_ != SessionBridge::userToken();
        queue_->uploadFinished(this, Outcome::ConnectionFailed, message, true);
        return earlierSession;
    }

    SignatureQueue* queue_;
    QVariantMap entry_;
    QString token_;
    bool direct_;
    bool answered_ = false;
    APIController client_;
};

SignatureQueue::SignatureQueue()
    : signatures_(storedEntries()) {}

SignatureQueue::~SignatureQueue() = default;

SignatureQueue& SignatureQueue::sharedQueue() {
    static SignatureQueue* shared = new SignatureQueue();
    return *shared;
}

QString SignatureQueue::fullPathForFileName(const QString& fileName) {
    return DocumentsFolder::pathForFileName(fileName).value_or(QString());
}

QString SignatureQueue::saleIdOf(const QVariantMap& entry) const {
    return entry.value(QStringLiteral("saleId")).toString();
}

void SignatureQueue::store(bool flush) {
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QCborValue::fromVariant(signatures_).toCbor(), kPendingKey);
    if (flush)
        defaults.synchronize();
}

void SignatureQueue::removeEntry(const QVariantMap& entry) {
    signatures_.removeOne(entry);
}

bool SignatureQueue::hasSignatureForSaleId(const QString& saleId) const {
    return std::any_of(signatures_.cbegin(), signatures_.cend(),
                       [&](const QVariant& entry) { return saleIdOf(entry.toMap()) == saleId; });
}

void SignatureQueue::dropEntriesForSaleId(const QString& saleId) {
    for (qsizetype i = signatures_.size() - 1; i >= 0; --i) {
        const QVariantMap entry = signatures_[i].toMap();
        if (saleIdOf(entry) != saleId)
            continue;
        // The picture in flight stays readable until its answer; its entry goes now.
        if (entry != sendingSignatureInfo_)
            DocumentsFolder::removeFileNamed(entry.value(QStringLiteral("fileName")).toString());
        signatures_.removeAt(i);
        if (sendingSignatures_)
            sendingSignatures_->removeOne(entry);
    }
}

void SignatureQueue::forgetReplaced(const QVariantMap& entry) {
    // A picture replaced while it was in flight: its file has no entry any more.
    if (!entry.isEmpty() && !signatures_.contains(entry))
        DocumentsFolder::removeFileNamed(entry.value(QStringLiteral("fileName")).toString());
}

void SignatureQueue::registerSignatureForSaleId(const QString& saleId, const QImage& signature,
                                                const QString& userId, const QString& token) {
    // The back end refuses a signature of no sale for good: it is neither sent nor kept.
    if (saleId.isEmpty()) {
        Logging::warning(tarvelloSale,
                         QStringLiteral("[SignatureQueue] a signature without a sale: not queued"));
        emit signatureFinished(saleId, Outcome::NotSent, {});
        return;
    }
    Logging::info(tarvelloSale, QStringLiteral("[SignatureQueue] QUEUE %1").arg(saleId));
    const auto [entry, saved] = storeSignature(saleId, signature, userId);
    if (!saved) {
        // The entry stays without a file (a later run drops it); the picture goes now.
        Logging::warning(tarvelloSale, QStringLiteral("[SignatureQueue] SAVE FAIL %1").arg(saleId));
        startUpload(entry, signature, userId, token, true);
        return;
    }
    if (!sending_)
        sendSignaturesWithUserId(userId, token);
    else if (userId == sendingUserId_ && token == sendingToken_ && sendingSignatures_)
        sendingSignatures_->append(entry);
    else
        waitForRun(userId, token);
}

bool SignatureQueue::keepSignatureForSaleId(const QString& saleId, const QImage& signature,
                                            const QString& userId) {
    if (saleId.isEmpty() || userId.isEmpty())
        return false;
    Logging::info(tarvelloSale, QStringLiteral("[SignatureQueue] KEEP %1").arg(saleId));
    const auto [entry, saved] = storeSignature(saleId, signature, userId);
    if (!saved) {
        Logging::warning(tarvelloSale, QStringLiteral("[SignatureQueue] SAVE FAIL %1").arg(saleId));
        removeEntry(entry);
        store(true);
    }
    return saved;
}

std::pair<QVariantMap, bool> SignatureQueue::storeSignature(const QString& saleId,
                                                            const QImage& signature,
                                                            const QString& userId) {
    dropEntriesForSaleId(saleId);
    const QString fileName = Uuid::newText();
    const QVariantMap entry{{"saleId", saleId}, {"fileName", fileName}, {"userId", userId}};
    signatures_.append(entry);
    store(true);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    signature.save(&buffer, "PNG");
    const QString path = fullPathForFileName(fileName);
    const bool saved = !path.isEmpty() && DocumentsFolder::makeFolder() &&
                       DocumentsFolder::writeOwnerOnly(path, png);
    return {entry, saved};
}

void SignatureQueue::sendSignaturesWithUserId(const QString& userId, const QString& token) {
    if (signatures_.isEmpty())
        return;
    if (sending_) {
        if (userId != sendingUserId_ || token != sendingToken_)
            waitForRun(userId, token);
        return;
    }
    sending_ = true;
    QVariantList mine;
    for (const QVariant& entry : std::as_const(signatures_)) {
        if (entry.toMap().value(QStringLiteral("userId")).toString() == userId)
            mine.append(entry);
    }
    sendingSignatures_ = mine;
    sendingUserId_ = userId;
    sendingToken_ = token;
    sendNextSignature();
}

void SignatureQueue::waitForRun(const QString& userId, const QString& token) {
    for (auto& waiting : waitingRuns_) {
        if (waiting.first == userId) {
            waiting.second = token;
            return;
        }
    }
    waitingRuns_.append({userId, token});
}

void SignatureQueue::startWaitingRun() {
    while (!sending_ && !waitingRuns_.isEmpty()) {
        const auto [userId, token] = waitingRuns_.takeFirst();
        sendSignaturesWithUserId(userId, token);
    }
}

void SignatureQueue::sendNextSignature() {
    QVariantList notFound;
    while (sendingSignatures_ && !sendingSignatures_->isEmpty()) {
        const QVariantMap entry = sendingSignatures_->takeFirst().toMap();
        sendingSignatureInfo_ = entry;
        const QString path =
            fullPathForFileName(entry.value(QStringLiteral("fileName")).toString());
        QImage picture;
        if (!path.isEmpty() && QFile::exists(path))
            picture.load(path, "PNG");
        if (!picture.isNull()) {
            Logging::info(tarvelloSale,
                          QStringLiteral("[SignatureQueue] Sending %1").arg(saleIdOf(entry)));
            tellNotSent(notFound);
            startUpload(entry, picture, sendingUserId_, sendingToken_, false);
            return;
        }
        Logging::warning(tarvelloSale,
                         QStringLiteral("[SignatureQueue] Not found %1").arg(saleIdOf(entry)));
        removeEntry(entry);
        store(false);
        sendingSignatureInfo_.clear();
        // A picture that went out at once has no file; its own upload answers for it.
        if (!directUploads_.contains(saleIdOf(entry)))
            notFound.append(entry);
    }
    sending_ = false;
    tellNotSent(notFound);
    startWaitingRun();
}

SignatureQueue::Upload* SignatureQueue::startUpload(const QVariantMap& entry, const QImage& picture,
                                                    const QString& userId, const QString& token,
                                                    bool direct) {
    auto* upload = new Upload(this, entry, token, direct);
    if (direct)
        ++directUploads_[saleIdOf(entry)];
    else
        inFlight_ = upload;
    upload->client().registerSignatureForSaleId(saleIdOf(entry), picture, userId, token);
    return upload;
}

void SignatureQueue::uploadFinished(Upload* upload, Outcome outcome, const QString& message,
                                    bool expired) {
    const QVariantMap entry = upload->entry();
    const QString saleId = saleIdOf(entry);
    if (outcome == Outcome::Accepted) {
        Logging::info(tarvelloSale, QStringLiteral("[SignatureQueue] SUCCESS %1").arg(saleId));
        if (!upload->direct()) {
            DocumentsFolder::removeFileNamed(entry.value(QStringLiteral("fileName")).toString());
            removeEntry(entry);
            store(true);
        }
    } else {
        Logging::warning(tarvelloSale, QStringLiteral("[SignatureQueue] FAIL %1").arg(saleId));
        if (!upload->direct())
            forgetReplaced(entry);
    }
    if (upload->direct() && --directUploads_[saleId] <= 0)
        directUploads_.remove(saleId);
    if (upload == inFlight_) {
        inFlight_ = nullptr;
        sendingSignatureInfo_.clear();
        if (expired)
            endRun();
        else
            sendNextSignature();
    }
    emit signatureFinished(saleId, outcome, message);
}

void SignatureQueue::endRun() {
    const QVariantList left = sendingSignatures_.value_or(QVariantList());
    sendingSignatures_.reset();
    sending_ = false;
    tellNotSent(left);
    startWaitingRun();
}

void SignatureQueue::tellNotSent(const QVariantList& entries) {
    for (const QVariant& entry : entries)
        emit signatureFinished(saleIdOf(entry.toMap()), Outcome::NotSent, {});
}

void SignatureQueue::stop() {
    QVariantList left = sendingSignatures_.value_or(QVariantList());
    for (const auto& waiting : std::as_const(waitingRuns_))
        for (const QVariant& entry : std::as_const(signatures_))
            if (entry.toMap().value(QStringLiteral("userId")).toString() == waiting.first)
                left.append(entry);
    waitingRuns_.clear();
    sendingSignatures_.reset();
    sending_ = false;
    // The upload in flight is answered as usual but no longer leads a run.
    inFlight_ = nullptr;
    sendingSignatureInfo_.clear();
    tellNotSent(left);
}

void SignatureQueue::apiDidFailWithError(const TarvelloError& error, int functionName) {
    if (inFlight_)
        inFlight_->apiDidFailWithError(error, functionName);
}

bool SignatureQueue::apiDidFinishDownloadingWithDictionary(
    int functionName, const std::optional<QVariantMap>& dictionary) {
    return inFlight_ && inFlight_->apiDidFinishDownloadingWithDictionary(functionName, dictionary);
}

bool SignatureQueue::sessionExpiredWithMessage(const QString& message) {
    return inFlight_ && inFlight_->sessionExpiredWithMessage(message);
}

bool SignatureQueue::sessionExpired() {
    return inFlight_ && inFlight_->sessionExpired();
}
