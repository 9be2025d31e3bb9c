#include "SDK/presenters/SDKRefundPresenter.h"

#include "SDK/presenters/SDKNavigationController.h"
#include "api/APIController.h"
#include "login/LoginHelper.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "model/values/Currency.h"
#include "model/values/DecimalNumber.h"
#include "payment/PaymentScreens.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "session/Session.h"
#include "session/User.h"

namespace {

// An amount in whole cents of the decimal model, so 100 - 30.1 - 20.2 leaves exactly 49.70; none
// for an amount the model does not hold (NaN, the infinities, 1e300).
std::optional<DecimalNumber> cents(double amount) {
    if (!DecimalNumber::holdsExactly(amount))
        return std::nullopt;
    return DecimalNumber::fromDouble(amount).roundedToCents();
}

// A refund amount of the host: a positive number of cents the decimal model holds, else none.
std::optional<DecimalNumber> refundCents(double amount) {
    const std::optional<DecimalNumber> held = cents(amount);
    return held && DecimalNumber() < *held ? held : std::nullopt;
}

QString paymentMethod(const QVariantMap& answer) {
    const QVariant payment = answer.value(QStringLiteral("payment"));
    if (payment.typeId() != QMetaType::QVariantMap)
        return QString();
    return Values::asText(payment.toMap().value(QStringLiteral("method"))).value_or(QString());
}

// An id or code of the answer, as a number or numeric text, in decimal (64 bits).
QString decimal(const QVariant& value) {
    return QString::number(Values::integerValue(value));
}

TarvelloError invalidOperation() {
    return TarvelloError::sdk(TarvelloErrorCode::InvalidOperationId,
                              QStringLiteral("Invalid operation id"));
}

TarvelloError invalidAmount() {
    return TarvelloError::sdk(TarvelloErrorCode::InvalidAmount, QStringLiteral("Invalid amount"));
}

TarvelloError operationPending() {
    return TarvelloError::sdk(TarvelloErrorCode::OperationPending,
                              QStringLiteral("Transaction is pending"));
}

TarvelloError alreadyRefunded() {
    return TarvelloError::sdk(TarvelloErrorCode::AlreadyRefunded,
                              QStringLiteral("Transaction is already refunded"));
}

// The back end's own refusal {"code", "message"}, when both are there.
std::optional<TarvelloError> refusal(const QVariantMap& answer) {
    const QVariant response = answer.value(QStringLiteral("response"));
    if (response.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap r = response.toMap();
    if (!SafeDictionary::hasKey(r, QStringLiteral("code")) ||
        !SafeDictionary::hasKey(r, QStringLiteral("message")))
        return std::nullopt;
    return TarvelloError::sdk(Values::integerValue(r.value(QStringLiteral("code"))),
                              SafeDictionary::safeObjectForKey(r, QStringLiteral("message")));
}

void sendOperationLookup(APIController* api, qint64 saleId) {
    api->getSaleInfo(saleId, User::instance().userId(), User::instance().token());
}

// The void of a cash operation.
void sendCashVoid(APIController* api, const QString& operationId) {
    api->cancelOperationWithId(operationId, User::instance().userId(), User::instance().token(),
                               QString(), QStringLiteral("cash"));
}

// "success" reads "OK", in any case.
bool answerIsOK(const std::optional<QVariantMap>& answer) {
    return answer &&
           SafeDictionary::safeObjectForKey(*answer, QStringLiteral("success")).toUpper() ==
               QLatin1String("OK");
}

// The operation's numeric currency code as the merchant's currency list spells it ("032",
// whether the answer says 32 or "032"); as the answer spells it when the merchant has no such
// currency; the current currency's when the answer has none.
QString operationCurrency(const QVariantMap& a) {
    if (!SafeDictionary::hasKey(a, QStringLiteral("currency")))
        return Currency::instance()->code();
    const QVariant value = a.value(QStringLiteral("currency"));
    const std::optional<QString> text = Values::asText(value);
    const QString code = text && Values::digitsValue(*text) ? *text : decimal(value);
    const std::optional<QVariantMap> listed = AccountSettings::instance().currencyWithCode(code);
    return listed ? SafeDictionary::safeObjectForKey(*listed, QStringLiteral("code")) : code;
}

// The sale that reads the card for a void (1) or a refund (2) of the operation described, in
// the operation's currency.
std::shared_ptr<Sale> saleForOperation(const QVariantMap& a, const DecimalNumber& amount,
                                       TrxType trxType) {
    auto sale = Sale::init();
    sale->setSaleId(decimal(a.value(QStringLiteral("saleId"))));
    sale->setRefundedOperationId(sale->saleId());
    sale->setEmail(SafeDictionary::safeObjectForKey(a, QStringLiteral("email")));
    sale->setSubtotal(Amount::initWithDecimal(amount));
    sale->setTrxType(trxType);
    const QString code = operationCurrency(a);
    sale->setOwnCurrency(SDKRefundPresenter::currencyFormatForCode(code), code);
    return sale;
}

} // namespace

std::shared_ptr<SDKRefundPresenter>
SDKRefundPresenter::initWithSaleIdAskForAmount(qint64 saleId, bool askForAmount,
                                               TarvelloSDK::Completion completion) {
    auto presenter = initWithSaleIdAmount(saleId, 0.0, std::move(completion));
    presenter->askForAmount_ = askForAmount;
    return presenter;
}

std::shared_ptr<SDKRefundPresenter>
SDKRefundPresenter::initWithSaleIdAmount(qint64 saleId, double amount,
                                         TarvelloSDK::Completion completion) {
    auto presenter = std::make_shared<SDKRefundPresenter>();
    presenter->saleId_ = saleId;
    presenter->askForAmount_ = false;
    presenter->amount_ = amount;
    presenter->setCompletion(std::move(completion));
    return presenter;
}

SDKRefundPresenter::SDKRefundPresenter() = default;

SDKRefundPresenter::~SDKRefundPresenter() {
    // A request still out goes with the loading screen and answers nobody.
    if (request_)
        request_->setDelegate(nullptr);
}

APIController* SDKRefundPresenter::newRequest() {
    // One request at a time; a new one replaces (and drops) the last.
    if (request_) {
        request_->setDelegate(nullptr);
        request_->deleteLater();
    }
    // The loading screen holds it: a close of the sheet tells the lookup (which it may leave)
    // from the cash void (which it waits for).
    request_ = controller_ ? new APIController(controller_) : nullptr;
    if (request_)
        request_->setDelegate(this);
    return request_;
}

ViewController* SDKRefundPresenter::viewController() {
    auto* screen = new ViewController();
    View::setBackgroundColor(screen->view(), Qt::white);
    controller_ = screen;
    screen->displayLoadingIndicator();
    sendOperationLookup(newRequest(), saleId_);
    return screen;
}

SDKNavigationController* SDKRefundPresenter::currentNavigation() const {
    if (navigation_)
        return navigation_.data();
    return controller_ ? qobject_cast<SDKNavigationController*>(controller_->navigationController())
                       : nullptr;
}

void SDKRefundPresenter::showOnly(ViewController* screen) {
    SDKNavigationController* navigation = currentNavigation();
    if (!navigation) {
        delete screen;
        return;
    }
    navigation_ = navigation;
    navigation->setViewControllers({screen}, false);
}

void SDKRefundPresenter::closeWithError(std::optional<TarvelloError> error) {
    // Whatever went wrong, without a session the host hears of the session.
    if (sessionClosed_)
        error = TarvelloError::invalidUserToken();
    SDKNavigationController* navigation = currentNavigation();
    if (navigation)
        navigation->canceled(error);
    else
        canceled(error); // no sheet to close
}

std::optional<TarvelloError> SDKRefundPresenter::refusedAtStart() const {
    // 0 is the whole remaining amount.
    if (amount_ == 0.0 || refundCents(amount_))
        return std::nullopt;
    return invalidAmount();
}

bool SDKRefundPresenter::flowIsOver() const {
    if (ended())
        return true;
    // The sheet lets go of its flow once the flow's end is on its way (a logout, a report).
    SDKNavigationController* navigation = currentNavigation();
    return navigation && navigation->presenter().get() != this;
}

bool SDKRefundPresenter::closedDuringLookup() const {
    SDKNavigationController* navigation = currentNavigation();
    return !voiding_ && navigation && navigation->isBeingDismissed();
}

void SDKRefundPresenter::apiDidFailWithError(const TarvelloError& error, int) {
    const bool closed = closedDuringLookup();
    voiding_ = false;
    if (!flowIsOver() && !closed)
        closeWithError(error);
}

bool SDKRefundPresenter::apiDidFinishDownloadingWithDictionary(
    int functionName, const std::optional<QVariantMap>& dictionary) {
    // A flow that has ended, or a sheet closed while the lookup ran, opens no screen and sends
    // nothing more.
    if (flowIsOver() || closedDuringLookup()) {
        voiding_ = false;
        return true;
    }
    switch (functionName) {
    case FunctionCode::OperationInfo:
        decide(dictionary);
        break;
    case FunctionCode::Annulation:
        cashVoidAnswer(dictionary);
        break;
    case FunctionCode::CheckPin:
        pinAnswer(dictionary);
        break;
    default:
        break;
    }
    return true;
}

bool SDKRefundPresenter::endsWhenRegistered() {
    if (voiding_) {
        sessionClosed_ = true;
        return true;
    }
    return SDKViewControllerPresenter::endsWhenRegistered();
}

bool SDKRefundPresenter::sessionExpiredWithMessage(const QString&) {
    return sessionExpired();
}

bool SDKRefundPresenter::sessionExpired() {
    if (flowIsOver())
        return true;
    // The session is over either way; a sheet closed during the lookup still ends as closed.
    const bool closed = closedDuringLookup();
    // The session's one road: the application's sale screens keep what they write.
    const std::shared_ptr<SDKSheetFlow> keep = shared_from_this();
    Session::endInQuestion(SessionEnd::Expiry, session());
    if (!closed && !flowIsOver())
        closeWithError(TarvelloError::invalidUserToken());
    return true;
}

void SDKRefundPresenter::decide(const std::optional<QVariantMap>& dictionary) {
    const QVariant content = dictionary ? dictionary->value(QStringLiteral("content")) : QVariant();
    if (content.typeId() != QMetaType::QVariantMap) {
        closeWithError(std::nullopt);
        return;
    }
    const QVariantMap a = content.toMap();
    if (Values::asText(a.value(QStringLiteral("success"))) != QStringLiteral("OK")) {
        failWithResponse(a);
        return;
    }
    // Not charged until its report is accepted: nothing to give back yet. A reversed one is
    // answered as undone ("canceled") and ends as a voided one does.
    if (Values::asText(a.value(QStringLiteral("status"))) == QStringLiteral("pending")) {
        closeWithError(operationPending());
        return;
    }
    if (voidsWhole(a)) {
        tryAnnulate(a);
        return;
    }
    if (!Values::boolValue(a.value(QStringLiteral("isClose"))) ||
        !SafeDictionary::hasKey(a, QStringLiteral("saleId"))) {
        closeWithError(invalidOperation());
        return;
    }
    if (Values::boolValue(a.value(QStringLiteral("canceled")))) {
        closeWithError(alreadyRefunded());
        return;
    }
    if (Values::boolValue(a.value(QStringLiteral("canRefund"))))
        tryRefund(a);
    else
        closeWithError(alreadyRefunded());
}

bool SDKRefundPresenter::voidsWhole(const QVariantMap& a) {
    if (Values::boolValue(a.value(QStringLiteral("canceled"))))
        return false;
    // A closed batch's operation is voided only when it is cash; an open one's when it may be.
    if (Values::boolValue(a.value(QStringLiteral("isClose"))))
        return SafeDictionary::hasKey(a, QStringLiteral("saleId")) && isCash(a);
    return Values::boolValue(a.value(QStringLiteral("canAnnulate")));
}

bool SDKRefundPresenter::isCash(const QVariantMap& a) {
    return paymentMethod(a) == QLatin1String("cash");
}

void SDKRefundPresenter::failWithResponse(const QVariantMap& answer) {
    std::optional<TarvelloError> error = refusal(answer);
    if (error && error->code == 402)
        error = invalidOperation();
    closeWithError(error);
}

void SDKRefundPresenter::annulate(const QVariantMap& a) {
    if (isCash(a)) {
        APIController* request = newRequest();
        if (!request) {
            closeWithError(std::nullopt);
            return;
        }
        sendCashVoid(request, decimal(a.value(QStringLiteral("operationId"))));
        voiding_ = true;
        return;
    }
    const double total = Values::doubleValue(a.value(QStringLiteral("totalAmount")));
    // An amount the decimal model does not hold would be voided as another amount.
    if (!DecimalNumber::holdsExactly(total)) {
        closeWithError(std::nullopt);
        return;
    }
    openCardReading(saleForOperation(a, DecimalNumber::fromDouble(total), TrxType::Annulment));
}

void SDKRefundPresenter::refund(const QVariantMap& a) {
    std::optional<DecimalNumber> remaining =
        cents(Values::doubleValue(a.value(QStringLiteral("totalAmount"))));
    if (Values::boolValue(a.value(QStringLiteral("hasRefund"))))
        for (const QVariant& earlier : a.value(QStringLiteral("refunds")).toList()) {
            const std::optional<DecimalNumber> refunded =
                cents(Values::doubleValue(earlier.toMap().value(QStringLiteral("totalAmount"))));
            remaining =
                remaining && refunded ? std::optional(remaining->minus(*refunded)) : std::nullopt;
        }
    // Amounts the decimal model does not hold: no amount to give back can be told.
    if (!remaining) {
        closeWithError(std::nullopt);
        return;
    }
    // Earlier refunds took it all: nothing is left to give back.
    if (!(DecimalNumber() < *remaining)) {
        closeWithError(alreadyRefunded());
        return;
    }
    const double remainingAmount = remaining->toDouble();
    if (askForAmount_) {
        ViewController* screen = Storyboard::instantiate(PaymentScreens::refund);
        if (!screen) {
            closeWithError(std::nullopt);
            return;
        }
        const QString code = operationCurrency(a);
        screen->setProperty("saleDic", a);
        screen->setProperty("maxRefund", remainingAmount);
        screen->setProperty("currencyCode", code);
        screen->setProperty("currencyFormat", currencyFormatForCode(code));
        showOnly(screen);
        return;
    }
    const std::optional<DecimalNumber> wanted = amount_ == 0.0 ? remaining : refundCents(amount_);
    if (!wanted) {
        closeWithError(invalidAmount());
        return;
    }
    if (*remaining < *wanted) {
        closeWithError(TarvelloError::sdk(TarvelloErrorCode::InvalidRefundAmount,
                                          QStringLiteral("Invalid refund amount")));
        return;
    }
    openCardReading(saleForOperation(a, *wanted, TrxType::Refund));
}

void SDKRefundPresenter::openCardReading(std::shared_ptr<Sale> sale) {
    ViewController* screen = Storyboard::instantiate(PaymentScreens::device);
    if (!screen) {
        closeWithError(std::nullopt);
        return;
    }
    if (auto* receiver = dynamic_cast<SaleReceiver*>(screen))
        receiver->setSale(std::move(sale));
    showOnly(screen);
}

QString SDKRefundPresenter::currencyFormatForCode(const QString& code) {
    const std::optional<QVariantMap> currency = AccountSettings::instance().currencyWithCode(code);
    return currency ? SafeDictionary::safeObjectForKey(*currency, QStringLiteral("symbol"))
                    : QStringLiteral("$");
}

void SDKRefundPresenter::cashVoidAnswer(const std::optional<QVariantMap>& answer) {
    voiding_ = false;
    if (answerIsOK(answer)) {
        SDKNavigationController* navigation = currentNavigation();
        if (navigation)
            navigation->operationDone(nullptr);
        else
            refundDone(nullptr);
        return;
    }
    closeWithError(answer ? refusal(*answer) : std::nullopt);
}

void SDKRefundPresenter::pinAnswer(const std::optional<QVariantMap>& answer) {
    if (answerIsOK(answer)) {
        refund(saleDic_);
        return;
    }
    closeWithError(answer ? refusal(*answer) : std::nullopt);
}

void SDKRefundPresenter::operationDone(std::shared_ptr<Sale> sale) {
    refundDone(std::move(sale));
}

void SDKRefundPresenter::refundDone(std::shared_ptr<Sale> sale) {
    QVariantMap result;
    if (sale) {
        result = sale->customResponse().value_or(QVariantMap());
        sale->cleanSale();
    }
    finish(result, true);
}

void SDKRefundPresenter::textFieldDidBeginEditing(TextField* field) {
    if (field && numericKeyboard_ && field->inputView() == numericKeyboard_)
        numericKeyboard_->setTextField(field);
}

void SDKRefundPresenter::checkPasscode() {
    if (passcode_ && passcode_->text().size() > 4)
        passcode_->setText(passcode_->text().left(4));
}
