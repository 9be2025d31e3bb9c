#include "catalog/LineEditorScene.h"

#include "catalog/CatalogLook.h"
#include "catalog/ItemColor.h"
#include "platform/core/Fonts.h"
#include "ui_kit/PhoneStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace LineEditorScene {

RoundPictureView::RoundPictureView(QWidget* parent)
    : ImageView(parent) {
    setContentMode(ContentMode::ScaleAspectFill);
}

void RoundPictureView::setCornerRadius(qreal radius) {
    radius_ = radius;
    update();
}

void RoundPictureView::setBorder(const QColor& colour, qreal width) {
    borderColor_ = colour;
    borderWidth_ = width;
    update();
}

void RoundPictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    // A radius past half the side rounds to a disc, as a masked layer does.
    const qreal radius = std::min({radius_, bounds.width() / 2, bounds.height() / 2});
    QPainterPath clip;
    clip.addRoundedRect(bounds, radius, radius);
    const QImage picture = image();
    if (!picture.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        const QSizeF natural = QSizeF(picture.size()) / picture.devicePixelRatio();
        QRectF target(QPointF(), natural.scaled(bounds.size(), Qt::KeepAspectRatioByExpanding));
        target.moveCenter(bounds.center());
        painter.drawImage(target, picture);
        painter.restore();
    }
    if (borderWidth_ > 0 && borderColor_.isValid()) {
        const qreal inset = borderWidth_ / 2;
        const QRectF line = bounds.adjusted(inset, inset, -inset, -inset);
        const qreal lineRadius = std::max<qreal>(0, radius - inset);
        painter.setPen(QPen(borderColor_, borderWidth_));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(line, lineRadius, lineRadius);
    }
}

Picture makePicture(QWidget* parent, int side) {
    Picture p;
    const int frame = side + 4;
    p.holder = new QWidget(parent);
    p.holder->setObjectName(QStringLiteral("pictureHolder"));
    p.holder->setFixedSize(frame, frame);
    p.itemPictureBorder = new QLabel(p.holder);
    p.itemPictureBorder->setObjectName(QStringLiteral("itemPictureBorder"));
    p.itemPictureBorder->setGeometry(0, 0, frame, frame);
    // The frame picture: a thin ring around the picture.
    p.itemPictureBorder->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: %2px;")
                                           .arg(PhoneStyle::separatorColor().name())
                                           .arg(frame / 2));
    p.itemPicture = new RoundPictureView(p.holder);
    p.itemPicture->setObjectName(QStringLiteral("itemPicture"));
    p.itemPicture->setGeometry(2, 2, side, side);
    p.itemNoPicture = new QLabel(p.holder);
    p.itemNoPicture->setObjectName(QStringLiteral("itemNoPicture"));
    p.itemNoPicture->setGeometry(2, 2, side, side);
    p.loading = new CustomActivitySpinnerView(QColor(150, 150, 150), 24, p.holder);
    p.loading->setObjectName(QStringLiteral("loading"));
    p.loading->move((frame - p.loading->width()) / 2, (frame - p.loading->height()) / 2);
    p.loading->hide();
    return p;
}

Picture addCentredPicture(QVBoxLayout* column, QWidget* parent, int side) {
    const Picture picture = makePicture(parent, side);
    column->addWidget(picture.holder, 0, Qt::AlignHCenter);
    return picture;
}

