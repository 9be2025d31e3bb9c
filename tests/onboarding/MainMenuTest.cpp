#include "OnboardingFixture.h"

#include "catalog/InputTabBarViewController.h"
#include "catalog/ItemsAndCategoriesTabController.h"
#include "onboarding/LoginController.h"
#include "onboarding/LogoutController.h"
#include "onboarding/MainMenuController.h"
#include "onboarding/OnboardingScreens.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TextField.h"
#include "session/SessionTimer.h"
#include "settings/configuration/ConfigurationController.h"
#include "shop/BuyReader.h"

#include <QAbstractButton>
#include <QPushButton>

using namespace onboardingtest;

namespace {

// The side menu of the application's main view, driven as the merchant does after logging in:
// the menu button of the screen in the centre, then a row of the menu.
class MainMenuTest : public OnboardingTest {
protected:
    void SetUp() override {
        OnboardingTest::SetUp();
        window->widget()->resize(Device::current().screenSize());
        show(Storyboard::instantiate(OnboardingScreens::login));
        auto* login = root<LoginController>();
        ASSERT_NE(login, nullptr);
        login->outlet<TextField>("emailAddress")->setText("marta@cafeaurora.com");
        login->outlet<TextField>("password")->setText("Aurora2024");
        login->outlet<QPushButton>("loginButtonSquared")->click();
        ASSERT_TRUE(waitFor([&] { return centre<InputTabBarViewController>() != nullptr; }));
        AccountSettings::instance().tutorialCancelled();
        step();
    }

    void step() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            clock->advance(ViewController::kTransitionMs);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    SlidingViewController* main() { return root<SlidingViewController>(); }
    MainMenuController* menu() {
        return main() ? qobject_cast<MainMenuController*>(main()->underLeftViewController())
                      : nullptr;
    }
    // The first screen of the centre's navigation, when it is a T.
    template <class T> T* centre() {
        auto* navigation =
            main() ? qobject_cast<NavigationController*>(main()->topViewController()) : nullptr;
        return navigation && !navigation->viewControllers().isEmpty()
                   ? qobject_cast<T*>(navigation->viewControllers().first())
                   : nullptr;
    }
    bool menuOpen() {
        return main()->currentTopViewPosition() == SlidingViewController::Position::AnchoredRight &&
               main()->topViewOffset() > 0 && menu()->view()->isVisible();
    }
    bool menuClosed() {
        return main()->currentTopViewPosition() == SlidingViewController::Position::Centered &&
               main()->topViewOffset() == 0;
    }
    QAbstractButton* barButton(ViewController* screen, const char* name) {
        NavigationController* navigation = screen->navigationController();
        return navigation ? navigation->navigationBar()->findChild<QAbstractButton*>(name)
                          : nullptr;
    }
    // The menu button of the screen in the centre.
    void openMenu(ViewController* screen) {
        QAbstractButton* button = barButton(screen, "menuButton");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        button->click();
        step();
        ASSERT_TRUE(menuOpen());
    }
    void shoot(const char* file) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->widget()->grab().toImage().save(screenshotPath(file))) << file;
    }
    void tapRow(const char* name) {
        auto* row = menu()->outlet<QPushButton>(name);
        ASSERT_NE(row, nullptr) << name;
        ASSERT_TRUE(row->isVisible()) << name;
        row->click();
        step();
    }
};

TEST_F(MainMenuTest, EachRowShowsItsScreenInTheCentreAndTheMenuLeadsBack) {
    // From the amount screen: the keypad tab of the sale-input tab bar.
    InputTabBarViewController* sale = centre<InputTabBarViewController>();
    sale->tabButton(1)->click();
    step();
    openMenu(sale);
    const std::pair<const char*, const char*> texts[] = {
        {"saleRow", "Realizar venta"},     {"catalogRow", "Editar catálogo"},
        {"settingsRow", "Configuración"},  {"shopRow", "Comprar lector"},
        {"closeSession", "Cerrar sesión"},
    };
    for (const auto& [name, text] : texts)
        EXPECT_EQ(menu()->outlet<QPushButton>(name)->text(), QString::fromUtf8(text)) << name;
    shoot("menu_open.png");

    // The row of the screen in the centre only closes the menu.
    tapRow("saleRow");
    EXPECT_TRUE(menuClosed());
    EXPECT_EQ(centre<InputTabBarViewController>(), sale);

    openMenu(sale);
    tapRow("catalogRow");
    auto* catalog = centre<ItemsAndCategoriesTabController>();
    ASSERT_NE(catalog, nullptr);
    EXPECT_TRUE(menuClosed());
    EXPECT_TRUE(catalog->isVisible());
    EXPECT_EQ(catalog->navigationItem()->title(), "Productos");
    shoot("menu_catalog.png");

    openMenu(catalog);
    tapRow("settingsRow");
    auto* settings = centre<ConfigurationController>();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(menuClosed());
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(settings->visibleRows().contains("logout"));
    // Nothing presents it, so there is nothing for a done button to close.
    EXPECT_EQ(barButton(settings, "doneButton"), nullptr);
    shoot("menu_settings.png");

    // The reader shop comes over the main view and its skip button brings the settings back.
    openMenu(settings);
    tapRow("shopRow");
    auto* shop = qobject_cast<NavigationController*>(top());
    ASSERT_NE(shop, nullptr);
    auto* offer = qobject_cast<BuyReader*>(shop->topViewController());
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->isVisible());
    EXPECT_FALSE(offer->fromSaleButton());
    EXPECT_TRUE(menuClosed());
    offer->outlet<QPushButton>("ommit")->click();
    step();
    EXPECT_EQ(top(), main());
    EXPECT_EQ(centre<ConfigurationController>(), settings);
    EXPECT_TRUE(settings->isVisible());

    openMenu(settings);
    tapRow("saleRow");
    auto* newSale = centre<InputTabBarViewController>();
    ASSERT_NE(newSale, nullptr);
    EXPECT_TRUE(menuClosed());
    EXPECT_TRUE(newSale->isVisible());

    // "Cerrar sesión" still logs out.
    openMenu(newSale);
    menu()->outlet<QPushButton>("closeSession")->click();
    step();
    EXPECT_EQ(shownMessage(), Language::textForFile("Menu", "closeSessionAlert"));
    EXPECT_TRUE(tap(Language::textForFile("Menu", "closeSession")));
    ASSERT_TRUE(waitFor([&] { return root<LoginController>() != nullptr; }));
}

