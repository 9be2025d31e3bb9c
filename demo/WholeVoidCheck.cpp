/*
 * Looks an operation up before a partial refund and tells why the SDK would void it whole. check
 * reads the id as digits, starts an OperationLookup that logs in and asks for the sale's info, and
 * hands the answer's content to whyVoidedWhole, which picks a cash or an open-batch reason by the
 * refund presenter's own tests. An id that is not digits, or a failed look-up, answers empty, so
 * the refund goes on.
 */
#include "WholeVoidCheck.h"

#include "SDK/operations/SDKAPI.h"
#include "SDK/presenters/SDKRefundPresenter.h"
#include "api/APIController.h"
#include "platform/core/Values.h"
#include "session/User.h"

#include <memory>
#include <optional>

namespace WholeVoidCheck {

namespace {

// The operation look-up of the SDK's refund; success gives the answer's "content" whole.
class OperationLookup : public SDKAPI {
public:
    void start(qint64 operationId, TarvelloSDK::Completion completion) {
        setCompletion(std::move(completion));
        operationId_ = operationId;
        // The request runs after loginThenDo's session check, with the signed-in user's id and
        // token.
        loginThenDo([this] {
            const User& user = User::instance();
            newClient()->getSaleInfo(operationId_, user.userId(), user.token());
        });
    }

    bool
    apiDidFinishDownloadingWithDictionary(int /*functionName*/,
                                          const std::optional<QVariantMap>& dictionary) override {
        // No dictionary, or a content that is not a map, gives an empty answer; isOK judges
        // success and finish hands both to the completion.
        const QVariant content =
            dictionary.value_or(QVariantMap()).value(QStringLiteral("content"));
        const QVariantMap answer =
            content.typeId() == QMetaType::QVariantMap ? content.toMap() : QVariantMap();
        finish(answer, isOK(answer));
        return true;
    }

private:
    qint64 operationId_ = 0;
};

} // namespace

QString whyVoidedWhole(const QString& operationId, const QVariantMap& answer) {
    if (!SDKRefundPresenter::voidsWhole(answer))
        return QString();
    // Any answer that voids whole and is not cash gets the open-batch card reason.
    if (SDKRefundPresenter::isCash(answer))
        return QStringLiteral("operation %1 is a cash sale, which can only be voided whole: "
                              "leave out --amount")
            .arg(operationId);
    return QStringLiteral("operation %1 is a card sale whose batch is open, so it can only be "
                          "voided whole: close the batch first, or leave out --amount")
        .arg(operationId);
}

void check(const QString& operationId, std::function<void(const QString& why)> answer) {
    // An id the SDK does not look up: its refund refuses it.
    const std::optional<qint64> id = Values::digitsValue(operationId);
    if (!id) {
        answer(QString());
        return;
    }
    // The look-up keeps itself alive until it has answered.
    auto lookup = std::make_shared<OperationLookup>();
    lookup->start(*id, [operationId, answer](const QVariantMap& result, bool success) {
        answer(success ? whyVoidedWhole(operationId, result) : QString());
    });
}

} // namespace WholeVoidCheck
