#include "payment/signature_receipts/SignController.h"
#include "SignatureReceiptFixture.h"
#include "api/SignatureQueue.h"
#include "catalog/InputTabBarProtocol.h"
#include "model/values/Currency.h"
#include "payment/SaleEntryScreens.h"
#include "payment/card_reading/CardReadingScreens.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "support/AmountKeypadStandIn.h"

#include "ui_kit/ViewAnimation.h"

#include "ui_kit/SingleInputViewController.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// A manual amount tab that only counts how often it is asked for a default item; the tab-bar
// hand-over expects exactly one.
struct ManualTabStandIn : ViewController, ManualAmountTab {
    int defaultItems = 0;
    void createDefaultItem() override { ++defaultItems; }
};

// A tab bar that counts sale clean-ups and sale-component updates. selectedIndex forwards to the
// TabBarController version, and the remaining overrides do nothing.
struct TabBarStandIn : TabBarController, InputTabBarProtocol {
    int cleaned = 0;
    int updated = 0;
    void addItemSkipReloadCatalog(const ItemPtr&, bool) override {}
    void updateSaleComponent() override { ++updated; }
    void cleanSale() override { ++cleaned; }
    int selectedIndex() const override { return TabBarController::selectedIndex(); }
    void tryToProcessSale() override {}
};

class SignControllerTest : public SignatureReceiptTest {
protected:
    // Tips and the mandatory percentage are reset before the base TearDown, so tests that enable
    // them leave nothing set for the next test.
    void TearDown() override {
        AccountSettings::instance().setTipsEnabled(false);
        AccountSettings::instance().setMandatoryTipPercentage(0);
        SignatureReceiptTest::TearDown();
    }
    // The default size is a landscape phone of 568 by 320.
    SignController* present(std::shared_ptr<Sale> sale, QSize size = {568, 320}) {
        return presentSign(std::move(sale), &queue, size);
    }
    // Draws one short four-point stroke, enough for the screen to count as signed; startMs lets a
    // test place a second stroke later in time.
    void sign(SignController* screen, ulong startMs = 1000) {
        drawStroke(screen->signatureView(), {{40, 40}, {80, 50}, {120, 45}, {160, 60}}, startMs,
                   40);
    }
    // A tap where a person puts a finger on the widget: it reaches the topmost widget there.
    static void tapOn(SignController* screen, QWidget* widget) {
        // The widget's centre is mapped into the root view and the click goes to whatever child
        // sits on top at that point, or to the root if none. A widget covered or out of sight
        // therefore may not receive it.
        QWidget* root = screen->view();
        const QPoint point = widget->mapTo(root, widget->rect().center());
        QWidget* target = root->childAt(point);
        if (!target)
            target = root;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(root, point));
    }
    // A sale offering the tips 10 %, 15 % and 20 %.
    std::shared_ptr<Sale> tippedSale(std::vector<double> tips = {0.1, 0.15, 0.2}) {
        // An amount of 100 makes each percentage read as whole money: 10 % adds 10.00.
        auto sale = cardSale(100);
        sale->setTipsList(std::make_shared<std::vector<double>>(std::move(tips)));
        return sale;
    }

    SignatureQueue queue;
};

// The screens that lead to the tip-and-signature screen, as their registry makes them.
TEST_F(SignControllerTest, SeguesFromTheCardScreensReachIt) {
    // The card-reading screens must be registered first, or the storyboard cannot build the
    // sources by name.
    CardReadingScreens::registerScreens();
    const struct {
        const char* source;
        const char* segue;
    } cases[] = {
        {"Device", "signatureSegue"},
        {"PinController", "goSignSegue"},
        {"BuyerAddressController", "goSignSegue"},
    };
    // Each case builds the source screen, looks up its segue by identifier and builds the segue's
    // target. The unique_ptr members delete both screens at the end of each pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::unique_ptr<ViewController> source(
            Storyboard::instantiate(QStringLiteral("Payment"), QString::fromLatin1(c.source)));
        ASSERT_TRUE(source);
        Storyboard::SegueTarget target;
        ASSERT_TRUE(Storyboard::findSegue(source.get(), QString::fromLatin1(c.segue), &target));
        std::unique_ptr<ViewController> destination(
            Storyboard::instantiate(target.storyboard, target.identifier));
        EXPECT_TRUE(qobject_cast<SignController*>(destination.get()));
    }
}

