// The window system's close of the windows the flows show (the close button of a window, and
// Escape), sent through each window as a person would: a screen with a way out of its own leaves
// by it, and the flow goes on or ends as that control makes it; any other screen stays; and
// nothing leaves while the flow's operation is with the back end.
#include "support/WindowClose.h"
#include "PresenterFixture.h"
#include "support/CaseRequests.h"
#include "support/ClientExchangeDone.h"
#include "support/FixedCameras.h"
#include "support/HeldReplyReads.h"
#include "support/MouseStroke.h"
#include "support/PaymentMethodRows.h"

#include "api/NetworkManagerFactory.h"
#include "model/CreditCard.h"
#include "model/values/Amount.h"
#include "payment/card_reading/BuyerAddressController.h"
#include "payment/card_reading/CardReadingScreens.h"
#include "payment/card_reading/DeviceController.h"
#include "payment/card_reading/DeviceHelpViewController.h"
#include "payment/card_reading/PinController.h"
#include "payment/flow/InstallmentsPickerController.h"
#include "payment/flow/InstallmentsViewController.h"
#include "payment/flow/PaymentFlowScreens.h"
#include "payment/flow/PickPaymentMethodController.h"
#include "payment/flow/RefundController.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SendReceiptListController.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Services.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "reader/simulated/SimulatedReader.h"
#include "reader/views/DSpreadPinpadContactless.h"
#include "sandbox/routes/CardPaymentRoutes.h"
#include "settings/SettingsScreens.h"
#include "settings/configuration/ConfigurationController.h"
#include "settings/configuration/PhotoCropController.h"
#include "settings/configuration/SettingsSubScreen.h"
#include "shop/BuyReader.h"
#include "shop/BuyReaderCell.h"
#include "shop/BuyReaderDetailsController.h"
#include "shop/BuyReaderDoneController.h"
#include "shop/BuyReaderEnterDataController.h"
#include "shop/BuyReaderSelectAmountController.h"
#include "shop/BuyReaderStartController.h"
#include "shop/ShopScreens.h"
#include "shop/payment/BuyReaderEnterCVVController.h"
#include "shop/payment/BuyReaderPaymentController.h"
#include "shop/payment/BuyReaderPaymentsController.h"
#include "shop/payment/BuyReaderTermsController.h"
#include "shop/payment/BuyReaderWithCardController.h"
#include "shop/payment/BuyReaderWithWalletController.h"
#include "shop/shipping/BuyReaderAddAddressController.h"
#include "shop/shipping/BuyReaderSelectShippingController.h"
#include "ui_kit/AlertController.h"

#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTabBar>

namespace window_close_test {

const QString kCardToken = QStringLiteral("tok_aurora_ana_card_reader_session");
const QString kSavePayment = SandboxServer::apiPath("/payments/savePayment.json");
const QString kSignature = SandboxServer::apiPath("/payments/saveSignatureImage.json");
const QString kLookup = SandboxServer::apiPath("/operations/getOperationInfo.json");
const QString kCashVoid = SandboxServer::apiPath("/payments/annulation.json");
const QString kPasswordReset = SandboxServer::apiPath("/users/resetPassword.json");
const QString kOrder = SandboxServer::apiPath("/sell/setOrderData.json");
const QString kSessionCheck = SandboxServer::apiPath("/users/isValidToken.json");
const QString kInstallments = SandboxServer::apiPath("/installments/getInstallments.json");
const QString kReaderCatalogue = SandboxServer::apiPath("/sell/getFrontData.json");
const ScreenName kPin{QLatin1StringView("Payment"), QLatin1StringView("PinController")};
const ScreenName kBuyerAddress{QLatin1StringView("Payment"),
                               QLatin1StringView("BuyerAddressController")};

// The photo the merchant picks for the settings' picture.
struct OnePhoto : ImageSource {
    void pickImage(QWidget*, std::function<void(const QImage&)> done) override {
        QImage photo(640, 360, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        done(photo);
    }
    void takePicture(QWidget* view, std::function<void(const QImage&)> done) override {
        pickImage(view, std::move(done));
    }
};

// What the close does to the flow.
enum class After {
    Stays,  // the screen stays, usable, and the flow goes on
    GoesOn, // the screen's way out ran and the flow goes on (the row says what shows)
    Ends,   // the flow ended once (the row says with what)
};

// One screen a flow shows, how to get there, and what each of the two gestures does.
struct Row {
    const char* flow;
    const char* screen;
    // Drives the flow as a person would; the screen whose window is closed.
    std::function<ViewController*()> reach;
    After after;
    // What the outcome shows besides the rule's own checks (what shows next, the completion).
    std::function<void()> then = {};
    // When set, the gesture is sent while the back end has a request to this path, unanswered:
    // to the screen on top then.
    QString whileSent = {};
};

// What a lookup brings back.
enum class Brings { Answer, Refusal, NetworkFailure, ExpiredSession, Nothing };
// When it comes: as the close begins, halfway through the closing, or once it closed.
enum class Comes { AsTheCloseBegins, WhileClosing, AfterClosing };

const char* named(Brings brings) {
    switch (brings) {
    case Brings::Answer:
        return "its answer";
    case Brings::Refusal:
        return "a refusal";
    case Brings::NetworkFailure:
        return "a dropped connection";
    case Brings::ExpiredSession:
        return "an expired session";
    case Brings::Nothing:
        return "no answer";
    }
    return "";
}
const char* named(Comes comes) {
    switch (comes) {
    case Comes::AsTheCloseBegins:
        return "as the close begins";
    case Comes::WhileClosing:
        return "while it closes";
    case Comes::AfterClosing:
        return "after it closed";
    }
    return "";
}

// A screen that looks something up at the back end, and what a close while it does leaves.
struct LookupRow {
    const char* flow;
    const char* screen;
    QString path; // the lookup's endpoint
    // Drives the flow to the step before the lookup; false when it did not show.
    std::function<bool()> prepare;
    // The step that sends the lookup.
    std::function<void()> send;
    // What the close leaves, whatever the lookup brings and whenever.
    std::function<void()> then;
};

class WindowCloseTest : public PresenterFixture {
protected:
    void SetUp() override {
        PresenterFixture::SetUp();
        resetSession({.currency = true});
        Device::current().setIdiom(Device::Idiom::Phone);
        // The SDK's own screens instead of the stand-ins.
        PaymentFlowScreens::registerScreens();
        CardReadingScreens::registerScreens();
        SettingsScreens::registerScreens();
        Services::set<ImageSource>(std::make_shared<OnePhoto>());
        Services::set<CameraDevices>(std::make_shared<FixedCameras>(false));
        BuyReaderTermsController::setTermsAddress(sandbox.baseUrl() +
                                                  QStringLiteral("/pagora/terminos.html"));
        BuyReaderEnterDataController::lastData().reset();
        // No one logged in: each flow checks the token with the sandbox, as for a host.
        ASSERT_TRUE(startOnSandbox(sandbox, kCardToken));
        reader = SimulatedReader::withDefaultReaders();
        Services::set<ReaderFactory>(reader);
        inRange = reader->readers();
    }
    void TearDown() override {
        PresenterFixture::TearDown();
        Services::set<ImageSource>(nullptr);
        Services::set<CameraDevices>(nullptr);
        BuyReaderTermsController::setTermsAddress(QString());
        BuyReaderEnterDataController::lastData().reset();
        Services::set<ReaderFactory>(nullptr);
        reader.reset();
    }

    // The screen on top of the topmost presentation: a navigation controller's top screen.
    ViewController* topScreen() const {
        const auto stack = window->presentedViewControllers();
        if (stack.isEmpty())
            return nullptr;
        ViewController* top = stack.last();
        if (auto* navigation = qobject_cast<NavigationController*>(top))
            return navigation->topViewController();
        return top;
    }
    template <class T> T* top() const { return qobject_cast<T*>(topScreen()); }

    // The window a screen shows in: its own presentation's, or its container's.
    QWidget* windowOf(ViewController* screen) const {
        for (ViewController* level = screen; level; level = level->parentViewController())
            if (QWidget* container = window->presentationContainer(level))
                return container;
        return nullptr;
    }

