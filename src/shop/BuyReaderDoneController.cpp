/*
 * Shows the confirmation after a reader order: a tinted tick, a fixed title and subtitle, and a
 * Continue button. Continue drops the purchase's card data, then either dismisses the shop or
 * hands over through ShopHandOver::fromDone, the second only for a purchase made from the sale
 * button while the session allows it. The navigation bar is hidden whenever the screen appears.
 */
#include "shop/BuyReaderDoneController.h"

#include "platform/core/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "session/Session.h"
#include "shop/ShopHandOver.h"
#include "ui_kit/UIKitSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Shown as the order's answer arrives, it keeps the order's session until the merchant leaves
// it, as whatever a write's answer shows does.
BuyReaderDoneController::BuyReaderDoneController(QObject* parent)
    : ShopScreen(parent) {}

QWidget* BuyReaderDoneController::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("doneView"));
    root->setStyleSheet(QStringLiteral("#doneView { background: qlineargradient(x1:0, y1:0, x2:0, "
                                       "y2:1, stop:0 #f2f2f2, stop:1 white); }"));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(24, 64, 24, 24);
    auto* tick = new ImageView(root);
    tick->setObjectName(QStringLiteral("tick"));
    tick->setFixedSize(120, 120);
    column->addWidget(tick, 0, Qt::AlignHCenter);
    auto* title = ShopLook::label(root, QStringLiteral("titleLabel"));
    title->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 24));
    title->setAlignment(Qt::AlignCenter);
    title->setText(QStringLiteral("¡Listo! Tu pedido fue realizado"));
    auto* subtitle =
        ShopLook::label(root, QStringLiteral("subtitleLabel"), QStringLiteral("color: #555;"));
    subtitle->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 16));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setText(QStringLiteral("Te avisaremos por e-mail cuando el lector esté en camino."));
    column->addWidget(title);
    column->addWidget(subtitle);
    column->addStretch(1);
    auto* continueButton = ShopLook::goButton(root, QStringLiteral("continueButton"));
    continueButton->setText(
        ShopLook::text(QStringLiteral("GlobalTexts"), QStringLiteral("continue")).toUpper());
    column->addWidget(continueButton);
    connect(continueButton, &QPushButton::clicked, this, [this] { done(); });
    return root;
}

void BuyReaderDoneController::viewDidLoad() {
    auto* tick = outlet<ImageView>(QStringLiteral("tick"));
    tick->setTintColor(UIKitSupport::mainColor());
    tick->setTemplate(true);
    tick->setImageNamed(QStringLiteral("page1.png"));
}

void BuyReaderDoneController::viewWillAppear(bool) {
    // The bar is hidden without animation.
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void BuyReaderDoneController::done() {
    // fromSaleButton is false when there is no purchase_.
    const bool fromSaleButton =
        purchase_ && purchase_->value(QStringLiteral("fromSaleButton")).toBool();
    // Card data is dropped on both paths before the screen leaves.
    if (purchase_)
        purchase_->dropCardData();
    // Under a session that has ended the shop only closes: the login screen follows.
    if (!fromSaleButton || (Session::application() && !Session::applicationIsOpen())) {
        dismissViewControllerAnimated(true);
        return;
    }
    // This is reached only for a sale-button purchase when there is no application session or it
    // is still open.
    ShopHandOver::fromDone(this);
}

// The Continue button serves as this screen's way out.
bool BuyReaderDoneController::leaveByOwnWayOut() {
    return tapShownControl(outlet<QPushButton>(QStringLiteral("continueButton")));
}
