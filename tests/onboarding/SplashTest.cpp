/*
 * Drives the splash screen's session check through the fixture's fake clock. startSplash installs
 * a validation starter that only keeps the LoginHelper, so nothing answers the check until the
 * test calls answerAt. start must be set from clock->now() before startSplash, because answerAt
 * and advanceTo measure time from it. The tests cover no session, a valid session, a host's later
 * check, a virtual account, a forced update, and image constraints that follow the view height.
 */
#include "OnboardingFixture.h"

#include "login/LoginHelper.h"
#include "onboarding/LoginController.h"
#include "onboarding/OnboardingScreens.h"
#include "platform/ui/SlidingViewController.h"
#include "session/Session.h"

using namespace onboardingtest;

namespace {

class SplashTest : public OnboardingTest {
protected:
    // Starts the splash; its session check waits for the test to answer it.
    SplashScreenController* startSplash() {
        // The starter only stores the helper; helper stays null until the splash starts its check.
        SplashScreenController::setValidationStarter([this](LoginHelper* h) { helper = h; });
        window->setRootViewController(
            Storyboard::instantiateInitial(OnboardingScreens::loginStoryboard));
        return root<SplashScreenController>();
    }
    // At the given time since the splash appeared, the check answers.
    void answerAt(int ms, const QVariantMap& answer) {
        // Moves the clock by the target time minus the time already passed since start, e.g. start
        // 0 and now 250 with answerAt(1000) advances 750, then answers.
        clock->advance(ms - int(clock->now() - start));
        helper->handleTokenValidationAnswer(answer);
    }
    void advanceTo(int ms) { clock->advance(ms - int(clock->now() - start)); }

    LoginHelper* helper = nullptr;
    qint64 start = 0;
};

// The login screen appears at the later of the answer and 1500 ms: an answer at 1000 shows it at
// 1500, and one at 2500 shows it at once. Each case checks one millisecond earlier that the splash
// is still the root.
TEST_F(SplashTest, NoValidSessionShowsTheLoginScreenNeverBeforeTheTimer) {
    struct Case {
        int answeredAt;
        int shownAt;
    } cases[] = {{1000, 1500}, {2500, 2500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answeredAt);
        start = clock->now();
        ASSERT_NE(startSplash(), nullptr);
        ASSERT_NE(helper, nullptr);
        advanceTo(c.answeredAt - 1);
        EXPECT_NE(root<SplashScreenController>(), nullptr);
        answerAt(c.answeredAt, {{"error", "invalid"}});
        if (c.shownAt > c.answeredAt) {
            advanceTo(c.shownAt - 1);
            EXPECT_NE(root<SplashScreenController>(), nullptr);
        }
        advanceTo(c.shownAt);
        EXPECT_NE(root<LoginController>(), nullptr);
        settle();
    }
}

// With the catalog delayed 200 ms and the answer at 100, the main view shows at 300, well before
// 1500, and not at 299; the last user is stored.
TEST_F(SplashTest, ValidSessionWaitsForTheCatalogOnly) {
    catalog->delayMs = 200;
    start = clock->now();
    startSplash();
    answerAt(100, {{"success", "OK"}, {"userId", 17}, {"token", "t"}, {"digitalAccountId", ""}});
    advanceTo(299);
    EXPECT_NE(root<SplashScreenController>(), nullptr);
    advanceTo(300);
    auto* main = root<SlidingViewController>();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->storyboardIdentifier(), QString(OnboardingScreens::mainView.identifier));
    EXPECT_TRUE(UserDefaults::standardUserDefaults().hasKey("lastUser"));
}

