/*
 * A checkable on/off button sized from its own size hint and painted entirely by PhoneStyle's
 * switch drawing from its checked state.
 */
#include "settings/configuration/SettingsSwitch.h"

#include "ui_kit/PhoneStyle.h"

#include <QPainter>

SettingsSwitch::SettingsSwitch(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PhoneStyle::drawSwitch(&painter, QRectF(rect()), isChecked(), true);
}