TEST_F(SignControllerTest, ShowsHolderDescriptionAndAmount) {
    struct Case {
        const char* holder;
        const char* method;
        int installments;
        TrxType trxType;
        const char* shownHolder;
        const char* description; // null: no description line
    };
    // Worked cases: "Diaz/Ana Maria " comes out upper-cased, with the slash turned to a space and
    // the trailing space dropped. Three instalments add " - 3 cuotas" to a plain method name, but
    // not to one that already says so. One instalment shows the method alone. A refund with no
    // method hides the description line.
    const Case cases[] = {
        {"Diaz/Ana Maria ", "Visa", 3, TrxType::Sale, "DIAZ ANA MARIA", "Visa - 3 cuotas"},
        {"DIAZ/ANA", "Visa 3 cuotas", 3, TrxType::Sale, "DIAZ ANA", "Visa 3 cuotas"},
        {"DIAZ/ANA", "Visa", 1, TrxType::Sale, "DIAZ ANA", "Visa"},
        {"DIAZ/ANA", "", 1, TrxType::Refund, "DIAZ ANA", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder + std::string(" ") + c.method);
        auto sale = cardSale(300, QString::fromUtf8(c.holder));
        sale->setPaymentMethodName(QString::fromUtf8(c.method));
        sale->creditCard()->setInstallments(c.installments);
        sale->setTrxType(c.trxType);
        SignController* screen = present(sale);
        EXPECT_EQ(screen->cardHolderName()->text(), c.shownHolder);
        // The card number shows "4444", and the card picture is the MasterCard one whatever method
        // name the case gives.
        EXPECT_EQ(screen->cardNumber()->text(), "4444");
        // The clear control is the bundle's cross, not a character.
        auto* clean = screen->view()->findChild<QPushButton*>("cleanButton");
        ASSERT_TRUE(clean);
        EXPECT_TRUE(clean->text().isEmpty());
        EXPECT_FALSE(clean->icon().isNull());
        EXPECT_EQ(screen->cardImage()->imageName(),
                  CreditCard::issuerPictureName(CARD_MASTER_CARD));
        if (c.description) {
            EXPECT_EQ(screen->chargeDescription()->text(), c.description);
            EXPECT_FALSE(screen->chargeDescription()->isHidden());
        } else {
            EXPECT_TRUE(screen->chargeDescription()->isHidden());
            // With no description line the amount view moves up to its no-description place and
            // its font grows to 40 pixels.
            EXPECT_EQ(screen->amountToChargeView()->y(), SignController::kNoDescriptionAmountY);
            EXPECT_EQ(screen->amountToCharge()->font().pixelSize(), 40);
        }
        // A refund shows its amount with "-" directly in front.
        EXPECT_EQ(screen->amountToCharge()->text().startsWith("-$"), c.trxType != TrxType::Sale);
        screen->dismissViewControllerAnimated(false);
    }
}

// A refund in the refunded sale's own currency, handed over as the card-reading screen hands
// it, shows that currency's symbol; the current currency stays as it is.
TEST_F(SignControllerTest, ARefundInItsOwnCurrencyShowsItsSymbol) {
    auto sale = cardSale(300);
    sale->setTrxType(TrxType::Refund);
    sale->setOwnCurrency("US$", "840");
    // The sale is copied through Sale::initWithSale, the way the card-reading screen hands it
    // over, before the screen sees it.
    SignController* screen = present(Sale::initWithSale(*sale));
    EXPECT_EQ(screen->amountToCharge()->text(), "-US$ 300.00");
    // The shared Currency instance keeps "$" although the screen shows "US$".
    EXPECT_EQ(Currency::instance()->format(), "$");
}

// A sale whose plan took 10 % off: the amount signed for is what the back end registered, in
// the sale's own currency, and a tip chosen here goes on top of it.
TEST_F(SignControllerTest, TheRegisteredAmountIsWhatIsSignedFor) {
    AccountSettings::instance().setTipsEnabled(true);
    auto sale = tippedSale();
    sale->setOwnCurrency("US$", "840");
    // The back end's registered total of 90.00 replaces the sale's 100 as the amount shown.
    sale->keepRegisteredAmount({{"totalAmount", "90.00"}});
    SignController* screen = present(sale);
    EXPECT_EQ(screen->amountToCharge()->text(), "US$ 90.00");
    screen->tipOption(1)->click(); // 10 %
    clock->advance(2 * SignController::kAmountSlideMs + 10);
    // The 10 % tip is worked on the sale's 100, not on the registered 90: 90 + 10 = 100.00, where
    // 10 % of 90 would give 99.00.
    EXPECT_EQ(screen->amountToCharge()->text(), "US$ 100.00");
}

