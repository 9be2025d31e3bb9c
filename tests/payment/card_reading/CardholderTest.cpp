/*
 * Drives the cardholder screens in a test window and checks how they behave: the verification
 * screen (PinController), which takes the document number, security code and PEI switch and sends
 * the operation, and the buyer address step (BuyerAddressController). Each test builds a screen
 * over a sale with the fixture's show(), which leaves the window, navigation and flow recorder in
 * shared fields for top(), presented() and the flow's recorded ends and errors. The sandbox is
 * scripted before a request goes out, and the test then waits on the requests it receives.
 * Singletons such as AccountSettings, AvailableCreditCards, Device and the shared sale carry over
 * between cases, so tests reset what they change.
 */
#include "DeviceFixture.h"

#include "api/FunctionCode.h"
#include "model/AvailableCreditCards.h"
#include "model/States.h"
#include "payment/SaleEntryScreens.h"
#include "payment/card_reading/BuyerAddressController.h"
#include "payment/card_reading/PinController.h"
#include "payment/card_reading/ScreenRequest.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/ui/KeyboardNotifications.h"
#include "platform/ui/SlidingViewController.h"
#include "support/AmountKeypadStandIn.h"
#include "support/CountingRoad.h"
#include "support/PhoneKeyboard.h"
#include "ui_kit/UIKitSupport.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <QToolButton>

namespace {

// The cardholder screens over a plain root, in an SDK flow, against the sandbox.
class CardholderFixture : public DeviceFixture {
protected:
    // Puts back the process-wide state some tests change: the card list and the phone idiom.
    // Without this, a pad idiom or a card list requiring a security code would leak into later
    // tests.
    void TearDown() override {
        AvailableCreditCards::instance().setList(std::nullopt);
        Device::current().setIdiom(Device::Idiom::Phone);
        DeviceFixture::TearDown();
    }
    // Builds a fresh window each call and overwrites the fixture's window, navigation and flow. A
    // loop that shows a screen per case must therefore call closeWindow() before showing the next
    // one.
    template <class Screen> Screen* show(Screen* screen, std::shared_ptr<Sale> sale) {
        screen->setSale(std::move(sale));
        // The recorder wraps a plain root screen, so the tested screen sits second on the stack
        // and top() returns it until it pushes or pops.
        auto* recorder = new FlowRecorder(new ViewController());
        navigation = recorder;
        flow = recorder;
        window = new Window();
        window->setRootViewController(recorder);
        window->makeKeyAndVisible();
        recorder->pushViewController(screen, false);
        settle();
        return screen;
    }
    // A request for the sale's operation with the screen as delegate, as the flow sends it.
    void sendOperation(ViewController* screen, APIControllerDelegate* delegate,
                       const std::shared_ptr<Sale>& sale) {
        // The screen is both the presenting screen and the delegate, so the answer comes back to
        // the screen under test just as in a real flow.
        ScreenRequest::sendOperation(screen, delegate, ScreenRequest::Operation::ForTrxType, sale,
                                     User::instance().userId(), User::instance().token());
    }
    // Null when no screen has been shown yet, so callers can compare without checking navigation
    // first.
    ViewController* top() const { return navigation ? navigation->topViewController() : nullptr; }
    // Scans the window's modally presented screens from the last one back, so it returns the most
    // recently presented screen of type T, or null when none matches.
    template <class T> T* presented() const {
        const auto shown = window->presentedViewControllers();
        for (auto it = shown.crbegin(); it != shown.crend(); ++it)
            if (auto* screen = qobject_cast<T*>(*it))
                return screen;
        return nullptr;
    }
};

} // namespace

// ---------------------------------------------------------------- verification screen

