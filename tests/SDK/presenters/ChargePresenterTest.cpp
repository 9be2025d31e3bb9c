/*
 * Tests the charge flow that the SDK presents over a host window: the currency check, how the
 * charge's sale is filled, the loading sheet shown while the session is checked, and the
 * completion that ends the charge. The fixture supplies the host and window, a recorder of
 * completions, a weak pointer to the running charge, accessors for the presented sheet and screen,
 * holdSessionChecks to capture the session check so a test can answer it by hand, and settle to
 * let dismissals finish. Most tests end by checking one completion and an expired charge, so no
 * object still holds the charge.
 */
#include "PresenterFixture.h"
#include "support/Printers.h"
#include "support/WindowClose.h"

#include "SDK/presenters/PaymentSDKController.h"
#include "model/Item.h"
#include "model/Product.h"
#include "model/values/Currency.h"

namespace {

// A sale with a named product at 2.5 × 2, an unnamed product at 10 × 1, a tip of 1.25 and merchant
// "M-1", shared by every charge test.
TQSale twoLines() {
    TQSale sale;
    sale.addItem(TQItem(TQProduct(QString("Coffee"), 2.5), 2));
    sale.addItem(TQItem(TQProduct(std::nullopt, 10), 1));
    sale.setTip(1.25);
    sale.setMerchantId(QString("M-1"));
    return sale;
}

// One code is given as the number 32 and the other as the text "840", so the check has to compare
// both forms.
QVariantList merchantCurrencies() {
    return {QVariantMap{{"code", 32}, {"symbol", "$"}, {"es", "Peso"}, {"en", "Peso"}},
            QVariantMap{{"code", "840"}, {"symbol", "US$"}, {"es", "Dólar"}, {"en", "Dollar"}}};
}

class ChargeTest : public PresenterFixture {};

} // namespace

// A session is already validated, so the currency check runs as soon as the charge is started and
// before any screen is shown.
TEST_F(ChargeTest, CurrencyCheckWhileLoggedIn) {
    logIn();
    AccountSettings::instance().setAppLanguage("es");
    // A merchant list that spells 32 with a leading zero, for the case where only the host's
    // spelling lacks it.
    const QVariantList zeroLed{
        QVariantMap{{"code", "032"}, {"symbol", "$"}, {"es", "Peso"}, {"en", "Peso"}}};
    struct Case {
        std::optional<QString> currency;
        QVariantList currencies;
        bool accepted;
        // The sale's code when accepted: the merchant's spelling, whatever the host's.
        std::optional<QString> saleCode = std::nullopt;
    } cases[] = {
        {QString("999"), merchantCurrencies(), false},
        // Leading zeros name the same number.
        {QString("032"), merchantCurrencies(), true, QString("32")},
        {QString("0840"), merchantCurrencies(), true, QString("840")},
        {QString("32"), zeroLed, true, QString("032")},
        {std::nullopt, {}, true},    // no currency asked: no check
        {QString("840"), {}, false}, // no merchant currencies at all
        // A code is its digits and nothing else.
        {QString("ARS"), merchantCurrencies(), false},
        {QString("032\nand more"), merchantCurrencies(), false},
        {QString(" 032"), merchantCurrencies(), false},
        {QString("-32"), merchantCurrencies(), false},
    };
    // Codes are compared as numbers: "032" matches the merchant's 32, and the sale takes "32";
    // "32" against zeroLed gives "032". Signs, spaces, letters and newlines are refused with 1101.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currency.value_or("no currency").toStdString());
        AccountSettings::instance().setCurrencies(c.currencies);
        completions.calls.clear();
        TarvelloSDK::sharedSDK().chargeReferenceCurrency(twoLines(), QString("ref-1"), c.currency,
                                                         &host, completions.completion());
        if (!c.accepted) {
            // Answered before the charge operation returns, with nothing presented.
            ASSERT_EQ(completions.count(), 1);
            EXPECT_EQ(completions.errorCode(), 1101);
            EXPECT_EQ(completions.errorText(), "Invalid currency code");
            EXPECT_EQ(sheet(), nullptr);
            // A refused code must not reach the shared sale.
            EXPECT_NE(Sale::sharedSale().currencyCode(), *c.currency);
            continue;
        }
        EXPECT_EQ(completions.count(), 0);
        ASSERT_NE(shownScreen(), nullptr);
        EXPECT_EQ(shownScreen()->name(), "PickPaymentMethod");
        if (c.saleCode) {
            ASSERT_FALSE(payment.expired());
            EXPECT_EQ(payment.lock()->paymentSale()->currencyCode(), *c.saleCode);
        }
        // Closing the sheet from the root cancels the charge, which reports 1000.
        window->rootViewController()->dismissViewControllerAnimated(false);
        ASSERT_EQ(completions.count(), 1);
        EXPECT_EQ(completions.errorCode(), 1000);
    }
    // After the table, "032" resolves to the merchant's entry, which supplies code "32" and the
    // Spanish name "Peso", while the application's own currency keeps "484".
    AccountSettings::instance().setCurrencies(merchantCurrencies());
    TarvelloSDK::sharedSDK().chargeReferenceCurrency(twoLines(), QString("ref-1"), QString("032"),
                                                     &host, completions.completion());
    // The charge's sale takes the merchant's entry; the application's currency stays.
    ASSERT_FALSE(payment.expired());
    const std::shared_ptr<Currency> own = payment.lock()->paymentSale()->currency();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->code(), "32");
    EXPECT_EQ(own->name(), "Peso");
    EXPECT_EQ(Currency::instance()->code(), "484");
}