    // Sends the gesture to the window of the screen, as the window system would.
    void close(ViewController* screen, WindowClose gesture) {
        closeByWindowSystem(windowOf(screen), gesture);
    }

    // ---- the charge

    // Charges the amount in pesos; the payment-method screen once it lists its methods.
    PickPaymentMethodController* charge(double amount) {
        TarvelloSDK::sharedSDK().chargeAmountCurrency(amount, QStringLiteral("484"), &host,
                                                      completions.completion());
        PickPaymentMethodController* screen = nullptr;
        EXPECT_TRUE(waitFor([&] {
            screen = top<PickPaymentMethodController>();
            return screen && !screen->isDisplayingActivityIndicator() &&
                   paymentMethodRow(screen, "Efectivo") >= 0;
        }));
        settle();
        return screen;
    }
    // Charges the amount and taps the method; the screen of type T that follows.
    template <class T> T* chargeWith(double amount, const char* method) {
        PickPaymentMethodController* pick = charge(amount);
        EXPECT_TRUE(pick && tapPaymentMethod(pick, QString::fromUtf8(method))) << method;
        return onTop<T>();
    }
    // The card-reading screen of a charge by card, waiting for the card.
    DeviceController* cardReading(double amount) {
        DeviceController* device = chargeWith<DeviceController>(amount, "Visa Crédito");
        EXPECT_TRUE(device && waitFor([&] { return reader->countOf("checkCard") > 0; }));
        settle();
        return device;
    }
    // The card-reading screen of a charge by card when no reader is in range: it offers its help.
    DeviceController* noReaderInRange() {
        for (const SimulatedReaderDevice& device : inRange)
            reader->removeReader(device.name);
        DeviceController* device = chargeWith<DeviceController>(20, "Visa Crédito");
        EXPECT_TRUE(device && waitFor([&] { return top<AlertController>() != nullptr; }));
        settle();
        return device;
    }
    // The signature screen of a chip sale of 300.00, above the signature limit.
    SignatureViewController* signature() {
        EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("chip-signature")));
        chargeWith<DeviceController>(300, "Visa Crédito");
        return onTop<SignatureViewController>();
    }
    static void sign(SignatureViewController* screen) {
        scribbleAcross(screen->signatureContainerView());
        screen->continueButton()->click();
    }
    // The screen of type T on top, once it shows (an alert by default).
    template <class T = SystemAlert> T* onTop() {
        T* shown = nullptr;
        EXPECT_TRUE(waitFor([&] { return (shown = top<T>()) != nullptr; }));
        settle();
        return shown;
    }
    // Pushes the screen on the charge's sheet over the card-reading screen, as the step before
    // it does (no step of the SDK's flows opens it on its own), with a sale the reader read.
    template <class T> T* pushedOverCardReading(const ScreenName& name) {
        DeviceController* device = cardReading(20);
        NavigationController* navigation = device ? device->navigationController() : nullptr;
        auto* screen = qobject_cast<T*>(Storyboard::instantiate(name));
        if (!navigation || !screen) {
            delete screen;
            return nullptr;
        }
        screen->setSale(readSale());
        navigation->pushViewController(screen, true);
        // What the card-reading screen had asked of the back end has been answered.
        EXPECT_TRUE(waitFor([&] { return !screen->isWaitingForBackEnd(); }));
        settle();
        return screen;
    }
    // A swiped card's sale of 20.00, approved by the back end.
    std::shared_ptr<Sale> readSale() {
        auto sale = Sale::init();
        sale->setSubtotal(Amount::initWithDouble(20));
        auto card = std::make_shared<CreditCard>();
        card->setNumberLast4(QStringLiteral("4242"));
        card->setExpiration(QStringLiteral("2712"));
        sale->setCreditCard(card);
        sale->setPaidWithCreditCard(true);
        const QString id = sandbox.addApprovedCardSale();
        sale->setSaleId(id);
        sale->setJson(QVariantMap{{"success", "OK"}, {"id", id.toLongLong()}});
        sale->setCustomResponse(
            QVariantMap{{"operationId", id.toLongLong()}, {"amount", 20}, {"entry", "swipe"}});
        return sale;
    }
    // Taps the bar button of the top screen with the object name (and the title, when given).
    void tapBarButton(const QString& name, const QString& title = QString()) {
        auto* navigation = qobject_cast<NavigationController*>(sheet());
        ASSERT_NE(navigation, nullptr);
        for (auto* button : navigation->navigationBar()->findChildren<QAbstractButton*>(name))
            if (button->isVisibleTo(navigation->navigationBar()) &&
                (title.isEmpty() || button->text() == title)) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no bar button " << name.toStdString() << " " << title.toStdString();
    }

    // ---- the refund and the void

    // A card sale of the merchant approved by the back end, its batch closed: it is refunded.
    QString closedCardSale() {
        const QString id = sandbox.addApprovedCardSale();
        SandboxUser* merchant = sandbox.state().userForToken(kCardToken);
        sandbox.state().closeBatch(merchant ? merchant->merchantId : 0, 0);
        return id;
    }
    // A sale of the merchant approved by the back end, its batch open: it is voided.
    QString openSale(const char* method) {
        const QString id = sandbox.addApprovedCardSale();
        if (SandboxSale* sale = sandbox.state().sale(id.toLongLong()))
            sale->paymentMethod = QString::fromLatin1(method);
        return id;
    }
    // The refund-amount screen of a refund of a closed card sale.
    RefundController* refundAmount() {
        TarvelloSDK::sharedSDK().refundOperationIDEnablePartialAmount(closedCardSale(), true, &host,
                                                                      completions.completion());
        return onTop<RefundController>();
    }

    // ---- the settings

    ConfigurationController* settingsScreen() {
        TarvelloSDK::sharedSDK()
            .presentSettingsFromViewControllerAllowPictureChangeAllowReaderChange(&host, true,
                                                                                  true);
        ConfigurationController* screen = nullptr;
        EXPECT_TRUE(waitFor([&] {
            return (screen = top<ConfigurationController>()) != nullptr && screen->isVisible();
        }));
        settle();
        return screen;
    }
    void tapSetting(const char* button) {
        ConfigurationController* screen = top<ConfigurationController>();
        ASSERT_NE(screen, nullptr);
        auto* tapped = screen->outlet<QAbstractButton>(QString::fromLatin1(button));
        ASSERT_NE(tapped, nullptr) << button;
        tapped->click();
    }
    // The merchant has a virtual account (or not) from the next session check on.
    void withVirtualAccount(bool has) {
        SandboxUser* user = sandbox.state().userForToken(kCardToken);
        SandboxMerchant* merchant = user ? sandbox.state().merchant(user->merchantId) : nullptr;
        ASSERT_NE(merchant, nullptr);
        merchant->settings.insert("digitalAccountId", has ? "DA-9" : "");
        User::instance().setIsLoggedIn(false);
    }
    // The settings sheet went away and its flow ended.
    void expectSettingsClosed() {
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
    }

    // ---- the shop (the merchant application's, over the host's screen)

