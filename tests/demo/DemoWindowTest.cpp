#include "DemoWindow.h"
#include "DemoOptions.h"
#include "ShopCommands.h"
#include "SimulatedCardPanel.h"
#include "catalog/InputTabBarViewController.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "onboarding/LoginController.h"
#include "onboarding/MerchantApplication.h"
#include "payment/card_reading/DeviceController.h"
#include "payment/flow/ManualInputViewController.h"
#include "payment/flow/PaymentDoneController.h"
#include "payment/flow/PickPaymentMethodController.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "reader/service/ReaderFactory.h"
#include "reader/service/ReaderServiceListener.h"
#include "reader/simulated/SimulatedReader.h"
#include "settings/configuration/ConfigurationController.h"
#include "shop/BuyReader.h"
#include "shop/BuyReaderStartController.h"
#include "support/ChildScene.h"
#include "support/ClockTestSupport.h"
#include "support/PaymentMethodRows.h"
#include "support/Printers.h"
#include "support/SandboxBackEnd.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"
#include "support/WindowClose.h"
#include "texts/Language.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The demo window built as the program builds it: options read, the reader put in force, then
// the window. No reader installed or made beforehand, TARVELLO_READER unset unless a test sets it.
class DemoWindowTest : public ::testing::Test {
protected:
    void SetUp() override { clearReader(); }
    void TearDown() override { clearReader(); }
    static void clearReader() {
        qunsetenv("TARVELLO_READER");
        Services::set<ReaderFactory>(nullptr);
        Services::setDefault<ReaderFactory>(nullptr);
    }
    static std::unique_ptr<DemoWindow> windowFor(const QStringList& arguments) {
        const DemoOptions options = DemoOptions::parse(QStringList{"tarvello-demo"} + arguments);
        EXPECT_TRUE(options.error.isEmpty()) << options.error.toStdString();
        EXPECT_TRUE(applyReaderOption(options));
        return std::make_unique<DemoWindow>();
    }
    static QWidget* panelOf(const DemoWindow& window) { return window.cardPanel(); }
};

TEST_F(DemoWindowTest, ReaderOptionShowsThePanelThatPresentsAndRemovesCards) {
    const auto window = windowFor({"--api-key", "K", "--reader", "simulated"});
    QWidget* panel = panelOf(*window);
    ASSERT_TRUE(panel);
    // The panel's reader is the one the SDK charges with.
    EXPECT_EQ(TarvelloSDK::sharedSDK().cardReaderKind(), "simulated");
    const auto reader = std::dynamic_pointer_cast<SimulatedReader>(ReaderFactory::current());
    ASSERT_TRUE(reader);

    panel->findChild<QComboBox*>(QStringLiteral("cardProfile"))->setCurrentText("swipe");
    panel->findChild<QPushButton*>(QStringLiteral("presentCard"))->click();
    EXPECT_EQ(reader->queuedCards(), 1);
    auto* state = panel->findChild<QLabel*>(QStringLiteral("cardState"));
    EXPECT_EQ(state->text(), "swipe presented");
    panel->findChild<QPushButton*>(QStringLiteral("removeCard"))->click();
    EXPECT_TRUE(reader->callNames().contains("world.removeCard"));
    EXPECT_EQ(state->text(), "no card in the reader");
}

// What the window's reader tells the card-reading screen: "waiting", "read N" (a card read with
// result N), "no card" (a wait that ended without one).
class CardWaits : public ReaderServiceListener {
public:
    QStringList events;
    void onRequestQposConnected() override { events << "connected"; }
    void onRequestWaitingUser() override { events << "waiting"; }
    void onDoTradeResult(int result, const QVariantMap&) override {
        events << (result == 4 ? QStringLiteral("no card") : QStringLiteral("read %1").arg(result));
    }
};

// In the window only the panel presents cards: a card wait reads nothing before "Present card",
// the card presented once, and nothing again after "Remove card".
TEST_F(DemoWindowTest, TheReaderReadsOnlyWhatThePanelPresents) {
    ScopedManualClock clock;
    const auto window = windowFor({"--api-key", "K", "--reader", "simulated"});
    QWidget* panel = panelOf(*window);
    ASSERT_TRUE(panel);
    const auto reader = std::dynamic_pointer_cast<SimulatedReader>(ReaderFactory::current());
    ASSERT_TRUE(reader);
    const auto service = reader->sharedService();
    CardWaits screen;
    service->setListener(&screen);
    service->connect(reader->readers().first().name);
    clock->advance(1000);
    ASSERT_EQ(screen.events, QStringList{"connected"});
    auto press = [&](const char* button) {
        panel->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    };
    panel->findChild<QComboBox*>(QStringLiteral("cardProfile"))->setCurrentText("swipe");
    auto cardWait = [&] {
        screen.events.clear();
        service->checkCard(10);
        clock->advance(5000);
    };

    cardWait();
    EXPECT_EQ(screen.events, QStringList{"waiting"}) << "nothing presented, nothing read";
    clock->advance(6000);
    EXPECT_EQ(screen.events, (QStringList{"waiting", "no card"}));

    cardWait();
    press("presentCard");
    clock->advance(1000);
    EXPECT_EQ(screen.events, (QStringList{"waiting", "read 1"}));
    cardWait();
    EXPECT_EQ(screen.events, QStringList{"waiting"}) << "the card was read once";

    press("presentCard");
    press("removeCard");
    clock->advance(6000);
    EXPECT_EQ(screen.events, (QStringList{"waiting", "no card"})) << "removed before it was read";
    cardWait();
    EXPECT_EQ(screen.events, QStringList{"waiting"});
    service->setListener(nullptr);
}

