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

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

// Set in the child that measures in a window (below).
constexpr const char* kWindowChild = "TARVELLO_BENCH_CARD_WAIT_WINDOW";

// With a display (DISPLAY set) and the process on another platform (offscreen), the figures are
// taken in a real window: this benchmark alone runs again in a child on the xcb platform, and
// its counters are read from the child's JSON output. False when there is no display or the
// child could not run; the caller then measures here.
bool measuredInWindow(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsSet(kWindowChild) ||
        QGuiApplication::platformName() == QLatin1String("xcb"))
        return false;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A display that cannot be reached leaves the child offscreen, as its label then says.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb;offscreen"));
    environment.insert(QLatin1String(kWindowChild), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--benchmark_filter=^BM_CardWaitCpu"),
                 QStringLiteral("--benchmark_format=json")});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return false;
    const QJsonArray runs = QJsonDocument::fromJson(child.readAllStandardOutput())
                                .object()[QStringLiteral("benchmarks")]
                                .toArray();
    if (runs.isEmpty())
        return false;
    const QJsonObject run = runs.first().toObject();
    if (run[QStringLiteral("error_occurred")].toBool() ||
        !run.contains(QStringLiteral("cpu_percent")))
        return false;
    state.counters["cpu_percent"] = run[QStringLiteral("cpu_percent")].toDouble();
    state.counters["cpu_percent_alert"] = run[QStringLiteral("cpu_percent_alert")].toDouble();
    state.SetLabel(run[QStringLiteral("label")].toString().toStdString());
    return true;
}

} // namespace

// The card-reading screen waiting for a card, on the real clock: a phone-sized window shown, a
// simulated reader connected and no card presented, the reader picture looping. The window is a
// real one on the xcb platform where there is a display (DISPLAY set), else offscreen; the label
// names the platform measured.
// For 10 s as it stands, then 10 s more under the message box of a declined card ("Transacción
// denegada"), as the reader shows it. Counters: the process's processor time (all its threads)
// as a percentage of one core, bare (`cpu_percent`) and under the box (`cpu_percent_alert`).
static void BM_CardWaitCpu(benchmark::State& state) {
    if (measuredInWindow(state)) {
        // The child's figures stand for this run.
        for (auto _ : state)
            benchmark::DoNotOptimize(state.iterations());
        return;
    }
    state.SetLabel(QGuiApplication::platformName().toStdString());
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
