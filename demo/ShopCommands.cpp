/*
 * Implements the shop command, which buys one card reader through the shop's screens. ShopOpening
 * runs the session check when one is needed, then presents the offer in a navigation controller
 * once no presentation is leaving the window. It gives the root and shop controllers to `opened`,
 * or the SDK's error to `refused`. ShopRun takes those, ticks every 50 ms through a stage counter
 * with one screen per stage, and takes a picture before each tap. It reports the order id found in
 * the logged setOrderData answer. openReaderShop uses ShopOpening alone, without a run.
 */
#include "ShopCommands.h"
#include "LoggedAnswer.h"
#include "WindowPicture.h"

#include "login/LoginHelper.h"
#include "login/SessionCheck.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "shop/BuyReader.h"
#include "shop/BuyReaderDoneController.h"
#include "shop/BuyReaderEnterDataController.h"
#include "shop/BuyReaderStartController.h"
#include "shop/ShopScreens.h"
#include "shop/payment/BuyReaderEnterCVVController.h"
#include "shop/payment/BuyReaderPaymentController.h"
#include "shop/payment/BuyReaderPaymentsController.h"
#include "shop/payment/BuyReaderWithCardController.h"
#include "shop/payment/BuyReaderWithWalletController.h"
#include "shop/shipping/BuyReaderSelectShippingController.h"

#include <TarvelloSDK/TarvelloError.h>

#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <functional>

namespace {

// Elapsed time is counted in these steps, so the 60000 ms give-up comes on the 1201st tick.
constexpr int kShopStepMs = 50;
constexpr int kShopGiveUpMs = 60000;
// The stage after Done on the done screen: the shop may be gone.
constexpr int kLastStage = 10;

// A test card and code the sandbox accepts; never printed.
const char* const kTestCard = "5105105105105100";
const char* const kTestCode = "739";

// Opens the shop inside the merchant's session: the host's token is checked first, as the SDK's
// own flows check it, so the shop's requests carry the merchant. Then the card-reader offer is
// presented over the host's screen and `opened` hears its navigation controller (null when the
// offer could not be made); with no session the shop never opens and `refused` hears the SDK's
// error. Goes once it has told one of them.
class ShopOpening : public QObject, public LoginHelperDelegate {
public:
    using Opened = std::function<void(ViewController* root, NavigationController* shop)>;

    // When no session check is needed, open() runs straight away. With no window, that reaches
    // present() and `opened` before the constructor returns.
    ShopOpening(QWidget* host, bool fromSaleButton, Opened opened, TarvelloSDK::Completion refused)
        : host_(host)
        , fromSaleButton_(fromSaleButton)
        , opened_(std::move(opened))
        , refused_(std::move(refused))
        , sessionCheck_(this) {
        if (SessionCheck::needed())
            sessionCheck_.start();
        else
            open();
    }

    // Each delegate answer drops the session check before going on, to open the shop or to refuse
    // with an error.
    void loginHelperDidFinishLogin(LoginHelper*) override {
        sessionCheck_.drop();
        open();
    }
    void loginHelperShouldDisplayLoginUI(LoginHelper*) override {
        sessionCheck_.drop();
        refuse(TarvelloError::invalidUserToken());
    }
    // A demand to update becomes an UpdateRequired SDK error that carries the message received.
    bool mustUpdateApp(const QString&, const QString& message) override {
        sessionCheck_.drop();
        refuse(TarvelloError::sdk(TarvelloErrorCode::UpdateRequired, message));
        return true;
    }

private:
    // Over a sheet still on its way out (a flow's completion opened the shop), the shop shows
    // once that sheet has gone.
    void open() {
        // Without a window there is nothing to wait for, so present() runs directly and reports
        // null controllers. The delayed callback holds a QPointer, so it does nothing if this
        // object is gone by then.
        Window* window = Window::forWidget(host_);
        if (!window) {
            present();
            return;
        }
        QPointer<ShopOpening> self(this);
        window->whenNoPresentationLeaves([self] {
            if (self)
                self->present();
        });
    }
    // If the storyboard does not yield a BuyReader, or there is no window, the offer is deleted
    // and `opened` gets null root and shop. Otherwise the offer is wrapped in a new navigation
    // controller and presented, animated, over the root controller.
    void present() {
        auto* offer = qobject_cast<BuyReader*>(Storyboard::instantiate(ShopScreens::buyReader));
        if (offer)
            offer->setFromSaleButton(fromSaleButton_);
        ViewController* root = nullptr;
        NavigationController* shop = nullptr;
        if (Window* window = Window::forWidget(host_); window && offer) {
            root = window->rootViewController();
            shop = new NavigationController(offer);
            root->presentViewController(shop, true);
        } else {
            delete offer;
        }
        // The callback is copied out before deleteLater, and it may be empty: openReaderShop
        // passes none.
        const Opened opened = opened_;
        deleteLater();
        if (opened)
            opened(root, shop);
    }
    // The error is turned into the SDK's result map, always with success false.
    void refuse(const TarvelloError& error) {
        const auto refused = refused_;
        deleteLater();
        if (refused)
            refused(error.toResult(), false);
    }