    // Types as a person would, a character at a time.
    static void type(QWidget* in, const char* field, const QString& text) {
        auto* typed = in->findChild<TextField*>(QString::fromLatin1(field));
        ASSERT_NE(typed, nullptr) << field;
        for (const QChar c : text)
            typed->insertText(QString(c));
    }
    static void tapButton(ViewController* screen, const char* name) {
        auto* button =
            screen ? screen->view()->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    // The screen of type T on top once it shows, with nothing asked of the back end.
    template <class T> T* shown(const std::function<bool(T*)>& ready = {}) {
        T* screen = nullptr;
        EXPECT_TRUE(waitFor([&] {
            screen = top<T>();
            return screen && !screen->isWaitingForBackEnd() && (!ready || ready(screen));
        }));
        settle();
        return screen;
    }
    BuyReader* shopOffer() {
        // The merchant is in, with a token that reads cards too.
        User::instance().setIsLoggedIn(true);
        SandboxUser* merchant = sandbox.state().userForToken(kCardToken);
        User::instance().setUserId(QString::number(merchant ? merchant->userId : 0));
        User::instance().setToken(kCardToken);
        auto* offer = qobject_cast<BuyReader*>(Storyboard::instantiate(ShopScreens::buyReader));
        if (!offer)
            return nullptr;
        window->rootViewController()->presentViewController(new NavigationController(offer), true);
        settle();
        return offer;
    }
    BuyReaderStartController* shopCatalogue() {
        BuyReader* offer = shopOffer();
        if (!offer)
            return nullptr;
        tapButton(offer, "buyNow");
        return shown<BuyReaderStartController>(
            [](BuyReaderStartController* catalogue) { return catalogue->readers().has_value(); });
    }
    BuyReaderCell* firstReader(BuyReaderStartController* catalogue) {
        auto* table = catalogue ? catalogue->view()->findChild<TableView*>("tableView") : nullptr;
        return table ? qobject_cast<BuyReaderCell*>(table->cellForRowAtIndexPath({0, 0})) : nullptr;
    }
    BuyReaderEnterDataController* shopBuyerData() {
        BuyReaderStartController* catalogue = shopCatalogue();
        if (!catalogue)
            return nullptr;
        catalogue->view()->findChild<TableView*>("tableView")->tapRowAtIndexPath({0, 0});
        tapButton(catalogue, "buyButton");
        return shown<BuyReaderEnterDataController>();
    }
    BuyReaderSelectShippingController* shopShipping() {
        BuyReaderEnterDataController* form = shopBuyerData();
        if (!form)
            return nullptr;
        QWidget* v = form->view();
        type(v, "firstName", "Ana");
        type(v, "lastName", "Pérez");
        type(v, "personalId", "12345678");
        type(v, "phone", "01144445555");
        type(v, "streetName", "Mitre");
        type(v, "streetNumber", "350");
        type(v, "zipCode", "5000");
        v->findChild<PickerView*>("statePicker")->pickRow(6, 0); // Córdoba
        type(v, "city", "Río Cuarto");
        tapButton(form, "continueButton");
        return shown<BuyReaderSelectShippingController>();
    }
    BuyReaderPaymentController* shopPaymentChoice() {
        BuyReaderSelectShippingController* shipping = shopShipping();
        if (!shipping)
            return nullptr;
        tapButton(shipping, "continueButton"); // to the billing address
        return shown<BuyReaderPaymentController>();
    }
    BuyReaderWithCardController* shopCardForm() {
        BuyReaderPaymentController* choice = shopPaymentChoice();
        if (!choice)
            return nullptr;
        tapButton(choice, "cardButton");
        return shown<BuyReaderWithCardController>();
    }
    BuyReaderWithWalletController* shopWallet() {
        BuyReaderPaymentController* choice = shopPaymentChoice();
        if (!choice)
            return nullptr;
        tapButton(choice, "walletButton");
        return shown<BuyReaderWithWalletController>(
            [](BuyReaderWithWalletController* wallet) { return wallet->cards().has_value(); });
    }
    // Types a card into the card form, ready to pay.
    static void typeCard(BuyReaderWithCardController* card) {
        QWidget* v = card->view();
        type(v, "cardNumber", "5105105105105100");
        type(v, "expirationDate", "1230");
        type(v, "securityCode", "739");
        type(v, "nameOnCard", "ANA PEREZ");
    }
    BuyReaderPaymentsController* shopPlans() {
        BuyReaderWithCardController* card = shopCardForm();
        if (!card)
            return nullptr;
        typeCard(card);
        tapButton(card, "continueButton");
        return shown<BuyReaderPaymentsController>(
            [](BuyReaderPaymentsController* plans) { return !plans->installments().isEmpty(); });
    }

    // ---- outcomes

    // The screen is still on top, shown and usable, and the flow has not ended.
    void expectStayed(ViewController* screen) {
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(topScreen(), screen);
        // Shown, or on its way in while the first request is out.
        EXPECT_TRUE(screen->isVisible() ||
                    screen->appearanceState() == ViewController::Appearance::Appearing);
        EXPECT_FALSE(screen->isBeingDismissed());
        QWidget* shown = windowOf(screen);
        EXPECT_TRUE(shown && shown->isVisible() && shown->isEnabled());
        EXPECT_EQ(completions.count(), 0);
    }

    // The flow ended once, with the error code (0: with success).
    void expectEnded(qint64 code) {
        ASSERT_TRUE(waitFor([&] { return completions.count() > 0; }));
        settle();
        ASSERT_EQ(completions.count(), 1);
        EXPECT_EQ(sheet(), nullptr);
        if (code == 0) {
            EXPECT_TRUE(completions.calls[0].success);
        } else {
            EXPECT_FALSE(completions.calls[0].success);
            EXPECT_EQ(completions.errorCode(), code);
        }
    }
    // The charge's sale reached the host: the completion's success with the sale's id.
    void expectSale() {
        expectEnded(0);
        ASSERT_FALSE(sandbox.state().sales().isEmpty());
        EXPECT_EQ(completions.calls.value(0).result.value("operationId").toLongLong(),
                  sandbox.state().sales().last().id);
    }

    // The flow ended with 1000, and the back end's answer to the lookup it left changes nothing
    // once it comes: no second end, no sheet, no flow on screen, nothing more sent.
    void expectClosedDuringLookup() {
        expectEnded(1000);
        const qsizetype sent = sandbox->requests().size();
        for (int turn = 0; turn < 5; ++turn)
            settle();
        EXPECT_EQ(completions.count(), 1);
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
        EXPECT_EQ(sandbox->requests().size(), sent);
    }

    // Runs the moment once, as soon as the back end has received the first request to the path
    // and before it answers: inside the back end's handling of the request, so the client
    // cannot have the answer yet.
    QMetaObject::Connection onArrival(const QString& path, std::function<void()> moment) {
        auto pending = std::make_shared<bool>(true);
        return QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &host,
                                [this, path, pending, moment](const SandboxRequest& request) {
                                    if (!*pending || request.path != path)
                                        return;
                                    *pending = false;
                                    moment();
                                });
    }

    // Reaches the row's screen, sends the gesture to its window and checks what follows.
    void closeAndCheck(const Row& row, WindowClose gesture) {
        QPointer<ViewController> closed;
        if (!row.whileSent.isEmpty()) {
            // Sent while the back end has the request and has not answered.
            bool sent = false;
            const QMetaObject::Connection moment = onArrival(row.whileSent, [&] {
                sent = true;
                closed = topScreen();
                close(closed, gesture);
                if (row.after == After::Stays)
                    expectStayed(closed);
            });
            row.reach();
            EXPECT_TRUE(waitFor([&] { return sent; }));
            QObject::disconnect(moment);
        } else {
            closed = row.reach();
            if (!closed) {
                ADD_FAILURE() << "the screen did not show";
                return;
            }
            close(closed, gesture);
            if (row.after == After::Stays)
                expectStayed(closed);
            settle();
        }
        switch (row.after) {
        case After::Stays:
            // Once settled too, unless the flow goes on by itself (the row says how).
            if (!row.then && row.whileSent.isEmpty())
                expectStayed(closed);
            break;
        case After::GoesOn:
            EXPECT_TRUE(!closed || closed != topScreen());
            EXPECT_NE(sheet(), nullptr);
            EXPECT_EQ(completions.count(), 0);
            break;
        case After::Ends:
            break;
        }
        if (row.then)
            row.then();
    }

    // Ends whatever flow is left and forgets it.
    void clearUp() {
        SessionCheck::setStarter(nullptr);
        while (!window->presentedViewControllers().isEmpty())
            window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
        reader->removeCard();
        reader->clearCalls();
        for (const SimulatedReaderDevice& device : inRange)
            if (!reader->reader(device.name))
                reader->addReader(device);
        CardPaymentRoutes::clearScripts(sandbox.state());
        BuyReaderEnterDataController::lastData().reset();
        sandbox->clearRequests();
        completions.calls.clear();
    }

    // ---- a close during a lookup

