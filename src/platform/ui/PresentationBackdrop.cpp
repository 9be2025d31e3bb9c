#include "platform/ui/PresentationBackdrop.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

PresentationBackdrop::PresentationBackdrop(QWidget* container, Below below)
    : QObject(container)
    , container_(container)
    , below_(std::move(below)) {
    container->installEventFilter(this);
}

bool PresentationBackdrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_) {
        switch (event->type()) {
        case QEvent::Paint:
            // Below whatever the container and its view paint.
            if (!picture_.isNull()) {
                QPainter painter(container_);
                painter.drawPixmap(0, 0, picture_);
            }
            break;
        case QEvent::Show:
            // Before its first paint.
            refresh();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (container_->isVisible())
                refreshSoon();
            break;
        default:
            break;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::UpdateRequest: // a window below is about to repaint
    case QEvent::Resize:
    case QEvent::Show:
        markStale(watched);
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Hide:
        if (container_->isVisible())
            refreshSoon();
        break;
    default:
        break;
    }
    return false;
}

void PresentationBackdrop::markStale(QObject* window) {
    for (Layer& layer : layers_)
        if (layer.window == window)
            layer.stale = true;
}

void PresentationBackdrop::refreshSoon() {
    if (refreshDue_)
        return;
    refreshDue_ = true;
    const qint64 since = sinceRefresh_.isValid() ? sinceRefresh_.elapsed() : kFrameMs;
    QTimer::singleShot(int(std::max<qint64>(0, kFrameMs - since)), this, [this] {
        refreshDue_ = false;
        if (container_->isVisible())
            refresh();
    });
}

void PresentationBackdrop::refresh() {
    sinceRefresh_.start();
    const QList<QWidget*> windows = below_ ? below_() : QList<QWidget*>();
    // The layers of the windows below now, in their order; a window no longer below is no longer
    // watched.
    QList<Layer> layers;
    for (QWidget* window : windows) {
        if (!window)
            continue;
        const auto known = std::find_if(layers_.begin(), layers_.end(),
                                        [&](const Layer& layer) { return layer.window == window; });
        if (known != layers_.end()) {
            layers.append(*known);
        } else {
            // Installed again, a filter is not added twice.
            window->installEventFilter(this);
            layers.append(Layer{window, {}, true});
        }
    }
    for (const Layer& layer : std::as_const(layers_))
        if (layer.window && !windows.contains(layer.window.data()))
            layer.window->removeEventFilter(this);
    layers_ = layers;

    const qreal scale = container_->devicePixelRatioF();
    QPixmap picture(container_->size() * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(container_->palette().color(QPalette::Window));
    QPainter painter(&picture);
    const QPoint origin = container_->mapToGlobal(QPoint(0, 0));
    for (Layer& layer : layers_) {
        if (!layer.window || !layer.window->isVisible())
            continue;
        if (layer.stale || layer.grab.isNull()) {
            layer.grab = layer.window->grab();
            layer.stale = false;
        }
        painter.drawPixmap(layer.window->mapToGlobal(QPoint(0, 0)) - origin, layer.grab);
    }
    painter.end();
    picture_ = picture;
    container_->update();
}
