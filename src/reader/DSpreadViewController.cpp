/*
 * Runs a Bluetooth card-reader session for the card-reading screen. It discovers readers through a
 * finder and a central manager, picks one (the remembered reader, the merchant's choice on the
 * sheet, or the strongest signal once a search timer ends), connects the shared reader service and
 * keeps the card wait going between reads. Reader callbacks arrive here as the service's listener;
 * status text, alerts and buttons go to the host delegate; the card's own transaction is held in
 * transaction_, with this controller as its delegate. Timers are Clock handles, and delayed calls
 * are kept by handle in delayedCalls_ so they can be cancelled per method or all at once.
 * viewWillAppear starts a session and cleanup(), run on disappearing, tears down every timer,
 * scanner and reader link.
 */
#include "reader/DSpreadViewController.h"

#include "model/CreditCard.h"
#include "model/Sale.h"
#include "platform/core/Logging.h"
#include "platform/core/MainThread.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/Values.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "reader/DeviceSelectorList.h"
#include "reader/ReaderSupport.h"
#include "reader/Util.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "ui_kit/AlertController.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <limits>

namespace {

using ReaderSupport::log;
using ReaderSupport::text;

// The UserDefaults key for the last reader connected: connectionPOS writes it,
// onRequestNoQposDetected removes it, and readerFound connects at once to a reader with that name.
const QString kDefaultPosBluetoothName = QStringLiteral("defaultPosBluetoothName");
// Only names starting with this prefix count as readers, both from the central manager and from
// the finder.
const QString kReaderPrefix = QStringLiteral("MPOS");
// The storyboard whose initial screen is the contactless prompt.
const QString kContactlessPromptStoryboard = QStringLiteral("DSpread_Pinpad_Contactless");

// Search time before connectToClosestDevice runs: 5 s with no remembered reader, 10 s with one.
constexpr int kNoReaderSearchMs = 5000;
constexpr int kRememberedReaderSearchMs = 10000;
// With Bluetooth off, the screen is left after this long unless Bluetooth comes back on first.
constexpr int kDismissMs = 20000;
// After connecting, a card wait starts after this delay unless a successful reset answer cancels
// it first.
constexpr int kResetFallbackMs = 10000;
// Pause between the old reader's disconnect and connecting the reader being switched to.
constexpr int kSwitchMs = 1000;
// While a card is still in the reader, its presence is asked again after this delay.
constexpr int kRemovalPollMs = 1000;
// Seconds the reader is given to answer whether a card is present.
constexpr int kCardPresentTimeoutSeconds = 5;

// Cancels the timer, if any, and forgets its handle.
void cancelTimer(Clock::Handle& timer) {
    // Zeroing the handle makes the isActive checks and later cancels see no timer.
    Clock::current().cancel(timer);
    timer = 0;
}

} // namespace

// The transaction gets this controller as its delegate and lives exactly as long as the
// controller, through the unique_ptr.
DSpreadViewController::DSpreadViewController(DSpreadViewControllerDelegate* delegate, bool demo,
                                             QObject* parent)
    : ViewController(parent)
    , delegate_(delegate)
    , factory_(ReaderFactory::current())
    , settings_(AccountSettings::instance())
    , transaction_(std::make_unique<DSpreadTransaction>(
          static_cast<DSpreadTransactionDelegate&>(*this), settings_))
    , demoPresentation_(demo) {}

// The transaction's attempt is settled first; then the finder, central and service lose this
// listener so none of them calls into a destroyed controller.
DSpreadViewController::~DSpreadViewController() {
    transaction_->settleAttempt();
    releaseReaderLinks();
}

void DSpreadViewController::releaseReaderLinks() {
    if (bt_)
        bt_->setListener(nullptr);
    if (centralManager_)
        centralManager_->setListener(nullptr);
    // The service comes from factory_->sharedService(), so its listener is cleared only while it
    // is still this controller.
    if (pos_ && pos_->listener() == static_cast<ReaderServiceListener*>(this))
        pos_->setListener(nullptr);
}

// ---------------------------------------------------------------- view and host

namespace {
// One maker shared by every controller in the process, created on first use.
DSpreadViewController::DeviceMaker& deviceMaker() {
    static DSpreadViewController::DeviceMaker maker;
    return maker;
}
} // namespace

// Takes effect for controllers whose view loads afterwards.
void DSpreadViewController::setDeviceMaker(DeviceMaker maker) {
    deviceMaker() = std::move(maker);
}

QWidget* DSpreadViewController::loadView() {
    // With no maker, or a maker that returns null, device_ stays null and the view is a plain
    // QWidget, so every call through device() is skipped.
    device_ = deviceMaker() ? deviceMaker()() : nullptr;
    deviceWidget_ = device_ ? device_->widget() : new QWidget();
    if (!device_)
        deviceWidget_->setObjectName(QStringLiteral("readerIllustration"));
    return deviceWidget_;
}

DSpreadView* DSpreadViewController::device() {
    // view() loads the view when needed, so device_ is made before it is read.
    view();
    return deviceWidget_ ? device_ : nullptr;
}

void DSpreadViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    User::instance(); // the session user whose token goes with every request
}

