#pragma once

#include "api/APIControllerDelegate.h"
#include "payment/ChargeCheck.h"
#include "payment/card_reading/DeviceSelector.h"
#include "payment/card_reading/RefundSaleSource.h"
#include "platform/core/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "reader/DSpreadViewController.h"
#include "reader/DSpreadViewControllerDelegate.h"
#include "reader/DeviceSelectorList.h"
#include "session/SessionTimer.h"
#include "ui_kit/AlertController.h"
#include "ui_kit/ViewControllerNavigationSpecifier.h"

#include <QLabel>
#include <QPushButton>

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class AccountSettings;
class Buyers;
class Client;
class CreditCard;
class DSpreadViewController;
class ImageView;
class Installment;
class InstallmentsChoice;
class QLabel;
class QPushButton;
class Sale;
class SaleAnswers;
class SecurityCodePrompt;
class SystemAlert;
class User;

// The installments selection screen as the card-reading screen opens it: the options (a
// dictionary of plans or a list of account types), the card, the mode (0 plans, 1 debit account
// types), whether a free count is offered, and the completion with the screen and the chosen
// option (none when cancelled), called once after the screen is gone.
class InstallmentsSelectionReceiver {
public:
    using Completion =
        std::function<void(ViewController* screen, std::shared_ptr<Installment> installment)>;
    virtual ~InstallmentsSelectionReceiver() = default;
    virtual void setSelection(const QVariant& dataSource, std::shared_ptr<CreditCard> card,
                              int mode, bool allowCustomInstallment, Completion completion) = 0;
};

