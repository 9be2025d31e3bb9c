/*
 * Shows the technical sheet of one reader, built in code and filled from the product map device_.
 * loadView creates widgets with object names, and viewDidLoad finds them again by those names
 * through outlet(), so both must use the same names; kLines drives the spec rows in both. The
 * large picture is taken from the catalogue row when that row already has it, and otherwise
 * downloaded. When the sheet is presented with animation, beginZoom fades it in while a copy of
 * the row's picture flies to the large picture's place. finishZoom, reached from completion, from
 * viewWillDisappear or from the destructor, cancels any pending step and restores every picture's
 * visibility. Buy passes deviceIndex_ to the catalogue and dismisses.
 */
#include "shop/BuyReaderDetailsController.h"

#include "platform/core/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "shop/BuyReaderStartController.h"
#include "shop/ShopScreen.h"
#include "ui_kit/ScreenRoot.h"
#include "ui_kit/UIKitSupport.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

namespace {
// Label text for each outlet: a text-table key of "BuyReader" or a key of the product.
struct SheetLine {
    const char* titleName;
    const char* titleKey;
    const char* valueName;
    const char* productKey;
};
// Side of the card-reading icons.
constexpr int kIconSide = 24;
// Each entry becomes one grid row, with the title in column 0 and the value in column 1; adding a
// spec line only takes a new entry here.
const SheetLine kLines[] = {
    {"connectivityTitleLabel", "connectivity", "connectivityLabel", "connectivity"},
    {"cardsTitleLabel", "cards", "cardsLabel", "cardsText"},
    {"batteryTitleLabel", "battery", "batteryLabel", "battery"},
    {"dimensionsTitleLabel", "dimensions", "dimensionsLabel", "dimensions"},
    {"weightTitleLabel", "weight", "weightLabel", "weight"},
};
} // namespace

BuyReaderDetailsController::BuyReaderDetailsController(QObject* parent)
    : ViewController(parent) {}

// beginZoom hid the row's picture and made a flying copy, so both are put back here. zoom_ is
// zeroed before the cancel so that a completion fired by the cancel finds nothing to finish.
BuyReaderDetailsController::~BuyReaderDetailsController() {
    if (const Clock::Handle zoom = std::exchange(zoom_, 0))
        Clock::current().cancel(zoom);
    // delete on the null pointer of an already gone copy does nothing.
    delete movingPicture_.data();
    if (presentingDevicePicture_)
        presentingDevicePicture_->setVisible(true);
    if (downloader_) {
        downloader_->setImageView(nullptr);
        downloader_->setDelegate(nullptr);
    }
}

