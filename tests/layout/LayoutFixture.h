#pragma once

#include "login/LoginHelper.h"
#include "model/Catalog.h"
#include "model/CatalogSource.h"
#include "model/Item.h"
#include "model/LocationProvider.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "model/values/Currency.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "reader/service/ReaderFactory.h"
#include "reader/simulated/SimulatedReader.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "shop/payment/BuyReaderTermsController.h"
#include "support/ClockTestSupport.h"
#include "support/LayoutCheck.h"
#include "support/NoLocation.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"
#include "ui_kit/MainNavigationController.h"
#include "ui_kit/SplitViewController.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace layouttest {

// The sizes every screen is laid out at.
struct ScreenSize {
    const char* name;
    Device::Idiom idiom;
    QSize size;
};
inline const ScreenSize kPhoneSmall{"phone", Device::Idiom::Phone, QSize(320, 568)};
inline const ScreenSize kPhone{"phone", Device::Idiom::Phone, QSize(375, 667)};
inline const ScreenSize kPad{"pad", Device::Idiom::Pad, QSize(1024, 768)};

// A catalog of a few products in two categories, answered at once.
class FixtureCatalog : public CatalogSource {
public:
    void fetchCategories(const QString&, const QString&, Completion completion) override {
        const QVariantList categories{
            QVariantMap{
                {"categoryId", 1}, {"categoryName", "Bebidas calientes"}, {"productsQuantity", 1}},
            QVariantMap{
                {"categoryId", 2}, {"categoryName", "Pastelería"}, {"productsQuantity", 2}}};
        completion(answer(categories));
    }
    void fetchProducts(const QString&, const QString&, Completion completion) override {
        const QVariantList products{
            QVariantMap{{"productId", 11},
                        {"productName", "Café con leche grande"},
                        {"productPrice", 3.5},
                        {"categoryId", 1}},
            QVariantMap{{"productId", 12},
                        {"productName", "Medialuna"},
                        {"productPrice", 1.2},
                        {"categoryId", 2}},
            QVariantMap{{"productId", 13},
                        {"productName", "Torta de chocolate y dulce de leche"},
                        {"productPrice", 24.0},
                        {"categoryId", 2}}};
        completion(answer(products));
    }

private:
    static QByteArray answer(const QVariantList& data) {
        return QJsonDocument::fromVariant(QVariantMap{{"success", "OK"}, {"data", data}}).toJson();
    }
};

// Told when the session check ends.
class SessionWaiter : public LoginHelperDelegate {
public:
    void loginHelperDidFinishLogin(LoginHelper*) override { finished = loggedIn = true; }
    void loginHelperShouldDisplayLoginUI(LoginHelper*) override { finished = true; }
    bool finished = false;
    bool loggedIn = false;
};

// What every screen is shown with, made once for the program: the sandbox back end with its
// merchant logged in and the account settings it answers, the simulated reader, a catalog,
// a sale of a few lines, tutorials done, and the manual clock.
struct LayoutWorld {
    ScopedManualClock clock;
    TemporaryDefaults defaults;
    SandboxFixture sandbox;
    std::shared_ptr<SimulatedReader> reader = SimulatedReader::withDefaultReaders();
    bool loggedIn = false;

    LayoutWorld() {
        Services::set<LocationProviderFactory>(std::make_shared<NoLocationFactory>());
        Services::set<CatalogSource>(std::make_shared<FixtureCatalog>());
        Services::set<ReaderFactory>(reader);
        // The shop's terms page from the sandbox, not from a host name.
        BuyReaderTermsController::setTermsAddress(sandbox.baseUrl() +
                                                  QStringLiteral("/pagora/terminos.html"));
        logIn();
    }

    // Logs the sandbox's merchant in on a fresh session token: the user, the account settings it
    // answers, the catalog, tutorials done and the shared sale of a few lines.
    void logIn() {
        SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
        const QString token =
            merchant ? sandbox.state().issueToken(merchant->userId) : sandbox.merchantToken();
        startOnSandbox(sandbox, token);
        resetSession({.catalog = true, .sale = true});
        SessionWaiter waiter;
        LoginHelper helper(&waiter);
        helper.validateLogin();
        waitOnClock(clock.clock(), [&] { return waiter.finished; });
        loggedIn = waiter.loggedIn;
        AccountSettings::instance().setTutorialAmount(true);
        Catalog::instance().loadCategories([](const std::optional<CategoryList>&) {});
        Catalog::instance().loadProducts([](const std::optional<ProductList>&) {});
        settleClock(clock.clock(), 2);
        fillSale(Sale::sharedSale());
    }

