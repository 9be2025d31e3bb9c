/*
 * Tests for the password-reset screen that the login screen presents, for logout from the main
 * menu, and for replies that arrive after their screen is gone. Each ResetTest case opens the
 * reset screen with openReset, scripts the sandbox's reply to the reset request, then sends with
 * the button or the return key. It then checks the message shown, dismisses it with tap("OK") and
 * sees whether the screen closed. The test clock is advanced by hand so that presentations and
 * timed transitions finish before top() or root() is read.
 */
#include "OnboardingFixture.h"

#include "onboarding/ForgotPasswordController.h"
#include "onboarding/LoginController.h"
#include "onboarding/LoginTransitionCoordinator.h"
#include "onboarding/LogoutController.h"
#include "onboarding/MainMenuController.h"
#include "onboarding/OnboardingScreens.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TextField.h"
#include "session/CacheHelper.h"
#include "support/ClientExchangeDone.h"
#include "support/WindowClose.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <optional>

using namespace onboardingtest;

namespace {

// Fixture whose one addition is openReset, which every test below opens the reset screen through.
class ResetTest : public OnboardingTest {
protected:
    // The reset screen over the login screen, its field filled from the login e-mail.
    ForgotPasswordController* openReset(const QString& email) {
        // The address is typed on the login screen before forgotPassword, so the reset screen can
        // take it over; an address it rejects arrives empty, as
        // AnInvalidLoginAddressArrivesEmptyWithSendDisabled checks.
        show(Storyboard::instantiate(OnboardingScreens::login));
        root<LoginController>()->outlet<TextField>("emailAddress")->setText(email);
        root<LoginController>()->forgotPassword();
        // 400 ms on the test clock lets the presentation finish before top() is read; if something
        // else is on top, the cast gives nullptr, which every caller asserts against.
        clock->advance(400);
        return qobject_cast<ForgotPasswordController*>(top());
    }
};

// Three replies and what each leads to: only success "OK" shows the sent message and removes the
// screen; success "NO" falls back to the connection error, and error "UNKNOWN_EMAIL" to the
// unknown-address text.
TEST_F(ResetTest, OnlyOkConfirmsTheReset) {
    struct Case {
        QVariantMap reply;
        QString message;
        // Whether dismissing the message also takes the reset screen away; when false, the screen
        // stays on top for a retry.
        bool closes;
    } cases[] = {
        {{{"success", "OK"}}, Language::textForFile("ForgotPassword", "passwordResetSent"), true},
        {{{"success", "NO"}}, Language::textForFile("GlobalTexts", "connError"), false},
        {{{"error", "UNKNOWN_EMAIL"}},
         Language::textForFile("ForgotPassword", "emailDoesntExist"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // A QPointer turns null when the screen is destroyed, which is how the closes check tells
        // a dismissal.
        QPointer<ForgotPasswordController> reset = openReset("marta@cafeaurora.com");
        ASSERT_TRUE(reset);
        EXPECT_EQ(reset->outlet<TextField>("emailAddress")->text(), "marta@cafeaurora.com");
        // scriptOnce makes the reply apply to one request to that path only.
        sandbox->scriptOnce("POST", "/developers/api/users/resetPassword.json",
                            SandboxReply::json(c.reply));
        reset->outlet<QPushButton>("sendButton")->click();
        // waitFor gives false if no message ever shows, and the ASSERT ends the test there instead
        // of comparing an empty text.
        ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
        EXPECT_EQ(shownMessage(), c.message);
        EXPECT_TRUE(tap("OK"));
        settle();
        EXPECT_EQ(reset.isNull(), c.closes);
        EXPECT_EQ(qobject_cast<ForgotPasswordController*>(top()) != nullptr, !c.closes);
    }
}

// Before any session is open, a refusal coded 401 or 403 is the screen's own answer: an unknown
// address; the overlay goes and the next reset that the back end accepts is confirmed.
TEST_F(ResetTest, RefusalsCodedAsAnExpiredSessionAreTheScreensOwnAnswer) {
    // One plain 401 and one 403 with its own code; both must read as an unknown address, not as a
    // lapsed session.
    const SandboxReply refusals[] = {
        SandboxReply::unauthorized(),
        SandboxReply::failure(403, "Invalid API key", "INVALID_API_KEY", 403),
    };
    for (const SandboxReply& refusal : refusals) {
        SCOPED_TRACE(refusal.status);
        QPointer<ForgotPasswordController> reset = openReset("marta@cafeaurora.com");
        ASSERT_TRUE(reset);
        sandbox->scriptOnce("POST", "/developers/api/users/resetPassword.json", refusal);
        reset->outlet<QPushButton>("sendButton")->click();
        ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
        EXPECT_EQ(shownMessage(), Language::textForFile("ForgotPassword", "emailDoesntExist"));
        EXPECT_TRUE(tap("OK"));
        settle();
        // No spinner left running and no session marked expired: the refusal must leave the screen
        // usable for the retry below.
        EXPECT_FALSE(reset->isDisplayingActivityIndicator());
        EXPECT_FALSE(CacheHelper().isSessionExpired());

        // The scripted refusal has been used up, so this second send gets the sandbox's usual
        // reply, which confirms the reset and closes the screen.
        reset->outlet<QPushButton>("sendButton")->click();
        ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
        EXPECT_EQ(shownMessage(), Language::textForFile("ForgotPassword", "passwordResetSent"));
        EXPECT_TRUE(tap("OK"));
        settle();
        EXPECT_TRUE(reset.isNull());
    }
}

// The bar shows the screen's title. On a pad the field makes no corrections and its return key
// does nothing while it is empty; on a phone the empty field's return asks for a valid address.
TEST_F(ResetTest, TheBarTitleAndTheReturnKeyOnPhoneAndPad) {
    struct Case {
        Device::Idiom idiom;
        QSize screen;
        // True when the field leaves predictive text on, that is when Qt::ImhNoPredictiveText is
        // not set.
        bool corrects;
        // Whether Return on the empty field shows the wrong-format alert; on the pad it shows
        // nothing at all.
        bool emptyReturnAsks;
    } cases[] = {
        {Device::Idiom::Phone, QSize(320, 568), true, true},
        {Device::Idiom::Pad, QSize(768, 1024), false, false},
    };
    const QString resetPath = SandboxServer::apiPath("/users/resetPassword.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.width());
        Device::current().setIdiom(c.idiom);
        Device::current().setScreenSize(c.screen);
        window->widget()->resize(c.screen);
        // Requests to the reset path so far, counted per iteration because the phone case already
        // sent one; the checks below are relative to it.
        const qsizetype sent = sandbox->requestsTo(resetPath).size();
        QPointer<ForgotPasswordController> reset = openReset("marta@cafeaurora.com");
        ASSERT_TRUE(reset);
        const auto* navTitle = reset->outlet<QLabel>("navTitle");
        EXPECT_TRUE(navTitle && navTitle->isVisible());
        EXPECT_EQ(navTitle ? navTitle->text() : QString(), "Contraseña");
        EXPECT_EQ(reset->outlet<QLabel>("passTitle")->text(), "¿Olvidó su contraseña?");
        auto* field = reset->outlet<TextField>("emailAddress");
        EXPECT_EQ(!field->inputMethodHints().testFlag(Qt::ImhNoPredictiveText), c.corrects);

        // The field is emptied with keystrokes, not setText, so the controller sees the edit as it
        // would from a person.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        ASSERT_EQ(field->text(), "");
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        EXPECT_EQ(shownMessage(), c.emptyReturnAsks
                                      ? Language::textForFile("GlobalTexts", "wrongEmailFormat")
                                      : QString());
        // Only the phone case has an alert to dismiss before the count check.
        if (c.emptyReturnAsks) {
            EXPECT_TRUE(tap("OK"));
            settle();
        }
        // Return on the empty field sent nothing in either case.
        EXPECT_EQ(sandbox->requestsTo(resetPath).size(), sent);

        QTest::keyClicks(field, "marta@cafeaurora.com");
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
        EXPECT_EQ(shownMessage(), Language::textForFile("ForgotPassword", "passwordResetSent"));
        // Exactly one new request: sent + 1.
        EXPECT_EQ(sandbox->requestsTo(resetPath).size(), sent + 1);
        EXPECT_TRUE(tap("OK"));
        settle();
        EXPECT_TRUE(reset.isNull());
    }
}

// "marta@cafeaurora" has no suffix after the domain, so it is not carried over; the send button
// stays off until one character is typed.
TEST_F(ResetTest, AnInvalidLoginAddressArrivesEmptyWithSendDisabled) {
    ForgotPasswordController* reset = openReset("marta@cafeaurora");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->outlet<TextField>("emailAddress")->text(), "");
    EXPECT_FALSE(reset->outlet<QPushButton>("sendButton")->isEnabled());
    reset->outlet<TextField>("emailAddress")->insertText("a");
    EXPECT_TRUE(reset->outlet<QPushButton>("sendButton")->isEnabled());
}

// The header's moved top is 480 − 310 = 170 on the shortest screen; on 568 and 667 it must sit
// above 258 and 357 respectively.
TEST_F(ResetTest, OnAShortPhoneTheHeaderStands310AboveTheBottom) {
    struct Case {
        int height;
        std::optional<int> headerTop; // none: where the layout puts it, under the picture
        // Width of the background picture's pixmap: 100 on the 480-high screen, 120 on the taller
        // ones.
        int pictureSide;
    } cases[] = {
        {480, 170, 100},
        {568, std::nullopt, 120},
        {667, std::nullopt, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Device::current().setScreenSize(QSize(320, c.height));
        window->widget()->resize(Device::current().screenSize());
        QPointer<ForgotPasswordController> reset = openReset("marta@cafeaurora.com");
        ASSERT_TRUE(reset);
        QWidget* view = reset->view();
        ASSERT_EQ(view->height(), c.height);
        // Maps a named child's origin into the view's coordinates so frames from different nesting
        // depths compare; it assumes the child exists.
        const auto frameIn = [view](const char* name) {
            auto* part = view->findChild<QWidget*>(name);
            return QRect(part->mapTo(view, QPoint(0, 0)), part->size());
        };
        const QRect header = frameIn("headerLabel");
        const QRect picture = frameIn("background");
        const QRect field = frameIn("fieldBack");
        EXPECT_EQ(view->findChild<QLabel*>("background")->pixmap().width(), c.pictureSide);
        if (c.headerTop) {
            EXPECT_EQ(header.top(), *c.headerTop);
        } else {
            EXPECT_LT(header.top(), c.height - 310);
        }
        // Moved or not, it keeps its width and stays between the picture and the field.
        EXPECT_EQ(header.left(), field.left());
        EXPECT_EQ(header.width(), field.width());
        EXPECT_GT(header.top(), picture.bottom());
        EXPECT_LT(header.bottom(), field.top());
        // The screenshot is kept only for the case where the header was moved.
        if (c.height == 480) {
            EXPECT_TRUE(view->window()->grab().save(screenshotPath("reset_480.png")));
        }
        // Cancelled so the next height starts with only the login screen shown.
        reset->cancelForgotPassword();
        settle();
    }
}

// The window system's close of a screen the login screen presents (its close button, Escape)
// does what the screen's cancel control does: the reset screen goes, the signup asks whether to
// leave it.
TEST_F(ResetTest, AWindowSystemCloseOfTheLoginsScreensIsTheirCancel) {
    for (const WindowClose gesture : {WindowClose::CloseButton, WindowClose::Escape}) {
        SCOPED_TRACE(named(gesture));
        QPointer<ForgotPasswordController> reset = openReset("marta@cafeaurora.com");
        ASSERT_TRUE(reset);
        // The close is sent to the container the window presents the screen in, as the window
        // system would.
        closeByWindowSystem(window->presentationContainer(reset), gesture);
        settle();
        EXPECT_TRUE(reset.isNull());
        EXPECT_EQ(top(), root<LoginController>());

        // The same gesture on the signup screen does not remove it, but presents a question from
        // it.
        root<LoginController>()->signup();
        clock->advance(400);
        QPointer<ViewController> signup = top();
        ASSERT_TRUE(OnboardingScreens::isScreen(signup, OnboardingScreens::signupStep1));
        closeByWindowSystem(window->presentationContainer(signup), gesture);
        settle();
        auto* question = qobject_cast<SystemAlert*>(top());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->presentingViewController(), signup.data());
        EXPECT_TRUE(
            question->tapButtonWithTitle(Language::textForFile("SignupStep1", "continueSignup")));
        settle();
        EXPECT_EQ(top(), signup.data());
        // Dismissed directly so the next gesture starts from the login screen alone.
        signup->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(OnboardingTest, LogoutFromTheMenuShowsTheLoginASecondLater) {
    // lastUser and lastUserSettings must be gone after logout, while lastUserEmail survives and
    // fills the login's field.
    UserDefaults& store = UserDefaults::standardUserDefaults();
    store.setObject(QByteArray("x"), "lastUser");
    store.setObject(QByteArray("x"), "lastUserSettings");
    store.setObject("marta@cafeaurora.com", "lastUserEmail");
    show(Storyboard::instantiate(OnboardingScreens::mainView));
    auto* main = root<SlidingViewController>();
    ASSERT_NE(main, nullptr);
    // A host's window in the same process, wrapped as an SDK charge from it does, takes nothing
    // of the application's.
    QWidget host;
    // The host window's root is recorded here and compared at the end: logout must not touch it.
    Window* hostWindow = Window::forWidget(&host);
    ViewController* hostRoot = hostWindow->rootViewController();
    auto* menu = qobject_cast<MainMenuController*>(main->underLeftViewController());
    ASSERT_NE(menu, nullptr);
    menu->outlet<QPushButton>("closeSession")->click();
    clock->advance(400);
    EXPECT_EQ(shownMessage(), Language::textForFile("Menu", "closeSessionAlert"));
    EXPECT_TRUE(tap(Language::textForFile("Menu", "closeSession")));
    // Steps 1 ms at a time, at most 1000 steps, until the logout screen is on top, so the timing
    // below counts from its appearance.
    for (int ms = 0; ms < 1000 && !qobject_cast<LogoutController*>(top()); ++ms)
        clock->advance(1);
    ASSERT_NE(qobject_cast<LogoutController*>(top()), nullptr);
    // At 998 ms the login is not yet root; 2 ms later, at 1000 ms, it is.
    clock->advance(998);
    EXPECT_EQ(root<LoginController>(), nullptr);
    clock->advance(2);
    auto* login = root<LoginController>();
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(store.hasKey("lastUser"));
    EXPECT_FALSE(store.hasKey("lastUserSettings"));
    EXPECT_EQ(login->outlet<TextField>("emailAddress")->text(), "marta@cafeaurora.com");
    // No sheet or alert is left presented over the new login.
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
    EXPECT_EQ(hostWindow->rootViewController(), hostRoot);
}

TEST_F(OnboardingTest, AScreenReplacedBeforeItsAnswerGetsNoLateReply) {
    // A slow answer to the screen's request; the root is swapped before it comes.
    const struct Case {
        const char* name;
        const char* path;
        std::function<void(ViewController*)> send;
        ScreenName screen;
    } cases[] = {
        {"login", "/developers/api/users/login.json",
         [](ViewController* screen) {
             screen->outlet<TextField>("emailAddress")->setText("marta@cafeaurora.com");
             screen->outlet<TextField>("password")->setText("Aurora2024");
             screen->outlet<QPushButton>("loginButtonSquared")->click();
         },
         OnboardingScreens::login},
        {"reset", "/developers/api/users/resetPassword.json",
         [](ViewController* screen) {
             screen->outlet<TextField>("emailAddress")->setText("marta@cafeaurora.com");
             screen->outlet<QPushButton>("sendButton")->click();
         },
         OnboardingScreens::forgotPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed so the last check shows that the late reply stored no user.
        UserDefaults::standardUserDefaults().removeObjectForKey("lastUser");
        show(Storyboard::instantiate(c.screen));
        QPointer<ViewController> screen = window->rootViewController();
        const int before = int(sandbox->requestsTo(c.path).size());
        // The 300 ms delay keeps the reply pending while the root is swapped.
        sandbox->scriptOnce("POST", c.path,
                            SandboxReply::json(QVariantMap{{"success", "NO"}}).withDelay(300));
        const ClientExchangeDone over(QString::fromLatin1(c.path));
        c.send(screen);
        // Waits until the request has reached the sandbox, so the swap happens between request and
        // reply.
        ASSERT_TRUE(waitFor([&] { return sandbox->requestsTo(c.path).size() > before; }));
        auto* replacement = new ViewController();
        LoginTransitionCoordinator().changeRootViewControllerAnimated(replacement);
        settle();
        EXPECT_TRUE(screen.isNull());
        // The late answer has reached the client (or went with its screen), and what it could
        // show has had its time.
        ASSERT_TRUE(waitFor([&] { return over(); }));
        // 35 steps of 20 ms run both events and the test clock for 700 ms, well past the 300 ms
        // delay, so anything the reply could show or change has had its chance.
        for (int ms = 0; ms < 700; ms += 20) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            clock->advance(20);
        }
        // The replacement is still root and nothing is presented over it: the discarded screen's
        // reply changed nothing.
        EXPECT_EQ(window->rootViewController(), replacement);
        EXPECT_TRUE(window->presentedViewControllers().isEmpty());
        EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey("lastUser"));
    }
}

} // namespace
