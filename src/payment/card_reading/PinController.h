#pragma once

#include "payment/card_reading/CardholderStep.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class AccountSettings;

// The cardholder check after the card read: the merchant types the cardholder's document
// number (at most 8 digits) and continues to the signature screen or, when no signature is
// needed, uploads the number and moves on to the receipt's buyer data. It also acts on the
// answers of the operation's requests sent with it as delegate (register sale, refund, void,
// buyer lookup, operation status).
//
// Outlets by objectName: "header", "instructions", "idNumber", "cvv", "cvvIcon", "line1",
// "pinView1".."pinView4", "documentTypeButton", "documentTypePicker", "numberToolbar2",
// "continueButtonBig".
class PinController : public CardholderStep {
    Q_OBJECT
    Q_PROPERTY(QVariantList potentialBuyers READ potentialBuyers WRITE setPotentialBuyers)
public:
    static constexpr int kIdNumberLimit = 8;
    // Error code of the flow's end on a refusal.
    static constexpr int kDenied = 1004;

    explicit PinController(QObject* parent = nullptr);
    ~PinController() override;

    QVariantList potentialBuyers() const { return potentialBuyers_; }
    void setPotentialBuyers(const QVariantList& buyers) { potentialBuyers_ = buyers; }
    bool signatureRequired() const { return signatureRequired_; }
    bool requireSecurityCode() const { return requireSecurityCode_; }
    int pinLength() const { return pinLength_; }
    QStringList documentTypes() const { return documentTypes_; }
    SystemAlert* responseError() const { return responseError_; }

    // Whether the operation needs the cardholder's signature: not with a PIN block, not for a
    // refund, else when the total reaches the account's limit (converted by the first account
    // currency's rate when the currencies differ; without a usable rate the cardholder signs).
    static bool signatureRuleFor(const Sale& sale, const AccountSettings& settings);

    void viewDidLoad() override;
    // Its cancel control, which offers its choices.
    bool leaveByOwnWayOut() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void prepareForSegue(StoryboardSegue& segue, QObject* sender) override;
    bool shouldAutorotate() const override { return true; }

    // Continue: checks the document number, then signature or upload and the receipt step;
    // after the merchant forced a refused operation, registers it (forced) first.
    void done();
    // The cancel button under continue: asks to confirm; yes resets the flow's sale and closes
    // the payment sheet (in a flow: ends it, with the operation when the back end approved it),
    // no leaves the screen as it is.
    void cancel();
    void changeDocumentType();
    void checkCVV2();
    // The PEI switch: on marks the card's entry mode "pei" (the mode it had is kept) and shows
    // the PEI description over the fields; off gives the card its mode back and asks for the
    // document again. With the security code required on PEI, the code field follows it.
    void enablePEI(bool on);
    bool peiTransaction() const { return peiOn_; }
    // The keypad toolbar's previous and next: they move nothing.
    void gotoNextField() {}
    void gotoPreviousField() {}
    // The digit keypad of the number fields: on a pad the pad keypad (shown at the bottom of
    // the screen while one of them is edited); none on a phone, whose fields take the system
    // number pad.
    QWidget* numericKeyboard() const { return numericKeyboard_; }
    // A signed-off operation: signature, the end of a refund or void, or the receipt step.
    void finishSale();
    // Reports the registered sale or refund completed, through its card's attempt.
    void reportCompleted();
    // The back end could not tell whether it took the operation: an SDK flow ends with the error
    // that names it; the application's merchant reads which operation to look up.
    void operationStateUnknown(qint64 operationId);
    void dismissView();
    // The choices the bar's cancel button offers: button 0 starts over (a refund back to its
    // first screen; a sale empty, with the amount keypad reset, at the root), button 1 goes back
    // one screen; any other button does nothing. In a flow, button 0 and the confirmed cancel
    // end the flow with the operation when the back end approved it.
    void showActionSheet();
    void actionSheetClickedButtonAtIndex(int index);
    // The gap below the continue button: the keyboard's height plus 30 while it is up.
    int buttonBottomGap() const;
    // The gap between the navigation bar's title and the screen's header; 8 on a main screen
    // exactly 320 points wide.
    int navigationTitleConstraint() const;

    void apiDidFailWithError(const TarvelloError& error, int functionName) override;
    bool
    apiDidFinishDownloadingWithDictionary(int functionName,
                                          const std::optional<QVariantMap>& dictionary) override;

    void textFieldDidBeginEditing(TextField* field) override;
    void textFieldDidEndEditing(TextField* field) override;
    bool textFieldShouldReturn(TextField* field) override;
    int pickerViewNumberOfRowsInComponent(PickerView* picker, int component) override;
    QString pickerViewTitleForRow(PickerView* picker, int row, int component) override;
    void pickerViewDidSelectRow(PickerView* picker, int row, int component) override;

protected:
    QWidget* loadView() override;
    void resendForced() override;

private:
    QString text(const char* section, const char* key) const;
    void checkLength();
    void layoutPinBoxes();
    void applySecurityCodeVisibility();
    void handleRegistration(int code, const QVariantMap& reply);
    void showResponseError(const QString& message);
    void showBackButton();
    void uploadPersonalIdAndGoOn();
    // Ends the flow with a copy of the approved operation (the flow's sale reset); false, and
    // nothing done, outside a flow or before an approval.
    bool endApprovedOperation();
    // Hands the keypad the field it types into.
    void keypadTypesInto(TextField* field);
    void placeKeypad();
    // Cancel under continue, as wide as it, in the gap below it.
    void placeCancelButton();

    AccountSettings* settings_ = nullptr;
    QVariantList potentialBuyers_;
    QStringList documentTypes_;
    bool signatureRequired_ = false;
    bool requireSecurityCode_ = false;
    bool requireSecurityCodeOnPei_ = false;
    int pinLength_ = 3;
    bool peiOn_ = false;
    // The card's entry mode while the PEI switch is on.
    std::optional<QString> oldTransactionType_;
    QPointer<QWidget> numericKeyboard_;
    QPointer<SystemAlert> responseError_;
    // The merchant forced the refused operation: continue registers it before going on.
    bool forcedRegistration_ = false;
    // A registration of this screen is on its way: continue waits for its answer.
    bool registering_ = false;

    QPointer<QLabel> header_;
    QPointer<QLabel> instructions_;
    QPointer<TextField> idNumber_;
    QPointer<TextField> cvv_;
    QPointer<QWidget> cvvIcon_;
    QPointer<QWidget> line1_;
    QPointer<QWidget> pinBoxes_;
    QList<QPointer<QWidget>> pinViews_;
    QPointer<QPushButton> documentTypeButton_;
    QPointer<PickerView> documentTypePicker_;
    QPointer<QWidget> numberToolbar2_;
    QPointer<QPushButton> continueButtonBig_;
    // Under continue: cancels the operation, once the merchant confirms it (cancel()).
    QPointer<QPushButton> cancelButton_;
    QPointer<QVBoxLayout> column_;
    QList<QPointer<TextField>> textFields_;
};
