/*
 * Sends one sale operation for a screen and passes its single answer on to the screen's delegate.
 * sendOperation builds the request from the sale and either lets the owned client send it, with
 * this object as the client's delegate, or runs it on a worker whose parsed reply comes back
 * through the same delegate methods. finish lets only the first answer through and schedules the
 * request's deletion. Once the screen is gone, nothing reaches the delegate.
 */
#include "payment/card_reading/ScreenRequest.h"

#include "model/Sale.h"
#include "texts/Language.h"

#include <QJsonDocument>

ScreenRequest::ScreenRequest(QObject* screen, APIControllerDelegate* delegate)
    : QObject(screen)
    , screen_(screen)
    , delegate_(delegate) {
    client_.setDelegate(this);
}

ScreenRequest::~ScreenRequest() {
    // The client goes with the request: the timer it took goes back to the screen.
    SessionTimer& timer = SessionTimer::instance();
    // The timer is handed back only if the client still holds it; a timer already passed to some
    // other delegate is left alone.
    if (SessionTimerDelegate* watcher = timerWatcher(); watcher && timer.delegate() == &client_)
        timer.setDelegate(watcher);
}

SessionTimerDelegate* ScreenRequest::timerWatcher() const {
    // The QPointer turns null when the screen is destroyed, so a delegate of a dead screen is
    // never cast or called.
    return screen_ ? dynamic_cast<SessionTimerDelegate*>(delegate_) : nullptr;
}

bool ScreenRequest::sessionExpiredFromTimer() {
    SessionTimerDelegate* watcher = timerWatcher();
    return watcher && watcher->sessionExpiredFromTimer();
}

void ScreenRequest::finish(const std::function<void(APIControllerDelegate*)>& call) {
    // A second answer, such as a failure after a reply, is dropped here, so the delegate hears at
    // most one outcome per request.
    if (answered_)
        return;
    answered_ = true;
    // Deletion is queued before the call, so the request stays valid while the delegate runs, and
    // it still goes when the screen is gone and nobody is told.
    deleteLater();
    if (screen_ && delegate_)
        call(delegate_);
}

void ScreenRequest::apiDidFailWithError(const TarvelloError& error, int code) {
    finish([&](APIControllerDelegate* d) { d->apiDidFailWithError(error, code); });
}

bool ScreenRequest::apiDidFinishDownloadingWithDictionary(int code,
                                                          const std::optional<QVariantMap>& reply) {
    finish(
        [&](APIControllerDelegate* d) { d->apiDidFinishDownloadingWithDictionary(code, reply); });
    return true;
}

// A screen that does not take the expiry leaves it to the client, which ends the session through
// the library's expiry.
bool ScreenRequest::sessionExpiredWithMessage(const QString& message) {
    bool taken = false;
    finish([&](APIControllerDelegate* d) {
        // A delegate that declines the message form is offered the plain expiry. False from both,
        // or a gone screen, leaves the expiry to the client.
        taken = d->sessionExpiredWithMessage(message) || d->sessionExpired();
    });
    return taken;
}

bool ScreenRequest::sessionExpired() {
    bool taken = false;
    finish([&](APIControllerDelegate* d) { taken = d->sessionExpired(); });
    return taken;
}

void ScreenRequest::sendOperation(QObject* screen, APIControllerDelegate* delegate,
                                  Operation operation, const std::shared_ptr<Sale>& sale,
                                  const QString& userId, const QString& token) {
    if (!sale || !screen || !delegate)
        return;
    // Registration always sends as a sale, whatever the sale's own trxType; ForTrxType uses the
    // sale's.
    const SaleOperationRequest sent = APIController::saleOperationRequest(
        *sale, operation == Operation::Registration ? TrxType::Sale : sale->trxType(), userId,
        token);
    auto* request = new ScreenRequest(screen, delegate);
    if (!sent.synchronous) {
        request->client().sendSaleOperation(sent);
        return;
    }
    // Off the main thread, with the request read from the sale here.
    const int code = sent.functionCode;
    // The worker may answer after the screen, and with it this child request, has been destroyed;
    // the guard is null then and the reply is dropped.
    QPointer<ScreenRequest> guard(request);
    APIController::sendSaleOperationOnWorker(
        sent,
        [guard, code](const std::optional<QByteArray>& bytes) {
            if (!guard)
                return;
            QJsonParseError error{};
            const QJsonDocument document =
                bytes ? QJsonDocument::fromJson(*bytes, &error) : QJsonDocument();
            // No bytes, unparsable JSON or a top-level array all count as a failed connection,
            // reported with the operation's function code.
            if (!bytes || error.error != QJsonParseError::NoError || !document.isObject()) {
                guard->apiDidFailWithError(
                    TarvelloError::sdk(-1, Language::textForFile(QStringLiteral("GlobalTexts"),
                                                                 QStringLiteral("connError"))),
                    code);
                return;
            }
            guard->apiDidFinishDownloadingWithDictionary(code, document.toVariant().toMap());
        },
        request);
}