QWidget* BuyReaderDetailsController::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("detailsView"));
    auto* column = ScreenRoot::whiteColumn(root);

    // The top of the sheet stands on a grey-to-white gradient that follows its size.
    auto* gradientView = new QWidget(root);
    gradientView->setObjectName(QStringLiteral("gradientView"));
    gradientView->setAttribute(Qt::WA_StyledBackground);
    gradientView->setStyleSheet(
        QStringLiteral("#gradientView { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                       "stop:0 rgb(243, 243, 243), stop:1 white); }"));
    auto* head = new QVBoxLayout(gradientView);
    head->setContentsMargins(16, 8, 16, 12);
    auto* top = new QHBoxLayout();
    auto* doneButton = new QPushButton(gradientView);
    doneButton->setObjectName(QStringLiteral("doneButton"));
    doneButton->setFlat(true);
    top->addStretch(1);
    top->addWidget(doneButton);
    head->addLayout(top);
    QLabel* title = ShopLook::label(gradientView, QStringLiteral("titleLabel"));
    title->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 22));
    head->addWidget(title);
    // A smaller picture on a short phone leaves the sheet's lines their height.
    const int side = Device::current().screenSize().height() <= 568 ? 160 : 180;
    // The layout places the picture's area; the picture inside it is free to change its own
    // frame (the loading spinner shrinks it and gives it back its frame in the area).
    auto* pictureArea = new QWidget(gradientView);
    pictureArea->setObjectName(QStringLiteral("pictureArea"));
    pictureArea->setFixedSize(side, side);
    devicePicture_ = new ImageView(pictureArea);
    devicePicture_->setObjectName(QStringLiteral("devicePicture"));
    devicePicture_->setGeometry(0, 0, side, side);
    head->addWidget(pictureArea, 0, Qt::AlignCenter);
    column->addWidget(gradientView);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(16, 8, 16, 16);
    body->setSpacing(10);
    column->addLayout(body, 1);
    body->addWidget(ShopLook::label(root, QStringLiteral("descriptionLabel")));
    // The ways the reader reads cards: the card line, and the Bluetooth line where it has one.
    auto* cardLine = new QHBoxLayout();
    // Every icon is fixed at 24 by 24 and scaled to fit without distortion.
    const auto icon = [root](const QString& name) {
        auto* made = new ImageView(root);
        made->setObjectName(name);
        made->setContentMode(ImageView::ContentMode::ScaleAspectFit);
        made->setFixedSize(kIconSide, kIconSide);
        return made;
    };
    cardLine->addWidget(icon(QStringLiteral("cardIcon")));
    cardLine->addWidget(ShopLook::label(root, QStringLiteral("cardLabel")));
    cardLine->addSpacing(12);
    cardLine->addWidget(icon(QStringLiteral("btIcon")));
    auto* bt = ShopLook::label(root, QStringLiteral("btLabel"));
    bt->setText(QStringLiteral("Bluetooth"));
    cardLine->addWidget(bt);
    cardLine->addStretch(1);
    body->addLayout(cardLine);
    QLabel* techTitle =
        ShopLook::label(root, QStringLiteral("techTitleLabel"), QStringLiteral("color: #777;"));
    techTitle->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 12));
    body->addWidget(techTitle);
    auto* grid = new QGridLayout();
    int row = 0;
    for (const SheetLine& line : kLines) {
        grid->addWidget(
            ShopLook::label(root, QLatin1String(line.titleName), QStringLiteral("color: #777;")),
            row, 0);
        // row++ comes after the value cell, so the five entries take grid rows 0 to 4.
        grid->addWidget(ShopLook::label(root, QLatin1String(line.valueName)), row++, 1);
    }
    body->addLayout(grid);
    body->addStretch(1);
    auto* buyButton = ShopLook::goButton(root, QStringLiteral("buyButton"));
    body->addWidget(buyButton);
    connect(doneButton, &QPushButton::clicked, this, [this] { done(); });
    connect(buyButton, &QPushButton::clicked, this, [this] { buy(); });
    return root;
}

