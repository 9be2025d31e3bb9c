#include "OnboardingFixture.h"

#include "api/APIController.h"
#include "login/LoginHelper.h"
#include "onboarding/ActivationScreenController.h"
#include "onboarding/LoginController.h"
#include "onboarding/OnboardingScreens.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/KeyboardNotifications.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TextField.h"
#include "session/CacheHelper.h"
#include "support/PhoneKeyboard.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace onboardingtest;

namespace {

class LoginTest : public OnboardingTest {
protected:
    LoginController* showLogin() {
        show(Storyboard::instantiate(OnboardingScreens::login));
        return root<LoginController>();
    }
    // Types the e-mail and password and taps the login button.
    void logIn(const QString& email, const QString& password) {
        auto* screen = root<LoginController>();
        screen->outlet<TextField>("emailAddress")->setText(email);
        screen->outlet<TextField>("password")->setText(password);
        screen->outlet<QPushButton>("loginButtonSquared")->click();
    }
    bool formUsable() {
        auto* screen = root<LoginController>();
        return screen && !screen->isDisplayingActivityIndicator() &&
               screen->outlet<QPushButton>("cancelButton")->isEnabled();
    }
    QString frameworkVersion() {
        return VersionDispatch::infoBundle()
            .infoDictionary.value("CFBundleShortVersionString")
            .toString();
    }
};

TEST_F(LoginTest, RefusalsShowTheirMessageAndLeaveTheFormUsable) {
    struct Case {
        QString email;
        QString password;
        QString message;
    } cases[] = {
        {"marta@cafeaurora.com", "wrong", Language::textForFile("Login", "errorMessage")},
        {"nadie@cafeaurora.com", "Aurora2024", Language::textForFile("Login", "errorMessage")},
        {"deshabilitado@cafeaurora.com", "Clave2024",
         "Tu usuario fue deshabilitado por el comercio"},
        {"caido@cafeaurora.com", "Clave2024", Language::textForFile("GlobalTexts", "connError")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email.toStdString());
        showLogin();
        logIn(c.email, c.password);
        ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
        EXPECT_EQ(shownMessage(), c.message);
        EXPECT_TRUE(tap("OK"));
        clock->advance(400);
        EXPECT_TRUE(formUsable());
        EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey("lastUser"));
    }
}

