#include "LoggedAnswer.h"

#include "api/APIController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QLatin1String kSalePath("/payments/savePayment.json");

QVariantMap answerOf(const QVariantMap& entry) {
    return QJsonDocument::fromJson(entry.value(QStringLiteral("response")).toString().toUtf8())
        .object()
        .toVariantMap();
}

} // namespace

std::optional<QVariantMap> lastLoggedAnswer(QLatin1String path, qint64 sinceMs) {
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
    const QString named =
        message + QLatin1Char(' ') + answer->value(QStringLiteral("error")).toString();
    if (message.isEmpty())
        return QString();
    static const QRegularExpression apiKey(QStringLiteral("api[ _-]?key"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression token(QStringLiteral("\\btoken\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (apiKey.match(named).hasMatch())
        return QStringLiteral("the back end refused the API key (--api-key): ") + message;
    if (token.match(named).hasMatch())
        return QStringLiteral("the back end refused the token (--token): ") + message;
    return QString();
}

QVariant saleIdOf(const QVariantMap& answer) {
    const QVariantMap sdk = answer.value(QStringLiteral("sdk")).toMap();
    for (const QVariant& id :
         {answer.value(QStringLiteral("saleId")), answer.value(QStringLiteral("id")),
          sdk.value(QStringLiteral("operationId"))})
        if (id.isValid() && !id.isNull())
            return id;
    return {};
}

QString lastRegisteredSale() {
    const QVariantList log = APIController::getRequestLog();
    for (auto it = log.crbegin(); it != log.crend(); ++it) {
        const QVariantMap entry = it->toMap();
        if (!entry.value(QStringLiteral("host")).toString().contains(kSalePath))
            continue;
        const QVariantMap answer = answerOf(entry);
        const QVariant id = saleIdOf(answer);
        if (answer.value(QStringLiteral("success")).toString().toUpper() == QLatin1String("OK") &&
            id.isValid())
            return id.toString();
    }
    return QString();
}
