#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

class QMouseEvent;

// Tells taps on the cells of a list: a press and a release of the left button on one cell that
// stayed put on the screen (within the platform's drag distance) all along. A finger that went
// further chose nothing, even when it came back, or when its cell moved along with it (a list on
// a sheet the finger drags).
class TapTracker {
public:
    // A press on the cell.
    void press(QWidget* cell, const QMouseEvent* event);
    // A move of the pressed finger, wherever it is.
    void move(const QMouseEvent* event);
    // The release on the cell: true when it ends a tap there. Ends the press either way.
    bool release(QWidget* cell, const QMouseEvent* event);

private:
    bool withinDragDistance(const QMouseEvent* event) const;

    QPointer<QWidget> pressed_; // the cell a press went to, until its release
    QPointF at_;                // where on the screen
    bool wandered_ = false;     // the finger went past the drag distance since the press
};
