// Partner sign-up and PIN, recharges, service payments, deposits, the reader record and the
// reader shop.

#include "sandbox/routes/ShopRoutes.h"
#include "sandbox/routes/EndpointRoutes.h"
#include "sandbox/routes/ImageRoutes.h"

using namespace EndpointRoutes;

namespace {

// Declared ahead because the initializer below calls it. Both unnamed-namespace blocks form one
// namespace, so this declares the function defined further down.
void registerReaderShop();

// Runs during static initialization, so every route in this file, including the reader shop, is
// registered when the file's statics are built.
const bool shopRoutesRegistered = [] {
    // An API-key caller has no session, so the handler ignores the user argument.
    add("POST", "/users/movila", Caller::ApiKey,
        {"email", "password", "name", "ruc", "phone", "agent_account_number"},
        [](const SandboxRequest& request, SandboxState& state, SandboxUser*) {
            // A taken e-mail answers 409. Otherwise the reply carries a fresh id from
            // state.nextId().
            if (state.userByEmail(request.field("email")))
                return SandboxReply::failure(409, QStringLiteral("El usuario ya existe"),
                                             QStringLiteral("USER_EXISTS"));
            return SandboxReply::ok({{"data", QVariantMap{{"userId", state.nextId()}}}});
        });
    add("POST", "/users/movila/pin.json", Caller::Session, {"pin", "subsidiary_id"},
        [](const SandboxRequest& request, SandboxState&, SandboxUser* user) {
            // The PIN must equal user->pin exactly as a string. subsidiary_id is required but not
            // read.
            if (request.field("pin") != user->pin)
                return SandboxReply::failure(400, QStringLiteral("PIN incorrecto"),
                                             QStringLiteral("INVALID_PIN"));
            return SandboxReply::ok({});
        });
    add("POST", "/recharges/balance", Caller::Session, {},
        okWith({{"data", QVariantMap{{"balance", "800.00"}}}}));
    add("POST", "/recharges/companies", Caller::Session, {},
        okWith({{"data", QVariantList{QVariantMap{{"id", "movistar"}, {"name", "Movistar"}}}}}));
    // The two lists after the handler are passed on to add; totalAmount is in both.
    add("POST", "/recharges/companies/*", Caller::Session,
        {"phone", "currency", "totalAmount", "latitude", "longitude"},
        [](const SandboxRequest&, SandboxState& state, SandboxUser*) {
            return SandboxReply::ok({{"data", QVariantMap{{"rechargeId", state.nextId()}}}});
        },
        {"totalAmount", "latitude", "longitude"}, {"totalAmount"});
    add("POST", "/services-payment/companies", Caller::Session, {},
        okWith({{"data", QVariantList{QVariantMap{{"id", "luz"}, {"name", "Luz"}}}}}));
    add("GET", "/services-payment/services/*", Caller::Session, {"customerNumber"},
        okWith({{"data", QVariantList{QVariantMap{{"itemId", "f-1"}, {"amount", "320.50"}}}}}));
    // feeAmount is in the first list after the handler but not in the second, where totalAmount
    // is.
    add("POST", "/services-payment/services/*", Caller::Session,
        {"retrievalReferenceNumber", "referenceId", "customerNumber", "itemId", "totalAmount",
         "feeAmount", "currency"},
        [](const SandboxRequest&, SandboxState& state, SandboxUser*) {
            return SandboxReply::ok({{"data", QVariantMap{{"paymentId", state.nextId()}}}});
        },
        // The fee may be 0.
        {"totalAmount", "feeAmount", "latitude", "longitude"}, {"totalAmount"});
    add("GET", "/deposits", Caller::Session, {"state", "offset", "limit"},
        okWith({{"data", QVariantList{QVariantMap{
                             {"id", 9001}, {"state", "PENDING"}, {"amount", "1200.00"}}}}}),
        {"offset", "limit"});
    add("POST", "/users/readers.json", Caller::Session, {"deviceOS", "deviceModel", "success"},
        okWith({}));
    add("POST", "/users/selectReader.json", Caller::Session, {"selectedReader"}, okWith({}));
    // Registration happens here rather than in a separate initializer, so the shop routes are
    // added in the same pass as the routes above.
    registerReaderShop();
    return true;
}();

} // namespace

// ---------------------------------------------------------------- the reader shop

