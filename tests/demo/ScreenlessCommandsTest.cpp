#include "ScreenlessCommands.h"
#include "DemoLog.h"

#include "api/APIConfiguration.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

// The printable receipt of an operation the back end has none for: the run says why, in the
// back end's words, and writes no file.
TEST(ScreenlessCommands, AReceiptThatDoesNotComeSaysWhy) {
    TemporaryDefaults defaults;
    SandboxFixture sandbox;
    ASSERT_TRUE(startOnSandbox(sandbox));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("x.pdf"));
    std::optional<QVariantMap> result;
    bool succeeded = true;
    QString error;
    ASSERT_TRUE(runScreenlessCommand(
        QStringLiteral("receipt-pdf"), {QStringLiteral("999999"), file},
        [&](const QVariantMap& answer, bool success) {
            result = answer;
            succeeded = success;
        },
        &error))
        << error.toStdString();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(result->value(QStringLiteral("reason")).toString(),
              QString::fromUtf8("the back end sent no receipt for operation 999999: La operación "
                                "no existe (code 404)"));
    EXPECT_FALSE(QFile::exists(file));
    resetSession();
    leaveSandboxBackEnd();
}

// The line a run says of a request that got no answer: a back end that took the request and
// answered later than the client waits is named as one that did not answer in time, one that
// closed the connection as out of reach.
TEST(ScreenlessCommands, ARequestWithoutAnswerNamesWhyTheBackEndGaveNone) {
    TemporaryDefaults defaults;
    SandboxFixture sandbox;
    ASSERT_TRUE(startOnSandbox(sandbox));
    QLoggingCategory::setFilterRules(QStringLiteral("tarvello.api.info=true"));
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    DemoLog::install();
    const int wait = APIConfiguration::current()->requestTimeout();
    const int sessionWait = APIConfiguration::current()->sessionClientTimeout();
    APIConfiguration::current()->setRequestTimeout(1000);
    APIConfiguration::current()->setSessionClientTimeout(1000);
    const QString origin = sandbox.baseUrl();
    const struct {
        const char* what;
        SandboxReply reply;
        QString says;
    } answers[] = {
        {"late", SandboxReply::ok().heldBack(),
         "the back end at " + origin + " did not answer in time"},
        {"dropped", SandboxReply::dropped(), "could not reach the back end at " + origin + ": "},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.what);
        sandbox->scriptOnce("*", SandboxServer::apiPath("/*"), answer.reply);
        const int before = DemoLog::unreachedCount();
        std::optional<bool> succeeded;
        QString error;
        ASSERT_TRUE(runScreenlessCommand(
            QStringLiteral("batches"), {},
            [&](const QVariantMap&, bool success) { succeeded = success; }, &error))
            << error.toStdString();
        EXPECT_TRUE(waitUntil([&] { return succeeded.has_value(); }));
        EXPECT_FALSE(succeeded.value_or(true));
        EXPECT_GT(DemoLog::unreachedCount(), before);
        const QString said = DemoLog::unreachedBackEnd();
        EXPECT_TRUE(said.startsWith(answer.says)) << said.toStdString();
        sandbox->releaseHeld();
    }
    APIConfiguration::current()->setRequestTimeout(wait);
    APIConfiguration::current()->setSessionClientTimeout(sessionWait);
    qInstallMessageHandler(previous);
    resetSession();
    leaveSandboxBackEnd();
}
