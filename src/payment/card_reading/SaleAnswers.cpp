#include "payment/card_reading/SaleAnswers.h"

#include "payment/card_reading/DeviceController.h"
#include "payment/card_reading/FailureText.h"

#include "api/FunctionCode.h"
#include "api/LogRedaction.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "payment/FlowSale.h"
#include "platform/core/Clock.h"
#include "platform/core/MainThread.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "reader/DSpreadViewController.h"
#include "session/AccountSettings.h"
#include "session/Session.h"
#include "texts/TextFormatter.h"
#include "ui_kit/AlertController.h"
#include "ui_kit/UIKitSupport.h"

namespace {

using UIKitSupport::text;

} // namespace

SaleAnswers::SaleAnswers(DeviceController& screen)
    : screen_(screen)
    , session_(Session::live()) {}

SaleAnswers::~SaleAnswers() {
    // Nothing of the screen is left to hand the card over: the expiry takes place now, outside
    // the screen's teardown.
    if (pendingExpiry_ && session_)
        MainThread::post([session = session_] { session->end(SessionEnd::Expiry); });
}

void SaleAnswers::apiDidFinishDownloadingWithDictionary(
    int code, const std::optional<QVariantMap>& dictionary) {
    screen_.hideLoadingIndicator();
    screen_.setBarButtonsEnabled(true);
    const QVariantMap reply = dictionary.value_or(QVariantMap());
    if (code == FunctionCode::SavePayment || code == FunctionCode::MakeRefund ||
        code == FunctionCode::MakeAnnulation) {
        handleSaleAnswer(code, reply);
        return;
    }
    if (code == FunctionCode::OperationCompletion) {
        if (reply.value(QStringLiteral("success")).toString() == QLatin1String("OK")) {
            approve();
            return;
        }
        // The back end did not take the report: its operation charged nothing.
        if (const std::shared_ptr<Sale> sale = screen_.sale())
            sale->dropUnchargedOperation();
        if (sessionClosed_) {
            failForClosedSession(reply);
            return;
        }
        if (!screen_.active())
            return;
        screen_.hideLoadingIndicator();
        const QVariantMap response = reply.value(QStringLiteral("response")).toMap();
        TarvelloError error = TarvelloError::sdk(0, text("GlobalTexts", "connError"));
        if (response.contains(QStringLiteral("message")))
            error.description = Values::toText(response.value(QStringLiteral("message")));
        screen_.apiDidFailWithError(error, code);
    }
}

bool SaleAnswers::refuseUnconfirmedRefund(const QString& message, int code) {
    const std::shared_ptr<Sale> sale = screen_.sale();
    if (code != FunctionCode::OperationCompletion || !sale || sale->trxType() != TrxType::Refund)
        return false;
    // The back end holds the refund unconfirmed: the screen waits for the card again, and the
    // next card refunds the same operation.
    refuse({{QStringLiteral("response"), QVariantMap{{QStringLiteral("message"), message}}}});
    return true;
}

