/*
 * Checks the card-reading screen's steps after a card is read: choosing installments for a debit
 * card, asking for a security code, a session token too short to encrypt with, a forced
 * installment count that is not offered, and the installments picker. The storyboard's selection
 * screen is swapped for SelectionStandIn, which records what the screen passes in and lets the
 * test answer as the merchant would. Each case scripts a failed save, opens a swiped sale and
 * notes how many savePayment requests exist. It then calls the screen and waits for that count to
 * grow, or checks that it did not.
 */
#include "DeviceFixture.h"

#include "model/Installment.h"

#include <QRegularExpression>

namespace {

// The installments selection screen as the card-reading screen opens it.
class SelectionStandIn : public ViewController, public InstallmentsSelectionReceiver {
public:
    static inline QPointer<SelectionStandIn> last;
    void setSelection(const QVariant& source, std::shared_ptr<CreditCard> card, int selectionMode,
                      bool allowCustom, Completion completion) override {
        dataSource = source;
        mode = selectionMode;
        custom = allowCustom;
        hasCard = card != nullptr;
        done = std::move(completion);
        last = this;
    }
    // Dismisses itself, then answers.
    void choose(std::shared_ptr<Installment> installment) {
        // The completion is copied to a local before the presenting screen is asked to dismiss
        // without animation. The screen therefore already sees the selector gone when the answer
        // arrives.
        const Completion answer = done;
        if (NavigationController* holder = navigationController())
            if (ViewController* host = holder->presentingViewController())
                host->dismissViewControllerAnimated(false);
        answer(this, std::move(installment));
    }
    QVariant dataSource;
    int mode = -1;
    bool custom = false;
    bool hasCard = false;
    Completion done;
};

class SelectionRegistration {
public:
    SelectionRegistration() {
        Storyboard::registerViewController("Installments", "InstallmentsSelectionViewController",
                                           [] { return new SelectionStandIn(); });
    }
    ~SelectionRegistration() {
        Storyboard::removeViewController("Installments", "InstallmentsSelectionViewController");
    }
};

std::shared_ptr<Installment> chosenInstallment(int number, const QString& id, const QString& name) {
    auto installment = std::make_shared<Installment>();
    installment->setNumber(number);
    installment->setIdentifier(id);
    installment->setName(name);
    return installment;
}

} // namespace

