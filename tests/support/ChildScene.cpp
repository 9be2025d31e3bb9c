/*
 * Lets one test run in a fresh copy of this test program. The parent builds the environment with
 * environmentFor, launches the child with start and bounds its run with waitForEnd. The child
 * reads the same variable back with handedOver and passes the values to beginAsMerchant in the
 * order base URL, CA file, API key, user id. Values travel joined by newlines, so a value holding
 * a newline splits into extra parts.
 */
#include "support/ChildScene.h"

#include "session/User.h"
#include "support/SandboxBackEnd.h"
#include "support/TestSupport.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace child_scene {

std::optional<QStringList> handedOver(const char* variable, qsizetype count) {
    // Unset (not a child), it would read as one empty value.
    if (!qEnvironmentVariableIsSet(variable))
        return std::nullopt;
    const QStringList values = qEnvironmentVariable(variable).split(u'\n');
    // A wrong count (say, a value holding a newline, which gives one part too many) reads as no
    // hand-over rather than shifted values.
    if (values.size() != count)
        return std::nullopt;
    return values;
}

void beginAsMerchant(const QStringList& values, const QString& token) {
    EXPECT_TRUE(useSandboxBackEnd(values.at(0), values.at(1)));
    TarvelloSDK::sharedSDK().startWithAPIKey(values.at(2));
    TarvelloSDK::sharedSDK().setUserToken(token);
    // The token goes to both the SDK and User::instance(), alongside the user id.
    User::instance().setToken(token);
    User::instance().setUserId(values.at(3));
}

QProcessEnvironment environmentFor(const char* variable, const QStringList& values) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), values.join(u'\n'));
    // The offscreen platform lets the child build its screens without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

bool start(QProcess& child, const QProcessEnvironment& environment, const QString& gtestFilter) {
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + gtestFilter});
    // Only the start is awaited here, for up to 10 s; the child's run is left to waitForEnd.
    return child.waitForStarted(10000);
}

bool waitForEnd(QProcess& child, int timeoutMs) {
    const bool ended = waitUntil([&] { return child.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ended) {
        // After the timeout the child is killed and given up to 10 s to be reaped; the result
        // stays false either way.
        child.kill();
        child.waitForFinished(10000);
    }
    return ended;
}

} // namespace child_scene
