/*
 * Screenshot tests that drive the signature, tip and buyer-form screens into set states and save
 * pictures of them under the signature_receipts screenshot area. Each test presents a screen on
 * the host without animation, then moves the fake clock, drains events and waits for activity
 * covers to fade so that transitions and reveals have ended. Only then does saveShot grab the
 * view. The tests change shared state such as the device idiom, the window size, the tip setting
 * and the tutorial flags, and some put the idiom and the tip setting back at the end so later
 * tests start from the phone idiom with tips off.
 */
#include "SignatureReceiptFixture.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SendReceiptListController.h"
#include "payment/signature_receipts/SignController.h"
#include "payment/signature_receipts/SignatureView.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/ui/NavigationController.h"
#include "ui_kit/SingleInputViewController.h"

#include <QTest>

namespace {

// ASSERT_TRUE inside this void helper leaves only the helper on failure, and the caller goes on.
// The width check reloads the saved file to prove it holds a real picture wider than 200 pixels.
void saveShot(QWidget* widget, const QString& name) {
    const QString file = areaScreenshotPath(QStringLiteral("signature_receipts"), name);
    ASSERT_TRUE(widget->grab().save(file)) << file.toStdString();
    EXPECT_GT(QImage(file).width(), 200) << file.toStdString();
}

class ReceiptScreenshotTest : public SignatureReceiptTest {};

TEST_F(ReceiptScreenshotTest, SignatureScreenSignedOnPhoneAndPad) {
    struct Case {
        const char* file;
        QSize size;
        Device::Idiom idiom;
    };
    // Three layouts: a landscape phone, an upright phone and a landscape pad.
    for (const Case& c : {Case{"signature_phone.png", {568, 320}, Device::Idiom::Phone},
                          Case{"signature_phone_upright.png", {375, 667}, Device::Idiom::Phone},
                          Case{"signature_pad.png", {1024, 768}, Device::Idiom::Pad}}) {
        // The idiom is set before the screen is presented so that its layout is built for phone or
        // pad from the start.
        Device::current().setIdiom(c.idiom);
        window.widget()->resize(c.size);
        auto sale = cardSale(300, "DIAZ/ANA MARIA");
        sale->setPaymentMethodName("Mastercard");
        // The queue lives for one pass of the loop only. The screen that holds its address is
        // dismissed near the end of that same pass, before the queue is destroyed.
        SignatureQueue queue;
        auto* screen = SignatureViewController::instanceWithSale(sale, nullptr);
        screen->setSignatureQueue(&queue);
        host->presentViewController(screen, false);
        clock->advance(0);
        // The view is resized and laid out before the stroke points are worked out, because they
        // are fractions of the pad's final width and height.
        screen->view()->resize(c.size);
        screen->layoutIfNeeded();
        SignatureView* pad = screen->signatureContainerView();
        const double w = pad->width(), h = pad->height();
        QList<QPointF> stroke;
        // Forty-one points run from 10 % to 80 % of the width while y swings by a quarter of the
        // height around 55 %, staying between 30 % and 80 %. For example, at i = 20, t = 0.5: x =
        // 0.45 w, and sin(4.5) ≈ -0.98 gives y ≈ 0.79 h.
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0;
            stroke << QPointF(w * (0.1 + 0.7 * t), h * (0.55 - 0.25 * std::sin(t * 9.0)));
        }
        drawStroke(pad, stroke, 1000, 12);
        saveShot(screen->view(), QString::fromLatin1(c.file));
        screen->dismissViewControllerAnimated(false);
        // Restores the phone idiom so the next case, and later tests, do not inherit the pad.
        Device::current().setIdiom(Device::Idiom::Phone);
    }
}

