#include "OnboardingFixture.h"

#include "SDK/presenters/SDKSheetFlow.h"
#include "api/APIController.h"
#include "api/SignatureQueue.h"
#include "catalog/InputTabBarViewController.h"
#include "model/values/Amount.h"
#include "model/values/Currency.h"
#include "onboarding/LoginController.h"
#include "onboarding/MainMenuController.h"
#include "onboarding/MerchantApplication.h"
#include "onboarding/OnboardingScreens.h"
#include "payment/card_reading/DeviceController.h"
#include "payment/flow/AvailableCreditCardsController.h"
#include "payment/flow/InstallmentsPickerCell.h"
#include "payment/flow/InstallmentsPickerController.h"
#include "payment/flow/ManualInputViewController.h"
#include "payment/flow/PaymentDoneController.h"
#include "payment/flow/PaymentMethodCell.h"
#include "payment/flow/PickPaymentMethodController.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SendReceiptListController.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "reader/simulated/CardProfile.h"
#include "reader/simulated/SimulatedReader.h"
#include "shop/BuyReader.h"
#include "shop/BuyReaderDoneController.h"
#include "shop/BuyReaderEnterDataController.h"
#include "shop/BuyReaderStartController.h"
#include "shop/payment/BuyReaderPaymentController.h"
#include "shop/payment/BuyReaderPaymentsController.h"
#include "shop/payment/BuyReaderWithCardController.h"
#include "shop/shipping/BuyReaderSelectShippingController.h"
#include "support/MouseStroke.h"
#include "support/PaymentMethodRows.h"
#include "support/Printers.h"
#include "support/WindowClose.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QWindow>
#include <algorithm>

using namespace onboardingtest;

namespace {

// The merchant application from its main view to the next sale, as a person drives it: the
// login, the keypad tab, the payment-method screen, the card on the simulated reader, the
// signature, the receipt form and the result screen, against the sandbox.
class SaleRoadTest : public OnboardingTest {
protected:
    void SetUp() override {
        OnboardingTest::SetUp();
        reader = SimulatedReader::withDefaultReaders();
        Services::set<ReaderFactory>(reader);
        AccountSettings::instance().setTutorialAmount(true);
        ASSERT_NO_FATAL_FAILURE(beforeLoggingIn());
        ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
        salesBefore = sandbox.state().sales().size();
    }
    void TearDown() override {
        // A host's sheet still up goes first, its end heard while the test is whole.
        if (hostWindow) {
            while (!hostWindow->presentedViewControllers().isEmpty())
                hostWindow->rootViewController()->dismissViewControllerAnimated(false);
            settle();
        }
        OnboardingTest::TearDown();
        Services::set<ReaderFactory>(nullptr);
        reader.reset();
    }

    // What the sandbox holds for the merchant before the login, when a test changes it.
    virtual void beforeLoggingIn() {}

