// Currency-conversion check, sale record, taxes, bank account status, payment buttons.

#include "sandbox/routes/EndpointRoutes.h"

using namespace EndpointRoutes;

namespace {

// Runs once during static initialization. Every endpoint here needs a session, so each answer gets
// a user.
const bool paymentRoutesRegistered = [] {
    // Only top-level names are required. The number checks reach into the JSON body
    // ("amount.total", "amount.vat", "amount.tip"). Currency conversion is never offered.
    add("POST", "/payments/dcc-verify", Caller::Session,
        {"entryMode", "amount", "cardData", "reader", "userId"},
        okWith({{"data", QVariantMap{{"dccAvailable", false}}}}),
        {"installments", "amount.total", "amount.vat", "amount.tip"});
    add("POST", "/sales/getSaleRecord.json", Caller::Session, {"saleId"},
        [](const SandboxRequest& request, SandboxState& state, SandboxUser* user) {
            // Looks up the sale that "saleId" names for this user. It is null when there is no
            // such sale, which becomes the 404 below.
            const SandboxSale* sale = state.requestedSale(request, *user, "saleId");
            if (!sale)
                return SandboxReply::failure(404, QStringLiteral("La operación no existe"),
                                             QStringLiteral("OPERATION_NOT_FOUND"));
            // A sale pending is told by its status; one voided or reversed is no charge.
            return SandboxReply::ok(
                {{"data", QVariantMap{{"saleId", sale->id},
                                      {"amount", sale->amount},
                                      {"currency", sale->currencyCode},
                                      {"status", sale->status},
                                      {"canceled", SandboxState::isUndone(*sale)}}}});
        });
    // A single fixed 16% rate, answered under "taxes" rather than "data".
    add("GET", "/taxes", Caller::Session, {},
        okWith({{"taxes", QVariantList{QVariantMap{{"id", 1},
                                                   {"name", "iva"},
                                                   {"value", 0.16},
                                                   {"mode", "RATE"},
                                                   {"type", "RATE"}}}}}));
    // The account is always reported as usable, with no address.
    add("GET", "/account/cbu", Caller::Session, {"userId"},
        okWith({{"blocked", false}, {"cbuStatus", true}, {"cbuUrl", QString()}}));
    // The star takes every path under "/paymentButtons/". "amount" is checked as a number and as
    // an amount the sandbox takes.
    add("POST", "/paymentButtons/*", Caller::Session, {"description", "amount", "currency_code"},
        [](const SandboxRequest&, SandboxState& state, SandboxUser*) {
            // One id serves all three values: 7 gives id 7, shareToken "btn-7" and a link ending
            // "btn-7".
            const qint64 id = state.nextId();
            return SandboxReply::ok(
                {{"data",
                  QVariantMap{{"id", id},
                              {"shareToken", QStringLiteral("btn-%1").arg(id)},
                              {"url", QStringLiteral("https://pay.sandbox/btn-%1").arg(id)}}}});
        },
        {"amount"}, {"amount"});
    add("POST", "/paymentButtonsSendmail/*", Caller::Session, {"email"}, okWith({}));
    return true;
}();

} // namespace
