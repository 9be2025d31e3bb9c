#include "BenchSandbox.h"
#include "BenchScreens.h"
#include "EventLoop.h"
#include "SampleSale.h"
#include "payment/card_reading/DeviceController.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "reader/ReaderSupport.h"
#include "reader/simulated/SimulatedReader.h"
#include "session/AccountSettings.h"
#include "session/User.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>

namespace {

// The whole process's processor time, every thread's, in nanoseconds.
qint64 processCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The process's processor time over `ms` of real time with the event loop running, as a
// percentage of one core.
double cpuPercentOver(int ms) {
    QElapsedTimer wall;
    const qint64 start = processCpuNs();
    wall.start();
    runFor(ms);
    const qint64 busy = processCpuNs() - start;
    return double(busy) / double(wall.nsecsElapsed()) * 100.0;
}

constexpr int kWaitMs = 10000;

} // namespace

// The card-reading screen waiting for a card, on the real clock: a phone-sized window shown
// offscreen, a simulated reader connected and no card presented, the reader picture looping.
// For 10 s as it stands, then 10 s more under the message box of a declined card ("Transacción
// denegada"), as the reader shows it. Counters: the process's processor time (all its threads)
// as a percentage of one core, bare (`cpu_percent`) and under the box (`cpu_percent_alert`).
static void BM_CardWaitCpu(benchmark::State& state) {
    QTemporaryDir dir;
    Services::set(std::make_shared<UserDefaults>(dir.path()));
    ThreadedBenchSandbox sandbox(state);
    if (!sandbox.started())
        return;
    Services::set<Clock>(nullptr);
    sandbox.logIn();
    Storyboard::hasViewController(QStringLiteral("Payment"), QStringLiteral("Device"));
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("MPOS-SIM-B"),
                                                   QStringLiteral("defaultPosBluetoothName"));
    auto world = SimulatedReader::withDefaultReaders();
    Services::set<ReaderFactory>(world);
    auto sale = cardSaleToRead();

    for (auto _ : state) {
        PhoneWindow shown(new ViewController());
        auto* screen = new DeviceController();
        screen->setSale(sale);
        shown.navigation->pushViewController(screen, false);
        const bool waiting = runUntil(
            [&] {
                world->flushFinders();
                return world->cardState() == SimulatedReader::CardState::Waiting;
            },
            20000);
        if (!waiting) {
            state.SkipWithError("the reader did not wait for a card");
            break;
        }
        // The screen's own entry steps are over.
        runFor(1000);
        const double bare = cpuPercentOver(kWaitMs);

        auto* alert = SystemAlert::alertControllerWithTitle(
            QString(),
            ReaderSupport::deviceText(QStringLiteral("MESSAGE_CHIP_TRANSACTION_DECLINED")));
        alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel);
        screen->presentViewController(alert, true);
        runFor(1000);
        const double underAlert = cpuPercentOver(kWaitMs);

        state.counters["cpu_percent"] = bare;
        state.counters["cpu_percent_alert"] = underAlert;
        state.PauseTiming();
        screen->dismissViewControllerAnimated(false);
        runFor(100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    runFor(100);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Services::set<ReaderFactory>(nullptr);
    User::instance().reset();
    AccountSettings::instance().reset();
    Services::set<UserDefaults>(nullptr);
}
BENCHMARK(BM_CardWaitCpu)->Unit(benchmark::kSecond)->Iterations(1);