void SaleAnswers::handleSaleAnswer(int code, const QVariantMap& reply) {
    const bool ok = reply.value(QStringLiteral("success")).toString() == QLatin1String("OK");
    if (!ok) {
        // Without a session there is nothing to force or retry: the refusal shows and the flow
        // ends.
        if (sessionClosed_) {
            failForClosedSession(reply);
            return;
        }
        if (!screen_.active())
            return;
        if (!reply.contains(QStringLiteral("response"))) {
            screen_.apiDidFailWithError(TarvelloError::sdk(0, text("GlobalTexts", "connError")),
                                        code);
            return;
        }
        const QVariantMap response = reply.value(QStringLiteral("response")).toMap();
        const int reason = response.value(QStringLiteral("code")).toInt();
        if (code == FunctionCode::SavePayment && reason == 723)
            offerForcedTransaction(Values::toText(response.value(QStringLiteral("message"))));
        else if (code == FunctionCode::SavePayment && reason == 806)
            accountLimitStop(Values::toText(response.value(QStringLiteral("message"))));
        else
            refuse(reply);
        return;
    }
    LogRedaction::log(Values::compactJson(reply));
    Sale& sale = *screen_.sale();
    sale.setJson(reply);
    if (SafeDictionary::hasKey(reply, QStringLiteral("totalAmount")))
        sale.setSubtotal(
            Amount::initWithDouble(reply.value(QStringLiteral("totalAmount")).toDouble()));
    if (reply.contains(QStringLiteral("refundId")))
        sale.setSaleId(QString::number(reply.value(QStringLiteral("refundId")).toLongLong()));
    else
        sale.setSaleId(QString::number(reply.value(QStringLiteral("id")).toLongLong()));
    if (reply.contains(QStringLiteral("id")))
        sale.setSaleId(reply.value(QStringLiteral("id")));
    if (reply.contains(QStringLiteral("trxId")))
        sale.setTrxId(Values::toText(reply.value(QStringLiteral("trxId"))));
    if (reply.contains(QStringLiteral("referenceNumber")))
        sale.setReferenceNumber(Values::toText(reply.value(QStringLiteral("referenceNumber"))));
    if (reply.contains(QStringLiteral("authorizationCode")))
        sale.setAuthorizationCode(Values::toText(reply.value(QStringLiteral("authorizationCode"))));
    if (reply.contains(QStringLiteral("buyer")))
        screen_.setBuyerDic(reply.value(QStringLiteral("buyer")).toMap());
    if (reply.contains(QStringLiteral("potentialBuyers")))
        screen_.setPotentialBuyers(reply.value(QStringLiteral("potentialBuyers")).toList());
    if (reply.contains(QStringLiteral("authenticationType")))
        sale.setAuthenticationType(
            Values::toText(reply.value(QStringLiteral("authenticationType"))));
    if (reply.contains(QStringLiteral("payment"))) {
        const QVariantMap payment = reply.value(QStringLiteral("payment")).toMap();
        if (!sale.creditCard())
            sale.setCreditCard(std::make_shared<CreditCard>());
        CreditCard& card = *sale.creditCard();
        if (payment.contains(QStringLiteral("cardHolderName")))
            card.setName(Values::toText(payment.value(QStringLiteral("cardHolderName"))));
        if (payment.contains(QStringLiteral("cardNumber")))
            card.setNumber(Values::toText(payment.value(QStringLiteral("cardNumber"))));
        if (payment.value(QStringLiteral("last4Numbers")).typeId() == QMetaType::QString)
            card.setNumberLast4(payment.value(QStringLiteral("last4Numbers")).toString());
        if (payment.contains(QStringLiteral("issuerImageUrl")))
            card.setBankImageURL(Values::toText(payment.value(QStringLiteral("issuerImageUrl"))));
    }
    if (SafeDictionary::hasKey(reply, QStringLiteral("sdk")))
        sale.setCustomResponse(reply.value(QStringLiteral("sdk")).toMap());
    sale.setJson(reply);
    if (sale.trxType() == TrxType::Annulment || !sale.paidWithCreditCard())
        approve();
    else
        screen_.send(DeviceController::Endpoint::OperationStatus);
}

void SaleAnswers::approve() {
    if (const std::shared_ptr<Sale> sale = screen_.sale())
        sale->sold();
    screen_.paymentApproved();
}

void SaleAnswers::offerForcedTransaction(const QString& message) {
    auto* alert = new SystemAlert(QString(), message);
    // The answers go with the screen: while it is there, so are they.
    QPointer<DeviceController> self(&screen_);
    alert->addAction(text("GlobalTexts", "cancel"), SystemAlertAction::Cancel, [self, this](auto*) {
        if (!self)
            return;
        forceTransaction_ = nullptr;
        self->saleDeclinedByUser();
    });
    alert->addAction(text("GlobalTexts", "forceTransaction"), SystemAlertAction::Default,
                     [self, this](auto*) {
                         if (!self)
                             return;
                         forceTransaction_ = nullptr;
                         if (const std::shared_ptr<Sale> sale = self->sale())
                             sale->setForce(true);
                         self->savePaymentEncrypting(false);
                     });
    forceTransaction_ = alert;
    screen_.presentViewController(alert, true);
}

void SaleAnswers::refuseUnencryptedCard() {
    // The cipher's own words are not for the merchant: the card's operation is abandoned.
    refuse({{"response",
             QVariantMap{{"code", 0},
                         {"message", text("Device", "MESSAGE_CHIP_TRANSACTION_ABORTED")}}}});
}