    NavigationController* mainNavigation() {
        auto* main = root<SlidingViewController>();
        return main ? qobject_cast<NavigationController*>(main->topViewController()) : nullptr;
    }
    InputTabBarViewController* tabBar() { return centre<InputTabBarViewController>(); }
    // The screen the merchant sees: the top of the modal stack, inside its navigation.
    ViewController* shown() {
        ViewController* screen = top();
        if (auto* navigation = qobject_cast<NavigationController*>(screen))
            screen = navigation->topViewController();
        if (auto* main = qobject_cast<SlidingViewController*>(screen))
            if (auto* navigation = qobject_cast<NavigationController*>(main->topViewController()))
                screen = navigation->topViewController();
        return screen;
    }
    // The screen of that type on top, once it shows (and is ready, when asked).
    template <class Screen> Screen* waitForScreen(const std::function<bool(Screen*)>& ready = {}) {
        Screen* screen = nullptr;
        const bool seen = waitFor([&] {
            // The reader's and the back end's refusals would show here; none is expected.
            if (auto* alert = qobject_cast<SystemAlert*>(shown()))
                ADD_FAILURE() << "alert: " << alert->message().toStdString();
            screen = qobject_cast<Screen*>(shown());
            return screen != nullptr && (!ready || ready(screen));
        });
        if (!seen)
            ADD_FAILURE() << "waiting for " << Screen::staticMetaObject.className() << ", shown: "
                          << (shown() ? shown()->metaObject()->className() : "nothing");
        step();
        return seen ? screen : nullptr;
    }
    // Taps a button of the navigation bar above the screen by its name.
    void tapBarButton(ViewController* screen, const char* name) {
        NavigationController* navigation = screen->navigationController();
        ASSERT_NE(navigation, nullptr);
        auto* button = navigation->navigationBar()->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
        step();
    }
    void shoot(const char* file) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->widget()->grab().toImage().save(screenshotPath(file))) << file;
    }

    // The keypad tab with the amount typed key by key.
    ManualInputViewController* typeOnTheKeypad(const QStringList& keys) {
        InputTabBarViewController* tabs = tabBar();
        tabs->tabButton(1)->click();
        step();
        auto* keypad = qobject_cast<ManualInputViewController*>(tabs->selectedViewController());
        if (!keypad) {
            ADD_FAILURE() << "no keypad tab";
            return nullptr;
        }
        for (const QString& key : keys)
            keypad->outlet<QPushButton>(QStringLiteral("key") + key)->click();
        step();
        return keypad;
    }
    // The keypad tab: the amount typed key by key, then "Cobrar".
    PickPaymentMethodController* chargeOnTheKeypad(const QStringList& keys) {
        ManualInputViewController* keypad = typeOnTheKeypad(keys);
        if (!keypad)
            return nullptr;
        shoot("road_keypad.png");
        auto* collect = keypad->outlet<QPushButton>("processSaleButton");
        EXPECT_EQ(collect->text(), Language::textForFile("Payment", "collect"));
        collect->click();
        auto* methods = waitForScreen<PickPaymentMethodController>();
        if (methods)
            waitFor([&] {
                return methods->outlet<TableView>("paymentMethodsTable")->numberOfRowsInSection(0) >
                       0;
            });
        step();
        return methods;
    }
    void tapMethod(PickPaymentMethodController* screen, const QString& title) {
        if (!tapPaymentMethod(screen, title)) {
            ADD_FAILURE() << "no method " << title.toStdString() << " among "
                          << methodRowTitles(screen->outlet<TableView>("paymentMethodsTable"))
                                 .join(", ")
                                 .toStdString()
                          << " in " << Currency::instance()->format().toStdString();
            return;
        }
        step();
    }
    // Signs across the pad with the mouse and accepts.
    void sign(SignatureViewController* screen) {
        scribbleAcross(screen->signatureContainerView());
        step();
        // The signature screen is presented over the window.
        EXPECT_TRUE(screen->view()->grab().toImage().save(screenshotPath("road_sign.png")));
        screen->continueButton()->click();
        step();
    }
    // Types the address on the receipt form (and the name when there is none) and sends it.
    void sendReceiptTo(SendReceiptDataController* form, const QString& email) {
        auto* name = form->outlet<TextField>("firstName");
        if (name->text().isEmpty())
            name->insertText("Lucía Ferrer");
        form->outlet<TextField>("emailAddress")->insertText(email);
        step();
        shoot("road_receipt.png");
        tapBarButton(form, "sendButton");
    }
    // The result screen's new-sale button, and the keypad tab the merchant is back on.
    void startTheNextSale() {
        auto* result = waitForScreen<PaymentDoneController>();
        ASSERT_NE(result, nullptr);
        shoot("road_result.png");
        shownResult = amountShownOn(result);
        auto* newSale = result->outlet<QPushButton>("continueButton");
        EXPECT_EQ(newSale->text(), Language::textForFile("PaymentDone", "newPayment"));
        newSale->click();
        step();
        ASSERT_TRUE(waitFor([&] { return shown() == tabBar(); }));
        step();
        EXPECT_EQ(mainNavigation()->viewControllers().size(), 1);
        EXPECT_TRUE(window->presentedViewControllers().isEmpty());
        EXPECT_TRUE(Sale::sharedSale().items().empty());
        EXPECT_TRUE(tabBar()->sale()->items().empty());
        auto* keypad = qobject_cast<ManualInputViewController*>(tabBar()->selectedViewController());
        ASSERT_NE(keypad, nullptr);
        EXPECT_EQ(keypad->outlet<TextField>("saleCostTotalField")->text(),
                  Amount::initWithDouble(0)->getAmount());
        EXPECT_FALSE(tabBar()->cartButton()->isEnabled());
        EXPECT_FALSE(tabBar()->processSaleButton()->isEnabled());
    }

    // The amount the result screen shows, as read.
    static QString amountShownOn(PaymentDoneController* result) {
        QTextDocument amount;
        amount.setHtml(result->outlet<QLabel>("paymentAmount")->text());
        return amount.toPlainText().replace(QChar(QChar::Nbsp), u' ').trimmed();
    }

    // The merchant charges 45.00 typed on the keypad in cash, sends the receipt to a typed
    // address and starts the next sale: one cash sale registered, shown and sent in the
    // application's currency.
    void chargeFortyFiveInCash() {
        PickPaymentMethodController* methods = chargeOnTheKeypad({"4", "5", "0", "0"});
        ASSERT_NE(methods, nullptr);
        EXPECT_EQ(methods->outlet<QLabel>("total")->text(), "$ 45.00");
        tapMethod(methods, cash());
        auto* form = waitForScreen<SendReceiptDataController>();
        ASSERT_NE(form, nullptr);
        EXPECT_DOUBLE_EQ(form->sale()->total()->doubleValue(), 45);
        sendReceiptTo(form, "lucia@correo.com");
        startTheNextSale();
        EXPECT_EQ(shownResult, "Has cobrado $ 45.00");
        expectOneSale("cash", "lucia@correo.com", 0);
        EXPECT_EQ(payments().last().field("currency"), "484");
    }
    // The sale typed on the keypad (45.00) collected from the tab bar in cash, in the
    // application's currency: its payment-method screen and result show it, the registration
    // sends it.
    void collectTheTypedSaleInCash() {
        ASSERT_TRUE(tabBar()->processSaleButton()->isEnabled());
        tabBar()->processSaleButton()->click();
        auto* methods = waitForScreen<PickPaymentMethodController>();
        ASSERT_NE(methods, nullptr);
        ASSERT_TRUE(waitFor([&] { return paymentMethodRow(methods, cash()) >= 0; }));
        EXPECT_EQ(methods->outlet<QLabel>("total")->text(), "$ 45.00");
        tapMethod(methods, cash());
        auto* form = waitForScreen<SendReceiptDataController>();
        ASSERT_NE(form, nullptr);
        sendReceiptTo(form, "lucia@correo.com");
        startTheNextSale();
        EXPECT_EQ(shownResult, "Has cobrado $ 45.00");
        ASSERT_FALSE(payments().isEmpty());
        EXPECT_EQ(payments().last().field("totalAmount"), "45.00");
        EXPECT_EQ(payments().last().field("currency"), "484");
    }

    // What the sandbox got over the road: one new sale, its receipt e-mail once, its
    // signature as many times as given.
    void expectOneSale(const QString& method, const QString& email, int signatures) {
        const QList<SandboxSale>& sales = sandbox.state().sales();
        ASSERT_EQ(sales.size(), salesBefore + 1);
        const SandboxSale& sale = sales.last();
        EXPECT_EQ(sale.paymentMethod, method);
        EXPECT_EQ(sandbox->requestsTo(SandboxServer::apiPath("/payments/savePayment.json")).size(),
                  1);
        const QList<SandboxRequest> receipts =
            sandbox->requestsTo(SandboxServer::apiPath("/buyers/saveBuyer.json"));
        ASSERT_EQ(receipts.size(), 1);
        EXPECT_EQ(receipts.first().field("saleId"), QString::number(sale.id));
        EXPECT_EQ(sale.data.value("receiptEmail").toString(), email);
        const QList<SandboxRequest> uploads =
            sandbox->requestsTo(SandboxServer::apiPath("/payments/saveSignatureImage.json"));
        EXPECT_EQ(uploads.size(), signatures);
        EXPECT_EQ(sale.data.contains("signature"), signatures > 0);
    }

    // A host application beside the merchant's, in the same process: its own window, from
    // which it charges through the SDK's sheet.
    ViewController* hostShown() {
        ViewController* screen = hostWindow ? hostWindow->topViewController() : nullptr;
        if (auto* navigation = qobject_cast<NavigationController*>(screen))
            screen = navigation->topViewController();
        return screen;
    }
    // The host charges the amount, in the currency when it names one: the SDK's
    // payment-method screen once its methods show. Without a widget of the host's, the sheet
    // shows over the application's window.
    PickPaymentMethodController* hostCharges(double amount,
                                             const std::optional<QString>& currency = {},
                                             bool overTheApplication = false) {
        if (!overTheApplication) {
            host.resize(320, 568);
            host.show();
            hostWindow = Window::forWidget(&host);
        }
        TarvelloSDK::sharedSDK().chargeAmountCurrency(
            amount, currency, overTheApplication ? nullptr : &host,
            [this](const QVariantMap& result, bool success) {
                hostResults << qMakePair(result, success);
            });
        PickPaymentMethodController* methods = nullptr;
        if (!waitFor([&] {
                methods = qobject_cast<PickPaymentMethodController*>(
                    overTheApplication ? shown() : hostShown());
                return methods && paymentMethodRow(methods, cash()) >= 0;
            })) {
            ADD_FAILURE() << "no payment-method screen on the host's window";
            return nullptr;
        }
        step();
        return methods;
    }
    bool hostEnded() {
        const bool ended = waitFor([&] { return !hostResults.isEmpty(); });
        step();
        return ended;
    }
    static QString cash() { return Language::textForFile("PickPaymentMethod", "cash"); }
    // The issuer screen pushed over a payment-method screen, once its list shows.
    AvailableCreditCardsController* openIssuersOver(PickPaymentMethodController* methods) {
        auto* issuers = qobject_cast<AvailableCreditCardsController*>(
            Storyboard::instantiate("Payment", "AvailableCreditCards"));
        if (!issuers || !methods->navigationController()) {
            ADD_FAILURE() << "no issuer screen over the payment methods";
            delete issuers;
            return nullptr;
        }
        methods->navigationController()->pushViewController(issuers, false);
        waitFor([&] { return !issuers->isDisplayingActivityIndicator(); });
        step();
        return issuers;
    }
    // The issuers the screen shows once it lays its rows out again.
    static QStringList issuerTitles(AvailableCreditCardsController* issuers) {
        auto* table = issuers->outlet<TableView>("tableView");
        table->reloadData();
        return methodRowTitles(table);
    }
    QList<SandboxRequest> payments() {
        return sandbox->requestsTo(SandboxServer::apiPath("/payments/savePayment.json"));
    }

    std::shared_ptr<SimulatedReader> reader;
    qsizetype salesBefore = 0;
    QList<QPair<QVariantMap, bool>> hostResults;
    // The amount the last result screen showed, as read.
    QString shownResult;
    QWidget host;
    Window* hostWindow = nullptr;
};

