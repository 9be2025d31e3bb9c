// The payment-method screen's sale in doubt: the back end is asked where its operation stands
// before any method charges it, and a sale found approved goes on as a card's approval does.

#include "payment/flow/PickPaymentMethodController.h"

#include "model/Sale.h"
#include "payment/SaleEntryScreens.h"
#include "payment/card_reading/ApplicationSignatureStep.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "reader/CardAttempt.h"
#include "reader/DSpreadTransaction.h"
#include "session/AccountSettings.h"
#include "session/SessionTimer.h"
#include "texts/TextFormatter.h"
#include "ui_kit/UIKitSupport.h"

#include <QPointer>
#include <utility>

void PickPaymentMethodController::settleBeforeCharging(const QVariantMap& method) {
    const qint64 operationId = *sale_->unsettledOperation();
    settling_ = operationId;
    displayLoadingIndicator();
    QPointer<PickPaymentMethodController> self(this);
    SaleInDoubt::settle(operationId, [self, operationId, method](SaleInDoubt::Standing standing,
                                                                 const QVariantMap& info) {
        if (self)
            self->settled(operationId, standing, info, method);
    });
}

void PickPaymentMethodController::settled(qint64 operationId, SaleInDoubt::Standing standing,
                                          const QVariantMap& info, const QVariantMap& method) {
    settling_.reset();
    if (standing != SaleInDoubt::Standing::Unknown)
        sale_->setUnsettledOperation(std::nullopt);
    switch (standing) {
    case SaleInDoubt::Standing::Approved:
        hideLoadingIndicator();
        goOnAsApproved(operationId, info);
        return;
    case SaleInDoubt::Standing::NotCharged:
        // At once: a cash registration shows an overlay of its own.
        hideLoadingIndicatorAnimated(false);
        if (sessionClosed_)
            endForClosedSession();
        else
            chargeWith(method);
        return;
    case SaleInDoubt::Standing::Unknown:
        break;
    }
    hideLoadingIndicator();
    // Nothing is charged: the sale keeps its operation to ask about.
    const QString message =
        TextFormatter::format(UIKitSupport::text(QStringLiteral("Device"),
                                                 QStringLiteral("MESSAGE_OPERATION_STATE_UNKNOWN")),
                              {QString::number(operationId)});
    if (sessionClosed_)
        failForClosedSession(message);
    else
        showMessage(message, QStringLiteral("OK"));
}

void PickPaymentMethodController::goOnAsApproved(qint64 operationId, const QVariantMap& info) {
    // The sale as the back end registered it: its id, its amount and the host's result.
    Sale& sale = *sale_;
    const std::optional<qint64> saleId =
        CardAttempt::idOfAnswer({{QStringLiteral("id"), info.value(QStringLiteral("saleId"))}});
    sale.setSaleId(QString::number(saleId.value_or(operationId)));
    sale.keepRegisteredAmount(info);
    if (info.value(QStringLiteral("sdk")).typeId() == QMetaType::QVariantMap)
        sale.setCustomResponse(info.value(QStringLiteral("sdk")).toMap());
    sale.sold();
    approvedUnhanded_ = true;
    // The limit holds for the amount charged, not for one typed over the sale since.
    const std::optional<double> held = sale.realAmount().isEmpty()
                                           ? std::nullopt
                                           : std::optional<double>(sale.realAmount().toDouble());
    if (DSpreadTransaction::signatureRequiredFor(sale, AccountSettings::instance(), held))
        showSignatureStep();
    else
        handOverApproved();
}

void PickPaymentMethodController::showSignatureStep() {
    SignatureViewController* signature =
        SignatureViewController::instanceWithSale(sale_, sale_->client());
    // The cardholder signs whatever the timer does: an expiry waits until the step has ended.
    signature->holdSessionExpiry(SessionTimer::instance().holdExpiry());
    QPointer<PickPaymentMethodController> self(this);
    if (sessionClosed_) {
        // The session closed while the back end was asked: the signature waits for the
        // merchant's next session, and the result follows.
        approvedUnhanded_ = false;
        signature->goOnWithoutSession(closedSessionUser_, [self, sale = sale_] {
            if (self)
                endSaleForClosedSession(self, sale);
            else
                leaveSaleOfEndedSession();
        });
    }
    auto* step = new ApplicationSignatureStep(signature, [self](bool) {
        if (self)
            self->handOverApproved();
    });
    step->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
    presentViewController(step, true);
}

void PickPaymentMethodController::handOverApproved() {
    if (!std::exchange(approvedUnhanded_, false))
        return;
    if (sessionClosed_) // the receipt form needs the session: the result shows
        endSaleForClosedSession(this, sale_);
    else
        performSegueWithIdentifier(QStringLiteral("gotoPrintReceiptSegueNoClients"), this);
}

std::shared_ptr<Sale> PickPaymentMethodController::approvedSaleForClosedSession() {
    if (!std::exchange(approvedUnhanded_, false))
        return nullptr;
    return sale_;
}
