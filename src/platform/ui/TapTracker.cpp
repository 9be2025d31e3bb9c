#include "platform/ui/TapTracker.h"

#include <QApplication>
#include <QMouseEvent>

void TapTracker::press(QWidget* cell, const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = cell;
    at_ = event->globalPosition();
}

bool TapTracker::release(QWidget* cell, const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return false;
    const bool stayed = pressed_ == cell && (event->globalPosition() - at_).manhattanLength() <
                                                QApplication::startDragDistance();
    pressed_ = nullptr;
    return stayed && cell && cell->rect().contains(event->position().toPoint());
}