TEST_F(SaleRoadTest, CashWithATypedReceiptAddress) {
    chargeFortyFiveInCash();
}

TEST_F(SaleRoadTest, ChipCardWithPinAndABuyerFromTheList) {
    ASSERT_TRUE(reader->presentCardNamed("chip-pin"));
    PickPaymentMethodController* methods = chargeOnTheKeypad({"9", "0", "0", "0"});
    ASSERT_NE(methods, nullptr);
    tapMethod(methods, "Visa Crédito");
    ASSERT_NE(waitForScreen<DeviceController>(), nullptr);
    // The PIN is typed on the reader: no signature, the receipt form follows the approval.
    auto* form = waitForScreen<SendReceiptDataController>();
    ASSERT_NE(form, nullptr);
    auto* choose = form->outlet<QPushButton>("selectBuyerButton");
    EXPECT_EQ(choose->text(), Language::textForFile("BuyerDetails", "selectBuyer"));
    choose->click();
    auto* list = waitForScreen<SendReceiptListController>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([&] { return list->buyersList().has_value(); }));
    list->outlet<QLineEdit>("searchBar")->setText("bruno");
    step();
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
    list->tableView()->tapRowAtIndexPath({0, 1});
    step();
    // Back on the same form, with the buyer's data.
    ASSERT_EQ(waitForScreen<SendReceiptDataController>(), form);
    EXPECT_EQ(form->outlet<TextField>("emailAddress")->text(), "bd@correo.com");
    EXPECT_EQ(form->outlet<TextField>("firstName")->text(), "Bruno Diaz");
    tapBarButton(form, "sendButton");
    startTheNextSale();
    expectOneSale("card", "bd@correo.com", 0);
    EXPECT_EQ(sandbox->requestsTo(SandboxServer::apiPath("/buyers/saveBuyer.json"))
                  .first()
                  .field("buyerId"),
              "503");
}

TEST_F(SaleRoadTest, ChipCardAboveTheSignatureLimitSignsAndSendsTheReceipt) {
    ASSERT_TRUE(reader->presentCardNamed("chip-signature"));
    PickPaymentMethodController* methods = chargeOnTheKeypad({"3", "0", "0", "0", "0"});
    ASSERT_NE(methods, nullptr);
    tapMethod(methods, "Visa Crédito");
    auto* signature = waitForScreen<SignatureViewController>();
    ASSERT_NE(signature, nullptr);
    sign(signature);
    auto* form = waitForScreen<SendReceiptDataController>();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->sale()->saleId().isEmpty());
    sendReceiptTo(form, "pagos@correo.com");
    startTheNextSale();
    expectOneSale("card", "pagos@correo.com", 1);
}

TEST_F(SaleRoadTest, AHandOverWithNowhereToGoStartsOver) {
    // The card-reading screen's way to the receipt form is missing while the test runs.
    struct MissingSegue {
        MissingSegue() {
            Storyboard::removeSegue("Payment", "Device",
                                    SignatureReceiptScreens::gotoPrintReceiptSegue);
        }
        ~MissingSegue() {
            Storyboard::registerSegue("Payment", "Device",
                                      SignatureReceiptScreens::gotoPrintReceiptSegue,
                                      {SignatureReceiptScreens::receiptData.storyboard,
                                       SignatureReceiptScreens::receiptData.identifier,
                                       SegueKind::Push,
                                       {}});
        }
    } missing;
    ConsoleLines console;
    ASSERT_TRUE(reader->presentCardNamed("chip-pin"));
    PickPaymentMethodController* methods = chargeOnTheKeypad({"1", "2", "0", "0"});
    ASSERT_NE(methods, nullptr);
    tapMethod(methods, "Visa Crédito");
    // The sale goes through; the merchant is back on the keypad, which starts the next sale.
    ASSERT_TRUE(waitFor([&] { return sandbox.state().sales().size() == salesBefore + 1; }));
    ASSERT_TRUE(waitFor([&] { return shown() == tabBar(); }));
    step();
    EXPECT_TRUE(ConsoleLines::contains("no segue \"gotoPrintReceiptSegueNoClients\""));
    EXPECT_EQ(mainNavigation()->viewControllers().size(), 1);
    EXPECT_TRUE(Sale::sharedSale().items().empty());
    EXPECT_TRUE(tabBar()->sale()->items().empty());
    EXPECT_TRUE(tabBar()->isVisible());
    // The next sale runs as usual.
    methods = chargeOnTheKeypad({"5", "0", "0"});
    ASSERT_NE(methods, nullptr);
    tapMethod(methods, Language::textForFile("PickPaymentMethod", "cash"));
    ASSERT_NE(waitForScreen<SendReceiptDataController>(), nullptr);
}

// The application's window closed on the receipt form of a cash sale, and the application
// started again from its splash with the stored session: the main view starts a new sale.
TEST_F(SaleRoadTest, StartedAgainAfterARegisteredSaleItOffersANewSale) {
    PickPaymentMethodController* methods = chargeOnTheKeypad({"4", "5", "0", "0"});
    ASSERT_NE(methods, nullptr);
    tapMethod(methods, Language::textForFile("PickPaymentMethod", "cash"));
    ASSERT_NE(waitForScreen<SendReceiptDataController>(), nullptr);
    ASSERT_EQ(sandbox.state().sales().size(), salesBefore + 1);
    window->widget()->windowHandle()->close();
    step();
    const std::unique_ptr<Window> closed(window.data());

    MerchantApplication again;
    again.startWithAPIKey(sandbox.apiKey());
    window = again.window();
    ASSERT_TRUE(waitFor([&] { return shown() == tabBar(); }));
    step();
    EXPECT_TRUE(Sale::sharedSale().items().empty());
    EXPECT_FALSE(tabBar()->cartButton()->isEnabled());
    EXPECT_FALSE(tabBar()->processSaleButton()->isEnabled());
    tabBar()->tabButton(1)->click();
    step();
    auto* keypad = qobject_cast<ManualInputViewController*>(tabBar()->selectedViewController());
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(keypad->outlet<TextField>("saleCostTotalField")->text(),
              Amount::initWithDouble(0)->getAmount());
    EXPECT_EQ(sandbox.state().sales().size(), salesBefore + 1);
}

