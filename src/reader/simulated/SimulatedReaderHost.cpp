/*
 * Fills in the headless host's few answers that need more than a field: a lazily built widget,
 * counters, and completions run at once.
 */
#include "reader/simulated/SimulatedReaderHost.h"

#include "model/Sale.h"
#include "reader/DeviceSelectorList.h"

SimulatedReaderHost::SimulatedReaderHost(QObject* parent)
    : ViewController(parent)
    , sale_(std::make_shared<Sale>()) {}

SimulatedReaderHost::~SimulatedReaderHost() = default;

// Built once as a child of the host's view, so later calls return the same widget.
QWidget* SimulatedReaderHost::nfcButton() {
    if (!nfcButton_)
        nfcButton_ = new QWidget(view());
    return nfcButton_;
}

DeviceSelectorList* SimulatedReaderHost::createDeviceSelector() {
    selector = new DeviceSelectorList(this);
    return selector;
}

// Deleting a null pointer does nothing, so a second call is harmless.
void SimulatedReaderHost::removeDeviceSelector() {
    delete selector;
    selector = nullptr;
}

// Only a non-null alert counts as shown.
void SimulatedReaderHost::setDeviceConnectionErrorAlertController(AlertController* alert) {
    help = alert;
    if (alert)
        ++helpShown;
}

void SimulatedReaderHost::showBatteryCharging(float charge, bool isCharging) {
    battery = charge;
    charging = isCharging;
}

// The count rises before the hook runs, so the hook sees the new count.
void SimulatedReaderHost::showAcceptedCards() {
    ++cardWaits;
    if (onCardWait)
        onCardWait();
}

// Cleared before completion runs, so completion sees no card processing.
void SimulatedReaderHost::cancelProcessing(std::function<void()> completion) {
    processing = false;
    if (completion)
        completion();
}

// Always answers true, at once.
void SimulatedReaderHost::processingTipWithBlock(float, std::function<void(bool)> completion) {
    if (completion)
        completion(true);
}
