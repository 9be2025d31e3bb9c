#include "payment/ChargeCheck.h"

#include "model/Sale.h"
#include "payment/SaleEntryScreens.h"
#include "payment/card_reading/ApplicationSignatureStep.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/core/BackEndExchange.h"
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
#include <QTimer>
#include <utility>

namespace {

// The question about a sale in doubt as a request its screen holds: with the back end while it
// is open, writing while its reversal is out. Deleted while open (the screen left, or went), it
// drops the question and tells whoever asked.
class QuestionExchange : public QObject, public BackEndExchange {
public:
    QuestionExchange(QObject* screen, std::shared_ptr<SaleInDoubt::Question> question,
                     std::function<void()> left)
        : QObject(screen)
        , question_(std::move(question))
        , left_(std::move(left)) {}
    ~QuestionExchange() override {
        if (!question_->isOpen())
            return;
        question_->drop();
        if (const std::function<void()> left = std::exchange(left_, nullptr))
            left();
    }
    QuestionExchange(const QuestionExchange&) = delete;
    QuestionExchange& operator=(const QuestionExchange&) = delete;

    bool isWithBackEnd() const override { return question_->isOpen(); }
    bool writes() const override { return question_->isWriting(); }
    // Nobody is told of its end any more.
    void forget() { left_ = nullptr; }

private:
    const std::shared_ptr<SaleInDoubt::Question> question_;
    std::function<void()> left_;
};

} // namespace

ChargeCheck::ChargeCheck(ViewController& screen)
    : screen_(screen)
    , alive_(std::make_shared<ChargeCheck*>(this)) {}

ChargeCheck::~ChargeCheck() {
    // Before the screen's children go: the question goes with this screen, unheard.
    releaseExchange();
    if (question_)
        question_->drop();
}

void ChargeCheck::releaseExchange() {
    if (auto* exchange = static_cast<QuestionExchange*>(exchange_.data())) {
        exchange->forget();
        delete exchange;
    }
    exchange_ = nullptr;
}

void ChargeCheck::questionLeft() {
    // The exchange is going: the sale keeps its operation for the next charge to ask about.
    exchange_ = nullptr;
    question_.reset();
    asking_ = false;
    sale_.reset();
    inDoubt_.reset();
    charge_ = nullptr;
    afterUnknown_ = nullptr;
    if (!sessionClosed_)
        return;
    // The session closed under the question: the flow it held up ends, once the screen has gone
    // its way.
    QTimer::singleShot(0, [screen = QPointer<ViewController>(&screen_)] {
        if (screen)
            endSaleForClosedSession(screen, nullptr);
        else
            leaveSaleOfEndedSession();
    });
}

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
    question_ = SaleInDoubt::settle(
        operationId_, [alive](SaleInDoubt::Standing standing, const QVariantMap& info) {
            if (const std::shared_ptr<ChargeCheck*> self = alive.lock())
                (*self)->settled(standing, info);
        });
    if (question_ && question_->isOpen())
        exchange_ = new QuestionExchange(&screen_, question_, [alive] {
            if (const std::shared_ptr<ChargeCheck*> self = alive.lock())
                (*self)->questionLeft();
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
    question_.reset();
    releaseExchange();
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