TEST_F(SignControllerTest, AcceptingEndsOnceBeforeTheUploadAnswers) {
    struct Case {
        TrxType trxType;
        int payments;
        int operations;
    };
    // A sale is recorded in host->payments, a refund in host->operations; each case clears both
    // lists and the request log first.
    for (const Case c : {Case{TrxType::Sale, 1, 0}, Case{TrxType::Refund, 0, 1}}) {
        SCOPED_TRACE(int(c.trxType));
        host->payments.clear();
        host->operations.clear();
        sandbox->clearRequests();
        auto sale = cardSale(300);
        sale->setTrxType(c.trxType);
        SignController* screen = present(sale);

        // Nothing signed: the question, nothing stored.
        screen->continueButton()->click();
        ASSERT_TRUE(alertOver(screen));
        EXPECT_EQ(alertOver(screen)->message(), "Por favor firme con su dedo para poder continuar");
        alertOver(screen)->tapButtonWithTitle("OK");
        drain(3);
        EXPECT_EQ(host->ends(), 0);
        EXPECT_FALSE(queue.hasSignatureForSaleId(sale->saleId()));

        sign(screen);
        screen->continueButton()->click();
        // Ended at once, with the picture kept by the queue until the back end takes it.
        EXPECT_EQ(host->payments.size(), c.payments);
        EXPECT_EQ(host->operations.size(), c.operations);
        EXPECT_TRUE(queue.hasSignatureForSaleId(sale->saleId()));
        EXPECT_FALSE(sale->creditCard()->signatureImage().isNull());
        // A second click and a late session expiry must both leave the end count at one.
        screen->continueButton()->click();
        screen->sessionExpired(); // a late 401 does not end the operation again
        // The signature leaves the queue once the upload has been answered, and by then exactly
        // one upload request has been made.
        ASSERT_TRUE(settle([&] { return !queue.hasSignatureForSaleId(sale->saleId()); }));
        drain();
        EXPECT_EQ(host->ends(), 1);
        ASSERT_EQ(requestsTo("/payments/saveSignatureImage.json").size(), 1);
        screen->dismissViewControllerAnimated(false);
    }
}

TEST_F(SignControllerTest, ARefusedUploadStaysQueued) {
    // The next signature upload is answered with a failure reply.
    sandbox->scriptOnce("POST", SandboxServer::apiPath("/payments/saveSignatureImage.json"),
                        SandboxReply::failure(12, "Firma ilegible"));
    auto sale = cardSale(300);
    SignController* screen = present(sale);
    sign(screen);
    screen->continueButton()->click();
    // The operation still ends at once, before and regardless of the upload's answer.
    EXPECT_EQ(host->ends(), 1);
    ASSERT_TRUE(settle([&] { return !queue.sending(); }));
    // Once the queue stops sending, the refused signature is still in it.
    EXPECT_TRUE(queue.hasSignatureForSaleId(sale->saleId()));
}

TEST_F(SignControllerTest, ChoosingATipSlidesTheNewTotalIn) {
    struct Case {
        std::vector<double> tips;
        double mandatory;
        int option;
        float stored;
        const char* title;
        const char* amount;
    };
    // Worked cases on 100: the mandatory 5 % plus option 3's 20 % stores 0.25 and shows "Propina
    // 25%" and $125.00. A percentage that is not whole shows two decimals, as in 7.50 %. Option 0
    // leaves the mandatory 5 % alone, or, with none, a bare "Propina", $100.00 and an empty tip
    // line.
    const Case cases[] = {
        {{0.1, 0.15, 0.2}, 0.05, 3, 0.25f, "Propina 25%", "$125.00"},
        {{0.075, 0.15, 0.2}, 0, 1, 0.075f, "Propina 7.50%", "$107.50"},
        {{0.1, 0.15, 0.2}, 0.05, 0, 0.05f, "Propina 5%", "$105.00"},
        {{0.1, 0.15, 0.2}, 0, 0, 0.f, "Propina", "$100.00"},
    };
    AccountSettings::instance().setTipsEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        AccountSettings::instance().setMandatoryTipPercentage(c.mandatory);
        auto sale = tippedSale(c.tips);
        SignController* screen = present(sale);
        screen->tipOption(c.option)->click();
        EXPECT_FLOAT_EQ(float(sale->tipPercentage()), c.stored);
        EXPECT_EQ(screen->tipButton()->text(), c.title);
        // Two slide durations cover the old total sliding out and the new one sliding in;
        // afterwards the amount label is back at x 0.
        clock->advance(2 * SignController::kAmountSlideMs + 10);
        EXPECT_EQ(screen->amountToCharge()->text().remove(QLatin1Char(' ')), c.amount);
        EXPECT_EQ(screen->amountToCharge()->x(), 0);
        EXPECT_EQ(screen->tipToCharge()->text().isEmpty(), c.stored == 0.f);
        // The same choice again changes nothing and slides nothing.
        screen->tipOption(c.option)->click();
        EXPECT_FALSE(ViewAnimation::isAnimating(screen->amountToCharge()));
        screen->dismissViewControllerAnimated(false);
    }
}