void BuyReaderDetailsController::viewDidLoad() {
    // Every lookup relies on the names given in loadView.
    auto* doneButton = outlet<QPushButton>(QStringLiteral("doneButton"));
    doneButton->setText(ShopLook::text(QStringLiteral("GlobalTexts"), QStringLiteral("done")));
    doneButton->setStyleSheet(QStringLiteral("color: %1;").arg(UIKitSupport::mainColor().name()));
    outlet<QLabel>(QStringLiteral("titleLabel"))->setText(device_.value("name").toString());
    outlet<QPushButton>(QStringLiteral("buyButton"))
        ->setText(ShopLook::text(QStringLiteral("BuyReader"), QStringLiteral("BUY")));
    // The card icon is drawn in the tint colour; the Bluetooth icon as it is.
    auto* cardIcon = outlet<ImageView>(QStringLiteral("cardIcon"));
    cardIcon->setImageNamed(QStringLiteral("icon_magstripe.png"));
    cardIcon->setTemplate(true);
    cardIcon->setTintColor(UIKitSupport::mainColor());
    outlet<ImageView>(QStringLiteral("btIcon"))
        ->setImageNamed(QStringLiteral("bluetoothBadgePlain.png"));
    outlet<QLabel>(QStringLiteral("cardLabel"))
        ->setText(ShopLook::text(QStringLiteral("BuyReader"), QStringLiteral("magnetic")));
    auto* description = outlet<QLabel>(QStringLiteral("descriptionLabel"));
    // The back end's text as it is, each line at least 25 points high.
    description->setTextFormat(Qt::RichText);
    // Example: "A & B\nC" becomes "A &amp; B<br>C", so markup inside the product text is shown
    // literally and its line breaks are kept.
    description->setText(QStringLiteral("<p style=\"line-height: 25px\">%1</p>")
                             .arg(device_.value("description")
                                      .toString()
                                      .toHtmlEscaped()
                                      .replace(u'\n', QStringLiteral("<br>"))));
    outlet<QLabel>(QStringLiteral("techTitleLabel"))
        ->setText(ShopLook::text(QStringLiteral("BuyReader"), QStringLiteral("techCard")));
    for (const SheetLine& line : kLines) {
        outlet<QLabel>(QLatin1String(line.titleName))
            ->setText(ShopLook::text(QStringLiteral("BuyReader"), QLatin1String(line.titleKey)));
        outlet<QLabel>(QLatin1String(line.valueName))
            ->setText(device_.value(QLatin1String(line.productKey)).toString());
    }
    // Type 0 has no Bluetooth; a missing or unreadable type counts as 0.
    if (device_.value(QStringLiteral("type")).toInt() == 0) {
        outlet<ImageView>(QStringLiteral("btIcon"))->setVisible(false);
        outlet<QLabel>(QStringLiteral("btLabel"))->setVisible(false);
    }
    // The flag is reset on each load, and viewWillAppear reads it to decide whether the zoom can
    // run.
    pictureLoaded_ = false;
    // The row shows the same picture: once it has it, the sheet takes it rather than load it.
    const QImage rowPicture =
        presentingDevicePicture_ ? presentingDevicePicture_->image() : QImage();
    // Taking the row's image marks the picture as loaded at once, so the zoom can run on first
    // appearance; when the picture is downloaded instead, the flag is set only when the download
    // finishes.
    if (!rowPicture.isNull()) {
        devicePicture_->setImage(rowPicture);
        pictureLoaded_ = true;
        return;
    }
    downloader_ = std::make_unique<ImageDownloader>();
    downloader_->setImageView(devicePicture_);
    downloader_->setDelegate(this);
    const QVariantList images = device_.value(QStringLiteral("images")).toList();
    // With no images, no URL is set before the download starts.
    if (!images.isEmpty())
        downloader_->setUrlString(
            images.first().toMap().value(QStringLiteral("original")).toString());
    downloader_->downloadTheImage();
}

// The !zoom_ test keeps a second zoom from starting while one is pending or running.
void BuyReaderDetailsController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The zoom runs only from a small picture with the large one already in place.
    if (animated && isBeingPresented() && presentingDevicePicture_ && pictureLoaded_ && !zoom_)
        beginZoom();
}

// Leaving mid-zoom snaps to the final state. The row picture is made visible by finishZoom before
// it is dropped, and once it is dropped the destructor leaves it alone.
void BuyReaderDetailsController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (zoom_)
        finishZoom();
    presentingDevicePicture_ = nullptr;
}

namespace {
// The mapping goes through global coordinates so widgets under different parents can be compared;
// for example, a widget at global (100,200) in a container at global (0,50) gives (100,150) with
// its size unchanged.
QRect rectIn(QWidget* container, QWidget* widget) {
    return {container->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size()};
}
// Each coordinate is mixed linearly and rounded; progress 0 gives from and 1 gives to, and for
// example x going from 10 to 110 at 0.25 gives 35.
QRect between(const QRect& from, const QRect& to, double progress) {
    const auto mix = [progress](int a, int b) { return a + qRound((b - a) * progress); };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}
} // namespace