void SaleAnswers::accountLimitStop(const QString& message) {
    // The screen's sale and the flow's it was copied from; never another flow's.
    const std::shared_ptr<Sale> screenSale = screen_.sale();
    const std::shared_ptr<Sale> flowSale = FlowSale::saleFor(&screen_);
    if (screenSale && screenSale != flowSale)
        screenSale->cleanSale();
    if (flowSale)
        flowSale->cleanSale();
    auto* alert =
        AlertController::alertControllerWithTitle(text("AccountType", "limitExcededAlertTitle"),
                                                  text("AccountType", "limitExcededAlertMessage"));
    alert->setAlertType(1);
    alert->addAction(AlertAction::actionWithTitle(text("AccountType", "professionalAccount"), 0,
                                                  [](AlertAction*) {}));
    alert->addAction(AlertAction::actionWithTitle(
        text("AccountType", "limitExcededAlertKeepCurrentAccount"), 1, {}));
    Window* window = screen_.window();
    if (screen_.flowEndDelegate()) {
        // The sheet closes with the back end's refusal; the alert shows over the host's screen.
        QPointer<Window> windowGuard(window);
        QPointer<AlertController> alertGuard(alert);
        screen_.endFlow(TarvelloError::sdk(DeviceController::kDenied, message));
        if (window) {
            alert->setParent(window); // freed with the window if it never shows
            Clock::current().callAfter(ViewController::kTransitionMs + 50, window,
                                       [windowGuard, alertGuard] {
                                           if (!windowGuard || !alertGuard)
                                               return;
                                           ViewController* top = windowGuard->rootViewController();
                                           while (top && top->presentedViewController())
                                               top = top->presentedViewController();
                                           if (top)
                                               top->presentViewController(alertGuard, true);
                                       });
        } else {
            delete alert;
        }
        return;
    }
    ViewController* top = &screen_;
    if (NavigationController* navigation = screen_.navigationController()) {
        navigation->popToRootViewControllerAnimated(true);
        top = navigation;
    }
    top->presentViewController(alert, true);
}

void SaleAnswers::refuse(const QVariantMap& reply) {
    screen_.hideLoadingIndicator();
    const QString message = Values::toText(
        reply.value(QStringLiteral("response")).toMap().value(QStringLiteral("message")));
    if (!DSpreadViewController::retryOnDenied() && screen_.flowEndDelegate()) {
        screen_.setIsProcessingCard(false);
        screen_.endFlow(TarvelloError::sdk(DeviceController::kDenied, message));
        return;
    }
    auto* alert = new SystemAlert(QString(), message);
    QPointer<DeviceController> self(&screen_);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel, [self](auto*) {
        if (self && self->a19())
            self->a19()->failedTransaction();
    });
    screen_.presentViewController(alert, true);
    const AccountSettings* settings = screen_.settings();
    const std::shared_ptr<Sale> sale = screen_.sale();
    if (settings && settings->manualEntry() && sale && sale->manualEntry() &&
        screen_.swipeErrorCounter() >= settings->maxSwipeErrors())
        screen_.setBarButtonsEnabled(true);
    screen_.setIsProcessingCard(false);
    screen_.cancelProcessing([self] {
        if (self && self->a19())
            self->a19()->resetPos();
    });
}

void SaleAnswers::apiDidFailWithError(const TarvelloError& error, int code) {
    screen_.setBarButtonsEnabled(true);
    screen_.hideLoadingIndicator();
    // The card's report went unanswered and was reversed: its operation charged nothing.
    if (const std::shared_ptr<Sale> sale = screen_.sale();
        sale && code == FunctionCode::OperationCompletion)
        sale->dropUnchargedOperation();
    if (sessionClosed_) {
        failForClosedSession({}, merchantFailureText(error));
        return;
    }
    if (!screen_.active())
        return;
    const QString message = merchantFailureText(error);
    if (refuseUnconfirmedRefund(message, code))
        return;
    auto* alert = new SystemAlert(QString(), message);
    QPointer<DeviceController> self(&screen_);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default, [self](auto*) {
        if (!self)
            return;
        if (NavigationController* navigation = self->navigationController();
            navigation && navigation->viewControllers().size() > 1)
            navigation->popViewControllerAnimated(true);
        else
            self->backToSale();
    });
    screen_.presentViewController(alert, true);
    // The card's processing is over: its message's OK, or its window's close, leaves it, and an
    // expiry that waited for it takes place now.
    screen_.setIsProcessingCard(false);
    expireIfPending();
}

