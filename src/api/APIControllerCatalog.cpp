// Catalog, discount and private installment requests.
#include "api/APIController.h"
#include "api/APIControllerFields.h"
#include "model/values/Tax.h"
#include "platform/core/Colors.h"
#include "platform/core/Values.h"

using namespace EndpointFields;

namespace {

// The product's taxes as a JSON list of {"name", "amount"} with the amount as "%.4lf" text.
QString taxListJson(const TaxList& taxes) {
    // Collects one map per tax; the list is then serialised into a single JSON text, so all taxes
    // travel as one field value instead of as separate form fields.
    QVariantList list;
    for (const TaxPtr& tax : taxes) {
        // Null pointers in the list are skipped, so they produce no entry at all rather than an
        // empty one.
        if (!tax)
            continue;
        // A tax without an amount object is sent as 0, which fourDecimals writes as "0.0000"; an
        // amount of 16 becomes "16.0000".
        const double amount = tax->amount() ? tax->amount()->doubleValue() : 0;
        list << QVariantMap{{"name", tax->name()}, {"amount", fourDecimals(amount)}};
    }
    return Values::compactJson(list);
}

} // namespace

// Sends the category's name, description and parent; the answer reaches the delegate tagged with
// FunctionCode::SaveCategory, the code the delegate uses to tell this reply from the others.
void APIController::saveCategoryWithName(const QString& name, const QString& description,
                                         const QString& categoryOwnerId,
                                         const std::optional<QString>& categoryId,
                                         const QString& userId, const QString& token) {
    QVariantMap fields = userFields(userId, token);
    fields.insert("categoryName", name);
    fields.insert("categoryDescription", description);
    // The owner id always goes out under the key parentCategoryId, even when it is an empty
    // string.
    fields.insert("parentCategoryId", categoryOwnerId);
    // Without a categoryId the key is left out entirely rather than sent as an empty string.
    if (categoryId)
        fields.insert("categoryId", *categoryId);
    loadUrlWithCode(FunctionCode::SaveCategory, QStringLiteral("/inventories/saveCategory.json"),
                    fields);
}

// Returns the reply directly instead of answering through the delegate, so no function code is
// passed; parsing the bytes is left to the caller.
std::optional<QByteArray> APIController::getCategoriesForUserId(const QString& userId,
                                                                const QString& token) {
    return loadSynchronousUrl(QStringLiteral("/inventories/getCategories.json"),
                              userFields(userId, token));
}

void APIController::deleteCategoryId(const QString& categoryId, const QString& userId,
                                     const QString& token, bool deleteContent) {
    // deleteContent travels as "1" or "0" through flag(), next to the category id, in one request.
    loadUrlWithCode(
        FunctionCode::DeleteCategory, QStringLiteral("/inventories/deleteCategory.json"),
        userFields(userId, token,
                   {{"categoryId", categoryId}, {"deleteContent", flag(deleteContent)}}));
}

// Every field except productImage and productId is always sent; the taxes, colour and deletion
// flag are turned into text before the request is made.
void APIController::saveProductWithName(const QString& name, double price,
                                        const QString& description, const QImage& image,
                                        const TaxList& taxes, const QString& currencyCode,
                                        const QString& categoryId, const QColor& color,
                                        bool deleteImage, const std::optional<QString>& productId,
                                        const QString& userId, const QString& token) {
    QVariantMap fields = userFields(userId, token);
    fields.insert("productName", name);
    fields.insert("productPrice", price); // a decimal number: the body writes "%.4lf"
    fields.insert("productDescription", description);
    // A null image adds no productImage key; removing a stored image is signalled separately by
    // deleteProductImage below.
    if (!image.isNull())
        fields.insert("productImage", image);
    fields.insert("categoryId", categoryId);
    if (productId)
        fields.insert("productId", *productId);
    // The taxes key is present even for an empty list, holding whatever compactJson writes for an
    // empty list.
    fields.insert("taxes", taxListJson(taxes));
    fields.insert("currencyCode", currencyCode);
    // The colour goes as the hex RGB text produced by Colors::hexRGB.
    fields.insert("backgroundColor", Colors::hexRGB(color));
    fields.insert("deleteProductImage", flag(deleteImage));
    loadUrlWithCode(FunctionCode::SaveProduct, QStringLiteral("/inventories/saveProduct.json"),
                    fields);
}

void APIController::saveFavoriteWithProductId(const QString& productId, const QString& position,
                                              const QString& userId, const QString& token) {
    // The product id is sent under the key favoriteId; position is passed on as the caller's text,
    // unchanged.
    loadUrlWithCode(FunctionCode::SaveFavorite, QStringLiteral("/inventories/saveFavorite.json"),
                    userFields(userId, token, {{"favoriteId", productId}, {"position", position}}));
}

