// Catalog edits and favourites, discounts and private installment plans (the category and
// product lists are answered with the catalog).

#include "sandbox/routes/EndpointRoutes.h"

using namespace EndpointRoutes;

namespace {

// A saved record answers its id: the one sent, or a new one.
Answer savedWithId(const QString& idField) {
    // The Answer keeps the field's name, so one helper serves categories, products, discounts and
    // private plans.
    return [idField](const SandboxRequest& request, SandboxState& state, SandboxUser*) {
        const QString sent = request.field(idField);
        // An absent or empty field gets a fresh number from state.nextId(); a sent id comes back
        // as the same text. An edit therefore keeps its id and a new record gets one. Because an
        // empty text still counts as present, a required id field sent empty also gets a new id.
        const QVariant id = sent.isEmpty() ? QVariant(state.nextId()) : QVariant(sent);
        return SandboxReply::ok({{"data", QVariantMap{{idField, id}}}});
    };
}

// Runs once during static initialization; every endpoint needs a session. Nothing here keeps what
// it receives.
const bool inventoryRoutesRegistered = [] {
    add("POST", "/inventories/saveCategory.json", Caller::Session,
        {"categoryName", "categoryDescription", "parentCategoryId"}, savedWithId("categoryId"));
    add("POST", "/inventories/deleteCategory.json", Caller::Session,
        {"categoryId", "deleteContent"}, okWith({}));
    // "productPrice" and the nested "taxes.amount" must hold numbers when present; they are paths
    // as malformedNumber reads them.
    add("POST", "/inventories/saveProduct.json", Caller::Session,
        {"productName", "productPrice", "taxes", "currencyCode", "categoryId"},
        savedWithId("productId"), {"productPrice", "taxes.amount"});
    add("POST", "/inventories/saveFavorite.json", Caller::Session, {"favoriteId", "position"},
        okWith({}));
    add("POST", "/inventories/deleteProduct.json", Caller::Session, {"productIds"}, okWith({}));
    add("POST", "/inventories/deleteFavorite.json", Caller::Session, {"favoriteIds"}, okWith({}));
    add("POST", "/inventories/assignCategoryToProducts.json", Caller::Session,
        {"productIds", "categoryId"}, okWith({}));
    // Always the same single discount, whatever has been saved.
    add("POST", "/discounts/getDiscounts.json", Caller::Session, {},
        okWith({{"data", QVariantList{QVariantMap{{"discountId", 1},
                                                  {"name", "Promo"},
                                                  {"discountPercentage", "10.00"},
                                                  {"discountAmount", "0.00"}}}}}));
    // Both values are checked as numbers only: no range and no choice between percentage and
    // amount.
    add("POST", "/discounts/saveDiscount.json", Caller::Session,
        {"name", "discountPercentage", "discountAmount"}, savedWithId("discountId"),
        {"discountPercentage", "discountAmount"});
    add("POST", "/discounts/deleteDiscount.json", Caller::Session, {"discountIds"}, okWith({}));
    add("POST", "/installments/setPrivateInstallmentsOrder.json", Caller::Session,
        {"installmentsOrder"}, okWith({}));
    // "installmentId" is required, but sent empty it still gets a fresh id from savedWithId.
    add("POST", "/installments/savePrivateInstallment.json", Caller::Session,
        {"installmentId", "issuerName", "enabled", "installments"}, savedWithId("installmentId"));
    add("POST", "/installments/deletePrivateInstallment.json", Caller::Session, {"installmentId"},
        okWith({}));
    return true;
}();

} // namespace
