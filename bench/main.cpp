#include "platform/core/RuntimeFolder.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    const RuntimeFolder runtime(QDir::tempPath() +
                                QStringLiteral("/tarvello-bench-runtime-XXXXXX"));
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