TEST_F(ReceiptScreenshotTest, BuyerFormCompactAndExpandedAndTheList) {
    window.widget()->resize(320, 568);
    auto sale = cardSale(120, "GOMEZ/ANA   MARIA");
    auto* form = qobject_cast<SendReceiptDataController*>(
        Storyboard::instantiate(SignatureReceiptScreens::receiptData));
    form->setSale(sale);
    auto* navigation = new NavigationController(form);
    host->presentViewController(navigation, false);
    clock->advance(0);
    // The country list comes from the shared Buyers instance and must be loaded before the form's
    // pictures are meaningful.
    ASSERT_TRUE(settle([] { return !Buyers::instance().countriesList().isEmpty(); }));
    ASSERT_TRUE(settle([&] { return !form->isDisplayingActivityIndicator(); })); // faded out
    // An e-mail is typed so the compact picture shows a filled field, and the drain lets the
    // change settle.
    form->field("emailAddress")->setText("ana@mail.com");
    drain(3);
    // The more-data arrow is the bundle's chevron beside the caption, not a character.
    auto* more = form->view()->findChild<QPushButton*>("hideMoreInfoButton");
    ASSERT_TRUE(more);
    EXPECT_FALSE(more->text().contains(QStringLiteral("⌄")));
    EXPECT_FALSE(more->icon().isNull());
    saveShot(navigation->view(), "buyer_form_compact.png");
    form->showMoreInfo();
    // Waits just past the reveal animation so the expanded picture shows the extra fields fully
    // open.
    clock->advance(SendReceiptDataController::kRevealMs + 10);
    drain(3);
    saveShot(navigation->view(), "buyer_form_expanded.png");
    // The form is dismissed before the list is presented over the same host.
    host->dismissViewControllerAnimated(false);
    drain(3);

    auto* list = qobject_cast<SendReceiptListController*>(
        Storyboard::instantiate(SignatureReceiptScreens::receiptList));
    auto* listNavigation = new NavigationController(list);
    host->presentViewController(listNavigation, false);
    clock->advance(0);
    ASSERT_TRUE(settle([&] { return list->buyersList().has_value(); }));
    // Pictured once the cover has faded out.
    ASSERT_TRUE(settle([&] { return !list->isDisplayingActivityIndicator(); }));
    saveShot(listNavigation->view(), "buyer_list.png");
}

TEST_F(ReceiptScreenshotTest, BuyerFormWithItsKeyboardBar) {
    window.widget()->resize(320, 568);
    auto* form = qobject_cast<SendReceiptDataController*>(
        Storyboard::instantiate(SignatureReceiptScreens::receiptData));
    form->setSale(cardSale(120, "GOMEZ/ANA MARIA"));
    // With a buyer set before presenting, the form opens with its e-mail field focused and the
    // number toolbar shown, which the asserts below check before the shot.
    form->setBuyerDic(QVariantMap{{"buyerId", "7"},
                                  {"fullName", "Ana Maria Gomez"},
                                  {"email", "ana@mail.com"},
                                  {"city", "Monterrey"}});
    auto* navigation = new NavigationController(form);
    host->presentViewController(navigation, false);
    clock->advance(0);
    ASSERT_TRUE(settle([] { return !Buyers::instance().countriesList().isEmpty(); }));
    ASSERT_TRUE(settle([&] { return !form->isDisplayingActivityIndicator(); })); // faded out
    drain(3);
    ASSERT_TRUE(form->field("emailAddress")->isFirstResponder());
    ASSERT_TRUE(form->numberToolbar()->isVisible());
    saveShot(navigation->view(), "buyer_form_bar_email.png");
    // The country field is among the hidden fields, so they are revealed and given time to open
    // before it takes focus.
    form->showMoreInfo();
    clock->advance(SendReceiptDataController::kRevealMs + 10);
    form->field("country")->becomeFirstResponder();
    drain(3);
    ASSERT_TRUE(form->countryPicker()->isVisible());
    saveShot(navigation->view(), "buyer_form_bar_country.png");
    form->field("birthdate")->becomeFirstResponder();
    drain(3);
    ASSERT_TRUE(form->view()->findChild<QWidget*>("datePicker")->isVisible());
    saveShot(navigation->view(), "buyer_form_bar_birthdate.png");
    host->dismissViewControllerAnimated(false);
    drain(3);
}

TEST_F(ReceiptScreenshotTest, BuyerFormTour) {
    window.widget()->resize(320, 568);
    // Setting the amount tutorial flag to false lets the form start its tour.
    AccountSettings::instance().setTutorialAmount(false);
    auto* form = qobject_cast<SendReceiptDataController*>(
        Storyboard::instantiate(SignatureReceiptScreens::receiptData));
    form->setSale(cardSale(120, "GOMEZ/ANA MARIA"));
    auto* navigation = new NavigationController(form);
    host->presentViewController(navigation, false);
    clock->advance(0);
    ASSERT_TRUE(settle([] { return !Buyers::instance().countriesList().isEmpty(); }));
    ASSERT_TRUE(settle([&] { return !form->isDisplayingActivityIndicator(); })); // faded out
    // Gives the tour a second to appear before the shot.
    clock->advance(1000);
    drain(3);
    saveShot(navigation->view(), "buyer_form_tour.png");
    host->dismissViewControllerAnimated(false);
    drain(3);

    // The recharge form asks for the e-mail alone, under the same tour.
    AccountSettings::instance().setTutorialAmount(false);
    form = qobject_cast<SendReceiptDataController*>(
        Storyboard::instantiate(SignatureReceiptScreens::receiptData));
    form->setSale(cardSale(50, "GOMEZ/ANA MARIA"));
    // The form is asked for receipt type 1, which the comment above calls the recharge form, with
    // a smaller sale.
    form->setReceiptType(1);
    navigation = new NavigationController(form);
    host->presentViewController(navigation, false);
    clock->advance(1000);
    drain(3);
    saveShot(navigation->view(), "buyer_form_recharge_tour.png");
}