// Before any session is open, a refusal coded 401 or 403 is the screen's own answer: its message
// shows, no session is marked expired, the form is usable again and the next login goes through.
TEST_F(LoginTest, RefusalsCodedAsAnExpiredSessionAreTheScreensOwnAnswer) {
    struct Case {
        const char* what;
        SandboxReply reply;
        QString message;
    } cases[] = {
        {"401 with a message",
         SandboxReply::json(
             QVariantMap{{"error", "unauthorized"},
                         {"response", QVariantMap{{"code", 401}, {"message", "Acceso revocado"}}}},
             401),
         "Acceso revocado"},
        {"403 without a message",
         SandboxReply::json(
             QVariantMap{{"error", "unauthorized"}, {"response", QVariantMap{{"code", 403}}}}, 403),
         Language::textForFile("Login", "unauthorized")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetSession();
        showLogin();
        sandbox->scriptOnce("POST", "/developers/api/users/login.json", c.reply);
        logIn("marta@cafeaurora.com", "Aurora2024");
        ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
        EXPECT_EQ(shownMessage(), c.message);
        EXPECT_TRUE(tap("OK"));
        clock->advance(400);
        EXPECT_TRUE(formUsable());
        EXPECT_FALSE(CacheHelper().isSessionExpired());

        logIn("marta@cafeaurora.com", "Aurora2024");
        ASSERT_TRUE(waitFor([&] { return root<SlidingViewController>() != nullptr; }));
        settle();
    }
}

TEST_F(LoginTest, UpdateVersionRefusalOpensTheStoreAddress) {
    showLogin();
    logIn("actualizar@cafeaurora.com", "Clave2024");
    ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
    EXPECT_EQ(shownMessage(), sandbox.state().updateInfo().value("updateMessage").toString());
    EXPECT_TRUE(tap(Language::textForFile("GlobalTexts", "update")));
    clock->advance(400);
    EXPECT_EQ(opener->opened,
              QStringList{sandbox.state().updateInfo().value("urlAppStoreIOS").toString()});
    EXPECT_TRUE(formUsable());
}

TEST_F(LoginTest, AcceptedLoginSendsTheDeviceAndStoresTheSession) {
    showLogin();
    logIn("marta@cafeaurora.com", "Aurora2024");
    ASSERT_TRUE(waitFor([&] { return root<SlidingViewController>() != nullptr; }));
    const SandboxRequest request = sandbox->requestsTo("/developers/api/users/login.json").last();
    UserDefaults& store = UserDefaults::standardUserDefaults();
    EXPECT_FALSE(request.field("deviceId").isEmpty());
    EXPECT_EQ(request.field("deviceId"), store.stringForKey("activationCode"));
    EXPECT_TRUE(request.hasField("versionName"));
    EXPECT_EQ(request.field("versionName"), "");
    for (const char* key : {"lastUserEmail", "lastUser", "lastUserSettings", "hardware"})
        EXPECT_TRUE(store.hasKey(key)) << key;
    EXPECT_EQ(store.stringForKey("lastUserEmail"), "marta@cafeaurora.com");
}

TEST_F(LoginTest, InactiveAccountGoesToTheActivationChoice) {
    showLogin();
    logIn("nuevo@cafeaurora.com", "Nuevo2024");
    ASSERT_TRUE(waitFor([&] { return qobject_cast<ActivationScreenController*>(top()); }));
    clock->advance(400);
    EXPECT_FALSE(root<LoginController>()->isDisplayingActivityIndicator());
    EXPECT_TRUE(UserDefaults::standardUserDefaults().hasKey("lastUser"));
}

TEST_F(LoginTest, ForcedUpdateBlocksOnlyAboveTheFrameworkVersion) {
    const QString version = frameworkVersion();
    struct Case {
        QString minimum;
        bool blocked;
    } cases[] = {{version + ".1", true}, {version, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum.toStdString());
        UserDefaults::standardUserDefaults().removeObjectForKey("lastUser");
        showLogin();
        QVariantMap answer{{"success", "OK"},
                           {"userId", 19},
                           {"token", "tok"},
                           {"email", "marta@cafeaurora.com"},
                           {"accountActive", true},
                           {"minSDKVersion", c.minimum},
                           {"updateMessage", "Nueva versión"},
                           {"response", QVariantMap{{"urlAppStoreIOS", "https://a.example.com"}}}};
        sandbox->scriptOnce("POST", "/developers/api/users/login.json", SandboxReply::json(answer));
        logIn("marta@cafeaurora.com", "Aurora2024");
        if (c.blocked) {
            ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
            EXPECT_EQ(shownMessage(), "Nueva versión");
            EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey("lastUser"));
            EXPECT_TRUE(root<LoginController>()->isDisplayingActivityIndicator());
        } else {
            ASSERT_TRUE(waitFor([&] { return root<SlidingViewController>() != nullptr; }));
        }
        settle();
    }
}

TEST_F(LoginTest, PasswordAndTokenStayOutOfTheLogs) {
    ConsoleLines console;
    showLogin();
    logIn("marta@cafeaurora.com", "Aurora2024");
    ASSERT_TRUE(waitFor([&] { return root<SlidingViewController>() != nullptr; }));
    EXPECT_FALSE(ConsoleLines::contains("Aurora2024"));
    const QString token = User::instance().token();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_FALSE(ConsoleLines::contains(token));
    for (const QVariant& entry : APIController::getRequestLog()) {
        const QString text = QJsonDocument::fromVariant(entry).toJson();
        EXPECT_FALSE(text.contains("Aurora2024"));
        EXPECT_FALSE(text.contains(token));
    }
}

// The eye shows the bundle's picture in every state, and a tap shows or hides the password.
TEST_F(LoginTest, TheEyeShowsAndHidesThePassword) {
    LoginController* screen = showLogin();
    auto* eye = screen->outlet<QPushButton>("showPasswordButton");
    auto* password = screen->outlet<TextField>("password");
    password->setText(QStringLiteral("secreto1"));
    EXPECT_TRUE(eye->text().isEmpty());
    ASSERT_FALSE(eye->icon().isNull());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    eye->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(eye->isChecked());
    EXPECT_EQ(password->text(), QStringLiteral("secreto1"));
    eye->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(eye->isChecked());
}

