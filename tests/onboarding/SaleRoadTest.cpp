#include "SaleRoadFixture.h"

using namespace onboardingtest;

namespace {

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

} // namespace
