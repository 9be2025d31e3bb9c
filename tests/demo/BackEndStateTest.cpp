#include "BackEndState.h"
#include "LoggedAnswer.h"

#include "api/APIController.h"
#include "sandbox/SandboxState.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Standing = TakenOperation::Standing;

// How the state file stands when the run names its operation.
enum class FileShape {
    NotGiven,    // no --back-end-state
    Whole,       // the sandbox's records, as it writes them
    Missing,     // named, not there
    Folder,      // a folder in its place
    Pipe,        // a pipe in its place, nobody writing it
    HalfWritten, // the first half of the records
};

struct StateCase {
    const char* what;
    const char* kind;   // "sale" or "refund"
    const char* status; // the operation's status in the records; none: no record of it
    FileShape shape;
    bool locked; // held as its sandbox holds it while it serves
    Standing named;
};

void PrintTo(const StateCase& stateCase, std::ostream* out) {
    *out << stateCase.what;
}

// A multipart form body as the request log keeps it.
QString form(const QList<std::pair<const char*, QString>>& fields) {
    QString body;
    for (const auto& [name, value] : fields)
        body += QStringLiteral("--b\r\nContent-Disposition: form-data; name=\"%1\"\r\n\r\n%2\r\n")
                    .arg(QLatin1String(name), value);
    return body + QStringLiteral("--b--\r\n");
}

// A request and its answer in the SDK's request log; an empty answer is none (no answer came).
void logged(const char* endpoint, const QList<std::pair<const char*, QString>>& fields,
            const QVariantMap& answer = {}) {
    APIController::logRequest(
        QStringLiteral("https://127.0.0.1:1/developers/api") + QLatin1String(endpoint),
        form(fields),
        answer.isEmpty()
            ? QString()
            : QString::fromUtf8(QJsonDocument::fromVariant(answer).toJson(QJsonDocument::Compact)));
}

// A run's card sale or refund whose status report went out unanswered, then its reversal ("0"),
// then the sale's look-up: as the request log has it the back end holds it pending (the look-up
// lists no refund pending or reversed, and says the sale is pending). The back end's records say
// otherwise, or cannot be read, as the case has it.
class BackEndStateReading : public ::testing::TestWithParam<StateCase> {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    void TearDown() override {
        if (lockFd >= 0)
            ::close(lockFd);
        BackEndState::setFile({});
    }

    // The records: an approved card sale, and the run's operation in the status given (a sale,
    // or a refund of that one). The operation's id.
    QString writeRecords(const StateCase& stateCase) {
        SandboxState state;
        SandboxSale sold;
        sold.merchantId = state.merchants().first().id;
        sold.amount = 1000;
        sold.paymentMethod = QStringLiteral("card");
        // The card's tags, its number among them, as the sandbox keeps them.
        sold.data = {{"emvTags", "5A0841111111111111119F2701"}};
        saleId = QString::number(state.addSale(sold).id);
        QString id;
        if (QLatin1String(stateCase.kind) == QLatin1String("sale")) {
            sold.amount = 45;
            sold.status = QStringLiteral("pending");
            SandboxSale& added = state.addSale(sold);
            id = QString::number(added.id);
            if (stateCase.status)
                added.status = QString::fromLatin1(stateCase.status);
            else
                state.sales().removeLast();
        } else {
            SandboxRefund refund;
            refund.saleId = saleId.toLongLong();
            refund.amount = 10;
            refund.status = QStringLiteral("pending");
            SandboxRefund& added = state.addRefund(refund);
            id = QString::number(added.id);
            if (stateCase.status)
                added.status = QString::fromLatin1(stateCase.status);
            else
                state.refunds().removeLast();
        }
        const QString path = folder.filePath(QStringLiteral("state.json"));
        QByteArray records = state.recordsJson();
        if (stateCase.shape == FileShape::HalfWritten)
            records.truncate(records.size() / 2);
        if (stateCase.shape == FileShape::Whole || stateCase.shape == FileShape::HalfWritten) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(records) == records.size());
        } else if (stateCase.shape == FileShape::Folder) {
            EXPECT_TRUE(QDir().mkpath(path));
        } else if (stateCase.shape == FileShape::Pipe) {
            EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        if (stateCase.locked) {
            lockFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            EXPECT_EQ(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
        }
        if (stateCase.shape != FileShape::NotGiven)
            BackEndState::setFile(path);
        return id;
    }

    // The operation's requests as the run logged them.
    void logInDoubt(const QString& kind, const QString& id) const {
        if (kind == QLatin1String("sale"))
            logged("/payments/savePayment.json",
                   {{"totalAmount", QStringLiteral("45.00")}, {"transactionType", "emv"}},
                   {{"success", "OK"}, {"id", id.toLongLong()}});
        else
            logged("/refunds/makeRefund.json",
                   {{"operationId", saleId},
                    {"amount", QStringLiteral("10.00")},
                    {"transactionType", "emv"}},
                   {{"success", "OK"}, {"refundId", id.toLongLong()}});
        for (const char* status : {"1", "0"})
            logged("/payments/operationCompletion.json",
                   {{"operationId", id}, {"status", QString::fromLatin1(status)}});
        if (kind == QLatin1String("sale"))
            logged("/operations/getOperationInfo.json", {{"operationId", id}},
                   {{"success", "OK"}, {"status", "pending"}});
        else
            logged("/operations/getOperationInfo.json", {{"operationId", saleId}},
                   {{"success", "OK"}, {"status", "approved"}, {"refunds", QVariantList()}});
    }

    QTemporaryDir folder;
    QString saleId; // the approved sale
    int lockFd = -1;
};

