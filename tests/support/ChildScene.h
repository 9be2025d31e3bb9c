#pragma once

#include <QProcess>
#include <QStringList>
#include <optional>

// A test that plays a scene in a child process: the parent runs this test program again for one
// scene, handing it its sandbox and what the scene needs through an environment variable.
namespace child_scene {

// The values the parent handed over in variable; none when this process is not such a child.
std::optional<QStringList> handedOver(const char* variable, qsizetype count);

// Points the SDK at the sandbox named by values (base URL, CA file, API key, user id), as the
// merchant whose token is token.
void beginAsMerchant(const QStringList& values, const QString& token);

// This process's environment, headless, with values handed over in variable.
QProcessEnvironment environmentFor(const char* variable, const QStringList& values);

// Runs this test program in child for the tests gtestFilter names; false when it did not start.
bool start(QProcess& child, const QProcessEnvironment& environment, const QString& gtestFilter);

// Waits, serving this thread's events, up to timeoutMs for child to end by itself and kills it
// otherwise; whether it ended by itself.
bool waitForEnd(QProcess& child, int timeoutMs);

} // namespace child_scene