namespace {

QVariantMap product(const SandboxRequest& request, int id, const QString& name, double price,
                    int type, const QString& picture) {
    // Type 0 reports "Audio" connectivity and any other type "Bluetooth". The image address comes
    // from pictureAddress with the request, so it varies with the request.
    return {{"id", id},
            {"name", name},
            {"type", type},
            {"price", price},
            {"descriptionShort", QStringLiteral("Chip, banda y contactless")},
            {"description", QStringLiteral("Lector de tarjetas de crédito y débito. Cobrá en "
                                           "cualquier lugar con tu teléfono.")},
            {"dimensions", QStringLiteral("10 x 6 x 1,5 cm")},
            {"weight", QStringLiteral("120 g")},
            {"battery", QStringLiteral("500 ventas por carga")},
            {"connectivity", type == 0 ? QStringLiteral("Audio") : QStringLiteral("Bluetooth")},
            {"cardsText", QStringLiteral("Visa, Mastercard, American Express, Cabal")},
            {"images", QVariantList{QVariantMap{
                           {"original", ImageRoutes::pictureAddress(request, picture)}}}}};
}

QVariantList branchesOf(const QString& province) {
    // ShopRoutes::kProvinceWithoutBranches yields an empty list.
    if (province == QLatin1String(ShopRoutes::kProvinceWithoutBranches))
        return {};
    // An empty province is shown as "C.A.B.A."; otherwise the province ends each address, so
    // "Córdoba" gives "Av. Colón 1234, Córdoba".
    const QString place = province.isEmpty() ? QStringLiteral("C.A.B.A.") : province;
    return {QVariantMap{{"subsidiaryId", 7001},
                        {"subsidiaryName", QStringLiteral("Veloxa Centro")},
                        {"subsidiaryAddress", QStringLiteral("Av. Colón 1234, %1").arg(place)},
                        {"subsidiaryTime", QStringLiteral("Lun a Vie de 9 a 18 hs")}},
            QVariantMap{{"subsidiaryId", 7002},
                        {"subsidiaryName", QStringLiteral("Veloxa Norte")},
                        {"subsidiaryAddress", QStringLiteral("San Martín 55, %1").arg(place)},
                        {"subsidiaryTime", QStringLiteral("Lun a Sáb de 9 a 13 hs")}}};
}

// As a wallet service gives them: the numbers masked but for their last four digits.
QVariantList walletCards() {
    // Only the second card is a favourite and only the third needs no security code. The first
    // card's expire is a number, the others are strings.
    return {QVariantMap{{"cc", "************3704"},
                        {"issuer", "Visa"},
                        {"expire", 52027},
                        {"uid", "w-101"},
                        {"cvvRequired", true},
                        {"isFav", false}},
            QVariantMap{{"cc", "************0604"},
                        {"issuer", "Mastercard"},
                        {"expire", "122026"},
                        {"uid", "w-102"},
                        {"cvvRequired", true},
                        {"isFav", true}},
            QVariantMap{{"cc", "***********7522"},
                        {"issuer", "American Express"},
                        {"expire", "082028"},
                        {"uid", "w-103"},
                        {"cvvRequired", false},
                        {"isFav", false}}};
}

// The order fields the back end keeps, as sent but for the card: no security code, and the
// number masked (SandboxState::dropCardSecrets).
const QStringList kOrderFields = {"productData",
                                  "merchantId",
                                  "fullname",
                                  "document",
                                  "billingStreet",
                                  "billingStreetNumber",
                                  "billingExtraInfo",
                                  "billingCity",
                                  "billingRegion",
                                  "billingPostalCode",
                                  "phoneNumber",
                                  "installments",
                                  "promotionId",
                                  "realAmount",
                                  "street",
                                  "streetNumber",
                                  "extraInfo",
                                  "region",
                                  "city",
                                  "postalCode",
                                  "sucursalId",
                                  "cardHolderName",
                                  "cardHolderDocument",
                                  "cardNumber",
                                  "expireDate",
                                  "billeteraId"};

void registerReaderShop() {
    add("POST", "/sell/getFrontData.json", Caller::Session, {},
        [](const SandboxRequest& request, SandboxState&, SandboxUser*) {
            // Two products: 1500 with type 1 and 1499.5 with type 0, which sets their connectivity
            // text.
            return SandboxReply::ok(
                {{"products",
                  QVariantList{product(request, 1, QStringLiteral("Lector Tarvello Pro"), 1500, 1,
                                       QStringLiteral("reader-pro.png")),
                               product(request, 2, QStringLiteral("Lector Tarvello Mini"), 1499.5,
                                       0, QStringLiteral("reader-mini.png"))}}});
        });
    add("POST", "/sell/getBilleteraCards.json", Caller::Session, {},
        [](const SandboxRequest&, SandboxState&, SandboxUser* user) {
            // ShopRoutes::kUserWithoutWalletCards gets an empty list; a null user gets the cards.
            const bool none = user && user->userId == ShopRoutes::kUserWithoutWalletCards;
            // Answers with its own top-level "status" and "payments" through json rather than the
            // ok envelope.
            return SandboxReply::json(
                QVariantMap{{"status", "OK"}, {"payments", none ? QVariantList() : walletCards()}});
        });
    add("POST", "/sell/setOrderData.json", Caller::Session,
        {"productData", "merchantId", "fullname", "document", "installments", "promotionId",
         "realAmount"},
        [](const SandboxRequest& request, SandboxState& state, SandboxUser* user) {
            // Shipping is either to a branch (sucursalId) or to a street; either field suffices.
            if (!request.hasField("sucursalId") && !request.hasField("street"))
                return SandboxReply::failure(400, QStringLiteral("Falta el envío"),
                                             QStringLiteral("MISSING_SHIPPING"));
            // Payment is either a card number or a wallet id (billeteraId).
            if (!request.hasField("cardNumber") && !request.hasField("billeteraId"))
                return SandboxReply::failure(400, QStringLiteral("Falta el medio de pago"),
                                             QStringLiteral("MISSING_PAYMENT"));
            // ShopRoutes::kDeclinedCard answers 402 before anything is stored.
            if (request.field("cardNumber") == QLatin1String(ShopRoutes::kDeclinedCard))
                return SandboxReply::failure(402, QStringLiteral("La tarjeta fue rechazada"),
                                             QStringLiteral("CARD_DECLINED"));
            // The order is stored as a sale. A null user gives merchant and user ids of 0.
            SandboxSale order;
            order.merchantId = user ? user->merchantId : 0;
            order.userId = user ? user->userId : 0;
            order.paymentMethod = QStringLiteral("readerOrder");
            order.status = QStringLiteral("ordered");
            // Only fields in kOrderFields that the request carries are copied. kOrderFields is
            // built after the registration initializer but is read only here, when a request
            // arrives.
            for (const QString& name : kOrderFields)
                if (request.hasField(name))
                    order.data.insert(name, request.field(name));
            // The id comes from the sale that addSale returns; order's own id is never set here.
            const qint64 id = state.addSale(order).id;
            return SandboxReply::ok({{"data", QVariantMap{{"orderId", id}}}});
        },
        // "realAmount" is the chosen plan's "Amount" as the plans gave it, empty when they
        // gave none.
        {"installments", "productData.count"});
    add("POST", "/sell/veloxaConsultarSucursales.json", Caller::Session, {},
        [](const SandboxRequest& request, SandboxState&, SandboxUser*) {
            // Without both provincia and localidad the reply is an ERROR status with a message,
            // not a failure code.
            if (!request.hasField("provincia") && !request.hasField("localidad"))
                return SandboxReply::json(QVariantMap{
                    {"status", "ERROR"},
                    {"response", QVariantMap{{"message", QStringLiteral("Falta la provincia")}}}});
            // With only localidad, branches are built from the provincia field's value, which
            // branchesOf shows as "C.A.B.A." when empty.
            return SandboxReply::json(QVariantMap{
                {"status", "OK"}, {"response", branchesOf(request.field("provincia"))}});
        });
    // Added directly at a fixed path, without apiPath or a session check, and answered as UTF-8
    // HTML.
    SandboxRoutes::add(
        QStringLiteral("GET"), QStringLiteral("/pagora/terminos.html"),
        [](const SandboxRequest&, SandboxState&) {
            return SandboxReply::raw(
                QStringLiteral("<html><body><h2>Términos y Condiciones para compradores</h2>"
                               "<p>Al pagar con tu billetera aceptás estas condiciones.</p>"
                               "<p><a href=\"https://www.pagora.example/ayuda\">Ayuda</a>"
                               "</p></body></html>")
                    .toUtf8(),
                "text/html; charset=utf-8");
        });
}

} // namespace