TEST_F(LoginTest, TheKeyboardInsetsTheFormAndAShortScreenGivesUpTheLogo) {
    ScopedPhoneKeyboard phone;
    struct Case {
        QSize screen;
        bool logoGoes;
    } cases[] = {{QSize(320, 568), false}, {QSize(320, 480), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.height());
        Device::current().setScreenSize(c.screen);
        window->widget()->resize(c.screen);
        LoginController* screen = showLogin();
        auto* logo = screen->outlet<QLabel>("logo");
        auto* password = screen->outlet<TextField>("password");
        password->becomeFirstResponder();
        // The previous and next bar above the keyboard counts as the keyboard's.
        EXPECT_EQ(screen->contentInset(), QMargins(0, 0, 0,
                                                   KeyboardNotifications::kKeyboardHeight +
                                                       LoginController::kToolbarHeight));
        EXPECT_FALSE(logo->isHidden()); // it goes over half a second
        clock->advance(LoginController::kLogoRemovalMs);
        EXPECT_EQ(logo->isHidden(), c.logoGoes);
        EXPECT_EQ(screen->scrollView()->verticalScrollBar()->value(), 0);

        // The keyboard slides out: nothing of the form is covered any more.
        password->resignFirstResponder();
        EXPECT_EQ(screen->contentInset(), QMargins());
        screen->outlet<TextField>("emailAddress")->becomeFirstResponder();
        clock->advance(LoginController::kLogoRemovalMs);
        EXPECT_EQ(logo->isHidden(), c.logoGoes); // the logo is gone for good, or never goes
        screen->outlet<TextField>("emailAddress")->resignFirstResponder();
        settle();
    }
}

// The previous and next bar stands just above the keyboard while a field of the form is edited;
// its buttons move between the two fields and enable the way that leads somewhere.
TEST_F(LoginTest, PreviousAndNextBarMovesBetweenTheFields) {
    ScopedPhoneKeyboard phone;
    Device::current().setScreenSize(QSize(320, 667));
    window->widget()->resize(320, 667);
    window->widget()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window->widget()->isActiveWindow(); }));
    UserDefaults::standardUserDefaults().setObject(QString("marta@cafeaurora.com"),
                                                   "lastUserEmail");
    LoginController* screen = showLogin();
    runEventLoopTurn(); // the window shows the screen
    auto* email = screen->outlet<TextField>("emailAddress");
    auto* password = screen->outlet<TextField>("password");
    auto* bar = screen->outlet<QWidget>("numberToolbar");
    auto* previous = screen->outlet<QPushButton>("previousButton");
    auto* next = screen->outlet<QPushButton>("nextButton");
    ASSERT_TRUE(bar && previous && next);
    EXPECT_FALSE(previous->icon().isNull());
    EXPECT_FALSE(next->icon().isNull());

    // A tall screen with a remembered e-mail starts on the password.
    EXPECT_TRUE(password->isFirstResponder());
    EXPECT_EQ(QApplication::focusWidget(), password);
    ASSERT_TRUE(bar->isVisible());
    const QRect keyboard = KeyboardNotifications::instance().shownFrame();
    EXPECT_EQ(keyboard.height(), KeyboardNotifications::kKeyboardHeight);
    EXPECT_EQ(bar->mapTo(window->widget(), QPoint(0, bar->height())).y(), keyboard.top());
    EXPECT_EQ(bar->width(), window->widget()->width());
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    previous->click();
    EXPECT_EQ(QApplication::focusWidget(), email);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());

    next->click();
    EXPECT_EQ(QApplication::focusWidget(), password);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    // The keyboard goes, and the bar with it.
    password->resignFirstResponder();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(screen->contentInset(), QMargins());
    settle();
}