bool DSpreadViewController::shouldAskForTip() {
    const auto s = sale();
    // True only for a Sale-type transaction while askedForTip_ is false; a missing sale gives
    // false.
    return !askedForTip_ && s && s->trxType() == TrxType::Sale;
}

void DSpreadViewController::changeUserMessage(const QString& message) {
    if (auto* host = delegate())
        host->changeUserMessage(message);
}

void DSpreadViewController::changeUserAttributedMessage(const QString& message) {
    if (auto* host = delegate())
        host->changeUserAttributedMessage(message);
}

void DSpreadViewController::toDevice(void (DSpreadView::*operation)()) {
    // Runs the given DSpreadView member on the illustration; nothing happens without one.
    if (auto* d = device())
        (d->*operation)();
}

void DSpreadViewController::showWaitingText(const QString& key) {
    auto* host = delegate();
    // In demo presentation the host's demo message replaces the keyed text.
    if (demoPresentation_ && host)
        changeUserAttributedMessage(host->readerDemoInitialMessage());
    else
        changeUserMessage(text(QStringLiteral("Device"), key));
}

std::shared_ptr<Sale> DSpreadViewController::sale() const {
    auto* host = delegate();
    return host ? host->sale() : nullptr;
}

// A null hidden leaves visibility as it is; alpha and enabled are always applied. Nothing happens
// without a host or its button. Example: (false, 0.5, false) shows the button half-transparent and
// disabled.
void DSpreadViewController::setNFCButton(std::optional<bool> hidden, double alpha, bool enabled) {
    auto* host = delegate();
    QWidget* button = host ? host->enableNFCButton() : nullptr;
    if (!button)
        return;
    if (hidden)
        View::setHidden(button, *hidden);
    View::setAlpha(button, alpha);
    button->setEnabled(enabled);
}

// ---------------------------------------------------------------- delayed calls

void DSpreadViewController::performAfterDelay(DelayedCall call, int delayMs) {
    // The handle is shared with the lambda because callAfter returns it only after the lambda
    // exists. When it fires, the lambda erases its own entry before running the call, so the call
    // may schedule itself again without being erased.
    auto handle = std::make_shared<Clock::Handle>(0);
    *handle = Clock::current().callAfter(delayMs, this, [this, call, handle] {
        delayedCalls_.erase(*handle);
        (this->*call)();
    });
    delayedCalls_.emplace(*handle, call);
}

void DSpreadViewController::cancelDelayedCalls(DelayedCall call) {
    // Only entries of the given method are cancelled and removed; every other pending call stays.
    for (auto it = delayedCalls_.begin(); it != delayedCalls_.end();) {
        if (it->second != call) {
            ++it;
            continue;
        }
        Clock::current().cancel(it->first);
        it = delayedCalls_.erase(it);
    }
}

void DSpreadViewController::replaceDelayedCall(DelayedCall call, int delayMs) {
    // Whatever else schedules the method, after this only the new call is pending.
    cancelDelayedCalls(call);
    performAfterDelay(call, delayMs);
}

void DSpreadViewController::cancelRestarts() {
    // The two delayed calls that can begin a new card wait.
    cancelDelayedCalls(&DSpreadViewController::startDSpreadTrade);
    cancelDelayedCalls(&DSpreadViewController::checkCardAndRestart);
}

void DSpreadViewController::startDSpreadTradeAfter(int delayMs) {
    performAfterDelay(&DSpreadViewController::startDSpreadTrade, delayMs);
}

void DSpreadViewController::waitUntilCardIsRemovedAfter(int delayMs) {
    performAfterDelay(&DSpreadViewController::waitUntilCardIsRemoved, delayMs);
}

void DSpreadViewController::cancelAllDelayedCalls() {
    // Used by cleanup: nothing scheduled here fires after the session ends.
    for (const auto& [handle, call] : delayedCalls_)
        Clock::current().cancel(handle);
    delayedCalls_.clear();
}

bool DSpreadViewController::isDeviceSearchTimerValid() const {
    // A zero handle means no timer; otherwise the Clock decides whether it is still pending.
    return deviceSearchTimer_ && Clock::current().isActive(deviceSearchTimer_);
}

bool DSpreadViewController::isDismissTimerValid() const {
    return dismissTimer_ && Clock::current().isActive(dismissTimer_);
}

// ---------------------------------------------------------------- lifecycle

void DSpreadViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Cleared before scanning so that a later power-on callback in centralManagerDidUpdateState
    // can still start discovery; bluetoothIsOn sets it again.
    scanningBluetooth_ = false;
    if (centralManager_)
        centralManager_->setListener(nullptr);
    // A fresh central manager each time the screen appears; the old one stops listening first.
    centralManager_ = factory_->makeCentral();
    centralManager_->setListener(this);
    scanBluetooth();
    auto* host = delegate();
    if (host && host->demoPresentation())
        changeUserAttributedMessage(host->readerDemoInitialMessage());
    else
        changeUserMessage(text(QStringLiteral("Device"), QStringLiteral("MESSAGE_WAIT_DSPREAD")));
    startSearching();
    // Signal strengths, retry counts and the chip and contactless flags start over for each
    // appearance.
    deviceSignals_.clear();
    transaction_->resetRetries();
    EMVEnabled_ = true;
    NFCEnabled_ = true;

    // Contactless only below the merchant's limit, and never for a void.
    const auto s = sale();
    const QVariant limit = settings_.contactlessTransactionLimit();
    // Example with a limit of 100: a total of 100 turns contactless off and 99.99 leaves it on. A
    // null limit or a sale without a total keeps it on.
    if (!limit.isNull() && s && s->total() && s->total()->doubleValue() >= limit.toDouble())
        NFCEnabled_ = false;
    if (s && s->trxType() == TrxType::Annulment)
        NFCEnabled_ = false;
    if (NFCEnabled_)
        setNFCButton(false, 0.5, false);
}

void DSpreadViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Everything the session started stops as soon as the screen begins to go.
    cleanup();
}

void DSpreadViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    stopAnimations();
    // The NFC button is hidden only if this session turned contactless on.
    if (NFCEnabled_) {
        auto* host = delegate();
        if (QWidget* button = host ? host->enableNFCButton() : nullptr)
            View::setHidden(button, true);
    }
}

void DSpreadViewController::cleanup() {
    log(QStringLiteral("[DSPREAD] cleanup"));
    stopAnimations();
    auto* host = delegate();
    if (host && host->deviceSelector())
        host->removeDeviceSelector();
    // An approved sale goes on to signature or receipt with its installments and method name.
    if (const auto s = sale(); s && !transaction_->approved()) {
        s->setPaymentMethodName(QString());
        if (s->creditCard())
            s->creditCard()->clearInstallments();
    }
    // An accepted card with no final status yet is reported not completed; an abort is over.
    transaction_->cleanup();
    // Drops the application-choice reference kept for the card just read.
    emvSelectApp_ = nullptr;

    // Every timer and delayed call of the session.
    for (Clock::Handle* timer : {&deviceSearchTimer_, &dismissTimer_, &bluetoothStateCheck_})
        cancelTimer(*timer);
    cancelAllDelayedCalls();

    if (centralManager_) {
        // The central stops scanning and listening before it is released.
        if (centralManager_->isScanning())
            centralManager_->stopScan();
        centralManager_->setListener(nullptr);
        centralManager_.reset();
    }
    deviceSignals_.clear();
    connectedDeviceName_.clear();
    // stopBluetooth also closes the help prompt unless keepHelpUntilConnected_ is set.
    if (bt_)
        stopBluetooth();
    if (pos_) {
        pos_->setListener(nullptr);
        pos_->disconnect();
        // Only this controller's reference is dropped; initQposs fetches the shared service again
        // on the next connection.
        pos_.reset();
    }
    // The disconnect is no longer heard: forget what it would have reset, and any switch.
    switchingToDevice_.clear();
    hasPosInfo_ = false;
    asyncReseting_ = false;
    enablingNFC_ = false;
    waitingForRemoval_ = false;
}

// ---------------------------------------------------------------- discovery

void DSpreadViewController::scanBluetooth() {
    // The finder is made once and reused; discovery starts now only if the central or the finder
    // already reports powered on, otherwise centralManagerDidUpdateState starts it later.
    if (!bt_)
        bt_ = factory_->makeFinder();
    bt_->setListener(this);
    const bool centralOn = centralManager_ && centralManager_->state() == BluetoothState::PoweredOn;
    if (centralOn || bt_->state() == BluetoothState::PoweredOn)
        bluetoothIsOn();
}

void DSpreadViewController::bluetoothIsOn() {
    log(QStringLiteral("[DSPREAD] bluetoothIsOn"));
    scanningBluetooth_ = true;
    // A finder that is not powered on is replaced with a fresh one, and any central scan stops
    // with it.
    if (!bt_ || bt_->state() != BluetoothState::PoweredOn) {
        if (bt_) {
            bt_->setListener(nullptr);
            bt_->stop();
        }
        bt_ = factory_->makeFinder();
        bt_->setListener(this);
        if (centralManager_ && centralManager_->isScanning())
            centralManager_->stopScan();
    }
    log(QStringLiteral("Bluetooth status: %1").arg(bt_->state()));
    // Any earlier state poll is dropped so that only one runs.
    cancelTimer(bluetoothStateCheck_);
    // Only Unknown is polled; any other state, even off, goes straight to discovery.
    if (bt_->state() == BluetoothState::Unknown) {
        checkBluetoothState(0);
        return;
    }
    runDiscovery();
}

// Reads the finder's state without blocking: again every 10 ms while it is not on, at most
// 201 reads in all; then the screen is left.
void DSpreadViewController::checkBluetoothState(int readsDone) {
    // This is the timer's own call, so its handle is spent.
    bluetoothStateCheck_ = 0;
    if (!bt_)
        return;
    const int state = bt_->state();
    if (state == BluetoothState::PoweredOn) {
        runDiscovery();
        return;
    }
    log(QStringLiteral("Bluetooth state is not power on: %1").arg(state));
    // readsDone starts at 0, so the read numbered readsDone + 1 that reaches kBluetoothStateChecks
    // leaves the screen instead of polling again.
    if (readsDone + 1 >= kBluetoothStateChecks) {
        scheduleDismiss();
        return;
    }
    bluetoothStateCheck_ = Clock::current().callAfter(
        kBluetoothStateCheckMs, this, [this, readsDone] { checkBluetoothState(readsDone + 1); });
}

