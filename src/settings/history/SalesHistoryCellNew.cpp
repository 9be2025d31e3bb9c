/*
 * Fills a sales history row from a Sale. setSale picks the description, starts the payment picture
 * and formats the amount and time. It then chooses the amount's sign and colour and a badge from
 * the record's refund, cancel and adjustment state, checked in that order. The description label
 * hides when empty, and its layout constraint drops to a low priority with it. A picture download
 * is held through a QPointer and deleted before each new record and on destruction, so only the
 * latest record's picture can arrive, while setSelected picks the status dot picture from whether
 * the sale is closed.
 */
#include "settings/history/SalesHistoryCellNew.h"

#include "model/CreditCard.h"
#include "model/Item.h"
#include "model/Product.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "platform/core/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "texts/Language.h"
#include "texts/TextFormatter.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/UIKitSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace {

ImageView* makeImage(QWidget* parent, const char* name, QSize size) {
    auto* view = new ImageView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setFixedSize(size);
    view->setContentMode(ImageView::ContentMode::ScaleAspectFit);
    return view;
}

QLabel* makeLabel(QWidget* parent, const char* name, int points) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), points));
    return label;
}

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

SalesHistoryCellNew::SalesHistoryCellNew(QWidget* parent)
    : TableViewCell(parent) {
    setObjectName(QStringLiteral("SalesHistoryCellNew"));
    View::setBackgroundColor(this, Qt::white);
    setMinimumHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    paymentMethodImage_ = makeImage(this, "paymentMethodImage", QSize(40, 40));
    row->addWidget(paymentMethodImage_);

    auto* middle = new QVBoxLayout();
    middle->setSpacing(2);
    middle->addStretch(1);
    amountLabel_ = makeLabel(this, "amountLabel", 15);
    descriptionLabel_ = makeLabel(this, "descriptionLabel", 12);
    setTextColour(descriptionLabel_, QColor(128, 128, 128));
    middle->addWidget(amountLabel_);
    middle->addWidget(descriptionLabel_);
    middle->addStretch(1);
    row->addLayout(middle, 1);

    auto* side = new QVBoxLayout();
    side->setSpacing(4);
    dateLabel_ = makeLabel(this, "dateLabel", 12);
    dateLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColour(dateLabel_, QColor(128, 128, 128));
    side->addWidget(dateLabel_);
    auto* badges = new QHBoxLayout();
    badges->setSpacing(4);
    badges->addStretch(1);
    transactionStatusImage_ = makeImage(this, "transactionStatusImage", QSize(12, 12));
    refundCancelledImage_ = makeImage(this, "refundCancelledImage", QSize(20, 20));
    // This badge only ever shows the refund picture; setSale shows it just for a cancelled record
    // that is itself a refund.
    refundCancelledImage_->setImage(UIKitSupport::bundleImage(QStringLiteral("badge_refund.png")));
    refundImage_ = makeImage(this, "refundImage", QSize(20, 20));
    badges->addWidget(transactionStatusImage_);
    badges->addWidget(refundCancelledImage_);
    badges->addWidget(refundImage_);
    side->addLayout(badges);
    row->addLayout(side);

    // The description's place: kept by its priority (999 with a description, 1 without).
    descriptionConstraint_ = LayoutConstraint::addTo(
        this, new LayoutConstraint(descriptionLabel_, LayoutConstraint::Attribute::Top,
                                   amountLabel_, LayoutConstraint::Attribute::Bottom, 1, 2));
    descriptionConstraint_->setIdentifier(QStringLiteral("descriptionConstraint"));
    // The badges stay hidden until a record shows one.
    transactionStatusImage_->setHidden(true);
    refundImage_->setHidden(true);
    refundCancelledImage_->setHidden(true);
}

SalesHistoryCellNew::~SalesHistoryCellNew() {
    // The QPointer is null once the downloader has been destroyed, and deleting null does nothing.
    delete downloader_.data();
}

QString SalesHistoryCellNew::currencyFormatForCode(const QString& code) {
    const std::optional<QVariantMap> currency = AccountSettings::instance().currencyWithCode(code);
    // The symbol is the "symbol" field of the merchant's matching currency map.
    return currency ? currency->value(QStringLiteral("symbol")).toString() : QStringLiteral("$");
}

QString SalesHistoryCellNew::descriptionText() const {
    const auto& items = sale_->items();
    // E.g. one item of quantity 3 gives "3 x " followed by its product's name, and a quantity of 0
    // or 1 gives just the name (empty without a product). Four items give "4 items", and no items
    // give an empty text that hides the label.
    if (items.size() == 1) {
        const auto& item = items.front();
        const QString name = item->product() ? item->product()->name() : QString();
        return item->quantity() <= 1
                   ? name
                   : TextFormatter::format(QStringLiteral("%i x %@"), {item->quantity(), name});
    }
    if (items.size() >= 2)
        return TextFormatter::format(QStringLiteral("%d items"), {int(items.size())});
    return QString();
}