std::optional<QByteArray> APIController::getProductsForUserId(const QString& userId,
                                                              const QString& token) {
    // Same synchronous pattern as getCategoriesForUserId: the caller receives the raw reply and
    // parses it.
    return loadSynchronousUrl(QStringLiteral("/inventories/getProducts.json"),
                              userFields(userId, token));
}

// productIds is one string passed through as it is; joining several ids into it is left to the
// caller.
void APIController::deleteProductIds(const QString& productIds, const QString& userId,
                                     const QString& token) {
    loadUrlWithCode(FunctionCode::DeleteProduct, QStringLiteral("/inventories/deleteProduct.json"),
                    userFields(userId, token, {{"productIds", productIds}}));
}

void APIController::deleteFavoritesIds(const QString& favoriteIds, const QString& userId,
                                       const QString& token) {
    // As with deleteProductIds, favoriteIds is sent unchanged as a single text field.
    loadUrlWithCode(FunctionCode::DeleteFavorite,
                    QStringLiteral("/inventories/deleteFavorite.json"),
                    userFields(userId, token, {{"favoriteIds", favoriteIds}}));
}

void APIController::assignCategoryId(int categoryId, const QString& productIds,
                                     const QString& userId, const QString& token) {
    // The int category id is turned into decimal text by integer(), so 42 goes as "42".
    loadUrlWithCode(FunctionCode::AssignCategoryToProducts,
                    QStringLiteral("/inventories/assignCategoryToProducts.json"),
                    userFields(userId, token,
                               {{"productIds", productIds}, {"categoryId", integer(categoryId)}}));
}

std::optional<QByteArray> APIController::getDiscountsForUserId(const QString& userId,
                                                               const QString& token) {
    // Synchronous like the other get requests in this file; no delegate callback follows.
    return loadSynchronousUrl(QStringLiteral("/discounts/getDiscounts.json"),
                              userFields(userId, token));
}

void APIController::saveDiscountWithName(const QString& name, double percentage, double amount,
                                         int discountId, const QString& userId,
                                         const QString& token) {
    QVariantMap fields = userFields(userId, token);
    fields.insert("name", name);
    // The percentage uses printf-style rounding to two decimals, so 15 goes as "15.00"; the amount
    // goes through money() instead.
    fields.insert("discountPercentage", twoDecimals(percentage));
    fields.insert("discountAmount", money(amount));
    // A discountId of 0 leaves the key out; any other value is sent as text, so 7 goes as "7".
    if (discountId != 0)
        fields.insert("discountId", integer(discountId));
    loadUrlWithCode(FunctionCode::SaveDiscount, QStringLiteral("/discounts/saveDiscount.json"),
                    fields);
}

void APIController::deleteDiscountsIds(const QString& discountIds, const QString& userId,
                                       const QString& token) {
    loadUrlWithCode(FunctionCode::DeleteDiscount, QStringLiteral("/discounts/deleteDiscount.json"),
                    userFields(userId, token, {{"discountIds", discountIds}}));
}

void APIController::setPrivateInstallmentsOrder(const QStringList& order, const QString& userId,
                                                const QString& token) {
    // The order is joined with commas: ["3","1","2"] goes as "3,1,2", and an empty list as an
    // empty string.
    loadUrlWithCode(FunctionCode::SetPrivateInstallmentsOrder,
                    QStringLiteral("/installments/setPrivateInstallmentsOrder.json"),
                    userFields(userId, token, {{"installmentsOrder", order.join(u',')}}));
}

void APIController::savePrivateInstallmentWithId(const QString& installmentId,
                                                 const QString& issuer, const QString& key,
                                                 const QString& type, bool enabled,
                                                 const QString& startingOn, const QString& endingOn,
                                                 const QVariantList& installments,
                                                 const QString& userId, const QString& token) {
    // The dates are passed on as the caller's text without formatting; enabled becomes "1" or "0",
    // and the installments list is serialised into one JSON text field.
    loadUrlWithCode(FunctionCode::SavePrivateInstallment,
                    QStringLiteral("/installments/savePrivateInstallment.json"),
                    userFields(userId, token,
                               {{"installmentId", installmentId},
                                {"issuerName", issuer},
                                {"key", key},
                                {"type", type},
                                {"enabled", flag(enabled)},
                                {"startDate", startingOn},
                                {"endDate", endingOn},
                                {"installments", Values::compactJson(installments)}}));
}

void APIController::deletePrivateInstallmentsWithId(const QString& installmentId,
                                                    const QString& userId, const QString& token) {
    // Only the installment id is sent besides userId and token.
    loadUrlWithCode(FunctionCode::DeletePrivateInstallment,
                    QStringLiteral("/installments/deletePrivateInstallment.json"),
                    userFields(userId, token, {{"installmentId", installmentId}}));
}