// The panel's line says what the reader holds as the card-reading screen drives it: a card wait,
// the card presented, the chip card in the reader, the card left in once the reader stops (a read
// gone wrong), which the reader asks to take out, and nothing once it is out.
TEST_F(DemoWindowTest, ThePanelSaysWhatTheReaderHolds) {
    ScopedManualClock clock;
    const auto window = windowFor({"--api-key", "K", "--reader", "simulated"});
    QWidget* panel = panelOf(*window);
    ASSERT_TRUE(panel);
    const auto reader = std::dynamic_pointer_cast<SimulatedReader>(ReaderFactory::current());
    ASSERT_TRUE(reader);
    const auto service = reader->sharedService();
    CardWaits screen;
    service->setListener(&screen);
    service->connect(reader->readers().first().name);
    clock->advance(1000);
    auto* line = panel->findChild<QLabel*>(QStringLiteral("cardState"));
    auto press = [&](const char* button) {
        panel->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    };
    const struct Step {
        const char* what;
        std::function<void()> act;
        const char* line;
    } steps[] = {
        {"connected", [] {}, "no card in the reader"},
        {"card wait", [&] { service->checkCard(30); }, "waiting for a card"},
        {"present", [&] { press("presentCard"); }, "chip-pin presented"},
        {"read", [&] { clock->advance(1000); }, "chip-pin in the reader"},
        {"transaction",
         [&] {
             service->startEmv(0);
             clock->advance(200);
         },
         "chip-pin in the reader"},
        // The card-reading screen stops the reader after a read gone wrong.
        {"reset",
         [&] {
             service->resetAsync();
             clock->advance(500);
         },
         "chip-pin in the reader: remove it"},
        {"remove", [&] { press("removeCard"); }, "no card in the reader"},
        {"next wait", [&] { service->checkCard(30); }, "waiting for a card"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(line->text(), step.line) << step.what;
    }
    service->setListener(nullptr);
}

TEST_F(DemoWindowTest, TheEnvironmentVariableShowsThePanelToo) {
    qputenv("TARVELLO_READER", "simulated");
    const auto window = windowFor({});
    EXPECT_TRUE(panelOf(*window));
    EXPECT_EQ(TarvelloSDK::sharedSDK().cardReaderKind(), "simulated");
}

TEST_F(DemoWindowTest, TheBluetoothReaderHasNoPanelAndAnUnknownReaderIsRefused) {
    EXPECT_FALSE(panelOf(*windowFor({})));
    EXPECT_FALSE(panelOf(*windowFor({"--reader", "bluetooth"})));
    EXPECT_FALSE(applyReaderOption(DemoOptions::parse({"tarvello-demo", "--reader", "tape"})));
}

// A click as a person's reaches the program: through the window system, on the window that shows
// the widget, which drops it while a modal window blocks that window.
void clickThroughWindow(QWidget* widget) {
    QWidget* shown = widget->window();
    QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(shown, widget->rect().center()));
}

