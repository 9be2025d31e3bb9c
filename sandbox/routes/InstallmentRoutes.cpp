// Installment plans, banks, issuers and promotions.

#include "sandbox/routes/InstallmentRoutes.h"

#include "sandbox/routes/EndpointRoutes.h"
#include "sandbox/routes/ImageRoutes.h"
#include "sandbox/routes/ShopRoutes.h"

#include <algorithm>

using namespace EndpointRoutes;

namespace {

// A plan of the payment methods: its id and what it takes off the total or adds to it, in whole
// percent. The ids are apart from the institutions' own, which a sale names before a plan is
// chosen.
struct PlanTerms {
    // The plan's id as a registration names it in "installmentId"; chargedCents compares it with
    // that field after trimming.
    const char* id;
    // Whole percent taken off the total: 10 makes the first factor of underTerms 100 - 10 = 90.
    int discount;
    // Whole percent added to the total: 20 makes the second factor of underTerms 100 + 20 = 120.
    int interest;
};

// One payment with Banco Sur takes 10% off: a total of 100000 cents is charged 90000 cents.
constexpr PlanTerms kSurOnePayment{"11", 10, 0};
// Neither discount nor interest, and not in kPlansWithTerms: a sale that names "13" is charged its
// cents as they are, and its row shows one third of the total.
constexpr PlanTerms kSurThree{"13", 0, 0};
// Twelve payments with Banco Sur add 20%: 100000 cents come to 120000, and the row shows 1200.00 /
// 12 = 100.00 per payment.
constexpr PlanTerms kSurTwelve{"112", 0, 20};
// The only plans chargedCents looks up. Any other id, including "13", leaves the cents unchanged.
constexpr PlanTerms kPlansWithTerms[] = {kSurOnePayment, kSurTwelve};

// So many cents under the plan's terms, rounded half up; none beyond the largest kept.
std::optional<qint64> underTerms(qint64 cents, const PlanTerms& terms) {
    // A total of zero or less comes to 0, never to a negative charge.
    if (cents <= 0)
        return 0;
    // Discount and interest multiply. 10% off with no interest gives 90 * 100 = 9000, that is 0.9.
    // 10% off with 20% interest would give 90 * 120 = 10800. Worked through the next line: 12345
    // cents at 9000 give 1 * 9000 + (2345 * 9000 + 5000) / 10000 = 9000 + 2111 = 11111. That is
    // 11110.5 rounded up.
    const qint64 factor = qint64(100 - terms.discount) * (100 + terms.interest); // in 1/10000
    // Ten-thousands and the rest apart, so that no product overflows.
    const qint64 charged = cents / 10000 * factor + (cents % 10000 * factor + 5000) / 10000;
    // Past kLargestCents there is no result: plan() then shows a payment of 0, and chargedCents
    // passes the empty result on.
    if (charged > SandboxMoney::kLargestCents)
        return std::nullopt;
    return charged;
}

// Four rows of 1, 3, 6 and 12 payments with ids "plan-1" to "plan-12". Only one payment carries no
// interest; the others carry 0.1. The card-plan and bank endpoints answer this list.
QVariantList plans() {
    QVariantList list;
    for (int count : {1, 3, 6, 12})
        list << QVariantMap{{"installments", count},
                            {"installmentId", QStringLiteral("plan-%1").arg(count)},
                            {"interest", count == 1 ? 0.0 : 0.1},
                            {"discount", 0.0},
                            {"bankName", QStringLiteral("Banco Sandbox")}};
    return list;
}

// The address of an issuer logo on the host the request came to ("" for the folder itself).
QString issuerLogo(const SandboxRequest& request, const QString& file) {
    // The Host header as the client sent it, port included, so each logo address points back at
    // the host and port the request came to.
    QString host = QString::fromLatin1(request.header("Host"));
    if (host.isEmpty())
        host = QStringLiteral("127.0.0.1");
    // An empty file gives the folder's own address, which the logo route answers with 404 because
    // the name is empty.
    return QStringLiteral("https://%1/img-issuer/%2").arg(host, file);
}

// Takes the payment in currency units and the percentages as fractions. CFT is 0.32 whenever the
// interest is above zero.
QVariantMap plan(double payment, double discount, double interest, const QString& id) {
    return {{"Payment", payment},
            {"discountPercentage", discount},
            {"interestPercentage", interest},
            {"installmentId", id},
            {"CFT", interest > 0 ? 0.32 : 0.0}};
}

// A plan of so many payments of the total, whose row shows one payment of what a sale under it
// is registered for.
QVariantMap plan(qint64 totalCents, int count, const PlanTerms& terms) {
    // A total beyond what the sandbox keeps shows a payment of 0, so the rest of the list is still
    // answered.
    const qint64 charged = underTerms(totalCents, terms).value_or(0);
    // One payment is the charged amount over the count, e.g. 120000 cents over 12 is 100.00.
    // Percentages go out as fractions: 20 becomes 0.2.
    return plan(SandboxMoney::amount(charged) / count, terms.discount / 100.0,
                terms.interest / 100.0, QString::fromLatin1(terms.id));
}

// The payment methods of the merchant: cash and the payment link in every currency, card
// institutions per currency.
QVariantList paymentMethods(const SandboxRequest& request, double total) {
    // One payment of the total with interest added; a count of 0 gives 0 rather than a division by
    // zero. With a total of 600, share(6, 0.1) is 600 * 1.1 / 6 = 110.
    const auto share = [total](int count, double interest) {
        return count > 0 ? total * (1 + interest) / count : 0.0;
    };
    // A total that countedCents cannot take counts as 0 cents, so Banco Sur's rows then show
    // payments of 0.
    const qint64 totalCents = SandboxMoney::countedCents(total).value_or(0);
    // Cash and the payment link come first, then the card institutions. The card entries differ in
    // shape: Banco Sur's "installments" is a map by count, where "18" holds text rather than a
    // plan. Tarjeta Norte's is a list. Visa's logo is the bare folder and Norte's a name starting
    // "missing", and the logo route answers both with 404. Bank of the South is the only one in
    // currency "840".
    return {
        QVariantMap{{"type", "CASH"}, {"installments", QVariantList{}}, {"installmentId", 1}},
        QVariantMap{{"type", "PAYMENT_BUTTON"}, {"name", "Link de pago"}},
        QVariantMap{{"type", "CREDIT"},
                    {"name", "Banco Sur"},
                    {"shortName", "Sur"},
                    {"key", "sur"},
                    {"currency", "484"},
                    {"imageUrl_iOS", issuerLogo(request, "sur.png")},
                    {"imageUrl", issuerLogo(request, "sur.png")},
                    {"index", "sur"},
                    {"installmentId", 10},
                    {"terminalID", "T-SUR-01"},
                    {"manualEntryAvailable", true},
                    {"maxTipAmount", 0.2},
                    {"tipsToShow", QVariantList{0.1, 0.15}},
                    {"emvAIDs", QVariantList{"A0000000031010", "A0000000041010"}},
                    {"emvConfigurationVersion", 3},
                    {"orderedKeys", QVariantList{"12", "3", "1", "18"}},
                    {"installments", QVariantMap{{"1", plan(totalCents, 1, kSurOnePayment)},
                                                 {"3", plan(totalCents, 3, kSurThree)},
                                                 {"12", plan(totalCents, 12, kSurTwelve)},
                                                 {"18", QStringLiteral("Consultar en el banco")}}}},
        QVariantMap{{"type", "CREDIT"},
                    {"name", "Visa Crédito"},
                    {"key", "visa"},
                    {"currency", "484"},
                    {"imageUrl_iOS", issuerLogo(request, "")},
                    {"installmentId", 20},
                    {"installments", QVariantMap{{"1", plan(total, 0, 0, "20")}}}},
        QVariantMap{{"type", "CREDIT"},
                    {"name", "Tarjeta Norte"},
                    {"key", "norte"},
                    {"currency", "484"},
                    {"imageUrl_iOS", issuerLogo(request, "missing-norte.png")},
                    {"installmentId", 30},
                    {"installments", QVariantList{QVariantMap{{"installmentId", "31"},
                                                              {"name", "1 cuota"},
                                                              {"number", 1},
                                                              {"amount", total}},
                                                  QVariantMap{{"installmentId", "36"},
                                                              {"name", "6 cuotas"},
                                                              {"number", 6},
                                                              {"amount", share(6, 0.1)}}}}},
        QVariantMap{
            {"type", "DEBIT"},
            {"name", "Débito Maestro"},
            {"key", "maestro"},
            {"currency", "484"},
            {"imageUrl_iOS", issuerLogo(request, "maestro.png")},
            {"imageUrl", issuerLogo(request, "maestro.png")},
            {"index", "maestro"},
            {"installmentId", 40},
            {"bankAccountTypes",
             QVariantList{
                 QVariantMap{{"installmentId", "41"}, {"number", 41}, {"name", "Caja de ahorro"}},
                 QVariantMap{
                     {"installmentId", "42"}, {"number", 42}, {"name", "Cuenta corriente"}}}},
            {"installments", QVariantMap{{"1", plan(total, 0, 0, "40")}}}},
        QVariantMap{{"type", "CREDIT"},
                    {"name", "Bank of the South"},
                    {"key", "south"},
                    {"currency", "840"},
                    {"imageUrl_iOS", issuerLogo(request, "south.png")},
                    {"installmentId", 50},
                    {"installments", QVariantMap{{"1", plan(total, 0, 0, "50")}}}},
    };
}

// The lambda runs once, when the program's statics are initialized, and registers every endpoint
// below. The bool exists only to make it run.
const bool installmentRoutesRegistered = [] {
    // With a card's BIN the plans of that card; without, the merchant's payment methods.
    add("POST", "/installments/getInstallments.json", Caller::Session, {"total"},
        [](const SandboxRequest& request, SandboxState&, SandboxUser*) {
            // When ShopRoutes::buyReaderPlans gives an answer, that answer wins over both lists
            // below.
            if (auto shop = ShopRoutes::buyReaderPlans(request))
                return *shop;
            // Any "bin" form field, even an empty one, selects the card's plan list.
            if (request.hasField("bin"))
                return SandboxReply::ok({{"data", plans()}});
            // "total" has already passed the number check when present. value_or(0) covers a total
            // that request.number still does not return.
            return SandboxReply::ok(
                {{"data", paymentMethods(request, request.number("total").value_or(0))}});
        },
        {"total"});
    // A single fixed bank, whatever the request.
    add("POST", "/banks/getBanks.json", Caller::Session, {},
        okWith({{"data", QVariantList{QVariantMap{{"id", 1}, {"name", "Banco Sandbox"}}}}}));
    // The card's issuer and the bank only have to be named; the answer is the same plan list
    // either way.
    add("POST", "/installments/getInformationByCard.json", Caller::Session, {"issuerName"},
        okWith({{"data", plans()}}));
    add("POST", "/installments/getInformationByBank.json", Caller::Session, {"bankName"},
        okWith({{"data", plans()}}));
    // "amount" only has to hold a number, not an amount the sandbox takes. No promotion is ever
    // offered.
    add("POST", "/getpromotion", Caller::Session, {"bin", "amount"},
        okWith({{"data", QVariantMap{{"promotionId", QString()}, {"hasPromotion", false}}}}),
        {"amount"});
    // Two fixed issuers, whatever the request.
    add("POST", "/issuers/getIssuers.json", Caller::Session, {},
        okWith({{"data", QVariantList{QVariantMap{{"id", 1}, {"name", "Visa"}},
                                      QVariantMap{{"id", 2}, {"name", "MasterCard"}}}}}));
    return true;
}();

} // namespace

