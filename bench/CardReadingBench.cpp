#include "BenchSandbox.h"
#include "MainThreadMeter.h"
#include "SampleSale.h"
#include "api/APIConfiguration.h"
#include "model/Sale.h"
#include "payment/card_reading/DeviceController.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "reader/simulated/CardProfile.h"
#include "reader/simulated/SimulatedReader.h"
#include "session/AccountSettings.h"
#include "session/User.h"

#include "sandbox/SandboxServer.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// The flow's navigation: notes when the card-reading screen hands the sale over.
class HandOverNavigation : public NavigationController, public FlowEndDelegate {
public:
    using NavigationController::NavigationController;
    void paymentDone(std::shared_ptr<Sale>) override { handedOver = true; }
    void operationDone(std::shared_ptr<Sale>) override { handedOver = true; }
    void canceled(std::optional<TarvelloError>) override { canceledFlow = true; }
    bool handedOver = false;
    bool canceledFlow = false;
};

} // namespace

// A swiped card sale on the card-reading screen, from its appearance to the hand-over: reader
// discovery and connection, the swipe, the sale registered with the sandbox on loopback, the
// status step, the approval overlay. The simulated reader's and the screen's delays run on a
// manual clock advanced as soon as the main thread is idle, so no time is added; the sandbox
// serves from its own thread. Counters: the main thread's own work and its longest event.
static void BM_SwipedSaleToHandOver(benchmark::State& state) {
    QTemporaryDir dir;
    Services::set(std::make_shared<UserDefaults>(dir.path()));
    QString apiKey, hostToken, token;
    ThreadedBenchSandbox sandbox(state, [&](SandboxServer& server) {
        apiKey = server.state().defaultApiKey();
        hostToken = server.state().defaultToken();
        token = server.state().issueToken(17);
    });
    if (!sandbox.started())
        return;
    auto clock = std::make_shared<ManualClock>();
    Services::set<Clock>(clock);
    TarvelloSDK::sharedSDK().startWithAPIKey(apiKey);
    TarvelloSDK::sharedSDK().setUserToken(hostToken);
    User::instance().setIsLoggedIn(true);
    User::instance().setUserId(QStringLiteral("17"));
    User::instance().setToken(token);
    AccountSettings::instance().setSignatureLimitAmount(100000);
    AccountSettings::instance().setSignatureLimitCurrencyCode(QStringLiteral("032"));
    Storyboard::hasViewController(QStringLiteral("Payment"), QStringLiteral("Device"));

    MainThreadMeter meter(clock.get());
    MainThreadFigures figures;
    for (auto _ : state) {
        auto world = SimulatedReader::withDefaultReaders();
        world->presentCardNamed(QStringLiteral("swipe"));
        Services::set<ReaderFactory>(world);
        auto sale = cardSaleToRead();

        meter.reset();
        auto* navigation = new HandOverNavigation(new ViewController());
        auto* window = new Window();
        auto* screen = new DeviceController();
        meter.act([&] {
            window->setRootViewController(navigation);
            window->makeKeyAndVisible();
            screen->setSale(sale);
            navigation->pushViewController(screen, false);
        });
        meter.runUntil([&] {
            meter.act([&] { world->flushFinders(); });
            return navigation->handedOver || navigation->canceledFlow;
        });
        const bool handedOver = navigation->handedOver;
        figures.add(meter);

        state.PauseTiming();
        delete window;
        clock->runUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Services::set<ReaderFactory>(nullptr);
        Sale::sharedSale().cleanSale();
        state.ResumeTiming();
        if (!handedOver) {
            state.SkipWithError("the swiped sale was not handed over");
            break;
        }
    }
    figures.report(state);
    User::instance().reset();
    AccountSettings::instance().reset();
    Services::set<Clock>(nullptr);
    Services::set<UserDefaults>(nullptr);
}
BENCHMARK(BM_SwipedSaleToHandOver)->Unit(benchmark::kMillisecond)->Iterations(5);
