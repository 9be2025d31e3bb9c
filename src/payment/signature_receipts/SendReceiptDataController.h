#pragma once

#include "api/APIControllerDelegate.h"
#include "model/values/Amount.h"
#include "payment/signature_receipts/ReceiptFormView.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/TutorialHint.h"
#include "ui_kit/TutorialNavBar.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantMap>
#include <memory>
#include <optional>

// The receipt step: the merchant confirms or types the buyer's data and sends the receipt
// (the buyer is saved with the sale and the back end e-mails it), or skips it. In recharge mode
// (receiptType 1) only the e-mail is asked and the voucher is e-mailed. Whatever the back end
// answers, the screen then moves on ("continueSegue", or the prepaid success screen); the sale
// is marked receipt sent only when the back end accepted the request. Cancel leaves without
// sending anything and without the result screen.
//
// Outlets by objectName: the fields "emailAddress", "firstName", "lastName", "personalId",
// "birthdate", "address", "city", "state", "zipCode", "country", "phone"; "headerLabel",
// "selectBuyerButton" (opens the buyer list), "cancelButton", "userPicture", "userPictureFrame",
// "loading" (the picture download's spinner), "userPictureButton",
// "moreFieldsView", "hideMoreInfoView", "hideMoreInfoButton", "countryPicker", "statePicker",
// "datePicker", "scrollView"; the keyboard bar "numberToolbar" with "previousButton",
// "nextButton" and "numberToolbarDone".
class SendReceiptDataController : public ViewController,
                                  public SaleReceiver,
                                  public APIControllerDelegate,
                                  public TextFieldDelegate,
                                  public PickerViewDataSource,
                                  public PickerViewDelegate,
                                  public TutorialNavBarDelegate,
                                  public ApprovedOperation {
    Q_OBJECT
public:
    explicit SendReceiptDataController(QObject* parent = nullptr);
    ~SendReceiptDataController() override;

    void setSale(std::shared_ptr<Sale> sale) override { sale_ = std::move(sale); }
    std::shared_ptr<Sale> sale() const { return sale_; }
    // The form follows an operation the back end registered.
    std::shared_ptr<Sale> approvedSaleForClosedSession() override { return sale_; }
    bool showsOutcome() const override { return true; }
    // A record that names no buyer by id (none, an empty or id-less dictionary) is no record:
    // the form is then for a new buyer.
    void setBuyerDic(const std::optional<QVariantMap>& record) { buyerDic_ = buyerRecord(record); }
    static std::optional<QVariantMap> buyerRecord(const std::optional<QVariantMap>& record);
    std::optional<QVariantMap> buyerDic() const { return buyerDic_; }
    void setReceiptType(int type) { receiptType_ = type; }
    void setRechargeAmount(AmountPtr amount) { rechargeAmount_ = std::move(amount); }
    void setRechargeId(const QString& id) { rechargeId_ = id; }

    void viewDidLoad() override;
    // Its cancel control.
    bool leaveByOwnWayOut() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(StoryboardSegue& segue, QObject* sender) override;
    int supportedInterfaceOrientations() const override { return 2; }

    // Checks the data and sends the receipt.
    void sendReceipt();
    // Skips the receipt.
    void ommit();
    // Leaves the receipt step, sending nothing and leaving the sale as it is: a flow ends with
    // the operation (the back end approved it), the application goes back to the sale entry,
    // and a screen presented elsewhere is dismissed.
    void cancel();
    // Opens the merchant's buyer list ("buyerListSegue"), which brings the chosen buyer back.
    void chooseBuyer();
    // Shows the buyer record (none for a new buyer) in place of what the form held.
    void takeBuyer(const std::optional<QVariantMap>& record);
    static constexpr int kRevealMs = 1000;
    static constexpr int kScrollAfterRevealMs = 500;
    // How far down a press must be released to be a swipe.
    static constexpr int kSwipeDistance = 40;

    // Reveals the more-data fields (one way), fading them in. The more-data button and a swipe
    // down on the form call it.
    void showMoreInfo();
    // Scrolls the form to its end.
    void scrollToBottom();

    // The keyboard bar: the focus moves along orderedFields (round at either end); done, like
    // a tap on the form's background, ends editing and lets the form scroll.
    void nextField();
    void previousField();
    void doneWithField();
    void backgroundTouched();
    // The field being edited, or none.
    TextField* objectFirstResponder() const;
    // The fields the bar and the return key move through, as the form was at load.
    QList<TextField*> orderedFields() const;
    QWidget* numberToolbar() const { return form_.numberToolbar; }
    bool isScrollEnabled() const { return scrollEnabled_; }

    // First-use tour of the form: picture, name and e-mail, more data, sending.
    void tutorialStart();
    void tutorialNextStep();
    void cancelTutorial() override;
    void removeTutorialViews();
    int tutorialStep() const { return tutorialStep_; }
    TutorialHint* tutorialHint() const { return tutorialHint_; }
    TutorialNavBar* tutorialNavBar() const { return tutorialNavBar_; }
    // The picture button: a sheet when there is a camera, else the photo library.
    void addPicture();
    // The e-mail, spaces collapsed, when it is one valid address; none otherwise.
    std::optional<QString> validEmail() const;
    bool isShowingMoreInfo() const { return showMoreInfo_; }
    bool isInvalidEmailTipShown() const;

    TextField* field(const QString& name) const;
    PickerView* countryPicker() const { return form_.countryPicker; }
    PickerView* statePicker() const { return form_.statePicker; }
    ImageView* userPicture() const { return form_.userPicture; }

    void textFieldDidBeginEditing(TextField* field) override;
    void textFieldDidEndEditing(TextField* field) override;
    bool textFieldShouldReturn(TextField* field) override;

    int pickerViewNumberOfRowsInComponent(PickerView* picker, int component) override;
    QString pickerViewTitleForRow(PickerView* picker, int row, int component) override;
    void pickerViewDidSelectRow(PickerView* picker, int row, int component) override;

    void apiDidFailWithError(const TarvelloError& error, int functionName) override;
    bool
    apiDidFinishDownloadingWithDictionary(int functionName,
                                          const std::optional<QVariantMap>& dictionary) override;
    // The session expired (a reply, or the timer through the request's client): the
    // application skips the receipt; in an SDK flow the session ends, and with it the flow, with
    // the operation.
    bool sessionExpired() override;

protected:
    QWidget* loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepareTextFields();
    void buildOrderedFields();
    // Shows the bar and the input view of the field being edited, nothing when none is.
    void showInputViews(TextField* field);
    void setScrollEnabled(bool enabled);
    // What each appearance does; also when the image picker closes.
    void appeared();
    void setViewLocalization();
    void prefill();
    void updateIcons();
    void showInvalidEmailTip();
    void requestCountries();
    // The album at once without a camera, else the sheet of album, camera, delete and cancel.
    void offerPicture(bool hasCamera);
    void pictureChosen(const QImage& image);
    void showPicture(const QImage& scaled);
    void downloadBuyerPicture(const QString& url);
    void dropPictureDownload();
    void goToNextView();
    void pictureStepDone();
    void formScrolled();
    // Press and release anywhere on the form: a release far enough below its press, more down
    // than sideways, is a swipe down.
    void trackSwipe(QObject* watched, QEvent* event);

    std::shared_ptr<Sale> sale_;
    std::optional<QVariantMap> buyerDic_;
    int receiptType_ = 0;
    AmountPtr rechargeAmount_;
    QString rechargeId_;
    bool buyerImageChanged_ = false;
    bool showMoreInfo_ = false;
    bool scrollEnabled_ = false;
    bool movedOn_ = false;
    std::optional<QPointF> swipeFrom_;
    int tutorialStep_ = 0;
    QPointer<TutorialHint> tutorialHint_;
    QPointer<TutorialNavBar> tutorialNavBar_;

    ReceiptFormView form_;
    QList<QPointer<TextField>> orderedFields_;
    QPointer<PopoverTip> tooltip_;
    QPointer<ImageDownloader> pictureDownload_;
};