// Runs only after the sale's total is known in cents; the id is read from the form field alone.
std::optional<qint64> InstallmentRoutes::chargedCents(const SandboxRequest& request, qint64 cents) {
    // Trimming lets " 11 " select the same plan as "11".
    const QString id = request.field(QStringLiteral("installmentId")).trimmed();
    // A linear search through the two plans with terms, matching the id's text exactly.
    const auto* terms =
        std::find_if(std::begin(kPlansWithTerms), std::end(kPlansWithTerms),
                     [&id](const PlanTerms& plan) { return id == QLatin1String(plan.id); });
    // No match, whether the id is absent, empty or unknown, returns the cents unchanged and skips
    // the kLargestCents check of underTerms.
    return terms == std::end(kPlansWithTerms) ? std::optional<qint64>(cents)
                                              : underTerms(cents, *terms);
}

// Issuer logos: a picture for each ".png" name, none for names starting "missing".
SANDBOX_ROUTE("GET", "/img-issuer/*") {
    // Everything after the folder, so a name may still hold further slashes.
    const QString name = request.path.mid(QStringLiteral("/img-issuer/").size());
    // An empty name, one starting "missing", or one not ending ".png" in any case (".PNG" is
    // taken) is answered with a plain 404.
    if (name.isEmpty() || name.startsWith(QLatin1String("missing")) ||
        !name.toLower().endsWith(QLatin1String(".png")))
        return SandboxReply::raw("Not Found", "text/plain", 404);
    // The picture is drawn from the name, so each file name gets its own.
    return SandboxReply::raw(ImageRoutes::drawnPicture(name, "PNG"), "image/png");
}