// The free tip stands after the options on offer; while the options are out of sight a tap
// where they stand reaches none of them.
TEST_F(SignControllerTest, OptionsPastAShortListAreHiddenAndTheFreeTipFollowsThem) {
    // With one tip on offer only option 1 is shown; the free tip sits 52 pixels to its right, in
    // the place option 2 would take.
    AccountSettings::instance().setTipsEnabled(true);
    SignController* screen = present(tippedSale({0.1}));
    EXPECT_FALSE(screen->tipOption(1)->isHidden());
    EXPECT_TRUE(screen->tipOption(2)->isHidden());
    EXPECT_TRUE(screen->tipOption(3)->isHidden());
    EXPECT_FALSE(screen->tipOptionFree()->isHidden());
    EXPECT_EQ(screen->tipOptionFree()->text(), "…");
    EXPECT_EQ(screen->tipOptionFree()->x(), screen->tipOption(1)->x() + 52);
    // Each call to showAvailableTips toggles the options: the first hides them, fading to alpha 0,
    // and the second shows them again at alpha 1.
    for (double shown : {0.0, 1.0}) {
        screen->showAvailableTips(nullptr);
        clock->advance(SignController::kTipsFadeMs + 10);
        EXPECT_EQ(View::alpha(screen->tipOption(0)), shown);
        EXPECT_EQ(View::alpha(screen->tipOptionFree()), shown);
    }
    // The options are hidden once more, so the two taps below must open nothing and choose no tip.
    screen->showAvailableTips(nullptr);
    clock->advance(SignController::kTipsFadeMs + 10);
    tapOn(screen, screen->tipOptionFree());
    tapOn(screen, screen->tipOption(1));
    clock->advance(ViewController::kTransitionMs);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(screen->sale()->tipPercentage(), 0);
    // Shown again, the free tip opens the tip screen.
    screen->showAvailableTips(nullptr);
    clock->advance(SignController::kTipsFadeMs + 10);
    tapOn(screen, screen->tipOptionFree());
    clock->advance(ViewController::kTransitionMs);
    EXPECT_TRUE(screen->tipScreen());
    EXPECT_EQ(screen->presentedViewController(), screen->tipScreen());
    EXPECT_FALSE(screen->hasEnded());
}

class TipScreenTest : public SignControllerTest {
protected:
    // The one-field input the free tip opened over the screen.
    SingleInputViewController* tipInput(SignController* screen) {
        // Returns null when nothing is presented or the navigation is empty. Otherwise the input
        // is the last, topmost controller.
        auto* navigation = qobject_cast<NavigationController*>(screen->presentedViewController());
        if (!navigation || navigation->viewControllers().isEmpty())
            return nullptr;
        return qobject_cast<SingleInputViewController*>(navigation->viewControllers().last());
    }
};

// The tip screen takes an amount only; what is typed (plus the obligatory tip) becomes the
// tip, and zero takes the tip off as option 0 does.
TEST_F(TipScreenTest, TheTypedAmountBecomesTheTip) {
    struct Case {
        const char* typed;
        double mandatory;
        const char* shown; // what the field holds once typed
        double tipAmount;  // 0: none
        float tipPercentage;
        const char* amount;
        const char* tipLine;
    };
    // Worked cases: letters are refused and only two decimals kept, so "12a.5x67" becomes 12.56. A
    // comma works as the decimal mark. With a mandatory 5 %, typing 7 makes the tip 7 + 5 = 12 and
    // the percentage 0. Typing 0 drops the typed amount and falls back to the mandatory 5 %, which
    // is $105.00. "0." with no mandatory tip leaves no tip at all and an empty tip line.
    const Case cases[] = {
        {"12a.5x67", 0, "12.56", 12.56, 0, "$112.56", "$12.56depropina"},
        {"3,75", 0, "3,75", 3.75, 0, "$103.75", "$3.75depropina"},
        {"7", 0.05, "7", 12, 0, "$112.00", "$12.00depropina"},
        {"0", 0.05, "0", 0, 0.05f, "$105.00", "$5.00depropina"},
        {"0.", 0, "0.", 0, 0, "$100.00", ""},
    };
    AccountSettings::instance().setTipsEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AccountSettings::instance().setMandatoryTipPercentage(c.mandatory);
        auto sale = tippedSale();
        SignController* screen = present(sale);
        // Option 1 is chosen first, and its 10 % must not survive once an amount is typed.
        screen->tipOption(1)->click(); // a tip chosen first is replaced by the typed one
        clock->advance(2 * SignController::kAmountSlideMs + 10);
        screen->showAvailableTips(nullptr);
        clock->advance(SignController::kTipsFadeMs + 10);
        screen->tipOptionFree()->click();
        // Allows for the presentation and for the options fading out, which the alpha check below
        // confirms.
        clock->advance(ViewController::kTransitionMs + SignController::kTipsFadeMs);
        SingleInputViewController* input = tipInput(screen);
        ASSERT_TRUE(input);
        EXPECT_EQ(input->label()->text(), "Propina");
        EXPECT_EQ(View::alpha(screen->tipOption(0)), 0); // the options went out of sight
        QTest::keyClicks(input->textField(), QString::fromUtf8(c.typed));
        EXPECT_EQ(input->textField()->text(), c.shown);
        input->continueButton()->click();
        clock->advance(ViewController::kTransitionMs);
        clock->advance(2 * SignController::kAmountSlideMs + 10);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        // The tip amount is absent when no amount was typed; the test reads that as 0.
        EXPECT_EQ(sale->tipAmount() ? sale->tipAmount()->doubleValue() : 0, c.tipAmount);
        EXPECT_FLOAT_EQ(float(sale->tipPercentage()), c.tipPercentage);
        EXPECT_EQ(screen->amountToCharge()->text().remove(QLatin1Char(' ')), c.amount);
        EXPECT_EQ(screen->tipToCharge()->text().remove(QLatin1Char(' ')), c.tipLine);
        EXPECT_EQ(screen->amountToCharge()->x(), 0);
        screen->dismissViewControllerAnimated(false);
        drain(3);
    }
}

