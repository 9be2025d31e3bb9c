#include "EndpointCatalog.h"

// The cases name only the parts of a request they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

TEST_F(EndpointCatalogTest, SubUsersBuyersFeedbackAndBalancesSendTheirRequests) {
    const QString saleA = recordedSaleId();
    const QString U = userId, T = token;
    const QImage picture = bluePicture();

    const QList<Case> cases{
        // ---- sub-users, buyers, feedback, balances
        {"sub-users",
         Kind::Delegate,
         [&](APIController& c) {
             c.getSubUsersForUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/getSubUsers.json",
         79,
         user()},
        {"sub-user without general settings",
         Kind::Delegate,
         [&](APIController& c) {
             c.saveSubUserWithId("71", "  caja@example.com ", "Caja", "Uno", picture, true, true,
                                 true, true, true, false, true, true, "17", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/saveSubUser.json",
         80,
         with({{"subUserId", "71"},
               {"firstName", "Caja"},
               {"lastName", "Uno"},
               {"email", "caja@example.com"},
               {"userHistory", "1"},
               {"fullHistory", "1"},
               {"refunds", "1"},
               {"annulments", "1"},
               {"catalogEditor", "1"},
               {"createSubusers", "1"},
               {"editTips", "0"},
               {"editDiscounts", "0"},
               {"editSignature", "0"},
               {"editPromos", "0"},
               {"editClients", "1"},
               {"parentId", "17"}}),
         {},
         {"profileImage"}},
        {"sub-user state",
         Kind::Delegate,
         [&](APIController& c) {
             c.updateSubUserWithId("71", false, U, T, std::nullopt);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/updateSubUserState.json",
         81,
         with({{"subUserId", "71"}, {"enabled", "0"}})},
        {"sub-user deletion to a new parent",
         Kind::Delegate,
         [&](APIController& c) {
             c.deleteSubUserWithId("71", U, T, QString("72"));
             return std::nullopt;
         },
         {},
         "POST",
         "/users/deleteSubUser.json",
         82,
         with({{"subUserId", "71"}, {"toParentId", "72"}})},
        {"sub-user transfer",
         Kind::Delegate,
         [&](APIController& c) {
             c.transferSubusersFromParentId("71", "72", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/users/transferSubUser.json",
         83,
         with({{"fromParentId", "71"}, {"toParentId", "72"}})},
        {"buyers",
         Kind::Delegate,
         [&](APIController& c) {
             c.getBuyersForUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/getBuyers.json",
         84,
         user()},
        {"buyer by id",
         Kind::Delegate,
         [&](APIController& c) {
             c.getBuyersWithId("501", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/getBuyers.json",
         84,
         {{"buyerId", "501"}, {"token", T}}},
        {"buyer",
         Kind::Delegate,
         [&](APIController& c) {
             c.saveBuyerWithId("501", " ana@example.com\t", "Ana Gomez", QImage(), "Mitre 50",
                               "Córdoba", "Córdoba", "5000", "1", "1990-05-01", "351555",
                               "30111222", "DNI", saleA, U, T, "true");
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/saveBuyer.json",
         85,
         with({{"buyerId", "501"},
               {"fullName", "Ana Gomez"},
               {"firstName", "Ana Gomez"},
               {"email", "ana@example.com\t"},
               {"address", "Mitre 50"},
               {"province", "Córdoba"},
               {"city", "Córdoba"},
               {"zipCode", "5000"},
               {"countryId", "1"},
               {"birthdate", "1990-05-01"},
               {"phone", "351555"},
               {"identificationNumber", "30111222"},
               {"identificationType", "DNI"},
               {"saleId", saleA},
               {"deleteImage", "true"}})},
        {"buyer deletion",
         Kind::Delegate,
         [&](APIController& c) {
             c.deleteBuyerWithId("501", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/deleteBuyer.json",
         86,
         with({{"buyerId", "501"}})},
        {"countries",
         Kind::Delegate,
         [&](APIController& c) {
             c.getCountriesWithUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/getCountries.json",
         87,
         user()},
        {"buyer by document",
         Kind::Delegate,
         [&](APIController& c) {
             c.getBuyersWithPersonalId("30111222", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/buyers/find",
         84,
         {{"dni", "30111222"}, {"token", T}}},
        {"feedback search",
         Kind::Delegate,
         [&](APIController& c) {
             c.getFeedbackWithUserId(U, T, "demora", 2);
             return std::nullopt;
         },
         {},
         "POST",
         "/feedback/getFeedback.json",
         88,
         with({{"search", "demora"}, {"page", "2"}})},
        {"feedback read",
         Kind::Delegate,
         [&](APIController& c) {
             c.setFeedbackReadState(true, "31", U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/feedback/saveFeedbackReadState.json",
         89,
         with({{"feedbackId", "31"}, {"read", "1"}})},
        {"feedback pages",
         Kind::Delegate,
         [&](APIController& c) {
             c.getFeedbacksWithToken(T, 3);
             return std::nullopt;
         },
         {},
         "GET",
         "/feedback",
         88,
         {},
         {{"page", "3"}, {"token", T}}},
        {"feedback messages",
         Kind::Delegate,
         [&](APIController& c) {
             c.getFeedbackMessagessWithId("31", T);
             return std::nullopt;
         },
         {},
         "GET",
         "/feedback/31/message",
         88,
         {},
         {{"token", T}}},
        {"feedback reply",
         Kind::Delegate,
         [&](APIController& c) {
             c.saveFeedbackReply("Gracias", "31", T);
             return std::nullopt;
         },
         {},
         "POST",
         "/feedback/31/message",
         90,
         {{"token", T}, {"message", "Gracias"}}},
        {"balance",
         Kind::Delegate,
         [&](APIController& c) {
             c.getBalanceForUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/account/getBalance.json",
         91,
         user()},
        {"bank accounts",
         Kind::Delegate,
         [&](APIController& c) {
             c.getBankAccountForUserId(U, T);
             return std::nullopt;
         },
         {},
         "POST",
         "/account/getBankAccounts.json",
         92,
         user()},
        {"cash-out",
         Kind::Delegate,
         [&](APIController& c) {
             c.makeCashoutOfAmount(100, U, T, "0110599520000001234567");
             return std::nullopt;
         },
         {},
         "POST",
         "/account/makeCashout.json",
         93,
         with({{"amount", "100.00"}, {"fullAccountNumber", "0110599520000001234567"}})},
    };

    for (const Case& c : cases)
        run(c);
}