// The window system's close of the application's window while a cash sale is with the back end
// leaves the window shown, on the sale being written: the merchant sees it registered and goes on
// to its receipt form. Once nothing is written, the close closes the window again.
TEST_F(SaleRoadTest, TheWindowStaysWhileACashSaleIsWrittenAndClosesOnceItIsAnswered) {
    PickPaymentMethodController* methods = chargeOnTheKeypad({"4", "5", "0", "0"});
    ASSERT_NE(methods, nullptr);
    QWidget* shownWindow = window->widget();
    bool sent = false;
    const QMetaObject::Connection whileSent = QObject::connect(
        &sandbox.server(), &SandboxServer::requestReceived, shownWindow,
        [&](const SandboxRequest& request) {
            if (sent || request.path != SandboxServer::apiPath("/payments/savePayment.json"))
                return;
            sent = true;
            EXPECT_TRUE(methods->isDisplayingActivityIndicator());
            for (const WindowClose gesture : {WindowClose::Escape, WindowClose::CloseButton}) {
                SCOPED_TRACE(named(gesture));
                closeByWindowSystem(shownWindow, gesture);
                EXPECT_TRUE(shownWindow->isVisible());
            }
        });
    tapMethod(methods, cash());
    auto* form = waitForScreen<SendReceiptDataController>();
    QObject::disconnect(whileSent);
    ASSERT_TRUE(sent);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(shownWindow->isVisible());
    EXPECT_EQ(sandbox.state().sales().size(), salesBefore + 1);
    EXPECT_EQ(payments().size(), 1);

    closeByWindowSystem(shownWindow, WindowClose::CloseButton);
    step();
    EXPECT_FALSE(shownWindow->isVisible());
    EXPECT_EQ(shown(), form);
}

// A host's charge and the merchant application in one process: neither touches the other's
// sale, whichever starts first and however the host's charge ends.

// The host's charge closed on its payment-method screen leaves nothing in the sale the merchant
// types and pays next.
TEST_F(SaleRoadTest, AHostsChargeClosedOnItsMethodsLeavesNothingInTheNextSale) {
    PickPaymentMethodController* hostMethods = hostCharges(7.77);
    ASSERT_NE(hostMethods, nullptr);
    tapBarButton(hostMethods, "exitButton");
    ASSERT_TRUE(hostEnded());
    EXPECT_EQ(hostResults.first().first.value("error").value<TarvelloError>().code, 1000);

    ASSERT_NO_FATAL_FAILURE(chargeFortyFiveInCash());
    EXPECT_EQ(payments().first().field("totalAmount"), "45.00");
}

// A host's charge started and paid while the merchant builds a sale: the merchant's sale stays
// as it was, and is then paid for its own amount.
TEST_F(SaleRoadTest, AHostsChargeLeavesTheSaleTheMerchantIsBuilding) {
    ASSERT_NE(typeOnTheKeypad({"4", "5", "0", "0"}), nullptr);
    PickPaymentMethodController* hostMethods = hostCharges(7.77);
    ASSERT_NE(hostMethods, nullptr);
    tapMethod(hostMethods, cash());
    ASSERT_TRUE(hostEnded());
    EXPECT_TRUE(hostResults.first().second);
    ASSERT_EQ(payments().size(), 1);
    EXPECT_EQ(payments().first().field("totalAmount"), "7.77");

    EXPECT_DOUBLE_EQ(tabBar()->sale()->total()->doubleValue(), 45);
    ASSERT_NO_FATAL_FAILURE(collectTheTypedSaleInCash());
    EXPECT_EQ(payments().size(), 2);
}

// A host's charge in dollars, one of the merchant's currencies, shows and sends dollars; the
// application's sale, paid after the charge was closed or while it was open, shows and sends
// the application's pesos.
TEST_F(SaleRoadTest, AHostsChargeInDollarsClosedLeavesTheApplicationInItsCurrency) {
    PickPaymentMethodController* hostMethods = hostCharges(7.77, QString("840"));
    ASSERT_NE(hostMethods, nullptr);
    EXPECT_EQ(hostMethods->outlet<QLabel>("total")->text(), "USD 7.77");
    tapBarButton(hostMethods, "exitButton");
    ASSERT_TRUE(hostEnded());
    EXPECT_EQ(hostResults.first().first.value("error").value<TarvelloError>().code, 1000);

    ASSERT_NO_FATAL_FAILURE(chargeFortyFiveInCash());
}

TEST_F(SaleRoadTest, AHostsChargeInDollarsPaidWhileTheMerchantTypesLeavesItsCurrency) {
    ASSERT_NE(typeOnTheKeypad({"4", "5", "0", "0"}), nullptr);
    PickPaymentMethodController* hostMethods = hostCharges(7.77, QString("840"));
    ASSERT_NE(hostMethods, nullptr);
    EXPECT_EQ(hostMethods->outlet<QLabel>("total")->text(), "USD 7.77");
    tapMethod(hostMethods, cash());
    ASSERT_TRUE(hostEnded());
    EXPECT_TRUE(hostResults.first().second);
    ASSERT_EQ(payments().size(), 1);
    EXPECT_EQ(payments().first().field("totalAmount"), "7.77");
    EXPECT_EQ(payments().first().field("currency"), "840");

    ASSERT_NO_FATAL_FAILURE(collectTheTypedSaleInCash());
    EXPECT_EQ(payments().size(), 2);
}

// The other order: the application's sale paid first, then a host's charge in dollars, then the
// application's next sale. Each shows and sends its own amount and currency.
TEST_F(SaleRoadTest, AnApplicationSaleThenAHostsChargeThenTheNextSaleEachKeepTheirOwn) {
    ASSERT_NO_FATAL_FAILURE(chargeFortyFiveInCash());
    PickPaymentMethodController* hostMethods = hostCharges(7.77, QString("840"));
    ASSERT_NE(hostMethods, nullptr);
    EXPECT_EQ(hostMethods->outlet<QLabel>("total")->text(), "USD 7.77");
    tapMethod(hostMethods, cash());
    ASSERT_TRUE(hostEnded());
    EXPECT_TRUE(hostResults.first().second);
    ASSERT_EQ(payments().size(), 2);
    EXPECT_EQ(payments().last().field("totalAmount"), "7.77");
    EXPECT_EQ(payments().last().field("currency"), "840");

    EXPECT_DOUBLE_EQ(tabBar()->sale()->total()->doubleValue(), 0);
    ASSERT_NE(typeOnTheKeypad({"4", "5", "0", "0"}), nullptr);
    ASSERT_NO_FATAL_FAILURE(collectTheTypedSaleInCash());
    EXPECT_EQ(payments().size(), 3);
}