// Cancelling the tip screen leaves the tip as it was; without option 1 on offer the toggle
// opens the tip screen itself, and the free tip does not open a second one over it.
TEST_F(TipScreenTest, CancelKeepsTheTipAndTheToggleOpensItWithoutOptions) {
    AccountSettings::instance().setTipsEnabled(true);
    auto sale = tippedSale();
    SignController* screen = present(sale);
    // Option 2 gives 15 %, the tip that must survive the cancelled input.
    screen->tipOption(2)->click();
    clock->advance(2 * SignController::kAmountSlideMs + 10);
    screen->showAvailableTips(nullptr);
    clock->advance(SignController::kTipsFadeMs + 10);
    screen->tipOptionFree()->click();
    clock->advance(ViewController::kTransitionMs);
    SingleInputViewController* input = tipInput(screen);
    ASSERT_TRUE(input);
    QTest::keyClicks(input->textField(), "40");
    const auto items = input->navigationItem()->leftBarButtonItems();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.first().title, "Cancelar");
    // The Cancel item's action is run directly; the 40 already typed must be thrown away.
    items.first().action();
    clock->advance(ViewController::kTransitionMs);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_FLOAT_EQ(float(sale->tipPercentage()), 0.15f);
    EXPECT_FALSE(sale->tipAmount());
    screen->dismissViewControllerAnimated(false);
    drain(3);

    // With no tips on offer, option 1 is hidden and the toggle itself opens the tip screen.
    screen = present(tippedSale({}));
    EXPECT_TRUE(screen->tipOption(1)->isHidden());
    screen->showAvailableTips(nullptr);
    screen->selectTipFree(nullptr);
    clock->advance(ViewController::kTransitionMs);
    ASSERT_TRUE(tipInput(screen));
    // The free tip, tapped right after, must not stack a second input on the one already shown.
    EXPECT_EQ(screen->presentedViewController()->presentedViewController(), nullptr);
}

