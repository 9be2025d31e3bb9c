/*
 * Reads the SDK's request log, a list of maps with "host", "body", "time" and "response", to find
 * the back end's answers and to rebuild which sales, refunds and voids it took in this run.
 * takenOperations walks the log in order: an OK answer to a registration path appends an
 * operation, pending when a card was read, and later OK status reports and look-ups settle the
 * pending ones. Once the walk is done, the sandbox state file, when BackEndState::read gives one,
 * overrides the standing of each operation it records. The public functions recompute from the log
 * on every call and keep no state of their own.
 */
#include "LoggedAnswer.h"

#include "BackEndState.h"
#include "api/APIController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <iterator>

namespace {

// Both are matched as suffixes of the request URL's path, not of its full address.
const QLatin1String kReportPath("/payments/operationCompletion.json");
const QLatin1String kLookUpPath("/operations/getOperationInfo.json");

// The requests that register an operation, and what each registers.
struct OperationPath {
    const char* path;
    const char* kind;
};
// Searched in order by path suffix; the first match gives the kind, and two paths each register
// refunds and voids.
constexpr OperationPath kOperationPaths[] = {
    {"/payments/savePayment.json", "sale"},    {"/refunds/makeRefund.json", "refund"},
    {"/operations/makeRefund.json", "refund"}, {"/operations/makeAnnulation.json", "void"},
    {"/payments/annulation.json", "void"},
};

// The "response" string is parsed as JSON; text that is no JSON object, or a missing response,
// gives an empty map, which isOK rejects.
QVariantMap answerOf(const QVariantMap& entry) {
    return QJsonDocument::fromJson(entry.value(QStringLiteral("response")).toString().toUtf8())
        .object()
        .toVariantMap();
}

bool isOK(const QVariantMap& answer) {
    // Case-insensitive: "ok" or "Ok" counts as accepted too.
    return answer.value(QStringLiteral("success")).toString().toUpper() == QLatin1String("OK");
}

// A field of a multipart form body as the request log keeps it; none when the body has no such
// field.
std::optional<QString> formField(const QString& body, const QString& name) {
    // The field is found by its header followed by a blank line, e.g. a body holding
    // name="status", CRLF CRLF, "1", CRLF, "--b" gives "1"; only the first field of that name is
    // read.
    const QString head = QStringLiteral("name=\"%1\"\r\n\r\n").arg(name);
    const qsizetype at = body.indexOf(head);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + head.size();
    // A field without a value goes straight on to the next part's delimiter.
    if (QStringView(body).sliced(start).startsWith(QLatin1String("--")))
        return QString();
    // The value runs up to the next CRLF followed by "--", or to the end of the body when none
    // follows.
    const qsizetype end = body.indexOf(QLatin1String("\r\n--"), start);
    return body.mid(start, end < 0 ? -1 : end - start);
}

// The request registers what a card read: a swipe (an empty entry mode), a chip, a tap or a PEI
// read. Cash names no entry mode, a refund without a card "NO_CARD", a typed card "manual".
bool readsCard(const QString& body) {
    const std::optional<QString> entry = formField(body, QStringLiteral("transactionType"));
    // No transactionType field means no card read, and neither does a refund flagged
    // refundWithoutCard "1", whatever its entry mode.
    if (!entry || formField(body, QStringLiteral("refundWithoutCard")) == QLatin1String("1"))
        return false;
    // The null QString in the list matches a present but empty entry mode, which counts as a
    // swipe.
    static const QStringList cardReads{QString(), QStringLiteral("emv"), QStringLiteral("nfc_emv"),
                                       QStringLiteral("pei")};
    return cardReads.contains(*entry);
}

// A look-up's answer tells where its sale stands ("status") and which refunds of it the back end
// holds given back ("refunds"): what the run's log left pending is settled by it. A refund it
// leaves out may be pending or reversed: the look-up does not tell.
void settleByLookUp(QList<TakenOperation>& taken, const QString& body, const QVariantMap& answer) {
    // A body without operationId gives an empty id, so no sale with a real id is settled by it.
    const QString id = formField(body, QStringLiteral("operationId")).value_or(QString());
    const QString status = answer.value(QStringLiteral("status")).toString();
    QStringList givenBack;
    for (const QVariant& refund : answer.value(QStringLiteral("refunds")).toList())
        givenBack << refund.toMap().value(QStringLiteral("refundId")).toString();
    for (TakenOperation& operation : taken) {
        // Only pending operations change here, so a look-up never undoes a registered or reversed
        // standing.
        if (operation.standing != TakenOperation::Standing::Pending)
            continue;
        // A sale is settled only when the answer gives a status; any status other than pending or
        // reversed registers it, e.g. "approved" or "voided".
        if (operation.kind == QLatin1String("sale") && operation.id == id && !status.isEmpty())
            operation.standing =
                status == QLatin1String("pending")    ? TakenOperation::Standing::Pending
                : status == QLatin1String("reversed") ? TakenOperation::Standing::Reversed
                                                      : TakenOperation::Standing::Registered;
        else if (operation.kind == QLatin1String("refund") && givenBack.contains(operation.id))
            operation.standing = TakenOperation::Standing::Registered;
    }
}

// The standing a status of the back end's records gives: a sale's or a refund's; none for a
// status the demo does not know.
std::optional<TakenOperation::Standing> standingOf(const QString& kind, const QString& status) {
    // A pair the function does not know, e.g. ("refund", "voided"), gives none, and the caller
    // keeps the log's standing.
    if (status == QLatin1String("pending"))
        return TakenOperation::Standing::Pending;
    if (status == QLatin1String("reversed"))
        return TakenOperation::Standing::Reversed;
    if (status == QLatin1String("approved"))
        return TakenOperation::Standing::Registered;
    // A sale given back since was registered all the same.
    static const QStringList givenBack{QStringLiteral("voided"), QStringLiteral("refunded"),
                                       QStringLiteral("partially_refunded")};
    if (kind == QLatin1String("sale") && givenBack.contains(status))
        return TakenOperation::Standing::Registered;
    return std::nullopt;
}

// Each operation as the back end's state file holds it, when a file is given and holds it;
// the others stay as the log has them.
void settleByStateFile(QList<TakenOperation>& taken) {
    // An empty list returns before the state file is read.
    if (taken.isEmpty())
        return;
    const std::optional<BackEndState::Statuses> held = BackEndState::read();
    // Without file contents from BackEndState::read, every standing stays as the log left it.
    if (!held)
        return;
    for (TakenOperation& operation : taken) {
        // Every kind but "sale" is looked up among the refunds' records, voids included.
        const QHash<QString, QString>& records =
            operation.kind == QLatin1String("sale") ? held->sales : held->refunds;
        const auto record = records.constFind(operation.id);
        if (record == records.cend())
            continue;
        if (const std::optional<TakenOperation::Standing> standing =
                standingOf(operation.kind, *record))
            operation.standing = *standing;
    }
}

} // namespace