QPushButton* buttonTitled(const QWidget& parent, const QString& title) {
    for (QPushButton* button : parent.findChildren<QPushButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

// The window's charge against the sandbox, on the manual clock.
class DemoWindowCharge : public DemoWindowTest {
protected:
    void SetUp() override {
        DemoWindowTest::SetUp();
        ASSERT_TRUE(startOnSandbox(sandbox));
        // Every area's screens in place, as the demo has them.
        Storyboard::hasViewController(QStringLiteral("Payment"), QStringLiteral("Device"));
    }
    void TearDown() override {
        if (window)
            for (int i = 0; i < 50 && !sheets()->presentedViewControllers().isEmpty(); ++i) {
                sheets()->rootViewController()->dismissViewControllerAnimated(false);
                settleClock(clock.clock(), 1);
            }
        window.reset();
        settleClock(clock.clock(), 10);
        resetSession({.sale = true});
        leaveSandboxBackEnd();
        DemoWindowTest::TearDown();
    }
    Window* sheets() const { return Window::forWidget(window.get()); }
    // The screen on top of everything the window shows.
    ViewController* front() const {
        ViewController* top = sheets()->topViewController();
        if (auto* nav = qobject_cast<NavigationController*>(top))
            top = nav->topViewController();
        return top;
    }
    bool waitFor(const std::function<bool()>& condition) {
        return waitOnClock(clock.clock(), condition);
    }
    // The demo window with these options, shown, on a session of the sandbox's merchant (its
    // token long enough to encrypt the card fields).
    void showWindowAsMerchant(const QStringList& options) {
        const SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
        ASSERT_NE(merchant, nullptr);
        window = windowFor(options);
        window->setApiKey(sandbox.apiKey());
        window->setToken(sandbox.state().issueToken(merchant->userId));
        window->show();
    }
    // Start, then Charge, through the window: the payment-method screen once it lists the
    // method; none when it does not come.
    PickPaymentMethodController* chargeUntilItLists(const QString& method) {
        clickThroughWindow(buttonTitled(*window, "Start"));
        clickThroughWindow(buttonTitled(*window, "Charge"));
        PickPaymentMethodController* methods = nullptr;
        if (!waitFor([&] {
                methods = qobject_cast<PickPaymentMethodController*>(front());
                return methods && !methods->isDisplayingActivityIndicator() &&
                       paymentMethodRow(methods, method) >= 0;
            }))
            return nullptr;
        return methods;
    }

    // Start, then that button of the window: its screen once it shows, else null.
    template <class Screen> Screen* startThenOpen(const char* button) {
        clickThroughWindow(buttonTitled(*window, "Start"));
        clickThroughWindow(buttonTitled(*window, button));
        Screen* screen = nullptr;
        const bool shows = waitFor([&] {
            screen = qobject_cast<Screen*>(front());
            return screen && screen->isVisible();
        });
        return shows ? screen : nullptr;
    }

    ScopedManualClock clock;
    TemporaryDefaults defaults;
    SandboxFixture sandbox;
    std::unique_ptr<DemoWindow> window;
};

} // namespace

// Start, Charge, the card row and the card: every click through the window system. The sheet is
// modal over the host's window; the simulated card's panel stands beside it and takes its clicks,
// and its list starts on a card that is approved.
TEST_F(DemoWindowCharge, ACardChargeFromTheWindowTakesTheCardByClicksBesideTheSheet) {
    ASSERT_NO_FATAL_FAILURE(showWindowAsMerchant({"--reader", "simulated"}));
    QWidget* panel = panelOf(*window);
    ASSERT_TRUE(panel);
    settleClock(clock.clock(), 2);
    ASSERT_TRUE(panel->isVisible());

    PickPaymentMethodController* methods = chargeUntilItLists(QString::fromUtf8("Visa Crédito"));
    ASSERT_TRUE(methods);
    TableView* rows = methods->outlet<TableView>("paymentMethodsTable");
    clickThroughWindow(rows->cellForRowAtIndexPath(
        {0, paymentMethodRow(methods, QString::fromUtf8("Visa Crédito"))}));
    DeviceController* reading = nullptr;
    ASSERT_TRUE(waitFor([&] {
        reading = qobject_cast<DeviceController*>(front());
        return reading && reading->active() && reading->a19();
    }));

    // The sheet covers the host's window, not the panel: a tool window of no other window, which
    // window managers keep above the others, the sheet among them, and which the sheet does not
    // block.
    QWidget* sheet = sheets()->presentationContainer(sheets()->presentedViewControllers().first());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(sheet->frameGeometry().intersects(panel->window()->frameGeometry()));
    EXPECT_EQ(panel->windowType(), Qt::Tool);
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(panel->windowHandle()->transientParent(), nullptr);

    // The list opens and takes a choice.
    auto* profiles = panel->findChild<QComboBox*>(QStringLiteral("cardProfile"));
    EXPECT_EQ(profiles->currentText(), "chip-pin");
    clickThroughWindow(profiles);
    ASSERT_TRUE(profiles->view()->isVisible());
    QAbstractItemView* list = profiles->view();
    const QModelIndex contactless = list->model()->index(profiles->findText("contactless"), 0);
    QWidget* popup = list->window();
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                      list->viewport()->mapTo(popup, list->visualRect(contactless).center()));
    EXPECT_EQ(profiles->currentText(), "contactless");

    auto* state = panel->findChild<QLabel*>(QStringLiteral("cardState"));
    clickThroughWindow(panel->findChild<QPushButton*>(QStringLiteral("presentCard")));
    EXPECT_EQ(state->text(), "contactless presented");
    auto* log = window->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(waitFor([&] { return log->toPlainText().contains("charge: "); }));
    const QString shown = log->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("charge: {\"success\": true")))
        << shown.toStdString();
    const SandboxSale& sale = sandbox.state().sales().last();
    EXPECT_DOUBLE_EQ(sale.amount, 10);
    EXPECT_TRUE(shown.contains(QStringLiteral("\"operationId\":%1,").arg(sale.id)))
        << shown.toStdString();
    EXPECT_TRUE(sheets()->presentedViewControllers().isEmpty());
}