// The small phone keeps the small continue button, any other height the large one; the other
// one is gone once deferred deletions have run, and the layout that follows still places the
// one that is left.
TEST_F(SignControllerTest, OneContinueButtonIsLeftAndLaidOutOnEveryHeight) {
    for (int height : {480, 568, 667}) {
        SCOPED_TRACE(height);
        // The screen size is set before presenting, because the screen picks its button from the
        // height it is built for.
        Device::current().setScreenSize(QSize(320, height));
        SignController* screen = present(cardSale(50));
        // Running deferred deletions removes the button the screen let go through deleteLater, so
        // findChildren sees only the kept one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A later resize and layout must still place the remaining button inside the view.
        screen->view()->resize(568, 300);
        screen->layoutIfNeeded();
        const QString kept = height == 480 ? "continueButtonSmall" : "continueButton";
        QStringList buttons;
        for (QPushButton* button : screen->view()->findChildren<QPushButton*>())
            if (button->objectName().startsWith("continueButton"))
                buttons << button->objectName();
        EXPECT_EQ(buttons, QStringList{kept});
        ASSERT_TRUE(screen->continueButton());
        EXPECT_EQ(screen->continueButton()->objectName(), kept);
        EXPECT_TRUE(screen->view()->rect().contains(screen->continueButton()->geometry()));
        screen->dismissViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An empty size returns the device to its default for later tests.
    Device::current().setScreenSize(QSize());
}

TEST_F(SignControllerTest, TutorialWalksItsStepsAndSkippingMarksEveryTutorial) {
    // False lets the amount tour run on each screen below.
    AccountSettings::instance().setTutorialAmount(false);
    for (bool tips : {false, true}) {
        SCOPED_TRACE(tips);
        AccountSettings::instance().setTipsEnabled(tips);
        SignController* screen = present(tippedSale());
        ASSERT_EQ(screen->tutorialStep(), 1);
        EXPECT_TRUE(screen->tutorialNavBar());
        EXPECT_EQ(screen->tutorialHint()->label()->text(),
                  "Prueba firmar con el dedo, como lo hará el cliente");
        // The tour waits for a pause in signing, counted from the last stroke. A second stroke
        // before kSignPauseMs passes keeps it at step 1, and 200 ms more passes the pause.
        sign(screen, 1000);
        clock->advance(SignController::kSignPauseMs - 100);
        sign(screen, 4000); // signing again holds the tour back
        clock->advance(SignController::kSignPauseMs - 100);
        EXPECT_EQ(screen->tutorialStep(), 1);
        clock->advance(200);
        // With tips on, step 2 points at the tip and choosing one moves to step 3. After the slide
        // and the tip-effect pause it reaches step 4. With tips off, step 1 goes straight to 4.
        if (tips) {
            EXPECT_EQ(screen->tutorialStep(), 2);
            screen->tipOption(1)->click();
            EXPECT_EQ(screen->tutorialStep(), 3);
            clock->advance(2 * SignController::kAmountSlideMs + 10);
            clock->advance(SignController::kTipEffectPauseMs + 10);
        }
        EXPECT_EQ(screen->tutorialStep(), 4);
        EXPECT_EQ(screen->tutorialHint()->label()->text(), "Presiona Continuar para finalizar");
        screen->dismissViewControllerAnimated(false);
        drain(3);
    }

    // Both flags are cleared so skipping can be seen to set them, along with the other tutorials,
    // back to true.
    AccountSettings::instance().setTutorialAmount(false);
    AccountSettings::instance().setTutorialCatalog(false);
    SignController* screen = present(cardSale(50));
    screen->tutorialNavBar()->endTutorialButton()->click();
    ASSERT_TRUE(alertOver(screen));
    EXPECT_EQ(alertOver(screen)->message(), "¿Desea omitir la guía?");
    alertOver(screen)->tapButtonWithTitle("Si, omitir");
    EXPECT_TRUE(settle([&] { return screen->tutorialStep() == 0; }));
    const AccountSettings& settings = AccountSettings::instance();
    EXPECT_TRUE(settings.tutorialAmount() && settings.tutorialCatalog() &&
                settings.tutorialSalesHistory() && settings.tutorialBuyers() &&
                settings.tutorialEditCatalog() && settings.tutorialSubusers() &&
                settings.tutorialConfiguration());
}

// Each bubble of the tour stands at its origin along the screen's height, kept inside the
// screen: on the phone the tip bubbles reach the left edge.
TEST_F(SignControllerTest, TourBubblesStandAtTheirOrigins) {
    AccountSettings::instance().setTipsEnabled(true);
    struct Case {
        QSize size;
        int step1X; // halfway along the laid-out height: 57.5 at 375, in whole pixels
        int step2X, step3X, step4X;
    };
    // Per size, the expected x of the bubble at steps 1 to 4. On the 568-wide phone, steps 2 and 3
    // sit at x 0, the left edge.
    const Case cases[] = {{{568, 320}, 30, 0, 0, 10},
                          {{667, 375}, 57, 53, 10, 65},
                          {{1024, 768}, 254, 446, 403, 458}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        AccountSettings::instance().setTutorialAmount(false);
        window.widget()->resize(c.size);
        SignController* screen = present(tippedSale(), c.size);
        ASSERT_EQ(screen->tutorialStep(), 1);
        // Step 1's bubble stands 10 pixels above the divider line.
        EXPECT_EQ(screen->tutorialHint()->pos(),
                  QPoint(c.step1X, screen->view()->findChild<QWidget*>("divLine")->y() - 10));
        sign(screen);
        clock->advance(SignController::kSignPauseMs + 10);
        ASSERT_EQ(screen->tutorialStep(), 2);
        const QRect tip = screen->tipButton()->geometry();
        // Step 2 stands 5 pixels below the tip button and step 3 stands 60 below it, both measured
        // from the button's bottom edge.
        EXPECT_EQ(screen->tutorialHint()->pos(), QPoint(c.step2X, tip.bottom() + 1 + 5));
        screen->tipOption(1)->click();
        ASSERT_EQ(screen->tutorialStep(), 3);
        EXPECT_EQ(screen->tutorialHint()->pos(), QPoint(c.step3X, tip.bottom() + 1 + 60));
        clock->advance(2 * SignController::kAmountSlideMs + SignController::kTipEffectPauseMs + 20);
        ASSERT_EQ(screen->tutorialStep(), 4);
        // Its arrow points down at the continue button: the bubble ends where the button starts.
        const QRect bubble = screen->tutorialHint()->geometry();
        EXPECT_EQ(bubble.x(), c.step4X);
        EXPECT_EQ(bubble.bottom() + 1, screen->continueButton()->y());
        EXPECT_GE(bubble.x(), 0);
        EXPECT_LE(bubble.right(), c.size.width());
        screen->dismissViewControllerAnimated(false);
        drain(3);
    }
    // Restores the fixture's default landscape size.
    window.widget()->resize(568, 320);
}

class SignResetTest : public SignControllerTest {
protected:
    // The side-menu container over a navigation whose first screen is the one given; the
    // signature screen pushed over it. The container is the application's main view, or, in a
    // flow, presented by the screen that takes the ends of the flow.
    SignController* pushOver(ViewController* first, std::shared_ptr<Sale> sale, bool inFlow = false,
                             const QVariantMap& buyer = QVariantMap{{"buyerId", 7}}) {
        auto* sliding = new SlidingViewController();
        navigation = new NavigationController(first);
        sliding->setTopViewController(navigation);
        if (inFlow)
            host->presentViewController(sliding, false);
        else
            window.setRootViewController(sliding);
        window.widget()->resize(568, 320);
        clock->advance(0);
        // The screen is built from its storyboard entry and given its sale, buyer and queue before
        // the push, so it has them from its first layout.
        auto* screen =
            qobject_cast<SignController*>(Storyboard::instantiate(SignatureReceiptScreens::sign));
        screen->setSale(std::move(sale));
        screen->setBuyerDic(buyer);
        screen->setSignatureQueue(&queue);
        navigation->pushViewController(screen, false);
        clock->advance(0);
        return screen;
    }
    // Kept so tests can read the navigation stack and pop from it.
    NavigationController* navigation = nullptr;
};

TEST_F(SignResetTest, HandOverResetsTheKeypadBehindAStill) {
    // The keypad is given a title and one item so the reset can be seen to clear them and the
    // still to copy the title.
    auto* keypad = new AmountKeypadStandIn();
    keypad->navigationItem()->setTitle(QStringLiteral("Cobrar"));
    keypad->keypadSale->addItem(Item::init());
    auto sale = cardSale(300);
    // QPointer turns null if the screen is deleted, and the ASSERTs below rely on that.
    QPointer<SignController> screen = pushOver(keypad, sale);
    sign(screen);
    // The hand-over segue is run directly rather than through the continue button.
    screen->performSegueWithIdentifier(SignatureReceiptScreens::clientIdentifiedSegue, screen);
    clock->advance(0);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isDone());
    auto* receipt = qobject_cast<SendReceiptDataController*>(navigation->topViewController());
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->sale(), sale);
    EXPECT_EQ(receipt->buyerDic()->value("buyerId").toInt(), 7);

    // The keypad is back to a fresh sale: zero amount, no description, border hidden, no picture,
    // a current item and no items. Its total was updated exactly once.
    EXPECT_EQ(keypad->amountLabel->text().remove(QLatin1Char(' ')), "$0.00");
    EXPECT_TRUE(keypad->description->text().isEmpty());
    EXPECT_TRUE(keypad->border->isHidden());
    EXPECT_TRUE(keypad->picture->image().isNull());
    EXPECT_TRUE(keypad->currentItem);
    EXPECT_TRUE(keypad->keypadSale->items().empty());
    EXPECT_EQ(keypad->totalUpdates, 1);
    // After the hand-over the signature view is gone and a still picture stands in for the screen.
    // Its title copies the keypad's "Cobrar", and no operation has been ended.
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 2);
    EXPECT_FALSE(screen->signatureView());
    auto* title = screen->view()->findChild<QLabel*>("stillTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Cobrar");
    EXPECT_TRUE(screen->view()->findChild<QLabel*>("stillImage"));
    EXPECT_EQ(host->ends(), 0);
}

