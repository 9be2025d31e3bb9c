/*
 * Checks the requests sent by the partner sign-up, PIN, recharge, service-payment, deposit, reader
 * and reader-shop calls. It uses the same Case table and run loop as the other catalog tests.
 * Several entries show how the controller renames or reshapes its input. Examples are the order
 * map flattened into sell fields, province names turned into branch-lookup keys, and numbers
 * written with six decimals. Some entries leave the first pair list empty and put the token in a
 * later list. The GET service-bills case does the same with its customer number.
 */
#include "EndpointCatalog.h"

// The cases name only the parts of a request they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

TEST_F(EndpointCatalogTest, PartnerRechargesServicesReaderAndShopSendTheirRequests) {
    // Local copies of the fixture's user and token. The lambdas capture them by reference, and the
    // expected pairs use them too.
    const QString U = userId, T = token;
    // Shared position for both payment cases. Its parts are expected as "-34.600000" and
    // "-58.380000", six decimals.
    const LocationCoordinate here{-34.6, -58.38};
    // A reader order with home delivery paid from a wallet. The two sell cases compare what
    // buyReaderWithToken derives from its nested items, billingAddress, shipping and payment maps.
    const QVariantMap order{
        {"items", QVariantList{QVariantMap{{"item", QVariantMap{{"id", 11}}}, {"amount", 1}},
                               QVariantMap{{"item", QVariantMap{{"id", 12}}}, {"amount", 2}}}},
        {"billingAddress", QVariantMap{{"firstName", "Ana"},
                                       {"lastName", "Gomez"},
                                       {"document", "30111222"},
                                       {"streetName", "Corrientes"},
                                       {"streetNumber", "1234"},
                                       {"floor", "3B"},
                                       {"city", ""},
                                       {"state", "Ciudad Autónoma de Buenos Aires"},
                                       {"zipCode", "1043"},
                                       {"phone", "1155550000"}}},
        {"payments", "6"},
        {"promotionId", "p-9"},
        {"realAmount", "2199.00"},
        {"shipping",
         QVariantMap{{"method", "ship"},
                     {"address", QVariantMap{{"streetName", "Mitre"},
                                             {"streetNumber", "50"},
                                             {"floor", ""},
                                             {"city", ""},
                                             {"state", "Ciudad Autónoma de Buenos Aires"},
                                             {"zipCode", "1000"}}}}},
        {"payment", QVariantMap{{"method", "wallet"}, {"walletId", "w-1"}}}};
    // The pick-up variant copies the order and replaces only shipping and payment. The items,
    // billing and amount fields must therefore come out the same in both sell cases.
    QVariantMap pickUpOrder = order;
    pickUpOrder["shipping"] = QVariantMap{{"method", "pickup"}, {"pickUpId", "s-1"}};
    // Card payment fields that are expected under cardHolder and card names in place of
    // billeteraId.
    pickUpOrder["payment"] =
        QVariantMap{{"method", "card"},     {"name", "ANA GOMEZ"},  {"document", "30111222"},
                    {"cardNumber", "4111"}, {"expireDate", "2512"}, {"securityCode", "123"}};

    // The entries use the same field order as in the inventory test. The Block entry at deposits
    // puts its lambda in the second slot and leaves the first empty.
    const QList<Case> cases{
        // ---- partner sign-up, recharges, services, deposits, reader, shop
        {"partner sign-up",
         Kind::Delegate,
         [&](APIController& c) {
             // The keys are renamed on the way out: contactPhone is sent as phone and agentPhone
             // as agent_account_number. The others keep their names.
             c.createUserWithData({{"email", "nuevo@example.com"},
                                   {"password", "Clave1234"},
                                   {"name", "Kiosco"},
                                   {"ruc", "20-1"},
                                   {"contactPhone", "1155"},
                                   {"agentPhone", "1166"}});
             return std::nullopt;
         },
         {},
         "POST",
         "/users/movila",
         16,
         {{"email", "nuevo@example.com"},
          {"password", "Clave1234"},
          {"name", "Kiosco"},
          {"ruc", "20-1"},
          {"phone", "1155"},
          {"agent_account_number", "1166"}}},
        {"partner PIN",
         Kind::Delegate,
         [&](APIController& c) {
             // The PIN is read from the sandbox user for this token, so the expected pin always
             // matches that user. The integer 4 is sent as subsidiary_id "4".
             c.checkPinWithTokenSubsidiaryId(sandbox.state().userForToken(T)->pin, T, 4);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/movila/pin.json",
         11,
         {{"token", T}, {"pin", sandbox.state().userForToken(T)->pin}, {"subsidiary_id", "4"}}},
        {"recharge balance",
         Kind::Delegate,
         [&](APIController& c) {
             // Nothing goes in the first pair list. The token is expected only in the later list.
             c.rechargeBalanceForToken(T);
             return std::nullopt;
         },
         {},
         "POST",
         "/recharges/balance",
         107,
         {},
         {{"token", T}}},
        {"carriers",
         Kind::Delegate,
         [&](APIController& c) {
             c.getCarriersForToken(T);
             return std::nullopt;
         },
         {},
         "POST",
         "/recharges/companies",
         108,
         {},
         {{"token", T}}},
        {"phone recharge",
         Kind::Delegate,
         [&](APIController& c) {
             // Traced: the company "movistar" becomes a path segment. The amount 50 is sent as
             // "50.000000", and the coordinates also get six decimals.
             c.makeRechargeForCompany("movistar", here, "1155550000", "032", 50, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/recharges/companies/movistar/recharges",
         111,
         {{"latitude", "-34.600000"},
          {"longitude", "-58.380000"},
          {"phone", "1155550000"},
          {"currency", "032"},
          {"totalAmount", "50.000000"},
          {"token", T}}},
        {"service companies",
         Kind::Delegate,
         [&](APIController& c) {
             c.getCompaniesForToken(T);
             return std::nullopt;
         },
         {},
         "POST",
         "/services-payment/companies",
         110,
         {},
         {{"token", T}}},
        {"service bills",
         Kind::Delegate,
         [&](APIController& c) {
             // This GET sends its customer number and token in the later list. The service "luz"
             // goes into the path.
             c.getReceiptsForService("luz", "C-9", T);
             return std::nullopt;
         },
         {},
         "GET",
         "/services-payment/services/luz/items",
         109,
         {},
         {{"customerNumber", "C-9"}, {"token", T}}},
        {"service payment",
         Kind::Delegate,
         [&](APIController& c) {
             // Traced: 320.5 and 1.25 become totalAmount "320.500000" and feeAmount "1.250000".
             // The arguments are sent under new names: RRN1 as retrievalReferenceNumber, f-1 as
             // itemId and ref-1 as referenceId.
             c.makePaymentForService("luz", here, "C-9", "RRN1", "f-1", "ref-1", "032", 320.5, 1.25,
                                     T);
             return std::nullopt;
         },
         {},
         "POST",
         "/services-payment/services/luz/payments",
         111,
         {{"retrievalReferenceNumber", "RRN1"},
          {"referenceId", "ref-1"},
          {"customerNumber", "C-9"},
          {"itemId", "f-1"},
          {"totalAmount", "320.500000"},
          {"feeAmount", "1.250000"},
          {"currency", "032"},
          {"latitude", "-34.600000"},
          {"longitude", "-58.380000"},
          {"token", T}}},
        {"deposits",
         Kind::Block,
         {},
         [&](auto ok, auto fail) {
             // A static call with callbacks. ok runs on any Response. The states list is joined
             // into "PENDING,DONE", and the offset 0 and limit 20 are expected as strings.
             APIController::getDepositsWithStates(
                 {"PENDING", "DONE"}, 0, 20, T, [ok](const Response&) { ok(); }, fail);
         },
         "GET",
         "/deposits",
         0,
         {},
         {{"limit", "20"}, {"offset", "0"}, {"state", "PENDING,DONE"}, {"token", T}}},
        {"reader check",
         Kind::Delegate,
         [&](APIController& c) {
             // deviceBuild is expected as an empty pair though no build is passed, and true
             // becomes success "1".
             c.readerCheckedWithToken(T, "Linux", "QPOS mini", true);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/readers.json",
         94,
         {{"token", T},
          {"deviceOS", "Linux"},
          {"deviceModel", "QPOS mini"},
          {"deviceBuild", ""},
          {"success", "1"}}},
        {"reader choice",
         Kind::Delegate,
         [&](APIController& c) {
             // The reader name is sent as selectedReader together with the user pairs that with
             // adds.
             c.selectReader("dspread_pinpad", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/selectReader.json",
         95,
         with({{"selectedReader", "dspread_pinpad"}})},
        {"shop catalogue",
         Kind::Delegate,
         [&](APIController& c) {
             c.getBuyReadersDataWithToken(T);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/getFrontData.json",
         102,
         {{"token", T}}},
        {"wallet cards",
         Kind::Delegate,
         [&](APIController& c) {
             c.getWalletCardsWithToken(T);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/getBilleteraCards.json",
         104,
         {{"token", T}}},
        {"delivered order paid from the wallet",
         Kind::Delegate,
         [&](APIController& c) {
             // Traced: the items become productData with a "json:" prefix, where each amount is
             // renamed count. firstName and lastName join into fullname "Ana Gomez", and floor
             // goes to billingExtraInfo. The full capital name and the empty city both become
             // "C.A.B.A.". payments goes to installments. Shipping "ship" adds street fields from
             // its address, and the wallet adds billeteraId. merchantId "3" comes from outside the
             // order map.
             c.buyReaderWithToken(T, order);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/setOrderData.json",
         103,
         {{"token", T},
          {"productData", R"(json:[{"id":11,"count":1},{"id":12,"count":2}])"},
          {"merchantId", "3"},
          {"fullname", "Ana Gomez"},
          {"document", "30111222"},
          {"billingStreet", "Corrientes"},
          {"billingStreetNumber", "1234"},
          {"billingExtraInfo", "3B"},
          {"billingCity", "C.A.B.A."},
          {"billingRegion", "C.A.B.A."},
          {"billingPostalCode", "1043"},
          {"phoneNumber", "1155550000"},
          {"installments", "6"},
          {"promotionId", "p-9"},
          {"realAmount", "2199.00"},
          {"street", "Mitre"},
          {"streetNumber", "50"},
          {"extraInfo", ""},
          {"region", "C.A.B.A."},
          {"city", "C.A.B.A."},
          {"postalCode", "1000"},
          {"billeteraId", "w-1"}}},
        {"picked-up order paid by card",
         Kind::Delegate,
         [&](APIController& c) {
             // With pickup, the street fields are replaced by sucursalId "s-1". The card map adds
             // cardHolderName, cardHolderDocument, cardNumber, expireDate and securityCode.
             c.buyReaderWithToken(T, pickUpOrder);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/setOrderData.json",
         103,
         {{"token", T},
          {"productData", R"(json:[{"id":11,"count":1},{"id":12,"count":2}])"},
          {"merchantId", "3"},
          {"fullname", "Ana Gomez"},
          {"document", "30111222"},
          {"billingStreet", "Corrientes"},
          {"billingStreetNumber", "1234"},
          {"billingExtraInfo", "3B"},
          {"billingCity", "C.A.B.A."},
          {"billingRegion", "C.A.B.A."},
          {"billingPostalCode", "1043"},
          {"phoneNumber", "1155550000"},
          {"installments", "6"},
          {"promotionId", "p-9"},
          {"realAmount", "2199.00"},
          {"sucursalId", "s-1"},
          {"cardHolderName", "ANA GOMEZ"},
          {"cardHolderDocument", "30111222"},
          {"cardNumber", "4111"},
          {"expireDate", "2512"},
          {"securityCode", "123"}}},
        {"pick-up branches of a province",
         Kind::Delegate,
         [&](APIController& c) {
             // Traced: "Córdoba" is expected as provincia "CORDOBA", upper case with the accent
             // removed.
             c.getBuyReadersPickUpLocationsAtState("Córdoba", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/veloxaConsultarSucursales.json",
         101,
         {{"token", T}, {"provincia", "CORDOBA"}}},
        {"pick-up branches of the capital",
         Kind::Delegate,
         [&](APIController& c) {
             // For the capital, the request sends localidad "C.A.B.A." instead of a provincia
             // pair.
             c.getBuyReadersPickUpLocationsAtState("Ciudad Autónoma de Buenos Aires", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/sell/veloxaConsultarSucursales.json",
         101,
         {{"token", T}, {"localidad", "C.A.B.A."}}},
    };

    // Each case is run in the order listed.
    for (const Case& c : cases)
        run(c);
}
