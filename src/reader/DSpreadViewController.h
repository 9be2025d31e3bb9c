#pragma once

#include "platform/core/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ViewController.h"
#include "reader/CardSubmission.h"
#include "reader/ContactlessPrompt.h"
#include "reader/DSpreadTransaction.h"
#include "reader/DSpreadTransactionDelegate.h"
#include "reader/DSpreadViewControllerDelegate.h"
#include "reader/service/ReaderFactory.h"
#include "reader/service/ReaderServiceListener.h"
#include "reader/views/DSpreadView.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class AccountSettings;

// One card-reader session of the card-reading screen: finds and connects a reader over
// Bluetooth, resets it, starts the card wait, and keeps the reader usable between card reads.
// Its view is the reader illustration. It talks to its host screen only through
// DSpreadViewControllerDelegate, held without owning it, and to the reader through the
// services of the ReaderFactory in force when it was made. The card transaction is its
// DSpreadTransaction: the reader's transaction callbacks go on to it, and the controller shows
// what it asks for (status texts, alerts, the illustration) and hands the alerts' answers back.
//
// Lifetime: every timer and delayed call of the session runs on the Clock with this
// controller as context, so none outlives it; cleanup() cancels them all. Calls of the reader
// side arrive on the main thread, and none after cleanup() or the controller's end.
class DSpreadViewController : public ViewController,
                              public ReaderServiceListener,
                              public ReaderFinderListener,
                              public BluetoothCentralListener,
                              public ContactlessPromptDelegate,
                              private DSpreadTransactionDelegate {
    Q_OBJECT
public:
    // Length of one reader-finder scan (until stopped, in practice) and of a card wait, in
    // seconds.
    static constexpr qint64 scanBluetoothTime = 99999;
    static constexpr qint64 scanBluetoothCardTime = 10;
    // The Bluetooth-state wait: at most this many checks, this far apart.
    static constexpr int kBluetoothStateChecks = 201;
    static constexpr int kBluetoothStateCheckMs = 10;
    // The pause before a card wait starts again.
    static constexpr int kRestartMs = 500;

    // initWithDelegate:demo: starts nothing: discovery begins when the view appears.
    DSpreadViewController(DSpreadViewControllerDelegate* delegate, bool demo,
                          QObject* parent = nullptr);
    ~DSpreadViewController() override;

    // Makes the reader illustration each controller shows as its view; the reader views install
    // it. Without one the view is empty and the illustration's calls are dropped.
    using DeviceMaker = std::function<DSpreadView*()>;
    static void setDeviceMaker(DeviceMaker maker);

    // The reader illustration: the controller's view; null when none was made.
    DSpreadView* device();
    DSpreadViewControllerDelegate* delegate() const { return delegate_.get(); }
    // The card transaction of the session.
    DSpreadTransaction* transaction() const { return transaction_.get(); }
    void setDelegate(DSpreadViewControllerDelegate* delegate) { delegate_ = delegate; }

    // The reader connected or being connected; empty when none.
    QString currentDeviceName() const { return connectedDeviceName_; }
    bool canAutoSelectDevice() const { return true; }
    bool shouldAskForTip();

    // Status texts, passed to the host unchanged.
    void changeUserMessage(const QString& message) override;
    void changeUserAttributedMessage(const QString& message);

    // Pass-through operations to the illustration.
    void connectDevice() { toDevice(&DSpreadView::connectDevice); }
    void deviceConnected() { toDevice(&DSpreadView::deviceConnected); }
    void deviceDisconnected() { toDevice(&DSpreadView::deviceDisconnected); }
    void startAnimations() { toDevice(&DSpreadView::startAnimations); }
    void stopAnimations() { toDevice(&DSpreadView::stopAnimations); }
    void bluetoothOff() { toDevice(&DSpreadView::bluetoothOff); }
    void bluetoothTurnedOn() { toDevice(&DSpreadView::bluetoothTurnedOn); }
    void startSearching() { toDevice(&DSpreadView::startSearching); }
    void showConnectionError() { willPresentDeviceHelp(true); }
    void endConnectionError() { willPresentDeviceHelp(false); }

    // ---- lifecycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // Ends the session: no timer, delayed call, scan or connection is left. Safe to repeat.
    void cleanup();

    // ---- discovery and connection
    // Prepares the finder and starts the discovery when Bluetooth is on.
    void scanBluetooth();
    void bluetoothIsOn();
    void stopBluetooth();
    // Connects the named reader, or switches to it from the current one.
    void deviceSelected(const QString& name);
    void connectionPOS(const QString& name);
    void initQposs();
    void connectToClosestDevice();
    void showDeviceHelp();
    void willPresentDeviceHelp(bool show);
    void resetPos();
    void scheduleDismiss() override;

    // ---- trade start and contactless
    void startDSpreadTrade() override;
    void enableNFC();
    void disableNFC() override;
    void resetDSpreadInNoChipMode();

    // ---- between card reads
    void checkCardAndRestart();
    void getICCCardNumberNow();
    void switchNow();
    void waitUntilCardIsRemoved() override;
    // The log name of a reader error ("Error_TIMEOUT" for 0 ...), "Unknown Error" for others.
    static QString errorStateToString(int error);

    // ---- card read results, prompts and tip
    void magneticSwiped(const QVariantMap& decodeData) { transaction_->magneticSwiped(decodeData); }
    void invalidCardSwiped() { transaction_->invalidCardSwiped(); }
    void finishMagneticPayment() { transaction_->finishMagneticPayment(); }
    // The tip typed on the reader, within the sale's tip limit; then the card wait.
    void enterTip();

    // ---- transaction result, cancel and restart
    void cancelAndRetryTransaction() { transaction_->cancelAndRetryTransaction(); }
    void completeTransaction() { transaction_->completeTransaction(); }
    void restartTransaction() { transaction_->restartTransaction(); }

    // ---- contactless read, online request and submission
    void nfcTapped(const QVariantMap& decodeData) { transaction_->nfcTapped(decodeData); }
    static bool isDebitCard(const QString& label, const QString& aid, const QString& pan);
    void sendEMVSale() { processEMVSale(); }
    void processEMVSale() { transaction_->submission().submit(true); }
    void preparedNFCSale() { sendNFCSale(); }
    void sendNFCSale() { processNFCSale(); }
    void processNFCSale() { transaction_->submission().submit(false); }
    // The authorisation response with the issuer's data; a refusal never carries an approving
    // issuer 8A.
    static QString arrangeOnlineProcessResultTLV(const QString& issuerData, const QString& authCode,
                                                 bool refusal = false) {
        return CardSubmission::arrangeOnlineProcessResultTLV(issuerData, authCode, refusal);
    }

    // ---- operation status, reversal and error endings
    void sendOperationStatus(bool completed, const QString& data) {
        transaction_->submission().sendOperationStatus(completed, data);
    }
    void sendOperationStatusAuthorized() {
        transaction_->submission().sendOperationStatusAuthorized();
    }
    void emvErrorMessage(const QString& message) { emvErrorMessage(message, true); }
    void emvErrorMessage(const QString& message, bool alertError) {
        transaction_->emvErrorMessage(message, alertError);
    }
    void nfcErrorMessage(const QString& message) { transaction_->nfcErrorMessage(message); }
    bool retriesAbort() { return transaction_->retriesAbort(); }
    // A refused server answer confirmed: one failed attempt counted, then the reader resets.
    void failedTransaction();
    void acceptedBinsFailed() { transaction_->acceptedBinsFailed(); }

    // ---- after approval
    // The host approved the sale (every road, a swiped card's included): the session's end
    // keeps its payment-method name and installments.
    void saleApproved() { transaction_->markApproved(); }
    // The signature step when the sale needs it, else the receipt or the refund's end.
    void DSpread_CardAccepted();
    void goSign();
    // Whether the approved sale needs the cardholder's signature.
    bool signatureRequired() { return transaction_->signatureRequired(); }

    // Whether a refused card ends the flow (1004) rather than waiting for another card; the
    // facade keeps it.
    static void setRetryOnDenied(bool retry) { DSpreadTransaction::setRetryOnDenied(retry); }
    static bool retryOnDenied() { return DSpreadTransaction::retryOnDenied(); }

    // ---- state, for the flows of the card transaction and for tests
    std::shared_ptr<CardAttempt> attempt() const { return transaction_->attempt(); }
    SystemAlert* forceTransaction() const { return forceTransaction_; }
    SystemAlert* emvSelectApp() const { return emvSelectApp_; }
    void setCardRetries(qint32 retries) { transaction_->setCardRetries(retries); }
    bool scanningBluetooth() const { return scanningBluetooth_; }
    QString switchingToDevice() const override { return switchingToDevice_; }
    QHash<QString, int> deviceSignals() const { return deviceSignals_; }
    bool NFCEnabled() const { return NFCEnabled_; }
    bool EMVEnabled() const override { return EMVEnabled_; }
    bool hasPinpad() const { return transaction_->hasPinpad(); }
    bool enablingNFC() const { return enablingNFC_; }
    bool asyncReseting() const { return asyncReseting_; }
    bool hasPosInfo() const { return hasPosInfo_; }
    bool keepHelpUntilConnected() const { return keepHelpUntilConnected_; }
    bool waitingForRemoval() const { return waitingForRemoval_; }
    bool aborting() const { return transaction_->aborting(); }
    bool askedForTip() const { return askedForTip_; }
    bool demoPresentation() const override { return demoPresentation_; }
    int gettingICCCardNumber() const { return transaction_->gettingICCCardNumber(); }
    QString customCapabilities() const { return transaction_->customCapabilities(); }
    qint32 cardRetries() const { return transaction_->cardRetries(); }
    qint32 swipeRetries() const { return transaction_->swipeRetries(); }
    ViewController* nfcController() const { return nfcController_; }
    bool isDeviceSearchTimerValid() const;
    bool isDismissTimerValid() const;
    std::shared_ptr<ReaderService> pos() const override { return pos_; }
    AccountSettings& settings() const { return settings_; }

    // ---- reader service; the card transaction's callbacks go on to it
    void onRequestQposConnected() override;
    void onRequestQposDisconnected() override;
    void onRequestNoQposDetected() override;
    void onAsyncResetPosStatus(const QString& status) override;
    void onQposInfoResult(const QVariantMap& info) override;
    void onQposIdResult(const QVariantMap& ids) override;
    void onRequestWaitingUser() override;
    void onLcdShowCustomDisplay(bool shown) override;
    void onDHError(int error) override;
    void onDoTradeResult(int result, const QVariantMap& decodeData) override {
        transaction_->onDoTradeResult(result, decodeData);
    }
    void onReturnGetPinResult(const QVariantMap& result) override {
        transaction_->onReturnGetPinResult(result);
    }
    void onRequestSetAmount() override { transaction_->onRequestSetAmount(); }
    void onRequestSelectEmvApp(const QStringList& applications) override {
        transaction_->onRequestSelectEmvApp(applications);
    }
    void onRequestFinalConfirm() override { transaction_->onRequestFinalConfirm(); }
    void onRequestTime() override { transaction_->onRequestTime(); }
    void onRequestIsServerConnected() override { transaction_->onRequestIsServerConnected(); }
    void onRequestPinEntry() override { transaction_->onRequestPinEntry(); }
    void onRequestDisplay(int message) override { transaction_->onRequestDisplay(message); }
    void onRequestOnlineProcess(const QString& tlv) override {
        transaction_->onRequestOnlineProcess(tlv);
    }
    void onRequestTransactionResult(int result) override {
        transaction_->onRequestTransactionResult(result);
    }
    void onRequestBatchData(const QString& tlv) override { transaction_->onRequestBatchData(tlv); }
    void onEmvICCExceptionData(const QString& tlv) override {
        transaction_->onEmvICCExceptionData(tlv);
    }
    void onReturnReversalData(const QString& tlv) override {
        transaction_->onReturnReversalData(tlv);
    }
    void onRequestGetCardNoResult(const QString& cardNumber) override {
        transaction_->onRequestGetCardNoResult(cardNumber);
    }

    // ---- reader finder (any thread)
    void onBluetoothName2Mode(const QString& name) override;
    void finishScanQPos2Mode() override;
    void bluetoothIsPowerOff2Mode() override;
    void bluetoothIsPowerOn2Mode() override;
    void bluetoothUnauthorized2Mode() override;

    // ---- Bluetooth central
    void centralManagerDidUpdateState(int state) override;
    void centralManagerDidDiscoverPeripheral(const QString& name, int rssi) override;

protected:
    QWidget* loadView() override;

private:
    // A delayed call of the session: the operation it runs, by which it is also cancelled.
    using DelayedCall = void (DSpreadViewController::*)();
    void performAfterDelay(DelayedCall call, int delayMs);
    void cancelDelayedCalls(DelayedCall call);
    void cancelAllDelayedCalls();
    // The call after the delay, in place of any of the same operation still waiting.
    void replaceDelayedCall(DelayedCall call, int delayMs);
    // Cancels the delayed card waits and card checks that a new reader answer replaces.
    void cancelRestarts();

    // Sends the operation to the illustration, when there is one.
    void toDevice(void (DSpreadView::*operation)());
    // The waiting text, or the host's demo text in the demo.
    void showWaitingText(const QString& key);
    std::shared_ptr<Sale> sale() const;
    // The host's contactless button: hidden or not, alpha and enabled.
    void setNFCButton(std::optional<bool> hidden, double alpha, bool enabled);
    // With contactless on: the button shown dimmed and disabled (no reader ready).
    void dimNFCButton();
    void showNoReader();
    // A switch to contactless waiting for the reader's answer: the reader goes to contactless
    // mode and waits for a card. False when no switch waits.
    bool finishContactlessSwitch();
    // The Bluetooth-state wait: reads the finder's state, then again every 10 ms.
    void checkBluetoothState(int readsDone);
    // Discovery with Bluetooth on: the scans, and the search timer without a current reader.
    void runDiscovery();
    // A reader name from the finder, on the main thread.
    void readerFound(const QString& name);
    // Asks the reader whether a card is in it; the answer runs while the controller lives.
    void askCardPresent(std::function<void(bool present)> answer);
    // Forgets the finder, central and service links (no call of them reaches this any more).
    void releaseReaderLinks();
    // Presents on the host screen; a screenless host drops it.
    void presentAlert(ViewController* alert);

    // ---- for the card transaction (DSpreadTransactionDelegate)
    DSpreadViewControllerDelegate* host() override { return delegate(); }
    void resetAwaitingAnswer() override;
    void startDSpreadTradeAfter(int delayMs) override;
    void waitUntilCardIsRemovedAfter(int delayMs) override;
    void closeProcessingOverlay(std::function<void()> then) override;
    void cancelFlow(const TarvelloError& error) override;
    void cardPresented(bool contactless) override;
    void setRightButtonEnabled(bool enabled) override;
    void showAlert(const QString& message) override;
    void showSwipeHelp() override;
    void showChipError(const QString& message) override;
    void chooseApplication(const QStringList& applications) override;
    void askToForce(const QString& message) override;

    QPointer<SystemAlert> forceTransaction_;
    QPointer<SystemAlert> emvSelectApp_;
    QPointer<SystemAlert> emvError_;

    WeakRef<DSpreadViewControllerDelegate> delegate_;
    std::shared_ptr<ReaderFactory> factory_;
    DSpreadView* device_ = nullptr;
    QPointer<QWidget> deviceWidget_;
    AccountSettings& settings_;
    std::unique_ptr<DSpreadTransaction> transaction_;

    std::shared_ptr<ReaderService> pos_;
    std::unique_ptr<ReaderFinder> bt_;
    std::unique_ptr<BluetoothCentral> centralManager_;
    Clock::Handle deviceSearchTimer_ = 0;
    Clock::Handle dismissTimer_ = 0;
    Clock::Handle bluetoothStateCheck_ = 0;
    std::map<Clock::Handle, DelayedCall> delayedCalls_;

    bool demoPresentation_ = false;
    bool waitingForRemoval_ = false;
    bool scanningBluetooth_ = false;
    QString connectedDeviceName_;
    QString switchingToDevice_;
    QHash<QString, int> deviceSignals_;
    QPointer<ViewController> nfcController_;
    bool enablingNFC_ = false;
    bool asyncReseting_ = false;
    bool askedForTip_ = false;
    bool hasPosInfo_ = false;
    bool keepHelpUntilConnected_ = false;
    bool EMVEnabled_ = true;
    bool NFCEnabled_ = false;
};