TEST_F(SignResetTest, HandOverResetsTheTabBarAndItsManualTab) {
    auto* tabs = new TabBarStandIn();
    auto* manual = new ManualTabStandIn();
    tabs->setViewControllers({new ViewController(), manual});
    tabs->setSelectedIndex(1);
    QPointer<SignController> screen = pushOver(tabs, cardSale(300));
    screen->performSegueWithIdentifier(SignatureReceiptScreens::clientIdentifiedSegue, screen);
    clock->advance(0);
    ASSERT_TRUE(screen);
    // Handing over cleans the tab bar's sale once, updates it once and has the manual tab create
    // one default item. The still shows "Realizar venta" with the sale icon disabled.
    EXPECT_EQ(tabs->cleaned, 1);
    EXPECT_EQ(tabs->updated, 1);
    EXPECT_EQ(manual->defaultItems, 1);
    auto* title = screen->view()->findChild<QLabel*>("stillTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Realizar venta");
    auto* saleIcon = screen->view()->findChild<QToolButton*>("saleIcon");
    ASSERT_TRUE(saleIcon);
    EXPECT_FALSE(saleIcon->isEnabled());
}

TEST_F(SignResetTest, AcceptingInAFlowEndsItAndResetsNothing) {
    auto* keypad = new AmountKeypadStandIn();
    // In a flow the container is presented by the host, so accepting ends the operation there.
    QPointer<SignController> screen = pushOver(keypad, cardSale(300), true);
    sign(screen);
    screen->continueButton()->click();
    EXPECT_EQ(host->payments.size(), 1);
    navigation->popViewControllerAnimated(false);
    clock->advance(0);
    // After popping back, the keypad has had no total update and keeps its "Torta" description.
    EXPECT_EQ(keypad->totalUpdates, 0);
    EXPECT_EQ(keypad->description->text(), "Torta");
}

