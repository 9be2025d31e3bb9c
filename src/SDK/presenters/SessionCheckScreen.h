#pragma once

#include "platform/ui/ViewController.h"

// The empty screen of a flow's sheet while the merchant's session is checked, under the loading
// overlay. The check only reads: a close of the sheet does not wait for it.
class SessionCheckScreen : public ViewController {
    Q_OBJECT
public:
    explicit SessionCheckScreen(QObject* parent = nullptr)
        : ViewController(parent) {}

    bool isWaitingForBackEnd() override { return false; }
};