void DSpreadViewController::runDiscovery() {
    const bool centralOn = centralManager_ && centralManager_->state() == BluetoothState::PoweredOn;
    // With the merchant's sheet open the scan only fills it: nothing connects by itself.
    if (currentDeviceName().isEmpty()) {
        const bool remembered =
            !UserDefaults::standardUserDefaults().stringForKey(kDefaultPosBluetoothName).isEmpty();
        // Any earlier search timer is replaced, so connectToClosestDevice runs at most once per
        // search.
        Clock::current().cancel(deviceSearchTimer_);
        deviceSearchTimer_ = Clock::current().callAfter(
            remembered ? kRememberedReaderSearchMs : kNoReaderSearchMs, this, [this] {
                deviceSearchTimer_ = 0;
                connectToClosestDevice();
            });
    }
    bt_->scan(scanBluetoothTime);
    if (centralOn)
        centralManager_->scanForPeripherals();
}

void DSpreadViewController::stopBluetooth() {
    log(QStringLiteral("[DSPREAD] stopBluetooth"));
    if (!keepHelpUntilConnected_)
        willPresentDeviceHelp(false);
    if (bt_) {
        bt_->setListener(nullptr);
        bt_->stop();
    }
    if (centralManager_ && centralManager_->isScanning())
        centralManager_->stopScan();
    bt_.reset();
    scanningBluetooth_ = false;
    cancelTimer(deviceSearchTimer_);
    cancelTimer(bluetoothStateCheck_);
}

void DSpreadViewController::centralManagerDidUpdateState(int state) {
    bool on = state == BluetoothState::PoweredOn;
    // Unsupported counts as on only when the host screen's view is 320 wide.
    if (state == BluetoothState::Unsupported) {
        auto* host = delegate();
        ViewController* screen = host ? host->hostViewController() : nullptr;
        on = screen && screen->view()->width() == 320;
    }
    // Restarts the central's scan while a finder exists and the central is on but idle.
    if (bt_ && centralManager_ && centralManager_->state() == BluetoothState::PoweredOn &&
        !centralManager_->isScanning())
        centralManager_->scanForPeripherals();
    // Nothing more without a finder, or when discovery is already running.
    if (!bt_ || scanningBluetooth_)
        return;
    if (on) {
        // Bluetooth is back: the pending dismiss is cancelled and the search starts over.
        cancelTimer(dismissTimer_);
        showWaitingText(QStringLiteral("MESSAGE_WAIT_DSPREAD"));
        bluetoothTurnedOn();
        startSearching();
        bluetoothIsOn();
    } else if (state == BluetoothState::PoweredOff) {
        changeUserMessage(text(QStringLiteral("Device"), QStringLiteral("MESSAGE_BLUETOOTH_OFF")));
        bluetoothOff();
        Clock::current().cancel(dismissTimer_); // one dismiss timer at a time
        dismissTimer_ = Clock::current().callAfter(kDismissMs, this, [this] {
            dismissTimer_ = 0;
            scheduleDismiss();
        });
    }
}

void DSpreadViewController::centralManagerDidDiscoverPeripheral(const QString& name, int rssi) {
    if (name.isEmpty() || !name.startsWith(kReaderPrefix))
        return;
    log(QStringLiteral("[DSPREAD] FOUND DEVICE (%1): %2").arg(rssi).arg(name));
    // Keeps the latest signal strength per name; connectToClosestDevice compares these values.
    deviceSignals_.insert(name, rssi);
}

void DSpreadViewController::onBluetoothName2Mode(const QString& name) {
    // Any thread: only the hand-over to the main thread happens here.
    log(QStringLiteral("+++onBluetoothName2Mode %1").arg(name));
    if (!name.startsWith(kReaderPrefix))
        return;
    MainThread::post(this, [this, name] { readerFound(name); });
}

void DSpreadViewController::readerFound(const QString& name) {
    // A found reader after stopBluetooth is ignored.
    if (!bt_)
        return;
    auto* host = delegate();
    DeviceSelectorList* sheet = nullptr;
    if (host) {
        sheet = host->deviceSelector();
        // The sheet is created on the first reader found, so every reader found is listed there.
        if (!sheet)
            sheet = host->createDeviceSelector();
    }
    if (sheet)
        sheet->deviceDiscovered(name);
    if (!currentDeviceName().isEmpty() || !canAutoSelectDevice()) {
        log(QStringLiteral("[DSPREAD] Skipping connect %1 %2")
                .arg(currentDeviceName())
                .arg(int(canAutoSelectDevice())));
        return;
    }
    if (sheet && sheet->isOnScreen())
        return; // the merchant chooses
    // The remembered reader connects at once, ending the scan.
    if (UserDefaults::standardUserDefaults().stringForKey(kDefaultPosBluetoothName) == name) {
        stopBluetooth();
        connectionPOS(name);
    } else if (!isDeviceSearchTimerValid()) {
        deviceSelected(name);
    }
}