std::optional<SandboxReply> ShopRoutes::buyReaderPlans(const SandboxRequest& request) {
    // nullopt means the request is not this case, so the caller handles any request whose "from"
    // is not "buyreader".
    if (request.field("from") != QLatin1String("buyreader"))
        return std::nullopt;
    // A missing or non-numeric total gives 0, and every plan amount is then 0.
    const double total = request.number("total").value_or(0);
    QVariantMap plans;
    // QVariantMap sorts the keys as strings, so the plans come out in the order "1", "12", "3",
    // "6".
    plans.insert("1", QVariantMap{{"Payment", total},
                                  {"discountPercentage", 0},
                                  {"interestPercentage", 0},
                                  {"PromotionId", "p-1"},
                                  {"Name", "1 cuota"},
                                  {"Amount", total}});
    // Plan "3" has no "Payment" key. Plan "12" has neither "Payment" nor "PromotionId", and plan
    // "6" has a null "Payment".
    plans.insert("3", QVariantMap{{"discountPercentage", 0},
                                  {"interestPercentage", 0},
                                  {"PromotionId", "p-3"},
                                  {"Name", "3 cuotas sin interés"},
                                  {"Amount", total}});
    // The amount grows by the interest: a total of 1000 gives 1200 here and 1100 in plan "6".
    plans.insert("12", QVariantMap{{"discountPercentage", 0},
                                   {"interestPercentage", 0.2},
                                   {"Name", "12 cuotas"},
                                   {"Amount", total * 1.2}});
    plans.insert("6", QVariantMap{{"Payment", QVariant::fromValue(nullptr)},
                                  {"discountPercentage", 0},
                                  {"interestPercentage", 0.1},
                                  {"PromotionId", "p-6"},
                                  {"Name", "6 cuotas"},
                                  {"Amount", total * 1.1}});
    // The plans map is wrapped in a one-element list under "data".
    return SandboxReply::ok({{"data", QVariantList{QVariantMap{{"installments", plans}}}}});
}
