#include "platform/core/ServiceRegistry.h"
#include "support/FixedCameras.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {
// A run asked for under a decimal-comma locale (TARVELLO_COMMA_LOCALE) counts only when both C's
// printf and Qt's system locale really write a comma.
bool commaLocaleInForce() {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    return std::strcmp(text, "0,5") == 0 && QLocale::system().decimalPoint() == QStringLiteral(",");
}
} // namespace

int main(int argc, char** argv) {
    // Without XDG_RUNTIME_DIR Qt makes a runtime folder in the temporary folder and leaves it
    // there: a test binary run by hand has one of its own, which goes with it.
    std::unique_ptr<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/tarvello-tests-runtime-XXXXXX"));
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes the process's locale from the environment, as an application does.
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("TARVELLO_COMMA_LOCALE") && !commaLocaleInForce()) {
        std::fprintf(stderr, "No decimal-comma locale in force (LC_ALL=%s, LOCPATH=%s)\n",
                     qgetenv("LC_ALL").constData(), qgetenv("LOCPATH").constData());
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("TarvelloTests"));
    Services::setDefault<CameraDevices>(std::make_shared<FixedCameras>(false));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
