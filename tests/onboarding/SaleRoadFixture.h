#pragma once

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
#include "platform/ui/PresentationBackdrop.h"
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
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>
#include <QWindow>
#include <algorithm>

namespace onboardingtest {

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
        QPointer<SystemAlert> told;
        const bool seen = waitFor([&] {
            // The reader's and the back end's refusals would show here; none is expected.
            if (auto* alert = qobject_cast<SystemAlert*>(shown()); alert && alert != told) {
                told = alert;
                ADD_FAILURE() << "alert: " << alert->message().toStdString();
            }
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
    // The host logs out as the back end receives the first request to that path, before it
    // answers; then runs right after. The watch lasts as long as the object returned.
    std::unique_ptr<QObject> logOutOnRequest(const QString& path, std::function<void()> then = {}) {
        auto watch = std::make_unique<QObject>();
        auto done = std::make_shared<bool>(false);
        QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, watch.get(),
                         [path, then, done](const SandboxRequest& request) {
                             if (*done || request.path != path)
                                 return;
                             *done = true;
                             TarvelloSDK::sharedSDK().logout();
                             if (then)
                                 then();
                         });
        return watch;
    }
    // The window as the merchant sees it: its sheets and alerts drawn over it where they stand.
    void shoot(const char* file) { shootWindow(window, screenshotPath(file)); }
    // The window given, pictured so into the path.
    static void shootWindow(Window* shown, const QString& path) {
        ASSERT_NE(shown, nullptr);
        QCoreApplication::processEvents();
        // A message box's picture of what lies below it follows that in real time, at its pace:
        // for the picture taken now, it is made again from what shows below now.
        for (ViewController* screen : shown->presentedViewControllers())
            if (QWidget* sheet = shown->presentationContainer(screen))
                for (auto* backdrop : sheet->findChildren<PresentationBackdrop*>(
                         QString(), Qt::FindDirectChildrenOnly))
                    backdrop->refresh();
        QCoreApplication::processEvents();
        QWidget* base = shown->widget();
        QImage picture = base->grab().toImage();
        QPainter painter(&picture);
        for (ViewController* screen : shown->presentedViewControllers())
            if (QWidget* sheet = shown->presentationContainer(screen); sheet && sheet->isVisible())
                painter.drawPixmap(base->mapFromGlobal(sheet->mapToGlobal(QPoint(0, 0))),
                                   sheet->grab());
        painter.end();
        EXPECT_TRUE(picture.save(path)) << path.toStdString();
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
                if (const std::function<void()> hook = std::exchange(hostResultsHook, {}))
                    hook();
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
    // Runs once from the host's next completion, as a host's own code would.
    std::function<void()> hostResultsHook;
    // The amount the last result screen showed, as read.
    QString shownResult;
    QWidget host;
    Window* hostWindow = nullptr;
};

} // namespace onboardingtest
