#include "BenchSandbox.h"
#include "BenchScreens.h"
#include "EventLoop.h"
#include "MainThreadMeter.h"
#include "SampleSale.h"
#include "payment/card_reading/DeviceController.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "reader/simulated/SimulatedReader.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "tests/support/PaintCounter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

// A message box over the screen, as the card-reading screen shows a declined card.
SystemAlert* declineAlert() {
    auto* alert = new SystemAlert(QString(), QStringLiteral("La tarjeta fue rechazada"));
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel);
    return alert;
}

constexpr int kFrameMs = 40;

} // namespace

// Frames of the card-reading screen while its reader picture loops (a connected reader, no card
// yet), bare (0) and under a declined card's message box (1). A frame is 40 ms: the manual clock
// moves the screen's animations on, then the event loop runs for 40 ms of real time, so the
// pictures of what lies below the box come at their own pace. Counters: the main thread's
// processor time a frame and its share of one core.
static void BM_CardReadingFrame(benchmark::State& state) {
    const bool alert = state.range(0) != 0;
    QTemporaryDir dir;
    Services::set(std::make_shared<UserDefaults>(dir.path()));
    ThreadedBenchSandbox sandbox(state);
    if (!sandbox.started())
        return;
    auto clock = std::make_shared<ManualClock>();
    Services::set<Clock>(clock);
    sandbox.logIn();
    Storyboard::hasViewController(QStringLiteral("Payment"), QStringLiteral("Device"));
    auto world = SimulatedReader::withDefaultReaders();
    Services::set<ReaderFactory>(world);
    auto sale = cardSaleToRead();

    {
        PhoneWindow shown(new ViewController());
        auto* screen = new DeviceController();
        screen->setSale(sale);
        shown.navigation->pushViewController(screen, false);
        const bool connected = runUntil([&] {
            world->flushFinders();
            clock->advance(100);
            return !screen->currentDeviceName().isEmpty();
        });
        if (alert)
            screen->presentViewController(declineAlert(), false);
        for (int i = 0; i < 20; ++i) {
            clock->advance(100);
            QCoreApplication::processEvents();
        }
        if (!connected) {
            state.SkipWithError("the reader did not connect");
        } else {
            qint64 busyNs = 0;
            for (auto _ : state) {
                const qint64 start = threadCpuNs();
                clock->advance(kFrameMs);
                runFor(kFrameMs);
                busyNs += threadCpuNs() - start;
            }
            const double frameMs = double(busyNs) / double(state.iterations()) / 1e6;
            state.counters["main_thread_ms"] = frameMs;
            state.counters["core_percent"] = frameMs / kFrameMs * 100;
        }
        if (alert)
            screen->dismissViewControllerAnimated(false);
        clock->runUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    clock->runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Services::set<ReaderFactory>(nullptr);
    User::instance().reset();
    AccountSettings::instance().reset();
    Services::set<Clock>(nullptr);
    Services::set<UserDefaults>(nullptr);
}
BENCHMARK(BM_CardReadingFrame)
    ->ArgName("alert")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

// What a message box's backdrop costs for one repaint of the screen below it: a square of the
// given side changes colour (a spinner's 68 points, or the whole 375 x 667 screen); once the
// screen has repainted, the main thread's processor time until the box shows the change.
static void BM_BackdropRepaintBelow(benchmark::State& state) {
    const int side = int(state.range(0));
    Window window;
    window.setRootViewController(new ViewController());
    window.widget()->resize(375, 667);
    window.makeKeyAndVisible();
    ViewController* screen = window.rootViewController();
    auto* square = new QWidget(screen->view());
    square->setGeometry(QRect(QPoint(150, 300), QSize(side, side)) & QRect(0, 0, 375, 667));
    square->setAutoFillBackground(true);
    square->show();
    screen->presentViewController(declineAlert(), false);
    QWidget* container = window.presentationContainer(window.topViewController());
    runFor(100);
    if (!container) {
        state.SkipWithError("no message box");
        return;
    }
    PaintCounter below(square);
    PaintCounter box(container);
    qint64 busyNs = 0;
    int colour = 0;
    for (auto _ : state) {
        const int boxPaints = box.paints;
        const int belowPaints = below.paints;
        View::setBackgroundColor(square, QColor::fromHsv((colour += 37) % 360, 200, 200));
        // The screen's repaint alone, before any timer of the box can run.
        QCoreApplication::sendPostedEvents(window.widget(), QEvent::UpdateRequest);
        if (below.paints == belowPaints) {
            state.SkipWithError("the screen did not repaint");
            break;
        }
        const qint64 start = threadCpuNs();
        if (!runUntil([&] { return box.paints > boxPaints; })) {
            state.SkipWithError("the message box did not follow");
            break;
        }
        busyNs += threadCpuNs() - start;
        // The next change comes a frame later, as an animation's would.
        runFor(kFrameMs);
    }
    state.counters["backdrop_ms"] = double(busyNs) / double(state.iterations()) / 1e6;
    screen->dismissViewControllerAnimated(false);
    runFor(10);
}
BENCHMARK(BM_BackdropRepaintBelow)
    ->ArgName("side")
    ->Arg(68)
    ->Arg(667)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
