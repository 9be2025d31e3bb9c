#include "OnboardingFixture.h"

#include "catalog/InputTabBarViewController.h"
#include "catalog/ItemsAndCategoriesTabController.h"
#include "onboarding/LoginController.h"
#include "onboarding/LogoutController.h"
#include "onboarding/MainMenuController.h"
#include "onboarding/OnboardingScreens.h"
#include "payment/card_reading/DeviceController.h"
#include "payment/flow/ManualInputViewController.h"
#include "payment/flow/PaymentMethodCell.h"
#include "payment/flow/PickPaymentMethodController.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "reader/simulated/SimulatedReader.h"
#include "session/SessionTimer.h"
#include "settings/configuration/ConfigurationController.h"
#include "shop/BuyReader.h"
#include "support/PaymentMethodRows.h"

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
        ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
    }

    SlidingViewController* main() { return root<SlidingViewController>(); }
    MainMenuController* menu() {
        return main() ? qobject_cast<MainMenuController*>(main()->underLeftViewController())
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
    // Opens the menu over the screen and taps the row: the screen the row puts in the centre,
    // shown, with the menu closed over it.
    template <class T> T* goByMenu(ViewController* from, const char* row) {
        openMenu(from);
        tapRow(row);
        T* shown = centre<T>();
        EXPECT_NE(shown, nullptr) << row;
        if (!shown)
            return nullptr;
        EXPECT_TRUE(menuClosed()) << row;
        EXPECT_TRUE(shown->isVisible()) << row;
        return shown;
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

    auto* catalog = goByMenu<ItemsAndCategoriesTabController>(sale, "catalogRow");
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->navigationItem()->title(), "Productos");
    shoot("menu_catalog.png");

    auto* settings = goByMenu<ConfigurationController>(catalog, "settingsRow");
    ASSERT_NE(settings, nullptr);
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

    auto* newSale = goByMenu<InputTabBarViewController>(settings, "saleRow");
    ASSERT_NE(newSale, nullptr);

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

// The session ends while a screen of the menu stands in the centre, or the reader shop over it,
// or the card-reading screen of a card sale: the inactivity timer runs out, or the back end
// answers a request with 401. Whichever screen it is, the login screen takes the main view's
// place, tells the merchant, and no session is left.
enum class Expiry { Timer, Reply401 };
struct ExpiryCase {
    const char* name;
    const char* row; // the menu row whose screen is in front
    Expiry expiry;
    bool cardSale = false; // the card-reading screen of a card sale is in front
};
void PrintTo(const ExpiryCase& c, std::ostream* os) {
    *os << c.name;
}

class MainMenuExpiryTest : public MainMenuTest, public ::testing::WithParamInterface<ExpiryCase> {
protected:
    void SetUp() override {
        MainMenuTest::SetUp();
        reader = SimulatedReader::withDefaultReaders();
        Services::set<ReaderFactory>(reader);
        salesBefore = sandbox.state().sales().size();
    }
    void TearDown() override {
        // The timer lets go of the test's clock.
        User::instance().setSessionTimeout(0);
        SessionTimer::instance().resetTimer();
        MainMenuTest::TearDown();
        Services::set<ReaderFactory>(nullptr);
        reader.reset();
    }
    static SandboxReply expired() {
        return SandboxReply::json(
            QVariantMap{{"error", "unauthorized"},
                        {"response", QVariantMap{{"code", 401}, {"message", "Sesión expirada"}}}});
    }
    // The screen on top of the centre's navigation.
    ViewController* centreTop() {
        auto* navigation =
            main() ? qobject_cast<NavigationController*>(main()->topViewController()) : nullptr;
        return navigation ? navigation->topViewController() : nullptr;
    }
    // Types 45.00 on the keypad tab, "Cobrar", the card of a single plan: the card-reading
    // screen waits for the card.
    DeviceController* cardSaleToTheReader() {
        InputTabBarViewController* tabs = centre<InputTabBarViewController>();
        if (!tabs)
            return nullptr;
        tabs->tabButton(1)->click();
        step();
        auto* keypad = qobject_cast<ManualInputViewController*>(tabs->selectedViewController());
        if (!keypad)
            return nullptr;
        for (const char* key : {"4", "5", "0", "0"})
            keypad->outlet<QPushButton>(QStringLiteral("key") + key)->click();
        keypad->outlet<QPushButton>("processSaleButton")->click();
        PickPaymentMethodController* methods = nullptr;
        const bool listed = waitFor([&] {
            methods = qobject_cast<PickPaymentMethodController*>(centreTop());
            return paymentMethodRow(methods, QString::fromUtf8("Visa Crédito")) >= 0;
        });
        if (!listed)
            return nullptr;
        step();
        tapPaymentMethod(methods, QString::fromUtf8("Visa Crédito"));
        DeviceController* screen = nullptr;
        waitFor([&] {
            screen = qobject_cast<DeviceController*>(centreTop());
            return screen && screen->active() && screen->a19();
        });
        step();
        return screen;
    }

    std::shared_ptr<SimulatedReader> reader;
    qsizetype salesBefore = 0;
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
    if (c.cardSale)
        front = cardSaleToTheReader();
    ASSERT_NE(front, nullptr);
    ASSERT_TRUE(front->isVisible());

    if (c.expiry == Expiry::Timer) {
        clock->advance(300 * 1000);
    } else if (c.cardSale) {
        // The swiped card's sale registration.
        sandbox->scriptOnce("POST", "/developers/api/payments/savePayment.json", expired());
        reader->presentCardNamed(QStringLiteral("swipe"));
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
    // Nothing of a sale is left behind: none registered, none waiting for its status.
    EXPECT_TRUE(Sale::sharedSale().items().empty());
    EXPECT_EQ(sandbox.state().sales().size(), salesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, MainMenuExpiryTest,
    ::testing::Values(ExpiryCase{"SettingsTimer", "settingsRow", Expiry::Timer},
                      ExpiryCase{"SettingsReply401", "settingsRow", Expiry::Reply401},
                      ExpiryCase{"CatalogTimer", "catalogRow", Expiry::Timer},
                      ExpiryCase{"ShopReply401", "shopRow", Expiry::Reply401},
                      ExpiryCase{"CardReadingTimer", "saleRow", Expiry::Timer, true},
                      ExpiryCase{"CardSaleReply401", "saleRow", Expiry::Reply401, true}),
    [](const ::testing::TestParamInfo<ExpiryCase>& info) { return info.param.name; });

} // namespace