// The payment methods a host's charge loads are its own: the application loading its list,
// after the charge's or before it, changes neither what the charge's issuer screen shows nor
// what the application's shows.
TEST_F(SaleRoadTest, AHostsChargeAndTheApplicationKeepTheirOwnMethods) {
    const QString path = SandboxServer::apiPath("/installments/getInstallments.json");
    // The host's charges are offered cash and one bank of their own.
    const SandboxReply hostList = SandboxReply::ok(
        {{"data", QVariantList{QVariantMap{{"type", "CASH"}},
                               QVariantMap{{"type", "CREDIT"},
                                           {"name", "Banco del Host"},
                                           {"shortName", "Host"},
                                           {"installmentId", 70},
                                           {"installments", QVariantMap{{"1", QVariantMap{}}}}}}}});
    const QStringList hostShown{"", "Host"};
    sandbox->scriptOnce("POST", path, hostList);
    PickPaymentMethodController* hostMethods = hostCharges(7.77);
    ASSERT_NE(hostMethods, nullptr);
    AvailableCreditCardsController* hostIssuers = openIssuersOver(hostMethods);
    ASSERT_NE(hostIssuers, nullptr);
    ASSERT_EQ(issuerTitles(hostIssuers), hostShown);

    // The merchant's payment-method screen loads the application's list.
    PickPaymentMethodController* methods = chargeOnTheKeypad({"4", "5", "0", "0"});
    ASSERT_NE(methods, nullptr);
    EXPECT_EQ(issuerTitles(hostIssuers), hostShown);
    AvailableCreditCardsController* issuers = openIssuersOver(methods);
    ASSERT_NE(issuers, nullptr);
    const QStringList applicationShown{"",
                                       "Link de pago",
                                       "Sur",
                                       "Visa Crédito",
                                       "Tarjeta Norte",
                                       "Débito Maestro",
                                       "of the South"};
    EXPECT_EQ(issuerTitles(issuers), applicationShown);

    // The host closes its charge and starts another, which loads its list anew.
    hostMethods->navigationController()->popViewControllerAnimated(false);
    step();
    tapBarButton(hostMethods, "exitButton");
    ASSERT_TRUE(hostEnded());
    sandbox->scriptOnce("POST", path, hostList);
    hostMethods = hostCharges(8.88);
    ASSERT_NE(hostMethods, nullptr);
    EXPECT_EQ(issuerTitles(issuers), applicationShown);
    EXPECT_EQ(sandbox->requestsTo(path).size(), 3);
}

// The application's sale screen coming into view while a host's card charge waits for its
// signature leaves that charge alone: the signature goes up with its sale's id and the host
// hears of the approved sale.
TEST_F(SaleRoadTest, TheSaleScreenComingIntoViewLeavesAHostsChargeOnItsSignature) {
    ASSERT_TRUE(reader->presentCardNamed("chip-signature"));
    PickPaymentMethodController* hostMethods = hostCharges(300);
    ASSERT_NE(hostMethods, nullptr);
    tapMethod(hostMethods, "Visa Crédito");
    SignatureViewController* signature = nullptr;
    ASSERT_TRUE(waitFor([&] {
        signature = qobject_cast<SignatureViewController*>(hostShown());
        return signature != nullptr;
    }));
    step();

    // Meanwhile the merchant types a line, looks at the sale and comes back to the tab bar.
    ASSERT_NE(typeOnTheKeypad({"4", "5", "0", "0"}), nullptr);
    tabBar()->cartButton()->click();
    step();
    ASSERT_NE(shown(), tabBar());
    tapBarButton(shown(), "backButton");
    ASSERT_TRUE(waitFor([&] { return shown() == tabBar(); }));
    step();
    EXPECT_DOUBLE_EQ(tabBar()->sale()->total()->doubleValue(), 45);

    sign(signature);
    ASSERT_TRUE(hostEnded());
    EXPECT_TRUE(hostResults.first().second);
    const QList<SandboxRequest> uploads =
        sandbox->requestsTo(SandboxServer::apiPath("/payments/saveSignatureImage.json"));
    ASSERT_EQ(uploads.size(), 1);
    ASSERT_EQ(sandbox.state().sales().size(), salesBefore + 1);
    EXPECT_EQ(uploads.first().field("saleId"), QString::number(sandbox.state().sales().last().id));
    EXPECT_TRUE(SignatureQueue::sharedQueue().signatures().isEmpty());
    EXPECT_DOUBLE_EQ(tabBar()->sale()->total()->doubleValue(), 45);
}

// A card sale of 300.00 on Banco Sur's "1 pago", a plan that takes 10 % off, is registered for
// 270.00: the result says what was charged, not what was typed.
TEST_F(SaleRoadTest, ACardSaleOnADiscountPlanShowsWhatWasRegistered) {
    ASSERT_TRUE(reader->presentCardNamed("chip-signature"));
    PickPaymentMethodController* methods = chargeOnTheKeypad({"3", "0", "0", "0", "0"});
    ASSERT_NE(methods, nullptr);
    tapMethod(methods, "Banco Sur");
    auto* picker = waitForScreen<InstallmentsPickerController>();
    ASSERT_NE(picker, nullptr);
    auto* plans = picker->outlet<TableView>("tableView");
    auto* first = qobject_cast<InstallmentsPickerCell*>(plans->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->installmentsDetail()->text(), "1 pago");
    plans->tapRowAtIndexPath({0, 0});
    // Once approved, the card-reading screen tells what was charged.
    auto* reading = waitForScreen<DeviceController>();
    ASSERT_NE(reading, nullptr);
    const QPointer<QLabel> header = reading->view()->findChild<QLabel*>("total");
    ASSERT_NE(header, nullptr);
    QString headerShown;
    EXPECT_TRUE(waitFor([&] {
        if (header)
            headerShown = header->text();
        return !header || headerShown == "Cobrar $ 270.00";
    }));
    EXPECT_EQ(headerShown.toStdString(), "Cobrar $ 270.00");
    auto* signature = waitForScreen<SignatureViewController>();
    ASSERT_NE(signature, nullptr);
    // The cardholder signs for what was charged.
    auto* amount = signature->view()->findChild<QLabel*>("amountLabel");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text().toStdString(), "$ 270.00");
    sign(signature);
    auto* form = waitForScreen<SendReceiptDataController>();
    ASSERT_NE(form, nullptr);
    sendReceiptTo(form, "pagos@correo.com");
    startTheNextSale();
    expectOneSale("card", "pagos@correo.com", 1);
    EXPECT_DOUBLE_EQ(sandbox.state().sales().last().amount, 270);
    EXPECT_EQ(shownResult.toStdString(), "Has cobrado $ 270.00");
}

// The merchant's session ends under a sale: what the application's main view writes or where its
// sale stands, or a host's charge sheet over the application's window, by each way a session
// ends. A screen that writes keeps it until the back end answers and shows what it registered;
// the signature goes on and waits for the next session; leaving, the merchant meets the login
// screen and its expiry notice, logs in again and sells as before.
enum class Stands {
    CashWritten,   // the application's cash sale is with the back end
    CardWritten,   // its card sale is with the back end
    Signature,     // its approved card sale above the signature limit waits for the signature
    Receipt,       // its registered sale is on the receipt form
    ShopOrder,     // the reader shop's order is with the back end
    HostSheetCash, // a host's charge sheet over the application's window writes a cash sale
    HostSheetCard, // the same sheet writes a card sale
};
enum class Ends {
    HostLogout,            // the host's logout
    HostRequest401,        // a 401 to a host's request without screens
    HostChargeLookup401,   // a 401 to the lookup of a host's charge (its plans)
    HostRefundLookup401,   // a 401 to the lookup of a host's refund (its operation)
    ApplicationRequest401, // a 401 to a request of the application's own
};