// With a debit card, the installment number the merchant chooses (6 here) is ignored. The sale
// takes the plan keyed "1" if offered; otherwise it takes the lowest count, so keys 12 and 6 give
// p6. The count is set to 1, and the bank id comes from the chosen installment's identifier.
TEST_F(DeviceFixture, DebitSelectionTakesPlanOneOrElseTheLowestCount) {
    SelectionRegistration registration;
    struct Case {
        const char* name;
        QVariantMap plans;
        const char* installmentId;
    } cases[] = {
        {"plan 1 offered",
         {{"12", QVariantMap{{"installmentId", "p12"}}},
          {"1", QVariantMap{{"installmentId", "p1"}}},
          {"3", QVariantMap{{"installmentId", "p3"}}}},
         "p1"},
        {"lowest count",
         {{"12", QVariantMap{{"installmentId", "p12"}}},
          {"6", QVariantMap{{"installmentId", "p6"}}}},
         "p6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The next save is scripted to fail; the case only needs to see that the request went out.
        scriptSave({{"success", "NO"}, {"response", QVariantMap{{"code", 5}, {"message", "x"}}}});
        auto sale = swipedSale(20);
        DeviceController* screen = open(sale);
        const qsizetype before = requests("/payments/savePayment.json").size();
        // A null security-code length means no code is asked, so choosing an installment sends the
        // payment at once.
        const QVariantMap institution{{"bankAccountTypes", QVariantList{QVariantMap{{"id", "CA"}}}},
                                      {"installments", c.plans},
                                      {"imageUrl", "https://img.example/bank.png"},
                                      {"securityCodeLength", QVariant::fromValue(nullptr)}};
        screen->installmentsSelection(institution, true, false);
        settle();
        ASSERT_TRUE(SelectionStandIn::last);
        EXPECT_EQ(SelectionStandIn::last->mode, 1);
        EXPECT_EQ(SelectionStandIn::last->dataSource.toList().size(), 1);
        EXPECT_EQ(sale->creditCard()->bankImageURL(), "https://img.example/bank.png");
        SelectionStandIn::last->choose(chosenInstallment(6, "CA", "Caja de ahorro"));
        settle();
        // No security code asked: the payment goes at once.
        EXPECT_EQ(securityCodeInput(), nullptr);
        ASSERT_TRUE(
            waitFor([&] { return requests("/payments/savePayment.json").size() > before; }));
        EXPECT_EQ(sale->bankId().value_or(QString()), "CA");
        EXPECT_EQ(sale->installmentId(), c.installmentId);
        EXPECT_EQ(sale->creditCard()->installments(), 1);
        EXPECT_EQ(sale->paymentMethodName(), "Caja de ahorro");
        dismissAll();
        closeWindow();
    }
}

// A length of 4, or "3" given as text, asks for that many digits in a password field. A length of
// 0, null or no key at all asks nothing and sends at once. The stored code must differ from the
// typed one and look like base64 text of at least eight characters.
TEST_F(DeviceFixture, SecurityCodeIsAskedByTheInstitutionAndStoredEncrypted) {
    struct Case {
        const char* name;
        QVariant length; // invalid: no key
        int digits;
    } cases[] = {
        {"four digits", 4, 4},
        {"as text", "3", 3},
        {"zero", 0, 0},
        {"null", QVariant::fromValue(nullptr), 0},
        {"missing", QVariant(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptSave({{"success", "NO"}, {"response", QVariantMap{{"code", 5}, {"message", "x"}}}});
        auto sale = swipedSale(20);
        DeviceController* screen = open(sale);
        const qsizetype before = requests("/payments/savePayment.json").size();
        auto sent = [&] { return requests("/payments/savePayment.json").size() > before; };
        QVariantMap institution;
        if (c.length.isValid())
            institution.insert("securityCodeLength", c.length);
        screen->additionalCardInformation(institution);
        settle();
        SingleInputViewController* input = securityCodeInput();
        if (c.digits == 0) {
            EXPECT_EQ(input, nullptr);
            EXPECT_TRUE(waitFor(sent));
        } else {
            ASSERT_NE(input, nullptr);
            TextField* field = input->textField();
            EXPECT_EQ(field->echoMode(), QLineEdit::Password);
            // The code is the first digits characters of the string: 4 gives "9876" and 3 gives
            // "987".
            const QString code = QString("98765").left(c.digits);
            for (QChar digit : code.left(c.digits - 1))
                field->insertText(digit);
            settle();
            EXPECT_FALSE(sent());
            field->insertText(code.right(1));
            // A character past the length is refused, and the payment is sent only after the last
            // digit.
            field->insertText("1"); // past the limit
            EXPECT_EQ(field->text(), code);
            ASSERT_TRUE(waitFor(sent));
            const QString stored = sale->creditCard()->cvv2();
            EXPECT_NE(stored, code);
            EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9+/]{8,}=*$").match(stored).hasMatch())
                << stored.toStdString();
            EXPECT_EQ(sale->creditCard()->IdNumber(), "");
        }
        dismissAll();
        closeWindow();
    }
}

// A session token too short to be a card-field key: neither the swiped card's expiry nor the
// security code typed after the read can be encrypted; nothing is sent, the card keeps its
// plain values, and the merchant reads the table's text rather than the cipher's.
TEST_F(DeviceFixture, AShortSessionTokenSendsNothingAndShowsATableText) {
    // The alert text is taken from the text table up front, so it can be compared with the message
    // shown.
    const QString aborted = sectionText("Device", "MESSAGE_CHIP_TRANSACTION_ABORTED");
    User::instance().setToken(QStringLiteral("short"));
    DeviceController* screen = open(swipedSale(9));
    swipe();
    settle();
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->message(), aborted);
    EXPECT_EQ(screen->sale()->creditCard()->expiration(), "2712");
    EXPECT_FALSE(screen->isProcessingCard());
    dismissAll();

    screen->additionalCardInformation({{"securityCodeLength", 3}});
    settle();
    SingleInputViewController* input = securityCodeInput();
    ASSERT_NE(input, nullptr);
    input->textField()->insertText(QStringLiteral("123"));
    ASSERT_TRUE(waitFor([&] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->message(), aborted);
    EXPECT_EQ(screen->sale()->creditCard()->cvv2(), "");
    EXPECT_TRUE(requests("/payments/savePayment.json").isEmpty());
}

// A forced installment failure ends the flow as canceled with error 1004 when the SDK does not
// retry on denial. When it does retry, the same message appears in an alert and the flow does not
// end.
TEST_F(DeviceFixture, ForcedCountNotOfferedEndsOrResets) {
    const QString message = QStringLiteral("La cantidad de cuotas seleccionada no está disponible");
    TarvelloSDK::sharedSDK().setRetryOnDenied(false);
    DeviceController* screen = open(swipedSale(20));
    screen->forceInstallmentsFailed();
    settle();
    ASSERT_EQ(flow->ends, QStringList{"canceled"});
    EXPECT_EQ(flow->error->code, 1004);
    EXPECT_EQ(flow->error->description, message);
    closeWindow();

    TarvelloSDK::sharedSDK().setRetryOnDenied(true);
    screen = open(swipedSale(20));
    screen->forceInstallmentsFailed();
    ASSERT_NE(shownAlert(), nullptr);
    EXPECT_EQ(shownAlert()->message(), message);
    EXPECT_TRUE(flow->ends.isEmpty());
}

// Showing the picker copies the institution's installmentId onto the sale and hands the
// institution to the picker. After 200 ms the main bar hides and the picker's own bar is in place.
// Cancel restores the main bar and clears the picker at once, and the picker is destroyed after
// another 200 ms.
TEST_F(DeviceFixture, InstallmentsPickerSlidesInWithItsOwnBar) {
    Storyboard::registerViewController("Payment", "InstallmentsPicker",
                                       [] { return new SelectionStandIn(); });
    auto sale = swipedSale(20);
    DeviceController* screen = open(sale);
    screen->showInstallmentsPicker({{"installmentId", "i9"}, {"name", "Banco"}});
    ASSERT_NE(screen->installmentsPicker(), nullptr);
    EXPECT_EQ(sale->installmentId(), "i9");
    EXPECT_EQ(screen->installmentsPicker()->property("selectedInstitution").toMap().value("name"),
              "Banco");
    clock->advance(200);
    settle();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    ASSERT_NE(screen->installmentsPickerNavBar(), nullptr);
    // Held as a QPointer to see the controller destroyed after the screen lets it go.
    QPointer<ViewController> picker = screen->installmentsPicker();
    screen->installmentsPickerNavBar()
        ->findChild<QPushButton*>("installmentsPickerCancel")
        ->click();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(screen->installmentsPicker(), nullptr);
    clock->advance(200);
    settle();
    EXPECT_TRUE(picker.isNull());
    Storyboard::removeViewController("Payment", "InstallmentsPicker");
}