// Closed while a charge goes on, the panel shows again as soon as the reader waits for a card,
// and its line follows the card the merchant presents into the reader.
TEST_F(DemoWindowCharge, AClosedPanelShowsAgainWhenTheReaderWaitsForACard) {
    ASSERT_NO_FATAL_FAILURE(showWindowAsMerchant({"--reader", "simulated"}));
    QWidget* panel = panelOf(*window);
    ASSERT_TRUE(panel);
    settleClock(clock.clock(), 2);
    PickPaymentMethodController* methods = chargeUntilItLists(QString::fromUtf8("Visa Crédito"));
    ASSERT_TRUE(methods);
    // The merchant closes the panel by its window's close button.
    panel->windowHandle()->close();
    settleClock(clock.clock(), 1);
    ASSERT_FALSE(panel->isVisible());

    TableView* rows = methods->outlet<TableView>("paymentMethodsTable");
    clickThroughWindow(rows->cellForRowAtIndexPath(
        {0, paymentMethodRow(methods, QString::fromUtf8("Visa Crédito"))}));
    const auto reader = std::dynamic_pointer_cast<SimulatedReader>(ReaderFactory::current());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(
        waitFor([&] { return reader->cardState() == SimulatedReader::CardState::Waiting; }));
    EXPECT_TRUE(panel->isVisible());
    auto* line = panel->findChild<QLabel*>(QStringLiteral("cardState"));
    EXPECT_EQ(line->text(), "waiting for a card");

    clickThroughWindow(panel->findChild<QPushButton*>(QStringLiteral("presentCard")));
    EXPECT_EQ(line->text(), "chip-pin presented");
    EXPECT_TRUE(waitFor([&] { return line->text() == "chip-pin in the reader"; }))
        << line->text().toStdString();
}

// The window's shop is the merchant's to go through: the offer stands over the window until the
// merchant acts, no order is placed by itself and no picture is written.
TEST_F(DemoWindowCharge, TheReaderShopOpensForTheMerchant) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    struct Back {
        QString path;
        ~Back() { QDir::setCurrent(path); }
    } back{before};

    ASSERT_NO_FATAL_FAILURE(showWindowAsMerchant({}));
    settleClock(clock.clock(), 2);
    BuyReader* offer = startThenOpen<BuyReader>("Reader shop");
    ASSERT_TRUE(offer);
    EXPECT_FALSE(offer->fromSaleButton());
    // A script would have gone on by now.
    QTest::qWait(500);
    settleClock(clock.clock(), 4);
    EXPECT_EQ(front(), offer);
    EXPECT_TRUE(sandbox->requestsTo(SandboxServer::apiPath("/sell/setOrderData.json")).isEmpty());
    EXPECT_TRUE(QDir(folder.path()).entryList({"*.png"}, QDir::Files).isEmpty());

    // The merchant goes on to the catalogue.
    clickThroughWindow(offer->outlet<QPushButton>("buyNow"));
    EXPECT_TRUE(waitFor([&] { return qobject_cast<BuyReaderStartController*>(front()); }));
    EXPECT_FALSE(window->findChild<QPlainTextEdit*>()->toPlainText().contains("shop:"));
}

// The window's settings sheet shows its rows and its version footer whole, with nothing scrolled.
TEST_F(DemoWindowCharge, TheSettingsSheetShowsItsFooterWholeInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(showWindowAsMerchant({}));
    settleClock(clock.clock(), 2);
    ConfigurationController* settings = startThenOpen<ConfigurationController>("Settings");
    ASSERT_TRUE(settings);
    settleClock(clock.clock(), 2);
    auto* area = settings->outlet<QScrollArea>("scrollView");
    QWidget* footer = settings->outlet("versionNumberBorder");
    ASSERT_TRUE(area && footer);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    QWidget* viewport = area->viewport();
    const QRect shown(footer->mapTo(viewport, QPoint(0, 0)), footer->size());
    EXPECT_TRUE(viewport->rect().contains(shown))
        << "footer " << shown.y() << ".." << shown.bottom() << " in a viewport of "
        << viewport->height();
    EXPECT_TRUE(settings->view()->grab().save(areaScreenshotPath(
        QStringLiteral("settings"), QStringLiteral("demo_window_settings.png"))));
}