// The card-reading screen ("Payment", "Device"): names the amount, hosts the reader controller,
// shows what the reader and the back end do, sends swiped, cash and forced operations, acts on
// the answers and hands the operation on (paymentDone / operationDone / canceled up the chain).
// Every card charge of the application's sale starts here, whatever screens led to it: a sale in
// doubt loads no reader before the back end has said where it stands (ChargeCheck); still
// unknown, the merchant's OK goes back a screen.
//
// Outlets by objectName: "totalView", "total", "totalInstallments", "subView", "translucent",
// "userMessage", "enableNFCButton", "selectedDeviceView", "selectedDeviceImageView",
// "selectedDeviceLabel", "batteryIndicator", "batteryLowIndicator". Overlay views carry the
// tags 9999 (container), 9998 (backdrop), 10000 (caption), 10001 (bar), 10014 (tick).
//
// Every request answers the screen once, on the main thread; answers after the screen is gone
// are dropped. Delayed steps and animations run on the Clock with the screen as context.
//
// The screen keeps its jobs apart: the back end's answers (SaleAnswers), the installments
// choice (InstallmentsChoice) and the security code (SecurityCodePrompt) each borrow the screen;
// the processing overlay is built in DeviceControllerOverlay.cpp.
class DeviceController : public ViewController,
                         public SaleReceiver,
                         public DSpreadViewControllerDelegate,
                         public APIControllerDelegate,
                         public SessionTimerDelegate,
                         public DeviceSelectorDelegate,
                         public ViewControllerNavigationSpecifier,
                         public RegistrationInFlight,
                         public ApprovedOperation {
    Q_OBJECT
public:
    static constexpr int kOverlayTag = 9999;
    static constexpr int kBackdropTag = 9998;
    static constexpr int kCaptionTag = 10000;
    static constexpr int kProgressTag = 10001;
    static constexpr int kContinueTag = 10002;
    static constexpr int kTickTag = 10014;
    // Error codes of the flow's end.
    static constexpr int kUserCanceled = 1000;
    static constexpr int kDenied = 1004;

    explicit DeviceController(QObject* parent = nullptr);
    ~DeviceController() override;

    // Opens the screen modally in its own navigation controller.
    static void presentForTarget(ViewController* target, bool isDemo,
                                 std::function<void()> completion);

    // ---- data
    void setSale(std::shared_ptr<Sale> sale) override { sale_ = std::move(sale); }
    std::shared_ptr<Sale> sale() override { return sale_; }
    std::shared_ptr<CreditCard> currentCreditCard() const { return currentCreditCard_; }
    void setCurrentCreditCard(std::shared_ptr<CreditCard> card) override;
    void setDemoPresentation(bool demo) { demoPresentation_ = demo; }
    bool demoPresentation() override { return demoPresentation_; }
    bool isProcessingCard() override { return isProcessingCard_; }
    void setIsProcessingCard(bool processing) override { isProcessingCard_ = processing; }
    bool active() const { return active_; }
    DSpreadViewController* a19() const { return a19_; }
    int readerLoads() const { return readerLoads_; }
    QString userMessageStr() override { return userMessageStr_; }
    int swipeErrorCounter() override { return swipeErrorCounter_; }
    void setSwipeErrorCounter(int value) { swipeErrorCounter_ = value; }
    QVariantMap buyerDic() override { return buyerDic_; }
    void setBuyerDic(const QVariantMap& buyer) override { buyerDic_ = buyer; }
    QVariantList potentialBuyers() const { return potentialBuyers_; }
    void setPotentialBuyers(const QVariantList& buyers) override { potentialBuyers_ = buyers; }
    // The buyer handed to the receipt form: the entry of the buyers' list with this id, when
    // the id is above 0 (the list is not owned).
    int buyerId() const { return buyerId_; }
    void setBuyerId(int buyerId) { buyerId_ = buyerId; }
    void setBuyers(const Buyers* buyers) { buyers_ = buyers; }
    // The account settings, taken when the view loads (none before).
    AccountSettings* settings() const { return settings_; }
    // The forced-transaction offer while it is on show.
    SystemAlert* forceTransaction() const;
    // The approval that arrived while the screen was covered, handed over when it shows again.
    bool hasPendingApproval() const { return pendingApproval_; }
    // The gap above the amount, under the navigation bar; none on a 320-point-wide screen that
    // shows the cancel button.
    int navigationTitleConstraint() const;

    // ---- lifecycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void prepareForSegue(StoryboardSegue& segue, QObject* sender) override;
    int supportedInterfaceOrientations() const override { return isIpad() ? 30 : 2; }
    bool shouldAutorotate() const override { return isIpad(); }
    // White bar, theme-colour buttons, black title.
    std::optional<int> preferredNavigationType() const override { return 1; }
    // Its cancel control, when it is the first screen; else its navigation's back.
    bool leaveByOwnWayOut() override;
    // Its operation is with the back end: sent by the screen or by the reader controller and
    // not answered.
    bool isWaitingForBackEnd() override;
    // A card is being read or processed, or was approved: the screen offers no way out then.
    bool isOperationUnderWay() override;

    // ---- reader hosting and choice
    void loadReader();
    void unloadReader();
    void backToSale() override;
    void updateTotal() override;
    void selectReaderTouched();
    void deviceSelected(const QString& name) override;
    void changeDeviceType(int type) override { (void)type; }
    // The reader picker sheet while the screen holds one.
    DeviceSelector* selectorSheet() const { return sheet_; }
    QString currentDeviceName() const;
    void showSelectedReader() override;
    // The reader button's look: rounded, with a thin light grey border.
    void selectedDeviceStyle();
    void showHelpButton(bool show) override;
    void showReaderConnectionError();
    void enableNFCTouched();
    // The demo texts as rich text; the styled ranges never pass the end of the text.
    QString readerDemoInitialMessage() override;
    QString readerDemoReaderConnectionError();

    // ---- overlays, messages, battery
    void processingCard() override { processingCardWith(false); }
    void processingCardWith(bool fromPayment);
    void enteringPin() override;
    void enteringTip();
    void processingTipWithBlock(float tip, std::function<void(bool allowed)> completion) override;
    void paymentApproved() override;
    void operationStateUnknown(qint64 operationId) override;
    void processingPayment();
    // The reader controller sent the card's operation: after the PIN the caption tells that the
    // payment is being processed.
    void operationSubmitted() override;
    void cancelProcessing(std::function<void()> completion) override;
    // The left and right bar buttons, or the right ones only.
    void setBarButtonsEnabled(bool enabled);
    void setRightBarButtonsEnabled(bool enabled);
    // Layout of the processing overlay, in points: the tick, the caption 8 points below it and
    // the bar 12 points below the caption, placed from the main screen's height.
    double totalComponentsHeight() const { return 110; }
    double tickHeight() const { return 67; }
    double imageBarHeight() const { return 3; }
    double labelHeight() const { return 20; }
    double centeredLabelY() const;
    double centeredTickY() const;
    double centeredImagebarY() const;
    void changeUserMessage(const QString& message) override;
    void changeUserAttributedMessage(const QString& message) override;
    void transformTranslucentViewWithHeight(double height);
    double translucentHeight() const { return translucentHeight_; }
    void showBatteryCharging(float charge, bool charging) override;
    void hideBatteryIndicator() override;
    bool isBlinking() const;
    void showAcceptedCards() override {}
    void hideAcceptedCards() {}

    // ---- sending and answers
    void savePayment() override { savePaymentEncrypting(true); }
    void savePaymentEncrypting(bool encryptExpiry);
    void processSale() override;
    void payInCash();
    // A request of the screen: the client answers here once, on the main thread.
    enum class Endpoint { ForTrxType, RegisterSale, OperationStatus };
    void send(Endpoint endpoint);
    APIControllerDelegate* operationStatusDelegate() override { return this; }
    void apiDidFailWithError(const TarvelloError& error, int functionName) override;
    bool
    apiDidFinishDownloadingWithDictionary(int functionName,
                                          const std::optional<QVariantMap>& dictionary) override;
    // A reply to the screen's request said the session expired: it ends, with the flow, at once.
    bool sessionExpired() override;
    // The session timed out: it ends, with the flow, unless a card is being processed, then
    // once the processing overlay comes down, or its approval has not been handed over yet, then
    // at the hand-over or after the signature step.
    bool sessionExpiredFromTimer() override;
    // Ends the flow above the screen once, as canceled with the error; nothing outside a flow or
    // once the operation was handed over.
    void endFlow(std::optional<TarvelloError> error);
    // The session was closed under the operation, which the back end did not take: the flow ends
    // once with "Invalid User Token"; in the application the sale's screens leave
    // (endSaleForClosedSession).
    void endForClosedSession();
    // The session is being closed under the flow. While the operation is with the back end
    // (sent by the screen or the reader controller and not answered), the flow waits for its
    // outcome, the screen working on its own copy of a shared sale: an approval hands the
    // operation over without the steps after it (in the application, to the result screen),
    // anything else ends with "Invalid User Token". Else the flow ends now, with the operation
    // once the back end approved it (approvedSaleForClosedSession).
    bool endFlowWhenRegistered() override;
    // The session is being closed: the sale once the back end approved it, until it is handed
    // over (the signature step shows over this screen meanwhile); the flow ends with it, so the
    // screen takes no further step for it.
    std::shared_ptr<Sale> approvedSaleForClosedSession() override;
    // The sheet was closed while the card's completed status is out: the flow ends by its
    // answer, with the operation once the back end confirmed it.
    bool whenConfirmed(Confirmed then) override;
    void optionButtonTouched();
    void goSendReceipt() override;
    void refundDone() override;
    // The signature screen for the sale. In an SDK flow it ends the flow itself; in the
    // application, which has no flow above the screen, it comes in a bar-less navigation
    // controller that takes its end and brings the operation back here to be handed over.
    ViewController* signatureScreen(const std::shared_ptr<Sale>& sale,
                                    std::shared_ptr<Client> client) override;
    bool cardAccepted() override { return cardWasAccepted_; }
    bool leavingFlow() override;
    // The back end approved the operation, which has not gone on to its signature decision or
    // been handed over yet.
    bool approvalBeforeHandOver() const {
        return cardWasAccepted_ && !signatureDecided_ && !handedOver_;
    }
    // A request of the screen, or the reader controller's submission of the card being
    // processed, awaits the back end's answer.
    bool operationSent() const;
    // The application's signature step ended (a payment, or a refund or void): the operation
    // is handed over as without signature.
    void signatureStepEnded(bool payment) { handOver(payment); }
    void readerDemoDismissed() override;
    // The merchant declined an offer or a question (forcing the sale, cancelling at the security
    // code): the sale is dropped; an SDK flow ends as the user's cancel, the application goes
    // back to its sale-entry screen.
    void saleDeclinedByUser() override;

    // ---- installments, security code
    void installmentsSelection(const QVariantMap& institution, bool isDebitCard,
                               bool allowCustomInstallment);
    void additionalCardInformation(const QVariantMap& institution);
    void processPayment();
    void forceInstallmentsFailed();
    // Slides the installments plan picker ("Payment", "InstallmentsPicker") in over the screen,
    // with its own bar; nothing when the picker is not available.
    void showInstallmentsPicker(const QVariantMap& institution);
    ViewController* installmentsPicker() const;
    QWidget* installmentsPickerNavBar() const;
    void closeInstallmentPicker();
    void cancelInstallmentPicker();
    void pickedInstallment();
    void cancelReaders() {}

    // ---- DSpreadViewControllerDelegate (the rest)
    ViewController* hostViewController() override { return this; }
    DeviceSelectorList* deviceSelector() override { return sheet_ ? sheet_->list() : nullptr; }
    DeviceSelectorList* createDeviceSelector() override;
    void removeDeviceSelector() override;
    AlertController* deviceConnectionErrorAlertController() override { return helpAlert_; }
    void setDeviceConnectionErrorAlertController(AlertController* alert) override;
    QWidget* enableNFCButton() override;
    QWidget* translucent() override { return translucent_; }
    QLabel* userMessage() override { return userMessage_; }

protected:
    QWidget* loadView() override;

private:
    // One step of the overlay's and the status text's fades.
    static constexpr int kStepMs = 500;
    static QColor themeColor();
    // Fades the status label out and in again with the text; a change that comes while it fades
    // out replaces the text it fades in with.
    void fadeUserMessageTo(const QString& message, bool rich);
    // The status text's height at the width; remembers both for fitTranslucentViewToWidth().
    int messageHeight(const QString& message, bool rich, int width);
    // Sizes the status panel again when the label's width is not the one it was sized for.
    void fitTranslucentViewToWidth();
    // The status label's width in the panel as the screen is laid out.
    int messageWidth() const;
    void chooseSale();
    QWidget* overlayView(int tag) const;
    // The dark layer's part over the navigation bar, following the backdrop's growth (0 to 1);
    // none while the bar is hidden.
    void shadeNavigationBar(double grown);
    void removeNavigationBarShade();
    // The overlay's views as they are first made.
    QRect overlayContainerFrame();
    QWidget* makeOverlayBackdrop();
    QWidget* makeOverlayContainer();
    QLabel* makeOverlayCaption(QWidget* container, const QRect& frame);
    // The processing caption: the refund or void text, else ("Device", saleKey).
    QString processingCaption(const char* saleKey) const;
    // The caption slides out to the right and in again from the left with the text.
    void slideCaptionTo(const QString& next);
    // Stops a caption slide under way; the caption stands at its place.
    void stopCaptionSlide();
    // The PIN or tip overlay over the views already up; atEnd runs once it has faded in.
    void keypadOverlay(const QString& captionText, std::function<void()> atEnd);
    void entryAnimation(bool layoutAtEnd, std::function<void()> atEnd);
    // The overlay's progress bar, hidden until the overlay has faded in.
    void addOverlayProgress(QWidget* container, const QRect& frame);
    // Brings the overlay over the screen, the panel hidden, and fades it in; then atEnd.
    void raiseOverlay(QWidget* backdrop, QWidget* container, bool layoutAtEnd,
                      std::function<void()> atEnd);
    void blinkLowBatteryIndicator(bool visible);
    void handOver(bool payment);
    // The status report of the swiped card's accepted operation, sent by the card's attempt;
    // false when the screen has no such attempt (it then reports through its own request).
    bool reportSwipedCard();
    std::optional<QVariantMap> knownBuyer() const;
    // The reader controller's transaction step after an approval.
    void readerCardAccepted();

    std::shared_ptr<Sale> sale_;
    std::shared_ptr<CreditCard> currentCreditCard_;
    User* user_ = nullptr;
    AccountSettings* settings_ = nullptr;
    bool demoPresentation_ = false;
    bool isProcessingCard_ = false;
    bool active_ = false;
    bool loaded_ = false;
    int swipeErrorCounter_ = 0;
    int readerLoads_ = 0;
    QString userMessageStr_;
    QVariantMap buyerDic_;
    QVariantList potentialBuyers_;
    int buyerId_ = 0;
    const Buyers* buyers_ = nullptr;
    QPointer<DSpreadViewController> a19_;
    QPointer<DeviceSelector> sheet_;
    QPointer<AlertController> helpAlert_;
    bool expiryEncrypted_ = false;
    bool pendingApproval_ = false;
    // Entry animations of the overlay under way; an approval that comes meanwhile waits for
    // them, so the approved state shows on the faded-in overlay.
    int entriesRunning_ = 0;
    // The caption's slide under way, and whether it asks for the PIN.
    Clock::Handle captionSlide_ = 0;
    bool captionAsksForPin_ = false;
    bool approvalAfterEntry_ = false;
    bool handedOver_ = false;
    // The merchant of a session that closed while the back end had the operation.
    QString closedSessionUser_;
    // The request of the screen that awaits its answer.
    std::optional<Endpoint> requestOut_;
    // Who sent the screen's last operation; its confirmation goes in the same name, should the
    // session be closed meanwhile.
    QString sentUserId_;
    QString sentToken_;
    // The back end approved the operation: the reader reads no other card for it.
    bool cardWasAccepted_ = false;
    // The approved operation went on to its signature decision.
    bool signatureDecided_ = false;
    // From the approval to the signature decision, the timer's expiry waits (SessionTimer).
    std::shared_ptr<void> expiryHold_;
    double translucentHeight_ = 0;
    // The panel's change of height under way.
    Clock::Handle panelResize_ = 0;
    // The status text the label shows once its fade-out ends, and whether a plain text came
    // meanwhile (its end gives the bar buttons back).
    QString nextMessage_;
    bool nextMessageRich_ = false;
    bool enableBarsWithMessage_ = false;
    bool messageFadingOut_ = false;
    Clock::Handle messageFadeIn_ = 0;
    // The status text the panel was last sized for, and the label width it was measured at.
    QString measuredMessage_;
    bool measuredRich_ = false;
    int measuredWidth_ = 0;
    QPointer<QWidget> barShade_;
    Clock::Handle blink_ = 0;
    Clock::Handle cardAccepted_ = 0;
    // The charge of a sale in doubt waits for the back end's word on it: no reader meanwhile.
    ChargeCheck check_;
    std::unique_ptr<SaleAnswers> answers_;
    std::unique_ptr<InstallmentsChoice> installments_;
    std::unique_ptr<SecurityCodePrompt> securityCode_;

    QPointer<QWidget> totalView_;
    QPointer<QLabel> total_;
    QPointer<QLabel> totalInstallments_;
    QPointer<QWidget> subView_;
    QPointer<QWidget> translucent_;
    QPointer<QLabel> userMessage_;
    QPointer<QPushButton> enableNFCButton_;
    QPointer<QWidget> selectedDeviceView_;
    QPointer<ImageView> selectedDeviceImageView_;
    QPointer<QLabel> selectedDeviceLabel_;
    QPointer<ImageView> batteryIndicator_;
    QPointer<ImageView> batteryLowIndicator_;
    QPointer<QPushButton> optionButton_;
};