// Where no keyboard shows (a desktop) the bar stands at the window's foot, and the form keeps clear
// of the bar alone.
TEST_F(LoginTest, WithoutAKeyboardTheBarStandsAtTheWindowsFoot) {
    Device::current().setScreenSize(QSize(320, 568));
    window->widget()->resize(320, 568);
    LoginController* screen = showLogin();
    runEventLoopTurn();
    auto* bar = screen->outlet<QWidget>("numberToolbar");
    screen->outlet<TextField>("password")->becomeFirstResponder();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->mapTo(window->widget(), QPoint(0, bar->height())).y(),
              window->widget()->height());
    EXPECT_EQ(screen->contentInset(), QMargins(0, 0, 0, LoginController::kToolbarHeight));
    screen->outlet<TextField>("password")->resignFirstResponder();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(screen->contentInset(), QMargins());
    settle();
}

// With an enforced account the e-mail is locked and neither button of the bar is enabled.
TEST_F(LoginTest, AnEnforcedAccountDisablesTheBar) {
    auto* screen =
        qobject_cast<LoginController*>(Storyboard::instantiate(OnboardingScreens::login));
    screen->setEnforcedUserAccount("marta@cafeaurora.com");
    show(screen);
    runEventLoopTurn();
    auto* email = screen->outlet<TextField>("emailAddress");
    auto* password = screen->outlet<TextField>("password");
    EXPECT_EQ(email->text(), "marta@cafeaurora.com");
    EXPECT_FALSE(email->isEnabled());
    EXPECT_FALSE(email->becomeFirstResponder());
    ASSERT_TRUE(password->becomeFirstResponder());
    EXPECT_TRUE(screen->outlet<QWidget>("numberToolbar")->isVisible());
    EXPECT_FALSE(screen->outlet<QPushButton>("previousButton")->isEnabled());
    EXPECT_FALSE(screen->outlet<QPushButton>("nextButton")->isEnabled());
    password->resignFirstResponder();
}

// While the login request runs, Cancel stays in its place but cannot be tapped, and a back
// button leaves the bar; both come back with the answer.
TEST_F(LoginTest, WhileTheRequestRunsCancelIsDisabledAndOnlyTheBackButtonHides) {
    for (bool inNavigation : {false, true}) {
        SCOPED_TRACE(inNavigation);
        auto* login =
            qobject_cast<LoginController*>(Storyboard::instantiate(OnboardingScreens::login));
        NavigationController* navigation = inNavigation ? new NavigationController(login) : nullptr;
        show(navigation ? static_cast<ViewController*>(navigation) : login);
        runEventLoopTurn();
        auto* cancel = login->outlet<QPushButton>("cancelButton");
        NavigationItem* item = navigation ? navigation->navigationItem() : login->navigationItem();
        login->outlet<TextField>("emailAddress")->setText("marta@cafeaurora.com");
        login->outlet<TextField>("password")->setText("wrong");
        login->outlet<QPushButton>("loginButtonSquared")->click();

        EXPECT_TRUE(login->isDisplayingActivityIndicator());
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_FALSE(cancel->isEnabled());
        EXPECT_TRUE(item->hidesBackButton());

        ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
        EXPECT_TRUE(cancel->isVisible());
        EXPECT_TRUE(cancel->isEnabled());
        EXPECT_FALSE(item->hidesBackButton());
        EXPECT_TRUE(tap("OK"));
        settle();
    }
}

// The store address of a forced update opens in its lossy ASCII form: accented letters keep
// their base letter.
TEST_F(LoginTest, TheStoreLinkLosesItsAccents) {
    const struct {
        QString url;
        QString opened;
    } cases[] = {
        {"https://tienda.example.com/aplicación/café-niño-über",
         "https://tienda.example.com/aplicacion/cafe-nino-uber"},
        {"https://tienda.example.com/app/1", "https://tienda.example.com/app/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        opener->opened.clear();
        showLogin();
        sandbox->scriptOnce("POST", "/developers/api/users/login.json",
                            SandboxReply::json(QVariantMap{
                                {"error", "update_version"},
                                {"response", QVariantMap{{"message", "Actualizá la aplicación"},
                                                         {"url", c.url}}}}));
        logIn("marta@cafeaurora.com", "Aurora2024");
        ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
        EXPECT_TRUE(tap(Language::textForFile("GlobalTexts", "update")));
        settle();
        EXPECT_EQ(opener->opened, QStringList{c.opened});
    }
}

} // namespace
