#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

// Sends a mouse event with its time stamp in milliseconds.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, ulong ms) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    event.setTimestamp(ms);
    QCoreApplication::sendEvent(widget, &event);
}

// A stroke through the points, one sample every stepMs milliseconds from startMs.
inline void drawStroke(QWidget* widget, const QList<QPointF>& points, ulong startMs = 1000,
                       ulong stepMs = 10) {
    ulong t = startMs;
    sendMouse(widget, QEvent::MouseButtonPress, points.first(), t);
    for (qsizetype i = 1; i < points.size(); ++i)
        sendMouse(widget, QEvent::MouseMove, points[i], t += stepMs);
    sendMouse(widget, QEvent::MouseButtonRelease, points.last(), t);
}

// A signature scribbled across the widget as a person does: a zigzag of nine points from a
// tenth of its width to nine tenths, one every 15 ms.
inline void scribbleAcross(QWidget* pad) {
    QList<QPointF> zigzag;
    for (int i = 0; i <= 8; ++i)
        zigzag << QPointF(pad->width() * (0.1 + 0.1 * i), pad->height() * (i % 2 ? 0.3 : 0.7));
    drawStroke(pad, zigzag, 1015, 15);
}