// The application has no flow above the screen: accepting goes on to the receipt form with the
// buyer and the signed sale, and the keypad behind starts the next sale.
TEST_F(SignResetTest, AcceptingInTheApplicationGoesOnToTheReceiptForm) {
    auto* keypad = new AmountKeypadStandIn();
    auto sale = cardSale(300);
    QPointer<SignController> screen = pushOver(keypad, sale);
    sign(screen);
    screen->continueButton()->click();
    clock->advance(ViewController::kTransitionMs);
    ASSERT_TRUE(screen);
    // After the first acceptance has pushed the receipt form, a second call must not push another.
    // The stack stays at three: keypad, signature screen, receipt form.
    screen->acceptSignature(); // a second acceptance goes nowhere
    clock->advance(ViewController::kTransitionMs);
    auto* receipt = qobject_cast<SendReceiptDataController*>(navigation->topViewController());
    ASSERT_TRUE(receipt);
    EXPECT_EQ(navigation->viewControllers().size(), 3);
    EXPECT_EQ(receipt->sale(), sale);
    EXPECT_EQ(receipt->buyerDic()->value("buyerId").toInt(), 7);
    EXPECT_FALSE(sale->creditCard()->signatureImage().isNull());
    // Going on to the form does not end the operation, while the keypad behind is reset once.
    EXPECT_EQ(host->ends(), 0);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isDone());
    EXPECT_TRUE(keypad->description->text().isEmpty());
    EXPECT_EQ(keypad->totalUpdates, 1);
}

// The card's answer named no buyer: the receipt form is for a new buyer, with the
// cardholder's name, and saves buyer "0".
TEST_F(SignResetTest, WithoutABuyerTheReceiptFormTakesANewOne) {
    // Two cases with no usable buyer: an empty map, and a buyer with a name but no buyerId.
    for (const QVariantMap& buyer : {QVariantMap{}, QVariantMap{{"name", "Comprador"}}}) {
        SCOPED_TRACE(buyer.isEmpty() ? "no buyer" : "a buyer without id");
        sandbox->clearRequests();
        auto sale = cardSale(300);
        QPointer<SignController> screen = pushOver(new AmountKeypadStandIn(), sale, false, buyer);
        sign(screen);
        screen->continueButton()->click();
        clock->advance(ViewController::kTransitionMs);
        auto* receipt = qobject_cast<SendReceiptDataController*>(navigation->topViewController());
        ASSERT_TRUE(receipt);
        EXPECT_EQ(receipt->outlet<QLabel>("headerLabel")->text(),
                  "Ingrese los datos del cliente\r\npara enviarle el recibo");
        // The first-name field is filled from the card's holder name.
        EXPECT_EQ(receipt->field("firstName")->text(), "Diaz Ana");
        receipt->field("emailAddress")->setText("ana@correo.com");
        // The first right-bar item's action saves the buyer; the request then carries buyerId "0"
        // and the full name taken from the card.
        receipt->navigationItem()->rightBarButtonItems().first().action();
        ASSERT_TRUE(settle([&] { return !requestsTo("/buyers/saveBuyer.json").isEmpty(); }));
        EXPECT_EQ(requestsTo("/buyers/saveBuyer.json").first().field("buyerId"), "0");
        EXPECT_EQ(requestsTo("/buyers/saveBuyer.json").first().field("fullName"), "Diaz Ana");
        drain();
    }
}

} // namespace
