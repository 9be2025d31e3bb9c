#pragma once

#include "support/SandboxFixture.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// tarvello-demo run as a child process, headless, with a temporary folder and a home of its own.
namespace demo_child {

inline QString program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tarvello-demo");
}

struct Run {
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString out, err;
    QStringList leftBehind; // what the run left in its temporary folder, and home/... in its home
};

class Child {
public:
    Child() {
        QDir().mkpath(temp());
        QDir().mkpath(home());
        // An empty home folder and no XDG locations: the demo keeps its settings and documents
        // in its own temporary folder and must leave the home folder empty.
        environment_.insert(QStringLiteral("HOME"), home());
        for (const char* location :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment_.remove(QString::fromLatin1(location));
        environment_.insert(QStringLiteral("TMPDIR"), temp());
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment_.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment_.remove(QStringLiteral("TARVELLO_BASE_URL"));
        environment_.remove(QStringLiteral("TARVELLO_CA_FILE"));
        environment_.remove(QStringLiteral("TARVELLO_READER"));
        environment_.remove(QStringLiteral("TARVELLO_DEMO_CALLED_AS"));
        // A sanitizer's report must not pass for the run's status; leaks are the suite's
        // business.
        environment_.insert(QStringLiteral("ASAN_OPTIONS"),
                            QStringLiteral("exitcode=99:detect_leaks=0"));
    }

    QProcessEnvironment& environment() { return environment_; }
    // Runs in the child between its fork and the program's start (a umask of its own, say).
    void setChildSetup(std::function<void()> setup) { childSetup_ = std::move(setup); }
    QString temp() const { return scratch_.filePath(QStringLiteral("tmp")); }
    QString home() const { return scratch_.filePath(QStringLiteral("home")); }

    // Runs it until it ends, serving this thread's events (an in-process sandbox answers
    // meanwhile); whileRunning is called at each turn with the running process.
    Run run(const QStringList& arguments, int timeoutMs = 120000,
            const std::function<void(QProcess&)>& whileRunning = {}) {
        QProcess demo;
        demo.setProcessEnvironment(environment_);
        if (childSetup_)
            demo.setChildProcessModifier(childSetup_);
        demo.start(program(), arguments);
        Run run;
        if (!demo.waitForStarted(10000)) {
            ADD_FAILURE() << "tarvello-demo did not start";
            return run;
        }
        if (!waitUntil(
                [&] {
                    if (whileRunning && demo.state() == QProcess::Running)
                        whileRunning(demo);
                    return demo.state() == QProcess::NotRunning;
                },
                timeoutMs)) {
            demo.kill();
            demo.waitForFinished();
            ADD_FAILURE() << "tarvello-demo did not end in " << timeoutMs << " ms";
        }
        run.exitStatus = demo.exitStatus();
        run.exitCode = demo.exitCode();
        run.out = QString::fromUtf8(demo.readAllStandardOutput());
        run.err = QString::fromUtf8(demo.readAllStandardError());
        const auto entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
        run.leftBehind = QDir(temp()).entryList(entries);
        for (const QString& entry : QDir(home()).entryList(entries))
            run.leftBehind << QStringLiteral("home/") + entry;
        return run;
    }

    // The same against the sandbox, with its API key unless arguments give one.
    Run runOn(SandboxFixture& sandbox, const QStringList& arguments, int timeoutMs = 120000,
              const std::function<void(QProcess&)>& whileRunning = {}) {
        QStringList line{"--base-url", sandbox.baseUrl(), "--ca-file", sandbox.caFile()};
        if (!arguments.contains(QStringLiteral("--api-key")))
            line << "--api-key" << sandbox.apiKey();
        return run(line + arguments, timeoutMs, whileRunning);
    }

private:
    QTemporaryDir scratch_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    std::function<void()> childSetup_;
};

} // namespace demo_child