    // No window of the SDK is left over the host's: no sheet, no message, nothing else shown.
    void expectNoWindowLeft() {
        EXPECT_TRUE(window->presentedViewControllers().isEmpty());
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown != &host && shown->isVisible())
                ADD_FAILURE() << "a window is left over the host's: "
                              << shown->metaObject()->className();
        EXPECT_TRUE(host.isEnabled());
    }
    // Whatever a case left over the host's window (a message nobody can answer) goes, so the
    // next case starts clean.
    void dropStrayWindows() {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (shown != &host && shown->isVisible()) {
                shown->hide();
                shown->deleteLater();
            }
        settle();
    }
    // The flow ended once with 1000, and nothing of it is left.
    void expectClosedAndGone() {
        expectClosedDuringLookup();
        expectNoWindowLeft();
    }
    // Back on the screen of type T, usable: no overlay, no message. Each close then takes the
    // shop's own way out, until the shop has gone.
    template <class T> void expectBackOnShopScreen() {
        EXPECT_NE(top<T>(), nullptr);
        ViewController* now = topScreen();
        ASSERT_NE(now, nullptr);
        EXPECT_FALSE(now->isDisplayingActivityIndicator());
        EXPECT_FALSE(now->isWaitingForBackEnd());
        EXPECT_EQ(window->presentedViewControllers().size(), 1);
        for (int step = 0; step < 12 && sheet(); ++step) {
            close(topScreen(), WindowClose::Escape);
            settle();
        }
        EXPECT_EQ(sheet(), nullptr);
        expectNoWindowLeft();
    }

    // Reaches the screen before the lookup, sends the lookup, and closes the window of the
    // screen on top as the back end receives it; the lookup then brings what it brings when it
    // comes. The clock stands still from the close until the client is done with the lookup.
    void closeDuringLookup(const LookupRow& row, Brings brings, Comes comes, WindowClose gesture) {
        if (row.prepare && !row.prepare()) {
            ADD_FAILURE() << "the screen before the lookup did not show";
            return;
        }
        switch (brings) {
        case Brings::Answer:
            break;
        case Brings::Refusal:
            sandbox->scriptOnce(
                "*", row.path,
                SandboxReply::failure(500, QStringLiteral("Servicio no disponible")));
            break;
        case Brings::NetworkFailure:
            sandbox->scriptOnce("*", row.path, SandboxReply::dropped());
            break;
        case Brings::ExpiredSession:
            sandbox->scriptOnce("*", row.path, SandboxReply::unauthorized());
            break;
        case Brings::Nothing:
            // Longer than any test: the answer never comes while the flow is looked at.
            sandbox->scriptOnce("*", row.path, SandboxReply::ok().withDelay(600000));
            break;
        }
        bool closed = false;
        const ClientExchangeDone over(row.path);
        const QMetaObject::Connection moment = onArrival(row.path, [&] {
            close(topScreen(), gesture);
            if (comes == Comes::WhileClosing)
                clock.clock().advance(ViewController::kTransitionMs / 2);
            else if (comes == Comes::AfterClosing)
                clock.clock().advance(ViewController::kTransitionMs * 2);
            closed = true;
        });
        row.send();
        QElapsedTimer timer;
        timer.start();
        while (!closed && timer.elapsed() < 10000) {
            runEventLoopTurn(10);
            if (!closed)
                stepClock(clock.clock(), 50);
        }
        EXPECT_TRUE(closed) << "the lookup was not sent";
        if (brings != Brings::Nothing) {
            EXPECT_TRUE(waitUntil(std::cref(over))) << "the client kept the lookup";
        }
        QObject::disconnect(moment);
        settle();
        row.then();
    }

    std::shared_ptr<SimulatedReader> reader;
    QList<SimulatedReaderDevice> inRange; // the readers in range at the start
};

