#include "DemoWindow.h"
#include "DemoOptions.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "reader/service/ReaderFactory.h"
#include "reader/service/ReaderServiceListener.h"
#include "reader/simulated/SimulatedReader.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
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
    static QGroupBox* panelOf(const DemoWindow& window) {
        return window.findChild<QGroupBox*>(QStringLiteral("simulatedCardPanel"));
    }
};

TEST_F(DemoWindowTest, ReaderOptionShowsThePanelThatPresentsAndRemovesCards) {
    const auto window = windowFor({"--api-key", "K", "--reader", "simulated"});
    QGroupBox* panel = panelOf(*window);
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
    EXPECT_EQ(state->text(), "card removed");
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
    QGroupBox* panel = panelOf(*window);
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

} // namespace
