/*
 * Builds one catalogue row for a reader and forwards its buttons to the catalogue controller. The
 * row shows a picture spanning three grid rows, then the title, short description and price line,
 * with details and buy buttons below and a quantity line that is visible only while the row is
 * selected. Each click goes to delegate_, which decides whether to select, deselect, show details
 * or change the amount; with no delegate the click is ignored. setDevice fills the labels from the
 * product map and starts a new ImageDownloader on the first image's "original" URL. setSelected
 * keeps the check button, the quantity text and the quantity line's visibility in step with the
 * table's selection.
 */
#include "shop/BuyReaderCell.h"

#include "platform/core/Fonts.h"
#include "platform/ui/ImageView.h"
#include "shop/BuyReaderStartController.h"
#include "shop/ShopScreen.h"
#include "ui_kit/UIKitSupport.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <cmath>

BuyReaderCell::BuyReaderCell(QWidget* parent)
    : TableViewCell(parent) {
    // The table's highlight is turned off because the checked buy button and the quantity line
    // mark a chosen row instead.
    setSelectionStyle(SelectionStyle::None);
    setObjectName(QStringLiteral("BuyReaderCell"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    devicePicture_ = new ImageView(this);
    devicePicture_->setObjectName(QStringLiteral("devicePicture"));
    devicePicture_->setFixedSize(96, 96);
    titleLabel_ = ShopLook::label(this, QStringLiteral("titleLabel"));
    titleLabel_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 17));
    descriptionLabel_ = ShopLook::label(this, QStringLiteral("descriptionLabel"));
    currencyLabel_ = ShopLook::label(this, QStringLiteral("currencyLabel"));
    currencyLabel_->setText(QStringLiteral("$"));
    priceLabel_ = ShopLook::label(this, QStringLiteral("priceLabel"));
    priceLabel_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 20));
    checkmarkButton_ = new QPushButton(this);
    checkmarkButton_->setObjectName(QStringLiteral("checkmarkButton"));
    checkmarkButton_->setCheckable(true);
    checkmarkButton_->setText(ShopLook::text(QStringLiteral("BuyReader"), QStringLiteral("BUY")));
    detailsButton_ = new QPushButton(this);
    detailsButton_->setObjectName(QStringLiteral("detailsButton"));
    detailsButton_->setFlat(true);
    detailsButton_->setText(ShopLook::text(QStringLiteral("BuyReader"), QStringLiteral("details")));
    amountView_ = new QWidget(this);
    amountView_->setObjectName(QStringLiteral("amountView"));
    auto* amountLine = new QHBoxLayout(amountView_);
    amountLine->setContentsMargins(0, 0, 0, 0);
    amountLabel_ = ShopLook::label(amountView_, QStringLiteral("amountLabel"));
    amountLabel_->setText(ShopLook::text(QStringLiteral("BuyReader"), QStringLiteral("amount")));
    amountButton_ = new QPushButton(amountView_);
    amountButton_->setObjectName(QStringLiteral("amountButton"));
    amountButtonLabel_ = ShopLook::label(amountButton_, QStringLiteral("amountButtonLabel"));
    auto* inButton = new QHBoxLayout(amountButton_);
    inButton->addWidget(amountButtonLabel_, 0, Qt::AlignCenter);
    amountButton_->setMinimumSize(64, 32);
    amountLine->addWidget(amountLabel_);
    amountLine->addWidget(amountButton_);
    amountLine->addStretch(1);
    // Grid plan: column 0 holds the picture (rows 0 to 2) and the details button (row 3), columns
    // 1 and 2 hold the texts and the buy button, and row 4 carries the quantity line across all
    // three columns.
    grid->addWidget(devicePicture_, 0, 0, 3, 1);
    grid->addWidget(titleLabel_, 0, 1, 1, 2);
    grid->addWidget(descriptionLabel_, 1, 1, 1, 2);
    // The symbol stands just before its price, as in every amount.
    auto* priceLine = new QHBoxLayout();
    priceLine->setSpacing(4);
    priceLine->addWidget(currencyLabel_, 0, Qt::AlignBottom);
    priceLine->addWidget(priceLabel_, 0, Qt::AlignBottom);
    priceLine->addStretch(1);
    grid->addLayout(priceLine, 2, 1, 1, 2);
    grid->addWidget(detailsButton_, 3, 0);
    grid->addWidget(checkmarkButton_, 3, 1, 1, 2);
    grid->addWidget(amountView_, 4, 0, 1, 3);
    // Which way to go is read from the cell's own selection, not from the button's freshly toggled
    // check, and setSelected then sets the check again.
    connect(checkmarkButton_, &QPushButton::clicked, this, [this] {
        // The QPointer is null when no delegate was set or it has been destroyed since.
        if (!delegate_)
            return;
        if (isSelected())
            delegate_->deselect(this);
        else
            delegate_->select(this);
    });
    connect(detailsButton_, &QPushButton::clicked, this, [this] {
        if (delegate_)
            delegate_->showDetails(this);
    });
    connect(amountButton_, &QPushButton::clicked, this, [this] {
        if (delegate_)
            delegate_->changeAmount(this);
    });
    // Starting unselected hides the quantity line and unchecks the button before the first layout.
    setSelected(false, false);
}

