#include "settings/configuration/PhotoCropController.h"

#include "platform/core/Fonts.h"
#include "platform/core/Worker.h"
#include "platform/ui/View.h"
#include "texts/Language.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMaxZoom = 4.0; // times the zoom at which the photo just covers the frame

// In the format the painter draws without converting it first.
QImage paintable(const QImage& image) {
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}
} // namespace

// Paints the photo at the current zoom and offset under a square frame and moves it by drag
// and wheel, always keeping the frame covered. What it paints is a copy no larger than the
// frame shows at the largest zoom: a large photo is scaled to it on a worker (nothing is painted
// under the frame until then), the photo itself stays for the crop.
class PhotoCropController::CropView : public QWidget {
public:
    CropView(const QImage& photo, QWidget* parent)
        : QWidget(parent)
        , photo_(photo) {
        setMinimumSize(120, 120);
    }

    QRectF frameRect() const {
        const double side = std::min(width(), height());
        return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
    }

    QRectF cropRect() {
        ensureFitted();
        const QRectF frame = frameRect();
        if (photo_.isNull() || scale_ <= 0)
            return {};
        const double side = frame.width() / scale_;
        QRectF crop((frame.left() - origin_.x()) / scale_, (frame.top() - origin_.y()) / scale_,
                    side, side);
        return crop.intersected(QRectF(photo_.rect()));
    }

    bool isPhotoShown() const { return !shown_.isNull(); }

protected:
    void resizeEvent(QResizeEvent*) override {
        fitted_ = false;
        ensureFitted();
        askForShownCopy();
    }

    void paintEvent(QPaintEvent*) override {
        ensureFitted();
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!shown_.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(origin_, QSizeF(photo_.size()) * scale_), shown_);
        }
        const QRectF frame = frameRect();
        QPainterPath shade;
        shade.addRect(QRectF(rect()));
        QPainterPath hole;
        hole.addRect(frame);
        painter.fillPath(shade.subtracted(hole), QColor(0, 0, 0, 150));
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    void mousePressEvent(QMouseEvent* event) override {
        lastPoint_ = event->position();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        moveBy(event->position() - lastPoint_);
        lastPoint_ = event->position();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        moveBy(event->position() - lastPoint_);
        lastPoint_ = event->position();
    }
    void wheelEvent(QWheelEvent* event) override {
        ensureFitted();
        const double factor = std::pow(1.0015, event->angleDelta().y());
        const double scale = std::clamp(scale_ * factor, minScale(), minScale() * kMaxZoom);
        // Zoom about the frame's centre.
        const QPointF centre = frameRect().center();
        origin_ = centre - (centre - origin_) * (scale / scale_);
        scale_ = scale;
        clampOrigin();
        update();
    }

private:
    double minScale() const {
        if (photo_.isNull())
            return 1.0;
        return frameRect().width() / std::min(photo_.width(), photo_.height());
    }

    // The copy to paint for the frame's size: the photo itself when it is no larger than the
    // frame at the largest zoom, else a scaled copy from a worker. Only the latest request's
    // copy is taken; a copy large enough already stays.
    void askForShownCopy() {
        if (photo_.isNull() || width() <= 0 || height() <= 0)
            return;
        const double needed = frameRect().width() * devicePixelRatioF() * kMaxZoom;
        const double factor = needed / std::min(photo_.width(), photo_.height());
        if (factor >= 1.0) {
            ++request_;
            requestedFactor_ = 0;
            if (shown_.isNull() || shownFactor_ < 1.0) {
                shown_ = paintable(photo_);
                shownFactor_ = 1.0;
            }
            return;
        }
        if ((!shown_.isNull() && shownFactor_ >= factor) || requestedFactor_ >= factor)
            return;
        requestedFactor_ = factor;
        const quint64 request = ++request_;
        const QSize size = (QSizeF(photo_.size()) * factor).toSize().expandedTo(QSize(1, 1));
        Worker::run(
            [photo = photo_, size] {
                return paintable(
                    photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            },
            [this, request, factor](const QImage& copy) {
                if (request != request_)
                    return;
                shown_ = copy;
                shownFactor_ = factor;
                requestedFactor_ = 0;
                update();
            },
            this);
    }

    // The photo starts centred, just covering the frame.
    void ensureFitted() {
        if (fitted_ || photo_.isNull() || width() <= 0 || height() <= 0)
            return;
        fitted_ = true;
        scale_ = minScale();
        const QSizeF shown = QSizeF(photo_.size()) * scale_;
        origin_ = QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0);
        clampOrigin();
    }

    void moveBy(const QPointF& delta) {
        ensureFitted();
        origin_ += delta;
        clampOrigin();
        update();
    }

    // The frame stays inside the photo.
    void clampOrigin() {
        const QRectF frame = frameRect();
        const QSizeF shown = QSizeF(photo_.size()) * scale_;
        origin_.setX(std::clamp(origin_.x(), frame.right() - shown.width(), frame.left()));
        origin_.setY(std::clamp(origin_.y(), frame.bottom() - shown.height(), frame.top()));
    }

    QImage photo_;
    QImage shown_;               // what is painted in the photo's place
    double shownFactor_ = 0;     // its size over the photo's
    double requestedFactor_ = 0; // of the copy a worker is making; 0 for none
    quint64 request_ = 0;
    double scale_ = 1.0;
    QPointF origin_;
    QPointF lastPoint_;
    bool fitted_ = false;
};

