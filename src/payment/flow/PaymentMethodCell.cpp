#include "payment/flow/PaymentMethodCell.h"

#include "payment/flow/InstitutionEntry.h"
#include "platform/core/Fonts.h"
#include "platform/core/Values.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/View.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/UIKitSupport.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 17));
    return l;
}

} // namespace

PaymentMethodCell::PaymentMethodCell(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("PaymentMethodCell"));
    setFixedHeight(61);
    auto* column = View::edgeColumn(this);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(15, 6, 15, 6);
    row->setSpacing(12);

    auto* logoBox = new QWidget(this);
    logoBox->setFixedSize(48, 48);
    creditCardImage_ = new ImageView(logoBox);
    creditCardImage_->setObjectName(QStringLiteral("creditCardImage"));
    creditCardImage_->setGeometry(0, 0, 48, 48);
    genericBankImage_ = new ImageView(logoBox);
    genericBankImage_->setObjectName(QStringLiteral("genericBankImage"));
    genericBankImage_->setGeometry(0, 0, 48, 48);
    genericBankImage_->setImage(Bundle::load(QStringLiteral("generic_bank.png")));
    genericBankImage_->hide();
    loading_ = new CustomActivitySpinnerView(UIKitSupport::mainColor(), 24, logoBox);
    loading_->setObjectName(QStringLiteral("loading"));
    loading_->move(12, 12);
    row->addWidget(logoBox);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    creditCardTitle_ = label(this, "creditCardTitle");
    creditCardDescription_ = label(this, "creditCardDescription");
    texts->addWidget(creditCardTitle_);
    texts->addWidget(creditCardDescription_);
    row->addLayout(texts, 1);

    creditCardCurrency_ = label(this, "creditCardCurrency");
    creditCardLastClosed_ = label(this, "creditCardLastClosed");
    creditCardTotal_ = label(this, "creditCardTotal");
    for (QLabel* unused :
         {creditCardCurrency_.data(), creditCardLastClosed_.data(), creditCardTotal_.data()})
        unused->hide();
    column->addLayout(row);

    divLine_ = new QWidget(this);
    divLine_->setObjectName(QStringLiteral("divLine"));
    divLine_->setFixedHeight(1);
    divLine_->setAutoFillBackground(true);
    QPalette line = divLine_->palette();
    line.setColor(QPalette::Window, VersionDispatch::veryLightGray());
    divLine_->setPalette(line);
    column->addWidget(divLine_);
}

void PaymentMethodCell::resetLogo() {
    // The downloaders of earlier rows are the cell's children.
    for (ImageDownloader* download :
         findChildren<ImageDownloader*>(QString(), Qt::FindDirectChildrenOnly))
        delete download;
    creditCardImage_->setImage(QImage());
}

void PaymentMethodCell::showLogo(const QVariantMap& entry) {
    if (!InstitutionEntry::hasOwnLogo(entry)) {
        creditCardImage_->hide();
        genericBankImage_->show();
        loading_->stopAnimating();
        loading_->hide();
        return;
    }
    auto* downloader = new ImageDownloader(this);
    downloader->setImageView(creditCardImage_);
    downloader->setUrlString(Values::fieldText(entry.value(QStringLiteral("imageUrl_iOS"))));
    downloader->setImageIndex(Values::fieldText(entry.value(QStringLiteral("key"))));
    downloader->setActivityView(loading_);
    downloader->downloadTheImage();
    loading_->hide();
    creditCardImage_->show();
    genericBankImage_->hide();
}

void PaymentMethodCell::showMethod(const QVariantMap& entry, const QString& title) {
    resetLogo();
    showLogo(entry);
    QPalette palette = creditCardTitle_->palette();
    palette.setColor(QPalette::WindowText, UIKitSupport::mainColor());
    creditCardTitle_->setPalette(palette);
    creditCardTitle_->setText(title);
}
