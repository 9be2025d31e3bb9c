/*
 * Checks the chrome that MainNavigationController and SplitViewController give their screens:
 * status bar style, delegate callbacks, orientations and size classes. TypedScreen stands in for a
 * screen that names a navigation type, may set the bar colours itself and has its own status bar
 * style, and it counts how often it is consulted. ChromeFixture puts a plain root controller in a
 * key window and sets the status bar style to 0 before each test, so presented controllers have
 * something to appear over. Device idiom and system version are global, so each test that changes
 * them sets them back before it ends.
 */
#include "platform/ui/Window.h"
#include "support/Printers.h"
#include "ui_kit/AlertController.h"
#include "ui_kit/MainNavigationController.h"
#include "ui_kit/SplitViewController.h"
#include "ui_kit/ViewControllerNavigationSpecifier.h"

#include <gtest/gtest.h>

namespace {

// A screen whose answers are fixed at construction, so each test picks which of its type,
// self-styling and own style should decide the bar.
class TypedScreen : public ViewController, public ViewControllerNavigationSpecifier {
public:
    TypedScreen(std::optional<int> type, bool stylesItself = false, int ownStyle = 0)
        : type_(type)
        , stylesItself_(stylesItself)
        , ownStyle_(ownStyle) {}
    std::optional<int> preferredNavigationType() const override {
        // Counted so a test can prove that a screen which sets its own colours is never asked for
        // its type; mutable because this method is const.
        ++asked;
        return type_;
    }
    // Returns whether the screen took over the bar colours, and only in that case is the call
    // counted in styled.
    bool setNavigationColors() override {
        if (stylesItself_)
            ++styled;
        return stylesItself_;
    }
    int preferredStatusBarStyle() const override { return ownStyle_; }
    mutable int asked = 0;
    int styled = 0;

private:
    std::optional<int> type_;
    bool stylesItself_;
    int ownStyle_;
};

// Records the order of the show callbacks so the test can check they reach a delegate set from
// outside.
class OuterDelegate : public NavigationControllerDelegate {
public:
    void navigationControllerWillShowViewController(NavigationController*, ViewController*,
                                                    bool) override {
        calls << "willShow";
    }
    void navigationControllerDidShowViewController(NavigationController*, ViewController*,
                                                   bool) override {
        calls << "didShow";
    }
    QStringList calls;
};

struct ChromeFixture : ::testing::Test {
    void SetUp() override {
        window.setRootViewController(new ViewController());
        window.makeKeyAndVisible();
        // Every test starts from style 0, so any other value the expectations see was set by the
        // navigation controller.
        Application::setStatusBarStyle(0);
    }
    Window window;
};

} // namespace

TEST_F(ChromeFixture, StatusBarFollowsTheTopScreenAndOuterDelegateGetsCallbacks) {
    auto* nav = new MainNavigationController(new TypedScreen(0));
    OuterDelegate outer;
    nav->setDelegate(&outer); // before the view loads: kept for the manager
    window.rootViewController()->presentViewController(nav, false);
    ASSERT_NE(nav->navTransition(), nullptr);
    // Once presented, the controller's delegate slot holds its transition manager, yet outer still
    // gets the show callbacks checked below, so the manager passes them on to the delegate set
    // earlier.
    EXPECT_EQ(nav->delegate(), nav->navTransition());
    EXPECT_EQ(Application::statusBarStyle(), 3); // dark content on current systems

    auto* selfStyled = new TypedScreen(2, true);
    nav->pushViewController(selfStyled, false);
    EXPECT_EQ(selfStyled->styled, 1); // as it is shown (a push restyles only along its animation)
    // Zero, because a screen that sets its own colours is not asked for its navigation type.
    EXPECT_EQ(selfStyled->asked, 0);
    // One willShow and one didShow for the single non-animated push; none from the root controller
    // that was already shown.
    EXPECT_EQ(outer.calls, QStringList({"willShow", "didShow"}));

    auto* light = new TypedScreen(1, false, 1);
    nav->pushViewController(light, false);
    EXPECT_EQ(Application::statusBarStyle(), 1); // its own style wins over its type

    // Under the older version, popping back to the type-0 root gives style 0 rather than the 3
    // seen at first; 13.0 is set back afterwards so later tests run under it.
    Device::current().setSystemVersion("12.0");
    nav->popToRootViewControllerAnimated(false);
    EXPECT_EQ(Application::statusBarStyle(), 0);
    Device::current().setSystemVersion("13.0");
}

