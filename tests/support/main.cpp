#include "platform/core/PrivateHome.h"
#include "platform/core/RuntimeFolder.h"
#include "platform/core/ServiceRegistry.h"
#include "support/FixedCameras.h"
#include "support/NameLookupGuard.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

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
    const RuntimeFolder runtime(QDir::tempPath() +
                                QStringLiteral("/tarvello-tests-runtime-XXXXXX"));
    // The settings, documents and caches of the tests and of the programs they start go to a
    // home of the run's own, removed at its end: nothing is written in the user's.
    const PrivateHome home(QDir::tempPath() + QStringLiteral("/tarvello-tests-home-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "No temporary folder for the tests' settings: %s\n",
                     qPrintable(home.errorString()));
        return 1;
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
    const int status = RUN_ALL_TESTS();
    // A lookup between tests failed none of them.
    if (const int lookups = NameLookupGuard::refusedOutsideTests()) {
        std::fprintf(stderr, "%d name lookups outside the tests (see above)\n", lookups);
        return 1;
    }
    return status;
}
