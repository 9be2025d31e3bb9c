/*
 * Takes pictures of the onboarding screens for phone and pad sizes. The fixture's shoot builds a
 * screen from the storyboard, shows it in the test window, sizes the window to the current device,
 * moves the test clock on and saves the window's drawing as a PNG. Because shoot reads
 * Device::current() when it runs, each test sets the device, the user and stored defaults before
 * it calls shoot. Some tests then drive the shown screen further and grab the window again under
 * another file name.
 */
#include "OnboardingFixture.h"

#include "onboarding/LoginController.h"
#include "onboarding/OnboardingScreens.h"
#include "onboarding/SetupController.h"
#include "onboarding/SingupStep2Controller.h"
#include "platform/ui/TextField.h"

#include <QPushButton>
#include <QTest>

using namespace onboardingtest;

namespace {

class OnboardingScreenshots : public OnboardingTest {
protected:
    // The ASSERT ends only this helper, not the calling test, so a later screen in a loop is still
    // shot; the message names the file that failed.
    void shoot(const ScreenName& name, const QString& file) {
        ViewController* screen = Storyboard::instantiate(name);
        ASSERT_NE(screen, nullptr) << file.toStdString();
        show(screen);
        window->widget()->resize(Device::current().screenSize());
        window->widget()->show();
        // The fixture's clock is moved on 400 ms before the grab, so anything the screen times on
        // that clock within that span has run.
        clock->advance(400);
        QCoreApplication::processEvents(); // lays the screen out before it is drawn
        const QImage image = window->widget()->grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(screenshotPath(file))) << file.toStdString();
    }
};

TEST_F(OnboardingScreenshots, EveryScreenOnPhone) {
    // The splash gets a validation starter that does nothing with its LoginHelper, so showing it
    // starts no validation.
    SplashScreenController::setValidationStarter([](LoginHelper*) {});
    User::instance().setFirstName("Ana");
    User::instance().setLastName("Paz");
    const std::pair<ScreenName, const char*> screens[] = {
        {OnboardingScreens::splash, "splash.png"},
        {OnboardingScreens::login, "login.png"},
        {OnboardingScreens::forgotPassword, "reset.png"},
        {OnboardingScreens::mainView, "main_view.png"},
        {OnboardingScreens::menu, "menu.png"},
        {OnboardingScreens::activation, "activation.png"},
        {OnboardingScreens::signupStep1, "signup_step1.png"},
        {OnboardingScreens::signupStep2, "signup_step2.png"},
        {OnboardingScreens::signupStep3, "signup_step3.png"},
        {OnboardingScreens::signupCompleted, "signup_completed.png"},
        {OnboardingScreens::setup, "setup.png"},
    };
    for (const auto& [name, file] : screens)
        shoot(name, QString::fromLatin1(file));
    // The setup screen is shown again outside shoot so its clientsButton can be clicked; the
    // window keeps the size set by the last shoot.
    show(Storyboard::instantiate(OnboardingScreens::setup));
    ASSERT_NE(root<SetupController>(), nullptr);
    root<SetupController>()->outlet<QPushButton>("clientsButton")->click();
    clock->advance(900);
    EXPECT_TRUE(window->widget()->grab().toImage().save(screenshotPath("setup_help.png")));
    shoot(OnboardingScreens::logout, "logout.png");
}

// Signup step 2 with the birth date being edited: the day, month and year wheels in the
// keyboard's place under the toolbar.
TEST_F(OnboardingScreenshots, SignupStepTwoWithTheBirthDateWheels) {
    // The birth date field below is clicked only once the window is active.
    window->widget()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window->widget()->isActiveWindow(); }));
    shoot(OnboardingScreens::signupStep2, "signup_step2.png");
    auto* step = qobject_cast<SingupStep2Controller*>(window->rootViewController());
    ASSERT_NE(step, nullptr);
    auto* birthdate = step->outlet<TextField>("birthdate");
    QTest::mouseClick(birthdate, Qt::LeftButton);
    // 29 February 1992 is a leap day; the field must show it as day/month/year, "29/02/1992".
    step->datePicker()->setDate(QDate(1992, 2, 29));
    clock->advance(400);
    QCoreApplication::processEvents();
    ASSERT_TRUE(step->datePicker()->isVisible());
    EXPECT_EQ(birthdate->text(), "29/02/1992");
    EXPECT_TRUE(
        window->widget()->grab().toImage().save(screenshotPath("signup_step2_birthdate.png")));
}

// The login on a tall phone: the password edited with the previous and next bar above the
// keyboard, then the form while the login request runs.
TEST_F(OnboardingScreenshots, LoginEditingAndWhileTheRequestRuns) {
    // The size is set before shoot, which resizes the window to it again.
    Device::current().setScreenSize(QSize(375, 667));
    window->widget()->resize(Device::current().screenSize());
    // The stored last e-mail is set before the login screen is built by shoot.
    UserDefaults::standardUserDefaults().setObject(QString("marta@cafeaurora.com"),
                                                   "lastUserEmail");
    shoot(OnboardingScreens::login, "login_editing.png");
    auto* login = qobject_cast<LoginController*>(window->rootViewController());
    ASSERT_NE(login, nullptr);
    login->outlet<TextField>("password")->setText("Aurora2024");
    login->outlet<QPushButton>("loginButtonSquared")->click();
    // Only pending events run, with no clock advance, so the grab catches the form while the login
    // request is still under way; settle() then lets it finish.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->widget()->grab().toImage().save(screenshotPath("login_request.png")));
    settle();
}

TEST_F(OnboardingScreenshots, SplashLoginAndResetOnPad) {
    SplashScreenController::setValidationStarter([](LoginHelper*) {});
    // The pad idiom and size are set once and hold for all three shots below.
    Device::current().setIdiom(Device::Idiom::Pad);
    Device::current().setScreenSize(QSize(768, 1024));
    shoot(OnboardingScreens::splash, "pad_splash.png");
    shoot(OnboardingScreens::login, "pad_login.png");
    shoot(OnboardingScreens::forgotPassword, "pad_reset.png");
}

} // namespace
