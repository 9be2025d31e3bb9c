#include "payment/ChargeCheck.h"

#include "model/Sale.h"
#include "payment/SaleEntryScreens.h"
#include "payment/card_reading/ApplicationSignatureStep.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "reader/CardAttempt.h"
#include "reader/DSpreadTransaction.h"
#include "session/AccountSettings.h"
#include "session/SessionTimer.h"
#include "session/User.h"
#include "texts/TextFormatter.h"
#include "ui_kit/UIKitSupport.h"

#include <QPointer>
#include <utility>

ChargeCheck::ChargeCheck(ViewController& screen)
    : screen_(screen)
    , alive_(std::make_shared<ChargeCheck*>(this)) {}

ChargeCheck::~ChargeCheck() = default;

void ChargeCheck::beforeCharging(const std::shared_ptr<Sale>& sale, std::function<void()> charge,
                                 std::function<void()> afterUnknown) {
    if (asking_)
        return;
    if (!sale || !sale->unsettledOperation()) {
        if (charge)
            charge();
        return;
    }
    asking_ = true;
    sale_ = sale;
    operationId_ = *sale->unsettledOperation();
    inDoubt_ = sale->chargedInDoubt() ? sale->chargedInDoubt() : Sale::keptCopy(*sale);
    charge_ = std::move(charge);
    afterUnknown_ = std::move(afterUnknown);
    screen_.displayLoadingIndicator();
    const std::weak_ptr<ChargeCheck*> alive = alive_;
    SaleInDoubt::settle(operationId_,
                        [alive](SaleInDoubt::Standing standing, const QVariantMap& info) {
                            if (const std::shared_ptr<ChargeCheck*> self = alive.lock())
                                (*self)->settled(standing, info);
                        });
}

bool ChargeCheck::holdForClosedSession() {
    if (!asking_)
        return false;
    if (!sessionClosed_) {
        sessionClosed_ = true;
        // The merchant a signature step after the question waits for, read before the data goes.
        closedSessionUser_ = User::instance().userId();
        // The session's end cleans the application's sale: nothing of the answer is its.
        sale_.reset();
    }
    return true;
}

std::shared_ptr<Sale> ChargeCheck::approvedSaleForClosedSession() {
    if (!std::exchange(approvedUnhanded_, false))
        return nullptr;
    return approved_;
}

void ChargeCheck::settled(SaleInDoubt::Standing standing, const QVariantMap& info) {
    asking_ = false;
    switch (standing) {
    case SaleInDoubt::Standing::Approved:
        screen_.hideLoadingIndicator();
        goOnAsApproved(info);
        return;
    case SaleInDoubt::Standing::NotCharged:
        if (sale_)
            sale_->dropUnchargedOperation();
        // At once: a cash registration shows an overlay of its own.
        screen_.hideLoadingIndicatorAnimated(false);
        if (sessionClosed_)
            endForClosedSession();
        else if (const std::function<void()> charge = std::exchange(charge_, nullptr))
            charge();
        return;
    case SaleInDoubt::Standing::Unknown:
        break;
    }
    screen_.hideLoadingIndicator();
    showUnknown();
}

void ChargeCheck::showUnknown() {
    // Nothing is charged: the sale keeps its operation to ask about.
    const QString message =
        TextFormatter::format(UIKitSupport::text(QStringLiteral("Device"),
                                                 QStringLiteral("MESSAGE_OPERATION_STATE_UNKNOWN")),
                              {QString::number(operationId_)});
    auto* alert = SystemAlert::alertControllerWithTitle(QString(), message);
    const std::weak_ptr<ChargeCheck*> alive = alive_;
    const bool closed = sessionClosed_;
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel, [alive, closed](auto*) {
        const std::shared_ptr<ChargeCheck*> self = alive.lock();
        if (closed) {
            // The merchant read why; the sale of the ended session is left.
            if (self)
                (*self)->endForClosedSession();
            else
                leaveSaleOfEndedSession();
            return;
        }
        if (self)
            if (const std::function<void()> left = std::exchange((*self)->afterUnknown_, nullptr))
                left();
    });
    screen_.presentViewController(alert, true);
}

void ChargeCheck::endForClosedSession() {
    endSaleForClosedSession(&screen_, nullptr);
}

void ChargeCheck::goOnAsApproved(const QVariantMap& info) {
    // The sale as the back end registered it: its id, its amount and the host's result.
    approved_ = std::move(inDoubt_);
    Sale& sale = *approved_;
    const std::optional<qint64> saleId =
        CardAttempt::idOfAnswer({{QStringLiteral("id"), info.value(QStringLiteral("saleId"))}});
    sale.setSaleId(QString::number(saleId.value_or(operationId_)));
    sale.keepRegisteredAmount(info);
    if (info.value(QStringLiteral("sdk")).typeId() == QMetaType::QVariantMap)
        sale.setCustomResponse(info.value(QStringLiteral("sdk")).toMap());
    sale.sold();
    if (sale_)
        sale_->doubtFoundCharged(sale.saleId());
    approvedUnhanded_ = true;
    // The limit holds for the amount charged.
    const std::optional<double> held = sale.realAmount().isEmpty()
                                           ? std::nullopt
                                           : std::optional<double>(sale.realAmount().toDouble());
    if (DSpreadTransaction::signatureRequiredFor(sale, AccountSettings::instance(), held))
        showSignatureStep();
    else
        handOverApproved();
}

void ChargeCheck::showSignatureStep() {
    SignatureViewController* signature =
        SignatureViewController::instanceWithSale(approved_, approved_->client());
    // The cardholder signs whatever the timer does: an expiry waits until the step has ended.
    signature->holdSessionExpiry(SessionTimer::instance().holdExpiry());
    QPointer<ViewController> screen(&screen_);
    if (sessionClosed_) {
        // The session closed while the back end was asked: the signature waits for the
        // merchant's next session, and the result follows.
        approvedUnhanded_ = false;
        signature->goOnWithoutSession(closedSessionUser_, [screen, sale = approved_] {
            if (screen)
                endSaleForClosedSession(screen, sale);
            else
                leaveSaleOfEndedSession();
        });
    }
    const std::weak_ptr<ChargeCheck*> alive = alive_;
    auto* step = new ApplicationSignatureStep(signature, [alive](bool) {
        if (const std::shared_ptr<ChargeCheck*> self = alive.lock())
            (*self)->handOverApproved();
    });
    step->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
    screen_.presentViewController(step, true);
}

void ChargeCheck::handOverApproved() {
    if (!std::exchange(approvedUnhanded_, false))
        return;
    if (sessionClosed_) { // the receipt form needs the session: the result shows
        endSaleForClosedSession(&screen_, approved_);
        return;
    }
    ViewController* form = Storyboard::instantiate(SignatureReceiptScreens::receiptData);
    auto* receiver = dynamic_cast<SaleReceiver*>(form);
    NavigationController* navigation = screen_.navigationController();
    if (!receiver || !navigation) {
        delete form;
        endSaleForClosedSession(&screen_, approved_);
        return;
    }
    receiver->setSale(Sale::initWithSale(*approved_));
    navigation->pushViewController(form, true);
}