void DSpreadViewController::finishScanQPos2Mode() {
    // The finder's end of scan stops Bluetooth on the main thread.
    MainThread::post(this, [this] { stopBluetooth(); });
}

void DSpreadViewController::bluetoothIsPowerOff2Mode() {
    // These power and authorization reports are only logged.
    MainThread::post(this, [this] { log(QStringLiteral("+++bluetoothIsPowerOff2Mode")); });
}

void DSpreadViewController::bluetoothIsPowerOn2Mode() {
    MainThread::post(this, [this] { log(QStringLiteral("+++bluetoothIsPowerOn2Mode")); });
}

void DSpreadViewController::bluetoothUnauthorized2Mode() {
    MainThread::post(this, [this] { log(QStringLiteral("+++bluetoothUnauthorized2Mode")); });
}

void DSpreadViewController::connectToClosestDevice() {
    auto* host = delegate();
    DeviceSelectorList* sheet = host ? host->deviceSelector() : nullptr;
    log(QStringLiteral("connectToClosestDevice %1")
            .arg(sheet ? sheet->devices().join(QStringLiteral(", ")) : QStringLiteral("(none)")));
    if (sheet) {
        if (sheet->isOnScreen())
            return;
        QString closest;
        // Picks the strongest signal among the sheet's readers; readers the central never heard
        // are skipped. Example: -70 and -55 give the reader at -55.
        float best = -std::numeric_limits<float>::infinity();
        for (const QString& name : sheet->devices()) {
            const auto it = deviceSignals_.constFind(name);
            if (it == deviceSignals_.constEnd())
                continue;
            if (float(*it) > best) {
                best = float(*it);
                closest = name;
            }
        }
        if (!closest.isEmpty()) {
            deviceSelected(closest);
            return;
        }
    }
    // Reached with no sheet or with no reader that has a signal: the screen shows no reader and
    // the help.
    showNoReader();
    showDeviceHelp();
}

void DSpreadViewController::deviceSelected(const QString& name) {
    log(QStringLiteral("[DSPREAD] deviceSelected: %1").arg(name));
    // Scanning stops whatever is chosen, which also cancels the search timer.
    stopBluetooth();
    if (name == currentDeviceName())
        return;
    if (!currentDeviceName().isEmpty()) {
        // Switch: the new reader connects after the current one has disconnected.
        dimNFCButton();
        showWaitingText(QStringLiteral("MESSAGE_WAIT"));
        // switchingToDevice_ makes onRequestQposDisconnected call switchNow after kSwitchMs
        // instead of clearing the connected name.
        deviceDisconnected();
        startAnimations();
        if (pos_)
            pos_->disconnect();
        switchingToDevice_ = name;
        connectedDeviceName_ = name;
        if (auto* host = delegate())
            host->showSelectedReader();
        return;
    }
    connectionPOS(name);
}

void DSpreadViewController::connectionPOS(const QString& name) {
    log(QStringLiteral("[DSPREAD] connectionPOS %1").arg(name));
    cancelTimer(deviceSearchTimer_);
    // Remembered, so the next session's readerFound connects to this reader directly.
    UserDefaults::standardUserDefaults().setObject(name, kDefaultPosBluetoothName);
    // initQposs makes sure pos_ is set before connect is called.
    initQposs();
    if (const auto s = sale())
        s->setDeviceSerialNumber(name);
    pos_->connect(name);
    connectedDeviceName_ = name;
    if (auto* host = delegate())
        host->showSelectedReader();
}

void DSpreadViewController::initQposs() {
    // The factory's shared service is reused; the listener and Bluetooth type are set on every
    // connection.
    if (!pos_)
        pos_ = factory_->sharedService();
    pos_->setListener(this);
    pos_->setPosType(ReaderService::kBluetoothPosType);
}

// No reader: the status text says so and the illustration shows a reader not connected.
void DSpreadViewController::showNoReader() {
    changeUserMessage(
        text(QStringLiteral("Device"), QStringLiteral("MESSAGE_BLUETOOTH_DEVICE_OFF")));
    deviceDisconnected();
    startAnimations();
}

void DSpreadViewController::dimNFCButton() {
    // Only when contactless is on; visibility is left as it is.
    if (NFCEnabled_)
        setNFCButton(std::nullopt, 0.5, false);
}

void DSpreadViewController::showDeviceHelp() {
    willPresentDeviceHelp(true);
    changeUserMessage(text(QStringLiteral("DSpreadHelp"), QStringLiteral("Title")));
}

void DSpreadViewController::willPresentDeviceHelp(bool show) {
    auto* host = delegate();
    DSpreadView* illustration = device();
    ViewController* screen = host ? host->hostViewController() : nullptr;
    if (show) {
        // The illustration may handle the error itself; when connectionErrorIn returns true,
        // nothing more is shown.
        if (illustration && illustration->connectionErrorIn(screen ? screen->view() : nullptr))
            return;
        // At most one alert: none is made while the host already holds one.
        if (!host || !illustration || host->deviceConnectionErrorAlertController())
            return;
        host->showHelpButton(true);
        // The alert's action clears the host's reference through a weak reference, so a host that
        // is gone is not touched.
        WeakRef<DSpreadViewControllerDelegate> weakHost(host);
        AlertController* alert =
            illustration->connectionErrorAlertControllerWithActionHandler([weakHost](AlertAction*) {
                if (auto* h = weakHost.get())
                    h->setDeviceConnectionErrorAlertController(nullptr);
            });
        host->setDeviceConnectionErrorAlertController(alert);
        if (screen)
            screen->presentViewController(alert, true);
        return;
    }
    // Likewise, an illustration that ends the error itself stops the alert from being dismissed
    // here.
    if (illustration && illustration->endConnectionError())
        return;
    if (!host)
        return;
    if (AlertController* alert = host->deviceConnectionErrorAlertController())
        alert->dismissViewControllerAnimated(true);
    host->setDeviceConnectionErrorAlertController(nullptr);
}

