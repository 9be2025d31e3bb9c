#pragma once

#include "SDK/presenters/SDKViewControllerPresenter.h"
#include "api/APIControllerDelegate.h"
#include "platform/ui/TextField.h"
#include "ui_kit/NumericKeyboard.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QPointer>
#include <QVariantMap>
#include <QtGlobal>
#include <memory>

class APIController;
class SDKNavigationController;
class ViewController;

// Runs the host's refund or void of an earlier operation as a modal flow: looks the operation
// up, then voids it (a cash operation at once; a card operation of an open batch through the
// card-reading screen) or refunds it (a card operation of a closed batch, after the refund
// amount screen when the host allows a partial amount); the end of the flow becomes the host's
// completion. Refund amounts are compared in whole cents; an operation whose earlier refunds
// leave nothing ends with AlreadyRefunded, one still pending (not charged until its report is
// accepted) with OperationPending before any card is read. The void or refund sale goes in the
// operation's own currency, its code as the merchant's currency list spells it ("032"); the
// merchant's current currency is not changed.
class SDKRefundPresenter : public SDKViewControllerPresenter,
                           public APIControllerDelegate,
                           public TextFieldDelegate {
public:
    // A refund that asks for its amount when askForAmount is set (else the whole amount).
    static std::shared_ptr<SDKRefundPresenter>
    initWithSaleIdAskForAmount(qint64 saleId, bool askForAmount,
                               TarvelloSDK::Completion completion);
    // A refund of a fixed amount (0: the whole remaining amount). An amount that is not a
    // positive number of cents the decimal model holds ends the flow at its start with
    // InvalidAmount.
    static std::shared_ptr<SDKRefundPresenter>
    initWithSaleIdAmount(qint64 saleId, double amount, TarvelloSDK::Completion completion);

    SDKRefundPresenter();
    ~SDKRefundPresenter() override;

    qint64 saleId() const { return saleId_; }
    void setSaleId(qint64 saleId) { saleId_ = saleId; }
    bool askForAmount() const { return askForAmount_; }
    void setAskForAmount(bool askForAmount) { askForAmount_ = askForAmount; }
    double amount() const { return amount_; }
    void setAmount(double amount) { amount_ = amount; }
    ViewController* controller() const { return controller_; }
    TextField* passcode() const { return passcode_; }
    void setPasscode(TextField* field) { passcode_ = field; }
    NumericKeyboard* numericKeyboard() const { return numericKeyboard_; }
    void setNumericKeyboard(NumericKeyboard* keyboard) { numericKeyboard_ = keyboard; }
    QVariantMap saleDic() const { return saleDic_; }
    void setSaleDic(const QVariantMap& saleDic) { saleDic_ = saleDic; }

    // The blank loading screen; starts the look-up of the operation.
    ViewController* viewController() override;

    // Answers of the back end.
    void apiDidFailWithError(const TarvelloError& error, int functionName) override;
    bool
    apiDidFinishDownloadingWithDictionary(int functionName,
                                          const std::optional<QVariantMap>& dictionary) override;
    // The session ended while the flow ran: log out and end with InvalidUserToken. Answers that
    // reach a flow that has ended (a logout closed it while the look-up was out) do nothing.
    bool sessionExpiredWithMessage(const QString& message) override;
    bool sessionExpired() override;

    void tryAnnulate(const QVariantMap& answer) { annulate(answer); }
    void tryRefund(const QVariantMap& answer) { refund(answer); }
    void annulate(const QVariantMap& answer);
    void refund(const QVariantMap& answer);
    // Whether the operation look-up's answer (its "content") is voided whole, whatever amount is
    // asked: a cash operation, or one of an open batch that may be voided; not one undone
    // already.
    static bool voidsWhole(const QVariantMap& answer);
    // Whether the look-up's answer is of a cash operation ("payment"."method").
    static bool isCash(const QVariantMap& answer);
    // The symbol of the merchant's currency with that code (compared as numbers), else "$".
    static QString currencyFormatForCode(const QString& code);
    // Ends the flow as failed (with no error: an empty result).
    void closeWithError(std::optional<TarvelloError> error);
    void operationDone(std::shared_ptr<Sale> sale) override;
    void refundDone(std::shared_ptr<Sale> sale);

    void textFieldDidBeginEditing(TextField* field) override;
    void checkPasscode();

protected:
    std::optional<TarvelloError> refusedAtStart() const override;
    // A cash void with the back end holds the flow when the session is closed, as a screen's
    // operation does; its answer ends it.
    bool endsWhenRegistered() override;

private:
    void decide(const std::optional<QVariantMap>& answer);
    void cashVoidAnswer(const std::optional<QVariantMap>& answer);
    void pinAnswer(const std::optional<QVariantMap>& answer);
    void failWithResponse(const QVariantMap& answer);
    // Replaces the loading screen by the card-reading screen with the sale.
    void openCardReading(std::shared_ptr<Sale> sale);
    void showOnly(ViewController* screen);
    // The sheet's navigation: the one kept, else the first screen's; none without a sheet.
    SDKNavigationController* currentNavigation() const;
    // True once the host heard of the flow's end or its sheet let go of it to report the end.
    bool flowIsOver() const;
    // The sheet is closing with no write out: it was closed during the lookup, and whatever the
    // lookup brings (answer, refusal, failure, expired session) changes nothing.
    bool closedDuringLookup() const;
    APIController* newRequest();

    qint64 saleId_ = 0;
    bool askForAmount_ = false;
    double amount_ = 0.0;
    QPointer<ViewController> controller_;
    QPointer<SDKNavigationController> navigation_;
    QPointer<TextField> passcode_;
    QPointer<NumericKeyboard> numericKeyboard_;
    QVariantMap saleDic_;
    // The request out, a Qt child of the loading screen.
    QPointer<APIController> request_;
    // The cash void sent and not answered yet; the session was closed under it.
    bool voiding_ = false;
    bool sessionClosed_ = false;
};
