#include "MainThreadMeter.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "reader/DSpreadViewController.h"
#include "reader/simulated/SimulatedReader.h"
#include "reader/simulated/SimulatedReaderHost.h"
#include "reader/simulated/SimulatedReaderService.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// One reader session from the screen's appearance to the reader waiting for a card: discovery
// of two simulated readers (one remembered), connection, reset, reader information and the
// card wait. Simulated time runs on a manual clock, so the figure is the session's own work.
// Counters: the main thread's own work and its longest event.
static void BM_ReaderSessionDiscoveryToCardWait(benchmark::State& state) {
    QTemporaryDir defaultsDir;
    Services::set(std::make_shared<UserDefaults>(defaultsDir.path()));
    auto clock = std::make_shared<ManualClock>();
    Services::set<Clock>(clock);
    MainThreadMeter meter(clock.get());
    MainThreadFigures figures;
    for (auto _ : state) {
        auto world = SimulatedReader::withDefaultReaders();
        Services::set<ReaderFactory>(world);
        UserDefaults::standardUserDefaults().setObject(QStringLiteral("MPOS-SIM-B"),
                                                       QStringLiteral("defaultPosBluetoothName"));
        SimulatedReaderHost host;
        DSpreadViewController controller(&host, false);
        meter.reset();
        meter.act([&] {
            controller.beginAppearanceTransition(true, false);
            controller.endAppearanceTransition();
        });
        const bool waiting = meter.runUntil([&] {
            meter.act([&] { world->flushFinders(); });
            return host.cardWaits > 0;
        });
        figures.add(meter);
        controller.setDelegate(nullptr);
        controller.cleanup();
        clock->runUntilIdle();
        if (!waiting) {
            state.SkipWithError("the reader never waited for a card");
            break;
        }
    }
    figures.report(state);
    Services::set<ReaderFactory>(nullptr);
    Services::set<Clock>(nullptr);
    Services::set<UserDefaults>(nullptr);
}
BENCHMARK(BM_ReaderSessionDiscoveryToCardWait)->Unit(benchmark::kMillisecond);
