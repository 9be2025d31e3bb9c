#include "platform/core/PrivateHome.h"
#include "platform/core/RuntimeFolder.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>
#include <cstdio>

int main(int argc, char** argv) {
    const RuntimeFolder runtime(QDir::tempPath() +
                                QStringLiteral("/tarvello-bench-runtime-XXXXXX"));
    // What the SDK keeps (settings, downloaded logos) goes with the run, not into the home folder.
    const PrivateHome home(QDir::tempPath() + QStringLiteral("/tarvello-bench-home-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "No temporary folder for the benchmarks' settings: %s\n",
                     qPrintable(home.errorString()));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The SDK's log is off: the output is the figures only.
    QLoggingCategory::setFilterRules(QStringLiteral("tarvello.*=false"));
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
