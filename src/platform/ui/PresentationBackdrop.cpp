#include "platform/ui/PresentationBackdrop.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {

// Past this many separate parts, a window's changes are grabbed as one rectangle.
constexpr int kMostParts = 4;

// What the window last painted, when its backing store keeps it as an image of the window's
// size: its parts are copied from there rather than painted a second time. Null otherwise.
const QImage* paintedImage(QWidget* window) {
    QBackingStore* store = window->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    const auto* image = static_cast<const QImage*>(device);
    const QSize expected = window->size() * image->devicePixelRatio();
    return image->size() == expected ? image : nullptr;
}

} // namespace

PresentationBackdrop::PresentationBackdrop(QWidget* container, Below below)
    : QObject(container)
    , container_(container)
    , below_(std::move(below)) {
    followTimer_.setSingleShot(true);
    connect(&followTimer_, &QTimer::timeout, this, &PresentationBackdrop::follow);
    // What paints or moves in a window below is told to its widgets, not to the window: the
    // application's events are watched, and all but a few kinds pass at once.
    QCoreApplication::instance()->installEventFilter(this);
}

PresentationBackdrop::~PresentationBackdrop() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool PresentationBackdrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Paint && type != QEvent::Move && type != QEvent::Resize &&
        type != QEvent::Show && type != QEvent::Hide)
        return false;
    if (watched == container_) {
        switch (type) {
        case QEvent::Paint:
            // Below whatever the container and its view paint.
            if (!picture_.isNull()) {
                QPainter painter(container_);
                painter.drawPixmap(0, 0, picture_);
            }
            break;
        case QEvent::Show:
            // Before its first paint, everything below as it is now.
            for (Layer& layer : layers_)
                layer.whole = true;
            place();
            break;
        case QEvent::Hide:
            break;
        default: // moved or resized
            if (container_->isVisible())
                place();
            break;
        }
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    if (widget->isWindow()) {
        Layer* layer = layerOf(widget);
        if (!layer)
            return false;
        if (type == QEvent::Paint) {
            if (!grabbing_)
                noteChange(widget, static_cast<QPaintEvent*>(event)->rect());
            return false;
        }
        if (type == QEvent::Resize || type == QEvent::Show)
            layer->whole = true;
        if (container_->isVisible())
            placeSoon();
        return false;
    }
    if (grabbing_ || (type != QEvent::Paint && type != QEvent::Move))
        return false;
    if (type == QEvent::Paint) {
        noteChange(widget, static_cast<QPaintEvent*>(event)->rect());
    } else if (widget->isVisible()) {
        // A widget moved may have been copied to its new place rather than painted there.
        noteChange(widget, widget->rect());
    }
    return false;
}

PresentationBackdrop::Layer* PresentationBackdrop::layerOf(const QWidget* window) {
    for (Layer& layer : layers_)
        if (layer.window == window)
            return &layer;
    return nullptr;
}

void PresentationBackdrop::noteChange(QWidget* widget, const QRect& rect) {
    QWidget* window = widget->window();
    Layer* layer = layerOf(window);
    if (!layer || rect.isEmpty())
        return;
    layer->dirty += QRect(widget->mapTo(window, rect.topLeft()), rect.size());
    if (container_->isVisible())
        followSoon();
}

void PresentationBackdrop::placeSoon() {
    if (placeDue_)
        return;
    placeDue_ = true;
    QTimer::singleShot(0, this, [this] {
        if (placeDue_ && container_->isVisible())
            place();
        placeDue_ = false;
    });
}

void PresentationBackdrop::place() {
    placeDue_ = false;
    const QList<QWidget*> windows = below_ ? below_() : QList<QWidget*>();
    // The layers of the windows below now, in their order.
    QList<Layer> layers;
    for (QWidget* window : windows) {
        if (!window)
            continue;
        if (Layer* known = layerOf(window))
            layers.append(*known);
        else
            layers.append(Layer{window, {}, {}, true});
    }
    layers_ = layers;
    updateGrabs();
    compose(container_->rect());
    container_->update();
}

void PresentationBackdrop::refresh() {
    for (Layer& layer : layers_)
        layer.whole = true;
    place();
}

void PresentationBackdrop::followSoon() {
    if (followTimer_.isActive() || placeDue_)
        return;
    const qint64 since = sinceFollow_.isValid() ? sinceFollow_.elapsed() : followGapMs_;
    followTimer_.start(int(std::max<qint64>(0, followGapMs_ - since)));
}

void PresentationBackdrop::follow() {
    if (!container_->isVisible())
        return;
    QElapsedTimer took;
    took.start();
    const QRegion changed = updateGrabs();
    if (!changed.isEmpty()) {
        compose(changed);
        container_->repaint(changed);
    }
    sinceFollow_.start();
    followGapMs_ = int(
        std::clamp<qint64>(took.nsecsElapsed() * kTimeShare / 1000000, kFrameMs, kLongestGapMs));
}

QRegion PresentationBackdrop::updateGrabs() {
    QRegion changed;
    const QPoint origin = container_->mapToGlobal(QPoint(0, 0));
    ++grabbing_;
    for (Layer& layer : layers_) {
        QWidget* window = layer.window;
        if (!window || !window->isVisible()) {
            // Grabbed whole once shown again.
            layer.dirty = QRegion();
            continue;
        }
        const QRect all = window->rect();
        QRegion parts;
        if (layer.whole || layer.grab.isNull() ||
            layer.grab.deviceIndependentSize().toSize() != all.size()) {
            layer.grab = window->grab();
            parts = all;
        } else if (!layer.dirty.isEmpty()) {
            parts = layer.dirty.rectCount() > kMostParts ? QRegion(layer.dirty.boundingRect())
                                                         : layer.dirty;
            parts &= all;
            QPainter painter(&layer.grab);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            const QImage* painted = paintedImage(window);
            for (const QRect& part : parts) {
                if (painted) {
                    const qreal scale = painted->devicePixelRatio();
                    painter.drawImage(
                        QRectF(part), *painted,
                        QRectF(QPointF(part.topLeft()) * scale, QSizeF(part.size()) * scale));
                } else {
                    painter.drawPixmap(part.topLeft(), window->grab(part));
                }
            }
        }
        layer.whole = false;
        layer.dirty = QRegion();
        changed += parts.translated(window->mapToGlobal(QPoint(0, 0)) - origin);
    }
    --grabbing_;
    return changed & container_->rect();
}

void PresentationBackdrop::compose(const QRegion& region) {
    const qreal scale = container_->devicePixelRatioF();
    const QSize size = container_->size() * scale;
    QRegion area = region;
    if (picture_.size() != size || picture_.devicePixelRatio() != scale) {
        picture_ = QPixmap(size);
        picture_.setDevicePixelRatio(scale);
        area = container_->rect();
    }
    if (area.isEmpty() || picture_.isNull())
        return;
    QPainter painter(&picture_);
    painter.setClipRegion(area);
    painter.fillRect(container_->rect(), container_->palette().color(QPalette::Window));
    const QPoint origin = container_->mapToGlobal(QPoint(0, 0));
    for (const Layer& layer : std::as_const(layers_))
        if (layer.window && layer.window->isVisible() && !layer.grab.isNull())
            painter.drawPixmap(layer.window->mapToGlobal(QPoint(0, 0)) - origin, layer.grab);
}