struct ClosedUnderSale {
    Stands stands;
    Ends ends;
};

const char* named(Stands stands) {
    switch (stands) {
    case Stands::CashWritten:
        return "CashWritten";
    case Stands::CardWritten:
        return "CardWritten";
    case Stands::Signature:
        return "Signature";
    case Stands::Receipt:
        return "Receipt";
    case Stands::ShopOrder:
        return "ShopOrder";
    case Stands::HostSheetCash:
        return "HostSheetCash";
    case Stands::HostSheetCard:
        return "HostSheetCard";
    }
    return "";
}
const char* named(Ends ends) {
    switch (ends) {
    case Ends::HostLogout:
        return "HostLogout";
    case Ends::HostRequest401:
        return "HostRequest401";
    case Ends::HostChargeLookup401:
        return "HostChargeLookup401";
    case Ends::HostRefundLookup401:
        return "HostRefundLookup401";
    case Ends::ApplicationRequest401:
        return "ApplicationRequest401";
    }
    return "";
}

void PrintTo(const ClosedUnderSale& c, std::ostream* out) {
    *out << named(c.stands) << " x " << named(c.ends);
}

std::vector<ClosedUnderSale> closedUnderSaleCases() {
    std::vector<ClosedUnderSale> cases;
    for (const Stands stands :
         {Stands::CashWritten, Stands::CardWritten, Stands::Signature, Stands::Receipt,
          Stands::ShopOrder, Stands::HostSheetCash, Stands::HostSheetCard})
        for (const Ends ends : {Ends::HostLogout, Ends::HostRequest401, Ends::HostChargeLookup401,
                                Ends::HostRefundLookup401, Ends::ApplicationRequest401}) {
            // One host flow runs at a time: no lookup of another while the host's sheet writes.
            const bool hostSheet =
                stands == Stands::HostSheetCash || stands == Stands::HostSheetCard;
            const bool hostLookup =
                ends == Ends::HostChargeLookup401 || ends == Ends::HostRefundLookup401;
            if (!(hostSheet && hostLookup))
                cases.push_back({stands, ends});
        }
    return cases;
}

class SessionClosedUnderASaleTest : public SaleRoadTest,
                                    public ::testing::WithParamInterface<ClosedUnderSale> {
protected:
    // The completions of the host's call that ends the session, kept past the test.
    using Completions = QList<QPair<QVariantMap, bool>>;
    const std::shared_ptr<Completions> endingCalls = std::make_shared<Completions>();

    TarvelloSDK::Completion recordEndingCall() {
        return [calls = endingCalls](const QVariantMap& result, bool success) {
            calls->append(qMakePair(result, success));
        };
    }
    // The session ends as the column says; a host's call that ends it gets 1003.
    void endTheSession(Ends ends) {
        TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
        const auto answered401 = [&](const char* path) {
            sandbox->scriptOnce("POST", SandboxServer::apiPath(QString::fromLatin1(path)),
                                SandboxReply::unauthorized());
        };
        switch (ends) {
        case Ends::HostLogout:
            sdk.logout();
            break;
        case Ends::HostRequest401:
            answered401("/batch/getPaymentMethods.json");
            sdk.retrieveBatchInformation(recordEndingCall());
            break;
        case Ends::HostChargeLookup401:
            // No widget of the host's: the sheet comes over the application's window.
            answered401("/installments/getInstallments.json");
            sdk.chargeAmount(11, nullptr, recordEndingCall());
            break;
        case Ends::HostRefundLookup401:
            answered401("/operations/getOperationInfo.json");
            sdk.refundOperationID(refunded, nullptr, recordEndingCall());
            break;
        case Ends::ApplicationRequest401: {
            // A lookup of the application's, as its buyer list sends it, the expiry left to the
            // session.
            answered401("/buyers/getBuyers.json");
            auto* lookup = new APIController(window->widget());
            lookup->getBuyersForUserId(User::instance().userId(), User::instance().token());
            break;
        }
        }
        if (ends != Ends::HostLogout && ends != Ends::ApplicationRequest401) {
            EXPECT_TRUE(waitFor([&] { return !endingCalls->isEmpty(); }));
            EXPECT_EQ(endingCalls->value(0).first.value("error").value<TarvelloError>().code, 1003);
        }
        EXPECT_TRUE(waitFor([] { return !User::instance().isLoggedIn(); }));
    }

    // The reader shop from the main menu, up to the card's plans, ready to order.
    BuyReaderPaymentsController* shopPlans() {
        tapBarButton(tabBar(), "menuButton");
        auto* menu = qobject_cast<MainMenuController*>(
            root<SlidingViewController>()->underLeftViewController());
        if (!menu) {
            ADD_FAILURE() << "no main menu";
            return nullptr;
        }
        menu->outlet<QPushButton>("shopRow")->click();
        step();
        auto* offer = waitForScreen<BuyReader>();
        if (!offer)
            return nullptr;
        offer->outlet<QPushButton>("buyNow")->click();
        auto* catalogue = waitForScreen<BuyReaderStartController>(
            [](BuyReaderStartController* screen) { return screen->readers().has_value(); });
        if (!catalogue)
            return nullptr;
        catalogue->view()->findChild<TableView*>("tableView")->tapRowAtIndexPath({0, 0});
        catalogue->view()->findChild<QPushButton*>("buyButton")->click();
        auto* data =
            waitForScreen<BuyReaderEnterDataController>(ready<BuyReaderEnterDataController>);
        if (!data)
            return nullptr;
        QWidget* v = data->view();
        for (const auto& [field, text] : {std::pair{"firstName", "Marta"},
                                          {"lastName", "Ibáñez"},
                                          {"personalId", "12345678"},
                                          {"phone", "01144445555"},
                                          {"streetName", "Mitre"},
                                          {"streetNumber", "350"},
                                          {"zipCode", "5000"}})
            typeInto(v, field, QString::fromUtf8(text));
        v->findChild<PickerView*>("statePicker")->pickRow(6, 0); // Córdoba
        typeInto(v, "city", QStringLiteral("Río Cuarto"));
        v->findChild<QPushButton*>("continueButton")->click();
        auto* shipping = waitForScreen<BuyReaderSelectShippingController>(
            ready<BuyReaderSelectShippingController>);
        if (!shipping)
            return nullptr;
        shipping->view()->findChild<QPushButton*>("continueButton")->click();
        auto* choice = waitForScreen<BuyReaderPaymentController>(ready<BuyReaderPaymentController>);
        if (!choice)
            return nullptr;
        choice->view()->findChild<QPushButton*>("cardButton")->click();
        auto* card = waitForScreen<BuyReaderWithCardController>(ready<BuyReaderWithCardController>);
        if (!card)
            return nullptr;
        typeInto(card->view(), "cardNumber", QStringLiteral("5105105105105100"));
        typeInto(card->view(), "expirationDate", QStringLiteral("1230"));
        typeInto(card->view(), "securityCode", QStringLiteral("739"));
        typeInto(card->view(), "nameOnCard", QStringLiteral("MARTA IBANEZ"));
        card->view()->findChild<QPushButton*>("continueButton")->click();
        return waitForScreen<BuyReaderPaymentsController>([](BuyReaderPaymentsController* plans) {
            return !plans->isWaitingForBackEnd() && !plans->installments().isEmpty();
        });
    }
    template <class Screen> static bool ready(Screen* screen) {
        return !screen->isWaitingForBackEnd();
    }
    // Types as a person would, a character at a time.
    static void typeInto(QWidget* in, const char* field, const QString& text) {
        auto* typed = in->findChild<TextField*>(QString::fromLatin1(field));
        ASSERT_NE(typed, nullptr) << field;
        for (const QChar c : text)
            typed->insertText(QString(c));
    }

    // The operation a host's refund looks up.
    QString refunded;
};