TEST_F(CardholderFixture, SecurityCodeBoxesFollowTheBrand) {
    // Each case sets only the card's issuer string; the empty issuer checks the default of three
    // boxes.
    struct Case {
        const char* issuer;
        int boxes;
        const char* instructions;
    } cases[] = {
        {"American Express", 4, "search4Digits"},
        {"Visa", 3, "search3Digits"},
        {"", 3, "search3Digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.issuer);
        // The total of 10 stays under the signature limit set elsewhere in this file, so no
        // signature step interferes.
        auto sale = swipedSale(10);
        sale->creditCard()->setCardIssuer(QString::fromLatin1(c.issuer));
        // show() replaces the window on each pass, which is why the case ends with closeWindow().
        PinController* pin = show(new PinController(), sale);
        EXPECT_EQ(pin->pinLength(), c.boxes);
        // The fourth box is visible exactly when the screen asks for four digits.
        EXPECT_EQ(!pin->outlet<QWidget>("pinView4")->isHidden(), c.boxes == 4);
        EXPECT_EQ(pin->outlet<QLabel>("instructions")->text(), sectionText("Pin", c.instructions));
        // Only the four-digit case is captured, at a phone-sized 375 by 667 view.
        if (c.boxes == 4) {
            window->rootViewController()->view()->resize(375, 667);
            settle();
            shoot("cardholder_check");
        }
        closeWindow();
    }
}

// Checks PinController::signatureRuleFor alone, without a screen: the limit is 500 in currency
// "032", and each case varies the sale's currency, the account's currency list and its exchange
// rate.
TEST_F(CardholderFixture, SignatureRule) {
    struct Case {
        const char* name;
        double total;
        TrxType trxType;
        bool pinBlock;
        const char* saleCurrency;
        QVariantList currencies;
        bool signs;
    } cases[] = {
        {"PIN block", 900, TrxType::Sale, true, "32", {}, false},
        {"refund", 900, TrxType::Refund, false, "32", {}, false},
        {"total equal to the limit", 500, TrxType::Sale, false, "32", {}, true},
        {"total below the limit", 499.99, TrxType::Sale, false, "32", {}, false},
        {"limit's currency first: limit / rate",
         25,
         TrxType::Sale,
         false,
         "840",
         {QVariantMap{{"code", "32"}, {"exchangeRate", "20"}}},
         true},
        {"limit's currency first, below",
         24.9,
         TrxType::Sale,
         false,
         "840",
         {QVariantMap{{"code", "32"}, {"exchangeRate", "20"}}},
         false},
        {"other currency first: limit x rate",
         9999,
         TrxType::Sale,
         false,
         "840",
         {QVariantMap{{"code", "840"}, {"exchangeRate", "20"}}},
         false},
        {"other currency first, at the limit",
         10000,
         TrxType::Sale,
         false,
         "840",
         {QVariantMap{{"code", "840"}, {"exchangeRate", "20"}}},
         true},
        {"zero rate signs",
         1,
         TrxType::Sale,
         false,
         "840",
         {QVariantMap{{"code", "32"}, {"exchangeRate", "0"}}},
         true},
        {"missing rate signs", 1, TrxType::Sale, false, "840", {QVariantMap{{"code", "32"}}}, true},
        {"no currencies signs", 1, TrxType::Sale, false, "840", {}, true},
    };
    // AccountSettings is a singleton, so the limit and currency list set here stay set for later
    // tests.
    AccountSettings& settings = AccountSettings::instance();
    settings.setSignatureLimitAmount(500);
    // The sale currency "32" in the first cases is expected to be treated as this "032" limit
    // currency: 500 signs and 499.99 does not.
    settings.setSignatureLimitCurrencyCode(QStringLiteral("032"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A PIN block or a refund means no signature even at 900, far above the limit.
        auto sale = swipedSale(c.total, c.trxType);
        // With sale currency "840" and the list's first entry in the limit's currency at rate 20,
        // the limit becomes 500 / 20 = 25: a total of 25 signs and 24.9 does not. With the first
        // entry in the sale's currency it becomes 500 x 20 = 10000: 9999 does not sign and 10000
        // does.
        sale->setCurrencyCode(QString::fromLatin1(c.saleCurrency));
        if (c.pinBlock)
            sale->creditCard()->setPinBlock(QStringLiteral("A1B2C3D4E5F60708"));
        // A zero rate, a missing rate or an empty list leaves no way to convert, and the rule then
        // asks for a signature even for a total of 1.
        settings.setCurrencies(c.currencies);
        EXPECT_EQ(PinController::signatureRuleFor(*sale, settings), c.signs);
    }
}

// The document field holds at most eight characters, whether typed one at a time or inserted as
// one string.
TEST_F(CardholderFixture, DocumentNumberKeepsEightCharacters) {
    PinController* pin = show(new PinController(), swipedSale(10));
    auto* field = pin->outlet<TextField>("idNumber");
    // Nine single-digit inserts: the ninth is refused and the text stays "12345678".
    for (QChar digit : QStringLiteral("123456789"))
        field->insertText(digit);
    EXPECT_EQ(field->text(), "12345678");
    field->clear();
    // A ten-character insert is cut to its first eight characters rather than refused as a whole.
    field->insertText(QStringLiteral("9876543210"));
    EXPECT_EQ(field->text(), "98765432");
}

// The PEI switch takes the card's entry mode and gives the same one back; a switch turned off
// without having been on, or turned on twice, loses nothing.
TEST_F(CardholderFixture, PeiSwitchMarksTheCardAndGivesItsModeBack) {
    auto sale = swipedSale(10);
    // The card starts in "manual" mode, which the switch must hand back when turned off.
    sale->creditCard()->setTransactionType(QStringLiteral("manual"));
    PinController* pin = show(new PinController(), sale);
    auto* header = pin->outlet<QLabel>("header");
    auto* idNumber = pin->outlet<TextField>("idNumber");
    const QString requestId = sectionText("Pin", "requestId");

    // Turning off a switch that was never on must not overwrite the mode or the header.
    pin->enablePEI(false);
    EXPECT_EQ(sale->creditCard()->transactionType(), "manual");
    EXPECT_EQ(header->text(), requestId);

    pin->enablePEI(true);
    // A second "on" must not record "pei" as the mode to return to; otherwise the final "off"
    // would leave "pei".
    pin->enablePEI(true);
    EXPECT_EQ(sale->creditCard()->transactionType(), "pei");
    // While PEI is on, the header becomes justified rich text instead of the plain request text.
    EXPECT_EQ(header->textFormat(), Qt::RichText);
    EXPECT_TRUE(header->alignment() & Qt::AlignJustify);
    EXPECT_NE(header->text(), requestId);
    // Previous and next on the keypad's bar move nothing.
    pin->gotoNextField();
    // With a single editable field, moving to the next or previous field leaves the focus on the
    // document field.
    pin->gotoPreviousField();
    EXPECT_TRUE(idNumber->isFirstResponder());

    // Turning off gives back the "manual" mode saved on the first "on" and the plain header text.
    pin->enablePEI(false);
    EXPECT_EQ(sale->creditCard()->transactionType(), "manual");
    EXPECT_EQ(header->textFormat(), Qt::PlainText);
    EXPECT_EQ(header->text(), requestId);
}

// A card whose institution asks for the code on PEI shows the code field only while the
// switch is on; the switch is not on the screen, so it starts off.
TEST_F(CardholderFixture, SecurityCodeOnPeiFollowsTheSwitch) {
    // One card-list entry that requires the code both normally and on PEI.
    AvailableCreditCards::instance().setList(QVariantList{
        QVariantMap{{"requireSecurityCode", true}, {"requireSecurityCodeOnPei", true}}});
    PinController* pin = show(new PinController(), swipedSale(10));
    auto* cvv = pin->outlet<TextField>("cvv");
    // The code field starts hidden because the PEI switch starts off.
    EXPECT_TRUE(cvv->isHidden());
    pin->enablePEI(true);
    EXPECT_FALSE(cvv->isHidden());
    pin->enablePEI(false);
    EXPECT_TRUE(cvv->isHidden());
}

// On a pad the number fields type with the pad keypad, shown where the keyboard would be while
// one of them is edited; a phone gives them the system number pad and no keypad.
TEST_F(CardholderFixture, NumberFieldsTypeWithTheDevicesKeypad) {
    // Requiring the security code shows the code field, so both number fields can be checked.
    AvailableCreditCards::instance().setList(
        QVariantList{QVariantMap{{"requireSecurityCode", true}}});
    PinController* pin = show(new PinController(), swipedSale(10));
    // On the phone idiom the screen builds no custom keypad and both fields fall back to the
    // system number pad.
    EXPECT_EQ(pin->numericKeyboard(), nullptr);
    for (const char* name : {"idNumber", "cvv"}) {
        EXPECT_EQ(pin->outlet<TextField>(name)->inputView(), nullptr);
        EXPECT_EQ(pin->outlet<TextField>(name)->keyboardType(), TextField::KeyboardType::NumberPad);
    }
    closeWindow();

    // The pictures a merchant sees: the bundle's.
    Services::set<ImageProvider>(std::make_shared<BundleAndBatteryImages>());
    // Switching the idiom before show() makes the new screen build the pad keypad.
    Device::current().setIdiom(Device::Idiom::Pad);
    pin = show(new PinController(), swipedSale(10));
    auto* keypad = qobject_cast<iPadNumericKeyboard*>(pin->numericKeyboard());
    ASSERT_NE(keypad, nullptr);
    // The delete and hide keys show the bundle's pictures at their own size.
    for (const char* key : {UIKitSupport::kDeleteKeyImage, UIKitSupport::kHideKeyboardImage}) {
        // The key's image must load from the bundle, or the size comparison below would mean
        // nothing.
        const QImage picture = Bundle::load(QLatin1String(key));
        ASSERT_FALSE(picture.isNull()) << key;
        // The delete image belongs to "deleteButton" and the hide image to "hideButton".
        auto* button = keypad->findChild<QPushButton*>(
            key == UIKitSupport::kDeleteKeyImage ? "deleteButton" : "hideButton");
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->icon().isNull()) << key;
        EXPECT_EQ(button->iconSize(), picture.size()) << key;
    }
    auto* idNumber = pin->outlet<TextField>("idNumber");
    auto* cvv = pin->outlet<TextField>("cvv");
    // Both fields share one keypad instance as their input view.
    EXPECT_EQ(idNumber->inputView(), keypad);
    EXPECT_EQ(cvv->inputView(), keypad);
    // Taps a keypad button by object name; it dereferences without checking, so every name used
    // must exist.
    auto tap = [&](const QString& name) { keypad->findChild<QPushButton*>(name)->click(); };

    // Editing a field raises the keypad flush with the bottom of the screen's view, where a
    // keyboard would sit.
    cvv->becomeFirstResponder();
    ASSERT_TRUE(keypad->isVisible());
    EXPECT_EQ(keypad->geometry().bottom(), pin->view()->rect().bottom());
    // Four taps give "123": the fourth digit is refused because this card takes three digits.
    for (const char* key : {"button1", "button2", "button3", "button4"})
        tap(QString::fromLatin1(key));
    EXPECT_EQ(cvv->text(), "123"); // three digits for a card that is not American Express

    // Moving the focus keeps the same keypad visible and now types into the document field.
    idNumber->becomeFirstResponder();
    EXPECT_TRUE(keypad->isVisible());
    // Nine taps end with eight digits, the document field's limit, and the code field is
    // untouched.
    for (int digit = 1; digit <= 9; ++digit)
        tap(QStringLiteral("button%1").arg(digit));
    EXPECT_EQ(idNumber->text(), "12345678");
    EXPECT_EQ(cvv->text(), "123");
    settle();
    // The continue button stays clear of the keypad.
    auto* continueButton = pin->outlet<QPushButton>("continueButtonBig");
    EXPECT_TRUE(continueButton->isVisible());
    // The continue button's bottom edge must be above the keypad's top edge so it stays tappable.
    EXPECT_LT(continueButton->geometry().bottom(), keypad->geometry().top());
    pin->view()->grab().save(areaScreenshotPath(QStringLiteral("card_reading"),
                                                QStringLiteral("cardholder_check_pad.png")));

    // The hide key resigns the field and hides the keypad.
    tap(QStringLiteral("hideButton"));
    EXPECT_FALSE(idNumber->isFirstResponder());
    EXPECT_FALSE(keypad->isVisible());
}

// done() checks the document number first and, for a sale, stops before any upload when it is
// empty.
TEST_F(CardholderFixture, EmptyDocumentStopsASaleButNotARefund) {
    PinController* pin = show(new PinController(), swipedSale(10));
    // The alert shows the "completeIdNumber" text and the screen stays on top.
    pin->done();
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->message(), sectionText("Pin", "completeIdNumber"));
    settle();
    EXPECT_TRUE(requests("/payments/savePersonalId.json").isEmpty());
    EXPECT_EQ(top(), pin);
    closeWindow();

    // No signature for a refund: the empty number is uploaded and the receipt step follows.
    auto refund = swipedSale(10, TrxType::Refund);
    // A leftover number on the card must be replaced by what the field holds, here an empty
    // string.
    refund->creditCard()->setIdNumber(QStringLiteral("stale"));
    pin = show(new PinController(), refund);
    pin->done();
    settle();
    // For a refund the empty number is accepted, written to the card and uploaded.
    EXPECT_EQ(refund->creditCard()->IdNumber(), "");
    // The upload is asynchronous, so the test waits for the request before reading its fields.
    ASSERT_TRUE(waitFor([&] { return !requests("/payments/savePersonalId.json").isEmpty(); }));
    EXPECT_EQ(requests("/payments/savePersonalId.json").first().field("saleId"), "900");
    // The receipt step is pushed straight away because a refund takes no signature.
    EXPECT_NE(qobject_cast<SendReceiptDataController*>(top()), nullptr);
}

