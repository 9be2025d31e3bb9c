/*
 * Recognises a left-button tap on a list cell from press, move and release in that order;
 * positions are compared in screen coordinates, and release answers true only for the cell that
 * was pressed, with no wander past the drag distance, ending inside that cell.
 */
#include "platform/ui/TapTracker.h"

#include <QApplication>
#include <QMouseEvent>

void TapTracker::press(QWidget* cell, const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = cell;
    at_ = event->globalPosition();
    wandered_ = false;
}

void TapTracker::move(const QMouseEvent* event) {
    if (pressed_ && !withinDragDistance(event))
        wandered_ = true;
}

bool TapTracker::release(QWidget* cell, const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return false;
    const bool stayed = pressed_ == cell && !wandered_ && withinDragDistance(event);
    pressed_ = nullptr;
    wandered_ = false;
    return stayed && cell && cell->rect().contains(event->position().toPoint());
}

bool TapTracker::withinDragDistance(const QMouseEvent* event) const {
    // Manhattan length: a press at (10,10) released at (14,13) is 7 away.
    return (event->globalPosition() - at_).manhattanLength() < QApplication::startDragDistance();
}
