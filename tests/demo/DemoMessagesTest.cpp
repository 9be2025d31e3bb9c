#include "DemoChild.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// A child run of the demo against a sandbox of this process's.
class DemoMessages : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(demo_child::program()))
            GTEST_SKIP() << "tarvello-demo is not built";
    }
    // A token of the sandbox's merchant long enough to encrypt the card fields.
    QString cardToken() {
        const SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
        return merchant ? sandbox.state().issueToken(merchant->userId) : QString();
    }
    // The run's one completion line.
    static QJsonObject completionOf(const demo_child::Run& run) {
        return QJsonDocument::fromJson(run.out.trimmed().toUtf8()).object();
    }

    SandboxFixture sandbox;
};

// The back end says which credential it refused: the demo names it beside the SDK's error.
TEST_F(DemoMessages, ACredentialTheBackEndRefusedIsNamed) {
    const struct {
        QStringList arguments;
        const char* says;
    } runs[] = {
        {{"--api-key", "sbx_live_wrong", "--token", sandbox.merchantToken(), "batches"},
         "the back end refused the API key (--api-key): Invalid API key"},
        {{"--api-key", "sbx_live_wrong", "--token", sandbox.merchantToken(), "charge", "15",
          "--pay", "cash"},
         "the back end refused the API key (--api-key): Invalid API key"},
        {{"--token", "tok_aurora_nobody", "batches"},
         "the back end refused the token (--token): Invalid token"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments.join(' ').toStdString());
        const demo_child::Run ended = demo_child::Child().runOn(sandbox, run.arguments);
        EXPECT_EQ(ended.exitCode, 1) << ended.err.toStdString();
        EXPECT_FALSE(completionOf(ended).value("success").toBool(true)) << ended.out.toStdString();
        EXPECT_TRUE(ended.err.contains(QString::fromUtf8(run.says))) << ended.err.toStdString();
    }
}

// When the reader asks for another card after the card was read, the run names why: the card
// refused by its issuer, the back end out of reach, or the sale's request refused by the back
// end (an amount it does not take), with its message.
TEST_F(DemoMessages, ACardAskedForAgainSaysWhy) {
    const QString sale = SandboxServer::apiPath(QStringLiteral("/payments/savePayment.json"));
    const struct {
        const char* what;
        std::optional<SandboxReply> answer; // none: the back end's own
        QString amount;
        const char* card;
        QString says;
    } runs[] = {
        {"declined", SandboxReply::failure(51, "Fondos insuficientes"), "45", "swipe",
         "the card was refused (\"Fondos insuficientes\") and the reader asks for another"},
        {"unreached", SandboxReply::dropped(), "45", "chip-pin",
         "could not reach the back end at " + sandbox.baseUrl() + ": "},
        {"amount", std::nullopt, "1e20", "swipe",
         "the back end refused the operation (\"El dato \"totalAmount\" no es un monto válido"},
    };
    const QString token = cardToken();
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        sandbox->clearScripts();
        if (run.answer)
            sandbox->scriptOnce("POST", sale, *run.answer);
        const demo_child::Run ended = demo_child::Child().runOn(
            sandbox, {"--token", token, "--reader", "simulated", "--card", run.card, "charge",
                      run.amount, "--pay", "card", "--institution", "Visa Crédito"});
        EXPECT_EQ(ended.exitCode, 1) << ended.err.toStdString();
        const QString why =
            completionOf(ended).value("result").toObject().value("autopilot").toString();
        EXPECT_TRUE(why.contains(run.says)) << ended.out.toStdString() << ended.err.toStdString();
    }
}

// A stop by a signal after the back end registered the sale, before the run's completion: the
// run still prints no completion, but names the sale, which the back end keeps.
TEST_F(DemoMessages, AStopAfterTheSaleIsRegisteredNamesTheSale) {
    // The chip sale is registered; its status report then waits for an answer.
    const QString report =
        SandboxServer::apiPath(QStringLiteral("/payments/operationCompletion.json"));
    sandbox->scriptOnce("POST", report, SandboxReply::ok().withDelay(600000));
    bool stopped = false;
    const demo_child::Run ended = demo_child::Child().runOn(
        sandbox,
        {"--token", cardToken(), "--reader", "simulated", "--card", "chip-pin", "charge", "30",
         "--pay", "card", "--institution", "Banco Sur"},
        120000, [&](QProcess& demo) {
            if (!stopped && !sandbox->requestsTo(report).isEmpty())
                stopped = ::kill(pid_t(demo.processId()), SIGTERM) == 0;
        });
    ASSERT_TRUE(stopped) << ended.out.toStdString() << ended.err.toStdString();
    EXPECT_EQ(ended.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(ended.exitCode, 128 + SIGTERM) << ended.err.toStdString();
    EXPECT_EQ(ended.out, QString()) << "no completion";
    ASSERT_FALSE(sandbox.state().sales().isEmpty());
    EXPECT_TRUE(ended.err.contains(
        QStringLiteral("stopped by signal %1 after the back end registered the sale with "
                       "operationId %2\n")
            .arg(SIGTERM)
            .arg(sandbox.state().sales().last().id)))
        << ended.err.toStdString();
}

} // namespace