// A host's session check answered after the splash's own: of the same merchant, it goes on in
// the session the splash opened, and the splash goes on to the main view; of another merchant,
// it ends that session by its road, and the login screen takes the splash's place with the
// expiry notice. Neither leaves the splash waiting.
TEST_F(SplashTest, AHostsCheckAnsweredAfterTheSplashsOwnLeavesTheSplash) {
    const QVariantMap stored{
        {"success", "OK"}, {"userId", 17}, {"token", "t"}, {"digitalAccountId", ""}};
    for (const bool sameMerchant : {false, true}) {
        SCOPED_TRACE(sameMerchant ? "the same merchant" : "another merchant");
        catalog->delayMs = 200;
        start = clock->now();
        ASSERT_NE(startSplash(), nullptr);
        answerAt(100, stored);
        // The session the splash opened from its answer, compared below with the one the host's
        // check leaves.
        const std::shared_ptr<Session> splashSession = Session::openSession();
        ASSERT_NE(splashSession, nullptr);
        // The host's own check, answered now.
        QVariantMap hostAnswer = stored;
        if (!sameMerchant) {
            // Another userId and token make the host's answer belong to another merchant.
            hostAnswer.insert("userId", 18);
            hostAnswer.insert("token", "u");
        }
        // A separate helper handles the host's check, apart from the splash's own.
        LoginHelper().handleTokenValidationAnswer(hostAnswer);
        if (sameMerchant) {
            EXPECT_EQ(Session::openSession(), splashSession);
            ASSERT_TRUE(waitFor([&] { return root<SlidingViewController>() != nullptr; }));
            EXPECT_EQ(User::instance().userId(), "17");
        } else {
            EXPECT_NE(splashSession->state(), Session::State::Open);
            ASSERT_TRUE(waitFor([&] { return root<LoginController>() != nullptr; }));
            ASSERT_TRUE(waitFor([&] {
                return shownMessage() == Language::textForFile("GlobalTexts", "sessionExpired");
            }));
            EXPECT_TRUE(tap("OK"));
            // The host's session is the host's own, and ends by its own end.
            EXPECT_EQ(User::instance().userId(), "18");
            // Ending the host's session by logout leaves no open session for the next case.
            Session::endOpen(SessionEnd::Logout);
        }
        settle();
    }
}

// A non-empty digitalAccountId makes the main view open on the virtualAccount scene.
TEST_F(SplashTest, VirtualAccountPicksItsScene) {
    start = clock->now();
    startSplash();
    answerAt(100,
             {{"success", "OK"}, {"userId", 17}, {"token", "t"}, {"digitalAccountId", "DA-9"}});
    ASSERT_TRUE(waitFor([&] { return root<SlidingViewController>() != nullptr; }));
    EXPECT_EQ(root<SlidingViewController>()->storyboardIdentifier(),
              QString(OnboardingScreens::virtualAccount.identifier));
}

// An answer demanding a newer minimum version keeps the splash under its update message even at
// 5000 ms; tapping update opens the store link once, and the splash remains.
TEST_F(SplashTest, ForcedUpdateLeavesTheSplashUnderItsAlert) {
    start = clock->now();
    startSplash();
    answerAt(100, {{"success", "OK"},
                   {"minSDKVersion", "99.0"},
                   {"updateMessage", "Actualizá"},
                   {"urlAppStoreIOS", "https://store.example.com/app"}});
    advanceTo(5000);
    EXPECT_NE(root<SplashScreenController>(), nullptr);
    EXPECT_EQ(shownMessage(), "Actualizá");
    EXPECT_TRUE(tap(Language::textForFile("GlobalTexts", "update")));
    clock->advance(400);
    EXPECT_EQ(opener->opened, QStringList{"https://store.example.com/app"});
    EXPECT_NE(root<SplashScreenController>(), nullptr);
}

// Built alone and deleted at the end; at a height of 800 the constraints are 48 and 19.2, which
// are 6% and 2.4% of the height.
TEST_F(SplashTest, ImageConstraintsFollowTheViewHeight) {
    auto* splash = new SplashScreenController();
    splash->view()->resize(320, 800);
    splash->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(splash->imagesContainerVerticalConstraint(), 48);
    EXPECT_DOUBLE_EQ(splash->imagesPaddingConstraint(), 19.2);
    delete splash;
}

} // namespace
