// The card-reading screen's exchange with the back end: the operation it sends, the answers it
// hands to SaleAnswers, and the close of the flow (a cancel, an end with an error, the operation
// handed over, by way of the signature step when the application shows it).

#include "payment/card_reading/DeviceController.h"

#include "payment/card_reading/ApplicationSignatureStep.h"
#include "payment/card_reading/CardFlowCancel.h"
#include "payment/card_reading/SaleAnswers.h"
#include "payment/card_reading/ScreenRequest.h"

#include "model/CreditCard.h"
#include "model/Sale.h"
#include "payment/SaleEntryScreens.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/ui/NavigationController.h"
#include "reader/CardAttempt.h"
#include "reader/DSpreadViewController.h"
#include "session/User.h"

#include <QPointer>

// ---------------------------------------------------------------- sending

void DeviceController::savePaymentEncrypting(bool encryptExpiry) {
    std::shared_ptr<CreditCard> card = sale_ ? sale_->creditCard() : nullptr;
    if (encryptExpiry && card && !expiryEncrypted_) {
        const QString token = user_ ? user_->token() : User::instance().token();
        if (!card->encryptCardDataWithKey(token, false, false, true)) {
            // Nothing is sent without the encrypted expiry.
            answers_->refuseUnencryptedCard();
            return;
        }
        expiryEncrypted_ = true;
    }
    processSale();
}

void DeviceController::send(Endpoint endpoint) {
    if (!sale_)
        return;
    requestOut_ = endpoint;
    if (endpoint == Endpoint::OperationStatus) {
        if (reportSwipedCard())
            return;
        auto* request = new ScreenRequest(this, this);
        request->client().operationStatus(true, sale_->saleId(), sentUserId_, sentToken_);
        return;
    }
    const User& user = user_ ? *user_ : User::instance();
    sentUserId_ = user.userId();
    sentToken_ = user.token();
    ScreenRequest::sendOperation(this, this,
                                 endpoint == Endpoint::RegisterSale
                                     ? ScreenRequest::Operation::Registration
                                     : ScreenRequest::Operation::ForTrxType,
                                 sale_, sentUserId_, sentToken_);
}

bool DeviceController::reportSwipedCard() {
    // The swiped card's attempt reports its operation, once: a report left unanswered is
    // followed by a "0", and one the screen could not send goes out as "0" when the reader's
    // session ends.
    const std::shared_ptr<CardAttempt> attempt = a19_ ? a19_->attempt() : nullptr;
    bool numeric = false;
    const qint64 id = sale_->saleId().toLongLong(&numeric);
    if (!attempt || attempt->entry() != CardAttempt::Entry::Swipe || attempt->acceptedId() ||
        !numeric)
        return false;
    attempt->accept(id);
    if (leavingFlow()) {
        // Its sheet is closing: the operation is not completed, and the flow has ended already.
        attempt->report(false);
        requestOut_.reset();
        return true;
    }
    // A 401 or 403 has ended the session already (CardAttempt): it is a refusal.
    return attempt->reportCompletedTo(this);
}

void DeviceController::processSale() {
    send(Endpoint::ForTrxType);
}

void DeviceController::payInCash() {
    setBarButtonsEnabled(false);
    cancelReaders();
    if (sale_ && sale_->creditCard())
        sale_->creditCard()->setTransactionType(QString(""));
    displayLoadingIndicator();
    if (!sale_)
        return;
    sale_->setPaidWithCreditCard(false);
    send(Endpoint::RegisterSale);
}

// ---------------------------------------------------------------- answers (SaleAnswers)

bool DeviceController::apiDidFinishDownloadingWithDictionary(
    int code, const std::optional<QVariantMap>& dictionary) {
    requestOut_.reset();
    answers_->apiDidFinishDownloadingWithDictionary(code, dictionary);
    return true;
}

void DeviceController::apiDidFailWithError(const TarvelloError& error, int code) {
    requestOut_.reset();
    answers_->apiDidFailWithError(error, code);
}

void DeviceController::operationStateUnknown(qint64 operationId) {
    requestOut_.reset();
    answers_->operationStateUnknown(operationId);
}

SystemAlert* DeviceController::forceTransaction() const {
    return answers_->forceTransaction();
}

bool DeviceController::sessionExpired() {
    requestOut_.reset();
    answers_->sessionExpiredByReply();
    return true;
}

bool DeviceController::sessionExpiredFromTimer() {
    answers_->sessionExpired();
    return true;
}