    QPointer<QWidget> host_;
    bool fromSaleButton_ = false;
    Opened opened_;
    TarvelloSDK::Completion refused_;
    SessionCheck sessionCheck_;
};

// Plays the shop one screen at a time: each stage waits until its screen is ready, acts on it
// as a person would and moves on.
class ShopRun : public QObject {
public:
    // The ticker is connected but not started. No step runs until play() is called, and the
    // callbacks hold a QPointer so they do nothing once the run is gone.
    ShopRun(QWidget* host, bool fromSaleButton, bool wallet, QString folder,
            TarvelloSDK::Completion completion)
        : host_(host)
        , wallet_(wallet)
        , folder_(std::move(folder))
        , completion_(std::move(completion)) {
        makePictureFolder(folder_);
        connect(&ticker_, &QTimer::timeout, this, [this] { step(); });
        QPointer<ShopRun> self(this);
        new ShopOpening(
            host, fromSaleButton,
            [self](ViewController* root, NavigationController* shop) {
                if (self)
                    self->play(root, shop);
            },
            [self](const QVariantMap& result, bool success) {
                if (self)
                    self->refuse(result, success);
            });
    }

private:
    // The offer stands over the host's screen: playing starts.
    void play(ViewController* root, NavigationController* shop) {
        root_ = root;
        shop_ = shop;
        ticker_.start(kShopStepMs);
    }
    // No session: the run ends with the SDK's error.
    void refuse(const QVariantMap& result, bool success) {
        const auto completion = completion_;
        deleteLater();
        completion(result, success);
    }

    // Only the shop stack's top controller is considered. Null means the shop is gone or another
    // screen is on top, and the current stage then waits.
    template <class T> T* top() const {
        return shop_ ? qobject_cast<T*>(shop_->topViewController()) : nullptr;
    }
    // A screen shown and not waiting on the back end.
    static bool ready(ViewController* screen) {
        return screen && screen->isVisible() && !screen->isDisplayingActivityIndicator();
    }
    // Finds a child of the screen's view by object name. The type defaults to QPushButton for the
    // usual button taps.
    template <class T = QPushButton> T* find(ViewController* screen, const char* name) const {
        return screen->view()->findChild<T*>(QLatin1String(name));
    }
    // Each character goes in through its own insertText after the field takes focus, so
    // per-keystroke handling sees the text as it is typed. A missing field is skipped.
    static void type(TextField* field, const QString& text) {
        if (!field)
            return;
        field->becomeFirstResponder();
        for (const QChar c : text)
            field->insertText(QString(c));
    }
    // The window with every presented screen drawn over it.
    void shoot(const QString& name) {
        Window* window = host_ ? Window::forWidget(host_) : nullptr;
        const QString file =
            saveWindowPicture(window, QDir(folder_).filePath(name + QStringLiteral(".png")));
        if (!file.isEmpty())
            screenshots_ << file;
    }
    // Follows presentedViewController from the root down to the deepest controller. This finds
    // screens presented over the shop, not only those pushed on its stack.
    ViewController* topmost() const {
        ViewController* level = root_;
        while (level && level->presentedViewController())
            level = level->presentedViewController();
        return level;
    }

