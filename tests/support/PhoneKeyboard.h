#pragma once

#include "platform/core/ServiceRegistry.h"
#include "platform/ui/KeyboardNotifications.h"

#include <QWidget>
#include <memory>

// A phone's on-screen keyboard at the foot of every window, for a scope: fields then post its
// frame as they would on a device. `shown` false hides it as the platform would.
class PhoneKeyboard : public OnScreenKeyboard {
public:
    QRect frameIn(const QWidget* window) const override {
        if (!shown || !window)
            return {};
        const int height = KeyboardNotifications::kKeyboardHeight;
        return QRect(0, window->height() - height, window->width(), height);
    }
    bool shown = true;
};

class ScopedPhoneKeyboard {
public:
    ScopedPhoneKeyboard() { Services::set<OnScreenKeyboard>(keyboard); }
    ~ScopedPhoneKeyboard() { Services::set<OnScreenKeyboard>(nullptr); }
    ScopedPhoneKeyboard(const ScopedPhoneKeyboard&) = delete;
    ScopedPhoneKeyboard& operator=(const ScopedPhoneKeyboard&) = delete;

    // Shows or hides it, telling the notifications as the platform does.
    void setShown(bool shown) {
        keyboard->shown = shown;
        KeyboardNotifications::instance().onScreenKeyboardChanged();
    }

    std::shared_ptr<PhoneKeyboard> keyboard = std::make_shared<PhoneKeyboard>();
};