// The operation is named as the back end's state file holds it; a file that cannot tell (not
// given, missing, no file, half written, without the operation, a status the demo does not know)
// leaves it as the log has it, at once, whatever holds the file. Nothing of the file but the
// status is named: not a card number it holds.
TEST_P(BackEndStateReading, NamesTheOperationAsTheFileHoldsItElseAsTheLogHasIt) {
    const StateCase& stateCase = GetParam();
    const QString kind = QString::fromLatin1(stateCase.kind);
    const QString id = writeRecords(stateCase);
    logInDoubt(kind, id);

    const std::optional<TakenOperation> taken = takenOperation(id);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->kind, kind);
    EXPECT_EQ(taken->standing, stateCase.named) << heldText(*taken).toStdString();
    const QString said = notRegisteredTexts().join(QLatin1Char('\n'));
    EXPECT_FALSE(said.contains(QStringLiteral("41111111"))) << said.toStdString();
    if (stateCase.named != Standing::Registered) {
        EXPECT_TRUE(said.contains(heldText(*taken))) << said.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BackEndStateReading,
    ::testing::Values(
        StateCase{"RefundReversed", "refund", "reversed", FileShape::Whole, false,
                  Standing::Reversed},
        StateCase{"RefundPending", "refund", "pending", FileShape::Whole, false, Standing::Pending},
        StateCase{"RefundApproved", "refund", "approved", FileShape::Whole, false,
                  Standing::Registered},
        StateCase{"SaleApproved", "sale", "approved", FileShape::Whole, false,
                  Standing::Registered},
        StateCase{"SaleReversed", "sale", "reversed", FileShape::Whole, false, Standing::Reversed},
        StateCase{"HeldByItsSandbox", "refund", "reversed", FileShape::Whole, true,
                  Standing::Reversed},
        StateCase{"NotGiven", "refund", "reversed", FileShape::NotGiven, false, Standing::Pending},
        StateCase{"Missing", "refund", "reversed", FileShape::Missing, false, Standing::Pending},
        StateCase{"AFolder", "refund", "reversed", FileShape::Folder, false, Standing::Pending},
        StateCase{"APipe", "refund", "reversed", FileShape::Pipe, false, Standing::Pending},
        StateCase{"HalfWrittenAndHeld", "refund", "reversed", FileShape::HalfWritten, true,
                  Standing::Pending},
        StateCase{"WithoutTheRefund", "refund", nullptr, FileShape::Whole, false,
                  Standing::Pending},
        StateCase{"WithoutTheSale", "sale", nullptr, FileShape::Whole, false, Standing::Pending},
        StateCase{"AStatusItDoesNotKnow", "refund", "4111111111111111", FileShape::Whole, false,
                  Standing::Pending}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
