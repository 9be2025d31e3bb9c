/*
 * Works out what stands at the foot of a window for typing and broadcasts keyboard "did show" and
 * "will hide" signals with its frames. Text fields call postDidShow and postWillHide. The single
 * instance remembers the edited window, its input view and the last frame it posted. While a field
 * is edited without a visible input view, changes to the platform input method's visibility or
 * rectangle post "did show" again. keyboardFrame uses a visible input view inside the window
 * first, then the OnScreenKeyboard service, and otherwise a zero-height strip at the window's
 * foot.
 */
#include "platform/ui/KeyboardNotifications.h"

#include "platform/core/ServiceRegistry.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>
#include <QtMath>
#include <algorithm>

QRect OnScreenKeyboard::frameIn(const QWidget* window) const {
    QInputMethod* input = QGuiApplication::inputMethod();
    if (!input || !input->isVisible() || !window)
        return {};
    // It stands at the foot of the screen, so of the window that takes the screen; only its height
    // is read, whichever item's coordinates the platform gives its rectangle in. A keyboard whose
    // size the platform cannot tell gives no room.
    const int height = std::min(qCeil(input->keyboardRectangle().height()), window->height());
    if (height <= 0)
        return {};
    return QRect(0, window->height() - height, window->width(), height);
}

KeyboardNotifications& KeyboardNotifications::instance() {
    // Created on the first call and never destroyed.
    static KeyboardNotifications* notifications = new KeyboardNotifications();
    return *notifications;
}

KeyboardNotifications::KeyboardNotifications() {
    if (QInputMethod* input = QGuiApplication::inputMethod()) {
        connect(input, &QInputMethod::visibleChanged, this,
                &KeyboardNotifications::onScreenKeyboardChanged);
        connect(input, &QInputMethod::keyboardRectangleChanged, this,
                &KeyboardNotifications::onScreenKeyboardChanged);
    }
}

QRect KeyboardNotifications::keyboardFrame(const QWidget* window, const QWidget* inputView) {
    if (!window)
        return {};
    // The input view counts only while shown and inside this window; its top-left corner is mapped
    // into window coordinates.
    if (inputView && !inputView->isHidden() && window->isAncestorOf(inputView))
        return QRect(inputView->mapTo(window, QPoint(0, 0)), inputView->size());
    const QRect keyboard =
        Services::getOrDefault<OnScreenKeyboard, OnScreenKeyboard>()->frameIn(window);
    if (!keyboard.isEmpty())
        return keyboard;
    // For example, an 800x600 window gives QRect(0, 600, 800, 0).
    return QRect(0, window->height(), window->width(), 0);
}

void KeyboardNotifications::postDidShow(const QWidget* window, const QWidget* inputView) {
    editedWindow_ = window;
    inputView_ = inputView;
    shownFrame_ = keyboardFrame(window, inputView);
    emit keyboardDidShow(shownFrame_, shownFrame_, kDurationMs);
}

void KeyboardNotifications::postWillHide(const QWidget* window) {
    // With no "did show" recorded, the start frame is worked out now, without an input view.
    const QRect begin = shownFrame_.isNull() ? keyboardFrame(window, nullptr) : shownFrame_;
    editedWindow_ = nullptr;
    inputView_ = nullptr;
    shownFrame_ = QRect();
    // It slides out below the window's foot.
    const int foot = window ? window->height() : begin.bottom() + 1;
    emit keyboardWillHide(begin, QRect(begin.left(), foot, begin.width(), begin.height()),
                          kDurationMs);
}

void KeyboardNotifications::onScreenKeyboardChanged() {
    // The QPointers go null if the widgets are destroyed, so a gone window posts nothing. A
    // visible input view stands in for the keyboard, so keyboard changes are ignored then.
    if (!editedWindow_ || (inputView_ && !inputView_->isHidden()))
        return;
    const QRect frame = keyboardFrame(editedWindow_, nullptr);
    // An unchanged frame is not posted again.
    if (frame == shownFrame_)
        return;
    shownFrame_ = frame;
    emit keyboardDidShow(frame, frame, kDurationMs);
}
