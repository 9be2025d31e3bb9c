#include "BenchSandbox.h"
#include "BenchScreens.h"
#include "MainThreadMeter.h"
#include "api/FunctionCode.h"
#include "payment/signature_receipts/SendReceiptListController.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "payment/signature_receipts/SignatureView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "session/User.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMouseEvent>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

void padMouse(QWidget* pad, QEvent::Type type, const QPointF& at, ulong ms) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, pad->mapToGlobal(at), button, buttons, Qt::NoModifier);
    event.setTimestamp(ms);
    QCoreApplication::sendEvent(pad, &event);
}

// Samples around a circle, 4.5 points apart: every segment costs the same to ink.
QPointF strokePoint(int i) {
    const double angle = i * 0.05;
    return {240 + 90 * std::cos(angle), 120 + 90 * std::sin(angle)};
}

// One new sample and the repaint it asks for, once the stroke holds range(0) samples, each
// painted as it came. Counters: the main thread's work per sample and the longest one. The cost
// should not grow with the stroke: finished segments are baked into the cached bitmap once and a
// sample repaints only the area it changes.
void BM_SignatureRedrawAsStrokeGrows(benchmark::State& state) {
    SignatureView pad;
    pad.resize(480, 240);
    pad.setBackgroundColor(Qt::white);
    pad.show();
    QCoreApplication::processEvents();
    const int samples = int(state.range(0));
    ulong ms = 1000;
    int next = 0;
    auto startStroke = [&] {
        if (next > 0)
            padMouse(&pad, QEvent::MouseButtonRelease, strokePoint(next - 1), ms += 16);
        pad.cancelDrawing();
        next = 0;
        padMouse(&pad, QEvent::MouseButtonPress, strokePoint(next++), ms += 1000);
        while (next < samples) {
            padMouse(&pad, QEvent::MouseMove, strokePoint(next++), ms += 16);
            QCoreApplication::processEvents();
        }
    };
    startStroke();
    MainThreadMeter meter;
    MainThreadFigures figures;
    for (auto _ : state) {
        meter.reset();
        meter.act([&] {
            padMouse(&pad, QEvent::MouseMove, strokePoint(next++), ms += 16);
            QCoreApplication::processEvents();
        });
        figures.add(meter);
        if (next >= samples + 50) {
            // Back to a stroke of the measured length.
            state.PauseTiming();
            startStroke();
            state.ResumeTiming();
        }
    }
    figures.report(state);
}
BENCHMARK(BM_SignatureRedrawAsStrokeGrows)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Unit(benchmark::kMicrosecond);

QVariantList fiveThousandBuyers() {
    QVariantList buyers;
    for (int i = 0; i < 5000; ++i)
        buyers << QVariantMap{
            {"buyerId", i},
            {"firstName", QStringLiteral("Nombre%1").arg(i)},
            {"lastName", QStringLiteral("Apellido%1").arg(i % 97)},
            {"fullName", QStringLiteral("Nombre%1 Apellido%2").arg(i).arg(i % 97)},
            {"email", QStringLiteral("cliente%1@correo.com").arg(i)}};
    return buyers;
}

// The receipt's buyer list opened over 5,000 buyers from the sandbox: the answer parsed, sorted
// and the rows shown. Counters: the main thread's own work per opening and its longest event.
void BM_BuyerListLoad5000(benchmark::State& state) {
    const QByteArray answer =
        QJsonDocument::fromVariant(QVariantMap{{"success", "OK"}, {"data", fiveThousandBuyers()}})
            .toJson(QJsonDocument::Compact);
    ThreadedBenchSandbox sandbox(state, answering("/buyers/getBuyers.json", answer));
    if (!sandbox.started())
        return;
    sandbox.logIn();
    ScopedManualClock clock;
    measureOpenings(
        state, &clock.clock(),
        [] {
            return qobject_cast<SendReceiptListController*>(
                Storyboard::instantiate(SignatureReceiptScreens::receiptList));
        },
        [](SendReceiptListController* list) {
            return list->buyersList() && list->tableView()->cellForRowAtIndexPath({0, 1});
        },
        "the buyer list did not show the buyers");
    User::instance().reset();
}
BENCHMARK(BM_BuyerListLoad5000)->Unit(benchmark::kMillisecond);

// One search keystroke over 5,000 buyers, the list shown again. Counters: the longest
// keystroke on the main thread, its deferred work included.
void BM_BuyerSearchKeystroke(benchmark::State& state) {
    // The list asks the back end for its buyers as it shows: the sandbox answers the same 5,000.
    const QVariantMap buyers{{"success", "OK"}, {"data", fiveThousandBuyers()}};
    ThreadedBenchSandbox sandbox(
        state, answering("/buyers/getBuyers.json",
                         QJsonDocument::fromVariant(buyers).toJson(QJsonDocument::Compact)));
    if (!sandbox.started())
        return;
    sandbox.logIn();
    SendReceiptListController* list = qobject_cast<SendReceiptListController*>(
        Storyboard::instantiate(SignatureReceiptScreens::receiptList));
    PhoneWindow window(list);
    list->apiDidFinishDownloadingWithDictionary(FunctionCode::GetBuyers, buyers);
    MainThreadMeter meter;
    MainThreadFigures figures;
    if (!meter.runUntil([list] { return list->buyersList().has_value(); })) {
        state.SkipWithError("the buyers were not listed");
        User::instance().reset();
        return;
    }
    meter.settle();
    const QStringList keystrokes{QStringLiteral("a"), QStringLiteral("ap"), QStringLiteral("ape"),
                                 QStringLiteral("apellido4")};
    int next = 0;
    for (auto _ : state) {
        meter.reset();
        meter.act([&] { list->searchBarTextDidChange(keystrokes[next++ % keystrokes.size()]); });
        benchmark::DoNotOptimize(list->filteredTableData().size());
        // The rows of the previous keystroke go, the rows ahead are built, as on the event loop.
        for (int i = 0; i < 5; ++i)
            meter.turn();
        figures.add(meter);
    }
    figures.report(state);
    User::instance().reset();
}
BENCHMARK(BM_BuyerSearchKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
