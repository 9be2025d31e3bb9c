/*
 * Counts paint events by filtering the widget's events.
 */
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    // Counting starts with construction; earlier paints are not seen.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returns false so the paint still reaches the widget.
        return false;
    }
};
