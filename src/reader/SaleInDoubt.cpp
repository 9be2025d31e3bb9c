#include "reader/SaleInDoubt.h"

#include "api/APIController.h"
#include "platform/core/Logging.h"
#include "platform/core/ShownOutcome.h"
#include "platform/core/Values.h"
#include "reader/CardAttempt.h"
#include "session/Session.h"

#include <memory>
#include <optional>
#include <utility>

namespace {

// What one look-up found.
enum class Found { Approved, NotCharged, Pending, Unknown };

// One asking: the operation, the session it goes out under and holds, and where its outcome
// goes.
struct Asking : SaleInDoubt::Question {
    qint64 id = 0;
    CardAttempt::Credentials credentials;
    Session::Hold held;
    SaleInDoubt::Settled then;
    bool settled = false;
    bool dropped = false;
    bool writing = false;

    bool isOpen() const override { return !settled && !dropped; }
    bool isWriting() const override { return isOpen() && writing; }
    void drop() override {
        if (!isOpen())
            return;
        dropped = true;
        then = nullptr;
        Logging::info(tarvelloReader,
                      QStringLiteral("[DSPREAD] the sale in doubt %1 is not waited for").arg(id));
        // A reversal out keeps the session until its answer.
        if (!writing)
            held.release();
    }
};
using AskingPtr = std::shared_ptr<Asking>;

using Request = std::function<std::optional<QByteArray>(APIController& client)>;
using Reply =
    std::function<void(const std::optional<QByteArray>& reply, const QVariantMap& answer)>;

bool accepted(const QVariantMap& answer) {
    return Values::toText(answer.value(QStringLiteral("success"))) == QLatin1String("OK");
}

Found foundIn(const std::optional<QByteArray>& reply, const QVariantMap& answer) {
    if (!reply)
        return Found::Unknown;
    // Refused as an operation the back end does not have: nothing was registered.
    if (!accepted(answer) &&
        answer.value(QStringLiteral("response")).toMap().value(QStringLiteral("code")).toInt() ==
            402)
        return Found::NotCharged;
    switch (CardAttempt::saleStandingIn(answer)) {
    case CardAttempt::Standing::Confirmed:
        return Found::Approved;
    case CardAttempt::Standing::Unknown:
        return Found::Unknown;
    case CardAttempt::Standing::NotConfirmed:
        break;
    }
    const bool pending =
        Values::toText(answer.value(QStringLiteral("status"))) == QLatin1String("pending") &&
        !answer.value(QStringLiteral("canceled")).toBool();
    return pending ? Found::Pending : Found::NotCharged;
}

void finish(const AskingPtr& asking, SaleInDoubt::Standing standing, const QVariantMap& sale = {}) {
    asking->settled = true;
    static const char* const named[] = {"approved", "not charged", "unknown"};
    Logging::info(tarvelloReader, QStringLiteral("[DSPREAD] the sale in doubt %1 stands %2")
                                      .arg(asking->id)
                                      .arg(QLatin1String(named[int(standing)])));
    // What the outcome shows keeps the session until it is left.
    const ShownOutcome shown(Session::keepsake(std::move(asking->held)));
    if (const SaleInDoubt::Settled then = std::exchange(asking->then, nullptr))
        then(standing, sale);
}

// Sends the request from a worker; its reply is acted on inside the session's scope. A reply
// saying the session has expired ends it, and the standing is not known.
void send(const AskingPtr& asking, Request request, Reply acted) {
    APIController::sendOnWorker(
        std::move(request), [asking, acted](const std::optional<QByteArray>& reply) {
            asking->writing = false;
            if (asking->dropped) {
                // Nobody waits for it: whatever it says changes nothing, and asks nothing more.
                asking->held.release();
                return;
            }
            const Session::Scope scope(asking->credentials.session);
            const QVariantMap answer = reply ? CardAttempt::answerOf(*reply) : QVariantMap();
            if (reply && APIController::isSessionExpiry(answer)) {
                Logging::warning(tarvelloReader,
                                 QStringLiteral("[DSPREAD] asking about %1: the session has "
                                                "expired")
                                     .arg(asking->id));
                Session::endInQuestion(SessionEnd::Expiry);
                finish(asking, SaleInDoubt::Standing::Unknown);
                return;
            }
            acted(reply, answer);
        });
}

void reverse(const AskingPtr& asking);

// The look-up; still pending, the reversal follows, unless this is the look-up after it.
void lookUp(const AskingPtr& asking, bool afterReversal) {
    const qint64 id = asking->id;
    const QString userId = asking->credentials.userId;
    const QString token = asking->credentials.token;
    send(
        asking,
        [id, userId, token](APIController& client) {
            return client.operationInfo(id, userId, token);
        },
        [asking, afterReversal](const std::optional<QByteArray>& reply, const QVariantMap& answer) {
            switch (foundIn(reply, answer)) {
            case Found::Approved:
                finish(asking, SaleInDoubt::Standing::Approved, answer);
                return;
            case Found::NotCharged:
                finish(asking, SaleInDoubt::Standing::NotCharged);
                return;
            case Found::Pending:
                if (!afterReversal) {
                    reverse(asking);
                    return;
                }
                break;
            case Found::Unknown:
                break;
            }
            finish(asking, SaleInDoubt::Standing::Unknown);
        });
}

void reverse(const AskingPtr& asking) {
    const QString id = QString::number(asking->id);
    const QString userId = asking->credentials.userId;
    const QString token = asking->credentials.token;
    Logging::info(tarvelloReader,
                  QStringLiteral("[DSPREAD] %1 is pending: operation status 0").arg(id));
    asking->writing = true;
    send(
        asking,
        [id, userId, token](APIController& client) {
            return client.operationStatusEmvTags(false, id, std::nullopt, userId, token);
        },
        [asking](const std::optional<QByteArray>& reply, const QVariantMap& answer) {
            if (reply && accepted(answer)) {
                finish(asking, SaleInDoubt::Standing::NotCharged);
                return;
            }
            lookUp(asking, true);
        });
}

} // namespace

std::shared_ptr<SaleInDoubt::Question> SaleInDoubt::settle(qint64 operationId, Settled then) {
    auto asking = std::make_shared<Asking>();
    asking->id = operationId;
    asking->credentials = CardAttempt::Credentials::ofSession();
    if (const std::shared_ptr<Session>& session = asking->credentials.session)
        asking->held = session->hold();
    asking->then = std::move(then);
    Logging::info(
        tarvelloReader,
        QStringLiteral("[DSPREAD] asking where the sale in doubt %1 stands").arg(operationId));
    lookUp(asking, false);
    return asking;
}