// The host opens the reader shop from inside the completion of a charge the merchant closed with
// Escape: the offer shows once the charge's sheet has gone, as opened later, and takes the keys.
TEST_F(DemoWindowCharge, TheReaderShopOpenedFromAChargesCompletionShows) {
    ASSERT_NO_FATAL_FAILURE(showWindowAsMerchant({}));
    settleClock(clock.clock(), 2);
    clickThroughWindow(buttonTitled(*window, "Start"));
    int ended = 0;
    TarvelloSDK::sharedSDK().chargeAmount(10, window.get(), [&](const QVariantMap&, bool) {
        ++ended;
        openReaderShop(window.get(), {});
    });
    ASSERT_TRUE(waitFor([&] {
        auto* methods = qobject_cast<PickPaymentMethodController*>(front());
        return methods && !methods->isDisplayingActivityIndicator();
    }));
    closeByWindowSystem(front()->view(), WindowClose::Escape);
    BuyReader* offer = nullptr;
    ASSERT_TRUE(waitFor([&] {
        offer = qobject_cast<BuyReader*>(front());
        return offer && offer->isVisible();
    }));
    settleClock(clock.clock(), 4);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(front(), offer);
    EXPECT_EQ(sheets()->presentedViewControllers().size(), 1);
    EXPECT_EQ(QApplication::activeWindow(),
              sheets()->presentationContainer(sheets()->presentedViewControllers().first()));
}

// A chip-and-PIN charge from the window, the card presented on the panel: its line says what the
// reader holds at every step. The card the panel presented is the merchant's to take out: it is
// in the reader from its read, while the screen waits for the PIN and the sale goes through,
// until "Remove card".
TEST_F(DemoWindowCharge, ThePanelSaysTheCardIsInTheReaderUntilItIsRemoved) {
    ASSERT_NO_FATAL_FAILURE(showWindowAsMerchant({"--reader", "simulated"}));
    QWidget* panel = panelOf(*window);
    ASSERT_TRUE(panel);
    settleClock(clock.clock(), 2);
    PickPaymentMethodController* methods = chargeUntilItLists(QStringLiteral("Banco Sur"));
    ASSERT_TRUE(methods);
    clickThroughWindow(
        methods->outlet<TableView>("paymentMethodsTable")
            ->cellForRowAtIndexPath({0, paymentMethodRow(methods, QStringLiteral("Banco Sur"))}));
    // The issuer's first plan.
    TableView* plans = nullptr;
    ASSERT_TRUE(waitFor([&] {
        plans =
            front() ? front()->view()->findChild<TableView*>(QStringLiteral("tableView")) : nullptr;
        return plans && plans->numberOfRowsInSection(0) > 0;
    }));
    settleClock(clock.clock(), 4);
    clickThroughWindow(plans->cellForRowAtIndexPath({0, 0}));
    const auto reader = std::dynamic_pointer_cast<SimulatedReader>(ReaderFactory::current());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(
        waitFor([&] { return reader->cardState() == SimulatedReader::CardState::Waiting; }));
    auto* line = panel->findChild<QLabel*>(QStringLiteral("cardState"));
    clickThroughWindow(panel->findChild<QPushButton*>(QStringLiteral("presentCard")));

    // Each step until the charge's completion: what the panel said while the screen showed the
    // PIN wait, and every line it said.
    const QString pinWait = Language::textForFile("Device", "waitingForPin");
    QStringList duringThePin, lines;
    auto* log = window->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(waitFor([&] {
        if (lines.isEmpty() || lines.last() != line->text())
            lines << line->text();
        ViewController* screen = front();
        for (QLabel* label : screen ? screen->view()->findChildren<QLabel*>() : QList<QLabel*>())
            if (label->isVisible() && label->text() == pinWait)
                duringThePin << line->text();
        return log->toPlainText().contains("charge: ");
    }));
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("charge: {\"success\": true")))
        << log->toPlainText().toStdString();
    ASSERT_FALSE(duringThePin.isEmpty()) << "the screen never waited for the PIN";
    duringThePin.removeDuplicates();
    for (const QString& said : duringThePin)
        EXPECT_TRUE(said.startsWith(QStringLiteral("chip-pin in the reader")))
            << "while the screen waits for the PIN: " << said.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("no card in the reader")))
        << lines.join(" / ").toStdString();
    settleClock(clock.clock(), 10);
    EXPECT_EQ(line->text(), "chip-pin in the reader: remove it");
    clickThroughWindow(panel->findChild<QPushButton*>(QStringLiteral("removeCard")));
    EXPECT_EQ(line->text(), "no card in the reader");
}

