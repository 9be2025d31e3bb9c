/*
 * Sets a box layout's bottom margin to the keyboard's height plus a fixed base while the keyboard
 * is up, and to the base alone while it is down. It follows the keyboard notifications between
 * start and stop.
 */
#include "payment/card_reading/KeyboardGap.h"

#include "platform/ui/KeyboardNotifications.h"
#include "platform/ui/TextField.h"

#include <QBoxLayout>
#include <QWidget>

KeyboardGap::KeyboardGap(QBoxLayout* layout, int base, QObject* parent)
    : QObject(parent)
    , layout_(layout)
    , base_(base) {
    // The base gap applies from construction, before start is ever called.
    apply(0);
}

void KeyboardGap::start() {
    // A live connection marks the gap as started, so a second start does not connect twice. stop
    // resets both connections, so start can then connect again.
    if (shown_)
        return;
    KeyboardNotifications& keyboard = KeyboardNotifications::instance();
    shown_ = connect(&keyboard, &KeyboardNotifications::keyboardDidShow, this,
                     [this](const QRect&, const QRect& end, int) { apply(end.height()); });
    hidden_ = connect(&keyboard, &KeyboardNotifications::keyboardWillHide, this,
                      [this](const QRect&, const QRect&, int) { apply(0); });
    QWidget* host = layout_ ? layout_->parentWidget() : nullptr;
    QWidget* editing = FirstResponder::current();
    // The keyboard already up counts only when the field being edited lies inside the layout's
    // widget.
    if (host && editing && host->isAncestorOf(editing))
        apply(keyboard.shownFrame().height());
}

void KeyboardGap::stop() {
    disconnect(shown_);
    disconnect(hidden_);
    shown_ = {};
    hidden_ = {};
}

int KeyboardGap::gap() const {
    return layout_ ? layout_->contentsMargins().bottom() : 0;
}

// The margin is the keyboard height plus base_: with base 30 and a 260-high keyboard it is 290,
// and on hiding it is 30. The other margins are kept.
void KeyboardGap::apply(int keyboardHeight) {
    if (!layout_)
        return;
    QMargins margins = layout_->contentsMargins();
    margins.setBottom(keyboardHeight + base_);
    layout_->setContentsMargins(margins);
}
