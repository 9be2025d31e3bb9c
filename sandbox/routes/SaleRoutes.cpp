// Sale registration, refunds, voids and prepaid cards.

#include "sandbox/routes/CardPaymentRoutes.h"
#include "sandbox/routes/EndpointRoutes.h"
#include "sandbox/routes/InstallmentRoutes.h"
#include "sandbox/routes/SaleResult.h"

#include <variant>

using namespace EndpointRoutes;

namespace {

// The number fields of a sale's registration: the form's and those of its sale information.
QStringList saleNumbers(const QStringList& fields) {
    QStringList numbers = fields;
    for (const char* member :
         {"totalAmount", "tipAmount", "discountAmount", "items.productPrice", "items.quantity",
          "items.discountAmount", "items.totalAmount", "items.taxes.amount",
          "discounts.discountPercentage", "discounts.discountAmount", "taxes.amount"})
        numbers << QStringLiteral("saleInformationJson.") + QLatin1String(member);
    return numbers;
}

// The number fields of a card's reader and invoice, as sales and voids send them.
const QStringList kCardNumbers{"batteryCharge", "installments", "invoiceTotalAmount",
                               "taxableAmount"};

// The caller's merchant's sale named by a form field, or a refusal.
std::variant<SandboxSale*, SandboxReply> saleNamed(const SandboxRequest& request,
                                                   SandboxState& state, const SandboxUser& user,
                                                   const QString& field) {
    SandboxSale* sale = state.requestedSale(request, user, field);
    if (!sale)
        return SandboxReply::failure(404, QStringLiteral("La operación no existe"),
                                     QStringLiteral("OPERATION_NOT_FOUND"));
    return sale;
}

SandboxReply registerSale(const SandboxRequest& request, SandboxState& state, SandboxUser* user) {
    if (auto card = CardPaymentRoutes::answerCardPayment(request, state, user))
        return *card;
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
    sale.paymentMethod =
        request.hasField("paymentMethod") ? request.field("paymentMethod") : QStringLiteral("card");
    sale.status = QStringLiteral("approved");
    // A card read by swipe sends an empty entry mode; typed and prepaid cards name theirs. A
    // swiped card or one read by "pei" is pending until its report accepts it.
    if (sale.paymentMethod != QLatin1String("cash") && request.hasField("transactionType")) {
        const QString entry = request.field("transactionType");
        sale.data.insert("entry", entry.isEmpty() ? QStringLiteral("swipe") : entry);
        if (entry.isEmpty() || entry == QLatin1String("pei"))
            sale.status = QStringLiteral("pending");
    }
    const SandboxSale& added = state.addSale(sale);
    // A cash answer is read by its "saleId", a swiped card's by its "id": both carry them. The
    // host gets a pending sale's once its report is accepted, when it is approved.
    return SandboxReply::ok({{"saleId", added.id},
                             {"id", added.id},
                             {"authorizationCode", QStringLiteral("A%1").arg(added.id)},
                             {"sdk", SaleResult::ofSale(added, QStringLiteral("approved"))}});
}

SandboxReply alreadyUndone() {
    return SandboxReply::failure(1203, QStringLiteral("La operación ya fue devuelta o anulada"),
                                 QStringLiteral("ALREADY_REFUNDED"));
}

// A sale awaiting its report, or reversed by it, was never charged: nothing to give back.
std::optional<SandboxReply> notCharged(const SandboxSale& sale) {
    if (SandboxState::isPending(sale))
        return SandboxReply::failure(409,
                                     QStringLiteral("La operación está pendiente de confirmación"),
                                     QStringLiteral("OPERATION_PENDING"));
    if (sale.status == QLatin1String("reversed"))
        return SandboxReply::failure(409,
                                     QStringLiteral("La operación fue revertida: nunca se cobró"),
                                     QStringLiteral("OPERATION_REVERSED"));
    return std::nullopt;
}

// A void gives the whole sale back, while nothing of it was refunded. A card sale of a closed
// batch was settled with it: it is refunded, no longer voided. Cash is voided whatever its
// batch; a closed batch keeps the figures it closed with all the same.
SandboxReply voidSale(SandboxState& state, SandboxSale* sale) {
    if (auto refusal = notCharged(*sale))
        return *refusal;
    if (sale->status != QLatin1String("approved") || state.refundedCents(*sale) > 0 ||
        sale->data.value("canceled").toBool())
        return alreadyUndone();
    if (sale->paymentMethod != QLatin1String("cash") && state.inClosedBatch(*sale))
        return SandboxReply::failure(
            400, QStringLiteral("La operación es de un lote cerrado: se devuelve, no se anula"),
            QStringLiteral("BATCH_CLOSED"));
    SandboxRefund refund;
    refund.saleId = sale->id;
    refund.amount = sale->amount;
    refund.isVoid = true;
    const SandboxRefund& added = state.addRefund(refund);
    sale->status = QStringLiteral("voided");
    // Nothing of a voided sale is left to refund.
    return SandboxReply::ok({{"refundId", added.id},
                             {"saleId", sale->id},
                             {"sdk", SaleResult::ofUndo(*sale, added, 0)}});
}

// A refund gives back the amount it names (in cents, checked by the route), up to what remains
// of the sale. One of a card read is pending until its report accepts it: until then the sale
// and what remains of it are as they were, while its answer tells what it will be.
SandboxReply refundSale(SandboxState& state, SandboxSale* sale, qint64 cents, bool cardRead) {
    if (auto refusal = notCharged(*sale))
        return *refusal;
    if ((sale->status != QLatin1String("approved") &&
         sale->status != QLatin1String("partially_refunded")) ||
        sale->data.value("canceled").toBool())
        return alreadyUndone();
    const qint64 remaining = state.remainingCents(*sale);
    if (remaining <= 0)
        return alreadyUndone();
    if (cents > remaining)
        return SandboxReply::failure(
            400,
            QStringLiteral("El monto supera lo que queda por devolver (%1)")
                .arg(remaining / 100.0, 0, 'f', 2),
            QStringLiteral("AMOUNT_ABOVE_REMAINING"));
    SandboxRefund refund;
    refund.saleId = sale->id;
    refund.amount = SandboxMoney::amount(cents);
    if (cardRead)
        refund.status = QStringLiteral("pending");
    const SandboxRefund& added = state.addRefund(refund);
    SandboxSale after = *sale;
    after.status =
        cents == remaining ? QStringLiteral("refunded") : QStringLiteral("partially_refunded");
    if (!cardRead)
        sale->status = after.status;
    return SandboxReply::ok({{"refundId", added.id},
                             {"saleId", sale->id},
                             {"sdk", SaleResult::ofUndo(after, added, remaining - cents)}});
}

// A refund that read a card: it names how ("transactionType"), as a card sale read by chip, tap,
// swipe or "pei" does; one without a card, or of a typed card, is final at once.
bool readsCard(const SandboxRequest& request) {
    static const QStringList read{QString(), QStringLiteral("emv"), QStringLiteral("nfc_emv"),
                                  QStringLiteral("pei")};
    return request.hasField("transactionType") && read.contains(request.field("transactionType")) &&
           request.field("refundWithoutCard") != QLatin1String("1");
}

enum class Undo { Void, Refund, RefundWithoutCard };

Answer undoBy(const QString& idField, Undo undo) {
    return [=](const SandboxRequest& request, SandboxState& state, SandboxUser* user) {
        auto found = saleNamed(request, state, *user, idField);
        if (auto* refusal = std::get_if<SandboxReply>(&found))
            return *refusal;
        SandboxSale* sale = std::get<SandboxSale*>(found);
        if (undo == Undo::Void)
            return voidSale(state, sale);
        return refundSale(state, sale, SandboxMoney::takenCents(request.value("amount")).value(),
                          undo == Undo::Refund && readsCard(request));
    };
}

const bool saleRoutesRegistered = [] {
    const QStringList located{"latitude", "longitude"};
    add("POST", "/payments/savePayment.json", Caller::Session,
        {"token", "saleInformationJson", "currency", "totalAmount"}, registerSale,
        saleNumbers(QStringList{"totalAmount"} + located + kCardNumbers), {"totalAmount"});
    add("POST", "/refunds/makeRefund.json", Caller::Session, {"operationId", "amount"},
        undoBy("operationId", Undo::Refund), QStringList{"amount", "batteryCharge"} + located,
        {"amount"});
    add("POST", "/operations/makeAnnulation.json", Caller::Session, {"saleId"},
        undoBy("saleId", Undo::Void), QStringList{"totalAmount"} + located + kCardNumbers);
    add("POST", "/payments/annulation.json", Caller::Session, {"operationId", "paymentMethod"},
        undoBy("operationId", Undo::Void));
    // Its coordinates are a sale record's, passed on as they are (empty when it has none).
    add("POST", "/operations/makeRefund.json", Caller::Session, {"operationId", "amount"},
        undoBy("operationId", Undo::RefundWithoutCard), {"amount"}, {"amount"});
    add("POST", "/refunds/makeRefundEMVTags.json", Caller::Session, {"amount"},
        okWith({{"data", QVariantMap{{"emvTags", QVariantMap{}}}}}), {"amount"}, {"amount"});
    add("POST", "/v1/prepaid-payments", Caller::Session,
        {"cardNumber", "pin", "saleInformationJson", "totalAmount"}, registerSale,
        saleNumbers(QStringList{"totalAmount"} + located), {"totalAmount"});
    add("POST", "/v1/refills", Caller::Session, {"cardNumber", "amount"},
        [](const SandboxRequest& request, SandboxState& state, SandboxUser*) {
            return SandboxReply::ok({{"data", QVariantMap{{"refillId", state.nextId()},
                                                          {"amount", request.field("amount")}}}});
        },
        {"amount"}, {"amount"});
    return true;
}();

} // namespace