// The charge's own sale must carry both lines, the reference, the merchant and the tip taken from
// twoLines.
TEST_F(ChargeTest, TheChargesSaleIsFilledAndPaymentDoneEndsOnceAfterTheSheetCloses) {
    logIn();
    TarvelloSDK::sharedSDK().chargeReferenceCurrency(twoLines(), QString("ref-9"), std::nullopt,
                                                     &host, completions.completion());
    settle();
    ASSERT_FALSE(payment.expired());
    const std::shared_ptr<Sale> own = payment.lock()->paymentSale();
    Sale& sale = *own;
    ASSERT_EQ(sale.items().size(), 2u);
    EXPECT_TRUE(sale.items()[0]->isCustomAmount());
    EXPECT_EQ(sale.items()[0]->product()->name(), "Coffee");
    EXPECT_EQ(sale.items()[0]->quantity(), 2);
    EXPECT_TRUE(sale.items()[1]->product()->name().isEmpty());
    EXPECT_EQ(sale.externalReference(), std::optional<QString>("ref-9"));
    EXPECT_EQ(sale.merchantId(), std::optional<QString>("M-1"));
    EXPECT_DOUBLE_EQ(sale.tipAmount()->doubleValue(), 1.25);

    // The custom response set on the sale becomes the completion's result, which is how
    // operationId 55 reaches the host.
    sale.setCustomResponse(QVariantMap{{"operationId", 55}});
    StandInScreen* screen = shownScreen();
    ASSERT_NE(screen, nullptr);
    screen->flowEndDelegate()->paymentDone(own);
    screen->flowEndDelegate()->paymentDone(own); // a second end reaches nobody
    EXPECT_EQ(completions.count(), 0);           // the sheet is still closing
    // The completion waits until the sheet has closed; afterwards the sale is emptied and the
    // charge is released.
    settle();
    ASSERT_EQ(completions.count(), 1);
    EXPECT_TRUE(completions.calls[0].success);
    EXPECT_TRUE(completions.calls[0].sheetGone);
    EXPECT_EQ(completions.calls[0].result.value("operationId").toInt(), 55);
    EXPECT_TRUE(own->items().empty());
    EXPECT_TRUE(payment.expired()); // nothing keeps the charge alive afterwards
}