    // The run ends at the give-up time, or as soon as the shop's navigation controller has gone
    // before the last stage. Each case acts only when its screen is ready, then moves stage_ on.
    void step() {
        elapsed_ += kShopStepMs;
        if (elapsed_ > kShopGiveUpMs || (!shop_ && stage_ < kLastStage)) {
            finish();
            return;
        }
        switch (stage_) {
        case 0:
            if (auto* offer = top<BuyReader>(); ready(offer)) {
                shoot(QStringLiteral("01-offer"));
                find(offer, "buyNow")->click();
                ++stage_;
            }
            return;
        case 1:
            // The first row is tapped, and the first reader is recorded. Its count is
            // amounts().value(0), which is a default value when there are no amounts.
            if (auto* catalogue = top<BuyReaderStartController>();
                ready(catalogue) && catalogue->readers() && !catalogue->readers()->isEmpty()) {
                find<TableView>(catalogue, "tableView")->tapRowAtIndexPath({0, 0});
                const QVariantMap reader = catalogue->readers()->first().toMap();
                items_ << QVariantMap{{"id", reader.value("id")},
                                      {"name", reader.value("name")},
                                      {"count", catalogue->amounts().value(0)}};
                shoot(QStringLiteral("02-catalogue"));
                find(catalogue, "buyButton")->click();
                ++stage_;
            }
            return;
        case 2:
            if (auto* form = top<BuyReaderEnterDataController>(); ready(form)) {
                type(find<TextField>(form, "firstName"), QStringLiteral("Ana"));
                type(find<TextField>(form, "lastName"), QStringLiteral("Pérez"));
                type(find<TextField>(form, "personalId"), QStringLiteral("12345678"));
                type(find<TextField>(form, "phone"), QStringLiteral("01144445555"));
                type(find<TextField>(form, "streetName"), QStringLiteral("Mitre"));
                type(find<TextField>(form, "streetNumber"), QStringLiteral("350"));
                type(find<TextField>(form, "zipCode"), QStringLiteral("5000"));
                find<PickerView>(form, "statePicker")->pickRow(6, 0); // Córdoba
                type(find<TextField>(form, "city"), QStringLiteral("Río Cuarto"));
                shoot(QStringLiteral("03-buyer-data"));
                find(form, "continueButton")->click();
                ++stage_;
            }
            return;
        case 3:
            if (auto* shipping = top<BuyReaderSelectShippingController>(); ready(shipping)) {
                // Choosing the pick-up tab triggers a load, so stage 4 waits separately for
                // pick-up locations and an enabled Continue button.
                find<QTabBar>(shipping, "tabs")->setCurrentIndex(1); // pick-up at a branch
                ++stage_;
            }
            return;
        case 4:
            if (auto* shipping = top<BuyReaderSelectShippingController>();
                ready(shipping) && shipping->pickUpLocationsInState() &&
                find(shipping, "continueButton")->isEnabled()) {
                shoot(QStringLiteral("04-shipping"));
                find(shipping, "continueButton")->click();
                ++stage_;
            }
            return;
        case 5:
            if (auto* summary = top<BuyReaderPaymentController>(); ready(summary)) {
                shoot(QStringLiteral("05-summary"));
                // The shipping part of the purchase is kept from the summary, before payment is
                // chosen.
                shipping_ = summary->purchase()->map(QStringLiteral("shipping"));
                find(summary, wallet_ ? "walletButton" : "cardButton")->click();
                ++stage_;
            }
            return;
        case 6:
            // The wallet path goes on to stage 7 to enter the security code. The card path types
            // the code with the card, so it jumps to stage 8.
            if (wallet_) {
                auto* cards = top<BuyReaderWithWalletController>();
                if (ready(cards) && cards->cards() && !cards->cards()->isEmpty()) {
                    shoot(QStringLiteral("06-wallet"));
                    find(cards, "continueButton")->click(); // the favourite, selected first
                    ++stage_;
                }
            } else if (auto* card = top<BuyReaderWithCardController>(); ready(card)) {
                type(find<TextField>(card, "cardNumber"), QLatin1String(kTestCard));
                type(find<TextField>(card, "expirationDate"), QStringLiteral("1230"));
                type(find<TextField>(card, "securityCode"), QLatin1String(kTestCode));
                type(find<TextField>(card, "nameOnCard"), QStringLiteral("ANA PEREZ"));
                shoot(QStringLiteral("06-card"));
                find(card, "continueButton")->click();
                stage_ = 8;
            }
            return;
        case 7:
            // The code screen is looked up through topmost(), not top<>(), so it is found even
            // when presented over the shop's stack.
            if (auto* code = qobject_cast<BuyReaderEnterCVVController*>(topmost()); ready(code)) {
                type(find<TextField>(code, "cvv"), QLatin1String(kTestCode));
                shoot(QStringLiteral("07-security-code"));
                find(code, "continueButton")->click();
                ++stage_;
            }
            return;
        case 8:
            // The done screen is only detected here. Stage 9 then waits for it to be ready before
            // reading and tapping.
            if (top<BuyReaderDoneController>()) { // a single plan orders without a tap
                ++stage_;
            } else if (auto* plans = top<BuyReaderPaymentsController>();
                       ready(plans) && !plans->installments().isEmpty()) {
                shoot(QStringLiteral("08-installments"));
                find(plans, "continueButton")->click();
                ++stage_;
            }
            return;
        case 9:
            if (auto* done = top<BuyReaderDoneController>(); ready(done)) {
                // The plans are read from the done screen's purchase. waited_ restarts so the
                // final stage measures its own delay from this tap.
                installments_ = done->purchase()->value(QStringLiteral("payments"));
                shoot(QStringLiteral("09-done"));
                find(done, "continueButton")->click();
                ++stage_;
                waited_ = 0;
            }
            return;
        default:
            // The shop closed, or the card-reading screen took its place.
            waited_ += kShopStepMs;
            if (waited_ >= 1000) {
                ViewController* shown = topmost();
                if (auto* nav = qobject_cast<NavigationController*>(shown))
                    shown = nav->topViewController();
                screen_ = shown == root_ ? QStringLiteral("host")
                                         : QString::fromLatin1(shown->metaObject()->className());
                finish();
            }
            return;
        }
    }

