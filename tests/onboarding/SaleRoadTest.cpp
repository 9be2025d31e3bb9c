#include "OnboardingFixture.h"

#include "api/SignatureQueue.h"
#include "catalog/InputTabBarViewController.h"
#include "model/values/Amount.h"
#include "onboarding/LoginController.h"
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
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "reader/simulated/CardProfile.h"
#include "reader/simulated/SimulatedReader.h"
#include "support/MouseStroke.h"
#include "support/PaymentMethodRows.h"
#include "support/Printers.h"
#include "support/WindowClose.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QWindow>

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
    template <class Screen> Screen* waitForScreen() {
        Screen* screen = nullptr;
        const bool seen = waitFor([&] {
            // The reader's and the back end's refusals would show here; none is expected.
            if (auto* alert = qobject_cast<SystemAlert*>(shown()))
                ADD_FAILURE() << "alert: " << alert->message().toStdString();
            screen = qobject_cast<Screen*>(shown());
            return screen != nullptr;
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
            ADD_FAILURE() << "no method " << title.toStdString();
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
    // payment-method screen once its methods show.
    PickPaymentMethodController* hostCharges(double amount,
                                             const std::optional<QString>& currency = {}) {
        host.resize(320, 568);
        host.show();
        hostWindow = Window::forWidget(&host);
        TarvelloSDK::sharedSDK().chargeAmountCurrency(
            amount, currency, &host, [this](const QVariantMap& result, bool success) {
                hostResults << qMakePair(result, success);
            });
        PickPaymentMethodController* methods = nullptr;
        if (!waitFor([&] {
                methods = qobject_cast<PickPaymentMethodController*>(hostShown());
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

// The merchant's session closes under a sale of the application from a host in the same process:
// the host logs out, or its request without screens is refused as from an expired session. A
// screen that writes the sale keeps it until the back end answers, and the result shows what the
// back end registered (the signature and receipt steps need the session); leaving it, the
// merchant meets the login screen and its expiry notice, logs in again and sells as before.
enum class SaleStep { CashWritten, CardWritten, Signature, Receipt };
enum class HostEnd { Logout, Expired401 };

struct ClosedUnderSale {
    const char* name;
    SaleStep step;
    HostEnd end;
};

class SessionClosedUnderASaleTest : public SaleRoadTest,
                                    public ::testing::WithParamInterface<ClosedUnderSale> {
protected:
    // The host ends the session: its logout, or its batch lookup answered 401, whose completion
    // gets 1003.
    void hostEndsTheSession(HostEnd end) {
        if (end == HostEnd::Logout) {
            TarvelloSDK::sharedSDK().logout();
        } else {
            sandbox->scriptOnce("POST", SandboxServer::apiPath("/batch/getPaymentMethods.json"),
                                SandboxReply::unauthorized());
            const auto code = std::make_shared<qint64>(0);
            TarvelloSDK::sharedSDK().retrieveBatchInformation(
                [code](const QVariantMap& result, bool) {
                    *code = result.value("error").value<TarvelloError>().code;
                });
            EXPECT_TRUE(waitFor([&] { return *code != 0; }));
            EXPECT_EQ(*code, 1003);
        }
        EXPECT_FALSE(User::instance().isLoggedIn());
    }
};

TEST_P(SessionClosedUnderASaleTest, TheResultShowsTheRegisteredSaleThenTheLoginScreen) {
    const ClosedUnderSale& c = GetParam();
    const bool card = c.step == SaleStep::CardWritten || c.step == SaleStep::Signature;
    const bool signs = c.step == SaleStep::Signature;
    if (card) {
        ASSERT_TRUE(reader->presentCardNamed(signs ? "chip-signature" : "chip-pin"));
    }
    PickPaymentMethodController* methods = chargeOnTheKeypad(
        signs ? QStringList{"3", "0", "0", "0", "0"} : QStringList{"3", "3", "0", "0"});
    ASSERT_NE(methods, nullptr);
    // The written rows: the host ends the session once the back end has the sale, before it
    // answers.
    const bool written = c.step == SaleStep::CashWritten || c.step == SaleStep::CardWritten;
    bool endedWhileWritten = false;
    QObject whileWritten;
    if (written)
        QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &whileWritten,
                         [&](const SandboxRequest& request) {
                             if (endedWhileWritten ||
                                 request.path !=
                                     SandboxServer::apiPath("/payments/savePayment.json"))
                                 return;
                             endedWhileWritten = true;
                             hostEndsTheSession(c.end);
                         });
    tapMethod(methods, card ? QStringLiteral("Visa Crédito") : cash());
    if (signs) {
        ASSERT_NE(waitForScreen<SignatureViewController>(), nullptr);
    } else if (c.step == SaleStep::Receipt) {
        ASSERT_NE(waitForScreen<SendReceiptDataController>(), nullptr);
    }
    if (!written)
        hostEndsTheSession(c.end);

    auto* result = waitForScreen<PaymentDoneController>();
    EXPECT_EQ(endedWhileWritten, written);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(amountShownOn(result).toStdString(),
              signs ? "Has cobrado $ 300.00" : "Has cobrado $ 33.00");
    // The back end has the sale once, whole.
    const QList<SandboxSale>& sales = sandbox.state().sales();
    ASSERT_EQ(sales.size(), salesBefore + 1);
    EXPECT_DOUBLE_EQ(sales.last().amount, signs ? 300 : 33);
    EXPECT_EQ(sales.last().paymentMethod, card ? "card" : "cash");
    EXPECT_TRUE(waitFor([&] { return sandbox.state().sales().last().status == "approved"; }));
    EXPECT_EQ(payments().size(), 1);
    EXPECT_TRUE(sandbox->requestsTo(SandboxServer::apiPath("/buyers/saveBuyer.json")).isEmpty());

    // Leaving the result, the merchant meets the login screen and its notice.
    result->outlet<QPushButton>("continueButton")->click();
    const QString notice = Language::textForFile("GlobalTexts", "sessionExpired");
    ASSERT_TRUE(waitFor([&] { return shownMessage() == notice; }));
    step();
    EXPECT_NE(root<LoginController>(), nullptr);
    EXPECT_TRUE(tap("OK"));
    step();

    // Logged in again, the next sale is registered as usual.
    ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
    methods = chargeOnTheKeypad({"5", "0", "0"});
    ASSERT_NE(methods, nullptr);
    tapMethod(methods, cash());
    ASSERT_NE(waitForScreen<SendReceiptDataController>(), nullptr);
    EXPECT_EQ(sandbox.state().sales().size(), salesBefore + 2);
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

INSTANTIATE_TEST_SUITE_P(
    Steps, SessionClosedUnderASaleTest,
    ::testing::Values(
        ClosedUnderSale{"CashWrittenHostLogout", SaleStep::CashWritten, HostEnd::Logout},
        ClosedUnderSale{"CashWrittenHostRequest401", SaleStep::CashWritten, HostEnd::Expired401},
        ClosedUnderSale{"CardWrittenHostLogout", SaleStep::CardWritten, HostEnd::Logout},
        ClosedUnderSale{"CardWrittenHostRequest401", SaleStep::CardWritten, HostEnd::Expired401},
        ClosedUnderSale{"SignatureHostLogout", SaleStep::Signature, HostEnd::Logout},
        ClosedUnderSale{"SignatureHostRequest401", SaleStep::Signature, HostEnd::Expired401},
        ClosedUnderSale{"ReceiptHostLogout", SaleStep::Receipt, HostEnd::Logout},
        ClosedUnderSale{"ReceiptHostRequest401", SaleStep::Receipt, HostEnd::Expired401}),
    [](const ::testing::TestParamInfo<ClosedUnderSale>& info) { return info.param.name; });

} // namespace