void DSpreadViewController::resetPos() {
    changeUserMessage(text(QStringLiteral("Device"), QStringLiteral("MESSAGE_WAIT")));
    // Used as the retry after a failed reset answer; the answer returns to onAsyncResetPosStatus.
    if (pos_)
        pos_->resetAsync();
}

void DSpreadViewController::scheduleDismiss() {
    auto* host = delegate();
    ViewController* screen = host ? host->hostViewController() : nullptr;
    // Nothing happens when the host screen has no navigation controller.
    if (NavigationController* navigation = screen ? screen->navigationController() : nullptr)
        navigation->popViewControllerAnimated(true);
}

// ---------------------------------------------------------------- trade start

void DSpreadViewController::onRequestQposConnected() {
    log(QStringLiteral("[DSPREAD] onRequestQposConnected. Waiting for reset"));
    if (pos_)
        pos_->resetAsync();
    // A reset answer of "1" calls cancelRestarts, which removes this fallback; without such an
    // answer the card wait starts after kResetFallbackMs.
    performAfterDelay(&DSpreadViewController::startDSpreadTrade, kResetFallbackMs);
}

void DSpreadViewController::startDSpreadTrade() {
    log(QStringLiteral("[DSPREAD] startDSpreadTrade"));
    // A new card wait: the last card's transaction is over.
    transaction_->settleAttempt();
    // With no service there is no card wait, but the attempt is still settled.
    if (!pos_)
        return;
    // The sale's card was accepted: back on the screen, the reader connects but reads no card.
    if (auto* host = delegate(); host && host->cardAccepted()) {
        log(QStringLiteral("[DSPREAD] card already accepted: no card wait"));
        return;
    }
    if (NFCEnabled_) {
        // While the contactless prompt is open, the reader waits for a tap only; otherwise it
        // waits for any card, with contactless offered and the button fully enabled.
        if (nfcController_) {
            pos_->setCardTradeMode(ReaderService::kTradeModeContactless);
        } else {
            pos_->setCardTradeMode(ReaderService::kTradeModeWithContactless);
            setNFCButton(std::nullopt, 1.0, true);
        }
    }
    keepHelpUntilConnected_ = false;
    willPresentDeviceHelp(false);

    QStringList items;
    const QVariant cvmLimit = settings_.customCvmLimit();
    if (!cvmLimit.isNull()) {
        bool ok = false;
        // The limit is cut to whole units and padded to ten digits. Example: 1500.75 gives "DF21"
        // + "0000001500" + "00". A value that is not a number, is negative or is above the int
        // range is only logged.
        const double limit = std::trunc(cvmLimit.toDouble(&ok));
        if (ok && limit >= 0 && limit <= std::numeric_limits<int>::max())
            items.append(QStringLiteral("DF21%1").arg(qint64(limit), 10, 10, QLatin1Char('0')) +
                         QStringLiteral("00"));
        else
            Logging::warning(tarvelloReader,
                             QStringLiteral("[DSPREAD] CVM limit not loaded: not an amount"));
    }
    if (const QString capabilities = transaction_->customCapabilities(); !capabilities.isEmpty())
        items.append(QStringLiteral("9F33") + capabilities);

    // Without custom items the card wait starts at once; otherwise the items are loaded first and
    // the wait starts in the callback whether the load worked or not.
    if (items.isEmpty()) {
        pos_->checkCard(int(scanBluetoothCardTime));
        return;
    }
    // The callback does nothing once the controller is gone.
    QPointer<DSpreadViewController> self(this);
    pos_->updateEmvApplication(
        ReaderService::kEmvUpdateParameters, items, [self](bool ok, const QString& message) {
            if (!self)
                return;
            log(QStringLiteral("[DSPREAD] updateEmvAPP %1: %2").arg(int(ok)).arg(message));
            if (self->pos_)
                self->pos_->checkCard(int(scanBluetoothCardTime));
        });
}

void DSpreadViewController::enableNFC() {
    changeUserMessage(text(QStringLiteral("DSPREAD"), QStringLiteral("PLEASE_WAIT")));
    // Read by the reset answer: finishContactlessSwitch then puts the reader into contactless
    // mode.
    enablingNFC_ = true;
    ViewController* prompt = Storyboard::instantiateInitial(kContactlessPromptStoryboard);
    if (prompt) {
        nfcController_ = prompt;
        if (auto* contactless = dynamic_cast<ContactlessPrompt*>(prompt))
            contactless->setDelegate(this);
        prompt->setModalPresentationStyle(
            ViewController::ModalPresentationStyle::OverCurrentContext);
        auto* host = delegate();
        ViewController* screen = host ? host->hostViewController() : nullptr;
        if (screen)
            screen->presentViewController(prompt, true);
        else
            delete prompt;
    }
    // The reset starts whether or not the prompt was made.
    resetAwaitingAnswer();
}

