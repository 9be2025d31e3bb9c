/*
 * Tests the settings screen's actions against the sandbox back end: switches and their requests,
 * how a failure puts a switch back, the password reset, the PIN check, row highlighting, segues,
 * closing and session expiry. The fixture opens the screen in SetUp and keeps it in a QPointer,
 * since closing the screen can destroy it. Requests are read back from the sandbox by path, and
 * the sandbox merchant's stored settings show what each request changed.
 */
#include "SettingsFixture.h"
#include "platform/ui/View.h"
#include "settings/configuration/SettingsSubScreen.h"

using namespace settingstest;

namespace {

class ConfigurationActions : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        settings = openSettings();
        ASSERT_NE(settings, nullptr);
    }
    // Each row has a background widget named after the row plus "Background"; its color shows
    // whether the row is highlighted.
    QColor background(const QString& row) {
        return View::backgroundColor(settings->outlet<QWidget>(row + "Background"));
    }
    // The view controller on top of the settings navigation sheet, or null when no sheet is
    // presented.
    ViewController* top() const { return sheet() ? sheet()->topViewController() : nullptr; }
    QPointer<ConfigurationController> settings;
};

// The highlight color of a selected or touched row; white means not highlighted.
const QColor kGrey = QColor::fromRgbF(0.8, 0.8, 0.8, 1.0);

} // namespace

// Each switch posts its new state with userId and token. Tips uses one endpoint per direction,
// while the other switches send isAvailable "1" or "0" to a single endpoint. After the reply no
// alert shows, and the sandbox merchant's setting matches the switch.
TEST_F(ConfigurationActions, SwitchesSendTheirRequests) {
    struct Case {
        const char* toggle;
        bool on;
        const char* endpoint;
        const char* isAvailable; // nullptr: no such field
        const char* settingsKey;
    };
    const Case cases[] = {
        {"tipsSwitch", true, "/settings/setAvailableTip.json", nullptr, "tipAvailable"},
        {"tipsSwitch", false, "/settings/setNotAvailableTip.json", nullptr, "tipAvailable"},
        {"catalogSwitch", true, "/settings/updateCatalogAvailability.json", "1",
         "catalogAvailable"},
        {"catalogSwitch", false, "/settings/updateCatalogAvailability.json", "0",
         "catalogAvailable"},
        {"clientsSwitch", false, "/settings/updateBuyersAvailability.json", "0", "buyersAvailable"},
        {"subusersSwitch", true, "/settings/updateSubusersAvailability.json", "1", "hasSubusers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.toggle) + (c.on ? " on" : " off"));
        sandbox->clearRequests();
        auto* toggle = settings->outlet<QAbstractButton>(c.toggle);
        // Set to the opposite state first, so the click lands on the state under test.
        toggle->setChecked(!c.on);
        toggle->click();
        ASSERT_TRUE(waitForRequest(c.endpoint));
        const SandboxRequest request = sent(c.endpoint).first();
        EXPECT_EQ(request.field("userId"), "17");
        EXPECT_FALSE(request.field("token").isEmpty());
        if (c.isAvailable) {
            EXPECT_EQ(request.field("isAvailable"), c.isAvailable);
        }
        // The reply has been handled once the activity indicator leaves the view, so only then are
        // the alert and the stored setting checked.
        ASSERT_TRUE(waitFor(
            [&] { return !ActivityIndicator::isDisplayingActivityIndicator(settings->view()); }));
        settle();
        EXPECT_EQ(alert(), nullptr) << alertMessage().toStdString();
        EXPECT_EQ(sandbox->state().merchant(501)->settings.value(c.settingsKey).toBool(), c.on);
    }
    // The last case turned subusers on, and the screen copies that into AccountSettings.
    EXPECT_TRUE(AccountSettings::instance().subusersEnabled());
}

// The feedback flag changes in AccountSettings on the click itself, before the request is
// answered, and it stays off after the request succeeds.
TEST_F(ConfigurationActions, FeedbackFlagStoredBeforeTheRequest) {
    auto* toggle = settings->outlet<QAbstractButton>("feedbackSwitch");
    ASSERT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_FALSE(AccountSettings::instance().feedbackEnabled());
    ASSERT_TRUE(waitForRequest("/account/feedback/disabled"));
    settle();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(AccountSettings::instance().feedbackEnabled());
    EXPECT_FALSE(toggle->isChecked());
}

// A refusal with a message shows that message; a refusal without one and a dropped connection both
// show the generic connection error. In each case the switch turns off on the click, comes back on
// when the alert shows, and the stored flag is restored.
TEST_F(ConfigurationActions, RefusedOrFailedSwitchesComeBack) {
    struct Case {
        const char* name;
        SandboxReply reply;
        QString message;
    };
    const Case cases[] = {
        {"refused", SandboxReply::failure(400, "Función no disponible", "NOT_ALLOWED"),
         "Función no disponible"},
        {"refused without message", SandboxReply::json(QVariantMap{{"success", "ERROR"}}),
         Language::textForFile("GlobalTexts", "connError")},
        {"connection lost", SandboxReply::dropped(),
         Language::textForFile("GlobalTexts", "connError")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* path : {"/account/feedback/disabled", "/settings/setNotAvailableTip.json"})
            sandbox->scriptOnce("POST", SandboxServer::apiPath(path), c.reply);
        AccountSettings::instance().setFeedbackEnabled(true);
        AccountSettings::instance().setTipsEnabled(true);
        // Reloads the switches from the flags just stored, so both switches start checked.
        settings->resetSettings();
        for (const char* name : {"feedbackSwitch", "tipsSwitch"}) {
            auto* toggle = settings->outlet<QAbstractButton>(name);
            toggle->click();
            EXPECT_FALSE(toggle->isChecked());
            ASSERT_TRUE(waitForAlert());
            EXPECT_EQ(alertMessage(), c.message);
            EXPECT_TRUE(toggle->isChecked());
            alert()->tapButtonWithTitle("OK");
            settle();
        }
        EXPECT_TRUE(AccountSettings::instance().feedbackEnabled());
        EXPECT_TRUE(AccountSettings::instance().tipsEnabled());
    }
}

// No password is typed: the reset carries the address and an empty "password" field, and the
// back end mails the instructions without changing the password.
TEST_F(ConfigurationActions, PasswordResetSendsTheAddressAndAnEmptyPassword) {
    tap("changePasswordButton");
    ASSERT_TRUE(waitForRequest("/users/resetPassword.json"));
    const SandboxRequest request = sent("/users/resetPassword.json").first();
    EXPECT_EQ(request.field("email"), "ana@cafe-aurora.com");
    EXPECT_TRUE(request.hasField("password"));
    EXPECT_EQ(request.field("password"), "");
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alertMessage(), "Le hemos enviado instrucciones para restablecer su contraseña a "
                              "su dirección de e-mail");
    // The sandbox user still has the original password, so the reset changed nothing.
    EXPECT_TRUE(sandbox->state().userForToken(sandbox.merchantToken())->passwordIs("Aurora2024"));
    alert()->tapButtonWithTitle("OK");
    settle();

    // When the reset is refused, the back end's message is shown unchanged.
    sandbox->scriptOnce("POST", SandboxServer::apiPath("/users/resetPassword.json"),
                        SandboxReply::failure(429, "Demasiados intentos", "TOO_MANY"));
    tap("changePasswordButton");
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alertMessage(), "Demasiados intentos");
}

