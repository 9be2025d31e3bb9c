#include "OnboardingFixture.h"

#include "api/APIController.h"
#include "onboarding/ActivationScreenController.h"
#include "onboarding/ForgotPasswordController.h"
#include "onboarding/OnboardingScreens.h"
#include "onboarding/SetupController.h"
#include "onboarding/SignupCompletedController.h"
#include "onboarding/SingupStep2Controller.h"
#include "onboarding/SingupStep3Controller.h"
#include "platform/ui/TextField.h"
#include "session/CacheHelper.h"
#include "session/SessionTimer.h"

#include <QLabel>
#include <QPushButton>

using namespace onboardingtest;

namespace {

enum class Stop { Activation, SignupCompleted, Setup, MainView };
enum class Ending { Timer, Reply401, Reply403, HostLogout };

struct RoadCase {
    const char* name;
    Stop stop;
    Ending ending;
};

class LoginRoadTest : public OnboardingTest {
protected:
    void TearDown() override {
        // The timer lets go of the test's clock.
        User::instance().setSessionTimeout(0);
        SessionTimer::instance().resetTimer();
        OnboardingTest::TearDown();
    }
    void logIn() {
        auto* login = root<LoginController>();
        ASSERT_NE(login, nullptr);
        login->outlet<TextField>("emailAddress")->setText("nuevo@cafeaurora.com");
        login->outlet<TextField>("password")->setText("Nuevo2024");
        login->outlet<QPushButton>("loginButtonSquared")->click();
    }
    template <class T> T* onTop() {
        T* screen = nullptr;
        waitFor([&] { return (screen = qobject_cast<T*>(top())) != nullptr; });
        step();
        return screen;
    }
    // Logs in and goes the way the screens lead, "Comenzar ahora" onwards, up to the stop.
    ViewController* walkTo(Stop stop) {
        show(Storyboard::instantiate(OnboardingScreens::login));
        logIn();
        auto* activation = onTop<ActivationScreenController>();
        if (!activation || stop == Stop::Activation)
            return activation;
        activation->outlet<QPushButton>("continueWithActivation")->click();
        auto* two = onTop<SingupStep2Controller>();
        if (!two)
            return nullptr;
        const std::pair<const char*, QString> details[] = {
            {"phone", "1145678901"},    {"birthdate", "12/03/1985"},
            {"occupation", "Comercio"}, {"address", "Av. Corrientes 1234"},
            {"city", "Buenos Aires"},   {"state", "CABA"},
            {"zipCode", "1043"},
        };
        for (const auto& [field, text] : details)
            two->outlet<TextField>(field)->setText(text);
        two->outlet<QPushButton>("continueButton")->click();
        auto* three = onTop<SingupStep3Controller>();
        if (!three)
            return nullptr;
        three->outlet<TextField>("accountUniqueNumber")->insertText("2850590940090418135201");
        if (!waitFor([&] { return !three->outlet<QLabel>("bankName")->text().isEmpty(); }))
            return nullptr;
        three->outlet<TextField>("accountName")->setText(QString::fromUtf8("Nicolás Vega"));
        three->outlet<TextField>("accountPersonalID")->setText("27333444556");
        three->outlet<QPushButton>("finishButton")->click();
        auto* completed = onTop<SignupCompletedController>();
        if (!completed || stop == Stop::SignupCompleted)
            return completed;
        completed->outlet<QPushButton>("continueButton")->click();
        auto* setup = onTop<SetupController>();
        if (!setup || stop == Stop::Setup)
            return setup;
        // "Listo": the setup is written and the main view follows.
        setup->outlet<QPushButton>("doneButton")->click();
        if (!waitFor([&] { return centre<InputTabBarViewController>() != nullptr; }))
            return nullptr;
        step();
        return window->rootViewController();
    }
};

// Nicolás's account is not active yet: after his login the activation screens stand over the
// login screen, with his session open.
class LoginRoadExpiryTest : public LoginRoadTest, public ::testing::WithParamInterface<RoadCase> {};

// However the session ends on a screen of the road, or on the main view the setup's "Listo" leads
// to (the setup's answer lends nothing to it), the login screen comes back in front and tells
// the merchant once; he logs in again.
TEST_P(LoginRoadExpiryTest, TheLoginScreenComesBackWithTheExpiredNotice) {
    const RoadCase& c = GetParam();
    QPointer<ViewController> screen = walkTo(c.stop);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(User::instance().isLoggedIn());

    if (c.ending == Ending::Timer) {
        User::instance().setSessionTimeout(300);
        SessionTimer::instance().resetTimer();
        clock->advance(300 * 1000);
    } else if (c.ending == Ending::HostLogout) {
        TarvelloSDK::sharedSDK().logout();
    } else if (c.stop == Stop::MainView) {
        // A lookup of the application's, as its buyer list sends it, answered as expired.
        sandbox->scriptOnce("POST", "/developers/api/buyers/getBuyers.json",
                            SandboxReply::unauthorized());
        auto* lookup = new APIController(window->widget());
        lookup->getBuyersForUserId(User::instance().userId(), User::instance().token());
    } else {
        sandbox->scriptOnce(
            "POST", "/developers/api/settings/initialSetup.json",
            c.ending == Ending::Reply401
                ? SandboxReply::unauthorized()
                : SandboxReply::failure(403, "Invalid API key", "INVALID_API_KEY", 403));
        screen->outlet<QPushButton>("doneButton")->click();
    }

    const QString notice = Language::textForFile("GlobalTexts", "sessionExpired");
    ASSERT_TRUE(waitFor([&] { return shownMessage() == notice; }));
    step();
    EXPECT_TRUE(screen.isNull());
    EXPECT_NE(root<LoginController>(), nullptr);
    EXPECT_EQ(window->presentedViewControllers().size(), 1); // the notice alone
    EXPECT_FALSE(User::instance().isLoggedIn());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey("lastUser"));
    EXPECT_TRUE(tap("OK"));
    step();
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
    EXPECT_FALSE(CacheHelper().isSessionExpired());

