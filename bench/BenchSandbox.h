#pragma once

#include "api/APIConfiguration.h"
#include "platform/core/ServiceRegistry.h"
#include "session/User.h"

#include "sandbox/SandboxServer.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

// Starts the sandbox on loopback, its certificates kept in `certificateDirectory`, and points the
// API configuration at it. When it does not start the benchmark is marked skipped and false comes
// back.
inline bool startBenchSandbox(benchmark::State& state, SandboxServer& sandbox,
                              const QString& certificateDirectory) {
    SandboxServer::Options options;
    options.certificateDirectory = certificateDirectory;
    if (!sandbox.start(options)) {
        state.SkipWithError("sandbox did not start");
        return false;
    }
    auto configuration = std::make_shared<APIConfiguration>();
    configuration->setBaseURL(sandbox.baseUrl());
    configuration->addTrustedCAFile(sandbox.caFile());
    Services::set<APIConfiguration>(configuration);
    return true;
}

// The sandbox serving from a thread of its own, so the main thread's time is the client's
// alone; the API configuration points at it while it lives. `prepare` (scripts, tokens) runs
// before it moves to its thread.
// A sandbox preparation that answers the API's `path` with the JSON `body`.
inline std::function<void(SandboxServer&)> answering(const QString& path, const QByteArray& body) {
    return [path, body](SandboxServer& server) {
        server.script("POST", SandboxServer::apiPath(path),
                      SandboxReply::raw(body, "application/json"));
    };
}

class ThreadedBenchSandbox {
public:
    explicit ThreadedBenchSandbox(benchmark::State& state,
                                  const std::function<void(SandboxServer&)>& prepare = {}) {
        if (!startBenchSandbox(state, server, certificates.path()))
            return;
        SandboxState& records = server.state();
        apiKey = records.defaultApiKey();
        if (SandboxUser* merchant = records.userForToken(records.defaultToken())) {
            userId = QString::number(merchant->userId);
            token = records.issueToken(merchant->userId);
        }
        if (prepare)
            prepare(server);
        started_ = true;
        server.moveToThread(&thread_);
        thread_.start();
    }
    ~ThreadedBenchSandbox() {
        if (!started_)
            return;
        QMetaObject::invokeMethod(
            &server,
            [this] {
                server.stop();
                server.moveToThread(QCoreApplication::instance()->thread());
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        Services::set<APIConfiguration>(nullptr);
    }
    ThreadedBenchSandbox(const ThreadedBenchSandbox&) = delete;
    ThreadedBenchSandbox& operator=(const ThreadedBenchSandbox&) = delete;

    bool started() const { return started_; }
    // Starts the SDK with the sandbox's API key and logs its merchant in (the SDK and User) with a
    // token of its own; undone by User's reset.
    void logIn() const {
        TarvelloSDK::sharedSDK().startWithAPIKey(apiKey);
        TarvelloSDK::sharedSDK().setUserToken(token);
        User::instance().setIsLoggedIn(true);
        User::instance().setUserId(userId);
        User::instance().setToken(token);
    }

    QString apiKey;
    QString userId; // the sandbox's merchant
    QString token;  // a valid session token of the merchant
    QTemporaryDir certificates;
    SandboxServer server;

private:
    QThread thread_;
    bool started_ = false;
};