namespace {

// The merchant application opened with the window's "Merchant app" button, against the sandbox.
// The parameter: the window is closed on the result screen, else on the receipt form.
class DemoWindowMerchantApp : public DemoWindowCharge, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        qDeleteAll(applications());
        settleClock(clock.clock(), 4);
        DemoWindowCharge::TearDown();
    }
    static QList<MerchantApplication*> applications() {
        return qApp->findChildren<MerchantApplication*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // The window of the application the button opened last.
    Window* app() const {
        const QList<MerchantApplication*> opened = applications();
        return opened.isEmpty() ? nullptr : opened.last()->window();
    }
    // The screen in front of the application's window.
    ViewController* shown() const {
        ViewController* screen = app() ? app()->topViewController() : nullptr;
        if (auto* main = qobject_cast<SlidingViewController*>(screen))
            screen = main->topViewController();
        if (auto* navigation = qobject_cast<NavigationController*>(screen))
            screen = navigation->topViewController();
        return screen;
    }
    template <class Screen> Screen* waitForScreen() {
        Screen* screen = nullptr;
        if (!waitFor([&] { return (screen = qobject_cast<Screen*>(shown())) != nullptr; }))
            ADD_FAILURE() << "waiting for " << Screen::staticMetaObject.className() << ", shown: "
                          << (shown() ? shown()->metaObject()->className() : "nothing");
        settleClock(clock.clock(), 4);
        return screen;
    }
    void openTheApplication() {
        clickThroughWindow(buttonTitled(*window, "Merchant app"));
        settleClock(clock.clock(), 2);
    }
    // The application's window closed as a person closes it, by the window system.
    void closeTheApplication() {
        QWidget* shownWindow = app()->widget();
        shownWindow->windowHandle()->close();
        settleClock(clock.clock(), 2);
        ASSERT_FALSE(shownWindow->isVisible());
    }
    void tapBarButton(ViewController* screen, const char* name) {
        auto* button = screen->navigationController()->navigationBar()->findChild<QAbstractButton*>(
            QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        clickThroughWindow(button);
        settleClock(clock.clock(), 4);
    }
    // Logs in, types 45.00 on the keypad and pays cash: the sale is registered and the receipt
    // form shows.
    void sellCashOnTheKeypad() {
        openTheApplication();
        auto* login = waitForScreen<LoginController>();
        ASSERT_NE(login, nullptr);
        login->outlet<TextField>("emailAddress")->setText("marta@cafeaurora.com");
        login->outlet<TextField>("password")->setText("Aurora2024");
        clickThroughWindow(login->outlet<QPushButton>("loginButtonSquared"));
        auto* tabs = waitForScreen<InputTabBarViewController>();
        ASSERT_NE(tabs, nullptr);
        clickThroughWindow(tabs->tabButton(1));
        settleClock(clock.clock(), 4);
        auto* keypad = qobject_cast<ManualInputViewController*>(tabs->selectedViewController());
        ASSERT_NE(keypad, nullptr);
        for (const char* key : {"key4", "key5", "key0", "key0"})
            clickThroughWindow(keypad->outlet<QPushButton>(key));
        clickThroughWindow(keypad->outlet<QPushButton>("processSaleButton"));
        auto* methods = waitForScreen<PickPaymentMethodController>();
        ASSERT_NE(methods, nullptr);
        const QString cash = Language::textForFile("PickPaymentMethod", "cash");
        ASSERT_TRUE(waitFor([&] { return paymentMethodRow(methods, cash) >= 0; }));
        settleClock(clock.clock(), 4);
        clickThroughWindow(methods->outlet<TableView>("paymentMethodsTable")
                               ->cellForRowAtIndexPath({0, paymentMethodRow(methods, cash)}));
        ASSERT_NE(waitForScreen<SendReceiptDataController>(), nullptr);
        ASSERT_EQ(sandbox.state().sales().size(), salesBefore + 1);
        EXPECT_DOUBLE_EQ(sandbox.state().sales().last().amount, 45);
    }

    qsizetype salesBefore = 0;
};

} // namespace

