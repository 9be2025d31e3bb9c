#include "ShopFixture.h"
#include "login/LoginHelper.h"
#include "payment/card_reading/DeviceController.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/View.h"
#include "sandbox/routes/ShopRoutes.h"
#include "shop/BuyReaderDoneController.h"
#include "shop/BuyReaderEnterDataController.h"
#include "shop/BuyReaderSelectAmountController.h"
#include "shop/BuyReaderStartController.h"
#include "shop/payment/BuyReaderEnterCVVController.h"
#include "shop/payment/BuyReaderPaymentsController.h"
#include "shop/payment/BuyReaderTermsController.h"
#include "shop/payment/BuyReaderWithCardController.h"
#include "shop/payment/BuyReaderWithWalletController.h"
#include "shop/shipping/BuyReaderAddAddressController.h"
#include "shop/shipping/BuyReaderSelectShippingController.h"
#include "ui_kit/UIKitSupport.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <functional>

using namespace shoptest;

namespace {

// The card-reading screen another area provides.
class CardReadingStandIn : public ViewController {};

// A card-reading screen that counts the sales it is sent and whether the shop still covered it.
class SaleCountingDevice : public DeviceController {
public:
    // Counts each sale and notes whether its navigation controller still had a screen presented
    // over it at that moment, which the pad test expects not to be the case.
    void processSale() override {
        ++sales;
        coveredAtSale = navigationController() && navigationController()->presentedViewController();
    }
    int sales = 0;
    bool coveredAtSale = false;
};

class ShopScreenTest : public ShopTest {
protected:
    // A shop screen pushed on a navigation stack presented over the host, with a record.
    template <class Screen> Screen* pushed(const char* identifier, const Purchase& record) {
        auto* screen = qobject_cast<Screen*>(
            Storyboard::instantiate(QStringLiteral("BuyReader"), QLatin1String(identifier)));
        screen->setPurchase(record);
        // A plain root under the screen leaves a screen to return to, so tests that expect the
        // shop to go back can check that the screen is no longer on top.
        auto* below = new ViewController();
        shop = new NavigationController(below);
        host->presentViewController(shop, false);
        shop->pushViewController(screen, false);
        settle();
        return screen;
    }
    static Purchase recordWithBilling(const QString& state) {
        auto record = std::make_shared<PurchaseRecord>();
        // A total of 1000 with a billing address in the given province, its floor and city empty.
        record->insert("total", 1000.0);
        record->insert("billingAddress", QVariantMap{{"streetName", "Mitre"},
                                                     {"streetNumber", "350"},
                                                     {"floor", ""},
                                                     {"zipCode", "1000"},
                                                     {"state", state},
                                                     {"city", ""}});
        return record;
    }
    // A record with all an order needs: buyer, a branch pick-up, one reader and the payment.
    static Purchase recordReadyToOrder(const QVariantMap& payment) {
        auto record = recordWithBilling("CABA");
        QVariantMap billing = record->map("billingAddress");
        billing.insert("firstName", "Ana");
        billing.insert("lastName", "Pérez");
        billing.insert("phone", "1144445555");
        // The document is grouped with commas, the form in which the screens store it.
        billing.insert("document", "1,234");
        record->insert("billingAddress", billing);
        record->insert("payment", payment);
        record->insert("shipping", QVariantMap{{"method", "pickUp"}, {"pickUpId", 7001}});
        record->insert("items",
                       QVariantList{QVariantMap{{"item", QVariantMap{{"id", 1}}}, {"amount", 1}}});
        return record;
    }
};

TEST_F(ShopScreenTest, HandOverFromTheOfferAndTheDoneScreen) {
    // These five cases combine how the offer was reached, whether a card-reading screen is
    // registered, and how the offer ends. Only a sale-button entry with a registered screen hands
    // over to it.
    const struct {
        const char* what;
        bool fromSaleButton;
        bool standIn; // a card-reading screen exists
        bool bought;  // already bought instead of skip
    } cases[] = {
        {"skip, no sale button", false, true, false},
        {"skip, sale button, phone", true, true, false},
        {"bought, sale button, phone", true, true, true},
        {"bought, no sale button", false, true, true},
        {"skip, sale button, no card-reading screen", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag is removed first, so each case shows whether its own ending set it.
        UserDefaults::standardUserDefaults().removeObjectForKey("readerPurchased");
        if (c.standIn)
            Storyboard::registerViewController("Payment", "Device",
                                               [] { return new CardReadingStandIn(); });
        auto* below = new ViewController();
        BuyReader* offer = presentOffer(c.fromSaleButton);
        // A plain screen under the offer shows that the hand-over keeps what was below and
        // replaces only the shop's part.
        shop->setViewControllers({below, offer}, false);
        settle();
        if (c.bought)
            offer->readerBought();
        else
            offer->close();
        settle();
        // readerBought sets the flag, and close leaves it unset.
        EXPECT_EQ(UserDefaults::standardUserDefaults().boolForKey("readerPurchased"), c.bought);
        // Only then does the stack end with the screen below and the card-reading one; the other
        // cases leave the host topmost, with the shop dismissed.
        const bool pushed = c.fromSaleButton && c.standIn;
        if (pushed) {
            ASSERT_TRUE(shop);
            ASSERT_EQ(shop->viewControllers().size(), 2);
            EXPECT_EQ(shop->viewControllers().at(0), below);
            EXPECT_TRUE(dynamic_cast<CardReadingStandIn*>(shop->viewControllers().at(1)));
        } else {
            EXPECT_EQ(topmost(), host.data());
        }
        // Only a stack that is still presented is dismissed, since the cases that close the shop
        // have already done so.
        if (shop && shop->presentingViewController())
            shop->dismissViewControllerAnimated(false);
        settle();
        // Removing the registration keeps it from reaching the last case, which expects no
        // card-reading screen.
        Storyboard::removeViewController("Payment", "Device");
    }
}

TEST_F(ShopScreenTest, DoneScreenDropsTheShopBelowTheCardReadingScreen) {
    Storyboard::registerViewController("Payment", "Device",
                                       [] { return new CardReadingStandIn(); });
    auto record = std::make_shared<PurchaseRecord>();
    record->insert("fromSaleButton", true);
    auto* previous = new ViewController();
    auto* offer = qobject_cast<BuyReader*>(Storyboard::instantiate(ShopScreens::buyReader));
    auto* catalogue = new BuyReaderStartController();
    auto* done = new BuyReaderDoneController();
    done->setPurchase(record);
    shop = new NavigationController(previous);
    shop->setViewControllers({previous, offer, catalogue, done}, false);
    host->presentViewController(shop, false);
    settle();
    screenshot("13-done-from-sale-button");
    // The stack holds previous, offer, catalogue and done, with a record marked as coming from the
    // sale button; done() then leaves only the first screen and pushes the card-reading one after
    // it.
    done->done();
    settle();
    ASSERT_EQ(shop->viewControllers().size(), 2);
    EXPECT_EQ(shop->viewControllers().at(0), previous);
    EXPECT_TRUE(dynamic_cast<CardReadingStandIn*>(shop->viewControllers().at(1)));
    Storyboard::removeViewController("Payment", "Device");
}

TEST_F(ShopScreenTest, CatalogueRefusalPopsAndBuyingNothingIsRefused) {
    // Only the first catalogue request fails; the second buyReader call gets the sandbox's normal
    // answer.
    sandbox->scriptOnce("POST", "/developers/api/sell/getFrontData.json",
                        SandboxReply::failure(500, "Error"));
    BuyReader* offer = presentOffer(false);
    offer->buyReader();
    settle();
    // The failed load shows the connection error and leaves the offer on top, with the catalogue
    // gone.
    ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->message(), ShopLook::connError());
    settle();
    EXPECT_TRUE(top<BuyReader>());
    shownAlert()->tapButtonWithTitle("OK");
    settle();

    offer->buyReader();
    settle();
    auto* catalogue = top<BuyReaderStartController>();
    ASSERT_TRUE(catalogue);
    // readers() has a value once the catalogue has loaded, so buy() runs with nothing chosen and
    // is refused.
    ASSERT_TRUE(waitUntil([&] { return catalogue->readers().has_value(); }));
    catalogue->buy();
    settle();
    ASSERT_TRUE(shownAlert());
    EXPECT_EQ(shownAlert()->message(), "Selecciona algún lector para continuar");
    shownAlert()->tapButtonWithTitle("OK");
    settle();
    // The check button and the quantity: 0 deselects and hides buy.
    catalogue->selectDeviceIndex(1);
    EXPECT_TRUE(catalogue->isRowSelected(1));
    // The first argument is the quantity and the second the reader's row, as the later test's
    // amounts {2, 1} show; a quantity of 0 deselects row 1.
    catalogue->setAmountForDeviceIndex(0, 1);
    EXPECT_FALSE(catalogue->isRowSelected(1));
    EXPECT_TRUE(catalogue->view()->findChild<QPushButton*>("buyButton")->isHidden());
    // Back from a later step: no new request.
    catalogue->viewWillAppear(false);
    // Calling viewWillAppear again, as a pop back to the catalogue would, sends no request: the
    // count stays at two, the failed request and the successful one.
    EXPECT_EQ(sandbox->requestsTo("/developers/api/sell/getFrontData.json").size(), 2);
}

TEST_F(ShopScreenTest, BuyerDataIsRestoredAndALogoutClearsIt) {
    // The buyer's last data is held by the class, outside any one screen, so it is cleared first
    // to start from an empty form.
    BuyReaderEnterDataController::lastData().reset();
    auto* form = pushed<BuyReaderEnterDataController>("BuyReaderEnterDataController",
                                                      std::make_shared<PurchaseRecord>());
    QWidget* v = form->view();
    EXPECT_EQ(v->findChild<QPushButton*>("stateButton")->text(), "Seleccionar provincia");
    EXPECT_TRUE(v->findChild<QWidget*>("cityRow")->isHidden());
    type(v->findChild<TextField*>("firstName"), "Ana");
    auto* document = v->findChild<TextField*>("personalId");
    // Typed one key at a time, the digits stop at eight; inserted at once, the same nine digits
    // are kept and grouped.
    type(document, "123456789"); // a ninth digit is refused
    EXPECT_EQ(document->text(), "12,345,678");
    document->clear();
    document->insertText("123456789"); // pasted at once
    EXPECT_EQ(document->text(), "123,456,789");
    // Row 1 of the province picker is CABA, which asks for no city, so the city row stays hidden.
    v->findChild<PickerView*>("statePicker")->pickRow(1, 0); // CABA: no city
    EXPECT_TRUE(v->findChild<QWidget*>("cityRow")->isHidden());
    // Popping the form is what stores its data into lastData.
    shop->popViewControllerAnimated(false);
    settle();
    ASSERT_TRUE(BuyReaderEnterDataController::lastData().has_value());
    EXPECT_EQ(BuyReaderEnterDataController::lastData()->value("firstName"), "Ana");

    form = qobject_cast<BuyReaderEnterDataController*>(Storyboard::instantiate(
        QStringLiteral("BuyReader"), QStringLiteral("BuyReaderEnterDataController")));
    shop->pushViewController(form, false);
    settle();
    // A new form fills itself from lastData, the province button included.
    EXPECT_EQ(form->view()->findChild<TextField*>("firstName")->text(), "Ana");
    EXPECT_EQ(form->view()->findChild<QPushButton*>("stateButton")->text(), "CABA");
    shop->popViewControllerAnimated(false);
    settle();

    // Logging out empties the kept data.
    LoginHelper().logout();
    EXPECT_FALSE(BuyReaderEnterDataController::lastData().has_value());
}

TEST_F(ShopScreenTest, PickUpWithNoBranchCannotGoOnAndAFailedSearchPops) {
    // For Tierra del Fuego the sandbox's branch search returns no branches, so the pick-up tab
    // gets an empty list.
    auto* shipping = pushed<BuyReaderSelectShippingController>(
        "BuyReaderSelectShippingController", recordWithBilling("Tierra del Fuego"));
    // Tab 1 is pick-up; switching to it loads the branches of the billing province.
    shipping->view()->findChild<QTabBar*>("tabs")->setCurrentIndex(1);
    // pickUpLocationsInState has a value once the branch search has answered, whether or not it
    // found any branches.
    ASSERT_TRUE(waitUntil([&] { return shipping->pickUpLocationsInState().has_value(); }));
    settle();
    EXPECT_TRUE(shipping->pickUpLocationsInState()->isEmpty());
    auto* go = shipping->view()->findChild<QPushButton*>("continueButton");
    EXPECT_FALSE(go->isEnabled());
    // With no branch, goToNext neither moves on nor writes a shipping entry into the record.
    shipping->goToNext();
    settle();
    EXPECT_EQ(top<BuyReaderSelectShippingController>(), shipping);
    EXPECT_FALSE(shipping->purchase()->contains("shipping"));
    screenshot("14-shipping-no-branch");

    // A status of ERROR from the branch search counts as failure: an alert shows and the shipping
    // screen leaves the top.
    sandbox->scriptOnce("POST", "/developers/api/sell/veloxaConsultarSucursales.json",
                        SandboxReply::json(QVariantMap{{"status", "ERROR"}}));
    shipping->loadLocations();
    ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
    settle();
    EXPECT_NE(top<BuyReaderSelectShippingController>(), shipping);
}

TEST_F(ShopScreenTest, AnotherAddressIsStoredOnlyWhenComplete) {
    auto* shipping = pushed<BuyReaderSelectShippingController>("BuyReaderSelectShippingController",
                                                               recordWithBilling("CABA"));
    // addAddress presents its own navigation stack with the address form, which is why the form is
    // found through the topmost controller.
    shipping->addAddress();
    settle();
    auto* nav = qobject_cast<NavigationController*>(topmost());
    ASSERT_TRUE(nav);
    auto* form = qobject_cast<BuyReaderAddAddressController*>(nav->topViewController());
    ASSERT_TRUE(form);
    QWidget* v = form->view();
    type(v->findChild<TextField*>("streetName"), "Mitre");
    type(v->findChild<TextField*>("streetNumber"), "350");
    type(v->findChild<TextField*>("zipCode"), "5000");
    type(v->findChild<TextField*>("city"), "Río Cuarto");
    // Return from the last field without a province stores nothing and leaves the form unable to
    // add.
    form->textFieldShouldReturn(v->findChild<TextField*>("city")); // Return without a province
    settle();
    EXPECT_FALSE(shipping->purchase()->contains("shippingAddress"));
    EXPECT_FALSE(form->canAdd());
    // Row 6 of the province picker is Córdoba; choosing it keeps the city already typed.
    v->findChild<PickerView*>("statePicker")->pickRow(6, 0); // Córdoba; the city stays
    EXPECT_EQ(v->findChild<QPushButton*>("stateButton")->text(), "Córdoba");
    EXPECT_TRUE(form->canAdd());
    screenshot("15-other-address");
    // With every part filled, Return from the city stores the address into the record as
    // shippingAddress.
    form->textFieldShouldReturn(v->findChild<TextField*>("city"));
    settle();
    const QVariantMap stored = shipping->purchase()->map("shippingAddress");
    EXPECT_EQ(stored.value("state"), "Córdoba");
    EXPECT_EQ(stored.value("city"), "Río Cuarto");
    // goToNext copies the stored address into the shipping entry's address.
    shipping->goToNext();
    settle();
    EXPECT_EQ(shipping->purchase()->map("shipping").value("address").toMap().value("state"),
              "Córdoba");
}

TEST_F(ShopScreenTest, PlansAndOrderFailures) {
    auto record = recordReadyToOrder(
        {{"method", "wallet"}, {"walletId", "w-1"}, {"cardNumber", "4509953566233704"}});

    // An answer without plans is a failed plans request: alert and back.
    sandbox->scriptOnce("POST", "/developers/api/installments/getInstallments.json",
                        SandboxReply::ok({{"data", QVariantList()}}));
    auto* plans = pushed<BuyReaderPaymentsController>("BuyReaderPaymentsController", record);
    ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
    settle();
    EXPECT_NE(top<BuyReaderPaymentsController>(), plans);
    shownAlert()->tapButtonWithTitle("OK");
    settle();

    // A refused order keeps the screen and shows the back end's message.
    sandbox->scriptOnce("POST", "/developers/api/sell/setOrderData.json",
                        SandboxReply::failure(402, "La tarjeta fue rechazada"));
    plans = qobject_cast<BuyReaderPaymentsController*>(Storyboard::instantiate(
        QStringLiteral("BuyReader"), QStringLiteral("BuyReaderPaymentsController")));
    // The second screen shares the record with the first and is pushed on the same stack, this
    // time under the sandbox's normal four plans.
    plans->setPurchase(record);
    shop->pushViewController(plans, false);
    ASSERT_TRUE(waitUntil([&] { return plans->installments().size() == 4; }));
    ASSERT_TRUE(waitForOverlayGone(plans));
    // goToNext orders with the first plan, which is chosen without a tap; the scripted 402 refusal
    // shows its message and keeps the plans screen.
    plans->goToNext();
    ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
    settle();
    EXPECT_EQ(shownAlert()->message(), "La tarjeta fue rechazada");
    EXPECT_EQ(top<BuyReaderPaymentsController>(), plans);
    // The first plan's count and promotion were written into the record before the order went out,
    // and the refusal leaves them there.
    EXPECT_EQ(record->value("payments"), "1");
    EXPECT_EQ(record->value("promotionId"), "p-1");
}

TEST_F(ShopScreenTest, WalletWithoutCardsOrWithARefusalGoesBack) {
    // Each reply ends the wallet step with an alert and a pop. An entry with a cc but no uid
    // counts as no usable card, and an ERROR status without a message falls back to the connection
    // text.
    const struct {
        const char* what;
        SandboxReply reply;
        const char* message; // start of the alert text
    } cases[] = {
        {"no cards",
         SandboxReply::json(QVariantMap{{"status", "OK"}, {"payments", QVariantList()}}),
         "No tenés ninguna tarjeta asociada."},
        {"no usable card",
         SandboxReply::json(QVariantMap{{"status", "OK"},
                                        {"payments", QVariantList{QVariantMap{{"cc", "4111"}}}}}),
         "No tenés ninguna tarjeta asociada."},
        {"refusal without message", SandboxReply::json(QVariantMap{{"status", "ERROR"}}),
         "Hubo un problema con la conexión"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sandbox->scriptOnce("POST", "/developers/api/sell/getBilleteraCards.json", c.reply);
        auto* wallet = pushed<BuyReaderWithWalletController>("BuyReaderWithWalletController",
                                                             recordWithBilling("CABA"));
        ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
        settle();
        // Only the opening of each alert's text is compared.
        EXPECT_TRUE(shownAlert()->message().startsWith(QString::fromUtf8(c.message)));
        EXPECT_NE(top<BuyReaderWithWalletController>(), wallet);
        shownAlert()->tapButtonWithTitle("OK");
        // The whole shop stack is dismissed, so the next case's pushed() starts again over the
        // host.
        shop->dismissViewControllerAnimated(false);
        settle();
    }
}

// A back end that sends full card numbers: the list and the security-code screen still show
// no more than the last four digits.
TEST_F(ShopScreenTest, WalletShowsOnlyTheLastFourDigitsOfAFullNumber) {
    const QString full = QStringLiteral("4509953566233704");
    // The reply sends the whole number as cc, on a card that requires a code.
    sandbox->scriptOnce("POST", "/developers/api/sell/getBilleteraCards.json",
                        SandboxReply::json(QVariantMap{
                            {"status", "OK"},
                            {"payments", QVariantList{QVariantMap{{"cc", full},
                                                                  {"issuer", "Visa"},
                                                                  {"expire", "122026"},
                                                                  {"uid", "w-1"},
                                                                  {"cvvRequired", true}}}}}));
    auto* wallet = pushed<BuyReaderWithWalletController>("BuyReaderWithWalletController",
                                                         recordWithBilling("CABA"));
    ASSERT_TRUE(waitUntil([&] { return wallet->cards().has_value(); }));
    settle();
    auto* row = wallet->view()->findChild<QWidget*>("Cell0");
    ASSERT_TRUE(row);
    // The title shows only the last four digits behind stars, and the last-numbers label shows
    // those four alone.
    EXPECT_EQ(row->findChild<QLabel*>("titleLabel")->text(), "************3704");
    EXPECT_EQ(row->findChild<QLabel*>("lastNumbersLabel")->text(), "3704");
    // Returns the first label whose text holds the number's first or last eight digits, with its
    // name, or an empty string; the last eight reach past the four that may be shown.
    auto showsMore = [&](QWidget* view) {
        for (const QLabel* label : view->findChildren<QLabel*>())
            if (label->text().contains("45099535") || label->text().contains("66233704"))
                return label->objectName() + ": " + label->text();
        return QString();
    };
    EXPECT_EQ(showsMore(wallet->view()), "");

    // Continuing with the only card, whose code is required, presents the security-code screen.
    wallet->view()->findChild<QPushButton*>("continueButton")->click();
    settle();
    auto* code = qobject_cast<BuyReaderEnterCVVController*>(topmost());
    ASSERT_TRUE(code);
    EXPECT_TRUE(code->view()->findChild<QLabel*>("subtitleLabel")->text().endsWith("*3704"));
    EXPECT_EQ(showsMore(code->view()), "");
}

TEST_F(ShopScreenTest, AnExpiredSessionClosesTheShop) {
    // An unauthorised reply to the wallet's card request ends the session.
    sandbox->scriptOnce("POST", "/developers/api/sell/getBilleteraCards.json",
                        SandboxReply::unauthorized());
    // The closed shop deletes its screens.
    QPointer<BuyReaderWithWalletController> wallet = pushed<BuyReaderWithWalletController>(
        "BuyReaderWithWalletController", recordWithBilling("CABA"));
    // The session's end shows as an empty token; the shop's dismissal follows once events settle.
    ASSERT_TRUE(waitUntil([&] { return User::instance().token().isEmpty(); }));
    settle();
    // The pointer is null once the screen has been deleted; either way, no activity indicator may
    // still be showing.
    EXPECT_FALSE(wallet && wallet->isDisplayingActivityIndicator());
    EXPECT_EQ(topmost(), host.data());
}

TEST_F(ShopScreenTest, PadHandOverSendsTheSaleOnceTheShopIsGoneAndOnlyToACardReadingScreen) {
    // The pad idiom holds for every case; the cases differ in what lies under the shop and how the
    // shop ends.
    Device::current().setIdiom(Device::Idiom::Pad);
    const struct {
        const char* what;
        bool cardReadingBelow;
        int ending;    // 0 already bought, 1 skip, 2 the done screen
        bool sideMenu; // the stack is the centre of the side-menu container, as in the application
    } cases[] = {
        {"bought over the card-reading screen", true, 0, false},
        {"skip over the card-reading screen", true, 1, false},
        {"done over the card-reading screen", true, 2, false},
        {"bought over another screen", false, 0, false},
        {"done over another screen", false, 2, false},
        {"skip over the side menu's card-reading screen", true, 1, true},
        {"done over the side menu's card-reading screen", true, 2, true},
        {"done over the side menu's other screen", false, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* device = c.cardReadingBelow ? new SaleCountingDevice() : nullptr;
        // The base stack's root is the counting device or a plain screen.
        ViewController* base = new NavigationController(device ? device : new ViewController());
        if (c.sideMenu) {
            // In side-menu cases the stack becomes the top of a sliding container with a plain
            // left screen, and the shop is presented over the container.
            auto* container = new SlidingViewController();
            container->setUnderLeftViewController(new ViewController());
            container->setTopViewController(base);
            base = container;
        }
        host->presentViewController(base, false);
        settle();
        auto* offer = qobject_cast<BuyReader*>(Storyboard::instantiate(ShopScreens::buyReader));
        // Marking the offer as reached from the sale button is what asks for the hand-over.
        offer->setFromSaleButton(true);
        shop = new NavigationController(offer);
        base->presentViewController(shop, false);
        settle();
        if (c.ending == 0) {
            offer->readerBought();
        } else if (c.ending == 1) {
            offer->close();
        } else {
            // The done ending gets a record marked as coming from the sale button, as in the
            // done-screen test above.
            auto record = std::make_shared<PurchaseRecord>();
            record->insert("fromSaleButton", true);
            auto* done = new BuyReaderDoneController();
            done->setPurchase(record);
            shop->pushViewController(done, false);
            settle();
            done->done();
        }
        settle();
        // Every ending must leave nothing presented over the base.
        EXPECT_EQ(base->presentedViewController(), nullptr);
        // Where a device is below, it gets exactly one sale, and only after the shop is gone.
        if (device) {
            EXPECT_EQ(device->sales, 1);
            EXPECT_FALSE(device->coveredAtSale);
        }
        // Dismissing from the host removes the base too, so the next case builds its own.
        host->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(ShopScreenTest, TermsLinksOpenTheTermsPageWhoseLinksGoOutside) {
    for (const char* screenName :
         {"BuyReaderWithCardController", "BuyReaderWithWalletController"}) {
        SCOPED_TRACE(screenName);
        // The opener records each URL handed outside; it is cleared so each screen's checks see
        // only their own.
        opener->opened.clear();
        ViewController* form = nullptr;
        // Both payment forms carry the terms label, so the same checks run on each.
        if (QLatin1String(screenName) == QLatin1String("BuyReaderWithCardController"))
            form = pushed<BuyReaderWithCardController>(screenName, recordWithBilling("CABA"));
        else
            form = pushed<BuyReaderWithWalletController>(screenName, recordWithBilling("CABA"));
        ASSERT_TRUE(waitForOverlayGone(form));
        auto* terms = form->view()->findChild<QLabel*>("termsTextView");
        ASSERT_TRUE(terms);
        EXPECT_TRUE(terms->text().contains("Términos y Condiciones"));
        // An ordinary link goes to the opener, and the form stays on top.
        emit terms->linkActivated("https://www.pagora.example/legales");
        EXPECT_EQ(opener->opened, QList<QUrl>{QUrl("https://www.pagora.example/legales")});
        EXPECT_EQ(shop->topViewController(), form);

        emit terms->linkActivated("terms://terms");
        settle();
        auto* page = top<BuyReaderTermsController>();
        ASSERT_TRUE(page);
        // The page loads its text asynchronously, so the checks wait for the load and for the
        // overlay to go.
        ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        ASSERT_TRUE(waitForOverlayGone(page));
        auto* web = page->view()->findChild<QTextBrowser*>("webView");
        EXPECT_TRUE(web->toPlainText().contains("Términos y Condiciones para compradores"));
        if (QLatin1String(screenName) == QLatin1String("BuyReaderWithCardController"))
            screenshot("18-terms");
        // A link inside the page also opens outside, leaving the page on top.
        emit web->anchorClicked(QUrl("https://www.pagora.example/ayuda"));
        EXPECT_EQ(opener->opened.last(), QUrl("https://www.pagora.example/ayuda"));
        EXPECT_EQ(top<BuyReaderTermsController>(), page);
        shop->dismissViewControllerAnimated(false);
        settle();
    }
}

// A link tapped in the terms page opens outside at its full address: a relative one is resolved
// against the page's address, an absolute one is kept.
TEST_F(ShopScreenTest, TermsPageLinksOpenAtTheirFullAddress) {
    const QString page = sandbox.baseUrl() + "/pagora/legales/terminos.html";
    // setTermsAddress points the page at a sandbox URL, which the links in its HTML are resolved
    // against.
    BuyReaderTermsController::setTermsAddress(page);
    // The page holds one relative, one root-relative and one absolute link.
    sandbox->script(
        "GET", "/pagora/legales/terminos.html",
        SandboxReply::raw(QStringLiteral("<html><body><h2>Términos</h2>"
                                         "<p><a href=\"ayuda.html\">Ayuda</a></p>"
                                         "<p><a href=\"/contacto?tema=1\">Contacto</a></p>"
                                         "<p><a href=\"https://www.pagora.example/"
                                         "privacidad\">Privacidad</a></p>"
                                         "</body></html>")
                              .toUtf8(),
                          "text/html; charset=utf-8"));
    auto* form = pushed<BuyReaderWithCardController>("BuyReaderWithCardController",
                                                     recordWithBilling("CABA"));
    ASSERT_TRUE(waitForOverlayGone(form));
    emit form->view()->findChild<QLabel*>("termsTextView")->linkActivated("terms://terms");
    settle();
    auto* terms = top<BuyReaderTermsController>();
    ASSERT_TRUE(terms);
    ASSERT_TRUE(waitUntil([&] { return !terms->isLoading(); }));
    auto* web = terms->view()->findChild<QTextBrowser*>("webView");
    ASSERT_TRUE(web->toPlainText().contains("Ayuda"));

    // ayuda.html resolves within the page's directory, /contacto keeps its query under the host,
    // and the absolute link is kept as it is.
    const struct {
        const char* link;
        QString opened;
    } cases[] = {
        {"Ayuda", sandbox.baseUrl() + "/pagora/legales/ayuda.html"},
        {"Contacto", sandbox.baseUrl() + "/contacto?tema=1"},
        {"Privacidad", "https://www.pagora.example/privacidad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        opener->opened.clear();
        // A tap on the middle of the link's text.
        const QTextCursor found = web->document()->find(QString::fromLatin1(c.link));
        ASSERT_FALSE(found.isNull());
        // The click lands at the middle character of the found link text, the midpoint of the
        // selection's start and end.
        QTextCursor middle(web->document());
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        // A real mouse click on the viewport, so the page's own link handling decides what opens.
        QTest::mouseClick(web->viewport(), Qt::LeftButton, {}, web->cursorRect(middle).center());
        ASSERT_EQ(opener->opened.size(), 1);
        EXPECT_EQ(opener->opened.first().toString(), c.opened);
        EXPECT_EQ(top<BuyReaderTermsController>(), terms);
    }
}

TEST_F(ShopScreenTest, SecurityCodeTextsAndLengthsFollowTheBrand) {
    // A 15-digit number starting 37 needs a front code of exactly 4, a number of no named brand
    // takes 3 or 4, and a number starting 45 takes exactly 3.
    const struct {
        const char* number;
        const char* subtitle;
        int minLength, maxLength;
        bool fourthDigitTaken;
    } cases[] = {
        {"371180303257522", "Ingresá el código ubicado en el frente de tu tarjeta Amex *7522", 4, 4,
         true},
        {"9999888877776666", "Ingresá el código ubicado en el dorso de tu tarjeta *6666", 3, 4,
         true},
        {"4509953566233704", "Ingresá el código ubicado en el dorso de tu tarjeta Visa *3704", 3, 3,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        auto* code = new BuyReaderEnterCVVController();
        code->setPurchase(recordWithBilling("CABA"));
        // The card map holds the number, its id and whether a code is required, the same keys the
        // wallet's cards carry.
        code->setCard({{"cc", c.number}, {"uid", "w-1"}, {"cvvRequired", true}});
        host->presentViewController(code, false);
        settle();
        EXPECT_EQ(code->view()->findChild<QLabel*>("subtitleLabel")->text(),
                  QString::fromUtf8(c.subtitle));
        EXPECT_EQ(code->minLength(), c.minLength);
        EXPECT_EQ(code->maxLength(), c.maxLength);
        auto* field = code->view()->findChild<TextField*>("cvv");
        auto* go = code->view()->findChild<QPushButton*>("continueButton");
        // Two digits keep continue hidden; a third shows it unless the brand needs four.
        type(field, "12");
        EXPECT_TRUE(go->isHidden());
        type(field, "3");
        EXPECT_EQ(go->isHidden(), c.minLength > 3);
        // Of the two digits typed here, a fourth is taken only where the maximum is 4.
        type(field, "45"); // the fifth digit is never taken
        EXPECT_EQ(field->text(), c.fourthDigitTaken ? "1234" : "123");
        EXPECT_FALSE(go->isHidden());
        host->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(ShopScreenTest, BuyerDataReturnWalksTheFieldsAndGoesOnOnlyWhenComplete) {
    auto* form = pushed<BuyReaderEnterDataController>("BuyReaderEnterDataController",
                                                      std::make_shared<PurchaseRecord>());
    QWidget* v = form->view();
    const auto field = [v](const char* name) { return v->findChild<TextField*>(name); };
    // Each Return moves the focus to the next field in this order.
    const char* chain[][2] = {
        {"firstName", "lastName"}, {"lastName", "personalId"},     {"personalId", "phone"},
        {"phone", "streetName"},   {"streetName", "streetNumber"}, {"streetNumber", "zipCode"},
        {"zipCode", "floor"}};
    for (const auto& step : chain) {
        SCOPED_TRACE(step[0]);
        form->textFieldShouldReturn(field(step[0]));
        EXPECT_TRUE(field(step[1])->isFirstResponder());
    }
    auto* picker = v->findChild<PickerView*>("statePicker");
    EXPECT_TRUE(picker->isHidden());
    // Return from the floor field opens the province picker instead of moving to a field.
    form->textFieldShouldReturn(field("floor")); // the province picker opens
    EXPECT_FALSE(picker->isHidden());
    // Row 6 is Córdoba, whose city row then appears.
    picker->pickRow(6, 0); // Córdoba: a city is asked
    EXPECT_FALSE(v->findChild<QWidget*>("cityRow")->isHidden());
    type(field("city"), "Río Cuarto");
    // With the other fields still empty, Return from the city stays on the form.
    form->textFieldShouldReturn(field("city")); // incomplete: stays
    settle();
    EXPECT_EQ(top<BuyReaderEnterDataController>(), form);
    type(field("firstName"), "Ana");
    type(field("lastName"), "Pérez");
    type(field("personalId"), "12345678");
    type(field("phone"), "1144445555");
    type(field("streetName"), "Mitre");
    type(field("streetNumber"), "350");
    type(field("zipCode"), "5000");
    // Once every field is filled, the same Return pushes the shipping step, and the record's
    // billing address holds the city.
    form->textFieldShouldReturn(field("city")); // complete: on to shipping
    settle();
    EXPECT_TRUE(top<BuyReaderSelectShippingController>());
    EXPECT_EQ(form->purchase()->map("billingAddress").value("city"), "Río Cuarto");
}

TEST_F(ShopScreenTest, CatalogueRecordHoldsEachChosenReaderWithItsQuantity) {
    auto* catalogue = catalogueFrom(presentOffer(false));
    ASSERT_TRUE(catalogue);
    ASSERT_TRUE(waitForOverlayGone(catalogue));
    auto* table = catalogue->view()->findChild<TableView*>("tableView");
    // A tap on a row chooses it with a quantity of 1.
    table->tapRowAtIndexPath({0, 0});
    // The first argument is the quantity, the second the reader's row.
    catalogue->setAmountForDeviceIndex(2, 0);
    table->tapRowAtIndexPath({0, 1});
    table->tapRowAtIndexPath({0, 0}); // tapping a chosen row keeps its quantity
    EXPECT_EQ(catalogue->amounts(), (QList<int>{2, 1}));
    catalogue->buy();
    settle();
    // buy() moves on to the buyer-data form, whose record carries the chosen items.
    auto* form = top<BuyReaderEnterDataController>();
    ASSERT_TRUE(form);
    const Purchase record = form->purchase();
    const QVariantList items = record->value("items").toList();
    ASSERT_EQ(items.size(), 2);
    // The sandbox catalogue's first two readers cost 1500 and 1499.5, so the total is 2 × 1500 +
    // 1499.5 = 4499.5.
    EXPECT_EQ(items.at(0).toMap().value("item").toMap().value("price").toDouble(), 1500.0);
    EXPECT_EQ(items.at(0).toMap().value("amount").toInt(), 2);
    EXPECT_EQ(items.at(1).toMap().value("item").toMap().value("price").toDouble(), 1499.5);
    EXPECT_EQ(items.at(1).toMap().value("amount").toInt(), 1);
    EXPECT_DOUBLE_EQ(record->value("total").toDouble(), 4499.5);
    // presentOffer(false) leaves the record unmarked.
    EXPECT_FALSE(record->value("fromSaleButton").toBool());
}

TEST_F(ShopScreenTest, CardFormCutsTheCodeOnABrandChangeAndHandsOnSixKeys) {
    auto* card = pushed<BuyReaderWithCardController>("BuyReaderWithCardController",
                                                     recordWithBilling("CABA"));
    QWidget* v = card->view();
    const auto field = [v](const char* name) { return v->findChild<TextField*>(name); };
    auto* go = v->findChild<QPushButton*>("continueButton");
    type(field("cardNumber"), "371449635398431"); // American Express: a code of 4
    type(field("expirationDate"), "1230");
    type(field("securityCode"), "1234");
    type(field("nameOnCard"), "ANA PEREZ");
    type(field("personalId"), "12345678");
    EXPECT_EQ(field("securityCode")->text(), "1234");
    EXPECT_FALSE(go->isHidden());
    field("cardNumber")->clear();
    type(field("cardNumber"), "4111111111111111"); // Visa: the code is cut to 3
    EXPECT_EQ(field("securityCode")->text(), "123");
    EXPECT_FALSE(go->isHidden());
    field("expirationDate")->clear();
    type(field("expirationDate"), "12"); // no year yet: cannot go on
    EXPECT_TRUE(go->isHidden());
    type(field("expirationDate"), "30");
    ASSERT_FALSE(go->isHidden());
    go->click();
    settle();
    // The stored payment holds the card number without its grouping spaces, the expiry without its
    // separator and the document grouped, six keys in all.
    EXPECT_EQ(card->purchase()->map("payment"), (QVariantMap{{"method", "card"},
                                                             {"name", "ANA PEREZ"},
                                                             {"document", "12,345,678"},
                                                             {"cardNumber", "4111111111111111"},
                                                             {"securityCode", "123"},
                                                             {"expireDate", "1230"}}));
    // The click moves on to the plans screen.
    EXPECT_TRUE(top<BuyReaderPaymentsController>());
}

// The continue button grows to its height over a quarter second as the form comes to pass, the
// form scrolling with it so that the row being typed in stays in sight; when a field stops
// passing, the button goes at once and its room closes over the same time.
TEST_F(ShopScreenTest, CardFormContinueButtonSlidesKeepingTheTypedRowInSight) {
    // A window 420 high keeps the form taller than its view, so the document row sits at the foot,
    // where the sliding button would cover it.
    window.widget()->resize(375, 420);
    auto* card = pushed<BuyReaderWithCardController>("BuyReaderWithCardController",
                                                     recordWithBilling("CABA"));
    QWidget* v = card->view();
    const auto field = [v](const char* name) { return v->findChild<TextField*>(name); };
    auto* go = v->findChild<QPushButton*>("continueButton");
    auto* scroll = v->findChild<QScrollArea*>("scrollView");
    ASSERT_TRUE(go && scroll);
    type(field("cardNumber"), "4111111111111111");
    type(field("expirationDate"), "1230");
    type(field("securityCode"), "123");
    type(field("nameOnCard"), "ANA PEREZ");
    settle();
    EXPECT_TRUE(go->isHidden());
    // The document's row at the foot of the form, in sight, as the person scrolls to it.
    QWidget* row = field("personalId")->parentWidget();
    const auto rowInSight = [&] {
        const QRect frame(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
        return scroll->viewport()->rect().contains(frame);
    };
    scroll->ensureWidgetVisible(row, 0, 0);
    ASSERT_TRUE(rowInSight());
    // Guards the premise: the row's bottom lies within one button height of the view's bottom, so
    // only the scroll can keep it in sight.
    ASSERT_GT(row->mapTo(scroll->viewport(), QPoint(0, 0)).y() + row->height(),
              scroll->viewport()->height() - BuyReaderWithCardController::kButtonHeight)
        << "the row would leave the sight without the scroll";

    // The document's first digit completes the form.
    type(field("personalId"), "12345678");
    EXPECT_FALSE(go->isHidden());
    // Advancing the test clock by half the slide and processing events runs the animation to its
    // midpoint.
    clock->advance(BuyReaderWithCardController::kButtonSlideMs / 2);
    QCoreApplication::processEvents();
    EXPECT_GT(go->height(), 0);
    EXPECT_LT(go->height(), BuyReaderWithCardController::kButtonHeight);
    EXPECT_TRUE(rowInSight());
    clock->advance(BuyReaderWithCardController::kButtonSlideMs / 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(go->height(), BuyReaderWithCardController::kButtonHeight);
    EXPECT_TRUE(rowInSight());
    screenshot("08b-card-form-continue");

    // This is the scroll area's height with the button fully shown; it grows back by the button's
    // height once the button goes.
    const int formHeight = scroll->height();
    field("nameOnCard")->selectAll();
    // Emptying the name makes the form stop passing, so the button hides without waiting for the
    // animation.
    field("nameOnCard")->deleteBackward();
    EXPECT_TRUE(go->isHidden());
    clock->advance(BuyReaderWithCardController::kButtonSlideMs / 2);
    QCoreApplication::processEvents();
    EXPECT_GT(scroll->height(), formHeight);
    EXPECT_LT(scroll->height(), formHeight + BuyReaderWithCardController::kButtonHeight);
    clock->advance(BuyReaderWithCardController::kButtonSlideMs / 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll->height(), formHeight + BuyReaderWithCardController::kButtonHeight);
}

TEST_F(ShopScreenTest, ASinglePlanPlacesTheOrderWithoutATap) {
    auto record = recordReadyToOrder({{"method", "wallet"},
                                      {"walletId", "w-102"},
                                      {"cardNumber", "5485123456780604"},
                                      {"securityCode", "739"}});
    sandbox->scriptOnce(
        "POST", "/developers/api/installments/getInstallments.json",
        SandboxReply::ok(
            {{"data", QVariantList{
                          QVariantMap{{"installments", QVariantMap{{"1", QVariantMap{
                                                                             {"Payment", 1000},
                                                                             {"PromotionId", "p-9"},
                                                                         }}}}}}}}));
    // With a single plan the screen orders on its own, so the test waits for either the done
    // screen or an alert.
    pushed<BuyReaderPaymentsController>("BuyReaderPaymentsController", record);
    ASSERT_TRUE(waitUntil(
        [&] { return top<BuyReaderDoneController>() != nullptr || shownAlert() != nullptr; }));
    // The message is streamed only when the assertion fails, which is when an alert exists.
    ASSERT_FALSE(shownAlert()) << shownAlert()->message().toStdString();
    const auto orders = sandbox->requestsTo("/developers/api/sell/setOrderData.json");
    ASSERT_EQ(orders.size(), 1);
    // The single plan's count and promotion are sent without anyone choosing them.
    EXPECT_EQ(orders.first().field("installments"), "1");
    EXPECT_EQ(orders.first().field("promotionId"), "p-9");
    // After the order, the record's payment no longer carries the security code.
    EXPECT_FALSE(record->map("payment").contains("securityCode"));
}

TEST_F(ShopScreenTest, ShippingRowsFillTheRecordAndAProvinceChangeTakesItsFirstBranch) {
    auto* shipping = pushed<BuyReaderSelectShippingController>("BuyReaderSelectShippingController",
                                                               recordWithBilling("CABA"));
    auto* table = shipping->view()->findChild<TableView*>("tableView");
    const Purchase record = shipping->purchase();
    // Goes on from the chosen row, then comes back to the shipping step.
    const auto goOnAndBack = [&] {
        shipping->goToNext();
        settle();
        EXPECT_NE(top<BuyReaderSelectShippingController>(), shipping);
        shop->popViewControllerAnimated(false);
        settle();
        // Returns the shipping entry that goToNext wrote into the record, after popping back.
        return record->map("shipping");
    };
    // The default row ships to the billing address.
    EXPECT_EQ(goOnAndBack(),
              (QVariantMap{{"method", "ship"}, {"address", record->map("billingAddress")}}));

    // Another address: the modify button's form cancelled keeps it as it was.
    const QVariantMap other{
        {"streetName", "San Martín"}, {"streetNumber", "55"}, {"floor", ""},
        {"zipCode", "5000"},          {"state", "Córdoba"},   {"city", "Río Cuarto"}};
    record->insert("shippingAddress", other);
    // Once the record holds another address, shippingAddressUpdated rebuilds the rows so that
    // Cell1 shows it.
    shipping->shippingAddressUpdated();
    auto* otherRow = shipping->view()->findChild<QWidget*>("Cell1");
    ASSERT_TRUE(otherRow);
    otherRow->findChild<QPushButton*>("modifyButton")->click();
    settle();
    auto* formNav = qobject_cast<NavigationController*>(topmost());
    ASSERT_TRUE(formNav);
    auto* form = qobject_cast<BuyReaderAddAddressController*>(formNav->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->view()->findChild<QPushButton*>("stateButton")->text(), "Córdoba");
    form->view()->findChild<TextField*>("streetNumber")->insertText("9");
    // Cancelling discards the digit typed into the form, and going on afterwards ships to the
    // other address.
    form->cancel();
    settle();
    EXPECT_EQ(record->map("shippingAddress"), other);
    EXPECT_EQ(goOnAndBack(), (QVariantMap{{"method", "ship"}, {"address", other}}));

    // Pick-up: the second branch, then another province brings its first branch.
    shipping->view()->findChild<QTabBar*>("tabs")->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return shipping->pickUpLocationsInState().has_value(); }));
    ASSERT_TRUE(waitForOverlayGone(shipping));
    // Section 2, row 0 is the second branch, 7002; section 0, row 0 opens the province sheet.
    table->tapRowAtIndexPath({2, 0});
    EXPECT_EQ(goOnAndBack().value("pickUpId").toInt(), 7002);
    table->tapRowAtIndexPath({0, 0});
    settle();
    auto* sheetNav = qobject_cast<NavigationController*>(topmost());
    ASSERT_TRUE(sheetNav);
    auto* sheet = qobject_cast<BuyReaderSelectAmountController*>(sheetNav->topViewController());
    ASSERT_TRUE(sheet);
    // The sheet's items are province names, so the row is found by name rather than by a fixed
    // index.
    const int cordoba = int(sheet->items().indexOf("Córdoba"));
    ASSERT_GE(cordoba, 0);
    // Choosing Córdoba sends a second branch search, with the province in capitals and without its
    // accent, and selects the first branch in section 1.
    sheet->view()->findChild<TableView*>("tableView")->tapRowAtIndexPath({0, cordoba});
    ASSERT_TRUE(waitUntil([&] {
        return sandbox->requestsTo("/developers/api/sell/veloxaConsultarSucursales.json").size() ==
               2;
    }));
    ASSERT_TRUE(waitForOverlayGone(shipping));
    EXPECT_EQ(sandbox->requestsTo("/developers/api/sell/veloxaConsultarSucursales.json")
                  .last()
                  .field("provincia"),
              "CORDOBA");
    ASSERT_TRUE(table->indexPathForSelectedRow());
    EXPECT_EQ(table->indexPathForSelectedRow()->section, 1);
    // The new province's first branch is 7001.
    EXPECT_EQ(goOnAndBack(), (QVariantMap{{"method", "pickUp"}, {"pickUpId", 7001}}));
}

// On a phone the card form shows every field at once, the terms and the pay button under them;
// the other address's form likewise.
TEST_F(ShopScreenTest, FormsShowEveryFieldOnAPhoneScreen) {
    const struct {
        const char* what;
        std::function<ShopScreen*()> make;
        QStringList fields;
    } forms[] = {
        {"card",
         [] { return new BuyReaderWithCardController(); },
         {"cardNumber", "expirationDate", "securityCode", "nameOnCard", "personalId"}},
        {"other address",
         [] { return new BuyReaderAddAddressController(); },
         {"streetName", "streetNumber", "zipCode", "floor", "city"}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        ShopScreen* screen = form.make();
        screen->setPurchase(recordWithBilling("Córdoba"));
        shop = new NavigationController(screen);
        host->presentViewController(shop, false);
        settle();
        auto* scroll = screen->view()->findChild<QScrollArea*>("scrollView");
        ASSERT_TRUE(scroll);
        EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame);
        QWidget* viewport = scroll->viewport();
        for (const QString& name : form.fields) {
            auto* field = screen->view()->findChild<TextField*>(name);
            ASSERT_TRUE(field) << name.toStdString();
            // Hidden fields are skipped; every shown one must lie wholly inside the form's view
            // without scrolling.
            if (field->isHidden())
                continue;
            const QRect shown(field->mapTo(viewport, QPoint(0, 0)), field->size());
            EXPECT_TRUE(viewport->rect().contains(shown))
                << name.toStdString() << " lies outside the form's view";
        }
        shop->dismissViewControllerAnimated(false);
        settle();
    }
}

// The shipping step's modes are flat tabs: the chosen one in the theme colour over a bar of it,
// the other on white over a thin grey line.
// Row marks are drawn pictures, never characters of the font.
TEST_F(ShopScreenTest, RowMarksArePictures) {
    // Returns the row's view with that tag when it is an ImageView with an image loaded, and null
    // otherwise.
    const auto picture = [](QWidget* row, int tag) {
        auto* mark = row ? qobject_cast<ImageView*>(View::viewWithTag(row, tag)) : nullptr;
        return mark && !mark->image().isNull() ? mark : nullptr;
    };
    // True when no label in the row uses a tick, chevron, plus or cross character as a mark.
    const auto noGlyphs = [](QWidget* row) {
        for (auto* label : row->findChildren<QLabel*>())
            for (const QChar glyph : QStringLiteral("✓›+✕"))
                if (label->text().contains(glyph))
                    return false;
        return true;
    };
    auto* shipping = pushed<BuyReaderSelectShippingController>("BuyReaderSelectShippingController",
                                                               recordWithBilling("CABA"));
    auto* billing = shipping->view()->findChild<QWidget*>("Cell0");
    ASSERT_TRUE(billing);
    auto* tick = billing->findChild<ImageView*>("tickView");
    ASSERT_TRUE(tick);
    EXPECT_FALSE(tick->image().isNull());
    // The billing row's tick is shown, since that row is the one chosen by default.
    EXPECT_TRUE(tick->isVisibleTo(billing));
    auto* add = shipping->view()->findChild<QWidget*>("AddCell");
    ASSERT_TRUE(add);
    ImageView* plus = picture(add, 1);
    ASSERT_TRUE(plus);
    // The plus is a template image tinted with the theme colour.
    EXPECT_TRUE(plus->isTemplate());
    EXPECT_EQ(plus->tintColor(), UIKitSupport::mainColor());
    for (QWidget* row : {billing, add})
        EXPECT_TRUE(noGlyphs(row));

    shipping->view()->findChild<QTabBar*>("tabs")->setCurrentIndex(1);
    ASSERT_TRUE(waitUntil([&] { return shipping->pickUpLocationsInState().has_value(); }));
    ASSERT_TRUE(waitForOverlayGone(shipping));
    auto* province = shipping->view()->findChild<QWidget*>("StateCell");
    ASSERT_TRUE(province);
    auto* chevron = province->findChild<ImageView*>();
    ASSERT_TRUE(chevron);
    EXPECT_FALSE(chevron->image().isNull());
    EXPECT_TRUE(noGlyphs(province));
    // The list picker marks its chosen row.
    auto* sheet = new BuyReaderSelectAmountController();
    sheet->setItems({"Ninguno", "1 lector", "2 lectores"});
    // The sheet gets three items with row 1 chosen, and is presented over the shop.
    sheet->setSelected(1);
    auto* sheetNav = new NavigationController(sheet);
    shop->presentViewController(sheetNav, false);
    settle();
    auto* sheetTable = sheet->view()->findChild<TableView*>("tableView");
    ASSERT_TRUE(sheetTable);
    QWidget* chosen = sheetTable->cellForRowAtIndexPath({0, 1});
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(picture(chosen, 2));
    EXPECT_TRUE(picture(chosen, 2)->isVisibleTo(chosen));
    EXPECT_TRUE(noGlyphs(chosen));
    sheet->cancel();
    settle();

    // The plans screen's first row is the chosen plan, marked with the picture of tag 3.
    auto* plans = pushed<BuyReaderPaymentsController>(
        "BuyReaderPaymentsController",
        recordReadyToOrder(
            {{"method", "wallet"}, {"walletId", "w-1"}, {"cardNumber", "4509953566233704"}}));
    ASSERT_TRUE(waitUntil([&] { return plans->installments().size() == 4; }));
    ASSERT_TRUE(waitForOverlayGone(plans));
    auto* first = plans->view()->findChild<QWidget*>("plan0");
    ASSERT_TRUE(first);
    ASSERT_TRUE(picture(first, 3));
    EXPECT_TRUE(picture(first, 3)->isVisibleTo(first));
    EXPECT_TRUE(noGlyphs(first));
}

TEST_F(ShopScreenTest, ShippingModesAreFlatTabs) {
    auto* shipping = pushed<BuyReaderSelectShippingController>("BuyReaderSelectShippingController",
                                                               recordWithBilling("CABA"));
    auto* tabs = shipping->view()->findChild<QTabBar*>("tabs");
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->currentIndex(), 0);
    // The tab bar spans the window's width, short of it by at most 4 pixels.
    EXPECT_GE(tabs->width(), window.widget()->width() - 4);
    const QImage image = tabs->grab().toImage();
    const QRect chosen = tabs->tabRect(0);
    const QRect other = tabs->tabRect(1);
    const QColor theme = UIKitSupport::mainColor();
    // The chosen tab's bottom row of pixels is the theme-coloured bar.
    EXPECT_EQ(image.pixelColor(chosen.center().x(), chosen.bottom()), theme);
    // Flat: the chosen and the other tab share one fill, without a desktop tab's frame.
    EXPECT_EQ(image.pixelColor(other.center().x(), other.top() + 2),
              image.pixelColor(chosen.left() + 4, chosen.top() + 2));
    // The chosen tab's left edge has the same colour as its fill, so no frame is drawn.
    EXPECT_EQ(image.pixelColor(chosen.left() + 1, chosen.center().y()),
              image.pixelColor(chosen.center().x(), chosen.top() + 2));
    // The other tab's bottom line is neither the theme colour nor white.
    const QColor line = image.pixelColor(other.center().x(), other.bottom());
    EXPECT_NE(line, theme);
    EXPECT_NE(line, QColor(Qt::white));
    screenshot("20-shipping-tabs");
}

} // namespace