TEST_P(SessionClosedUnderASaleTest, WhatIsWrittenEndsByItsOutcomeThenTheLoginScreen) {
    const auto [stands, ends] = GetParam();
    if (ends == Ends::HostRefundLookup401) {
        refunded = sandbox.addApprovedCardSale();
        salesBefore = sandbox.state().sales().size();
    }
    const bool hostSheet = stands == Stands::HostSheetCash || stands == Stands::HostSheetCard;
    const bool card = stands == Stands::CardWritten || stands == Stands::Signature ||
                      stands == Stands::HostSheetCard;
    const bool signs = stands == Stands::Signature;
    if (card) {
        ASSERT_TRUE(reader->presentCardNamed(signs ? "chip-signature" : "chip-pin"));
    }
    const QString savePayment = SandboxServer::apiPath("/payments/savePayment.json");
    const QString order = SandboxServer::apiPath("/sell/setOrderData.json");
    // The rows that write: the session ends once the back end has the write, before it answers.
    const QString written = stands == Stands::ShopOrder ? order
                            : stands == Stands::Signature || stands == Stands::Receipt
                                ? QString()
                                : savePayment;
    bool endedWhileWritten = false;
    QObject whileWritten;
    if (!written.isEmpty())
        QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &whileWritten,
                         [&](const SandboxRequest& request) {
                             if (endedWhileWritten || request.path != written)
                                 return;
                             endedWhileWritten = true;
                             endTheSession(ends);
                         });

    // Where the row stands.
    if (stands == Stands::ShopOrder) {
        BuyReaderPaymentsController* plans = shopPlans();
        ASSERT_NE(plans, nullptr);
        plans->view()->findChild<QPushButton*>("continueButton")->click();
    } else if (hostSheet) {
        PickPaymentMethodController* methods = hostCharges(33, {}, true);
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, card ? QStringLiteral("Visa Crédito") : cash());
    } else {
        PickPaymentMethodController* methods = chargeOnTheKeypad(
            signs ? QStringList{"3", "0", "0", "0", "0"} : QStringList{"3", "3", "0", "0"});
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, card ? QStringLiteral("Visa Crédito") : cash());
    }
    QPointer<SignatureViewController> signature;
    if (signs) {
        ASSERT_NE(signature = waitForScreen<SignatureViewController>(), nullptr);
    } else if (stands == Stands::Receipt) {
        ASSERT_NE(waitForScreen<SendReceiptDataController>(), nullptr);
    }
    if (written.isEmpty())
        endTheSession(ends);

    // What shows: the outcome of what was written, and the way out of it.
    if (signs) {
        // The cardholder still signs; the signature waits for the merchant's next session.
        step();
        ASSERT_NE(signature, nullptr) << "the signature screen went, shown: "
                                      << (shown() ? shown()->metaObject()->className() : "nothing");
        EXPECT_EQ(shown(), signature.data());
        sign(signature);
    }
    if (stands == Stands::ShopOrder) {
        auto* done = waitForScreen<BuyReaderDoneController>();
        ASSERT_NE(done, nullptr);
        done->outlet<QPushButton>("continueButton")->click();
    } else if (hostSheet) {
        ASSERT_TRUE(hostEnded());
        ASSERT_EQ(hostResults.size(), 1);
        EXPECT_TRUE(hostResults.first().second)
            << hostResults.first().first.value("error").value<TarvelloError>().code;
        ASSERT_FALSE(sandbox.state().sales().isEmpty());
        EXPECT_EQ(hostResults.first().first.value("operationId").toLongLong(),
                  sandbox.state().sales().last().id);
    } else {
        auto* result = waitForScreen<PaymentDoneController>();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(amountShownOn(result).toStdString(),
                  signs ? "Has cobrado $ 300.00" : "Has cobrado $ 33.00");
        result->outlet<QPushButton>("continueButton")->click();
    }
    EXPECT_EQ(endedWhileWritten, !written.isEmpty());

    // The back end has it once, whole.
    const QList<SandboxSale>& sales = sandbox.state().sales();
    ASSERT_EQ(sales.size(), salesBefore + 1);
    EXPECT_EQ(sales.last().paymentMethod.toStdString(), stands == Stands::ShopOrder ? "readerOrder"
                                                        : card                      ? "card"
                                                                                    : "cash");
    EXPECT_EQ(sandbox->requestsTo(stands == Stands::ShopOrder ? order : savePayment).size(), 1);
    if (stands != Stands::ShopOrder) {
        EXPECT_DOUBLE_EQ(sales.last().amount, signs ? 300 : 33);
        EXPECT_TRUE(waitFor([&] { return sandbox.state().sales().last().status == "approved"; }));
    }
    EXPECT_TRUE(sandbox->requestsTo(SandboxServer::apiPath("/buyers/saveBuyer.json")).isEmpty());
    const QString signatureUpload = SandboxServer::apiPath("/payments/saveSignatureImage.json");
    EXPECT_TRUE(sandbox->requestsTo(signatureUpload).isEmpty());
    const QString saleId = QString::number(sales.last().id);
    if (signs) {
        // Kept for the merchant's next session.
        const QVariantList kept = SignatureQueue().signatures();
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const QVariant& entry) {
            return entry.toMap().value("saleId") == saleId &&
                   entry.toMap().value("userId") == QLatin1String("19");
        })) << QJsonDocument::fromVariant(kept).toJson().toStdString();
    }

    // The merchant meets the login screen and its notice, nothing of the sale over it.
    const QString notice = Language::textForFile("GlobalTexts", "sessionExpired");
    ASSERT_TRUE(waitFor([&] { return shownMessage() == notice; })) << shownMessage().toStdString();
    step();
    EXPECT_NE(root<LoginController>(), nullptr);
    EXPECT_EQ(window->presentedViewControllers().size(), 1); // the notice alone
    EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
    EXPECT_TRUE(tap("OK"));
    step();
    // The host heard of its call once.
    EXPECT_EQ(endingCalls->size(),
              ends == Ends::HostLogout || ends == Ends::ApplicationRequest401 ? 0 : 1);
    EXPECT_EQ(hostResults.size(), hostSheet ? 1 : 0);

    // Logged in again, the kept signature goes up and the next sale is registered as usual.
    ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
    if (signs) {
        EXPECT_TRUE(waitFor([&] { return !sandbox->requestsTo(signatureUpload).isEmpty(); }));
        const QList<SandboxRequest> uploads = sandbox->requestsTo(signatureUpload);
        ASSERT_EQ(uploads.size(), 1);
        EXPECT_EQ(uploads.first().field("saleId"), saleId);
        EXPECT_TRUE(
            waitFor([&] { return sandbox.state().sales().last().data.contains("signature"); }));
    }
    PickPaymentMethodController* methods = chargeOnTheKeypad({"5", "0", "0"});
    ASSERT_NE(methods, nullptr);
    tapMethod(methods, cash());
    ASSERT_NE(waitForScreen<SendReceiptDataController>(), nullptr);
    EXPECT_EQ(sandbox.state().sales().size(), salesBefore + 2);
}

