#include "BackEndState.h"
#include "DemoCommand.h"
#include "DemoLog.h"
#include "DemoOptions.h"
#include "DemoWindow.h"
#include "LoggedAnswer.h"
#include "ScratchFolder.h"
#include "api/APIController.h"
#include "platform/core/PrivateHome.h"
#include "platform/core/RuntimeFolder.h"
#include "sandbox/StopSignals.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// Made before the application object, for Qt to find. What the SDK keeps through Qt's standard
// locations (its settings, downloaded logos) stays in the run's scratch folder, not the home
// folder.
std::optional<RuntimeFolder> runtimeFolder;
std::optional<PrivateHome> privateHome;
std::atomic_bool qtStarted = false;

void removeFolders() {
    runtimeFolder.reset();
    privateHome.reset();
    ScratchFolder::remove();
}

// The demo's folders go last, once everything that used them has gone.
struct FolderRemoval {
    ~FolderRemoval() { removeFolders(); }
};

// A fatal message ends the program without a destructor: its folders go here first. One before
// the application object exists means Qt could not start (no display, or no such platform): the
// run ends with that said, and a status of its own instead of an abort.
void removeBeforeFatalEnd() {
    removeFolders();
    if (qtStarted)
        return;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    std::fprintf(stderr,
                 "tarvello-demo cannot start: Qt has no window system to run on "
                 "(QT_QPA_PLATFORM=%s, DISPLAY=%s); without a display the demo runs headless "
                 "(QT_QPA_PLATFORM=offscreen)\n",
                 platform.constData(), display.constData());
    std::fflush(stderr);
    std::_Exit(1);
}

// The answer to a line that does not run: the usage for --help (status 0), a refusal (status 2);
// none when the line runs.
std::optional<int> answerWithoutRunning(const DemoOptions& options) {
    if (options.help) {
        std::fputs(qPrintable(DemoOptions::usage()), stdout);
        return 0;
    }
    if (const QString problem = commandLineProblem(options); !problem.isEmpty())
        return refuseCommandLine(problem);
    return std::nullopt;
}

// tarvello-demo --check-args ARGS...: ARGS read as a run reads them, starting nothing. A line the
// run answers without running is answered the same way; a line it runs prints its command and
// the command's arguments, one a line.
int checkCommandLine(const DemoOptions& options) {
    if (const std::optional<int> status = answerWithoutRunning(options))
        return *status;
    if (!options.command.isEmpty())
        std::fputs(qPrintable((QStringList{options.command} + options.arguments).join('\n') + '\n'),
                   stdout);
    return 0;
}

// A run killed outright (SIGKILL, a crash) says nothing: the last operation the back end holds,
// registered or pending, is noted in the scratch folder as soon as the event loop goes idle after
// its answer (and again once its card's report is answered), for demo/run-demo.sh to name, as a
// stopped run names it itself.
void noteHeldOperations(QObject* context) {
    QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, context,
        [noted = QString(), seen = QString()]() mutable {
            // The log read again only once it has grown or moved on.
            const QVariantList log = APIController::getRequestLog();
            const QVariantMap last = log.isEmpty() ? QVariantMap() : log.last().toMap();
            const QString now =
                QStringLiteral("%1 %2 %3")
                    .arg(QString::number(log.size()), last.value(QStringLiteral("time")).toString(),
                         last.value(QStringLiteral("host")).toString());
            if (now == seen)
                return;
            seen = now;
            const std::optional<TakenOperation> held = lastHeldOperation();
            const QString text = held ? heldAtStopText(*held) : QString();
            // One it no longer holds (reversed) is no longer named.
            if (text != noted &&
                ScratchFolder::keepNote(QStringLiteral("held-operation"), text.toUtf8()))
                noted = text;
        });
}

} // namespace

int main(int argc, char** argv) {
    // The line as the program was given it (Qt's application object is not made yet).
    QStringList line;
    for (int i = 0; i < argc; ++i)
        line << QString::fromLocal8Bit(argv[i]);
    if (line.value(1) == QLatin1String("--check-args")) {
        line.removeAt(1);
        return checkCommandLine(DemoOptions::parse(line));
    }
    // Help, or a line the run refuses, before anything starts.
    const DemoOptions options = DemoOptions::parse(line);
    if (const std::optional<int> status = answerWithoutRunning(options))
        return *status;
    BackEndState::setFile(options.backEndState);

    // A stop before its handling is set up below waits for it, so the folders made meanwhile go
    // with the run as after any stop.
    std::optional<HeldStops> held(std::in_place);
    DemoLog::install(&removeBeforeFatalEnd);
    const FolderRemoval folders;
    runtimeFolder.emplace(ScratchFolder::folderTemplate(QStringLiteral("runtime")));
    privateHome.emplace(ScratchFolder::folderTemplate(QStringLiteral("home")));
    if (!privateHome->isValid()) {
        std::fprintf(stderr,
                     "tarvello-demo cannot start: no temporary folder for its settings: %s\n",
                     qPrintable(privateHome->errorString()));
        return 1;
    }
    // Without a display the demo runs headless.
    if (noDisplayGiven())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qtStarted = true;
    QApplication::setApplicationName("tarvello-demo");
    // As a real host does: the SDK sends it as "Client-Version" with its POSTs.
    QApplication::setApplicationVersion("1.0");
    // SIGTERM, SIGINT or SIGHUP end the event loop; the run then unwinds as after its completion,
    // without printing one.
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopped, &app,
                     [&stop] { QCoreApplication::exit(stop.exitStatus()); });
    // A stop while the run unwinds waits for nothing: the folders still go.
    stop.catchUntilExit();
    held.reset();
    noteHeldOperations(&app);

    if (QString problem; !options.log.isEmpty() && !DemoLog::sendTo(options.log, &problem))
        return refuseCommandLine(problem);
    if (QString problem; !applyBackEndOptions(options, &problem))
        return refuseCommandLine(problem);

    // The window's simulated-card panel and every command use the reader in force from here (its
    // name was checked with the line).
    if (!applyReaderOption(options))
        return refuseCommandLine(readerOptionProblem(options));

    DemoWindow window;
    if (options.apiKey)
        window.setApiKey(*options.apiKey);
    if (options.token)
        window.setToken(*options.token);
    int status = 0;
    if (!options.command.isEmpty()) {
        status = runDemoCommand(options, &window);
    } else {
        window.show();
        status = QApplication::exec();
    }
    if (stop.received()) {
        status = stop.exitStatus();
        // No completion is printed: an operation the back end holds is named all the same,
        // pending while its card's report has not been accepted.
        if (const std::optional<TakenOperation> held = lastHeldOperation())
            std::fprintf(stderr, "stopped by signal %d %s\n", stop.received(),
                         qPrintable(heldAtStopText(*held)));
    }
    // A command line the demo refused (status 2) ran nothing to look at.
    if (!options.log.isEmpty() && status != 2)
        std::fprintf(stderr, "# the log of this run: %s\n", qPrintable(options.log));
    return status;
}