// The application's window closed on the receipt form or on the result screen and opened again
// with the button: it comes back as it was, and its sale ends as usual, registered once.
TEST_P(DemoWindowMerchantApp, ClosedAfterACashSaleItReopensAsItWasAndChargesNothingAgain) {
    const bool onTheResult = GetParam();
    window = windowFor({});
    window->setApiKey(sandbox.apiKey());
    window->show();
    settleClock(clock.clock(), 2);
    salesBefore = sandbox.state().sales().size();
    ASSERT_NO_FATAL_FAILURE(sellCashOnTheKeypad());
    if (onTheResult) {
        tapBarButton(shown(), "ommitButton");
        ASSERT_NE(waitForScreen<PaymentDoneController>(), nullptr);
    }
    ViewController* left = shown();
    ASSERT_NO_FATAL_FAILURE(closeTheApplication());

    openTheApplication();
    EXPECT_EQ(applications().size(), 1);
    ASSERT_TRUE(app()->widget()->isVisible());
    ASSERT_EQ(shown(), left) << "shown: " << shown()->metaObject()->className();
    if (!onTheResult)
        tapBarButton(shown(), "ommitButton");
    auto* result = waitForScreen<PaymentDoneController>();
    ASSERT_NE(result, nullptr);
    clickThroughWindow(result->outlet<QPushButton>("continueButton"));
    auto* tabs = waitForScreen<InputTabBarViewController>();
    ASSERT_NE(tabs, nullptr);
    auto* keypad = qobject_cast<ManualInputViewController*>(tabs->selectedViewController());
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(keypad->outlet<TextField>("saleCostTotalField")->text(),
              Amount::initWithDouble(0)->getAmount());
    EXPECT_FALSE(tabs->cartButton()->isEnabled());
    EXPECT_FALSE(tabs->processSaleButton()->isEnabled());
    EXPECT_EQ(sandbox.state().sales().size(), salesBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(ClosedOn, DemoWindowMerchantApp, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& closed) {
                             return closed.param ? "TheResultScreen" : "TheReceiptForm";
                         });

namespace {

class DemoWindowMerchantAppWrites : public DemoWindowMerchantApp {};

// The merchant application's login of the README, as a newcomer types it.
class DemoWindowReadmeLogin : public DemoWindowMerchantApp {
protected:
    // The README's words "The merchant application logs in as `ADDRESS` with the password
    // `PASSWORD`": the address and the password; none when it says no such thing.
    static QStringList readmeLogin() {
        QFile readme(QString::fromLocal8Bit(qgetenv("TARVELLO_SOURCE_DIR")) + "/README.md");
        if (!readme.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression words(
            QStringLiteral("The merchant application logs in as `([^`]+)` with\\s+the password "
                           "`([^`]+)`"));
        const QRegularExpressionMatch said = words.match(QString::fromUtf8(readme.readAll()));
        return said.hasMatch() ? QStringList{said.captured(1), said.captured(2)} : QStringList();
    }
    // Typed into the field as a person does, through the window system: a click on the field, its
    // text selected with the keys, then the text key by key.
    static void typeInto(QWidget* field, const QString& text) {
        clickThroughWindow(field);
        QWindow* shown = field->window()->windowHandle();
        QTest::keyClick(shown, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(shown, c.toLatin1());
    }
};

} // namespace

// The address and password the README gives for the merchant application, typed on its login
// screen, log the merchant in to its main view: against the sandbox's built-in fixture and the
// demo's, which both have that merchant.
TEST_F(DemoWindowReadmeLogin, TheReadmesLoginTypedInLogsTheMerchantIn) {
    const QStringList login = readmeLogin();
    ASSERT_EQ(login.size(), 2) << "README.md gives no login for the merchant application";
    QFile demoFixture(QString::fromLocal8Bit(qgetenv("TARVELLO_SOURCE_DIR")) +
                      "/demo/sandbox-fixture.json");
    ASSERT_TRUE(demoFixture.open(QIODevice::ReadOnly)) << demoFixture.fileName().toStdString();
    const QByteArray fixtures[] = {SandboxState::defaultFixture(), demoFixture.readAll()};
    const QString loginPath = SandboxServer::apiPath(QStringLiteral("/users/login.json"));
    for (const QByteArray& fixture : fixtures) {
        SCOPED_TRACE(&fixture == &fixtures[0] ? "the built-in fixture" : "the demo's fixture");
        QString error;
        ASSERT_TRUE(sandbox.state().loadFixture(fixture, &error)) << error.toStdString();
        window = windowFor({});
        window->setApiKey(sandbox.apiKey());
        window->show();
        settleClock(clock.clock(), 2);
        openTheApplication();
        auto* screen = waitForScreen<LoginController>();
        ASSERT_NE(screen, nullptr);
        typeInto(screen->outlet<TextField>("emailAddress"), login[0]);
        typeInto(screen->outlet<TextField>("password"), login[1]);
        ASSERT_EQ(screen->outlet<TextField>("emailAddress")->text(), login[0]);
        const qsizetype tries = sandbox->requestsTo(loginPath).size();
        clickThroughWindow(screen->outlet<QPushButton>("loginButtonSquared"));
        EXPECT_NE(waitForScreen<InputTabBarViewController>(), nullptr)
            << "the login screen took no login of " << login[0].toStdString();
        ASSERT_EQ(sandbox->requestsTo(loginPath).size(), tries + 1);
        EXPECT_EQ(sandbox->requestsTo(loginPath).last().field("email"), login[0]);

        // The next fixture's login starts from an application not yet opened.
        qDeleteAll(applications());
        window.reset();
        settleClock(clock.clock(), 10);
        resetSession({.sale = true});
    }
}

// Closing the host's window quits the demo, but not while a screen writes to the back end: the
// window system's close of the host's window as the application's cash sale reaches the back end
// is refused, and the sale goes on to its receipt form, registered once.
TEST_F(DemoWindowMerchantAppWrites, TheHostsCloseIsRefusedWhileTheApplicationWrites) {
    window = windowFor({});
    window->setApiKey(sandbox.apiKey());
    window->show();
    settleClock(clock.clock(), 2);
    salesBefore = sandbox.state().sales().size();
    const QString sale = SandboxServer::apiPath(QStringLiteral("/payments/savePayment.json"));
    bool closed = false;
    bool stayed = false;
    // The listener goes with this test's own locals, before them.
    QObject listening;
    QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &listening,
                     [&](const SandboxRequest& request) {
                         if (closed || request.path != sale)
                             return;
                         closed = true;
                         closeByWindowSystem(window.get(), WindowClose::CloseButton);
                         stayed = window->isVisible() && app()->widget()->isVisible();
                     });
    ASSERT_NO_FATAL_FAILURE(sellCashOnTheKeypad());
    ASSERT_TRUE(closed);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->findChild<QPlainTextEdit*>()->toPlainText().contains("quit: refused"));
}

namespace demo_window_quit {

// Quitting the demo after "Merchant app": the window's application is a child of the application
// object, as a host may make it, and its windows go with the application's teardown. Each case
// runs this test program again as a child that plays the scene and ends as the demo's main()
// does; its status is the program's.
const char* const kSceneVariable = "TARVELLO_DEMO_QUIT_SCENE";

// The child's side: the parent's sandbox (base URL, CA file, API key) and how the scene ends:
// the host's window closed with the application's window open or after it, and the application
// quit; or the host's window closed by the window system alone, which quits the demo.
TEST(DemoWindowQuitScene, QuitsAfterTheMerchantApplication) {
    const auto scene = child_scene::handedOver(kSceneVariable, 4);
    if (!scene)
        GTEST_SKIP() << "a scene of DemoWindowQuit, played in its child process";
    ASSERT_TRUE(useSandboxBackEnd(scene->at(0), scene->at(1)));
    DemoWindow window;
    window.setApiKey(scene->at(2));
    window.show();
    QTest::qWait(100);
    clickThroughWindow(buttonTitled(window, "Merchant app"));
    Window* app = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            app = Window::applicationWindow();
            return app && app->widget() && app->widget()->isVisible();
        },
        20000));
    QTest::qWait(500);
    // Widgets go before the application object: one deleted after its teardown finds the window
    // system gone (a crash on a display's platform). Told, and the process ends with a status of
    // its own.
    QObject::connect(app->widget(), &QObject::destroyed, [] {
        if (!QCoreApplication::instance()) {
            std::fputs("the application's window went after the application object\n", stderr);
            std::_Exit(4);
        }
    });
    if (scene->at(3) == QLatin1String("closed")) {
        app->widget()->windowHandle()->close();
        QTest::qWait(100);
        ASSERT_FALSE(app->widget()->isVisible());
    }
    const QPointer<QWidget> appWidget = app->widget();
    if (scene->at(3) == QLatin1String("host closed")) {
        // The merchant closes the host's window, the demo's main one, as the program runs: the
        // demo quits, the application's window closed with it.
        QTimer::singleShot(0, &window,
                           [&window] { closeByWindowSystem(&window, WindowClose::CloseButton); });
    } else {
        window.windowHandle()->close();
        // The application's event loop ends as the demo's does, its last window closed or quit.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the demo did not quit";
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(appWidget && appWidget->isVisible());
}