TEST_F(ReceiptScreenshotTest, TipAndSignatureScreenWithTipAndTour) {
    AccountSettings::instance().setTipsEnabled(true);
    for (bool tour : {false, true}) {
        // The flag is the opposite of the tour wanted: false lets the tour run, true keeps it
        // away.
        AccountSettings::instance().setTutorialAmount(!tour);
        auto sale = cardSale(300, "DIAZ/ANA MARIA");
        sale->setPaymentMethodName("Visa");
        sale->creditCard()->setInstallments(3);
        sale->setTipsList(std::make_shared<std::vector<double>>(std::vector{0.1, 0.15, 0.2}));
        SignatureQueue queue;
        SignController* screen = presentSign(sale, &queue);
        ASSERT_TRUE(screen);
        clock->advance(1000);
        // Only the run without a tour chooses a tip and signs; the tour run is pictured as it
        // first appears.
        if (!tour) {
            // Option 2 of the offered tips, the second entry of 10 %, 15 % and 20 %, is chosen
            // before signing so the picture shows a tipped total.
            screen->tipOption(2)->click();
            clock->advance(1000);
            SignatureView* pad = screen->signatureView();
            const double w = pad->width(), h = pad->height();
            QList<QPointF> stroke;
            for (int i = 0; i <= 40; ++i) {
                const double t = i / 40.0;
                stroke << QPointF(w * (0.1 + 0.7 * t), h * (0.5 - 0.25 * std::sin(t * 9.0)));
            }
            drawStroke(pad, stroke, 1000, 12);
        }
        saveShot(screen->view(), tour ? "sign_tour.png" : "sign_tip.png");
        screen->dismissViewControllerAnimated(false);
        drain(3);
    }
    // Puts tips back off so later tests see the default.
    AccountSettings::instance().setTipsEnabled(false);
}

TEST_F(ReceiptScreenshotTest, TipOptionsAndTheTipScreen) {
    AccountSettings::instance().setTipsEnabled(true);
    window.widget()->resize(568, 320);
    auto sale = cardSale(300, "DIAZ/ANA MARIA");
    sale->setPaymentMethodName("Visa");
    sale->setTipsList(std::make_shared<std::vector<double>>(std::vector{0.1, 0.15, 0.2}));
    SignatureQueue queue;
    SignController* screen = presentSign(sale, &queue);
    ASSERT_TRUE(screen);
    clock->advance(1000);
    saveShot(screen->view(), "sign_tip_options.png");
    // The free tip opens a navigation controller whose last screen is the one-field tip input,
    // found through the presented controller.
    screen->tipOptionFree()->click();
    clock->advance(1000);
    auto* navigation = qobject_cast<NavigationController*>(screen->presentedViewController());
    ASSERT_TRUE(navigation);
    auto* input = qobject_cast<SingleInputViewController*>(navigation->viewControllers().last());
    ASSERT_TRUE(input);
    QTest::keyClicks(input->textField(), "12.50");
    drain(3);
    // Uses the window's presentation container when it has one, so the shot includes what frames
    // the tip screen, and otherwise falls back to the navigation view.
    QWidget* shown = window.presentationContainer(navigation);
    saveShot(shown ? shown : navigation->view(), "tip_screen.png");
    input->continueButton()->click();
    // Gives the return to the signature screen and the total's slide time to finish before the
    // last shot.
    clock->advance(2000);
    drain(3);
    saveShot(screen->view(), "sign_free_tip.png");
    screen->dismissViewControllerAnimated(false);
    drain(3);
    AccountSettings::instance().setTipsEnabled(false);
}

} // namespace
