/*
 * Shows one still picture, or cycles a list of frames on a repeating Clock timer, and paints it
 * with optional tint, content mode, alpha and rounded corners. setImage and setAnimatedImage both
 * call stopFrames first, so at most one frame timer runs per view. Each change that alters the
 * pixels empties painted_, and the next paintEvent rebuilds it once. The alpha and corner radius
 * come in as dynamic properties: event() copies them into fields for paintEvent to use.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/OutOfSight.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"

#include <QDynamicPropertyChangeEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

ImageView::ImageView(QWidget* parent)
    : QWidget(parent) {
    View::setPaintsOwnAlpha(this);
    // Frames nobody sees wait, and go on from the one on show when the view is seen again.
    OutOfSight::holdWorkWhileUnseen(this);
}

ImageView::ImageView(const QImage& image, QWidget* parent)
    : ImageView(parent) {
    setImage(image);
}

ImageView::~ImageView() {
    stopFrames();
}

QImage ImageView::image() const {
    return shown_;
}

void ImageView::stopFrames() {
    // A clock swapped since (tests) dropped the frames with itself.
    if (frameTimer_ && frameClock_ == &Clock::current())
        Clock::current().cancel(frameTimer_);
    frameTimer_ = 0;
    frameClock_ = nullptr;
    // Resetting to 0 here is what makes currentFrameIndex() read 0 once the frames stop.
    frameIndex_ = 0;
}

void ImageView::setImage(const QImage& image) {
    stopFrames();
    frames_.clear();
    durationMs_ = 0;
    imageName_.clear();
    shown_ = image;
    painted_ = QPixmap();
    update();
    emit imageChanged();
}

void ImageView::setImageNamed(const QString& name) {
    setImage(name.isEmpty() ? QImage() : Services::images()->imageNamed(name, false));
    // The name is set after setImage, because setImage clears it.
    imageName_ = name;
}

void ImageView::setAnimatedImage(const QList<QImage>& frames, int durationMs) {
    stopFrames();
    imageName_.clear();
    frames_ = frames;
    // A negative duration counts as 0, which leaves even several frames standing still on the
    // first.
    durationMs_ = std::max(0, durationMs);
    shown_ = frames_.isEmpty() ? QImage() : frames_.first();
    painted_ = QPixmap();
    if (frames_.size() > 1 && durationMs_ > 0) {
        // The frame interval is the round split evenly. For example, 4 frames over 1000 ms tick
        // every 250 ms; 10 frames over 5 ms would give 0, so the interval is raised to 1 ms.
        const int interval = std::max(1, durationMs_ / int(frames_.size()));
        // The starting clock is recorded so stopFrames and isAnimating only touch the timer on the
        // clock that made it.
        frameClock_ = &Clock::current();
        // Each tick moves to the next frame and wraps: with 3 frames the order is 0, 1, 2, 0 and
        // so on.
        frameTimer_ = Clock::current().repeatEvery(
            interval, this, [this] { showFrame((frameIndex_ + 1) % int(frames_.size())); });
    }
    update();
    emit imageChanged();
}

void ImageView::showFrame(int index) {
    // An index outside the frame list is ignored, leaving the frame on show unchanged.
    if (index < 0 || index >= frames_.size())
        return;
    frameIndex_ = index;
    shown_ = frames_.at(index);
    painted_ = QPixmap();
    update();
}

bool ImageView::isAnimating() const {
    // This is false once Clock::current() is another clock than the one the frames started on.
    return frameTimer_ && frameClock_ == &Clock::current() &&
           Clock::current().isActive(frameTimer_);
}

void ImageView::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    update();
}

void ImageView::setTemplate(bool isTemplate) {
    template_ = isTemplate;
    painted_ = QPixmap();
    update();
}

void ImageView::setTintColor(const QColor& color) {
    tint_ = color;
    painted_ = QPixmap();
    update();
}

QSize ImageView::sizeHint() const {
    if (shown_.isNull())
        return QSize(0, 0);
    // The hint is in device-independent pixels: a 200x100 image at ratio 2 hints 100x50.
    return (QSizeF(shown_.size()) / shown_.devicePixelRatio()).toSize();
}

bool ImageView::event(QEvent* event) {
    if (event->type() == QEvent::DynamicPropertyChange) {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
        const QVariant value = property(name.constData());
        // A removed property reads as an invalid QVariant and becomes nullopt, so paintEvent falls
        // back to the opacity effect.
        if (name == View::kOwnAlphaProperty)
            ownAlpha_ = value.isValid() ? std::optional<double>(value.toDouble()) : std::nullopt;
        else if (name == View::kCornerRadiusProperty)
            cornerRadius_ = value.toDouble();
    }
    return QWidget::event(event);
}

void ImageView::paintEvent(QPaintEvent*) {
    // As View::alpha() reads it: the alpha of its own, else the opacity effect's.
    double alpha = 1;
    if (ownAlpha_)
        alpha = *ownAlpha_;
    else if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect()))
        alpha = effect->opacity();
    // A null or fully transparent picture paints nothing and leaves the cache unbuilt.
    if (shown_.isNull() || alpha <= 0)
        return;
    if (painted_.isNull()) {
        // Converted once to the form painting takes, not at every paint of a moving view.
        QImage picture = shown_;
        // Tinting happens only for a template with a valid tint. SourceIn keeps each pixel's alpha
        // and replaces its colour with the tint; otherwise the picture is painted as it is.
        if (template_ && tint_.isValid()) {
            picture = shown_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tinter(&picture);
            tinter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tinter.fillRect(picture.rect(), tint_);
        }
        painted_ = QPixmap::fromImage(picture);
    }
    const QSizeF natural = QSizeF(painted_.size()) / painted_.devicePixelRatio();
    const QRectF bounds = rect();
    QRectF target = bounds;
    switch (contentMode_) {
    case ContentMode::ScaleToFill:
        break;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // For example, a 100x50 picture in 200x200 bounds: Fit gives 200x100 and Fill gives
        // 400x200, both centred. The overflow of Fill is cut off by the view's edges.
        const QSizeF scaled =
            natural.scaled(bounds.size(), contentMode_ == ContentMode::ScaleAspectFit
                                              ? Qt::KeepAspectRatio
                                              : Qt::KeepAspectRatioByExpanding);
        target = QRectF(QPointF(), scaled);
        target.moveCenter(bounds.center());
        break;
    }
    case ContentMode::Center:
        // Center keeps the natural size, so a picture larger than the view overflows it evenly on
        // both sides.
        target = QRectF(QPointF(), natural);
        target.moveCenter(bounds.center());
        break;
    }
    QPainter painter(this);
    if (alpha < 1)
        painter.setOpacity(alpha);
    // A picture at its own size is copied as it is: smoothing would only take the slow way.
    if (target.size() != natural)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Rounded corners clip the picture; a radius past half the side rounds to a disc. The view's
    // own edges clip it anyway.
    const double radius = std::min({cornerRadius_, bounds.width() / 2, bounds.height() / 2});
    // For example, a 40x40 view with a radius of 30 clips at radius 20, which gives a full disc.
    if (radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, radius, radius);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(clip);
    }
    painter.drawPixmap(target, painted_, QRectF(painted_.rect()));
}
