#pragma once

#include "api/APIControllerDelegate.h"
#include "payment/ChargeCheck.h"
#include "payment/flow/PaymentHeaderView.h"
#include "payment/flow/TypedAmount.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class APIController;
class AvailableCreditCards;
class ImageView;
class QVBoxLayout;
class Sale;

// The first screen of a charge: a header with the sale's discount, tip and tax and its total,
// above the payment methods the merchant accepts in the sale's currency (asked of the back end
// on every load). Cash is registered at once and ends the flow (in the application, which has no
// flow controller above the screen, it goes on to the receipt form); a card method goes on to
// the installments screens or to card reading.
// An application's sale in doubt (Sale::unsettledOperation) is not registered in cash before the
// back end has said where its operation stands (ChargeCheck); a card is asked about where its
// reading starts.
class PickPaymentMethodController : public ViewController,
                                    public APIControllerDelegate,
                                    public TableViewDataSource,
                                    public TableViewDelegate,
                                    public PickerViewDataSource,
                                    public PickerViewDelegate,
                                    public TextFieldDelegate,
                                    public RegistrationInFlight,
                                    public ApprovedOperation {
    Q_OBJECT
public:
    explicit PickPaymentMethodController(QObject* parent = nullptr);
    ~PickPaymentMethodController() override;

    // The issuer-image folder of the back end: an institution showing this address (or none)
    // has no logo of its own.
    static QString issuerImageFolderAddress();

    const QVariantList& paymentMethods() const { return paymentMethods_; }
    const QVariantMap& selectedInstitution() const { return selectedInstitution_; }
    // The discount choices: "0%", the settings' fractions (at most three), the customize text.
    const QVariantList& discountsArray() const { return discountsArray_; }
    double maxTip() const { return maxTip_; }
    // The pad keypad the header fields type with; none on a phone (the system number pad).
    QWidget* numericKeyBoard() const { return numericKeyBoard_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    int supportedInterfaceOrientations() const override { return 2; }

    void loadPaymentMethods();
    void payInCash();
    void showPaymentButtonView();
    void pickedPaymentMethod();
    void prepareForSegue(StoryboardSegue& segue, QObject* sender) override;
    void dismiss();
    // Its exit control, on the sheet's first screen.
    bool leaveByOwnWayOut() override;

    // ---- header
    void makeDiscount();
    void addTip();
    void addTaxes();
    // Highlight or let go the header row holding the sender (a row button); a sender in neither
    // the discount nor the tax row, or none, stands for the tip row.
    void headerCellTouch(QObject* sender);
    void headerCellUntouch(QObject* sender);
    // Segment 0 percentage, 1 amount: converts the field being edited.
    void changeNumberType(int segment);
    int selectedSegment() const { return segment_; }
    void setDiscountFormat();
    void setTipFormat();
    void setTaxFormat();
    void doneWithNumericTextField();
    // Checks the field being edited and writes it to the sale: true when the sale took it; false
    // when it was refused or asked about (the sale stays as it was), or no field was edited.
    bool checkNumericTextFields();
    void doneWithDiscountPicker();
    void fixedTipButtonTapped(QPushButton* button);
    void tipDoneBarButtonTapped();
    void configureFixedTipButtons();
    void updateFinalAmount(const QString& amount);
    // The digits of the text with two implied decimals; with isCurrency a text without the
    // currency symbol loses its last digit ("1234" reads 1.23, "$ 1,234.56" 1234.56).
    double stringAmountToFloat(const QString& text, bool isCurrency) const;

    // ---- table
    int tableViewNumberOfRowsInSection(TableView* table, int section) override;
    QWidget* tableViewCellForRowAtIndexPath(TableView* table, IndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(TableView* table, IndexPath indexPath) override;

    // ---- discount wheel
    int pickerViewNumberOfRowsInComponent(PickerView* picker, int component) override;
    QString pickerViewTitleForRow(PickerView* picker, int row, int component) override;

    // A field typed with the keypad takes it: the keypad types into it and shows under the bars
    // while it is edited.
    void textFieldDidBeginEditing(TextField* field) override;
    void textFieldDidEndEditing(TextField* field) override;
    // Notes each edit of a header field for its format operation.
    bool textFieldShouldChangeCharactersInRange(TextField* field, int start, int length,
                                                const QString& replacement) override;

    // ---- back end
    bool
    apiDidFinishDownloadingWithDictionary(int functionName,
                                          const std::optional<QVariantMap>& dictionary) override;
    void apiDidFailWithError(const TarvelloError& error, int functionName) override;
    // The session ended under a reply: a cash registration that got it as its answer is over
    // (nothing was registered); the session's end takes its usual road.
    bool sessionExpired() override;
    void apiDidFailWithMessage(const std::optional<QString>& message);
    // A cash registration in flight, or the question about a sale in doubt, holds the flow when
    // the session is closed, on a sale of its own: its answer ends it (the sale when registered,
    // else "Invalid User Token"; in the application, the result screen, else the application's
    // end for a closed session).
    bool endFlowWhenRegistered() override;
    // The back end is asked about the sale in doubt before its cash registration.
    bool isAskingAboutSaleInDoubt() const { return check_.asking(); }

    // The sale in doubt found approved, on its signature step: the session's end takes it on to
    // its result.
    std::shared_ptr<Sale> approvedSaleForClosedSession() override;

protected:
    QWidget* loadView() override;

private:
    void setLocalization();
    void setViewStyle();
    void stackHeaderRows();
    // The pad keypad as high as a pad keyboard where there is the room, else what the header, a
    // bar and the smallest list leave.
    void fitKeypad();
    void layoutTitleView();
    bool isEditingHeader() const;
    // A charge of nothing is refused before any registration or card reading.
    bool refuseEmptyTotal();
    // The cash registration was not made and the session is gone: the flow ends.
    // The sale written as its session ended was refused or failed: an SDK flow ends (1003); the
    // application shows why, then leaves the sale.
    void failForClosedSession(const std::optional<QString>& message);
    void endForClosedSession();
    void showMessage(const QString& message, const QString& button,
                     std::function<void()> action = {});
    void reopenTaxRow();
    // The method of the row charges the sale: cash is registered, the payment link opens, a card
    // goes on to its plans or to card reading.
    void chargeWith(const QVariantMap& method);
    // The cash registration, once nothing stands in its way.
    void registerCash();
    // doneWithNumericTextField, telling whether the sale took the field being edited.
    bool confirmEditedField();
    double subtotal() const;
    // The highest tip amount, maxTip per cent of the subtotal to cents: what typing is held to
    // and what confirming allows.
    double maxTipAmount() const;
    int zeroDiscountRow() const;
    QString symbol() const;
    // Whether the edit just made to the field stands for deleting its last digit: a backspace
    // over the "%" of a percentage, or over the currency symbol of an amount.
    bool erasesLastDigit(const TextField* field);

    std::shared_ptr<Sale> sale_;
    // The flow's list of payment methods: the application's, or a host's charge's own.
    std::shared_ptr<AvailableCreditCards> cards_;
    QVariantList paymentMethods_;
    QVariantMap selectedInstitution_;
    QVariantList discountsArray_;
    QString oldTax_;
    double maxTip_ = 0;
    int segment_ = 0;
    AmountEdit edit_; // the edit a header field is making
    bool cashPending_ = false;
    // The client of the cash registration.
    QPointer<APIController> cashClient_;
    // The session was closed while the cash registration was in flight.
    bool sessionClosed_ = false;
    // The cash registration of a sale in doubt waits for the back end's word on it.
    ChargeCheck check_;

    QPointer<QVBoxLayout> column_;
    QPointer<TableView> table_;
    PaymentHeaderView header_;
    QPointer<QWidget> numericKeyBoard_;
    QPointer<QWidget> crossView_;
    // The navigation title: the title, and under it the branch name after its icon.
    QPointer<QWidget> titleView_;
    QPointer<QLabel> navTitle_, branchName_;
    QPointer<ImageView> branchIcon_;
};