// No session is validated, so the captured check stays unanswered and the sheet holds a single
// controller with the activity indicator until the test answers the check.
TEST_F(ChargeTest, WithoutSessionTheLoadingSheetShowsUntilTheCheckAnswers) {
    LoginHelper** check = holdSessionChecks();
    TarvelloSDK::sharedSDK().chargeReferenceCurrency(twoLines(), std::nullopt, std::nullopt, &host,
                                                     completions.completion());
    ASSERT_NE(*check, nullptr);
    auto* nav = qobject_cast<PaymentSDKController*>(sheet());
    ASSERT_NE(nav, nullptr);
    ASSERT_EQ(nav->viewControllers().size(), 1);
    EXPECT_TRUE(ActivityIndicator::isDisplayingActivityIndicator(nav->topViewController()->view()));

    // The user must be marked logged in before the check reports success, because the flow then
    // moves straight to the first screen.
    User::instance().setIsLoggedIn(true);
    (*check)->delegate()->loginHelperDidFinishLogin(*check);
    ASSERT_NE(shownScreen(), nullptr);
    EXPECT_EQ(shownScreen()->name(), "PickPaymentMethod");
    EXPECT_EQ(completions.count(), 0);

    // Closing the sheet from any screen ends the charge with 1000, once.
    shownScreen()->dismissViewControllerAnimated(true);
    settle();
    ASSERT_EQ(completions.count(), 1);
    EXPECT_EQ(completions.errorCode(), 1000);
    EXPECT_EQ(completions.errorText(), "User canceled");
    EXPECT_TRUE(payment.expired());
}

