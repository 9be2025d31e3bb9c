// Sub-users, buyers, feedback and the account's balance, bank accounts and cash-out.

#include "sandbox/routes/EndpointRoutes.h"

using namespace EndpointRoutes;

namespace {

// A fixed buyer. The find route below matches only its identificationNumber, "30111222".
QVariantMap buyer() {
    return {{"buyerId", 501},
            {"fullName", "Ana Gomez"},
            {"email", "ana@example.com"},
            {"identificationNumber", "30111222"},
            {"identificationType", "DNI"}};
}

// Runs once during static initialization, as an immediately invoked lambda, so the routes are
// registered before main runs. The bool only gives the lambda something to initialize.
const bool buyerRoutesRegistered = [] {
    add("POST", "/users/getSubUsers.json", Caller::Session, {},
        okWith({{"data", QVariantList{QVariantMap{
                             {"subUserId", 71}, {"email", "caja@example.com"}, {"enabled", 1}}}}}));
    add("POST", "/users/saveSubUser.json", Caller::Session,
        {"subUserId", "email", "firstName", "lastName", "parentId"},
        [](const SandboxRequest& request, SandboxState& state, SandboxUser*) {
            // An empty subUserId means a new sub-user, which gets state.nextId(). Otherwise the
            // sent id is echoed back as the string it arrived as.
            const QString sent = request.field("subUserId");
            return SandboxReply::ok(
                {{"data", QVariantMap{{"subUserId", sent.isEmpty() ? QVariant(state.nextId())
                                                                   : QVariant(sent)}}}});
        });
    add("POST", "/users/updateSubUserState.json", Caller::Session, {"subUserId", "enabled"},
        okWith({}));
    add("POST", "/users/deleteSubUser.json", Caller::Session, {"subUserId"}, okWith({}));
    add("POST", "/users/transferSubUser.json", Caller::Session, {"fromParentId", "toParentId"},
        okWith({}));
    add("POST", "/buyers/deleteBuyer.json", Caller::Session, {"buyerId"}, okWith({}));
    add("POST", "/buyers/find", Caller::Session, {"dni"},
        [](const SandboxRequest& request, SandboxState&, SandboxUser*) {
            // Any other dni gets 404 BUYER_NOT_FOUND. For example, "30111222" returns the buyer,
            // and "30111223" does not.
            if (request.field("dni") != buyer().value("identificationNumber").toString())
                return SandboxReply::failure(404, QStringLiteral("Comprador no encontrado"),
                                             QStringLiteral("BUYER_NOT_FOUND"));
            return SandboxReply::ok({{"data", buyer()}});
        });
    // One list shared by the POST getFeedback route and the GET /feedback route, so both answer
    // the same entry.
    const QVariantList feedback{
        QVariantMap{{"feedbackId", 31}, {"message", "Excelente atención"}, {"read", 0}}};
    add("POST", "/feedback/getFeedback.json", Caller::Session, {"page"},
        okWith({{"data", feedback}}), {"page"});
    add("POST", "/feedback/saveFeedbackReadState.json", Caller::Session, {"feedbackId", "read"},
        okWith({}));
    add("GET", "/feedback", Caller::Session, {"page"}, okWith({{"data", feedback}}), {"page"});
    add("GET", "/feedback/*", Caller::Session, {},
        okWith({{"data", QVariantList{QVariantMap{{"message", "Gracias"}, {"fromMerchant", 1}}}}}));
    add("POST", "/feedback/*", Caller::Session, {"message"}, okWith({}));
    add("POST", "/account/getBalance.json", Caller::Session, {},
        okWith({{"data", QVariantMap{{"available", "1500.00"}, {"toRelease", "250.00"}}}}));
    add("POST", "/account/getBankAccounts.json", Caller::Session, {},
        okWith({{"data", QVariantList{QVariantMap{{"fullAccountNumber", "0110599520000001234567"},
                                                  {"bankName", "Banco Sandbox"}}}}}));
    add("POST", "/account/makeCashout.json", Caller::Session, {"amount", "fullAccountNumber"},
        [](const SandboxRequest& request, SandboxState&, SandboxUser*) {
            // The limit of 150000 cents equals the "available" 1500.00 that getBalance reports. An
            // amount of "1500.00" passes, while "1500.01", which is 150001 cents, is refused as
            // INSUFFICIENT_BALANCE.
            if (SandboxMoney::takenCents(request.value("amount")).value() > 150000)
                return SandboxReply::failure(400, QStringLiteral("Saldo insuficiente"),
                                             QStringLiteral("INSUFFICIENT_BALANCE"));
            return SandboxReply::ok({});
        },
        {"amount"}, {"amount"});
    // The value only marks that registration ran, and nothing reads it.
    return true;
}();

} // namespace