TEST_F(ConfigurationActions, PinCheck) {
    // Captures console output, so the end of the test can search it for secrets.
    ConsoleLines console;
    struct Case {
        const char* typed;
        bool opensPin;
    };
    for (const Case& c : {Case{"Aurora2024", true}, Case{"wrong", false}}) {
        SCOPED_TRACE(c.typed);
        sandbox->clearRequests();
        // Touching the PIN row asks for the current password in an alert; the typed text is sent
        // unchanged in the checkPassword request.
        settings->buttonTouched(settings->outlet<QAbstractButton>("pinButton"));
        ASSERT_TRUE(waitForAlert());
        SystemAlert* pin = alert();
        EXPECT_EQ(pin->title(), "Cambiar PIN");
        EXPECT_EQ(pin->message(), "Ingresa la contraseña actual de ana@cafe-aurora.com");
        pin->textFields().first()->insertText(c.typed);
        pin->tapButtonWithTitle("Continuar");
        ASSERT_TRUE(waitForRequest("/users/checkPassword.json"));
        EXPECT_EQ(sent("/users/checkPassword.json").first().field("password"), c.typed);
        // The right password pushes the PIN sub-screen onto the sheet; a wrong one leaves the
        // settings on top and shows an error alert.
        if (c.opensPin) {
            ASSERT_TRUE(waitFor([this] { return top() != settings; }));
            EXPECT_EQ(top()->title(), "Cambiar PIN");
            EXPECT_NE(qobject_cast<SettingsSubScreen*>(top()), nullptr);
            sheet()->popViewControllerAnimated(false);
            settle();
        } else {
            ASSERT_TRUE(waitForAlert());
            EXPECT_EQ(alertMessage(), "La contraseña ingresada es incorrecta");
            alert()->tapButtonWithTitle("OK");
            settle();
        }
    }
    // The typed passwords and the session token stay out of the console.
    ASSERT_FALSE(ConsoleLines::lines().isEmpty());
    for (const QString& secret : {QString("Aurora2024"), User::instance().token()})
        EXPECT_FALSE(ConsoleLines::contains(secret)) << secret.toStdString();
}