    // The placed order's id, as the back end answered it.
    static QVariant orderId() {
        // With no logged setOrderData answer the id is an invalid QVariant, and the run then
        // reports failure.
        const std::optional<QVariantMap> answer = lastLoggedAnswer(QLatin1String("setOrderData"));
        return answer ? answer->value("data").toMap().value("orderId") : QVariant();
    }

    // Success needs an order id and a named final screen. screen_ is set only in the last stage,
    // so a timeout even after ordering reports false.
    void finish() {
        ticker_.stop();
        const QVariant id = orderId();
        const QVariantMap result{{"orderId", id},         {"items", items_},
                                 {"shipping", shipping_}, {"installments", installments_},
                                 {"screen", screen_},     {"screenshots", screenshots_}};
        const auto completion = completion_;
        deleteLater();
        completion(result, id.isValid() && !screen_.isEmpty());
    }

    QPointer<QWidget> host_;
    bool wallet_ = false;
    QString folder_;
    TarvelloSDK::Completion completion_;
    QPointer<ViewController> root_;
    QPointer<NavigationController> shop_;
    QTimer ticker_;
    int elapsed_ = 0;
    int waited_ = 0;
    int stage_ = 0;
    QVariantList items_;
    QVariantMap shipping_;
    QVariant installments_;
    QString screen_;
    QStringList screenshots_;
};

} // namespace

// Any argument other than the two flags sets the same error. Repeated flags are accepted.
bool checkShopCommand(const QString& command, const QStringList& arguments, QString* error) {
    error->clear();
    if (command != QLatin1String("shop"))
        return false;
    for (const QString& argument : arguments)
        if (argument != QLatin1String("--from-sale-button") &&
            argument != QLatin1String("--wallet"))
            *error = "shop takes only --from-sale-button and --wallet";
    return true;
}

// Flags are matched by presence, so their order does not matter. The run that is created owns
// itself.
bool runShopCommand(const QString& command, const QStringList& arguments, QWidget* host,
                    const QString& screenshots, const TarvelloSDK::Completion& completion,
                    QString* error) {
    if (!checkShopCommand(command, arguments, error) || !error->isEmpty())
        return false;
    new ShopRun(host, arguments.contains(QLatin1String("--from-sale-button")),
                arguments.contains(QLatin1String("--wallet")), screenshots, completion);
    return true;
}

// No `opened` callback is given, so the offer is presented and left to the merchant. Only a
// refusal is ever reported.
void openReaderShop(QWidget* host, const TarvelloSDK::Completion& refused) {
    new ShopOpening(host, false, {}, refused);
}

QString shopCommandsUsage() {
    return "  shop [--from-sale-button] [--wallet] [--screenshots DIR]\n";
}
