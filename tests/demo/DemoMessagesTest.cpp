#include "support/DemoChild.h"
#include "texts/Language.h"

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

// A sale with --receipt whose receipt is not sent, by the SDK's charge and on the merchant
// application's sale road: the address refused by the receipt form (which sends nothing) or by the
// back end. The run says why, names the registered sale and ends with status 1, at once: the
// autopilot does not sit on the form until it gives up.
TEST_F(DemoMessages, AReceiptNotSentSaysWhyAndNamesTheSale) {
    const QString saveBuyer = SandboxServer::apiPath(QStringLiteral("/buyers/saveBuyer.json"));
    const struct {
        const char* what;
        const char* address;
        std::optional<SandboxReply> answer; // none: the back end's own
        QString says;                       // empty: the receipt is sent
    } runs[] = {
        {"refused by the form", "notanemail", std::nullopt,
         QStringLiteral("the receipt form refused the address \"notanemail\" (\"%1\")")
             .arg(Language::textForFile("SendReceiptData", "invalidEmail"))},
        {"refused by the back end", "comprador@correo.com",
         SandboxReply::failure(400, QString::fromUtf8("El correo electrónico no es válido"),
                               QStringLiteral("INVALID_EMAIL")),
         QString::fromUtf8("the back end refused it (\"El correo electrónico no es válido\")")},
        {"sent", "comprador@correo.com", std::nullopt, QString()},
    };
    const QString token = cardToken();
    // The SDK's log and the pictures apart: the run's own lines tell what happened.
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    const struct {
        const char* what;
        QStringList arguments;
        qsizetype lines;     // printed on the way out, the receipt's last
        const char* waitOut; // what the autopilot says when it waits the form out
    } roads[] = {
        {"charge",
         {"--token", token, "--reader", "simulated", "--card", "chip-pin", "charge", "20", "--pay",
          "card", "--institution", "Banco Sur"},
         2,
         "nothing more to do"},
        {"app sale",
         {"--screenshots", logs.filePath("app-sale"), "app", "sale", "45", "--pay", "cash"},
         1,
         "gives up"},
    };
    for (const auto& road : roads) {
        for (const auto& run : runs) {
            SCOPED_TRACE(std::string(road.what) + ", " + run.what);
            sandbox->clearScripts();
            if (run.answer)
                sandbox->scriptOnce("POST", saveBuyer, *run.answer);
            const qsizetype receiptsBefore = sandbox->requestsTo(saveBuyer).size();
            const demo_child::Run ended = demo_child::Child().runOn(
                sandbox, QStringList{"--log", logs.filePath("demo.log")} + road.arguments +
                             QStringList{"--receipt", run.address});
            const QString said = ended.out + ended.err;
            ASSERT_FALSE(sandbox.state().sales().isEmpty());
            const QString sale = QString::number(sandbox.state().sales().last().id);
            const QStringList lines = ended.out.trimmed().split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), road.lines) << said.toStdString();
            const QJsonObject receipt = QJsonDocument::fromJson(lines.last().toUtf8()).object();
            const QJsonObject result = receipt.value("result").toObject();
            EXPECT_EQ(result.value("saleId").toVariant().toString(), sale) << said.toStdString();
            // The form's answer, or the back end's, came at once: nothing was waited out.
            EXPECT_FALSE(ended.err.contains(road.waitOut)) << said.toStdString();
            if (run.says.isEmpty()) {
                EXPECT_EQ(ended.exitCode, 0) << said.toStdString();
                EXPECT_TRUE(result.value("receiptSent").toBool()) << said.toStdString();
                continue;
            }
            EXPECT_EQ(ended.exitCode, 1) << said.toStdString();
            EXPECT_FALSE(receipt.value("success").toBool(true)) << said.toStdString();
            EXPECT_FALSE(result.value("receiptSent").toBool(true)) << said.toStdString();
            const QString why = result.value("reason").toString();
            EXPECT_TRUE(why.contains(run.says)) << said.toStdString();
            EXPECT_TRUE(ended.err.contains(
                QStringLiteral("the back end registered the sale with operationId %1, but its "
                               "receipt was not sent: %2\n")
                    .arg(sale, why)))
                << said.toStdString();
            // The form sends nothing for an address it refuses.
            EXPECT_EQ(sandbox->requestsTo(saveBuyer).size(), receiptsBefore + (run.answer ? 1 : 0));
        }
    }
}

// A stop by a signal after the back end took the sale, before the run's completion: the run
// still prints no completion, but names the sale as the back end holds it. A chip sale whose
// status report waits for its answer is pending, never registered; once the report is accepted
// (the run then stopped on the receipt form, whose request waits) it is registered.
TEST_F(DemoMessages, AStopNamesTheSaleAsTheBackEndHoldsIt) {
    const QString report =
        SandboxServer::apiPath(QStringLiteral("/payments/operationCompletion.json"));
    const QString saveBuyer = SandboxServer::apiPath(QStringLiteral("/buyers/saveBuyer.json"));
    const struct {
        const char* what;
        QString held;     // the request whose answer waits; the stop comes once it is sent
        QStringList more; // arguments after the charge's
        qsizetype lines;  // printed: a charge with --receipt prints the charge's line first
        const char* status;
        const char* says; // %1 the signal, %2 the sale
    } runs[] = {
        {"report unanswered",
         report,
         {},
         0,
         "pending",
         "stopped by signal %1 while the back end holds the sale with operationId %2 pending: "
         "its card's completion was not confirmed\n"},
        {"report accepted",
         saveBuyer,
         {"--receipt", "comprador@correo.com"},
         1,
         "approved",
         "stopped by signal %1 after the back end registered the sale with operationId %2\n"},
    };
    const QString token = cardToken();
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        sandbox->clearScripts();
        sandbox->scriptOnce("POST", run.held, SandboxReply::ok().withDelay(600000));
        const qsizetype sent = sandbox->requestsTo(run.held).size();
        bool stopped = false;
        const demo_child::Run ended = demo_child::Child().runOn(
            sandbox,
            QStringList{"--token", token, "--reader", "simulated", "--card", "chip-pin", "charge",
                        "30", "--pay", "card", "--institution", "Banco Sur"} +
                run.more,
            120000, [&](QProcess& demo) {
                if (!stopped && sandbox->requestsTo(run.held).size() > sent)
                    stopped = ::kill(pid_t(demo.processId()), SIGTERM) == 0;
            });
        ASSERT_TRUE(stopped) << ended.out.toStdString() << ended.err.toStdString();
        EXPECT_EQ(ended.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(ended.exitCode, 128 + SIGTERM) << ended.err.toStdString();
        // No completion: at most the charge's line before its receipt step.
        EXPECT_EQ(ended.out.count(QLatin1Char('\n')), run.lines) << ended.out.toStdString();
        EXPECT_FALSE(ended.out.contains("receiptSent")) << ended.out.toStdString();
        ASSERT_FALSE(sandbox.state().sales().isEmpty());
        const SandboxSale& sale = sandbox.state().sales().last();
        EXPECT_EQ(sale.status, QLatin1String(run.status));
        EXPECT_TRUE(ended.err.contains(QString::fromUtf8(run.says).arg(SIGTERM).arg(sale.id)))
            << ended.err.toStdString();
    }
}

} // namespace
