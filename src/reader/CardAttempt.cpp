#include "reader/CardAttempt.h"

#include "api/APIController.h"
#include "api/APIControllerDelegate.h"
#include "api/FunctionCode.h"
#include "platform/core/Logging.h"
#include "platform/core/ShownOutcome.h"
#include "session/Session.h"
#include "session/User.h"
#include "texts/Language.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A reply saying the session has expired (401 or 403).
bool isSessionExpiry(const QByteArray& reply) {
    return APIController::isSessionExpiry(CardAttempt::answerOf(reply));
}

// The back end's acceptance of a completed status, as the card's road reads it: a chip's in any
// case, the others' exactly "OK".
bool confirms(CardAttempt::Entry entry, const std::optional<QByteArray>& reply) {
    if (!reply)
        return false;
    const QString success =
        CardAttempt::answerOf(*reply).value(QStringLiteral("success")).toString();
    return entry == CardAttempt::Entry::Chip ? success.toUpper() == QLatin1String("OK")
                                             : success == QLatin1String("OK");
}

} // namespace

CardAttempt::Credentials CardAttempt::Credentials::ofSession() {
    const User& user = User::instance();
    return Credentials{user.userId(), user.token(), Session::live()};
}

CardAttempt::CardAttempt(Entry entry, TrxType trxType, Credentials credentials)
    : entry_(entry)
    , trxType_(trxType)
    , credentials_(std::move(credentials)) {}

bool CardAttempt::owesReport() const {
    // A sale or refund read from a card is final at the back end only once its report is
    // accepted; a void is final at its registration.
    return acceptedId_ && !reported_ && trxType_ != TrxType::Annulment;
}

void CardAttempt::accept(std::optional<qint64> id) {
    acceptedId_ = id;
}

void CardAttempt::whenAnswered(std::function<void(bool confirmed)> then) {
    if (confirmationOut_ && then)
        answered_.push_back(std::move(then));
}

bool CardAttempt::report(bool completed, const std::optional<QVariantMap>& emvTags,
                         Completion completion, QObject* context) {
    if (!owesReport())
        return false;
    reported_ = true;
    confirmationOut_ = completed;
    send(shared_from_this(), completed, emvTags, std::move(completion), context,
         context != nullptr);
    return true;
}

void CardAttempt::send(const std::shared_ptr<CardAttempt>& self, bool completed,
                       const std::optional<QVariantMap>& emvTags, Completion completion,
                       QPointer<QObject> context, bool watched) {
    const QString id = QString::number(*self->acceptedId_);
    const QString userId = self->credentials_.userId;
    const QString token = self->credentials_.token;
    // The report holds the session of its card's operation until its reply has been acted on.
    const std::shared_ptr<Session> session = self->credentials_.session;
    auto held = std::make_shared<Session::Hold>(session ? session->hold() : Session::Hold());
    Logging::info(
        tarvelloReader,
        QStringLiteral("[DSPREAD] operation status %1 for %2").arg(completed ? 1 : 0).arg(id));
    APIController::sendOnWorker(
        [completed, id, emvTags, userId, token](APIController& client) {
            return client.operationStatusEmvTags(completed, id, emvTags, userId, token);
        },
        [self, completed, id, completion, context, watched, session,
         held](const std::optional<QByteArray>& reply) {
            // What the reply shows (a refusal's message) keeps the session until it is left.
            const ShownOutcome shown(Session::keepsake(std::move(*held)));
            const Session::Scope scope(session);
            if (reply && isSessionExpiry(*reply)) {
                Logging::warning(tarvelloReader,
                                 QStringLiteral("[DSPREAD] the status of %1 was refused: the "
                                                "session has expired")
                                     .arg(id));
                Session::endInQuestion(SessionEnd::Expiry);
            }
            if (completed && !reply) {
                // The back end may not know the card finished: tell it the operation did not.
                Logging::warning(tarvelloReader,
                                 QStringLiteral("[DSPREAD] no answer to the completed status of "
                                                "%1: reporting it not completed")
                                     .arg(id));
                send(self, false, std::nullopt, {}, nullptr, false);
            }
            if (completion && (!watched || context))
                completion(reply);
            if (completed && self->confirmationOut_) {
                self->confirmationOut_ = false;
                const bool confirmed = confirms(self->entry_, reply);
                for (const auto& then : std::exchange(self->answered_, {}))
                    then(confirmed);
            }
        });
}

QVariantMap CardAttempt::answerOf(const QByteArray& reply) {
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

void CardAttempt::answerStatusTo(APIControllerDelegate& screen,
                                 const std::optional<QByteArray>& reply) {
    if (!reply) {
        screen.apiDidFailWithError(
            TarvelloError::sdk(0, Language::textForFile(QStringLiteral("GlobalTexts"),
                                                        QStringLiteral("connError"))),
            FunctionCode::OperationCompletion);
        return;
    }
    screen.apiDidFinishDownloadingWithDictionary(FunctionCode::OperationCompletion,
                                                 answerOf(*reply));
}

std::optional<qint64> CardAttempt::idOfAnswer(const QVariantMap& answer) {
    for (const char* key : {"refundId", "id"}) {
        const QVariant value = answer.value(QLatin1String(key));
        if (!value.isValid() || value.isNull())
            continue;
        bool ok = false;
        qint64 id = 0;
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            ok = d >= -9.2e18 && d <= 9.2e18 && d == double(qint64(d));
            id = ok ? qint64(d) : 0;
        } else {
            id = value.toString().trimmed().toLongLong(&ok);
        }
        return ok ? std::optional<qint64>(id) : std::nullopt;
    }
    return std::nullopt;
}
