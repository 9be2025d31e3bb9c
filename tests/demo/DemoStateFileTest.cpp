#include "support/DemoChild.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

// How a back end answers a card read's status report: its own answer (accepted), or one that
// leaves the operation pending (refused, the session expired, no answer at all).
struct ReportAnswer {
    const char* what;
    std::optional<SandboxReply> answer; // none: the back end's own
    QStringList held;                   // the statuses the state file may hold then
};

// The demo's card runs against a sandbox that keeps its records in a state file: what each run
// prints of a sale, a refund and the batches is what the state file holds, read after the run.
class DemoStateFile : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(demo_child::program()))
            GTEST_SKIP() << "tarvello-demo is not built";
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(sandbox->isListening());
        const SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
        ASSERT_TRUE(merchant);
        // A token long enough to encrypt the card fields.
        token = sandbox.state().issueToken(merchant->userId);
    }

    static SandboxServer::Options stateIn(const QTemporaryDir& folder) {
        SandboxServer::Options options;
        options.stateFile = folder.filePath(QStringLiteral("state.json"));
        return options;
    }

    demo_child::Run run(const QStringList& arguments) {
        return demo_child::Child().runOn(sandbox, QStringList{"--token", token} + arguments);
    }
    demo_child::Run swiped(const QStringList& command) {
        return run(QStringList{"--reader", "simulated", "--card", "swipe"} + command);
    }

    // The records the sandbox wrote, as they stand.
    QJsonObject records() const {
        QFile file(folder.filePath(QStringLiteral("state.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the sandbox wrote no state file";
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    static QJsonObject recordOf(const QJsonObject& records, const char* list, qint64 id) {
        for (const QJsonValue& record : records.value(QLatin1String(list)).toArray())
            if (record.toObject().value("id").toInteger() == id)
                return record.toObject();
        return {};
    }
    static QJsonArray refundsOf(const QJsonObject& records, qint64 saleId) {
        QJsonArray refunds;
        for (const QJsonValue& refund : records.value("refunds").toArray())
            if (refund.toObject().value("saleId").toInteger() == saleId)
                refunds << refund;
        return refunds;
    }

    // The open batch's total as the state file has it, in cents: what its sales charged and kept,
    // less what their approved refunds gave back; a sale pending, voided or reversed is out.
    static qint64 openBatchCents(const QJsonObject& records) {
        qint64 cents = 0;
        for (const QJsonValue& batch : records.value("batches").toArray()) {
            if (!batch.toObject().value("open").toBool())
                continue;
            const qint64 id = batch.toObject().value("id").toInteger();
            for (const QJsonValue& value : records.value("sales").toArray()) {
                const QJsonObject sale = value.toObject();
                const QString status = sale.value("status").toString();
                if (sale.value("batchId").toInteger() != id ||
                    (status != "approved" && status != "partially_refunded"))
                    continue;
                cents += std::llround(sale.value("amount").toDouble() * 100);
                for (const QJsonValue& refund : refundsOf(records, sale.value("id").toInteger()))
                    if (refund.toObject().value("status").toString() == "approved" &&
                        !refund.toObject().value("isVoid").toBool())
                        cents -= std::llround(refund.toObject().value("amount").toDouble() * 100);
            }
        }
        return cents;
    }

    // `batches` prints the open batch's total as the state file has it.
    void expectBatchesAgree() {
        const demo_child::Run ended = run({"batches"});
        ASSERT_EQ(ended.exitCode, 0) << ended.out.toStdString() << ended.err.toStdString();
        qint64 printed = 0;
        for (const QJsonValue& batch :
             completionOf(ended).value("result").toObject().value("batches").toArray())
            if (batch.toObject().value("status").toString() == "open")
                printed +=
                    std::llround(batch.toObject().value("totalAmount").toString().toDouble() * 100);
        EXPECT_EQ(printed, openBatchCents(records())) << ended.out.toStdString();
    }

    static QJsonObject completionOf(const demo_child::Run& run) {
        const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
        return QJsonDocument::fromJson(lines.last().toUtf8()).object();
    }

    // What a run printed of the operation (kind "sale" or "refund") agrees with its status in the
    // state file: one held final is the run's result; one pending is a failed run that names it
    // pending; none is named registered unless the back end holds it final.
    static void expectPrintedAsHeld(const demo_child::Run& ended, const QString& kind, qint64 id,
                                    const QString& status) {
        SCOPED_TRACE(QStringLiteral("%1 %2, %3").arg(kind).arg(id).arg(status).toStdString());
        const QString said = ended.out + ended.err;
        const QJsonObject completion = completionOf(ended);
        const QString pendingLine =
            QStringLiteral("the back end holds the %1 with operationId %2 pending: its card's "
                           "completion was not confirmed\n")
                .arg(kind)
                .arg(id);
        const QString registered =
            QStringLiteral("registered the %1 with operationId %2").arg(kind).arg(id);
        const bool final = status != "pending" && status != "reversed";
        EXPECT_EQ(completion.value("success").toBool(), final) << said.toStdString();
        EXPECT_EQ(ended.exitCode == 0, final) << said.toStdString();
        EXPECT_EQ(ended.err.contains(pendingLine), status == "pending") << said.toStdString();
        if (!final) {
            EXPECT_FALSE(said.contains(registered)) << said.toStdString();
        } else {
            const char* named = kind == "sale" ? "operationId" : "refundId";
            EXPECT_EQ(completion.value("result").toObject().value(named).toInteger(), id)
                << said.toStdString();
        }
    }

    QTemporaryDir folder;
    SandboxFixture sandbox{stateIn(folder)};
    QString token;
    const QString report =
        SandboxServer::apiPath(QStringLiteral("/payments/operationCompletion.json"));
};

// A swiped charge is the back end's once its status report is accepted; refused, turned away as
// from an expired session or unanswered, it stays pending (or reversed by a "0" report): the
// charge says so, `batches` counts it nowhere, and its refund gives nothing back.
TEST_F(DemoStateFile, ASwipedChargeItsRefundAndTheBatchesAgreeWithIt) {
    const ReportAnswer answers[] = {
        {"accepted", std::nullopt, {"approved"}},
        {"refused", SandboxReply::failure(500, "Error interno", "ERROR", 500), {"pending"}},
        {"session expired", SandboxReply::unauthorized(), {"pending"}},
        {"unanswered", SandboxReply::dropped(), {"pending", "reversed"}},
    };
    for (const ReportAnswer& answer : answers) {
        SCOPED_TRACE(answer.what);
        sandbox->clearScripts();
        if (answer.answer)
            sandbox->scriptOnce("POST", report, *answer.answer);
        const demo_child::Run charged =
            swiped({"charge", "45", "--pay", "card", "--institution", "Visa Crédito"});
        const QJsonArray sales = records().value("sales").toArray();
        ASSERT_FALSE(sales.isEmpty()) << charged.err.toStdString();
        const qint64 id = sales.last().toObject().value("id").toInteger();
        const QString status = sales.last().toObject().value("status").toString();
        EXPECT_TRUE(answer.held.contains(status)) << status.toStdString();
        expectPrintedAsHeld(charged, "sale", id, status);
        expectBatchesAgree();

        // The sale's batch is open: a sale held final is voided whole, one pending or reversed
        // is not charged, so nothing is given back.
        sandbox->clearScripts();
        const demo_child::Run refunded = swiped({"refund", QString::number(id)});
        const QJsonObject after = records();
        const QJsonArray refunds = refundsOf(after, id);
        const QString saleAfter = recordOf(after, "sales", id).value("status").toString();
        if (status == "approved") {
            ASSERT_EQ(refunds.size(), 1) << refunded.err.toStdString();
            EXPECT_EQ(saleAfter, "voided");
            expectPrintedAsHeld(refunded, "refund",
                                refunds.first().toObject().value("id").toInteger(),
                                refunds.first().toObject().value("status").toString());
        } else {
            EXPECT_TRUE(refunds.isEmpty()) << refunded.err.toStdString();
            EXPECT_EQ(saleAfter, status);
            EXPECT_NE(refunded.exitCode, 0) << refunded.out.toStdString();
            EXPECT_FALSE(completionOf(refunded).value("success").toBool(true));
            EXPECT_FALSE(refunded.err.contains(QStringLiteral("registered")))
                << refunded.err.toStdString();
            if (status == "pending") {
                EXPECT_EQ(completionOf(refunded)
                              .value("result")
                              .toObject()
                              .value("error")
                              .toObject()
                              .value("code")
                              .toInteger(),
                          1204)
                    << refunded.out.toStdString();
            }
        }
        expectBatchesAgree();
    }
}

// A swiped refund of a sale of a closed batch is the back end's once its status report is
// accepted; otherwise it stays pending: the refund says so, the payment lookup shows nothing
// refunded, and the open batch counts the refund nowhere.
TEST_F(DemoStateFile, ASwipedRefundAgreesWithTheStateFile) {
    const ReportAnswer answers[] = {
        {"accepted", std::nullopt, {"approved"}},
        {"refused", SandboxReply::failure(500, "Error interno", "ERROR", 500), {"pending"}},
    };
    for (const ReportAnswer& answer : answers) {
        SCOPED_TRACE(answer.what);
        sandbox->clearScripts();
        const demo_child::Run charged =
            swiped({"charge", "30", "--pay", "card", "--institution", "Visa Crédito"});
        ASSERT_EQ(charged.exitCode, 0) << charged.err.toStdString();
        const qint64 sale =
            completionOf(charged).value("result").toObject().value("operationId").toInteger();
        ASSERT_EQ(run({"close-all-batches"}).exitCode, 0);

        if (answer.answer)
            sandbox->scriptOnce("POST", report, *answer.answer);
        const demo_child::Run refunded =
            swiped({"refund", QString::number(sale), "--amount", "10"});
        const QJsonArray refunds = refundsOf(records(), sale);
        ASSERT_EQ(refunds.size(), 1) << refunded.err.toStdString();
        const QJsonObject refund = refunds.first().toObject();
        const QString status = refund.value("status").toString();
        EXPECT_TRUE(answer.held.contains(status)) << status.toStdString();
        EXPECT_FALSE(refund.value("isVoid").toBool());
        expectPrintedAsHeld(refunded, "refund", refund.value("id").toInteger(), status);

        // The lookup shows the refund once the back end holds it final.
        sandbox->clearScripts();
        const demo_child::Run looked = run({"payment-info", QString::number(sale)});
        ASSERT_EQ(looked.exitCode, 0) << looked.err.toStdString();
        const QJsonObject info = completionOf(looked).value("result").toObject();
        EXPECT_EQ(info.value("status").toString(),
                  recordOf(records(), "sales", sale).value("status").toString());
        EXPECT_EQ(info.value("hasRefund").toBool(), status == "approved")
            << looked.out.toStdString();
        expectBatchesAgree();
    }
}

} // namespace