// A refused token reports 1003 "Invalid User Token" and a required update reports 1001 with the
// update's message; in both cases the sheet is gone before the completion runs.
TEST_F(ChargeTest, SessionCheckFailuresCloseTheSheetThenReport) {
    struct Case {
        const char* name;
        std::function<void(LoginHelper*)> answer;
        qint64 code;
        QString text;
    } cases[] = {
        {"refused", [](LoginHelper* h) { h->delegate()->loginHelperShouldDisplayLoginUI(h); }, 1003,
         "Invalid User Token"},
        {"update",
         [](LoginHelper* h) { h->delegate()->mustUpdateApp("https://update", "Actualizá la app"); },
         1001, "Actualizá la app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        completions.calls.clear();
        LoginHelper** check = holdSessionChecks();
        TarvelloSDK::sharedSDK().charge(twoLines(), &host, completions.completion());
        settle();
        ASSERT_NE(sheet(), nullptr);
        LoginHelper* helper = *check;
        LoginHelperDelegate* delegate = helper->delegate();
        c.answer(helper);
        settle();
        ASSERT_EQ(completions.count(), 1);
        EXPECT_EQ(completions.errorCode(), c.code);
        EXPECT_EQ(completions.errorText(), c.text);
        EXPECT_TRUE(completions.calls[0].sheetGone);
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_TRUE(payment.expired());
        (void)delegate;
    }
}

// A strong reference keeps the charge alive after the host closes its sheet, so later check
// answers reach it and must add no second completion; once it is released the charge expires.
TEST_F(ChargeTest, TheHostClosingTheSheetDuringTheCheckReportsOnlyOnce) {
    LoginHelper** check = holdSessionChecks();
    TarvelloSDK::sharedSDK().charge(twoLines(), &host, completions.completion());
    settle();
    std::shared_ptr<PaymentSDK> charge = payment.lock(); // as a late answer would still find it
    window->rootViewController()->dismissViewControllerAnimated(true);
    settle();
    ASSERT_EQ(completions.count(), 1);
    EXPECT_EQ(completions.errorCode(), 1000);
    charge->loginHelperDidFinishLogin(*check);
    charge->loginHelperShouldDisplayLoginUI(*check);
    settle();
    EXPECT_EQ(completions.count(), 1);
    charge.reset();
    EXPECT_TRUE(payment.expired());
}

// The window system closes the loading sheet while the session check runs (a lookup): the sheet
// goes at once and the charge ends with 1000, once. The check's answer, arriving while the sheet
// still closes, changes nothing: no first screen in the closing sheet, no other end.
TEST_F(ChargeTest, AWindowSystemCloseDuringTheCheckEndsWith1000AndTheAnswerChangesNothing) {
    // Both answers are tried with both window-system gestures, four passes in all, each from a
    // reset session.
    const struct {
        const char* name;
        std::function<void(LoginHelper*)> answer;
    } answers[] = {
        {"accepted",
         [](LoginHelper* h) {
             User::instance().setIsLoggedIn(true);
             h->delegate()->loginHelperDidFinishLogin(h);
         }},
        {"refused", [](LoginHelper* h) { h->delegate()->loginHelperShouldDisplayLoginUI(h); }},
    };
    for (const auto& a : answers)
        for (const WindowClose gesture : {WindowClose::CloseButton, WindowClose::Escape}) {
            SCOPED_TRACE(std::string(a.name) + ", " + named(gesture));
            resetSession();
            completions.calls.clear();
            LoginHelper** check = holdSessionChecks();
            TarvelloSDK::sharedSDK().charge(twoLines(), &host, completions.completion());
            settle();
            auto* nav = qobject_cast<PaymentSDKController*>(sheet());
            ASSERT_NE(nav, nullptr);
            ViewController* loading = nav->topViewController();
            closeByWindowSystem(window->presentationContainer(nav), gesture);
            EXPECT_TRUE(nav->isBeingDismissed());
            ASSERT_NE(*check, nullptr);
            a.answer(*check);
            // An answer arriving while the sheet is being dismissed leaves the loading controller
            // on top.
            EXPECT_EQ(nav->topViewController(), loading);
            settle();
            ASSERT_EQ(completions.count(), 1);
            EXPECT_EQ(completions.errorCode(), 1000);
            EXPECT_EQ(sheet(), nullptr);
            EXPECT_TRUE(payment.expired());
            SessionCheck::setStarter(nullptr);
        }
}

// A check against the real back end; the wait ends on the first completion, and settle lets the
// sheet finish closing.
TEST_F(ChargeTest, ARefusedTokenAgainstTheBackEndEndsWith1003) {
    TarvelloSDK::sharedSDK().setUserToken(QString("not-a-valid-token"));
    TarvelloSDK::sharedSDK().charge(twoLines(), &host, completions.completion());
    ASSERT_TRUE(waitFor([&] { return completions.count() > 0; }));
    settle();
    ASSERT_EQ(completions.count(), 1);
    EXPECT_EQ(completions.errorCode(), 1003);
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(ChargeTest, AScreenEndingWithAnErrorPassesItOnOnce) {
    logIn();
    TarvelloSDK::sharedSDK().charge(twoLines(), &host, completions.completion());
    StandInScreen* screen = shownScreen();
    ASSERT_NE(screen, nullptr);
    // The screen ends with its own error, which is passed on; the sheet's disappearance afterwards
    // adds no 1000.
    screen->flowEndDelegate()->canceled(TarvelloError::sdk(1004, "Tarjeta rechazada"));
    settle();
    ASSERT_EQ(completions.count(), 1); // the disappearance that follows adds no 1000
    EXPECT_EQ(completions.errorCode(), 1004);
    EXPECT_EQ(completions.errorText(), "Tarjeta rechazada");
    EXPECT_TRUE(completions.calls[0].sheetGone);
    EXPECT_TRUE(payment.expired());
}

TEST_F(ChargeTest, AValidTokenAgainstTheBackEndReplacesTheLoadingSheet) {
    TarvelloSDK::sharedSDK().charge(twoLines(), &host, completions.completion());
    ASSERT_NE(sheet(), nullptr); // the sheet shows at once, with the overlay
    // Waiting for either a screen or a completion keeps a refused check from running until the
    // timeout; the assertion that follows tells the two apart.
    ASSERT_TRUE(waitFor([&] { return shownScreen() != nullptr || completions.count() > 0; }));
    ASSERT_EQ(completions.count(), 0);
    EXPECT_EQ(shownScreen()->name(), "PickPaymentMethod");
    EXPECT_TRUE(User::instance().isLoggedIn());
}