namespace {

// The picture held in memory: the spinner stopped, the avatar hidden, the frame as asked.
bool showHeldPicture(const Product& product, const Picture& views, bool showBorder) {
    if (product.image().isNull())
        return false;
    views.loading->stopAnimating();
    views.itemPicture->setImage(product.image());
    views.itemNoPicture->hide();
    views.itemPictureBorder->setVisible(showBorder);
    views.itemPicture->show();
    return true;
}

// Starts loading the picture address into the picture view; the frame is handed over when
// given. The avatar is hidden and the picture view shown while it loads. Null without address.
std::unique_ptr<ImageDownloader> downloadPicture(const Product& product, const Picture& views,
                                                 ImageDownloaderDelegate* delegate,
                                                 bool withBorder) {
    if (product.imageUrl().isEmpty())
        return nullptr;
    views.itemNoPicture->hide();
    if (!withBorder)
        views.itemPictureBorder->hide();
    views.itemPicture->show();
    auto downloader = std::make_unique<ImageDownloader>();
    downloader->setDelegate(delegate);
    downloader->setUrlString(product.imageUrl());
    downloader->setImageView(views.itemPicture);
    downloader->setImageIndex(product.productId());
    downloader->setActivityView(views.loading);
    if (withBorder)
        downloader->setBorderView(views.itemPictureBorder);
    downloader->downloadTheImage();
    return downloader;
}

// The letter avatar with the corner radius; the picture and its frame hidden.
void showAvatar(const Product& product, const Picture& views, qreal radius) {
    views.loading->stopAnimating();
    views.itemNoPicture->show();
    views.itemPictureBorder->hide();
    views.itemPicture->hide();
    const int side = views.itemNoPicture->width();
    views.itemNoPicture->setPixmap(QPixmap::fromImage(
        CatalogLook::rounded(ItemColor::itemWithLetter(CatalogLook::firstCharacter(product.name()),
                                                       product.backgroundColor(), side),
                             QSize(side, side), radius)));
}

} // namespace

void PictureLoader::show(const Product& product, const Picture& views, bool framed,
                         qreal avatarRadius) {
    views_ = views;
    framed_ = framed;
    if (showHeldPicture(product, views, framed))
        return;
    downloader_ = downloadPicture(product, views, this, framed);
    if (!downloader_)
        showAvatar(product, views, avatarRadius);
}

void PictureLoader::downloadDidFinishDownloading(ImageDownloader* downloader) {
    if (CustomActivitySpinnerView* spinner = downloader->activityView())
        spinner->stopAnimating();
    views_.itemNoPicture->hide();
    views_.itemPictureBorder->setVisible(framed_);
    views_.itemPicture->show();
    downloader->setDelegate(nullptr);
}

void PictureLoader::download(ImageDownloader* downloader, const std::optional<TarvelloError>&) {
    // The picture area stays as it is; no avatar is drawn.
    if (CustomActivitySpinnerView* spinner = downloader->activityView())
        spinner->stopAnimating();
    downloader->setDelegate(nullptr);
}

QWidget* makeDigitButtons(QWidget* parent, std::function<void(QPushButton*)> digit,
                          std::function<void()> erase, std::function<void()> reset) {
    auto* pad = new QWidget(parent);
    pad->setObjectName(QStringLiteral("digitButtons"));
    auto* grid = new QGridLayout(pad);
    grid->setSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    auto add = [pad, grid](const QString& title, const QString& name, int row, int col) {
        auto* b = new QPushButton(title, pad);
        b->setObjectName(name);
        b->setMinimumHeight(44);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), 22));
        grid->addWidget(b, row, col);
        return b;
    };
    for (int d = 1; d <= 9; ++d) {
        QPushButton* b =
            add(QString::number(d), QStringLiteral("digit%1").arg(d), (d - 1) / 3, (d - 1) % 3);
        QObject::connect(b, &QPushButton::clicked, pad, [digit, b] { digit(b); });
    }
    QPushButton* zero = add(QStringLiteral("0"), QStringLiteral("digit0"), 3, 1);
    QObject::connect(zero, &QPushButton::clicked, pad, [digit, zero] { digit(zero); });
    QObject::connect(add(QStringLiteral("C"), QStringLiteral("resetButton"), 3, 0),
                     &QPushButton::clicked, pad, [reset] { reset(); });
    QPushButton* eraseKey = add(QString(), QStringLiteral("eraseButton"), 3, 2);
    eraseKey->setIcon(CatalogLook::deleteKeyIcon());
    eraseKey->setIconSize(CatalogLook::deleteKeySize());
    QObject::connect(eraseKey, &QPushButton::clicked, pad, [erase] { erase(); });
    return pad;
}

QVBoxLayout* editorColumn(QWidget* root, bool pad, const QMargins& margins) {
    if (!pad) {
        auto* column = new QVBoxLayout(root);
        column->setContentsMargins(margins);
        return column;
    }
    auto* row = new QHBoxLayout(root);
    row->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(root);
    content->setObjectName(QStringLiteral("editorColumn"));
    content->setFixedWidth(kPadColumnWidth);
    row->addStretch(1);
    row->addWidget(content);
    row->addStretch(1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(margins);
    return column;
}

} // namespace LineEditorScene
