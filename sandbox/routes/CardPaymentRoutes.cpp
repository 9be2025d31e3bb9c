// Card payments read by chip or tap, and the status reports of every card read.

#include "sandbox/routes/CardPaymentRoutes.h"

#include "sandbox/routes/EndpointRoutes.h"
#include "sandbox/routes/InstallmentRoutes.h"
#include "sandbox/routes/SaleResult.h"

#include <QHash>
#include <QMutex>
#include <deque>

using namespace EndpointRoutes;

namespace CardPaymentRoutes {

namespace {

struct Scripts {
    QMutex mutex;
    QHash<const SandboxState*, std::deque<Script>> next;
};

Scripts& scripts() {
    static Scripts instance;
    return instance;
}

std::optional<Script> takeScript(const SandboxState& state) {
    Scripts& all = scripts();
    QMutexLocker lock(&all.mutex);
    auto it = all.next.find(&state);
    if (it == all.next.end() || it->empty())
        return std::nullopt;
    Script script = it->front();
    it->pop_front();
    return script;
}

// The record of an operation: a sale or a refund (of the user's merchant, when one is named).
QVariantMap* dataOf(SandboxState& state, qint64 id, const SandboxUser* user = nullptr) {
    if (SandboxSale* sale = user ? state.sale(*user, id) : state.sale(id))
        return &sale->data;
    for (SandboxRefund& refund : state.refunds())
        if (refund.id == id && (!user || state.sale(*user, refund.saleId)))
            return &refund.data;
    return nullptr;
}

SandboxReply operationCompletion(const SandboxRequest& request, SandboxState& state,
                                 SandboxUser* user) {
    bool ok = false;
    const qint64 id = request.field("operationId").trimmed().toLongLong(&ok);
    QVariantMap* data = ok ? dataOf(state, id, user) : nullptr;
    // Another merchant's operation is none of the caller's.
    if (!ok || (!data && dataOf(state, id)))
        return SandboxReply::failure(404, QStringLiteral("La operación no existe"),
                                     QStringLiteral("OPERATION_NOT_FOUND"));
    if (!data) // an operation a test scripted without keeping it: confirmed, nothing recorded
        return SandboxReply::ok({{"operationId", id}});
    const QString status = request.field("status");
    QStringList reports = data->value("reports").toStringList();
    QStringList tags = data->value("reportedTags").toStringList();
    reports << status;
    tags << request.field("emvTags");
    data->insert("reports", reports);
    data->insert("reportedTags", tags);
    // A pending operation is settled by its report. A "0" also undoes what that card's own "1"
    // approved ("approvedByReport"): the client sends it when it lost the answer to its "1".
    // Any other "0" would undo nothing and is refused, the operation staying final (by its
    // registration, or by a report its record does not note); a reversed one takes it again.
    const bool completed = status == QLatin1String("1");
    const bool reversal = status == QLatin1String("0");
    const auto notReversible = [](const QString& why) {
        return SandboxReply::failure(409, why, QStringLiteral("OPERATION_NOT_REVERSIBLE"));
    };
    const QString finalAlready = QStringLiteral("La operación es final: no puede revertirse");
    if (SandboxSale* sale = state.sale(*user, id)) {
        if (completed && SandboxState::isPending(*sale)) {
            sale->status = QStringLiteral("approved");
            sale->data.insert("emvTags", request.field("emvTags"));
            sale->data.insert("approvedByReport", true);
        } else if (reversal && SandboxState::isPending(*sale)) {
            sale->status = QStringLiteral("reversed");
        } else if (reversal && sale->status != QLatin1String("reversed")) {
            const std::optional<QString> refused = sale->data.value("approvedByReport").toBool()
                                                       ? state.reverseReportedSale(*sale)
                                                       : finalAlready;
            if (refused)
                return notReversible(*refused);
        }
    } else if (SandboxRefund* refund = state.refund(id)) {
        if (completed && refund->status == QLatin1String("pending")) {
            // A refund that no longer fits what remains of its sale (another was approved since)
            // stays pending: nothing is given back beyond the sale.
            if (const std::optional<QString> refused = state.approveRefund(*refund))
                return SandboxReply::failure(400, *refused,
                                             QStringLiteral("AMOUNT_ABOVE_REMAINING"));
            refund->data.insert("approvedByReport", true);
        } else if (reversal && refund->status == QLatin1String("pending")) {
            refund->status = QStringLiteral("reversed");
        } else if (reversal && refund->status != QLatin1String("reversed")) {
            const std::optional<QString> refused =
                refund->data.value("approvedByReport").toBool() &&
                        refund->status == QLatin1String("approved")
                    ? state.reverseReportedRefund(*refund)
                    : finalAlready;
            if (refused)
                return notReversible(*refused);
        }
    }
    return SandboxReply::ok({{"operationId", id}});
}

const bool cardPaymentRoutesRegistered = [] {
    add("POST", "/payments/operationCompletion.json", Caller::Session, {"operationId", "status"},
        operationCompletion);
    return true;
}();

} // namespace

void scriptNext(SandboxState& state, const Script& script) {
    Scripts& all = scripts();
    QMutexLocker lock(&all.mutex);
    all.next[&state].push_back(script);
}

void clearScripts(SandboxState& state) {
    Scripts& all = scripts();
    QMutexLocker lock(&all.mutex);
    all.next.remove(&state);
}

std::optional<SandboxReply> answerCardPayment(const SandboxRequest& request, SandboxState& state,
                                              SandboxUser* user) {
    const QString entry = request.field("transactionType");
    if (entry != QLatin1String("emv") && entry != QLatin1String("nfc_emv"))
        return std::nullopt;
    const Script script = takeScript(state).value_or(Script{});
    const bool forced = request.field("forceTransaction") == QLatin1String("1");
    if (script.forceRequired && !forced) {
        // The resend with "forceTransaction" takes this script's acceptance.
        Script resend = script;
        resend.forceRequired = false;
        {
            Scripts& all = scripts();
            QMutexLocker lock(&all.mutex);
            all.next[&state].push_front(resend);
        }
        return SandboxReply::failure(723, QStringLiteral("Operación sospechosa. ¿Continuar?"))
            .withDelay(script.delayMs);
    }
    if (script.refusal) {
        QVariantMap body{{"error", QStringLiteral("DECLINED")}, {"response", *script.refusal}};
        for (auto it = script.extra.constBegin(); it != script.extra.constEnd(); ++it)
            body.insert(it.key(), it.value());
        return SandboxReply::json(body).withDelay(script.delayMs);
    }
    SandboxSale sale;
    sale.merchantId = user->merchantId;
    sale.userId = user->userId;
    // An amount field, required; the plan the sale names applies to it.
    const std::optional<qint64> charged = InstallmentRoutes::chargedCents(
        request, SandboxMoney::takenCents(request.value("totalAmount")).value());
    if (!charged)
        return notAnAmount(QStringLiteral("totalAmount"), request.value("totalAmount"));
    sale.amount = SandboxMoney::amount(*charged);
    sale.currencyCode = request.field("currency");
    sale.reference = request.field("externalReference");
    sale.paymentMethod = QStringLiteral("card");
    sale.status = QStringLiteral("pending");
    sale.data.insert("entry", entry);
    sale.data.insert("emvTags", request.field("emvTags"));
    // The back end's ids are 64-bit.
    sale.id = script.id.value_or(0);
    const SandboxSale& added = state.addSale(sale);
    if (script.replyLost)
        return SandboxReply::dropped();
    const QString last4 = request.field("cardNumber").right(4);
    QVariantMap body{
        {"trxId", QStringLiteral("TRX%1").arg(added.id)},
        {"referenceNumber", QStringLiteral("REF%1").arg(added.id)},
        {"authenticationType", QStringLiteral("emv")},
        {"payment", QVariantMap{{"cardHolderName", request.field("cardHolderName")},
                                {"cardNumber", request.field("cardNumber")},
                                {"last4Numbers", last4},
                                {"issuerImageUrl", QString()}}},
        {"buyer", QVariantMap{{"name", QStringLiteral("Comprador")}}},
        // The host gets it once the card's completion is reported, when the sale is approved.
        {"sdk", SaleResult::ofSale(added, QStringLiteral("approved"))},
    };
    if (!script.withoutId)
        body.insert("id", added.id);
    for (auto it = script.extra.constBegin(); it != script.extra.constEnd(); ++it)
        body.insert(it.key(), it.value());
    return SandboxReply::ok(body).withDelay(script.delayMs);
}

QStringList reportsFor(SandboxState& state, qint64 operationId) {
    const QVariantMap* data = dataOf(state, operationId);
    return data ? data->value("reports").toStringList() : QStringList();
}

QStringList reportedTagsFor(SandboxState& state, qint64 operationId) {
    const QVariantMap* data = dataOf(state, operationId);
    return data ? data->value("reportedTags").toStringList() : QStringList();
}

} // namespace CardPaymentRoutes
