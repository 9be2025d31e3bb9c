#pragma once

#include <QLatin1String>
#include <QVariantMap>
#include <optional>

// The last answer the back end gave to a request whose address holds `path`, as the SDK's
// request log keeps it: its JSON object as a map (empty when the answer is no object); none when
// no such request was logged.
std::optional<QVariantMap> lastLoggedAnswer(QLatin1String path);