void DSpreadViewController::disableNFC() {
    changeUserMessage(text(QStringLiteral("DSPREAD"), QStringLiteral("PLEASE_WAIT")));
    // With the flag cleared, the reset answer takes the usual path instead of the contactless
    // switch.
    enablingNFC_ = false;
    if (nfcController_)
        nfcController_->dismissViewControllerAnimated(true);
    nfcController_ = nullptr;
    resetAwaitingAnswer();
}

// The reader resets (into the new mode, or for the card-number reading); its answer goes on.
void DSpreadViewController::resetAwaitingAnswer() {
    asyncReseting_ = true;
    if (pos_)
        pos_->resetAsync();
}

// True at most once per enableNFC: the flag is cleared before the mode switch and the card wait.
bool DSpreadViewController::finishContactlessSwitch() {
    if (!enablingNFC_)
        return false;
    enablingNFC_ = false;
    if (pos_) {
        pos_->setCardTradeMode(ReaderService::kTradeModeContactless);
        pos_->checkCard(int(scanBluetoothCardTime));
    }
    return true;
}

void DSpreadViewController::resetDSpreadInNoChipMode() {
    if (!pos_)
        return;
    // The no-chip mode is set after the reset has been started.
    pos_->resetAsync();
    pos_->setCardTradeMode(ReaderService::kTradeModeNoChip);
}

// ---------------------------------------------------------------- between card reads

void DSpreadViewController::onAsyncResetPosStatus(const QString& status) {
    log(QStringLiteral("[DSPREAD] onAsyncResetPosStatus %1 %2")
            .arg(status)
            .arg(int(asyncReseting_)));
    // Any reset answer ends the awaited reset, whatever its status.
    asyncReseting_ = false;
    if (status == QLatin1String("1") && finishContactlessSwitch())
        return;
    if (status == QLatin1String("1")) {
        // Pending restarts are cancelled first so that the connection fallback or an earlier retry
        // cannot start a second card wait.
        cancelRestarts();
        if (transaction_->gettingICCCardNumber() == 2) {
            getICCCardNumberNow();
        } else if (transaction_->gettingICCCardNumber() == 3) {
            transaction_->setGettingICCCardNumber(4);
            performAfterDelay(&DSpreadViewController::startDSpreadTrade, kRestartMs);
        } else {
            // Usual path: check for a card left in the reader before waiting for the next one.
            performAfterDelay(&DSpreadViewController::checkCardAndRestart, kRestartMs);
        }
        return;
    }
    // Any status other than "1" retries the reset through resetPos after kRestartMs.
    performAfterDelay(&DSpreadViewController::resetPos, kRestartMs);
}

void DSpreadViewController::checkCardAndRestart() {
    if (!pos_)
        return;
    // First pass on a connection: requestInfo leads to onQposInfoResult, then requestId leads to
    // onQposIdResult, which sets hasPosInfo_ and calls this again.
    if (!hasPosInfo_) {
        pos_->requestInfo();
        return;
    }
    // A card still inserted is waited out first; only an empty reader starts the next card wait.
    askCardPresent([this](bool present) {
        if (present) {
            changeUserMessage(
                text(QStringLiteral("Device"), QStringLiteral("MESSAGE_REMOVE_CHIP_CARD")));
            waitUntilCardIsRemoved();
        } else {
            startDSpreadTrade();
        }
    });
}

// Needs pos_ to be set; every caller checks it first. The answer is dropped if the controller is
// gone by then.
void DSpreadViewController::askCardPresent(std::function<void(bool present)> answer) {
    QPointer<DSpreadViewController> self(this);
    pos_->isCardPresent(kCardPresentTimeoutSeconds, [self, answer](bool present) {
        if (self)
            answer(present);
    });
}