TEST_F(WindowCloseTest, AWindowSystemCloseTakesTheScreensOwnWayOutOrNothing) {
    const QList<Row> rows = {
        // ---- the charge
        {"charge", "the sheet while the session check is with the back end",
         [&] {
             User::instance().setIsLoggedIn(false);
             TarvelloSDK::sharedSDK().chargeAmountCurrency(20, QStringLiteral("484"), &host,
                                                           completions.completion());
             return nullptr;
         },
         After::Ends, [&] { expectClosedDuringLookup(); }, kSessionCheck},
        {"charge", "the payment-method screen while the installments are looked up, its exit",
         [&] {
             TarvelloSDK::sharedSDK().chargeAmountCurrency(20, QStringLiteral("484"), &host,
                                                           completions.completion());
             return nullptr;
         },
         After::Ends, [&] { expectClosedDuringLookup(); }, kInstallments},
        {"charge", "the payment-method screen, its exit control", [&] { return charge(20); },
         After::Ends, [&] { expectEnded(1000); }},
        {"charge", "the payment-method screen while the cash sale is with the back end",
         [&] {
             PickPaymentMethodController* pick = charge(15);
             EXPECT_TRUE(pick && tapPaymentMethod(pick, "Efectivo"));
             return nullptr;
         },
         After::Stays, [&] { expectSale(); }, kSavePayment},
        {"charge", "a message on the payment-method screen, its OK a cancel action",
         [&] {
             sandbox->scriptOnce("POST", kSavePayment, SandboxReply::dropped());
             PickPaymentMethodController* pick = charge(15);
             EXPECT_TRUE(pick && tapPaymentMethod(pick, "Efectivo"));
             return onTop<SystemAlert>();
         },
         After::GoesOn,
         [&] {
             EXPECT_NE(top<PickPaymentMethodController>(), nullptr);
             EXPECT_EQ(completions.count(), 0);
         }},
        {"charge", "the plan picker, its cancel control",
         [&] { return chargeWith<InstallmentsPickerController>(20, "Banco Sur"); }, After::GoesOn,
         [&] { EXPECT_NE(top<PickPaymentMethodController>(), nullptr); }},
        {"charge", "the plans list, back",
         [&] { return chargeWith<InstallmentsViewController>(20, "Tarjeta Norte"); }, After::GoesOn,
         [&] { EXPECT_NE(top<PickPaymentMethodController>(), nullptr); }},
        {"charge", "the card-reading screen waiting for the card, back",
         [&] { return cardReading(20); }, After::GoesOn,
         [&] { EXPECT_NE(top<PickPaymentMethodController>(), nullptr); }},
        {"charge", "the card-reading screen while the sale is with the back end",
         [&] {
             EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("chip-pin")));
             chargeWith<DeviceController>(30, "Visa Crédito");
             return nullptr;
         },
         After::Stays, [&] { expectSale(); }, kSavePayment},
        {"charge", "the signature screen", [&] { return signature(); }, After::Stays,
         [&] {
             // Signed, it ends the charge with the sale.
             SignatureViewController* screen = top<SignatureViewController>();
             ASSERT_NE(screen, nullptr);
             sign(screen);
             expectSale();
         }},
        {"charge", "the signature screen while the signature goes up",
         [&] {
             SignatureViewController* screen = signature();
             if (screen)
                 sign(screen);
             return nullptr;
         },
         After::Stays, [&] { expectSale(); }, kSignature},
        {"charge", "the signature screen's message to sign first, its only action OK",
         [&] {
             SignatureViewController* screen = signature();
             if (screen)
                 screen->continueButton()->click();
             return onTop<SystemAlert>();
         },
         After::GoesOn,
         [&] {
             // Back on the signature screen, whose signature ends the charge.
             SignatureViewController* screen = top<SignatureViewController>();
             EXPECT_NE(screen, nullptr);
             if (screen)
                 sign(screen);
             expectSale();
         }},
        {"charge", "the typed installment count over the plan picker, no way out of its own",
         [&]() -> ViewController* {
             auto* picker = chargeWith<InstallmentsPickerController>(20, "Banco Sur");
             auto* table = picker ? picker->outlet<TableView>("tableView") : nullptr;
             if (!table)
                 return nullptr;
             // The plan the bank tells about is typed in: its row reads "Manual".
             for (int section = 0; section < table->numberOfSections(); ++section)
                 for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
                     if (QWidget* cell = table->cellForRowAtIndexPath({section, row}))
                         for (QLabel* label : cell->findChildren<QLabel*>())
                             if (label->text() == "Manual") {
                                 table->tapRowAtIndexPath({section, row});
                                 settle();
                                 return topScreen();
                             }
             ADD_FAILURE() << "no plan to type";
             return nullptr;
         },
         After::Stays},
        {"charge", "the contactless prompt, its cancel control",
         [&]() -> ViewController* {
             DeviceController* device = cardReading(20);
             auto* tap = device ? device->outlet<QPushButton>("enableNFCButton") : nullptr;
             EXPECT_TRUE(tap && waitFor([&] { return tap->isEnabled() && tap->isVisible(); }));
             if (!tap)
                 return nullptr;
             tap->click();
             return onTop<DSpreadPinpadContactless>();
         },
         After::GoesOn,
         [&] {
             // Back on the card-reading screen, which reads the next card presented.
             EXPECT_NE(top<DeviceController>(), nullptr);
             EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("chip-pin")));
             expectSale();
         }},
        {"charge", "the help when no reader is in range, its only action OK",
         [&]() -> ViewController* {
             noReaderInRange();
             return top<AlertController>();
         },
         After::GoesOn, [&] { EXPECT_NE(top<DeviceController>(), nullptr); }},
        {"charge", "the reader's help pages, back",
         [&]() -> ViewController* {
             if (!noReaderInRange())
                 return nullptr;
             top<AlertController>()->tapActionWithTitle(
                 top<AlertController>()->actions().first()->title());
             settle();
             tapBarButton("", QStringLiteral("?"));
             return shown<DeviceHelpViewController>();
         },
         After::GoesOn, [&] { EXPECT_NE(top<DeviceController>(), nullptr); }},
        {"charge", "the card-reading screen once the back end approved the sale",
         [&]() -> ViewController* {
             EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("chip-pin")));
             DeviceController* device = chargeWith<DeviceController>(30, "Visa Crédito");
             EXPECT_TRUE(waitFor([&] {
                 return device &&
                        device->navigationController()->view()->findChild<QWidget*>("approvedBand");
             }));
             return device;
         },
         After::Stays, [&] { expectSale(); }},
        {"charge", "a refusal of the card, its OK a cancel action",
         [&]() -> ViewController* {
             CardPaymentRoutes::Script refused;
             refused.refusal = QVariantMap{
                 {"code", 51}, {"message", "Fondos insuficientes"}, {"customCode", "05"}};
             CardPaymentRoutes::scriptNext(sandbox.state(), refused);
             EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("chip-pin")));
             chargeWith<DeviceController>(30, "Visa Crédito");
             return onTop();
         },
         After::GoesOn,
         [&] {
             // The card-reading screen reads another card.
             EXPECT_NE(top<DeviceController>(), nullptr);
             reader->removeCard();
             EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("chip-pin")));
             expectSale();
         }},
        {"charge", "the offer to force the sale, its cancel action",
         [&]() -> ViewController* {
             sandbox->scriptOnce("POST", kSavePayment,
                                 SandboxReply::failure(723, "Supera el límite"));
             EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("swipe")));
             chargeWith<DeviceController>(30, "Visa Crédito");
             return onTop();
         },
         After::Ends, [&] { expectEnded(1000); }},
        {"charge", "a failed connection's message on the card-reading screen, its only action OK",
         [&]() -> ViewController* {
             sandbox->scriptOnce("POST", kSavePayment, SandboxReply::dropped());
             EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("swipe")));
             chargeWith<DeviceController>(30, "Visa Crédito");
             return onTop();
         },
         After::GoesOn,
         [&] {
             // Its OK goes back to the payment-method screen.
             EXPECT_NE(top<PickPaymentMethodController>(), nullptr);
         }},
        {"charge", "the cardholder's document screen, its cancel control offers its choices",
         [&] { return pushedOverCardReading<PinController>(kPin); }, After::GoesOn,
         [&] {
             auto* choices = top<SystemAlert>();
             ASSERT_NE(choices, nullptr);
             EXPECT_EQ(choices->preferredStyle(), SystemAlert::Style::ActionSheet);
             EXPECT_NE(qobject_cast<PinController*>(
                           qobject_cast<NavigationController*>(sheet())->topViewController()),
                       nullptr);
         }},
        {"charge", "the cardholder's document screen's choices, their cancel action",
         [&]() -> ViewController* {
             if (!pushedOverCardReading<PinController>(kPin))
                 return nullptr;
             tapBarButton("cancelButton");
             return onTop();
         },
         After::GoesOn, [&] { EXPECT_NE(top<PinController>(), nullptr); }},
        {"charge", "the buyer's address screen, back",
         [&]() -> ViewController* {
             auto* pin = pushedOverCardReading<PinController>(kPin);
             if (!pin)
                 return nullptr;
             auto* address =
                 qobject_cast<BuyerAddressController*>(Storyboard::instantiate(kBuyerAddress));
             if (!address)
                 return nullptr;
             address->setSale(pin->sale());
             pin->navigationController()->pushViewController(address, true);
             settle();
             return address;
         },
         After::GoesOn, [&] { EXPECT_NE(top<PinController>(), nullptr); }},
        {"charge", "the receipt form, its cancel control",
         [&] {
             return pushedOverCardReading<SendReceiptDataController>(
                 SignatureReceiptScreens::receiptData);
         },
         After::Ends,
         [&] {
             // The sale the back end approved, never a cancel.
             expectEnded(0);
         }},
        {"charge", "the buyer list over the receipt form, no way out of its own: the sheet goes",
         [&]() -> ViewController* {
             auto* form = pushedOverCardReading<SendReceiptDataController>(
                 SignatureReceiptScreens::receiptData);
             if (!form)
                 return nullptr;
             form->outlet<QPushButton>("selectBuyerButton")->click();
             SendReceiptListController* list = nullptr;
             EXPECT_TRUE(waitFor([&] {
                 return (list = top<SendReceiptListController>()) != nullptr &&
                        !list->isDisplayingActivityIndicator();
             }));
             settle();
             return list;
         },
         After::Ends,
         [&] {
             // As the sheet's dismissal ends it: with the sale the back end approved.
             expectEnded(0);
         }},

        // ---- the refund and the void
        {"void", "the sheet while the operation is looked up",
         [&] {
             // Its answer would send the void at once.
             TarvelloSDK::sharedSDK().refundOperationID(openSale("cash"), &host,
                                                        completions.completion());
             return nullptr;
         },
         After::Ends, [&] { expectClosedDuringLookup(); }, kLookup},
        {"refund", "the refund-amount screen, its cancel control", [&] { return refundAmount(); },
         After::Ends, [&] { expectEnded(1000); }},
        {"refund", "the refund-amount screen's message, its OK a cancel action",
         [&]() -> ViewController* {
             RefundController* screen = refundAmount();
             auto* field = screen ? screen->outlet<TextField>("refundAmount") : nullptr;
             if (!field)
                 return nullptr;
             // No amount: nothing to refund.
             field->becomeFirstResponder();
             for (int i = 0; i < 16 && !field->text().isEmpty(); ++i) {
                 field->end(false);
                 field->deleteBackward();
             }
             tapBarButton("continueButton");
             return onTop();
         },
         After::GoesOn, [&] { EXPECT_NE(top<RefundController>(), nullptr); }},
        {"refund", "the card-reading screen of a refund, back",
         [&]() -> ViewController* {
             // The whole amount, as the screen offers it.
             if (!refundAmount())
                 return nullptr;
             tapBarButton("continueButton");
             return onTop<DeviceController>();
         },
         After::GoesOn, [&] { EXPECT_NE(top<RefundController>(), nullptr); }},
        {"void", "the card-reading screen of a void, its cancel control",
         [&]() -> ViewController* {
             TarvelloSDK::sharedSDK().refundOperationID(openSale("card"), &host,
                                                        completions.completion());
             return onTop<DeviceController>();
         },
         After::Ends, [&] { expectEnded(1000); }},
        {"void", "the sheet while the cash void is with the back end",
         [&] {
             TarvelloSDK::sharedSDK().refundOperationID(openSale("cash"), &host,
                                                        completions.completion());
             return nullptr;
         },
         After::Stays, [&] { expectEnded(0); }, kCashVoid},

        // ---- the settings
        {"settings", "the settings sheet, its done control", [&] { return settingsScreen(); },
         After::Ends, [&] { expectSettingsClosed(); }},
        {"settings", "the settings sheet of a merchant with a virtual account, no done control",
         [&]() -> ViewController* {
             withVirtualAccount(true);
             ConfigurationController* screen = settingsScreen();
             EXPECT_TRUE(screen && screen->navigationItem()->rightBarButtonItems().isEmpty());
             return screen;
         },
         After::Ends,
         [&] {
             expectSettingsClosed();
             withVirtualAccount(false);
         }},
        {"settings", "a settings sub-screen, back",
         [&]() -> ViewController* {
             if (!settingsScreen())
                 return nullptr;
             tapSetting("discountButton");
             return onTop<SettingsSubScreen>();
         },
         After::GoesOn, [&] { EXPECT_NE(top<ConfigurationController>(), nullptr); }},
        {"settings", "the PIN's password question, its cancel action",
         [&]() -> ViewController* {
             if (!settingsScreen())
                 return nullptr;
             tapSetting("pinButton");
             return onTop();
         },
         After::GoesOn, [&] { EXPECT_NE(top<ConfigurationController>(), nullptr); }},
        {"settings", "the settings while the password reset is with the back end",
         [&] {
             if (settingsScreen())
                 tapSetting("changePasswordButton");
             return nullptr;
         },
         After::Stays,
         [&] {
             // The answer's message follows over the settings.
             EXPECT_NE(onTop(), nullptr);
         },
         kPasswordReset},
        {"settings", "a settings message, its only action OK",
         [&]() -> ViewController* {
             if (!settingsScreen())
                 return nullptr;
             tapSetting("changePasswordButton");
             return onTop();
         },
         After::GoesOn, [&] { EXPECT_NE(top<ConfigurationController>(), nullptr); }},
        {"settings", "the picture's choices, their cancel action",
         [&]() -> ViewController* {
             ConfigurationController* screen = settingsScreen();
             if (!screen)
                 return nullptr;
             screen->outlet<QAbstractButton>("userPictureButton")->click();
             return onTop();
         },
         After::GoesOn, [&] { EXPECT_NE(top<ConfigurationController>(), nullptr); }},
        {"settings", "the picture's crop editor, its cancel control",
         [&]() -> ViewController* {
             ConfigurationController* screen = settingsScreen();
             if (!screen)
                 return nullptr;
             screen->outlet<QAbstractButton>("userPictureButton")->click();
             SystemAlert* choices = onTop();
             if (!choices || !choices->tapButtonWithTitle("Seleccionar de mis albums"))
                 return nullptr;
             return onTop<PhotoCropController>();
         },
         After::GoesOn, [&] { EXPECT_NE(top<ConfigurationController>(), nullptr); }},

        // ---- the reader shop
        {"shop", "the offer, its skip control", [&] { return shopOffer(); }, After::Ends,
         [&] { EXPECT_EQ(sheet(), nullptr); }},
        {"shop", "the reader catalogue, back", [&] { return shopCatalogue(); }, After::GoesOn,
         [&] { EXPECT_NE(top<BuyReader>(), nullptr); }},
        {"shop", "the reader catalogue while it is looked up, back",
         [&]() -> ViewController* {
             if (BuyReader* offer = shopOffer())
                 tapButton(offer, "buyNow");
             return nullptr;
         },
         After::GoesOn, [&] { EXPECT_NE(top<BuyReader>(), nullptr); }, kReaderCatalogue},
        {"shop", "a reader's details, their done control",
         [&]() -> ViewController* {
             BuyReaderCell* reader = firstReader(shopCatalogue());
             if (!reader)
                 return nullptr;
             reader->findChild<QPushButton*>("detailsButton")->click();
             return shown<BuyReaderDetailsController>();
         },
         After::GoesOn, [&] { EXPECT_NE(top<BuyReaderStartController>(), nullptr); }},
        {"shop", "the quantity picker, its cancel control",
         [&]() -> ViewController* {
             BuyReaderCell* reader = firstReader(shopCatalogue());
             if (!reader)
                 return nullptr;
             reader->findChild<QPushButton*>("amountButton")->click();
             return shown<BuyReaderSelectAmountController>();
         },
         After::GoesOn, [&] { EXPECT_NE(top<BuyReaderStartController>(), nullptr); }},
        {"shop", "the buyer's data, back", [&] { return shopBuyerData(); }, After::GoesOn,
         [&] { EXPECT_NE(top<BuyReaderStartController>(), nullptr); }},
        {"shop", "the shipping choice, back", [&] { return shopShipping(); }, After::GoesOn,
         [&] { EXPECT_NE(top<BuyReaderEnterDataController>(), nullptr); }},
        {"shop", "another shipping address, its cancel control",
         [&]() -> ViewController* {
             BuyReaderSelectShippingController* shipping = shopShipping();
             if (!shipping)
                 return nullptr;
             // The row of another address, none given yet.
             shipping->view()->findChild<TableView*>("tableView")->tapRowAtIndexPath({1, 0});
             return shown<BuyReaderAddAddressController>();
         },
         After::GoesOn, [&] { EXPECT_NE(top<BuyReaderSelectShippingController>(), nullptr); }},
        {"shop", "the pick-up province, its cancel control",
         [&]() -> ViewController* {
             BuyReaderSelectShippingController* shipping = shopShipping();
             if (!shipping)
                 return nullptr;
             shipping->view()->findChild<QTabBar*>("tabs")->setCurrentIndex(1);
             EXPECT_TRUE(waitFor([&] { return shipping->pickUpLocationsInState().has_value(); }));
             settle();
             shipping->view()->findChild<TableView*>("tableView")->tapRowAtIndexPath({0, 0});
             return shown<BuyReaderSelectAmountController>();
         },
         After::GoesOn, [&] { EXPECT_NE(top<BuyReaderSelectShippingController>(), nullptr); }},
        {"shop", "the payment choice, back", [&] { return shopPaymentChoice(); }, After::GoesOn,
         [&] { EXPECT_NE(top<BuyReaderSelectShippingController>(), nullptr); }},
        {"shop", "the card form, back", [&] { return shopCardForm(); }, After::GoesOn,
         [&] { EXPECT_NE(top<BuyReaderPaymentController>(), nullptr); }},
        {"shop", "the terms, back",
         [&]() -> ViewController* {
             BuyReaderWithCardController* card = shopCardForm();
             if (!card)
                 return nullptr;
             emit card->view()->findChild<QLabel*>("termsTextView")->linkActivated("terms://terms");
             return shown<BuyReaderTermsController>(
                 [](BuyReaderTermsController* terms) { return !terms->isLoading(); });
         },
         After::GoesOn, [&] { EXPECT_NE(top<BuyReaderWithCardController>(), nullptr); }},
        {"shop", "the wallet, back", [&] { return shopWallet(); }, After::GoesOn,
         [&] { EXPECT_NE(top<BuyReaderPaymentController>(), nullptr); }},
        {"shop", "the wallet card's security code, its back control",
         [&]() -> ViewController* {
             BuyReaderWithWalletController* wallet = shopWallet();
             if (!wallet)
                 return nullptr;
             tapButton(wallet, "continueButton");
             return shown<BuyReaderEnterCVVController>();
         },
         After::GoesOn, [&] { EXPECT_NE(top<BuyReaderWithWalletController>(), nullptr); }},
        {"shop", "the plans, back", [&] { return shopPlans(); }, After::GoesOn,
         [&] { EXPECT_NE(top<BuyReaderWithCardController>(), nullptr); }},
        {"shop", "the plans while the order is with the back end",
         [&] {
             if (BuyReaderPaymentsController* plans = shopPlans())
                 tapButton(plans, "continueButton");
             return nullptr;
         },
         After::Stays, [&] { EXPECT_NE(shown<BuyReaderDoneController>(), nullptr); }, kOrder},
        {"shop", "the order's done screen, its continue control",
         [&]() -> ViewController* {
             BuyReaderPaymentsController* plans = shopPlans();
             if (!plans)
                 return nullptr;
             tapButton(plans, "continueButton");
             return shown<BuyReaderDoneController>();
         },
         After::Ends, [&] { EXPECT_EQ(sheet(), nullptr); }},
    };

    for (const Row& row : rows)
        for (const WindowClose gesture : {WindowClose::CloseButton, WindowClose::Escape}) {
            SCOPED_TRACE(QStringLiteral("%1: %2, %3")
                             .arg(QLatin1String(row.flow), QLatin1String(row.screen),
                                  QLatin1String(named(gesture)))
                             .toStdString());
            closeAndCheck(row, gesture);
            clearUp();
        }
}