std::optional<QVariantMap> lastLoggedAnswer(QLatin1String path, qint64 sinceMs) {
    // Walks newest first and stops at the first entry older than sinceMs; "time" is in seconds, so
    // 12.5 becomes 12500 ms. An empty path is contained in any address, so the newest entry in
    // range is returned.
    const QVariantList log = APIController::getRequestLog();
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        const QVariantMap entry = it->toMap();
        if (entry.value(QStringLiteral("time")).toDouble() * 1000 < double(sinceMs))
            break;
        if (entry.value(QStringLiteral("host")).toString().contains(path))
            return answerOf(entry);
    }
    return std::nullopt;
}

QString refusalMessage(const QVariantMap& answer) {
    // An empty map or an OK answer is no refusal. {"success":"ERROR","message":"X"} with no
    // message under "response" gives "X".
    if (answer.isEmpty() ||
        answer.value(QStringLiteral("success")).toString().toUpper() == QLatin1String("OK"))
        return QString();
    const QString message = answer.value(QStringLiteral("response"))
                                .toMap()
                                .value(QStringLiteral("message"))
                                .toString();
    return message.isEmpty() ? answer.value(QStringLiteral("message")).toString() : message;
}

QString refusedCredential() {
    const std::optional<QVariantMap> answer = lastLoggedAnswer(QLatin1String());
    if (!answer)
        return QString();
    const QString message = refusalMessage(*answer);
    // The patterns search the message together with the answer's "error" field, so a credential
    // named only in "error" is still found.
    const QString named =
        message + QLatin1Char(' ') + answer->value(QStringLiteral("error")).toString();
    // Only a refusal with a message is reported, whatever "error" holds.
    if (message.isEmpty())
        return QString();
    static const QRegularExpression apiKey(QStringLiteral("api[ _-]?key"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The word boundaries keep "tokens" or "tokenId" from matching; "apikey", "api_key" and
    // "API-Key" all match the first pattern, which is checked before the token.
    static const QRegularExpression token(QStringLiteral("\\btoken\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (apiKey.match(named).hasMatch())
        return QStringLiteral("the back end refused the API key (--api-key): ") + message;
    if (token.match(named).hasMatch())
        return QStringLiteral("the back end refused the token (--token): ") + message;
    return QString();
}

QVariant saleIdOf(const QVariantMap& answer) {
    // Tries "saleId", "id", then "sdk"'s "operationId", returning the first that is present and
    // not null: {"id":7,"sdk":{"operationId":9}} gives 7.
    const QVariantMap sdk = answer.value(QStringLiteral("sdk")).toMap();
    for (const QVariant& id :
         {answer.value(QStringLiteral("saleId")), answer.value(QStringLiteral("id")),
          sdk.value(QStringLiteral("operationId"))})
        if (id.isValid() && !id.isNull())
            return id;
    return {};
}

QList<TakenOperation> takenOperations() {
    QList<TakenOperation> taken;
    for (const QVariant& item : APIController::getRequestLog()) {
        const QVariantMap entry = item.toMap();
        const QString path = QUrl(entry.value(QStringLiteral("host")).toString()).path();
        const QString body = entry.value(QStringLiteral("body")).toString();
        const QVariantMap answer = answerOf(entry);
        // Only answers with success OK count, so a refused registration, report or look-up changes
        // nothing.
        if (!isOK(answer))
            continue;
        if (path.endsWith(kLookUpPath)) {
            settleByLookUp(taken, body, answer);
            continue;
        }
        if (path.endsWith(kReportPath)) {
            const QString id = formField(body, QStringLiteral("operationId")).value_or(QString());
            const QString status = formField(body, QStringLiteral("status")).value_or(QString());
            // The report settles the newest operation with its id, and only a pending one: "1"
            // registers it, "0" reverses it, any other status leaves it; a second report for that
            // id finds it no longer pending.
            for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
                if (it->id != id)
                    continue;
                if (it->standing == TakenOperation::Standing::Pending &&
                    status == QLatin1String("1"))
                    it->standing = TakenOperation::Standing::Registered;
                else if (it->standing == TakenOperation::Standing::Pending &&
                         status == QLatin1String("0"))
                    it->standing = TakenOperation::Standing::Reversed;
                break;
            }
            continue;
        }
        const auto kind = std::find_if(
            std::begin(kOperationPaths), std::end(kOperationPaths),
            [&](const OperationPath& known) { return path.endsWith(QLatin1String(known.path)); });
        if (kind == std::end(kOperationPaths))
            continue;
        // Refunds and voids both take their id from the answer's "refundId".
        const QVariant id = kind->kind == QLatin1String("sale")
                                ? saleIdOf(answer)
                                : answer.value(QStringLiteral("refundId"));
        // A registration answered OK that names no id is not recorded.
        if (!id.isValid() || id.isNull())
            continue;
        // A void is final at its registration, whatever read the card.
        const bool pending = kind->kind != QLatin1String("void") && readsCard(body);
        taken.append(
            {QLatin1String(kind->kind), id.toString(),
             pending ? TakenOperation::Standing::Pending : TakenOperation::Standing::Registered});
    }
    // Applied last, so the state file's standings override whatever the log settled.
    settleByStateFile(taken);
    return taken;
}

std::optional<TakenOperation> lastHeldOperation() {
    const QList<TakenOperation> taken = takenOperations();
    // The newest operation not reversed, so a pending one counts as held.
    for (auto it = taken.crbegin(); it != taken.crend(); ++it)
        if (it->standing != TakenOperation::Standing::Reversed)
            return *it;
    return std::nullopt;
}

std::optional<TakenOperation> takenOperation(const QString& id) {
    const QList<TakenOperation> taken = takenOperations();
    // Newest first: when two operations share the id, the later one is returned.
    for (auto it = taken.crbegin(); it != taken.crend(); ++it)
        if (it->id == id)
            return *it;
    return std::nullopt;
}

QString heldText(const TakenOperation& operation) {
    if (operation.standing == TakenOperation::Standing::Registered)
        return QStringLiteral("the back end registered the %1 with operationId %2")
            .arg(operation.kind, operation.id);
    if (operation.standing == TakenOperation::Standing::Pending)
        return QStringLiteral("the back end holds the %1 with operationId %2 pending: its card's "
                              "completion was not confirmed")
            .arg(operation.kind, operation.id);
    // Any standing other than registered or pending gets the reversed wording.
    return QStringLiteral("the back end reversed the %1 with operationId %2")
        .arg(operation.kind, operation.id);
}

// Pending and reversed operations both produce a line, in the order the log took them.
QStringList notRegisteredTexts() {
    QStringList texts;
    for (const TakenOperation& taken : takenOperations())
        if (taken.standing != TakenOperation::Standing::Registered)
            texts << heldText(taken);
    return texts;
}

QString heldAtStopText(const TakenOperation& operation) {
    // "while" for a pending operation still open at the stop, "after" for one already registered
    // or reversed.
    return (operation.standing == TakenOperation::Standing::Pending ? QStringLiteral("while ")
                                                                    : QStringLiteral("after ")) +
           heldText(operation);
}
