#include "DemoCommand.h"
#include "DemoLog.h"
#include "DemoOptions.h"
#include "DemoWindow.h"
#include "ScratchFolder.h"
#include "platform/core/RuntimeFolder.h"
#include "reader/service/ReaderFactory.h"
#include "sandbox/StopSignals.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <optional>

namespace {

// The demo's temporary folder goes last, once everything that used it has gone.
struct ScratchRemoval {
    ~ScratchRemoval() { ScratchFolder::remove(); }
};

} // namespace

int main(int argc, char** argv) {
    // A stop before its handling is set up below waits for it, so the folders made meanwhile go
    // with the run as after any stop.
    std::optional<HeldStops> held(std::in_place);
    DemoLog::install();
    const ScratchRemoval scratch;
    const RuntimeFolder runtime(ScratchFolder::folderTemplate(QStringLiteral("runtime")));
    // Without a display the demo runs headless.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("tarvello-demo");
    // As a real host does: the SDK sends it as "Client-Version" with its POSTs.
    QApplication::setApplicationVersion("1.0");
    // SIGTERM, SIGINT or SIGHUP end the event loop; the run then unwinds as after its completion,
    // without printing one.
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopped, &app,
                     [&stop] { QCoreApplication::exit(stop.exitStatus()); });
    held.reset();

    const DemoOptions options = DemoOptions::parse(QApplication::arguments());
    if (options.help) {
        std::fputs(qPrintable(DemoOptions::usage()), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s\n%s", qPrintable(options.error), qPrintable(DemoOptions::usage()));
        return 2;
    }
    if (options.command.isEmpty() && runsHeadless()) {
        std::fprintf(stderr, "without a display the demo's window takes no clicks: give a command "
                             "(tarvello-demo --help)\n");
        return 2;
    }
    if (QString problem; !options.log.isEmpty() && !DemoLog::sendTo(options.log, &problem)) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }
    if (QString problem; !applyBackEndOptions(options, &problem)) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }

    // The window's simulated-card panel and every command use the reader in force from here.
    if (!applyReaderOption(options)) {
        std::fprintf(stderr, "unknown reader: %s (the readers: %s, %s)\n",
                     qPrintable(*options.readerKind), ReaderFactory::kBluetooth,
                     ReaderFactory::kSimulated);
        return 2;
    }

    DemoWindow window;
    if (options.apiKey)
        window.setApiKey(*options.apiKey);
    if (options.token)
        window.setToken(*options.token);
    int status = 0;
    if (!options.command.isEmpty()) {
        status = runDemoCommand(options, &window);
        if (stop.received())
            status = stop.exitStatus();
    } else {
        window.show();
        status = QApplication::exec();
    }
    // A command line the demo refused (status 2) ran nothing to look at.
    if (!options.log.isEmpty() && status != 2)
        std::fprintf(stderr, "# the log of this run: %s\n", qPrintable(options.log));
    return status;
}
