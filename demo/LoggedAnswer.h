#pragma once

#include <QLatin1String>
#include <QString>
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

// The id of the last sale the back end registered in this run, as the request log holds its
// answers; empty when it registered none.
QString lastRegisteredSale();