// Every screen of the SDK and of the reader shop that looks something up at the back end: a close
// of its window while the lookup is out leaves as the README says (the flow ends once with 1000,
// or the screen goes back), and nothing the lookup brings, whenever it comes, changes that: no
// message over a closing sheet or left over the host, no second end, no overlay that holds the
// next close up.
TEST_F(WindowCloseTest, ACloseDuringALookupHoldsWhateverTheLookupBringsAndWhenever) {
    const QString kBuyers = SandboxServer::apiPath("/buyers/getBuyers.json");
    const QString kCheckPassword = SandboxServer::apiPath("/users/checkPassword.json");
    const QString kPickUps = SandboxServer::apiPath("/sell/veloxaConsultarSucursales.json");
    const QString kWalletCards = SandboxServer::apiPath("/sell/getBilleteraCards.json");
    // The screen the lookup's step starts from.
    QPointer<ViewController> before;
    const auto charge = [&] {
        TarvelloSDK::sharedSDK().chargeAmountCurrency(10, QStringLiteral("484"), &host,
                                                      completions.completion());
    };
    const auto tap = [&](const char* button) { return [&, button] { tapButton(before, button); }; };
    const QList<LookupRow> rows = {
        {"charge", "the sheet while the session check runs", kSessionCheck,
         [&] {
             User::instance().setIsLoggedIn(false);
             return true;
         },
         charge, [&] { expectClosedAndGone(); }},
        {"charge",
         "the payment-method screen while it loads its methods",
         kInstallments,
         {},
         charge,
         [&] { expectClosedAndGone(); }},
        {"refund",
         "the sheet while the operation is looked up",
         kLookup,
         {},
         [&] {
             TarvelloSDK::sharedSDK().refundOperationIDEnablePartialAmount(
                 closedCardSale(), true, &host, completions.completion());
         },
         [&] { expectClosedAndGone(); }},
        {"void",
         "the sheet while the cash operation is looked up",
         kLookup,
         {},
         [&] {
             // Its answer would send the void at once.
             TarvelloSDK::sharedSDK().refundOperationID(openSale("cash"), &host,
                                                        completions.completion());
         },
         [&] { expectClosedAndGone(); }},
        {"settings", "the settings while the password for the PIN is checked", kCheckPassword,
         [&]() -> bool {
             if (!settingsScreen())
                 return false;
             tapSetting("pinButton");
             auto* question = onTop<SystemAlert>();
             if (!question || question->textFields().isEmpty())
                 return false;
             question->textFields().first()->insertText(QStringLiteral("secreto1"));
             before = question;
             return true;
         },
         [&] {
             // Its continue action, after the cancel one.
             qobject_cast<SystemAlert*>(before.data())->buttonForAction(1)->click();
         },
         [&] {
             expectSettingsClosed();
             expectNoWindowLeft();
         }},
        {"shop", "the reader catalogue while it loads", kReaderCatalogue,
         [&] { return (before = shopOffer()) != nullptr; }, tap("buyNow"),
         [&] { expectBackOnShopScreen<BuyReader>(); }},
        {"shop", "the pick-up branches while they load", kPickUps,
         [&] { return (before = shopShipping()) != nullptr; },
         [&] { before->view()->findChild<QTabBar*>("tabs")->setCurrentIndex(1); },
         [&] { expectBackOnShopScreen<BuyReaderEnterDataController>(); }},
        {"shop", "the wallet while its cards load", kWalletCards,
         [&] { return (before = shopPaymentChoice()) != nullptr; }, tap("walletButton"),
         [&] { expectBackOnShopScreen<BuyReaderPaymentController>(); }},
        {"shop", "the plans while they load", kInstallments,
         [&]() -> bool {
             auto* card = shopCardForm();
             if (!card)
                 return false;
             typeCard(card);
             before = card;
             return true;
         },
         tap("continueButton"), [&] { expectBackOnShopScreen<BuyReaderWithCardController>(); }},
        {"charge", "the buyer list over the receipt form", kBuyers,
         [&] {
             before = pushedOverCardReading<SendReceiptDataController>(
                 SignatureReceiptScreens::receiptData);
             return before != nullptr;
         },
         [&] { before->outlet<QPushButton>("selectBuyerButton")->click(); },
         [&] {
             // The sale the back end approved, never a cancel.
             expectEnded(0);
             expectNoWindowLeft();
         }},
    };

    int turn = 0;
    for (const LookupRow& row : rows)
        for (const Brings brings : {Brings::Answer, Brings::Refusal, Brings::NetworkFailure,
                                    Brings::ExpiredSession, Brings::Nothing})
            for (const Comes comes :
                 {Comes::AsTheCloseBegins, Comes::WhileClosing, Comes::AfterClosing}) {
                // Without an answer there is no moment it comes.
                if (brings == Brings::Nothing && comes != Comes::AsTheCloseBegins)
                    continue;
                const WindowClose gesture =
                    turn++ % 2 ? WindowClose::CloseButton : WindowClose::Escape;
                SCOPED_TRACE(QStringLiteral("%1: %2, %3 %4, %5")
                                 .arg(QLatin1String(row.flow), QLatin1String(row.screen),
                                      QLatin1String(named(brings)), QLatin1String(named(comes)),
                                      QLatin1String(named(gesture)))
                                 .toStdString());
                closeDuringLookup(row, brings, comes, gesture);
                clearUp();
                dropStrayWindows();
                sandbox->clearScripts();
                // A connection the back end dropped is not the next case's.
                NetworkManagerFactory::mainThreadManager()->clearConnectionCache();
                before = nullptr;
            }
}

