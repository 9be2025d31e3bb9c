#include "LoggedAnswer.h"

#include "api/APIController.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<QVariantMap> lastLoggedAnswer(QLatin1String path) {
    const QVariantList log = APIController::getRequestLog();
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        const QVariantMap entry = it->toMap();
        if (entry.value(QStringLiteral("host")).toString().contains(path))
            return QJsonDocument::fromJson(
                       entry.value(QStringLiteral("response")).toString().toUtf8())
                .object()
                .toVariantMap();
    }
    return std::nullopt;
}
