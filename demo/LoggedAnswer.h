#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The last answer the back end gave to a request whose address holds `path` (any request for
// an empty one), as the SDK's request log keeps it: its JSON object as a map (empty when the
// answer is no object); none when no such request was logged at or after sinceMs (ms since the
// epoch).
std::optional<QVariantMap> lastLoggedAnswer(QLatin1String path, qint64 sinceMs = 0);

// The refusal's message of an answer: "response"'s "message", else the answer's own; empty for
// an answer that is no refusal.
QString refusalMessage(const QVariantMap& answer);

// A line naming the credential the back end refused in its last answer ("the back end refused
// the API key (--api-key): Invalid API key"), when that answer names the API key or the token;
// empty otherwise.
QString refusedCredential();

// The sale an answer to its registration names: a cash sale's "saleId", a card sale's "id" or
// its "sdk" part's "operationId"; invalid when it names none.
QVariant saleIdOf(const QVariantMap& answer);

// A sale, refund or void the back end took in this run, as the request log holds the answers.
struct TakenOperation {
    // Registered: final. Pending: a card read whose status report "1" has not been answered "OK"
    // yet. Reversed: its "0" report was answered "OK"; it counts nowhere.
    enum class Standing { Registered, Pending, Reversed };

    QString kind; // "sale", "refund" or "void"
    QString id;
    Standing standing = Standing::Registered;
};

// Every operation the back end took in this run, in the order taken, as it stands now. With the
// back end's state file (BackEndState::setFile), as the file holds it. Otherwise, or for one the
// file cannot tell, as the request log has it: a cash sale, a void, and a sale or refund without
// a card read are registered with their answer; a sale or refund of a card read (chip, tap or
// swipe) is pending until its status report is accepted, reversed once its "0" is, and as the
// back end's look-up of it then says: a sale by its status, a refund registered once its sale's
// look-up lists it (one left out stays as it was: the look-up lists no refund pending or
// reversed).
QList<TakenOperation> takenOperations();

// The last operation the back end holds in this run, registered or pending; none when it holds
// none.
std::optional<TakenOperation> lastHeldOperation();

// How the back end holds it: "the back end registered the sale with operationId N", or "the
// back end holds the sale with operationId N pending: its card's completion was not confirmed".
QString heldText(const TakenOperation& operation);

// The same after a stop: "after the back end registered ...", "while the back end holds ...".
QString heldAtStopText(const TakenOperation& operation);

// What a failed run says of the operations the back end took in it and does not hold final, one
// line each, in the order taken: heldText of each one pending or reversed.
QStringList notRegisteredTexts();

// The operation with that id as the back end holds it in this run; none when the run's request
// log shows it took none.
std::optional<TakenOperation> takenOperation(const QString& id);