// The back end's answer to a request, large enough to be read off the main thread, is being read
// when the window is closed: the request is still with the back end. A lookup is dropped: the
// sheet goes at once, the flow ends once with 1000, and the read's result changes nothing. A
// write is waited for: the sheet stays, and the flow ends as its answer says.
TEST_F(WindowCloseTest, ACloseWhileALargeAnswerIsReadDropsALookupAndWaitsForAWrite) {
    // The lines of a sale of many products: the lookup of the sale answers them.
    QVariantList lines;
    for (int line = 1; line <= 150; ++line)
        lines << QVariantMap{{"productName", QStringLiteral("Producto de catálogo %1").arg(line)},
                             {"productDescription", QStringLiteral("Presentación de 500 g")},
                             {"productPrice", "12.50"},
                             {"quantity", 1},
                             {"totalAmount", "12.50"}};
    struct LargeRow {
        const char* flow;
        const char* request;
        std::function<void()> start;
        // What shows while the answer is read, the close done.
        std::function<void()> whileRead;
        // What shows once the answer has been read and handed on.
        std::function<void()> then;
    };
    const QList<LargeRow> rows = {
        {"refund", "the operation lookup",
         [&] {
             const QString id = closedCardSale();
             sandbox.state().sale(id.toLongLong())->data.insert("items", lines);
             TarvelloSDK::sharedSDK().refundOperationIDEnablePartialAmount(
                 id, true, &host, completions.completion());
         },
         [&] {
             EXPECT_EQ(completions.count(), 1);
             EXPECT_EQ(sheet(), nullptr);
         },
         [&] { expectClosedAndGone(); }},
        {"void", "the cash void",
         [&] {
             const QString id = openSale("cash");
             sandbox->scriptOnce("*", kCashVoid,
                                 SandboxReply::ok({{"saleId", id.toLongLong()}, {"items", lines}}));
             TarvelloSDK::sharedSDK().refundOperationID(id, &host, completions.completion());
         },
         [&] {
             EXPECT_NE(sheet(), nullptr);
             EXPECT_EQ(completions.count(), 0);
         },
         [&] {
             expectEnded(0);
             expectNoWindowLeft();
         }},
    };
    for (const LargeRow& row : rows)
        for (const WindowClose gesture : {WindowClose::CloseButton, WindowClose::Escape}) {
            SCOPED_TRACE(QStringLiteral("%1: %2, %3")
                             .arg(QLatin1String(row.flow), QLatin1String(row.request),
                                  QLatin1String(named(gesture)))
                             .toStdString());
            HeldReplyReads held;
            row.start();
            ASSERT_TRUE(waitFor([&] { return held.arrived() == 1; }));
            close(topScreen(), gesture);
            settle();
            row.whileRead();
            held.releaseOne();
            EXPECT_TRUE(waitFor(&HeldReplyReads::workersIdle));
            settle();
            row.then();
            clearUp();
            sandbox->clearScripts();
        }
}

} // namespace window_close_test