void DSpreadViewController::getICCCardNumberNow() {
    // The current local time as yyyyMMddHHmmss, formatted with the POSIX locale so it does not
    // depend on the user's locale.
    if (pos_)
        pos_->requestIccCardNumber(
            QLocale(QStringLiteral("en_US_POSIX"))
                .toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMddHHmmss")));
}

void DSpreadViewController::onQposInfoResult(const QVariantMap& info) {
    log(QStringLiteral("[DSPREAD] onQposInfoResult: %1").arg(Values::compactJson(info)));
    if (info.contains(QStringLiteral("batteryPercentage"))) {
        // The percentage becomes a fraction: 85 gives 0.85.
        const float charge =
            float(info.value(QStringLiteral("batteryPercentage")).toInt()) / 100.0f;
        if (const auto s = sale())
            s->setDeviceBatteryCharge(charge);
        if (auto* host = delegate())
            host->showBatteryCharging(charge, info.value(QStringLiteral("isCharging")).toBool());
    }
    // Continues the info chain toward onQposIdResult.
    if (pos_)
        pos_->requestId();
}

void DSpreadViewController::onQposIdResult(const QVariantMap& ids) {
    log(QStringLiteral("[DSPREAD] onQposIdResult: %1").arg(Values::compactJson(ids)));
    // Set before checkCardAndRestart so it skips the info request and asks about the card.
    hasPosInfo_ = true;
    if (const auto s = sale())
        s->setFullSerialNumber(ids.value(QStringLiteral("posId")).toString());
    checkCardAndRestart();
}

void DSpreadViewController::onRequestQposDisconnected() {
    log(QStringLiteral("[DSPREAD] onRequestQposDisconnected"));
    // The next connection fetches the reader info again.
    hasPosInfo_ = false;
    auto* host = delegate();
    if (host)
        host->hideBatteryIndicator();
    // During a switch the connected name stays and the new reader connects after kSwitchMs.
    if (!switchingToDevice_.isEmpty()) {
        performAfterDelay(&DSpreadViewController::switchNow, kSwitchMs);
        return;
    }
    dimNFCButton();
    asyncReseting_ = false;
    connectedDeviceName_.clear();
    if (host)
        host->showSelectedReader();
}

void DSpreadViewController::switchNow() {
    if (switchingToDevice_.isEmpty())
        return;
    const QString name = switchingToDevice_;
    // Cleared before connecting, so a second scheduled call does nothing.
    switchingToDevice_.clear();
    connectionPOS(name);
}

void DSpreadViewController::onRequestNoQposDetected() {
    log(QStringLiteral("[DSPREAD] onRequestNoQposDetected"));
    hasPosInfo_ = false;
    if (auto* host = delegate())
        host->hideBatteryIndicator();
    // During a switch a missing reader is ignored; the switch's own connection follows.
    if (!switchingToDevice_.isEmpty())
        return;
    dimNFCButton();
    asyncReseting_ = false;
    // Forgetting the reader means the next discovery waits for the search timer instead of
    // connecting to it directly.
    UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPosBluetoothName);
    showNoReader();
    scanBluetooth();
    connectedDeviceName_.clear();
    if (auto* host = delegate())
        host->showSelectedReader();
    // Keeps the help shown through stopBluetooth until onRequestWaitingUser or startDSpreadTrade
    // closes it.
    keepHelpUntilConnected_ = true;
    showDeviceHelp();
}

void DSpreadViewController::onRequestWaitingUser() {
    log(QStringLiteral("[DSPREAD] Waiting for User"));
    // The reader is waiting for a card, so no pending restart may start another wait.
    cancelRestarts();
    auto* host = delegate();
    const QString shown = host ? host->userMessageStr() : QString();
    const bool readError =
        shown == text(QStringLiteral("Device"), QStringLiteral("MESSAGE_SWIPE_ERROR")) ||
        shown == text(QStringLiteral("Device"), QStringLiteral("MESSAGE_CHIP_CARD")) ||
        shown == text(QStringLiteral("readerDemo"), QStringLiteral("readerDemoReadingError"));
    // A read error already on screen stays; otherwise the text says whether a chip can be used.
    if (!readError)
        changeUserMessage(text(QStringLiteral("Device"),
                               EMVEnabled_ ? QStringLiteral("MESSAGE_CHIP_DEVICE_CONNECTED")
                                           : QStringLiteral("MESSAGE_DEVICE_CONNECTED")));
    if (host)
        host->showAcceptedCards();
    deviceConnected();
    willPresentDeviceHelp(false);
    startAnimations();

    // The first card wait on a device that bought its reader marks the reader as checked.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (!defaults.hasKey(QStringLiteral("readerChecked")) &&
        defaults.hasKey(QStringLiteral("hardware"))) {
        defaults.setObject(true, QStringLiteral("readerChecked"));
        defaults.setObject(true, QStringLiteral("readerPurchased"));
        defaults.setObject(QStringLiteral("never"), QStringLiteral("demoReminder"));
        defaults.synchronize();
        User::instance().setReaderPurchased(true);
    }
}

void DSpreadViewController::waitUntilCardIsRemoved() {
    log(QStringLiteral("[DSPREAD] waitUntilCardIsRemoved"));
    // The flag is checked by onLcdShowCustomDisplay; without it the display's answer starts no
    // polling.
    waitingForRemoval_ = true;
    if (pos_)
        pos_->showCustomDisplay(2, Util::gbString(QStringLiteral("RETIRE TARJETA")));
}

void DSpreadViewController::onLcdShowCustomDisplay(bool shown) {
    log(QStringLiteral("[DSPREAD] onLcdShowCustomDisplay %1").arg(int(shown)));
    if (!waitingForRemoval_ || !pos_)
        return;
    askCardPresent([this](bool present) {
        if (present) {
            // Polls once a second; replacing keeps at most one poll pending.
            replaceDelayedCall(&DSpreadViewController::waitUntilCardIsRemoved, kRemovalPollMs);
            return;
        }
        waitingForRemoval_ = false;
        if (auto* d = device())
            d->restartAnimations();
        // The card is out: the reset's answer, through onAsyncResetPosStatus, leads to the next
        // card wait.
        if (pos_)
            pos_->resetAsync();
    });
}
