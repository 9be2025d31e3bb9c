/*
 * Checks that each catalog, favourite, discount and private-installment call on APIController
 * sends the expected request. One table of Case entries pairs a call with an HTTP method, a path,
 * an integer and the expected form pairs, and the fixture's run checks the entries in list order.
 * Delegate entries call an instance method and return std::nullopt, while Synchronous entries
 * return the call's own result so that run can inspect it. The shared inputs are built before the
 * table because every lambda captures them by reference.
 */
#include "EndpointCatalog.h"

// The cases name only the parts of a request they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

TEST_F(EndpointCatalogTest, CatalogDiscountsAndPrivateInstallmentsSendTheirRequests) {
    // Local copies of the fixture's user and token, so the lambdas and the expected pairs use the
    // same two values.
    const QString U = userId, T = token;
    // One tax at 21 is reused by the product case, where it appears in the taxes field as
    // "21.0000", with four decimals.
    auto tax21 = Tax::init();
    tax21->setName("IVA");
    tax21->setAmount(Amount::initWithDouble(21));
    // The picture makes the first product case send an image. The case lists productImage apart
    // from the text pairs.
    const QImage picture = bluePicture();

    const QList<Case> cases{
        // ---- catalog, discounts, private installments
        {"new category",
         Kind::Delegate,
         [&](APIController& c) {
             // A std::nullopt category id sends no categoryId pair. The edited case below passes
             // "9" and gains one.
             c.saveCategoryWithName("Bebidas", "Frias", "0", std::nullopt, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/saveCategory.json",
         66,
         with({{"categoryName", "Bebidas"},
               {"categoryDescription", "Frias"},
               {"parentCategoryId", "0"}})},
        {"edited category",
         Kind::Delegate,
         [&](APIController& c) {
             // An empty description is still sent, as an empty categoryDescription, not dropped.
             c.saveCategoryWithName("Bebidas", "", "2", QString("9"), U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/saveCategory.json",
         66,
         with({{"categoryName", "Bebidas"},
               {"categoryDescription", ""},
               {"parentCategoryId", "2"},
               {"categoryId", "9"}})},
        {"categories",
         Kind::Synchronous,
         [&](APIController& c) { return c.getCategoriesForUserId(U, T); },
         {},
         "POST",
         "/inventories/getCategories.json",
         0,
         user()},
        {"category deletion",
         Kind::Delegate,
         [&](APIController& c) {
             // The true flag is expected as deleteContent "1".
             c.deleteCategoryId("9", U, T, true);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/deleteCategory.json",
         68,
         with({{"categoryId", "9"}, {"deleteContent", "1"}})},
        {"new product with picture",
         Kind::Delegate,
         [&](APIController& c) {
             // Traced: the price 12.5 becomes "12.5000". QColor(255,0,0) becomes "FF0000". false
             // becomes deleteProductImage "0". std::nullopt sends no productId.
             c.saveProductWithName("Cafe", 12.5, "Grande", picture, {tax21}, "032", "1",
                                   QColor(255, 0, 0), false, std::nullopt, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/saveProduct.json",
         67,
         with({{"productName", "Cafe"},
               {"productPrice", "12.5000"},
               {"productDescription", "Grande"},
               {"categoryId", "1"},
               {"taxes", R"([{"amount":"21.0000","name":"IVA"}])"},
               {"currencyCode", "032"},
               {"backgroundColor", "FF0000"},
               {"deleteProductImage", "0"}}),
         {},
         {"productImage"}},
        {"edited product without taxes",
         Kind::Delegate,
         [&](APIController& c) {
             // Traced: the whole price 3 still gets four decimals, "3.0000". An empty tax list is
             // sent as "[]". QColor(0,128,255) becomes "0080FF", two uppercase hex digits per
             // channel. true becomes "1". The id "44" adds productId. A null QImage adds no image
             // part.
             c.saveProductWithName("Te", 3, "", QImage(), {}, "032", "1", QColor(0, 128, 255), true,
                                   QString("44"), U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/saveProduct.json",
         67,
         with({{"productName", "Te"},
               {"productPrice", "3.0000"},
               {"productDescription", ""},
               {"categoryId", "1"},
               {"productId", "44"},
               {"taxes", "[]"},
               {"currencyCode", "032"},
               {"backgroundColor", "0080FF"},
               {"deleteProductImage", "1"}})},
        {"favourite",
         Kind::Delegate,
         [&](APIController& c) {
             // The product id is sent under the name favoriteId, with the position as given.
             c.saveFavoriteWithProductId("44", "2", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/saveFavorite.json",
         71,
         with({{"favoriteId", "44"}, {"position", "2"}})},
        {"products",
         Kind::Synchronous,
         [&](APIController& c) { return c.getProductsForUserId(U, T); },
         {},
         "POST",
         "/inventories/getProducts.json",
         0,
         user()},
        {"product deletion",
         Kind::Delegate,
         [&](APIController& c) {
             // Several ids travel as one comma-separated string, passed through unchanged.
             c.deleteProductIds("44,45", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/deleteProduct.json",
         69,
         with({{"productIds", "44,45"}})},
        {"favourite deletion",
         Kind::Delegate,
         [&](APIController& c) {
             c.deleteFavoritesIds("44", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/deleteFavorite.json",
         72,
         with({{"favoriteIds", "44"}})},
        {"category of products",
         Kind::Delegate,
         [&](APIController& c) {
             // The integer category id 9 is expected as the string "9".
             c.assignCategoryId(9, "44,45", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/inventories/assignCategoryToProducts.json",
         70,
         with({{"productIds", "44,45"}, {"categoryId", "9"}})},
        {"discounts",
         Kind::Synchronous,
         [&](APIController& c) { return c.getDiscountsForUserId(U, T); },
         {},
         "POST",
         "/discounts/getDiscounts.json",
         0,
         user()},
        {"new discount",
         Kind::Delegate,
         [&](APIController& c) {
             // A discount id of 0 sends no discountId pair. Percentage 10 and amount 0 are sent
             // with two decimals.
             c.saveDiscountWithName("Promo", 10, 0, 0, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/discounts/saveDiscount.json",
         73,
         with({{"name", "Promo"}, {"discountPercentage", "10.00"}, {"discountAmount", "0.00"}})},
        {"edited discount",
         Kind::Delegate,
         [&](APIController& c) {
             // Traced: the amount 2.675 is expected as "2.68", two decimals. The id 5 now adds
             // discountId.
             c.saveDiscountWithName("Fijo", 0, 2.675, 5, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/discounts/saveDiscount.json",
         73,
         with({{"name", "Fijo"},
               {"discountPercentage", "0.00"},
               {"discountAmount", "2.68"},
               {"discountId", "5"}})},
        {"discount deletion",
         Kind::Delegate,
         [&](APIController& c) {
             c.deleteDiscountsIds("5", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/discounts/deleteDiscount.json",
         74,
         with({{"discountIds", "5"}})},
        {"private plan order",
         Kind::Delegate,
         [&](APIController& c) {
             // The list {"3","6","12"} is joined with commas into "3,6,12".
             c.setPrivateInstallmentsOrder({"3", "6", "12"}, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/installments/setPrivateInstallmentsOrder.json",
         76,
         with({{"installmentsOrder", "3,6,12"}})},
        {"private plan",
         Kind::Delegate,
         [&](APIController& c) {
             // false becomes enabled "0". The dates pass through as given. The integer list {3,6}
             // is sent as the JSON text "[3,6]".
             c.savePrivateInstallmentWithId("pp-1", "Visa", "k", "bank", false, "2026-01-01",
                                            "2026-12-31", {3, 6}, U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/installments/savePrivateInstallment.json",
         77,
         with({{"installmentId", "pp-1"},
               {"issuerName", "Visa"},
               {"key", "k"},
               {"type", "bank"},
               {"enabled", "0"},
               {"startDate", "2026-01-01"},
               {"endDate", "2026-12-31"},
               {"installments", "[3,6]"}})},
        {"private plan deletion",
         Kind::Delegate,
         [&](APIController& c) {
             c.deletePrivateInstallmentsWithId("pp-1", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/installments/deletePrivateInstallment.json",
         78,
         with({{"installmentId", "pp-1"}})},
    };

    // Each case is run in the order listed.
    for (const Case& c : cases)
        run(c);
}