void DeviceController::endFlow(std::optional<TarvelloError> error) {
    if (handedOver_)
        return;
    FlowEndDelegate* end = flowEndDelegate();
    if (!end)
        return;
    handedOver_ = true;
    end->canceled(std::move(error));
}

void DeviceController::endForClosedSession() {
    if (handedOver_)
        return;
    if (flowEndDelegate()) {
        endFlow(TarvelloError::invalidUserToken());
        return;
    }
    // The application: a refusal or failure on show is read first, as without the session's
    // end; the sale is left once it has gone.
    ViewController* shown = presentedViewController();
    if (!shown && navigationController())
        shown = navigationController()->presentedViewController();
    if (shown) {
        QPointer<DeviceController> self(this);
        connect(shown, &QObject::destroyed, shown, [self] {
            if (self)
                QMetaObject::invokeMethod(
                    self, [self] { self->endForClosedSession(); }, Qt::QueuedConnection);
            else
                leaveSaleOfEndedSession();
        });
        return;
    }
    handedOver_ = true;
    endSaleForClosedSession(this, nullptr);
}

void DeviceController::saleDeclinedByUser() {
    if (handedOver_)
        return;
    // An SDK flow ends here, once.
    handedOver_ = flowEndDelegate() != nullptr;
    cancelCardFlowByUser(this);
}

void DeviceController::handOver(bool payment) {
    if (handedOver_)
        return;
    // The session's end that waited for the card takes the approved operation on instead (a
    // session closed meanwhile leaves it to the hand-over).
    if (cardWasAccepted_ && answers_->expireOnHandOver() && handedOver_)
        return;
    handedOver_ = true;
    FlowEndDelegate* end = flowEndDelegate();
    if (end) {
        if (payment)
            end->paymentDone(sale_);
        else
            end->operationDone(sale_);
        return;
    }
    // The application goes on to the receipt form, or, the session closed meanwhile, to the
    // result; it offers no refund or void, so such an operation ends as a cancel would.
    if (payment && answers_->sessionClosed())
        endSaleForClosedSession(this, sale_);
    else if (payment)
        performSegueWithIdentifier(QStringLiteral("gotoPrintReceiptSegueNoClients"), this);
    else
        endFlowAsCanceled();
}

ViewController* DeviceController::signatureScreen(const std::shared_ptr<Sale>& sale,
                                                  std::shared_ptr<Client> client) {
    SignatureViewController* signature =
        SignatureViewController::instanceWithSale(sale, std::move(client));
    // The cardholder signs whatever the timer does: an expiry that came while the card was
    // processed, or comes while the step shows, takes place once the step has ended.
    signature->holdSessionExpiry(expiryHold_ ? expiryHold_ : SessionTimer::instance().holdExpiry());
    if (answers_->leaveExpiryToTheTimer())
        SessionTimer::instance().deferExpiry();
    if (flowEndDelegate())
        return signature;
    if (answers_->sessionClosed()) {
        // The session closed while the back end had the sale: the cardholder still signs, the
        // signature waits for the merchant's next session, and the result follows.
        QPointer<DeviceController> self(this);
        signature->goOnWithoutSession(closedSessionUser_, [self, sale] {
            if (self)
                endSaleForClosedSession(self, sale);
            else
                leaveSaleOfEndedSession();
        });
    }
    // No flow is above the screen: the step brings the operation back here once it has gone.
    QPointer<DeviceController> self(this);
    return new ApplicationSignatureStep(signature, [self](bool payment) {
        if (self)
            self->signatureStepEnded(payment);
    });
}

void DeviceController::readerCardAccepted() {
    cardWasAccepted_ = true;
    // The flow ended with the operation during the approval (the session expired): nothing
    // follows.
    if (handedOver_)
        return;
    signatureDecided_ = true;
    // The approval's hold on the timer ends with this step; a signature step takes its own.
    const std::shared_ptr<void> expiryHold = expiryHold_;
    // The reader controller decides on the signature and hands the operation on. The receipt
    // needs the session: a host's flow whose session closed meanwhile hands the operation on at
    // once, while the application's sale still gets its signature step (signatureScreen).
    if (a19_ && (!answers_->sessionClosed() || !flowEndDelegate()))
        a19_->DSpread_CardAccepted();
    else
        handOver(!sale_ || sale_->trxType() == TrxType::Sale);
    expiryHold_.reset();
}

void DeviceController::goSendReceipt() {
    handOver(true);
}

void DeviceController::refundDone() {
    handOver(false);
}