INSTANTIATE_TEST_SUITE_P(Table, SessionClosedUnderASaleTest,
                         ::testing::ValuesIn(closedUnderSaleCases()),
                         [](const ::testing::TestParamInfo<ClosedUnderSale>& info) {
                             return std::string(named(info.param.stands)) + named(info.param.ends);
                         });

// A merchant who sells in dollars, the first of the merchant's currencies.
class DollarMerchantTest : public SaleRoadTest {
protected:
    void beforeLoggingIn() override {
        SandboxMerchant* merchant = sandbox.state().merchant(501);
        ASSERT_NE(merchant, nullptr);
        QVariantList currencies = merchant->settings.value("currencies").toList();
        ASSERT_EQ(currencies.size(), 2);
        std::swap(currencies[0], currencies[1]);
        merchant->settings.insert("currencies", currencies);
    }
    void TearDown() override {
        SaleRoadTest::TearDown();
        // The shared sale keeps the currency code in force when it was made, across sessions:
        // the next test starts in the default one.
        Sale::sharedSale().setCurrencyCode(Currency::instance()->code());
    }
};

// The cash sale kept over the host's logout shows in dollars on its payment screen and its
// result, not in the pesos the logout leaves in force.
TEST_F(DollarMerchantTest, ASaleKeptOverTheSessionsEndKeepsItsCurrency) {
    PickPaymentMethodController* methods = chargeOnTheKeypad({"3", "3", "0", "0"});
    ASSERT_NE(methods, nullptr);
    const QPointer<QLabel> total = methods->outlet<QLabel>("total");
    EXPECT_EQ(total->text(), "USD 33.00");
    const QString savePayment = SandboxServer::apiPath("/payments/savePayment.json");
    QString totalAfterTheEnd;
    QObject whileWritten;
    QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &whileWritten,
                     [&](const SandboxRequest& request) {
                         if (!totalAfterTheEnd.isEmpty() || request.path != savePayment)
                             return;
                         TarvelloSDK::sharedSDK().logout();
                         step();
                         totalAfterTheEnd = total ? total->text() : QStringLiteral("(gone)");
                     });
    tapMethod(methods, cash());
    auto* result = waitForScreen<PaymentDoneController>();
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(User::instance().isLoggedIn());
    EXPECT_EQ(totalAfterTheEnd.toStdString(), "USD 33.00");
    if (total) {
        EXPECT_EQ(total->text().toStdString(), "USD 33.00");
    }
    EXPECT_EQ(amountShownOn(result).toStdString(), "Has cobrado USD 33.00");
    EXPECT_EQ(sandbox.state().sales().size(), salesBefore + 1);
}

// The host's cash sheet over the application's window, its sale with the back end as the host
// logs out: from the completion of that sale the host charges again over the same window. The
// application's way to its login screen waits for that sheet too, so the new flow ends by its own
// session check, never dismissed under it.
TEST_F(SaleRoadTest, AHostsNextChargeFromTheCompletionIsNotTakenByTheWayToTheLogin) {
    PickPaymentMethodController* methods = hostCharges(33, {}, true);
    ASSERT_NE(methods, nullptr);
    const QString savePayment = SandboxServer::apiPath("/payments/savePayment.json");
    bool loggedOut = false;
    QObject whileWritten;
    QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &whileWritten,
                     [&](const SandboxRequest& request) {
                         if (loggedOut || request.path != savePayment)
                             return;
                         loggedOut = true;
                         TarvelloSDK::sharedSDK().logout();
                     });
    QList<QPair<int, bool>> next;
    TarvelloSDK::Completion nextCompletion = [&](const QVariantMap& result, bool success) {
        next << qMakePair(int(result.value("error").value<TarvelloError>().code), success);
    };
    tapMethod(methods, cash());
    ASSERT_TRUE(hostEnded());
    ASSERT_EQ(hostResults.size(), 1);
    EXPECT_TRUE(hostResults.first().second);
    EXPECT_TRUE(loggedOut);
    // As a host does it: the next charge from the first one's completion. Its session check is
    // still out as the first sheet goes, and then refused.
    sandbox->scriptOnce("POST", SandboxServer::apiPath("/users/isValidToken.json"),
                        SandboxReply::unauthorized().withDelay(1500));
    TarvelloSDK::sharedSDK().chargeAmountCurrency(12, std::nullopt, nullptr, nextCompletion);
    ASSERT_TRUE(waitFor([&] { return !next.isEmpty(); }));
    step();
    // Its own end, not a dismissal by the application's way to its login screen.
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next.first().first, 1003);
    const QString notice = Language::textForFile("GlobalTexts", "sessionExpired");
    ASSERT_TRUE(waitFor([&] { return shownMessage() == notice; })) << shownMessage().toStdString();
    step();
    EXPECT_NE(root<LoginController>(), nullptr);
    EXPECT_TRUE(tap("OK"));
    step();
    EXPECT_EQ(sandbox.state().sales().size(), salesBefore + 1);
}

// A sale the back end refuses once the host has logged out under it, in cash or by card: no
// result, and the merchant meets the login screen and its notice.
TEST_F(SaleRoadTest, ASaleRefusedAfterAHostsLogoutLeavesForTheLoginScreen) {
    const QString savePayment = SandboxServer::apiPath("/payments/savePayment.json");
    for (const bool card : {false, true}) {
        SCOPED_TRACE(card ? "card" : "cash");
        if (card) {
            ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
            ASSERT_TRUE(reader->presentCardNamed("chip-pin"));
        }
        PickPaymentMethodController* methods = chargeOnTheKeypad({"3", "3", "0", "0"});
        ASSERT_NE(methods, nullptr);
        sandbox->scriptOnce("POST", savePayment,
                            SandboxReply::failure(51, QStringLiteral("Fondos insuficientes")));
        bool loggedOut = false;
        QObject whileWritten;
        QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &whileWritten,
                         [&](const SandboxRequest& request) {
                             if (loggedOut || request.path != savePayment)
                                 return;
                             loggedOut = true;
                             TarvelloSDK::sharedSDK().logout();
                         });
        tapMethod(methods, card ? QStringLiteral("Visa Crédito") : cash());
        const QString notice = Language::textForFile("GlobalTexts", "sessionExpired");
        ASSERT_TRUE(waitFor([&] { return shownMessage() == notice; }))
            << shownMessage().toStdString();
        step();
        EXPECT_TRUE(loggedOut);
        EXPECT_NE(root<LoginController>(), nullptr);
        EXPECT_EQ(sandbox.state().sales().size(), salesBefore);
        EXPECT_TRUE(tap("OK"));
        step();
    }
}

} // namespace
