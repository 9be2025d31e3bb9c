/*
 * Tests for the onboarding setup screen: what done sends, how 401 and 403 refusals are handled
 * before any session exists, where the help buttons sit for each language, the configuration
 * icon's theme colour, the two-page help card paged by key presses, and where an accepted setup
 * leads, depending on the screens presented below it. SetupTest shows the screen from its
 * storyboard as the window's root and sends key presses to its help container. SetupChainTest
 * first builds a chain of presented screens, then accepts the setup with a user id and token in
 * place.
 */
#include "OnboardingFixture.h"

#include "onboarding/OnboardingScreens.h"
#include "onboarding/SetupController.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/View.h"
#include "session/CacheHelper.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace onboardingtest;

namespace {

class SetupTest : public OnboardingTest {
protected:
    // Puts back the language source that a test set through setApplicationLanguageSource before
    // the base fixture tears down, so no later test reads its language.
    void TearDown() override {
        Language::setApplicationLanguageSource({});
        OnboardingTest::TearDown();
    }
    // Builds the setup screen from the storyboard, shows it, and returns the window's root cast to
    // SetupController.
    SetupController* showSetup() {
        show(Storyboard::instantiate(OnboardingScreens::setup));
        return root<SetupController>();
    }
    // sendEvent delivers the press synchronously, so any page slide it starts has begun before
    // this returns.
    void press(SetupController* setup, Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(setup->moreInfoContainer(), &event);
    }
};

// Only two of the four switches are turned on, so the request must still carry all four, with the
// untouched ones as "0".
TEST_F(SetupTest, DoneSendsTheFourSwitches) {
    User::instance().setUserId("17");
    User::instance().setToken(sandbox.merchantToken());
    SetupController* setup = showSetup();
    setup->outlet<QCheckBox>("clientsSwitch")->setChecked(true);
    setup->outlet<QCheckBox>("tipsSwitch")->setChecked(true);
    setup->outlet<QPushButton>("doneButton")->click();
    // Polls until the sandbox has recorded the setup request; the first recorded one is the one
    // inspected.
    ASSERT_TRUE(waitFor([&] {
        return !sandbox->requestsTo("/developers/api/settings/initialSetup.json").isEmpty();
    }));
    const SandboxRequest sent =
        sandbox->requestsTo("/developers/api/settings/initialSetup.json").first();
    EXPECT_EQ(sent.field("buyersOn"), "1");
    EXPECT_EQ(sent.field("catalogOn"), "0");
    EXPECT_EQ(sent.field("tipsOn"), "1");
    EXPECT_EQ(sent.field("subusersOn"), "0");
}

// Before any session is open, a refusal coded 401 or 403 is the screen's own answer: the
// connection message; the overlay goes and the next tap on done that the back end accepts ends
// the setup.
TEST_F(SetupTest, RefusalsCodedAsAnExpiredSessionAreTheScreensOwnAnswer) {
    // One expired-session style refusal of each code: a 401, and a 403 coded as an invalid API
    // key.
    const SandboxReply refusals[] = {
        SandboxReply::unauthorized(),
        SandboxReply::failure(403, "Invalid API key", "INVALID_API_KEY", 403),
    };
    for (const SandboxReply& refusal : refusals) {
        SCOPED_TRACE(refusal.status);
        User::instance().setUserId("17");
        User::instance().setToken(sandbox.merchantToken());
        QPointer<SetupController> setup = showSetup();
        ASSERT_TRUE(setup);
        // scriptOnce answers only the next request, so the second tap on done gets the sandbox's
        // normal, accepting answer.
        sandbox->scriptOnce("POST", "/developers/api/settings/initialSetup.json", refusal);
        setup->outlet<QPushButton>("doneButton")->click();
        ASSERT_TRUE(waitFor([&] { return !shownMessage().isEmpty(); }));
        EXPECT_EQ(shownMessage(), Language::textForFile("GlobalTexts", "connError"));
        EXPECT_TRUE(tap("OK"));
        settle();
        EXPECT_FALSE(setup->isDisplayingActivityIndicator());
        // The refusal must not mark the session as expired in the cache, since no session is open
        // yet.
        EXPECT_FALSE(CacheHelper().isSessionExpired());

        setup->outlet<QPushButton>("doneButton")->click();
        ASSERT_TRUE(waitFor([&] { return root<SetupController>() == nullptr; }));
        // Two requests: the refused one and the accepted one.
        EXPECT_EQ(sandbox->requestsTo("/developers/api/settings/initialSetup.json").size(), 2);
        settle();
        // Clearing the recorded requests and resetting the session lets the next refusal count
        // again from zero with a fresh user.
        sandbox->clearRequests();
        resetSession();
    }
}

TEST_F(SetupTest, MoreInfoButtonsStandWhereTheLanguageSays) {
    struct Case {
        QString language;
        // Expected frames of the tips button: in Spanish it sits at x 175 with width 125; in
        // English it sits at x 105 with width 90, one point lower.
        QRect tips;
    } cases[] = {{"es", QRect(175, 70, 125, 30)}, {"en", QRect(105, 71, 90, 30)}};
    for (const Case& c : cases) {
        const QString language = c.language;
        // The lambda captures the language by value, because the source is read after this loop
        // iteration ends.
        Language::setApplicationLanguageSource([language] { return language; });
        SetupController* setup = showSetup();
        EXPECT_EQ(View::frame(setup->outlet<QPushButton>("tipsButton")), c.tips)
            << c.language.toStdString();
    }
}

// The configuration icon stands over the header in the theme colour, whichever the host sets.
TEST_F(SetupTest, TheConfigurationIconTakesTheThemeColour) {
    // Saves the current main colour and restores it when the scope exits, including when an
    // assertion returns early.
    struct ThemeBack {
        std::optional<QColor> before = VersionDispatch::mainColor();
        ~ThemeBack() { VersionDispatch::setMainColor(before); }
    } themeBack;
    for (const QColor& theme : {QColor(0, 65, 101), QColor(200, 30, 90)}) {
        SCOPED_TRACE(theme.name().toStdString());
        VersionDispatch::setMainColor(theme);
        SetupController* setup = showSetup();
        // Lets layout and painting run before the geometry is read and the icon is grabbed.
        QCoreApplication::processEvents();
        auto* icon = setup->outlet<QLabel>("configurationIcon");
        ASSERT_NE(icon, nullptr);
        ASSERT_TRUE(icon->isVisible());
        // The icon's bottom edge must lie strictly above the header's top edge.
        EXPECT_LT(icon->geometry().bottom(),
                  setup->outlet<QLabel>("headerLabel")->geometry().top());
        const QImage shown = icon->grab().toImage();
        int inTheme = 0;
        // Counts only pixels exactly equal to the theme colour, so anti-aliased edges do not count
        // toward the third.
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                inTheme += shown.pixelColor(x, y) == theme;
        // Most of the cog: more than a third of its square.
        EXPECT_GT(inTheme, shown.width() * shown.height() / 3);
    }
}

TEST_F(SetupTest, TwoPageHelpPagesBySwipesAndKeys) {
    // A fixed 320×667 screen makes the card's frame deterministic: 10-point margins leave 320 − 20
    // = 300 by 667 − 20 = 647.
    Device::current().setScreenSize(QSize(320, 667));
    SetupController* setup = showSetup();
    setup->outlet<QPushButton>("tipsButton")->click();
    ASSERT_NE(setup->moreInfoContainer(), nullptr);
    // Swipes do nothing while the card slides in.
    press(setup, Qt::Key_Right);
    EXPECT_EQ(setup->helpDicPage(), 0);
    // 800 ms lets the card finish sliding in, after which key presses turn pages.
    clock->advance(800);
    ASSERT_TRUE(setup->moreInfoDisplayed());
    QWidget* card = View::viewWithTag(setup->moreInfoContainer(), 1000);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(View::frame(card), QRect(10, 10, 300, 647));
    // Markers tagged 101 and 102 stand 20 points apart, and there is no 103, which matches the two
    // pages.
    EXPECT_EQ(View::frame(View::viewWithTag(card, 101)).x(), 136);
    EXPECT_EQ(View::frame(View::viewWithTag(card, 102)).x(), 156);
    EXPECT_EQ(View::viewWithTag(card, 103), nullptr);
    press(setup, Qt::Key_Left); // a right swipe on the first page
    EXPECT_EQ(setup->helpDicPage(), 0);
    press(setup, Qt::Key_Right);
    // 500 ms lets the slide to the second page finish before the page index is read.
    clock->advance(500);
    EXPECT_EQ(setup->helpDicPage(), 1);
    press(setup, Qt::Key_Right); // past the last page
    EXPECT_EQ(setup->helpDicPage(), 1);
    card->findChild<QPushButton*>("closeMoreInfo")->click();
    clock->advance(300);
    // Flushes deferred deletions so the closed container is actually destroyed and its accessor
    // returns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(setup->moreInfoContainer(), nullptr);
    EXPECT_FALSE(setup->moreInfoDisplayed());
}

TEST_F(SetupTest, TurningBackMidSlideSendsThePageBackFromWhereItStands) {
    Device::current().setScreenSize(QSize(320, 667));
    SetupController* setup = showSetup();
    setup->outlet<QPushButton>("tipsButton")->click();
    clock->advance(800);
    QWidget* card = View::viewWithTag(setup->moreInfoContainer(), 1000);
    ASSERT_NE(card, nullptr);
    press(setup, Qt::Key_Right);
    clock->advance(250);
    // Tag 10 is the second page; the QPointer becomes null once that page is deleted.
    QPointer<QWidget> second = View::viewWithTag(card, 10);
    ASSERT_TRUE(second);
    const int halfway = second->x();
    // Past 10, the page's resting x, so the slide is partway through when it turns back.
    EXPECT_GT(halfway, 10);
    press(setup, Qt::Key_Left);
    // It leaves to the right from where it stood, never jumping back first.
    int before = halfway;
    // Over four 100 ms steps, x may only stay the same or grow as the page leaves to the right.
    for (int step = 0; step < 4; ++step) {
        EXPECT_GE(second->x(), before) << step;
        before = second->x();
        clock->advance(100);
    }
    // Another 200 ms, 600 ms in all after the turn, ends the slide so the second page can be
    // deleted.
    clock->advance(200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_EQ(setup->helpDicPage(), 0);
    // Only the first page remains, resting at x 10.
    const QList<QWidget*> pages = card->findChildren<QWidget*>("helpPage");
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first()->x(), 10);
}

// Screens presented one over the other from the root, the setup on top.
class SetupChainTest : public SetupTest {
protected:
    // Shows root, presents `between` plain screens named step1, step2 and so on, each over the
    // previous one, then the setup on top; 400 ms lets the presentations finish.
    SetupController* presentChain(ViewController* root, int between) {
        show(root);
        ViewController* top = root;
        for (int i = 0; i < between; ++i) {
            auto* next = new ViewController();
            next->setObjectName(QStringLiteral("step%1").arg(i + 1));
            top->presentViewController(next, false);
            top = next;
        }
        auto* setup =
            qobject_cast<SetupController*>(Storyboard::instantiate(OnboardingScreens::setup));
        top->presentViewController(setup, false);
        clock->advance(400);
        return setup;
    }
    // Taps done as user 17, then waits until the setup is destroyed or its activity indicator is
    // gone.
    void accept(QPointer<SetupController> setup) {
        User::instance().setUserId("17");
        User::instance().setToken(sandbox.merchantToken());
        setup->outlet<QPushButton>("doneButton")->click();
        ASSERT_TRUE(waitFor([&] { return !setup || !setup->isDisplayingActivityIndicator(); }));
        settle();
    }
};

TEST_F(SetupChainTest, AcceptedSetupBringsTheSplashBackToCheckTheSessionAgain) {
    int checks = 0;
    // Counts validation starts instead of running them, so the splash's new session check can be
    // observed.
    SplashScreenController::setValidationStarter([&checks](LoginHelper*) { ++checks; });
    QPointer<SetupController> setup =
        presentChain(Storyboard::instantiate(OnboardingScreens::splash), 4);
    ASSERT_TRUE(setup);
    const int before = checks;
    accept(setup);
    EXPECT_NE(root<SplashScreenController>(), nullptr);
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
    // Exactly one new session check follows the accepted setup.
    EXPECT_EQ(checks, before + 1);
}

TEST_F(SetupChainTest, WithoutASplashBelowTheMerchantGoesToTheMainView) {
    // The activation path: login, activation, steps 2 and 3, completed, setup.
    QPointer<SetupController> setup =
        presentChain(Storyboard::instantiate(OnboardingScreens::login), 4);
    accept(setup);
    // The setup is destroyed and the sliding main view becomes the root.
    EXPECT_TRUE(setup.isNull());
    EXPECT_NE(root<SlidingViewController>(), nullptr);
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
}

// A navigation controller with a pushed screen is presented over a plain root, then three screens
// and the setup go over it. Accepting dismisses everything above the navigation controller and
// pops it back to its first screen.
TEST_F(SetupChainTest, ANavigationControllerFourScreensDownGoesBackToItsRoot) {
    auto* first = new ViewController();
    auto* navigation = new NavigationController(first);
    auto* pushed = new ViewController();
    navigation->pushViewController(pushed, false);
    show(new ViewController());
    window->rootViewController()->presentViewController(navigation, false);
    ViewController* top = navigation;
    for (int i = 0; i < 3; ++i) {
        auto* next = new ViewController();
        top->presentViewController(next, false);
        top = next;
    }
    QPointer<SetupController> setup =
        qobject_cast<SetupController*>(Storyboard::instantiate(OnboardingScreens::setup));
    top->presentViewController(setup, false);
    clock->advance(400);
    accept(setup);
    // The navigation controller is the only screen still presented from the window.
    EXPECT_EQ(window->presentedViewControllers(), QList<ViewController*>{navigation});
    EXPECT_EQ(navigation->viewControllers(), QList<ViewController*>{first});
}

} // namespace
