#include "BenchSandbox.h"
#include "MainThreadMeter.h"
#include "api/APIConfiguration.h"
#include "model/Sale.h"
#include "payment/flow/InstallmentsPickerController.h"
#include "payment/flow/PaymentMethodCell.h"
#include "payment/flow/PickPaymentMethodController.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "reader/simulated/CardProfile.h"
#include "reader/simulated/SimulatedReader.h"
#include "session/AccountSettings.h"
#include "session/User.h"

#include "sandbox/SandboxServer.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

int rowTitled(PickPaymentMethodController* screen, const QString& title) {
    auto* table = screen->outlet<TableView>("paymentMethodsTable");
    for (int row = 0; table && row < table->numberOfRowsInSection(0); ++row)
        if (auto* cell = qobject_cast<PaymentMethodCell*>(table->cellForRowAtIndexPath({0, row})))
            if (cell->creditCardTitle()->text() == title)
                return row;
    return -1;
}

} // namespace

// A host's chip-and-PIN charge through the SDK's own screens, headless: the payment-method
// list, an institution, its plan picker, the card-reading screen with a simulated reader, the
// sandbox back end on its own thread over a real socket. Reported per charge: the wall time,
// the main thread's own work (time beyond the back end and the waits for the reader) and the
// longest main-thread event.
static void BM_HeadlessCardCharge(benchmark::State& state) {
    QTemporaryDir defaultsDir;
    QTemporaryDir certificates;
    Services::set(std::make_shared<UserDefaults>(defaultsDir.path()));
    ScopedManualClock clock;

    SandboxServer sandbox;
    if (!startBenchSandbox(state, sandbox, certificates.path()))
        return;
    SandboxUser* merchant = sandbox.state().userForToken(sandbox.state().defaultToken());
    if (!merchant) {
        state.SkipWithError("no merchant in the sandbox");
        return;
    }
    const QString userId = QString::number(merchant->userId);
    const QString token = sandbox.state().issueToken(merchant->userId);
    // The back end answers from its own thread: its work is not the main thread's.
    QThread backEnd;
    sandbox.moveToThread(&backEnd);
    backEnd.start();

    TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
    sdk.startWithAPIKey(sandbox.state().defaultApiKey());
    sdk.setUserToken(token);
    User::instance().setIsLoggedIn(true);
    User::instance().setUserId(userId);
    User::instance().setToken(token);
    auto reader = SimulatedReader::withDefaultReaders();
    Services::set<ReaderFactory>(reader);

    QWidget host;
    host.resize(375, 667);
    host.show();
    Window* window = Window::forWidget(&host);
    MainThreadMeter meter(&clock.clock());
    MainThreadFigures figures;

    for (auto _ : state) {
        // The cardholder's card, read once by this charge's card wait.
        reader->presentCardNamed(QStringLiteral("chip-pin"));
        meter.reset();
        int completions = 0;
        bool approved = false;
        meter.act([&] {
            sdk.chargeAmount(90, &host, [&](const QVariantMap&, bool success) {
                ++completions;
                approved = success;
            });
        });
        auto sheet = [window]() -> NavigationController* {
            const auto shown = window->presentedViewControllers();
            return shown.isEmpty() ? nullptr : qobject_cast<NavigationController*>(shown.first());
        };
        PickPaymentMethodController* methods = nullptr;
        int row = -1;
        const bool listed = meter.runUntil([&] {
            NavigationController* nav = sheet();
            methods =
                nav && !nav->viewControllers().isEmpty()
                    ? qobject_cast<PickPaymentMethodController*>(nav->viewControllers().first())
                    : nullptr;
            row = methods && !methods->isDisplayingActivityIndicator()
                      ? rowTitled(methods, QStringLiteral("Banco Sur"))
                      : -1;
            return row >= 0;
        });
        if (!listed) {
            state.SkipWithError("no payment methods");
            break;
        }
        meter.act([&] {
            methods->outlet<TableView>("paymentMethodsTable")->tapRowAtIndexPath({0, row});
        });
        meter.settle();
        auto* picker = qobject_cast<InstallmentsPickerController*>(sheet()->topViewController());
        if (!picker) {
            state.SkipWithError("no plan picker");
            break;
        }
        meter.act([&] { picker->outlet<TableView>("tableView")->tapRowAtIndexPath({1, 0}); });
        if (!meter.runUntil([&] { return completions > 0; }) || !approved) {
            state.SkipWithError("the charge did not end approved");
            break;
        }
        meter.settle();
        figures.add(meter);
        Sale::sharedSale().cleanSale();
    }

    figures.report(state);
    while (!window->presentedViewControllers().isEmpty())
        window->rootViewController()->dismissViewControllerAnimated(false);
    meter.settle();
    QMetaObject::invokeMethod(
        &sandbox,
        [&sandbox] {
            sandbox.stop();
            sandbox.moveToThread(QCoreApplication::instance()->thread());
        },
        Qt::BlockingQueuedConnection);
    backEnd.quit();
    backEnd.wait();
    Sale::sharedSale().cleanSale();
    User::instance().reset();
    AccountSettings::instance().reset();
    Services::set<ReaderFactory>(nullptr);
    Services::set<APIConfiguration>(nullptr);
    Services::set<UserDefaults>(nullptr);
}
BENCHMARK(BM_HeadlessCardCharge)->Unit(benchmark::kMillisecond);