// The downloader is unhooked from the picture and from this cell before the unique_ptr destroys
// it, so it holds no pointer into the cell while the members are torn down.
BuyReaderCell::~BuyReaderCell() {
    if (downloader_) {
        downloader_->setImageView(nullptr);
        downloader_->setDelegate(nullptr);
    }
}

// A single sheet serves all rows, and every %1 becomes the main colour's "#rrggbb" name, for
// example the price, currency symbol and details text, plus the checked buy button's background.
QString BuyReaderCell::listStyleSheet() {
    const QString theme = UIKitSupport::mainColor().name();
    return QStringLiteral(
               "#BuyReaderCell { background: white; border: 1px solid #ddd; }"
               "#BuyReaderCell #descriptionLabel { color: #555; }"
               "#BuyReaderCell #currencyLabel { color: %1; }"
               "#BuyReaderCell #priceLabel { color: %1; }"
               "#BuyReaderCell #detailsButton { color: %1; }"
               "#BuyReaderCell #checkmarkButton:checked { background: %1; color: white; }")
        .arg(theme);
}

// Example: 49.0 gives trunc 49 and a difference of 0, so 0 decimals and "49"; 49.5 gives a
// difference of 0.5, so 2 decimals and, in an English locale, "49.50".
QString BuyReaderCell::priceText(double price) {
    // The device's locale (the default one, which is the system's unless set).
    const bool whole = price - std::trunc(price) == 0;
    return QLocale().toString(price, 'f', whole ? 0 : 2);
}

void BuyReaderCell::setDevice(const QVariantMap& device) {
    device_ = device;
    priceLabel_->setText(priceText(device.value(QStringLiteral("price")).toDouble()));
    titleLabel_->setText(device.value(QStringLiteral("name")).toString());
    descriptionLabel_->setText(device.value(QStringLiteral("descriptionShort")).toString());
    // A downloader left from an earlier device is unhooked first, so a reused row's picture is no
    // longer its target; the assignment below then destroys it.
    if (downloader_) {
        downloader_->setImageView(nullptr);
        downloader_->setDelegate(nullptr);
    }
    downloader_ = std::make_unique<ImageDownloader>();
    downloader_->setImageView(devicePicture_);
    downloader_->setDelegate(this);
    const QVariantList images = device.value(QStringLiteral("images")).toList();
    // With an empty "images" list the URL is an empty string, and downloadTheImage is still
    // called.
    downloader_->setUrlString(
        images.isEmpty() ? QString()
                         : images.first().toMap().value(QStringLiteral("original")).toString());
    downloader_->downloadTheImage();
}

// The value is stored and shown as given, with no clamping.
void BuyReaderCell::setAmount(int amount) {
    amount_ = amount;
    amountButtonLabel_->setText(QString::number(amount));
}

// Example: selected with amount_ 0 shows "1" and with 3 shows "3"; unselected shows amount_
// unchanged, although the line is then hidden.
void BuyReaderCell::setSelected(bool selected, bool animated) {
    TableViewCell::setSelected(selected, animated);
    // The row's own quantity, not a fixed "1".
    amountButtonLabel_->setText(QString::number(selected ? std::max(amount_, 1) : amount_));
    checkmarkButton_->setChecked(selected);
    amountView_->setVisible(selected);
    amountLabel_->setVisible(selected);
}

// setFixedSize set both the minimum and the maximum to 96; clearing the minimum lets the layout
// shrink the loaded picture, while the maximum still caps it at 96.
void BuyReaderCell::downloadDidFinishDownloading(ImageDownloader*) {
    devicePicture_->setMinimumSize(0, 0);
}