    logIn();
    EXPECT_NE(onTop<ActivationScreenController>(), nullptr);
}

// A screen of the road presented over the splash, the session open: the login screen takes the
// splash's place.
TEST_F(LoginRoadTest, AnExpiryOverTheSplashBringsTheLoginScreen) {
    SplashScreenController::setValidationStarter([](LoginHelper*) {});
    show(Storyboard::instantiate(OnboardingScreens::splash));
    ASSERT_TRUE(logInSandboxMerchant(sandbox));
    QPointer<ViewController> setup = Storyboard::instantiate(OnboardingScreens::setup);
    window->rootViewController()->presentViewController(setup, false);
    clock->advance(400);
    sandbox->scriptOnce("POST", "/developers/api/settings/initialSetup.json",
                        SandboxReply::unauthorized());
    setup->outlet<QPushButton>("doneButton")->click();

    ASSERT_TRUE(waitFor(
        [&] { return shownMessage() == Language::textForFile("GlobalTexts", "sessionExpired"); }));
    step();
    EXPECT_TRUE(setup.isNull());
    EXPECT_NE(root<LoginController>(), nullptr);
    EXPECT_EQ(window->presentedViewControllers().size(), 1); // the notice alone
    EXPECT_FALSE(User::instance().isLoggedIn());
}

// After a logout there is no session left to end: the old inactivity timer running out leaves
// the password reset where it is.
TEST_F(LoginRoadTest, TheTimerRunningOutAfterALogoutLeavesThePasswordResetInPlace) {
    show(Storyboard::instantiate(OnboardingScreens::login));
    User::instance().setSessionTimeout(300);
    SessionTimer::instance().resetTimer();
    resetSession();
    root<LoginController>()->outlet<QPushButton>("forgotPasswordLabel")->click();
    QPointer<ForgotPasswordController> reset = onTop<ForgotPasswordController>();
    ASSERT_TRUE(reset);

    clock->advance(300 * 1000);
    step();
    EXPECT_EQ(top(), reset.data());
    EXPECT_NE(root<LoginController>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, LoginRoadExpiryTest,
    ::testing::Values(RoadCase{"ActivationTimer", Stop::Activation, Ending::Timer},
                      RoadCase{"SignupCompletedTimer", Stop::SignupCompleted, Ending::Timer},
                      RoadCase{"SetupTimer", Stop::Setup, Ending::Timer},
                      RoadCase{"SetupReply401", Stop::Setup, Ending::Reply401},
                      RoadCase{"SetupReply403", Stop::Setup, Ending::Reply403},
                      RoadCase{"MainViewTimer", Stop::MainView, Ending::Timer},
                      RoadCase{"MainViewHostLogout", Stop::MainView, Ending::HostLogout},
                      RoadCase{"MainViewReply401", Stop::MainView, Ending::Reply401}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return info.param.name; });

} // namespace