namespace window_close_test {

// A host's card sale whose sheet is closed while the card's operation (its registration) or its
// status report is with the back end: by the host, or by the window system, which leaves the
// card-reading screen where it is. Whatever the back end brings (its answer, a refusal, a dropped
// connection, an expired session), and whenever (as the close begins, while the sheet closes,
// once it has closed), the flow ends once, as the back end holds the sale (the sale only when it
// holds it approved), and no window of the SDK's is left, no message either.
TEST_F(WindowCloseTest, ACloseWhileACardsOperationIsWithTheBackEndEndsAsTheBackEndHoldsIt) {
    const QString kReport = SandboxServer::apiPath("/payments/operationCompletion.json");
    enum class Closer { Host, WindowSystem };
    struct Case {
        const char* card;
        QString path; // the request the close comes over
        Closer closer;
        Brings brings;
        Comes comes;
    };
    QList<Case> cases;
    for (const char* card : {"chip-pin", "contactless", "swipe"})
        for (const Brings brings :
             {Brings::Answer, Brings::Refusal, Brings::NetworkFailure, Brings::ExpiredSession}) {
            for (const Comes comes :
                 {Comes::AsTheCloseBegins, Comes::WhileClosing, Comes::AfterClosing})
                cases.append({card, kReport, Closer::Host, brings, comes});
            cases.append({card, kSavePayment, Closer::Host, brings, Comes::WhileClosing});
            // The window system's close leaves the screen as it is: no moment to vary.
            cases.append({card, kReport, Closer::WindowSystem, brings, Comes::AsTheCloseBegins});
        }
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, closed by %2 over %3: %4 %5")
                         .arg(QLatin1String(c.card),
                              c.closer == Closer::Host ? QStringLiteral("the host")
                                                       : QStringLiteral("the window system"),
                              c.path.section(u'/', -1), QLatin1String(named(c.brings)),
                              QLatin1String(named(c.comes)))
                         .toStdString());
        // The fault is this case's: a report a case before sent late ("0" for a sale accepted as
        // its sheet closed) is answered by the routes.
        const SandboxServer::RequestMatch own =
            c.path == kReport ? reportOfCase(sandbox.state()) : SandboxServer::RequestMatch();
        switch (c.brings) {
        case Brings::Answer:
        case Brings::Nothing:
            break;
        case Brings::Refusal:
            sandbox->scriptOnce("POST", c.path,
                                SandboxReply::failure(500, QStringLiteral("Servicio no disponible"),
                                                      QStringLiteral("UNAVAILABLE"), 500),
                                own);
            break;
        case Brings::NetworkFailure:
            sandbox->scriptOnce("POST", c.path, SandboxReply::dropped(), own);
            break;
        case Brings::ExpiredSession:
            sandbox->scriptOnce("POST", c.path, SandboxReply::unauthorized(), own);
            break;
        }
        const qsizetype salesBefore = sandbox.state().sales().size();
        ASSERT_TRUE(reader->presentCardNamed(QString::fromLatin1(c.card)));
        bool closed = false;
        // The card's own request: its registration, or its completed status (a "0" a case
        // before sent may still come).
        const auto moment = [&, pending = true](const SandboxRequest& request) mutable {
            if (!pending || request.path != c.path)
                return;
            // A report of this case's sale: one of a case before may still come.
            if (c.path == kReport) {
                const QList<SandboxSale>& sales = sandbox.state().sales();
                const bool ours = std::any_of(
                    sales.begin() + salesBefore, sales.end(), [&](const SandboxSale& sale) {
                        return QString::number(sale.id) == request.field("operationId");
                    });
                if (!ours || request.field("status") != QLatin1String("1"))
                    return;
            }
            pending = false;
            if (c.closer == Closer::Host)
                window->rootViewController()->dismissViewControllerAnimated(true);
            else
                close(topScreen(), WindowClose::Escape);
            if (c.comes == Comes::WhileClosing)
                clock.clock().advance(ViewController::kTransitionMs / 2);
            else if (c.comes == Comes::AfterClosing)
                clock.clock().advance(ViewController::kTransitionMs * 2);
            closed = true;
        };
        const QMetaObject::Connection arrival =
            QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &host, moment);
        PickPaymentMethodController* pick = charge(20);
        ASSERT_TRUE(pick && tapPaymentMethod(pick, QStringLiteral("Visa Crédito")))
            << "ended: " << completions.count() << " "
            << (completions.count() ? completions.errorCode() : 0)
            << "; on top: " << (topScreen() ? topScreen()->metaObject()->className() : "nothing");
        EXPECT_TRUE(waitFor([&] { return closed; })) << "nothing reached the back end";
        QObject::disconnect(arrival);
        if (c.closer == Closer::WindowSystem) {
            // The screen stayed: the flow goes on as the answer makes it, and the merchant then
            // leaves each screen by its window's close, as a person would, once the answer has
            // come: a close while a screen of the window writes to the back end is refused.
            for (int close = 0; close < 6 && completions.count() == 0; ++close) {
                ASSERT_TRUE(
                    waitFor([&] { return completions.count() > 0 || !window->writesToBackEnd(); }));
                settle();
                if (completions.count() > 0 || !topScreen())
                    break;
                reader->removeCard();
                this->close(topScreen(), WindowClose::Escape);
                settle();
            }
        }
        ASSERT_TRUE(waitFor([&] { return completions.count() > 0; })) << "the flow never ended";
        if (c.path == kSavePayment && sandbox.state().sales().size() > salesBefore) {
            // A sale the back end accepted as its sheet closed: its report comes later, if at
            // all (a swiped card's answer may have reached no screen).
            const QString id = QString::number(sandbox.state().sales().last().id);
            waitUntil(
                [&] {
                    const QList<SandboxRequest> reports = sandbox->requestsTo(kReport);
                    return std::any_of(reports.begin(), reports.end(), [&](const auto& report) {
                        return report.field("operationId") == id;
                    });
                },
                1500);
        }
        for (int turn = 0; turn < 5; ++turn)
            settle();
        EXPECT_EQ(completions.count(), 1);
        const QList<SandboxSale>& sales = sandbox.state().sales();
        const bool approved =
            sales.size() > salesBefore && sales.last().status == QLatin1String("approved");
        const HostCompletions::Call& end = completions.calls.first();
        EXPECT_EQ(end.success, approved)
            << "heard " << (end.success ? "the sale" : "an error ") << completions.errorCode()
            << "; the back end holds it "
            << (sales.size() > salesBefore ? sales.last().status.toStdString() : "not at all");
        if (end.success && approved) {
            EXPECT_EQ(end.result.value("operationId").toLongLong(), sales.last().id);
        }
        if (!end.success) {
            EXPECT_TRUE(completions.errorCode() == 1000 || completions.errorCode() == 1003)
                << completions.errorCode();
        }
        expectNoWindowLeft();
        dropStrayWindows();
        clearUp();
        sandbox->clearScripts();
        NetworkManagerFactory::mainThreadManager()->clearConnectionCache();
    }
}

} // namespace window_close_test