void SalesHistoryCellNew::loadPicture() {
    // A download still running for the record shown before must not land on this one.
    delete downloader_.data();
    paymentMethodImage_->setImage(QImage());
    const std::shared_ptr<CreditCard> card = sale_->creditCard();
    // A card's issuer picture comes first; without an address a cash sale gets the bundled cash
    // picture, and anything else stays blank.
    const QString address = card ? card->bankImageURL() : QString();
    if (!address.isEmpty()) {
        auto* downloader = new ImageDownloader(this);
        downloader->setUrlString(address);
        downloader->setImageIndex(sale_->saleId());
        downloader->setImageView(paymentMethodImage_);
        downloader_ = downloader;
        // The pointer is stored before the download starts, so loadPicture and the destructor can
        // reach it.
        downloader->downloadTheImage();
    } else if (sale_->paymentMethodName() == QLatin1String("cash")) {
        paymentMethodImage_->setImage(UIKitSupport::bundleImage(QStringLiteral("t_cash.png")));
    }
}

void SalesHistoryCellNew::showAmount(const QString& text, const QColor& colour) {
    amountLabel_->setText(text);
    setTextColour(amountLabel_, colour);
}

void SalesHistoryCellNew::showBadge(const QString& picture) {
    refundImage_->setImage(UIKitSupport::bundleImage(picture));
    refundImage_->setHidden(false);
}

void SalesHistoryCellNew::setSale(std::shared_ptr<Sale> sale) {
    // A null sale is ignored, and the cell keeps showing the record before it.
    if (!sale)
        return;
    sale_ = std::move(sale);
    QString description = descriptionText();
    loadPicture();
    transactionStatusImage_->setHidden(true);

    // Numeric codes match whatever their leading zeros.
    const QString symbol = currencyFormatForCode(sale_->currencyCode());
    const std::shared_ptr<Amount> total = sale_->total();
    const QString amount = total ? total->getAmountwithCurrencyFormat(symbol) : QString();
    // The minus goes in front of the whole formatted text, symbol included; with no total the
    // amount is empty and the negative form is a lone "-".
    const QString negative = QStringLiteral("-") + amount;

    const QDateTime when = sale_->date();
    // Shown in local time as 24-hour hours and minutes through the C locale, e.g. 09:05, and left
    // blank for an invalid date.
    dateLabel_->setText(when.isValid()
                            ? QLocale::c().toString(when.toLocalTime(), QStringLiteral("HH:mm"))
                            : QString());
    refundCancelledImage_->setHidden(true);

    // A sale that has been refunded keeps its positive grey amount, while the refund record itself
    // is shown negative and red.
    if (sale_->hasRefund()) {
        showAmount(amount, kDarkGrey);
        showBadge(QStringLiteral("badge_salerefunded.png"));
    } else if (sale_->isCanceled()) {
        showAmount(amount, kRed);
        showBadge(QStringLiteral("badge_cancelled.png"));
        refundCancelledImage_->setHidden(!sale_->isRefund());
    } else if (sale_->isRefund()) {
        showAmount(negative, kRed);
        showBadge(QStringLiteral("badge_refund.png"));
    } else if (sale_->type().value_or(QString()) == QLatin1String("ADJUSTMENT_DEBIT")) {
        showAmount(negative, kRed);
        refundImage_->setHidden(true);
        description = QStringLiteral("Ajuste débito");
    } else if (sale_->type().value_or(QString()) == QLatin1String("ADJUSTMENT_CREDIT")) {
        showAmount(amount, kDarkGrey);
        refundImage_->setHidden(true);
        description = QStringLiteral("Ajuste crédito");
    } else {
        showAmount(amount, kDarkGrey);
        refundImage_->setHidden(true);
    }
    // Not charged (or given back) until the back end accepts its card's report.
    if (sale_->json().value_or(QVariantMap()).value(QStringLiteral("status")).toString() ==
        QLatin1String("pending"))
        description = Language::textForFile(QStringLiteral("Balance"), QStringLiteral("pending"));

    // E.g. a plain sale with no items and no pending status leaves the description empty, which
    // hides the label.
    descriptionLabel_->setText(description);
    descriptionLabel_->setHidden(description.isEmpty());
    descriptionConstraint_->setPriority(description.isEmpty() ? kDescriptionHiddenPriority
                                                              : kDescriptionShownPriority);
}

void SalesHistoryCellNew::setSelected(bool selected, bool animated) {
    TableViewCell::setSelected(selected, animated);
    // With no sale the open dot is used; e.g. a closed sale while selected gets
    // "dot_close_inverted.png".
    const bool closed = sale_ && sale_->isClose();
    QString picture = closed ? QStringLiteral("dot_close") : QStringLiteral("dot_open");
    if (selected)
        picture += QStringLiteral("_inverted");
    transactionStatusImage_->setImage(UIKitSupport::bundleImage(picture + QStringLiteral(".png")));
}