PhotoCropController::PhotoCropController(QImage photo, Completion completion, QObject* parent)
    : ViewController(parent)
    , photo_(std::move(photo))
    , completion_(std::move(completion)) {}

PhotoCropController::~PhotoCropController() = default;

QWidget* PhotoCropController::loadView() {
    auto* root = new QWidget();
    View::setBackgroundColor(root, Qt::black);
    auto* column = View::edgeColumn(root);
    cropView_ = new CropView(photo_, root);
    cropView_->setObjectName(QStringLiteral("cropView"));
    column->addWidget(cropView_, 1);
    auto* bar = new QWidget(root);
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(16, 10, 16, 16);
    const QString style =
        QStringLiteral("QPushButton { color: white; background: transparent; border: none; }");
    const QFont font = Fonts::named(QStringLiteral("HelveticaNeue"), 17);
    auto* cancelButton = new QPushButton(
        Language::textForFile(QStringLiteral("GlobalTexts"), QStringLiteral("cancel")), bar);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setFont(font);
    cancelButton->setStyleSheet(style);
    auto* chooseButton = new QPushButton(
        Language::textForFile(QStringLiteral("GlobalTexts"), QStringLiteral("select")), bar);
    chooseButton->setObjectName(QStringLiteral("chooseButton"));
    chooseButton->setFont(font);
    chooseButton->setStyleSheet(style);
    line->addWidget(cancelButton);
    line->addStretch(1);
    line->addWidget(chooseButton);
    column->addWidget(bar);
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(chooseButton, &QPushButton::clicked, this, [this] { choose(); });
    return root;
}

bool PhotoCropController::isPhotoShown() const {
    return cropView_ && cropView_->isPhotoShown();
}

QRectF PhotoCropController::cropRect() const {
    return cropView_ ? cropView_->cropRect() : QRectF();
}

QImage PhotoCropController::croppedImage() const {
    const QRect area = cropRect().toAlignedRect().intersected(photo_.rect());
    if (area.isEmpty())
        return {};
    // The aligned rectangle may be a pixel off square: keep the shorter side.
    const int side = std::min(area.width(), area.height());
    const QRect square(area.topLeft(), QSize(side, side));
    if (photo_.depth() < 8)
        return photo_.copy(square);
    // The photo's own pixels seen through the square, not a copy of them: a large photo is read
    // (redrawn, encoded) off the main thread. The view holds the photo until it goes.
    auto* held = new QImage(photo_);
    const uchar* corner = held->constBits() + qsizetype(square.top()) * held->bytesPerLine() +
                          qsizetype(square.left()) * (held->depth() / 8);
    QImage view(
        corner, side, side, held->bytesPerLine(), held->format(),
        [](void* photo) { delete static_cast<QImage*>(photo); }, held);
    view.setColorTable(held->colorTable());
    return view;
}

void PhotoCropController::choose() {
    finish(croppedImage());
}

void PhotoCropController::cancel() {
    finish(QImage());
}

void PhotoCropController::finish(const QImage& result) {
    if (!completion_)
        return;
    Completion completion = std::move(completion_);
    completion_ = nullptr;
    completion(result);
}

bool PhotoCropController::leaveByOwnWayOut() {
    return tapShownControl(outlet<QPushButton>(QStringLiteral("cancelButton")));
}