TEST_F(CardholderFixture, RefundIdBeatsSaleIdAndEndsTheRefund) {
    // The answer carries both ids, with a lower-case "ok" for success; the refund id must win.
    scriptSave({{"success", "ok"}, {"saleId", 40}, {"refundId", 41}}, "/refunds/makeRefund.json");
    auto refund = swipedSale(10, TrxType::Refund);
    PinController* pin = show(new PinController(), refund);
    sendOperation(pin, pin, refund);
    // A refund ends the flow with "operationDone" instead of opening a receipt step.
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    EXPECT_EQ(flow->ends, QStringList{"operationDone"});
    // The sale's id is overwritten with the refund id, "41", not the sale id "40".
    EXPECT_EQ(refund->saleId(), "41");
    // The refund is final once the back end confirms it, under the refund's own id.
    const QList<SandboxRequest> reports = requests("/payments/operationCompletion.json");
    // Exactly one completion report, with the refund id and status "1".
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().field("operationId"), "41");
    EXPECT_EQ(reports.first().field("status"), "1");
}

// The receipt form confirms the buyer the back end named; an answer without one, or with a
// buyer that has no id, gives the form a new buyer with the cardholder's name.
TEST_F(CardholderFixture, ApprovedSaleWithoutSignatureGoesOnToTheReceipt) {
    // A limit of 1000 keeps the sale of 10 below it, so no signature is asked for.
    AccountSettings::instance().setSignatureLimitAmount(1000);
    struct Case {
        const char* name;
        QVariant buyer; // invalid: no "buyer" in the answer
        const char* header;
        const char* fullName;
        const char* buyerId;
    } cases[] = {
        {"no buyer", QVariant(), "header", "Perez Juan", "0"},
        {"a buyer without id", QVariantMap{{"name", "Comprador"}}, "header", "Perez Juan", "0"},
        {"an empty buyer", QVariantMap{}, "header", "Perez Juan", "0"},
        {"a known buyer",
         QVariantMap{{"buyerId", 31}, {"fullName", "Ana Diaz"}, {"email", "ana@correo.com"}},
         "headerConfirmData", "Ana Diaz", "31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests from the previous case are cleared so the counts below cover this case only.
        sandbox->clearRequests();
        QVariantMap answer{
            {"success", "OK"}, {"saleId", 77}, {"payment", QVariantMap{{"name", "Visa"}}}};
        // An invalid QVariant leaves "buyer" out of the answer entirely, unlike the empty map
        // case.
        if (c.buyer.isValid())
            answer.insert("buyer", c.buyer);
        scriptSave(answer);
        auto sale = swipedSale(10);
        // The answer names its own payment method; the sale must keep this one.
        sale->setPaymentMethodName(QStringLiteral("Visa 3 cuotas"));
        // The card's upper-case SURNAME/GIVEN name is expected on the form title-cased, with the
        // slash turned into a space.
        sale->creditCard()->setName(QStringLiteral("PEREZ/JUAN"));
        PinController* pin = show(new PinController(), sale);
        // Precondition for the case: a signature step here would replace the receipt form.
        ASSERT_FALSE(pin->signatureRequired());
        // A document number is typed so done() does not stop on the empty field.
        pin->outlet<TextField>("idNumber")->insertText(QStringLiteral("30111222"));
        sendOperation(pin, pin, sale);
        // The receipt form being pushed is the sign that the approved answer was handled.
        ASSERT_TRUE(waitFor([&] { return qobject_cast<SendReceiptDataController*>(top()); }));
        const auto status = requests("/payments/operationCompletion.json");
        ASSERT_EQ(status.size(), 1);
        EXPECT_EQ(status.first().field("operationId"), "77");
        EXPECT_EQ(sale->paymentMethodName(), "Visa 3 cuotas");
        // Going on to the receipt does not end the flow; that happens later.
        EXPECT_TRUE(flow->ends.isEmpty());

        // Only a buyer with an id switches the header to "headerConfirmData" and fills the name
        // from the buyer; otherwise the name comes from the card.
        auto* form = qobject_cast<SendReceiptDataController*>(top());
        EXPECT_EQ(form->outlet<QLabel>("headerLabel")->text(),
                  sectionText("SendReceiptData", c.header));
        EXPECT_EQ(form->field("firstName")->text(), c.fullName);
        form->field("emailAddress")->setText(QStringLiteral("comprador@correo.com"));
        // The send button lives on the navigation bar, not inside the form.
        auto* send = navigation->navigationBar()->findChild<QToolButton*>("sendButton");
        ASSERT_TRUE(send);
        send->click();
        ASSERT_TRUE(waitFor([&] { return !requests("/buyers/saveBuyer.json").isEmpty(); }));
        // A new buyer is saved with id "0"; a known buyer keeps its id, 31.
        EXPECT_EQ(requests("/buyers/saveBuyer.json").first().field("buyerId"), c.buyerId);
        EXPECT_EQ(requests("/buyers/saveBuyer.json").first().field("fullName"), c.fullName);
        dismissAll();
        closeWindow();
    }
}

// A refused answer either asks to force (code 723), shows the message so the user can retry, or
// ends the flow with an error, depending on the code and the SDK's retry setting.
TEST_F(CardholderFixture, RefusalsOfTheOperation) {
    struct Case {
        const char* name;
        int code;
        bool retry;
        const char* end; // "" : the screen stays
        qint64 errorCode;
    } cases[] = {
        {"723 asks to force even with retry off", 723, false, "", 0},
        {"other code, retry off: 1004", 51, false, "canceled", 1004},
        {"other code, retry on: the message", 51, true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The retry setting is a process-wide singleton and is set again on every pass.
        TarvelloSDK::sharedSDK().setRetryOnDenied(c.retry);
        // The refusal carries the case's code and the message "Rechazada".
        scriptSave({{"success", "NO"},
                    {"response", QVariantMap{{"code", c.code}, {"message", "Rechazada"}}}});
        auto sale = swipedSale(10);
        PinController* pin = show(new PinController(), sale);
        sendOperation(pin, pin, sale);
        // Waits for either result, an alert or an ended flow, since the case decides which one
        // comes.
        ASSERT_TRUE(waitFor([&] { return shownAlert() || !flow->ends.isEmpty(); }));
        EXPECT_EQ(flow->ends.join(','), c.end);
        // A zero errorCode marks the cases where the screen stays and shows an alert.
        if (c.errorCode) {
            ASSERT_TRUE(flow->error);
            EXPECT_EQ(flow->error->code, c.errorCode);
            EXPECT_EQ(flow->error->description, "Rechazada");
            ASSERT_TRUE(flow->error->underlying);
            EXPECT_EQ(flow->error->underlying->code, c.code);
        } else {
            EXPECT_EQ(shownAlert()->message(), "Rechazada");
            // Code 723 shows the force question itself; other codes show a plain alert with the
            // message.
            EXPECT_EQ(shownAlert() == pin->forceTransaction(), c.code == 723);
        }
        dismissAll();
        closeWindow();
    }
}

// Force runs continue: a refused refund, forced, is registered once and ends the refund.
// Cancelling the question ends the flow as the user's.
TEST_F(CardholderFixture, ForceRunsContinueAndCancelEndsTheFlow) {
    // scriptOnce refuses only the first refund request with 723; the script after it answers every
    // later request with success.
    sandbox->scriptOnce(
        "POST", "/developers/api/refunds/makeRefund.json",
        SandboxReply::json(QVariantMap{
            {"success", "NO"}, {"response", QVariantMap{{"code", 723}, {"message", "Forzar?"}}}}));
    scriptSave({{"success", "OK"}, {"refundId", 5}}, "/refunds/makeRefund.json");
    auto refund = swipedSale(10, TrxType::Refund);
    PinController* pin = show(new PinController(), refund);
    sendOperation(pin, pin, refund);
    // The force question is kept by the screen, so the test waits until forceTransaction() returns
    // it.
    ASSERT_TRUE(waitFor([&] { return pin->forceTransaction() != nullptr; }));
    // Forcing sends the refund again, as the second request, with the sale's force set.
    pin->forceTransaction()->tapButtonWithTitle(sectionText("GlobalTexts", "forceTransaction"));
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    EXPECT_EQ(flow->ends, QStringList{"operationDone"});
    const auto sent = requests("/refunds/makeRefund.json");
    // Exactly two requests: the refused one and the forced one, not a third.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(refund->force());
    // The id comes from the second answer's refund id.
    EXPECT_EQ(refund->saleId(), "5");
    closeWindow();

    // A plain scriptSave refuses every sale here, since the cancel path never sends again.
    scriptSave({{"success", "NO"}, {"response", QVariantMap{{"code", 723}, {"message", "F"}}}});
    auto sale = swipedSale(10);
    pin = show(new PinController(), sale);
    sendOperation(pin, pin, sale);
    ASSERT_TRUE(waitFor([&] { return pin->forceTransaction() != nullptr; }));
    // Cancelling the question ends the flow as a user cancel with error code 1000.
    pin->forceTransaction()->tapButtonWithTitle(sectionText("GlobalTexts", "cancel"));
    settle();
    EXPECT_EQ(flow->ends, QStringList{"canceled"});
    ASSERT_TRUE(flow->error);
    EXPECT_EQ(flow->error->code, 1000);
}

// A forced sale is not registered until continue sends it: force sets the sale's force and
// runs continue, which first asks for the document when it is missing, then registers the
// sale once (a second tap while it goes sends nothing), and goes on to the receipt step only
// with the registered sale.
TEST_F(CardholderFixture, AForcedSaleIsRegisteredOnceBeforeTheReceiptStep) {
    // The limit of 1000 keeps this sale free of a signature, so success leads to the receipt form.
    AccountSettings::instance().setSignatureLimitAmount(1000);
    for (const bool documentFirst : {true, false}) {
        SCOPED_TRACE(documentFirst ? "document typed first" : "document asked for");
        // Clears the sandbox's record between the two passes, so each pass counts only its own
        // requests.
        sandbox->clearRequests();
        const QString path = SandboxServer::apiPath("/payments/savePayment.json");
        // The first save is refused with 723; later saves succeed after a 200 ms delay, which
        // keeps the forced save in flight long enough for a second tap.
        sandbox->scriptOnce("POST", path,
                            SandboxReply::json(QVariantMap{
                                {"success", "NO"},
                                {"response", QVariantMap{{"code", 723}, {"message", "Forzar?"}}}}));
        sandbox->script(
            "POST", path,
            SandboxReply::json(QVariantMap{{"success", "OK"}, {"saleId", 88}}).withDelay(200));
        auto sale = swipedSale(10);
        // An empty sale id ensures the id checked at the end can only come from the forced save's
        // answer.
        sale->setSaleId(QString());
        PinController* pin = show(new PinController(), sale);
        auto* idNumber = pin->outlet<TextField>("idNumber");
        if (documentFirst)
            idNumber->insertText(QStringLiteral("30111222"));
        // The first send goes out with the force flag off and gets the refusal.
        sendOperation(pin, pin, sale);
        ASSERT_TRUE(waitFor([&] { return pin->forceTransaction() != nullptr; }));
        pin->forceTransaction()->tapButtonWithTitle(sectionText("GlobalTexts", "forceTransaction"));
        // A short settle keeps the delayed save pending while the checks below run.
        settle(1);
        EXPECT_TRUE(sale->force());
        // Without a document, continue stops at the alert and the refused save stays the only one
        // sent.
        if (!documentFirst) {
            ASSERT_NE(shownAlert(), nullptr);
            EXPECT_EQ(shownAlert()->message(), sectionText("Pin", "completeIdNumber"));
            shownAlert()->tapButtonWithTitle("OK");
            settle();
            EXPECT_EQ(requests("/payments/savePayment.json").size(), 1);
            EXPECT_EQ(top(), pin);
            idNumber->insertText(QStringLiteral("30111222"));
            // Typing the number and tapping continue now sends the forced save.
            pin->done();
        }
        // A second tap while the forced sale goes.
        pin->done();
        // The receipt step appears only after the delayed save answers with the registered sale.
        ASSERT_TRUE(waitFor([&] { return qobject_cast<SendReceiptDataController*>(top()); }));
        settle();
        const auto sent = requests("/payments/savePayment.json");
        // Two saves in all, so the extra tap sent nothing while the forced save was pending.
        ASSERT_EQ(sent.size(), 2);
        // The force flag goes as "0" on the refused save and "1" on the forced one.
        EXPECT_EQ(sent.first().field("forceTransaction"), "0");
        EXPECT_EQ(sent.last().field("forceTransaction"), "1");
        EXPECT_EQ(sale->saleId(), "88");
        // One completion report, under the id 88 returned by the forced save.
        ASSERT_EQ(requests("/payments/operationCompletion.json").size(), 1);
        EXPECT_EQ(requests("/payments/operationCompletion.json").first().field("operationId"),
                  "88");
        // The document's upload is not awaited by the screen.
        ASSERT_TRUE(waitFor([&] { return !requests("/payments/savePersonalId.json").isEmpty(); }));
        // The extra settle lets any duplicate upload arrive before the count below is checked.
        settle();
        const auto upload = requests("/payments/savePersonalId.json");
        ASSERT_EQ(upload.size(), 1);
        EXPECT_EQ(upload.first().field("saleId"), "88");
        // Going on to the receipt leaves the flow open.
        EXPECT_TRUE(flow->ends.isEmpty());
        dismissAll();
        closeWindow();
    }
}

// A buyer search by document number pushes the address step whatever the answer; only an exact
// "OK" passes the buyer's data on.
TEST_F(CardholderFixture, BuyerLookupOpensTheAddressStepEvenWhenItFails) {
    struct Case {
        const char* name;
        QVariantMap answer;
        bool buyerKept;
    } cases[] = {
        {"found", {{"success", "OK"}, {"province", "Salta"}}, true},
        {"lower-case ok is no success", {{"success", "ok"}, {"province", "Salta"}}, false},
        {"failed", {{"success", "NO"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // scriptSave is given the "/buyers/find" path here instead of its default.
        scriptSave(c.answer, "/buyers/find");
        PinController* pin = show(new PinController(), swipedSale(10));
        // The request is sent with the verification screen as both parent and delegate, as the
        // screen itself would send it.
        auto* lookup = new ScreenRequest(pin, pin);
        lookup->client().getBuyersWithPersonalId(QStringLiteral("30111222"),
                                                 User::instance().token());
        ASSERT_TRUE(waitFor([&] { return qobject_cast<BuyerAddressController*>(top()); }));
        auto* address = qobject_cast<BuyerAddressController*>(top());
        // "province" reaches the address screen only when success is "OK"; a lower-case "ok"
        // counts as a failure here.
        EXPECT_EQ(address->buyerDic().contains("province"), c.buyerKept);
        // The address step gets the very sale object of the verification screen, not a copy.
        EXPECT_EQ(address->sale(), pin->sale());
        closeWindow();
    }
}

// The back end turns the operation of a cardholder screen away as from an expired session: the
// screens take no expiry of their own, so the session ends once, through the library's expiry.
TEST_F(CardholderFixture, AnExpiredSessionReplyEndsTheSession) {
    // Counts the ends of the session, which is how the test sees that exactly one happened.
    CountingRoad expiries;
    struct Case {
        const char* name;
        bool address; // the address step sends the registration, else the verification screen
        SandboxReply reply;
    } cases[] = {
        {"verification, with a message", false, SandboxReply::unauthorized()},
        {"verification, without a message", false,
         SandboxReply::json(
             QVariantMap{{"error", "unauthorized"}, {"response", QVariantMap{{"code", 403}}}})},
        {"address step", true, SandboxReply::unauthorized()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is shared by all cases and is zeroed on each pass.
        expiries.reset();
        // Only the first save gets the case's reply: an unauthorized reply, or a JSON body with a
        // 403 code and no message.
        sandbox->scriptOnce("POST", SandboxServer::apiPath("/payments/savePayment.json"), c.reply);
        auto sale = swipedSale(10);
        // The request count before sending, so the wait below is not fooled by earlier saves.
        const int sent = int(requests("/payments/savePayment.json").size());
        // The address step sends a Registration operation; the verification screen sends the
        // operation for the sale's type.
        if (c.address) {
            BuyerAddressController* address = show(new BuyerAddressController(), sale);
            ScreenRequest::sendOperation(address, address, ScreenRequest::Operation::Registration,
                                         sale, User::instance().userId(), User::instance().token());
        } else {
            PinController* pin = show(new PinController(), sale);
            sendOperation(pin, pin, sale);
        }
        ASSERT_TRUE(waitFor([&] { return requests("/payments/savePayment.json").size() > sent; }));
        // Waiting for the first end, then settling so a second end would have time to show up in
        // the count.
        ASSERT_TRUE(waitFor([&] { return expiries.ended() > 0; }));
        settle();
        EXPECT_EQ(expiries.ended(), 1);
        closeWindow();
    }
}

// In a flow a cancel reports the operation only when the back end approved it; an id alone
// is no approval.
TEST_F(CardholderFixture, CancelEndsWithTheOperationWhenItWentThrough) {
    // An approval is a "success" of "OK" in the sale's stored answer; the id alone does not count.
    const QVariantMap approval{{"success", "OK"}, {"saleId", 88}};
    struct Case {
        const char* name;
        TrxType trxType;
        QString saleId;
        std::optional<QVariantMap> answer;
        const char* end;
    } cases[] = {
        {"not registered: user cancel", TrxType::Sale, QString(), std::nullopt, "canceled"},
        {"an id without approval: user cancel", TrxType::Sale, QStringLiteral("88"), std::nullopt,
         "canceled"},
        {"a refused answer: user cancel", TrxType::Sale, QStringLiteral("88"),
         QVariantMap{{"success", "NO"}}, "canceled"},
        {"approved: the sale", TrxType::Sale, QStringLiteral("88"), approval, "paymentDone"},
        {"approved refund: the refund", TrxType::Refund, QStringLiteral("88"), approval,
         "operationDone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sale = swipedSale(10, c.trxType);
        // A null id marks a sale the back end never registered.
        sale->setSaleId(c.saleId);
        // setJson stores the back end's answer on the sale, and the cancel path reads its approval
        // from there.
        if (c.answer)
            sale->setJson(c.answer);
        PinController* pin = show(new PinController(), sale);
        auto* cancel = pin->outlet<QPushButton>("cancelButtonBig");
        ASSERT_TRUE(cancel);
        cancel->click();
        ASSERT_NE(shownAlert(), nullptr);
        // Taps the alert's first action, which the next test shows is "Si".
        shownAlert()->tapButtonWithTitle(shownAlert()->actions().first()->title());
        settle();
        EXPECT_EQ(flow->ends, QStringList{c.end});
        // An approved operation ends the flow with the sale itself, whose id is checked; a cancel
        // ends it with error code 1000.
        if (std::string(c.end) != "canceled") {
            EXPECT_EQ(flow->endSale->saleId(), "88");
        } else {
            ASSERT_TRUE(flow->error);
            EXPECT_EQ(flow->error->code, 1000);
        }
        closeWindow();
    }
}

// The cancel button under continue asks first, with the sale's or the refund's texts: "No"
// leaves the screen and the sale as they are; "Si" resets the shared sale and ends the flow as
// the user's cancel, or, outside a flow, closes the payment sheet.
TEST_F(CardholderFixture, CancelButtonAsksThenEndsOrStays) {
    struct Case {
        const char* name;
        TrxType trxType;
        bool inFlow;
        const char* answer;
        const char* titleKey;
        const char* messageKey;
    } cases[] = {
        {"sale, no", TrxType::Sale, true, "No", "cancelSaleAlertTitle", "cancelSaleAlertMessage"},
        {"sale, yes", TrxType::Sale, true, "Si", "cancelSaleAlertTitle", "cancelSaleAlertMessage"},
        {"void, yes", TrxType::Annulment, true, "Si", "cancelSaleAlertTitle",
         "cancelSaleAlertMessage"},
        {"refund, no", TrxType::Refund, true, "No", "cancelRefundAlertTitle",
         "cancelRefundAlertMessage"},
        {"refund, yes", TrxType::Refund, true, "Si", "cancelRefundAlertTitle",
         "cancelRefundAlertMessage"},
        {"application, no", TrxType::Sale, false, "No", "cancelSaleAlertTitle",
         "cancelSaleAlertMessage"},
        {"application, yes", TrxType::Sale, false, "Si", "cancelSaleAlertTitle",
         "cancelSaleAlertMessage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the exact "Si" answer counts as yes.
        const bool yes = QLatin1String(c.answer) == QLatin1String("Si");
        // The shared sale gets an item so the test can see whether "Si" resets it; the screen's
        // own sale is a separate object.
        Sale::sharedSale().addItem(Item::init());
        auto sale = swipedSale(10, c.trxType);
        PinController* pin = nullptr;
        // In a flow the screen sits in the recorder; outside one it is pushed in a sheet presented
        // over the application's own screen.
        if (c.inFlow) {
            pin = show(new PinController(), sale);
        } else {
            // The merchant application's payment sheet, over its own screen.
            window = new Window();
            window->setRootViewController(new ViewController());
            window->makeKeyAndVisible();
            pin = new PinController();
            pin->setSale(sale);
            auto* sheet = new NavigationController(new ViewController());
            navigation = sheet;
            // A null flow is how the screen is run outside an SDK flow here.
            flow = nullptr;
            // The sheet is presented before the screen is pushed into it, so closing the sheet
            // removes the screen with it.
            window->rootViewController()->presentViewController(sheet, false);
            sheet->pushViewController(pin, false);
            settle();
        }
        auto* cancel = pin->outlet<QPushButton>("cancelButtonBig");
        ASSERT_TRUE(cancel && cancel->isVisible());
        EXPECT_EQ(cancel->text(), sectionText("SaleDetails", c.titleKey));
        // In the gap under continue, as wide as it.
        const QRect under = pin->outlet<QPushButton>("continueButtonBig")->geometry();
        // The cancel button sits right below continue: same left edge and width, starting one
        // pixel under continue's bottom, 30 high.
        EXPECT_EQ(cancel->geometry(), QRect(under.left(), under.bottom() + 1, under.width(), 30));
        cancel->click();
        settle();
        SystemAlert* alert = shownAlert();
        ASSERT_NE(alert, nullptr);
        // Only the "refund, no" case saves a picture, taken of the alert's own container.
        if (c.trxType == TrxType::Refund && !yes)
            shoot("cardholder_cancel_refund_alert", window->presentationContainer(alert));
        EXPECT_EQ(alert->preferredStyle(), SystemAlert::Style::Alert);
        EXPECT_EQ(alert->title(), sectionText("SaleDetails", c.titleKey));
        EXPECT_EQ(alert->message(), sectionText("SaleDetails", c.messageKey));
        ASSERT_EQ(alert->actions().size(), 2);
        // The alert always offers "Si" then "No", whatever the operation type; voids use the
        // sale's texts.
        EXPECT_EQ(alert->actions().at(0)->title(), "Si");
        EXPECT_EQ(alert->actions().at(1)->title(), "No");
        // "Si" is the preferred action: it stands in bold.
        EXPECT_TRUE(alert->buttonForAction(0)->font().bold());
        EXPECT_FALSE(alert->buttonForAction(1)->font().bold());
        ASSERT_TRUE(alert->tapButtonWithTitle(QString::fromLatin1(c.answer)));
        settle();
        EXPECT_EQ(shownAlert(), nullptr);
        // The shared sale is emptied only on "Si".
        EXPECT_EQ(Sale::sharedSale().items().empty(), yes);
        // In a flow "Si" ends it as a cancel with error 1000 and the screen stays the top of the
        // stack; "No" ends nothing.
        if (c.inFlow) {
            EXPECT_EQ(flow->ends.join(','), yes ? "canceled" : "");
            if (yes) {
                ASSERT_TRUE(flow->error);
                EXPECT_EQ(flow->error->code, 1000);
            }
            EXPECT_EQ(navigation->topViewController(), pin);
        } else {
            // "Si" closes the sheet; "No" leaves the screen on show.
            EXPECT_EQ(window->presentedViewControllers().isEmpty(), yes);
            // After "No" the sheet stays up and the screen is still its top.
            if (!yes) {
                EXPECT_EQ(navigation->topViewController(), pin);
            }
        }
        closeWindow();
        Sale::sharedSale().cleanSale();
    }
}

// The gap between the bar's title and the header is 8 points on a screen exactly 320 points
// wide, the layout's 16 elsewhere.
TEST_F(CardholderFixture, TitleGapNarrowsOnA320PointScreen) {
    // Widths 320, 321 and 375 show that only exactly 320 gives the narrow gap of 8; one point
    // wider already gives 16.
    for (const auto& [width, gap] : {std::pair{320, 8}, std::pair{321, 16}, std::pair{375, 16}}) {
        SCOPED_TRACE(width);
        // The device's screen size picks the gap, and the view is resized to match so the layout
        // shows it.
        Device::current().setScreenSize(QSize(width, 568));
        PinController* pin = show(new PinController(), swipedSale(10));
        window->rootViewController()->view()->resize(width, 568);
        settle();
        // The header's top edge must sit at the constraint's gap.
        EXPECT_EQ(pin->navigationTitleConstraint(), gap);
        EXPECT_EQ(pin->outlet<QLabel>("header")->geometry().top(), gap);
        if (width == 320)
            shoot("cardholder_check_320");
        closeWindow();
    }
    // An empty size takes the screen-size override off again for later tests.
    Device::current().setScreenSize(QSize());
}

// The bar's cancel button is the way out while the back button is hidden. Its sheet starts
// over (a refund back to its first screen, a sale emptied with the keypad reset), or goes back
// one screen; in a flow, an approved operation ends the flow instead of starting over.
TEST_F(CardholderFixture, ActionSheetStartsOverOrGoesBack) {
    struct Case {
        const char* name;
        TrxType trxType;
        const char* section;
        const char* key;
        int stackLeft; // screens left on the navigation
        bool approved = false;
        const char* end = "";
    } cases[] = {
        {"sale: start over", TrxType::Sale, "GlobalTexts", "cancelSale", 1},
        {"refund: back to its first screen", TrxType::Refund, "Pin", "cancelRefund", 2},
        {"change card", TrxType::Sale, "Pin", "changeCard", 3},
        {"cancel: stays", TrxType::Sale, "GlobalTexts", "cancel", 4},
        {"approved sale: ends the flow", TrxType::Sale, "GlobalTexts", "cancelSale", 4, true,
         "paymentDone"},
        {"approved refund: ends the flow", TrxType::Refund, "Pin", "cancelRefund", 4, true,
         "operationDone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* keypad = new AmountKeypadStandIn();
        auto* sliding = new SlidingViewController();
        // The stack starts with the keypad, then two plain screens and the verification screen,
        // four in all.
        auto* stack = new FlowRecorder(keypad);
        navigation = stack;
        flow = stack;
        sliding->setTopViewController(stack);
        window = new Window();
        window->setRootViewController(sliding);
        window->makeKeyAndVisible();
        keypad->loadViewIfNeeded();
        // The two plain screens stand between the keypad and the verification screen, so "back to
        // the refund's first screen" leaves 2 and "change card" leaves 3.
        stack->pushViewController(new ViewController(), false);
        stack->pushViewController(new ViewController(), false);
        // A sale of 300 with one item, so emptying the sale on start over can be seen.
        auto sale = swipedSale(300, c.trxType);
        sale->addItem(Item::init());
        // The stored approval makes starting over end the flow instead, leaving the stack at 4.
        if (c.approved)
            sale->setJson(QVariantMap{{"success", "OK"}, {"saleId", 900}});
        auto* pin = new PinController();
        pin->setSale(sale);
        stack->pushViewController(pin, false);
        settle();

        auto* bar = stack->navigationBar();
        // The back button is hidden on this screen, so the bar's cancel button is the only way
        // out.
        EXPECT_FALSE(bar->findChild<QToolButton*>("backButton")->isVisible());
        auto* cancel = bar->findChild<QToolButton*>("cancelButton");
        ASSERT_TRUE(cancel && cancel->isVisible());
        EXPECT_EQ(cancel->text(), sectionText("GlobalTexts", "cancel"));
        cancel->click();
        settle();
        ASSERT_NE(shownAlert(), nullptr);
        // The sheet's choice comes from the case's text section and key; the plain "cancel" choice
        // changes nothing.
        ASSERT_TRUE(shownAlert()->tapButtonWithTitle(sectionText(c.section, c.key)));
        settle();
        EXPECT_EQ(flow->ends.join(','), c.end);
        EXPECT_EQ(stack->viewControllers().size(), c.stackLeft);
        // Only starting over leaves the keypad alone on the stack, so that count picks the reset
        // checks.
        const bool startOver = c.stackLeft == 1;
        EXPECT_EQ(sale->items().empty(), startOver);
        // A reset updates the keypad's total once and clears its border, picture, description and
        // current item.
        EXPECT_EQ(keypad->totalUpdates, startOver ? 1 : 0);
        EXPECT_EQ(keypad->border->isHidden(), startOver);
        EXPECT_EQ(keypad->picture->image().isNull(), startOver);
        EXPECT_EQ(keypad->description->text().isEmpty(), startOver);
        EXPECT_EQ(keypad->currentItem != nullptr, startOver);
        if (startOver) {
            // Spaces are stripped so the check does not depend on how the amount is spaced.
            EXPECT_EQ(keypad->amountLabel->text().remove(QLatin1Char(' ')), "$0.00");
        }
        closeWindow();
    }
}

// The continue button and the address fields stay above the keyboard while it is up, and the
// screens stop following it once they are gone.
TEST_F(CardholderFixture, BottomGapsFollowTheKeyboard) {
    // Scoped phone keyboard notifications for this test.
    ScopedPhoneKeyboard phone; // a phone's keyboard at the window's foot
    // The gaps below are the layout's base gap plus this height while the keyboard is up.
    const int keyboard = KeyboardNotifications::kKeyboardHeight;
    PinController* pin = show(new PinController(), swipedSale(10));
    auto* idNumber = pin->outlet<TextField>("idNumber");
    ASSERT_TRUE(idNumber->isFirstResponder());
    // The document field starts focused, so the keyboard is up as soon as the screen shows and the
    // gap is 30 plus its height.
    EXPECT_EQ(pin->buttonBottomGap(), keyboard + 30);
    idNumber->resignFirstResponder();
    // Without the keyboard the continue button's gap goes back to 30.
    EXPECT_EQ(pin->buttonBottomGap(), 30);
    idNumber->becomeFirstResponder();
    EXPECT_EQ(pin->buttonBottomGap(), keyboard + 30);

    // The address step is pushed over the verification screen with the same sale.
    auto* address = new BuyerAddressController();
    address->setSale(pin->sale());
    navigation->pushViewController(address, false);
    settle();
    // Leaving resigns the document field: the gap is back down and stays there.
    EXPECT_EQ(pin->buttonBottomGap(), 30);
    // The address screen's base gap is 16.
    EXPECT_EQ(address->bottomGap(), 16);
    auto* street = address->outlet<TextField>("streetTextField");
    street->becomeFirstResponder();
    EXPECT_EQ(address->bottomGap(), keyboard + 16);
    // The verification screen, now hidden, no longer follows the keyboard.
    EXPECT_EQ(pin->buttonBottomGap(), 30);
    street->resignFirstResponder();
    EXPECT_EQ(address->bottomGap(), 16);
}

// ---------------------------------------------------------------- buyer address step

TEST_F(CardholderFixture, AddressFieldLimits) {
    // Each case sets the text before typing, puts the cursor at the end and inserts; the expected
    // text shows whether the insert was taken.
    BuyerAddressController* address = show(new BuyerAddressController(), swipedSale(10));
    auto* street = address->outlet<TextField>("streetTextField");
    auto* zip = address->outlet<TextField>("zipCodeTextField");
    auto* city = address->outlet<TextField>("cityTextField");
    struct Case {
        TextField* field;
        QString before;
        QString typed;
        QString after;
    } cases[] = {
        {street, QString(50, 'a'), "b", QString(50, 'a')},
        {street, "", QString(60, 'x'), ""},
        {city, QString(49, 'c'), "d", QString(49, 'c') + "d"},
        {zip, "142", "5", "1425"},
        {zip, "1425", "6", "1425"},
        {zip, "14", "A", "14"},
        {zip, "14", " ", "14"},
    };
    // Street holds at most 50 characters, and a 60-character insert is refused as a whole rather
    // than cut. City takes a 50th character. Zip takes up to four digits, and a letter or a space
    // is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE((c.field->objectName() + " " + c.typed).toStdString());
        c.field->setText(c.before);
        // The cursor at the end makes the insert append, so "after" is simply "before" plus what
        // was accepted.
        c.field->setCursorPosition(int(c.before.size()));
        c.field->insertText(c.typed);
        EXPECT_EQ(c.field->text(), c.after);
    }
}

// Continue checks street, then zip, then city, and shows the hint for the first one that fails.
TEST_F(CardholderFixture, ContinueStopsAtTheFirstMissingField) {
    BuyerAddressController* address = show(new BuyerAddressController(), swipedSale(10));
    struct Case {
        const char* street;
        const char* zip;
        const char* city;
        const char* hint;
    } cases[] = {
        {"Av", "", "", "Ingresá una dirección completa"},
        {"Av. Libertad 1200", "142", "Salta", "Ingresá un código postal válido"},
        {"Av. Libertad 1200", "1425", "XY", "Ingresá una localidad válida"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        address->outlet<TextField>("streetTextField")->setText(c.street);
        address->outlet<TextField>("zipCodeTextField")->setText(c.zip);
        address->outlet<TextField>("cityTextField")->setText(c.city);
        // Each case fails one more field down: a street of two characters, then a three-digit zip,
        // then a two-letter city.
        address->continueTapped();
        // Hints are compared by prefix, since the shown text may go on after it.
        EXPECT_TRUE(address->shownHint().startsWith(QString::fromUtf8(c.hint)))
            << address->shownHint().toStdString();
        if (QString(c.street) == "Av") {
            window->rootViewController()->view()->resize(375, 667);
            settle();
            shoot("buyer_address_hint");
        }
    }
    settle();
    // None of the failing cases may send the registration.
    EXPECT_TRUE(requests("/payments/savePayment.json").isEmpty());
}

// With the country "AR" the wheel lists provinces and the province field mirrors the selected row.
TEST_F(CardholderFixture, ArgentineProvinces) {
    struct Case {
        const char* name;
        QVariantMap buyer;
        QString province;
        bool cityLocked;
    } cases[] = {
        {"Salta selected", {{"province", "Salta"}, {"city", "Salta"}}, "Salta", false},
        {"unknown province: row 0", {{"province", "Atlántida"}}, "CABA", true},
        {"no province: the default row", {}, "CABA", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = new BuyerAddressController();
        // The country and the buyer's data are set before show(), so the screen lays out with
        // them.
        screen->setCountryCode(QStringLiteral("AR"));
        screen->setBuyerDic(c.buyer);
        BuyerAddressController* address = show(screen, swipedSale(10));
        auto* picker = address->outlet<PickerView>("statePicker");
        // A province that is not on the list, or none at all, selects row 0, "CABA".
        EXPECT_EQ(picker->titleForRow(picker->selectedRowInComponent(0), 0), c.province);
        EXPECT_EQ(address->outlet<TextField>("provinceTextField")->text(), c.province);
        auto* city = address->outlet<TextField>("cityTextField");
        // With "CABA" selected the city field is disabled and holds "CABA".
        EXPECT_EQ(!city->isEnabled(), c.cityLocked);
        if (c.cityLocked) {
            EXPECT_EQ(city->text(), "CABA");
            // Another province frees the city and empties it.
            picker->pickRow(picker->selectedRowInComponent(0) + 1, 0);
            // Picking the next row enables the city field and clears it.
            EXPECT_TRUE(city->isEnabled());
            EXPECT_EQ(city->text(), "");
        }
        closeWindow();
    }
}

TEST_F(CardholderFixture, AddressIsSentAndTheSignatureFollows) {
    // "MX" has no province list: the wheel has no rows, a pre-filled province is emptied and
    // the province goes empty; the city keeps its text and stays free.
    scriptSave({{"success", "ok"}, {"saleId", 321}, {"buyer", QVariantMap{{"name", "Ana"}}}});
    // No country is set for this screen; in that case the wheel has no rows.
    auto* screen = new BuyerAddressController();
    // The buyer's data pre-fill the fields; a null "addressLine2" must still go out as an empty
    // department.
    screen->setBuyerDic({{"address", "Av. Libertad 1200"},
                         {"zipCode", "1425"},
                         {"city", "Puebla"},
                         {"province", "Puebla"},
                         {"addressLine2", QVariant::fromValue(nullptr)}});
    auto sale = swipedSale(10);
    BuyerAddressController* address = show(screen, sale);
    // With an empty wheel the pre-filled province is cleared while the city keeps its text and
    // stays enabled.
    EXPECT_EQ(address->outlet<PickerView>("statePicker")->numberOfRowsInComponent(0), 0);
    EXPECT_EQ(address->outlet<TextField>("provinceTextField")->text(), "");
    EXPECT_EQ(address->outlet<TextField>("cityTextField")->text(), "Puebla");
    EXPECT_TRUE(address->outlet<TextField>("cityTextField")->isEnabled());
    window->rootViewController()->view()->resize(375, 667);
    settle();
    shoot("buyer_address");
    // A lower-case "ok" answer here still leads on to the signature.
    address->continueTapped();
    // The signature screen is presented modally over the window, not pushed, so the test looks for
    // it with presented().
    ASSERT_TRUE(waitFor([&] { return presented<SignatureViewController>() != nullptr; }));
    const auto sent = requests("/payments/savePayment.json");
    ASSERT_EQ(sent.size(), 1);
    // The request carries the cleared province, the city and street as pre-filled, and an empty
    // department.
    EXPECT_EQ(sent.first().field("province"), "");
    EXPECT_EQ(sent.first().field("city"), "Puebla");
    EXPECT_EQ(sent.first().field("address"), "Av. Libertad 1200");
    EXPECT_EQ(sent.first().field("department"), "");
    // The sale takes its id, 321, from the registration's answer.
    EXPECT_EQ(sale->saleId(), "321");
    // The signature screen receives the same sale object.
    EXPECT_EQ(presented<SignatureViewController>()->sale(), sale);
}