TEST_F(ChromeFixture, AnAlertTakesTheStyleOfTheScreenBelowIt) {
    auto* top = new TypedScreen(std::nullopt, false, 1);
    auto* nav = new MainNavigationController(top);
    window.rootViewController()->presentViewController(nav, false);
    AlertController* box = AlertController::alertControllerWithTitle("T", "M");
    nav->presentViewController(box, false);
    // An alert presented over the navigation controller reports the style of the screen beneath
    // it, here TypedScreen's own 1, while an alert that was never presented has no screen beneath
    // it and gets 0.
    EXPECT_EQ(nav->navTransition()->preferredStatusBarStyleForViewController(box), 1);
    std::unique_ptr<AlertController> alone(AlertController::alertControllerWithTitle("T", "M"));
    EXPECT_EQ(nav->navTransition()->preferredStatusBarStyleForViewController(alone.get()), 0);
}

TEST(NavigationChrome, PhonesStayPortraitPadsTurn) {
    MainNavigationController nav;
    EXPECT_EQ(nav.supportedInterfaceOrientations(), 2);
    // The expected values are those the controller returns for each idiom; the idiom is set back
    // to Phone so later tests start from it.
    Device::current().setIdiom(Device::Idiom::Pad);
    EXPECT_EQ(nav.supportedInterfaceOrientations(), 30);
    Device::current().setIdiom(Device::Idiom::Phone);
    EXPECT_TRUE(nav.shouldAutorotate());
}

TEST(NavigationSplitView, ColumnsAreToldTheirOwnSizeClass) {
    // The split view lives in an inner scope so it is destroyed while the idiom is still Pad.
    Device::current().setIdiom(Device::Idiom::Pad);
    {
        SplitViewController split;
        auto* master = new ViewController();
        auto* detail = new ViewController();
        split.setViewControllers({new NavigationController(master), detail});
        split.view()->resize(1024, 768);
        split.layoutIfNeeded();
        EXPECT_EQ(split.preferredDisplayMode(), SplitViewController::AllVisible);
        EXPECT_EQ(split.masterController(), master);
        EXPECT_EQ(split.detailController(), detail);
        // On a Pad the master column and the detail column are told different horizontal size
        // classes.
        EXPECT_EQ(master->traitCollection().horizontalSizeClass, 1);
        EXPECT_EQ(detail->traitCollection().horizontalSizeClass, 2);

        // Each case gives a detail width and the horizontal class it must get: 450 keeps class 2,
        // and half a point less drops it to 1.
        struct Case {
            double width;
            int sizeClass;
        } cases[] = {{450, 2}, {449.5, 1}};
        // The detail starts with an override whose vertical class is 1, so each case can check
        // that a width change rewrites only the horizontal class.
        split.setOverrideTraitCollection(TraitCollection{0, 1}, detail);
        for (const Case& c : cases) {
            split.changeTraitsOnViewControllerBasedOnWidth(detail, c.width);
            EXPECT_EQ(
                split.overrideTraitCollectionForChildViewController(detail)->horizontalSizeClass,
                c.sizeClass);
            EXPECT_EQ(
                split.overrideTraitCollectionForChildViewController(detail)->verticalSizeClass, 1);
        }
    }
    Device::current().setIdiom(Device::Idiom::Phone);
    SplitViewController phone;
    // A QPointer follows the detail controller, which on a phone does not end up among the split
    // view's children.
    QPointer<ViewController> detail = new ViewController();
    auto* master = new ViewController();
    phone.setViewControllers({master, detail});
    phone.view()->resize(375, 667);
    phone.layoutIfNeeded();
    // On a Phone only the master stays a child, and it is given no override trait collection.
    EXPECT_EQ(phone.childViewControllers(), QList<ViewController*>({master}));
    EXPECT_FALSE(phone.overrideTraitCollectionForChildViewController(master).has_value());
}
