#include "payment/card_reading/FailureText.h"

#include "api/LogRedaction.h"
#include "platform/core/Logging.h"
#include "ui_kit/UIKitSupport.h"

namespace {

// The client's own failures: the connection, a request it could not build, a reply it could
// not read. Their wording is for the log.
bool isClientFailure(const TarvelloError& error) {
    return error.domain == QLatin1String("Network") ||
           error.domain == QLatin1String("APIController") || error.domain == QLatin1String("JSON");
}

} // namespace

QString merchantFailureText(const TarvelloError& error) {
    const QString connection = UIKitSupport::text("GlobalTexts", "connError");
    if (isClientFailure(error)) {
        Logging::warning(tarvelloUi,
                         LogRedaction::redact(QStringLiteral("request failed (%1 %2): %3")
                                                  .arg(error.domain)
                                                  .arg(error.code)
                                                  .arg(error.description)));
        return connection;
    }
    return error.description.isEmpty() ? connection : error.description;
}
