// The sandbox back end as a program, for the demo and for trying the SDK by hand.
//   tarvello-sandbox [--port N] [--cert-dir DIR] [--fixture FILE] [--state FILE]
//                    [--foreign-certificate] [--parent-pid N]
// Prints {"baseUrl": ..., "caFile": ...} as one line on stdout, then serves until stopped. Without
// --cert-dir its CA and key go to a temporary folder, tarvello-sandbox-PID-XXXXXX, removed at the
// end, a stop by SIGTERM, SIGINT or SIGHUP included (after a SIGKILL, its starter removes it). A
// state file another sandbox serves from stops the start, naming that sandbox's process. With
// --parent-pid it stops as on SIGTERM once process N, which started it, is gone, also when it was
// gone before the sandbox got that far; a running process N that did not start it is refused at
// once.

#include "sandbox/SandboxServer.h"
#include "sandbox/StopSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Whether process `pid` runs: it exists and has not ended (a process that ended is kept as a
// zombie until its parent takes its status).
bool isRunning(qint64 pid) {
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "PID (COMMAND) STATE ...", the command possibly holding spaces and parentheses.
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    const char state = end >= 0 && end + 2 < line.size() ? line.at(end + 2) : '?';
    return state != 'Z' && state != 'X';
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Before any folder is made: a stop ends the event loop, and the folder goes on the way out.
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopped, &app,
                     [&stop] { QCoreApplication::exit(stop.exitStatus()); });
    QCoreApplication::setApplicationName(QStringLiteral("tarvello-sandbox"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sandbox back end over HTTPS on 127.0.0.1"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption certOption(
        QStringLiteral("cert-dir"),
        QStringLiteral("Folder for the generated CA and server certificate (default: a temporary "
                       "folder)."),
        QStringLiteral("dir"));
    const QCommandLineOption fixtureOption(
        QStringLiteral("fixture"),
        QStringLiteral("JSON fixture to load instead of the built-in one."),
        QStringLiteral("file"));
    const QCommandLineOption stateOption(
        QStringLiteral("state"),
        QStringLiteral("JSON file that keeps the sales, refunds and batches across runs: read at "
                       "start when it exists, made from the fixture otherwise, written after "
                       "every change."),
        QStringLiteral("file"));
    const QCommandLineOption foreignOption(
        QStringLiteral("foreign-certificate"),
        QStringLiteral("Serve a certificate of another authority than the CA file it writes, as "
                       "an impostor would."));
    const QCommandLineOption parentOption(
        QStringLiteral("parent-pid"),
        QStringLiteral("Stop when the process that started this one, of this id, is gone."),
        QStringLiteral("pid"));
    parser.addOptions(
        {portOption, certOption, fixtureOption, stateOption, foreignOption, parentOption});
    parser.process(app);

    if (parser.isSet(parentOption)) {
        bool ok = false;
        const qint64 parent = parser.value(parentOption).toLongLong(&ok);
        if (!ok || parent <= 0) {
            std::fprintf(stderr, "tarvello-sandbox: invalid parent pid\n");
            return 2;
        }
        // The parent's end comes as a SIGTERM, which the StopSignals above turn into a clean
        // stop. A parent gone before the request leaves nothing to wait for: nothing is made yet.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
            std::perror("tarvello-sandbox: prctl");
            return 1;
        }
        const qint64 actual = qint64(::getppid());
        if (actual != parent) {
            if (!isRunning(parent))
                return 128 + SIGTERM;
            // Followed, a process that is not the parent would never stop it.
            std::fprintf(stderr,
                         "tarvello-sandbox: --parent-pid %lld names a running process that did "
                         "not start this one (its parent is process %lld)\n",
                         static_cast<long long>(parent), static_cast<long long>(actual));
            return 2;
        }
    }

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "tarvello-sandbox: invalid port\n");
        return 2;
    }

    SandboxServer::Options options;
    options.port = quint16(port);
    options.foreignCertificate = parser.isSet(foreignOption);
    std::unique_ptr<QTemporaryDir> temporary;
    if (parser.isSet(certOption)) {
        options.certificateDirectory = QDir(parser.value(certOption)).absolutePath();
    } else {
        // Named after this process, so the one that started it can find and remove it after an
        // end that leaves no time to (SIGKILL).
        temporary = std::make_unique<QTemporaryDir>(
            QDir::tempPath() + QStringLiteral("/tarvello-sandbox-%1-XXXXXX").arg(::getpid()));
        options.certificateDirectory = temporary->path();
    }
    if (parser.isSet(fixtureOption)) {
        QFile file(parser.value(fixtureOption));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "tarvello-sandbox: cannot read %s\n", qPrintable(file.fileName()));
            return 2;
        }
        options.fixture = file.readAll();
        // A fixture that does not load is named with what is wrong in it.
        QString problem;
        if (!SandboxState().loadFixture(options.fixture, &problem)) {
            std::fprintf(stderr, "tarvello-sandbox: the fixture %s does not load: %s\n",
                         qPrintable(file.fileName()), qPrintable(problem));
            return 1;
        }
    }
    if (parser.isSet(stateOption))
        options.stateFile = parser.value(stateOption);

    SandboxServer server;
    if (!server.start(options)) {
        std::fprintf(stderr, "tarvello-sandbox: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const QJsonObject info{{QStringLiteral("baseUrl"), server.baseUrl()},
                           {QStringLiteral("caFile"), server.caFile()}};
    std::printf("%s\n", QJsonDocument(info).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return app.exec();
}