class DemoWindowQuit : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoWindowQuit, EndsWellWithTheMerchantApplicationOpenOrAfterIt) {
    SandboxFixture sandbox;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = child_scene::environmentFor(
        kSceneVariable,
        {sandbox.baseUrl(), sandbox.caFile(), sandbox.apiKey(), QString::fromLatin1(GetParam())});
    // The child's stored settings go to a home of its own.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(variable), home.path());
    QProcess child;
    ASSERT_TRUE(child_scene::start(child, environment, QStringLiteral("DemoWindowQuitScene.*")));
    ASSERT_TRUE(child_scene::waitForEnd(child, 120000));
    const QString tail = QString::fromLocal8Bit(child.readAll()).right(3000);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << tail.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << tail.toStdString();
    EXPECT_TRUE(tail.contains("[  PASSED  ] 1 test")) << tail.toStdString();
}

INSTANTIATE_TEST_SUITE_P(TheApplication, DemoWindowQuit,
                         ::testing::Values("open", "closed", "host closed"),
                         [](const ::testing::TestParamInfo<const char*>& how) {
                             const std::string param = how.param;
                             return param == "open"     ? "LeftOpen"
                                    : param == "closed" ? "ClosedFirst"
                                                        : "OpenAsTheHostsWindowCloses";
                         });

} // namespace demo_window_quit