    // Puts back what a screen shown before may have taken: the session (the logout screen ends
    // it) and the shared sale's lines.
    void restore() {
        if (!User::instance().isLoggedIn() || User::instance().token().isEmpty()) {
            logIn();
            return;
        }
        Sale::sharedSale().cleanSale();
        fillSale(Sale::sharedSale());
    }
    ~LayoutWorld() {
        resetSession({.catalog = true, .sale = true});
        Services::set<ReaderFactory>(nullptr);
        Services::set<CatalogSource>(nullptr);
        Services::set<LocationProviderFactory>(nullptr);
        BuyReaderTermsController::setTermsAddress(QString());
        leaveSandboxBackEnd();
        Device::current().setScreenSize(QSize());
        Device::current().setIdiom(Device::Idiom::Phone);
    }

    // Three lines, one of two units, one typed in.
    static void fillSale(Sale& sale) {
        const struct {
            const char* name;
            const char* id;
            double price;
            int quantity;
        } lines[] = {{"Café con leche grande", "11", 3.5, 2},
                     {"Torta de chocolate y dulce de leche", "13", 24.0, 1},
                     {"Envío a domicilio", "", 5.0, 1}};
        for (const auto& line : lines) {
            auto item = Item::init();
            item->product()->setName(QString::fromUtf8(line.name));
            item->product()->setProductId(QString::fromLatin1(line.id));
            item->product()->setPrice(Amount::initWithDouble(line.price));
            item->setQuantity(line.quantity);
            sale.addItem(item);
        }
    }
    static std::shared_ptr<Sale> newSale() {
        auto sale = Sale::init();
        fillSale(*sale);
        return sale;
    }
};

// Lays screens out in a window of one size and collects what the layout check finds.
class LayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world = std::make_unique<LayoutWorld>(); }
    static void TearDownTestSuite() {
        world.reset();
        runEventLoopTurn();
    }
    void SetUp() override { ASSERT_TRUE(world && world->loggedIn); }

    ManualClock& clock() { return world->clock.clock(); }
    void settle(int rounds = 4) { settleClock(clock(), rounds); }

    // Sets the device to the size and gives a new window of it.
    std::unique_ptr<Window> windowOf(const ScreenSize& size) {
        Device::current().setIdiom(size.idiom);
        Device::current().setScreenSize(size.size);
        auto window = std::make_unique<Window>();
        window->widget()->resize(size.size);
        window->makeKeyAndVisible();
        return window;
    }

    // Shows the screen as the window's root (in a navigation controller unless it is a
    // container or shown bare), lets it appear and its answers arrive.
    void show(Window& window, ViewController* screen, bool bare) {
        const bool container = qobject_cast<NavigationController*>(screen) ||
                               qobject_cast<SplitViewController*>(screen) ||
                               qobject_cast<SlidingViewController*>(screen);
        window.setRootViewController(container || bare ? screen
                                                       : new MainNavigationController(screen));
        settleLoading(window);
    }

    // Steps the clock until no loading overlay shows (about two seconds of real time at most).
    void settleLoading(Window& window) {
        settle();
        QElapsedTimer timer;
        timer.start();
        while (loading(window) && timer.elapsed() < 2000) {
            runEventLoopTurn(10);
            stepClock(clock(), 100);
        }
        settle();
    }

    static bool loading(Window& window) {
        for (QWidget* top : topLevels(window))
            for (QWidget* overlay : top->findChildren<QWidget*>(QStringLiteral("loadingOverlay")))
                if (overlay->isVisible())
                    return true;
        return false;
    }

    // The window and the containers of what it presents.
    static QList<QWidget*> topLevels(Window& window) {
        QList<QWidget*> tops{window.widget()};
        for (ViewController* presented : window.presentedViewControllers())
            if (QWidget* container = window.presentationContainer(presented))
                tops << container;
        return tops;
    }

    // What the layout check finds in the window and what it presents, one line an offence.
    static QStringList offences(Window& window, const QString& screen, const ScreenSize& size) {
        QList<LayoutOffence> found;
        for (QWidget* top : topLevels(window))
            found += layoutOffences(top);
        if (found.isEmpty())
            return {};
        return describeLayoutOffences(screen, size.size, found).split(QLatin1Char('\n'));
    }

    // Takes the screens away and deletes the window.
    void close(std::unique_ptr<Window> window) {
        for (int i = 0; i < 20 && !window->presentedViewControllers().isEmpty(); ++i) {
            window->rootViewController()->dismissViewControllerAnimated(false);
            settle(1);
        }
        window.reset();
        settle(2);
    }

    static inline std::unique_ptr<LayoutWorld> world;
};

} // namespace layouttest