// The sheet fades in while a copy of the row's small picture flies to the large picture's
// place. The sheet's view is not in its container yet, so the flight starts on the next turn.
void BuyReaderDetailsController::beginZoom() {
    // The sheet is made transparent and both real pictures are hidden, so only the flying copy is
    // seen.
    View::setAlpha(view(), 0);
    devicePicture_->setVisible(false);
    presentingDevicePicture_->setVisible(false);
    // The deferred callbacks hold a QPointer, so they do nothing once the controller has been
    // destroyed.
    QPointer<BuyReaderDetailsController> self(this);
    // zoom_ holds this deferred call's handle, so finishZoom can cancel it before it fires.
    zoom_ = Clock::current().callAfter(0, this, [self] {
        // If the row's picture has gone, the flight is skipped and the final state is shown.
        if (!self || !self->presentingDevicePicture_) {
            if (self)
                self->finishZoom();
            return;
        }
        QWidget* root = self->view();
        QWidget* container = root->parentWidget() ? root->parentWidget() : root;
        // Layouts are settled first so the large picture has its final place before its rectangle
        // is read.
        root->layout()->activate();
        self->layoutIfNeeded();
        ImageView* small = self->presentingDevicePicture_;
        // The copy is parented to the container, not to the row or the sheet, so it can move
        // across both; raise keeps it on top.
        auto* moving = new ImageView(small->image(), container);
        moving->setObjectName(QStringLiteral("zoomPicture"));
        moving->setContentMode(small->contentMode());
        self->movingPicture_ = moving;
        const QRect from = rectIn(container, small);
        const QRect to = rectIn(container, self->devicePicture_);
        moving->setGeometry(from);
        moving->show();
        moving->raise();
        // zoom_ now holds the animation's handle in place of the deferred call's.
        self->zoom_ = Clock::current().animate(
            kZoomMs, self,
            [self, from, to](double progress) {
                if (!self)
                    return;
                View::setAlpha(self->view(), progress);
                if (self->movingPicture_)
                    self->movingPicture_->setGeometry(between(from, to, progress));
            },
            [self](bool) {
                // finishZoom runs here only while zoom_ is still set.
                if (self && self->zoom_)
                    self->finishZoom();
            },
            {0, false, QEasingCurve::InOutQuad});
    });
}

void BuyReaderDetailsController::finishZoom() {
    // Cleared first: a cancelled animation reports its completion at once.
    if (const Clock::Handle zoom = std::exchange(zoom_, 0))
        Clock::current().cancel(zoom);
    if (isViewLoaded())
        View::setAlpha(view(), 1);
    if (devicePicture_)
        devicePicture_->setVisible(true);
    if (presentingDevicePicture_)
        presentingDevicePicture_->setVisible(true);
    // Deleting the copy nulls movingPicture_, and a second delete is then a no-op.
    delete movingPicture_.data();
}

// Only the flag is set; a picture that arrives after viewWillAppear no longer starts the zoom.
void BuyReaderDetailsController::downloadDidFinishDownloading(ImageDownloader*) {
    pictureLoaded_ = true;
}

void BuyReaderDetailsController::done() {
    dismissViewControllerAnimated(true);
}

// The presenter may be a navigation controller, in which case its top is used, or a controller
// inside one, in which case that stack's top is used. Any other presenter, or a top that is not
// the catalogue, leads only to dismissal.
void BuyReaderDetailsController::buy() {
    // Only the catalogue is asked to choose the reader.
    ViewController* presenting = presentingViewController();
    if (auto* nav = qobject_cast<NavigationController*>(presenting))
        presenting = nav->topViewController();
    else if (presenting && presenting->navigationController())
        presenting = presenting->navigationController()->topViewController();
    if (auto* catalogue = qobject_cast<BuyReaderStartController*>(presenting))
        catalogue->selectDeviceIndex(deviceIndex_);
    dismissViewControllerAnimated(true);
}

bool BuyReaderDetailsController::leaveByOwnWayOut() {
    return tapShownControl(outlet<QPushButton>(QStringLiteral("doneButton")));
}