// Selecting change password and then touching PIN greys both rows; cancelling the password alert
// whitens both and sends no request.
TEST_F(ConfigurationActions, CancelledPinSendsNothingAndWhitensBothRows) {
    settings->buttonSelected(settings->outlet<QAbstractButton>("changePasswordButton"));
    settings->buttonTouched(settings->outlet<QAbstractButton>("pinButton"));
    EXPECT_EQ(background("pin"), kGrey);
    EXPECT_EQ(background("changePassword"), kGrey);
    ASSERT_TRUE(waitForAlert());
    // Cleared after the alert shows, so only requests caused by cancelling are counted.
    sandbox->clearRequests();
    alert()->tapButtonWithTitle("Cancelar");
    settle();
    EXPECT_EQ(background("pin"), QColor(Qt::white));
    EXPECT_EQ(background("changePassword"), QColor(Qt::white));
    EXPECT_TRUE(sandbox->requests().isEmpty());
}

// Touching bill, CFT or My QR neither leaves the screen nor sends anything. Selecting bill and
// then CFT leaves bill grey and CFT white.
TEST_F(ConfigurationActions, RowsWithoutActionAndSegues) {
    for (const char* name : {"billButton", "cftButton", "myQrButton"}) {
        SCOPED_TRACE(name);
        sandbox->clearRequests();
        settings->buttonTouched(settings->outlet<QAbstractButton>(name));
        settle();
        EXPECT_EQ(top(), settings);
        EXPECT_TRUE(sandbox->requests().isEmpty());
    }
    settings->buttonSelected(settings->outlet<QAbstractButton>("billButton"));
    settings->buttonSelected(settings->outlet<QAbstractButton>("cftButton"));
    EXPECT_EQ(background("bill"), kGrey);
    EXPECT_EQ(background("cft"), QColor(Qt::white));

    struct Segue {
        const char* button;
        QString title;
        QString valuesType;
    };
    const Segue segues[] = {
        {"branchButton", "Sucursal", ""},
        {"bankButton", "Retiro de fondos", ""},
        {"discountButton", "Descuentos", "discounts"},
        {"tipsButton", "Aceptar propinas", "tips"},
    };
    // Each segue pushes a titled screen; discounts and tips pass their values type as a property,
    // while branch and bank pass an empty one.
    for (const Segue& s : segues) {
        SCOPED_TRACE(s.button);
        settings->buttonTouched(settings->outlet<QAbstractButton>(s.button));
        settle();
        ASSERT_NE(top(), settings);
        EXPECT_EQ(top()->title(), s.title);
        EXPECT_EQ(top()->property("valuesType").toString(), s.valuesType);
        sheet()->popViewControllerAnimated(false);
        settle();
    }
}

// Done closes the screen while a reset reply is still on its way, and the user stays logged in.
TEST_F(ConfigurationActions, DoneAndLogoutClose) {
    tap("changePasswordButton"); // leaves a reply on its way
    settings->navigationItem()->rightBarButtonItems().first().action();
    settle();
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
    EXPECT_TRUE(User::instance().isLoggedIn());

    // Opened again with the merchant logged in: the bar shows what the screen set as it came.
    settings = openSettings();
    ASSERT_NE(settings, nullptr);
    auto* doneOnBar = sheet()->view()->findChild<QAbstractButton*>("doneButton");
    ASSERT_NE(doneOnBar, nullptr);
    EXPECT_EQ(doneOnBar->text(), "Listo");
    // Logout closes the screen, logs the user out and empties the token.
    tap("logoutButton");
    settle();
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
    EXPECT_FALSE(User::instance().isLoggedIn());
    EXPECT_TRUE(User::instance().token().isEmpty());
}

// sessionExpired answers true every time, yet the screen closes once and is destroyed.
TEST_F(SettingsTest, ExpiryClosesTheScreenOnceEvenDuringLoad) {
    ConfigurationController* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    QPointer<ConfigurationController> watched(settings);
    EXPECT_TRUE(settings->sessionExpired());
    EXPECT_TRUE(settings->sessionExpired());
    settle();
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
    EXPECT_TRUE(watched.isNull());

    // An expiry told while the screen registers at load: it closes once it shows.
    User::instance().setSessionTimeout(60);
    ASSERT_FALSE(SessionTimer::instance().isRunning());
    // A non-zero time-out with no timer running makes the expiry due at once. Because the screen
    // accepts it, the session does not expire: the user stays logged in, and the screen closes as
    // soon as it shows.
    TarvelloSDK::sharedSDK().presentSettingsFromViewControllerAllowPictureChangeAllowReaderChange(
        &host, true, true);
    settle();
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
    EXPECT_TRUE(User::instance().isLoggedIn());
}
