/*
 * Draws the three accessory marks as antialiased, round-capped polylines on transparent images.
 * Each public function only picks a logical size, a pen width and the points. The shared helper
 * scales the pixel buffer by the primary screen's pixel ratio, so the points stay in logical
 * units.
 */
#include "platform/ui/AccessoryImages.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>
#include <QScreen>

namespace AccessoryImages {

namespace {

QImage stroked(const QSize& size, const QColor& color, qreal width, const QPolygonF& line) {
    // With no primary screen the ratio stays 1. At a ratio of 2, a 14 by 11 mark gets a 28 by 22
    // pixel buffer.
    qreal scale = 1.0;
    if (auto* screen = QGuiApplication::primaryScreen())
        scale = screen->devicePixelRatio();
    QImage picture(size * scale, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
    return picture;
}

} // namespace

QImage checkmark(const QColor& color) {
    return stroked(QSize(14, 11), color, 2,
                   QPolygonF({QPointF(1.5, 5.5), QPointF(5, 9), QPointF(12.5, 1.5)}));
}

QImage disclosureIndicator(const QColor& color) {
    return stroked(QSize(8, 13), color, 2,
                   QPolygonF({QPointF(1.5, 1.5), QPointF(6.5, 6.5), QPointF(1.5, 11.5)}));
}

QImage backIndicator(const QColor& color) {
    return stroked(QSize(13, 21), color, 3,
                   QPolygonF({QPointF(10.5, 2), QPointF(2.5, 10.5), QPointF(10.5, 19)}));
}

} // namespace AccessoryImages