TEST_F(MainMenuTest, TheSettingsLogoutRowInTheCentreGoesToTheLogin) {
    openMenu(centre<InputTabBarViewController>());
    tapRow("settingsRow");
    auto* settings = centre<ConfigurationController>();
    ASSERT_NE(settings, nullptr);
    settings->outlet<QPushButton>("logoutButton")->click();
    ASSERT_TRUE(waitFor([&] { return qobject_cast<LogoutController*>(top()) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return root<LoginController>() != nullptr; }));
    EXPECT_TRUE(User::instance().emailAddress().isEmpty());
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
}

// The session ends while a screen of the menu stands in the centre, or the reader shop over it:
// the inactivity timer runs out, or the back end answers a request with 401. Whichever screen it
// is, the login screen takes the main view's place, tells the merchant, and no session is left.
enum class Expiry { Timer, Reply401 };
struct ExpiryCase {
    const char* name;
    const char* row; // the menu row whose screen is in front
    Expiry expiry;
};
void PrintTo(const ExpiryCase& c, std::ostream* os) {
    *os << c.name;
}

class MainMenuExpiryTest : public MainMenuTest, public ::testing::WithParamInterface<ExpiryCase> {
protected:
    void TearDown() override {
        // The timer lets go of the test's clock.
        User::instance().setSessionTimeout(0);
        SessionTimer::instance().resetTimer();
        MainMenuTest::TearDown();
    }
    static SandboxReply expired() {
        return SandboxReply::json(
            QVariantMap{{"error", "unauthorized"},
                        {"response", QVariantMap{{"code", 401}, {"message", "Sesión expirada"}}}});
    }
};

TEST_P(MainMenuExpiryTest, TheLoginScreenFollowsWhicheverScreenIsInFront) {
    const ExpiryCase& c = GetParam();
    if (c.expiry == Expiry::Timer) {
        User::instance().setSessionTimeout(300);
        SessionTimer::instance().resetTimer();
    }
    openMenu(centre<InputTabBarViewController>());
    tapRow(c.row);
    ViewController* front = top() == main() ? centre<ViewController>() : top();
    ASSERT_NE(front, nullptr);
    ASSERT_TRUE(front->isVisible());

    if (c.expiry == Expiry::Timer) {
        clock->advance(300 * 1000);
    } else if (auto* settings = centre<ConfigurationController>(); settings && top() == main()) {
        sandbox->scriptOnce("POST", "/developers/api/users/resetPassword.json", expired());
        settings->outlet<QPushButton>("changePasswordButton")->click();
    } else {
        // The reader shop's catalogue asks the back end.
        sandbox->scriptOnce("POST", "/developers/api/sell/getFrontData.json", expired());
        auto* shop = qobject_cast<NavigationController*>(top());
        ASSERT_NE(shop, nullptr);
        shop->topViewController()->view()->findChild<QPushButton*>("buyNow")->click();
    }

    ASSERT_TRUE(waitFor([&] { return root<LoginController>() != nullptr; }));
    step();
    EXPECT_FALSE(User::instance().isLoggedIn());
    EXPECT_TRUE(User::instance().token().isEmpty());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey("lastUser"));
    EXPECT_EQ(shownMessage(), Language::textForFile("GlobalTexts", "sessionExpired"));
    EXPECT_EQ(window->presentedViewControllers().size(), 1); // the notice alone
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MainMenuExpiryTest,
    ::testing::Values(ExpiryCase{"SettingsTimer", "settingsRow", Expiry::Timer},
                      ExpiryCase{"SettingsReply401", "settingsRow", Expiry::Reply401},
                      ExpiryCase{"CatalogTimer", "catalogRow", Expiry::Timer},
                      ExpiryCase{"ShopReply401", "shopRow", Expiry::Reply401}),
    [](const ::testing::TestParamInfo<ExpiryCase>& info) { return info.param.name; });

} // namespace
