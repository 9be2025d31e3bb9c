/*
 * Gives API tests a gtest fixture that points the started SDK at a loopback sandbox server, plus a
 * delegate that turns each callback it receives into a short string in events. SetUp hands the
 * sandbox to startOnSandbox and TearDown calls leaveSandboxBackEnd. A test then scripts replies
 * and waits on the delegate.
 */
#pragma once

#include "api/APIConfiguration.h"
#include "api/APIController.h"
#include "api/APIControllerDelegate.h"
#include "platform/core/ServiceRegistry.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <gtest/gtest.h>

// Records what a delegate-style request delivered. Each optional hook can be switched off to
// stand for a delegate that does not implement it.
class RecordingDelegate : public APIControllerDelegate {
public:
    // This hook has no switch, so a failure is always recorded, as "fail:" plus the function
    // number.
    void apiDidFailWithError(const TarvelloError& error, int functionName) override {
        failure = error;
        events << QStringLiteral("fail:%1").arg(functionName);
    }
    bool apiDidFinishDownloadingWithDictionary(int functionName,
                                               const std::optional<QVariantMap>& answer) override {
        // Returning false stands for an unimplemented hook; nothing is appended, so wait() gets no
        // event from it.
        if (!handlesDictionary)
            return false;
        dictionary = answer;
        // With answer present and functionName 3 this records "dict:3"; with an empty optional it
        // records "nodict:3".
        events << QStringLiteral("%1:%2").arg(answer ? "dict" : "nodict").arg(functionName);
        return true;
    }
    bool apiDidFinishDownloadingWithData(int functionName, const QByteArray& bytes) override {
        if (!handlesData)
            return false;
        data = bytes;
        events << QStringLiteral("data:%1").arg(functionName);
        return true;
    }
    bool sessionExpiredWithMessage(const QString& message) override {
        if (!handlesMessage)
            return false;
        events << QStringLiteral("expired:") + message;
        return true;
    }
    bool sessionExpired() override {
        if (!handlesPlain)
            return false;
        events << QStringLiteral("expired");
        return true;
    }

    // Any enabled hook that runs ends the wait, because each one appends to events; the result is
    // whatever waitUntil returns.
    bool wait() {
        return waitUntil([this] { return !events.isEmpty(); });
    }

    bool handlesDictionary = true;
    bool handlesData = true;
    bool handlesMessage = true;
    bool handlesPlain = true;
    QStringList events;
    std::optional<QVariantMap> dictionary;
    QByteArray data;
    TarvelloError failure;
};

// A sandbox on loopback that the client trusts through its CA file, and a started SDK.
class ApiSandboxTest : public ::testing::Test {
protected:
    // Subclasses pass server options through; by default the options are default-constructed.
    explicit ApiSandboxTest(const SandboxServer::Options& options = {})
        : sandbox(options) {}

    void SetUp() override {
        QLoggingCategory::setFilterRules(QStringLiteral("tarvello.api.info=false"));
        startOnSandbox(sandbox);
        QCoreApplication::setApplicationVersion(QStringLiteral("3.1.4"));
    }
    void TearDown() override { leaveSandboxBackEnd(); }

    // Every endpoint answers this reply until told otherwise.
    void answerEverything(const SandboxReply& reply) { sandbox->script("*", "/*", reply); }

    // Members are built in declaration order and destroyed in reverse, so defaults outlives
    // sandbox and delegate.
    TemporaryDefaults defaults;
    SandboxFixture sandbox;
    RecordingDelegate delegate;
};