void SaleAnswers::operationStateUnknown(qint64 operationId) {
    screen_.setBarButtonsEnabled(true);
    screen_.hideLoadingIndicator();
    screen_.setIsProcessingCard(false);
    if (screen_.flowEndDelegate()) {
        screen_.endFlow(TarvelloError::operationStateUnknown(operationId));
        expireIfPending();
        return;
    }
    // The application's sale is not charged again before the back end tells where it stands.
    if (const std::shared_ptr<Sale> sale = screen_.sale(); sale && sale->trxType() == TrxType::Sale)
        sale->putInDoubt(operationId);
    const QString message = TextFormatter::format(text("Device", "MESSAGE_OPERATION_STATE_UNKNOWN"),
                                                  {QString::number(operationId)});
    if (sessionClosed_) {
        failForClosedSession({}, message);
        return;
    }
    if (!screen_.active())
        return;
    auto* alert = new SystemAlert(QString(), message);
    QPointer<DeviceController> self(&screen_);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default, [self](auto*) {
        if (self)
            self->backToSale();
    });
    screen_.presentViewController(alert, true);
    expireIfPending();
}

void SaleAnswers::sessionExpired() {
    // A card being processed holds the expiry off until its outcome is known: its operation
    // sent and answered, approved or not (expireOnHandOver, expireIfPending). An approved one
    // holds it until it is handed over, or its signature step has begun.
    if ((screen_.isProcessingCard() && !screen_.cardAccepted()) ||
        screen_.approvalBeforeHandOver()) {
        pendingExpiry_ = true;
        return;
    }
    expireAndEnd();
}

bool SaleAnswers::expireOnHandOver() {
    if (!pendingExpiry_)
        return false;
    expireAndEnd();
    return true;
}

bool SaleAnswers::leaveExpiryToTheTimer() {
    return std::exchange(pendingExpiry_, false);
}

void SaleAnswers::sessionExpiredByReply() {
    // No answer will take the processing overlay down, so nothing is worth waiting for.
    expireAndEnd(true);
}

void SaleAnswers::expireIfPending() {
    if (screen_.isProcessingCard())
        return;
    if (sessionClosed_)
        endForClosedSession();
    else if (pendingExpiry_)
        expireAndEnd();
}

bool SaleAnswers::holdForClosedSession(bool inFlight) {
    if (inFlight)
        sessionClosed_ = true;
    return sessionClosed_;
}

void SaleAnswers::failForClosedSession(const QVariantMap& reply, const QString& failure) {
    // The application's merchant reads why the sale was not registered, as without the
    // session's end; the sale is left once the message has gone. An SDK flow ends (1003).
    if (!screen_.flowEndDelegate() && screen_.active()) {
        const QString message =
            Values::toText(reply.value(QStringLiteral("response")).toMap().value("message"));
        auto* alert =
            new SystemAlert(QString(), !message.isEmpty()   ? message
                                       : !failure.isEmpty() ? failure
                                                            : text("GlobalTexts", "connError"));
        alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
        screen_.presentViewController(alert, true);
    }
    endForClosedSession();
}

void SaleAnswers::endForClosedSession() {
    // The session is already closed: only the flow is left to end.
    screen_.endForClosedSession();
}

void SaleAnswers::expireAndEnd(bool answered) {
    pendingExpiry_ = false;
    if (expired_)
        return;
    expired_ = true;
    // The one expiry of the library: in the application's main view the login screen follows;
    // an SDK flow whose operation the back end approved ends with it.
    QPointer<DeviceController> screen(&screen_);
    Session::endInQuestion(SessionEnd::Expiry, session_);
    // The host's table names a session that ended under a flow with screens (a flow that has
    // already ended with its approved operation hears nothing more). An operation the session's
    // end keeps ends by its answer: when this expiry is that answer, nothing was registered.
    if (!screen)
        return;
    if (!sessionClosed_)
        screen->endFlow(TarvelloError::invalidUserToken());
    else if (answered)
        endForClosedSession();
}
