/*
 * Shows the card reader offer with a title, description, picture and three buttons: buy, already
 * bought and ommit. Buying follows "buySegue" and hands fromSaleButton_ to the
 * BuyReaderStartController it opens. Already bought records the purchase in User and UserDefaults
 * before leaving, and ommit just leaves. How the screen leaves depends on fromSaleButton_: opened
 * from the sale button it goes to ShopHandOver::fromOffer, otherwise it is dismissed.
 * fromSaleButton_ is read in viewDidLoad, so it needs setting before the view loads.
 */
#include "shop/BuyReader.h"

#include "catalog/InputTabBarViewController.h"
#include "platform/core/Fonts.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/Storyboard.h"
#include "session/User.h"
#include "shop/BuyReaderStartController.h"
#include "shop/ShopHandOver.h"
#include "shop/ShopScreen.h"
#include "ui_kit/UIKitSupport.h"

#include <QPushButton>
#include <QVBoxLayout>

BuyReader::BuyReader(QObject* parent)
    : ViewController(parent) {}

QWidget* BuyReader::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("buyReaderView"));
    root->setStyleSheet(QStringLiteral(
        "#buyReaderView { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f1f1f1, "
        "stop:1 white); }"));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(24, 40, 24, 24);
    column->setSpacing(14);
    buyReaderTitle_ = ShopLook::label(root, QStringLiteral("buyReaderTitle"));
    buyReaderTitle_->setAlignment(Qt::AlignCenter);
    buyReaderDescription_ = ShopLook::label(root, QStringLiteral("buyReaderDescription"),
                                            QStringLiteral("color: #444;"));
    buyReaderDescription_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 16));
    buyReaderDescription_->setAlignment(Qt::AlignCenter);
    readerImage_ = new ImageView(root);
    readerImage_->setObjectName(QStringLiteral("readerImage"));
    readerImage_->setFixedSize(200, 200);
    column->addWidget(buyReaderTitle_);
    column->addWidget(buyReaderDescription_);
    column->addWidget(readerImage_, 1, Qt::AlignCenter);
    buyNow_ = ShopLook::goButton(root, QStringLiteral("buyNow"));
    alreadyBought_ = new QPushButton(root);
    alreadyBought_->setObjectName(QStringLiteral("alreadyBought"));
    alreadyBought_->setMinimumHeight(44);
    ommit_ = new QPushButton(root);
    ommit_->setObjectName(QStringLiteral("ommit"));
    ommit_->setFlat(true);
    column->addWidget(buyNow_);
    column->addWidget(alreadyBought_);
    column->addWidget(ommit_);
    connect(buyNow_, &QPushButton::clicked, this, [this] { buyReader(); });
    connect(alreadyBought_, &QPushButton::clicked, this, [this] { readerBought(); });
    connect(ommit_, &QPushButton::clicked, this, [this] { close(); });
    return root;
}

void BuyReader::viewDidLoad() {
    ommit_->setText(ShopLook::text(QStringLiteral("GlobalTexts"), QStringLiteral("ommit")));
    buyNow_->setText(ShopLook::text(QStringLiteral("BuyReader"), QStringLiteral("buyNow")));
    alreadyBought_->setText(
        ShopLook::text(QStringLiteral("BuyReader"), QStringLiteral("boughtIt")));
    buyReaderTitle_->setText(
        ShopLook::text(QStringLiteral("BuyReader"), QStringLiteral("buyReader")));
    buyReaderTitle_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Bold"), 26));
    buyReaderTitle_->setStyleSheet(
        QStringLiteral("color: %1;").arg(UIKitSupport::mainColor().name()));
    buyReaderDescription_->setText(
        ShopLook::text(QStringLiteral("BuyReader"), QStringLiteral("buyReaderDescription")));
    readerImage_->setImage(UIKitSupport::bundleImage(QStringLiteral("BuyReader.png")));
    alreadyBought_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 16));
    alreadyBought_->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 1px solid #ccc; }"
                       "QPushButton:pressed { background: #e6e6e6; }"));
    // fromWhere_ is fixed here from fromSaleButton_, and changing that flag later does not update
    // it.
    fromWhere_ =
        fromSaleButton_ ? QStringLiteral("Desde botón Cobrar") : QStringLiteral("Desde Login");
}

void BuyReader::viewWillAppear(bool) {
    // The screen draws its own title and buttons, so the navigation bar is hidden at once, without
    // animation.
    if (NavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, false);
}

void BuyReader::buyReader() {
    performSegueWithIdentifier(QStringLiteral("buySegue"), this);
}

void BuyReader::prepareForSegue(StoryboardSegue& segue, QObject*) {
    // Both the native and the web buy segue pass the flag on; any other segue, or another kind of
    // destination, is left alone.
    if (segue.identifier() != QLatin1String("buySegue") &&
        segue.identifier() != QLatin1String("buyWebSegue"))
        return;
    if (auto* catalogue =
            qobject_cast<BuyReaderStartController*>(segue.destinationViewController()))
        catalogue->setFromSaleButton(fromSaleButton_);
}

void BuyReader::readerBought() {
    // The purchase is stored on the user and in the defaults, which are synchronized at once.
    User::instance().setReaderPurchased(true);
    UserDefaults& store = UserDefaults::standardUserDefaults();
    store.setObject(true, QStringLiteral("readerPurchased"));
    store.synchronize();
    // Inside a navigation stack the usual leave path is taken; otherwise the screen was presented
    // and is dismissed below.
    if (navigationController()) {
        continueAction();
        return;
    }
    SlidingViewController* container = nullptr;
    // Walks up through parents, and through presenting controllers where there is no parent, until
    // a SlidingViewController is found or the chain ends.
    for (ViewController* level = this; level && !container;) {
        container = qobject_cast<SlidingViewController*>(level);
        level = level->parentViewController() ? level->parentViewController()
                                              : level->presentingViewController();
    }
    // The container may be gone by the time the dismissal ends; the QPointer is null then, and the
    // callback does nothing.
    QPointer<SlidingViewController> guard(container);
    dismissViewControllerAnimated(true, [guard] {
        if (!guard)
            return;
        auto* nav = qobject_cast<NavigationController*>(guard->topViewController());
        if (!nav || nav->viewControllers().isEmpty())
            return;
        // E.g. a sliding container whose top is a navigation stack rooted at an
        // InputTabBarViewController gets its demo alert; any other arrangement shows nothing.
        if (auto* tabBar = qobject_cast<InputTabBarViewController*>(nav->viewControllers().first()))
            tabBar->demoAlert();
    });
}

void BuyReader::close() {
    continueAction();
}

void BuyReader::continueAction() {
    if (!fromSaleButton_) {
        dismissViewControllerAnimated(true);
        return;
    }
    // From the sale button the screen is not dismissed here; ShopHandOver::fromOffer takes over.
    ShopHandOver::fromOffer(this);
}

bool BuyReader::leaveByOwnWayOut() {
    // Goes through the ommit button, so the way out takes the same path as a user skipping the
    // offer.
    return tapShownControl(ommit_);
}
