// The merchant user's profile and account: extra information, branch, push token, help
// addresses, terms, signup, activation, bank lookups and the bank-account link; and the settings
// values the profile screens change (predefined tax, tips and discounts, tutorials, exchange
// rates, sale mode).

#include "sandbox/SandboxRoutes.h"
#include "sandbox/routes/EndpointRoutes.h"
#include "sandbox/routes/ImageRoutes.h"

#include <QRegularExpression>

namespace {

// The same code and error as EndpointRoutes::missingField, but with this file's wording of the
// message.
SandboxReply missing(const QString& name) {
    return SandboxReply::failure(400, QStringLiteral("Falta el campo %1").arg(name),
                                 QStringLiteral("MISSING_FIELD"));
}

// The settings of the user's merchant. When no merchant is found, the answer is a static map
// cleared on every such call, so what is written to it is gone by the next one.
QVariantMap& settingsOf(SandboxState& state, const SandboxUser& user) {
    static QVariantMap none;
    SandboxMerchant* merchant = state.merchant(user.merchantId);
    return merchant ? merchant->settings : (none = {});
}

// Exactly 22 ASCII digits: no blanks, dashes or other characters.
bool isCbu(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{22}$"));
    return digits.match(text).hasMatch();
}

// Bank names by the first three digits of a CBU.
QString bankName(const QString& cbu) {
    // Keyed by the first three digits of the CBU.
    static const QHash<QString, QString> banks{{"007", "Banco de Galicia"},
                                               {"011", "Banco de la Nación Argentina"},
                                               {"017", "BBVA"},
                                               {"072", "Banco Santander"},
                                               {"285", "Banco Macro"}};
    // An unknown prefix gives the plain "Banco"; getBankName compares against that text to tell an
    // unknown prefix.
    return banks.value(cbu.left(3), QStringLiteral("Banco"));
}

// Three percentages "10.00, 12.50, 15.00"; nothing when the text is not that.
std::optional<QVariantList> percentages(const QString& text) {
    // Exactly three parts: "10, 15" or four values are refused as a whole.
    const QStringList parts = text.split(u',');
    if (parts.size() != 3)
        return std::nullopt;
    QVariantList values;
    for (const QString& part : parts) {
        // Each after the blank the list puts behind its commas.
        const auto value = SandboxNumber::read(part.startsWith(u' ') ? part.mid(1) : part);
        // A value that cannot be read, or that lies outside 0 to 100, refuses the whole list.
        if (!value || *value < 0 || *value > 100)
            return std::nullopt;
        values << *value;
    }
    return values;
}

// A settings value taken from one form field, checked by `read`.
SandboxReply setSetting(const SandboxRequest& request, SandboxState& state, const QString& field,
                        const QString& key,
                        const std::function<std::optional<QVariant>(const QString&)>& read) {
    // These routes are not registered through EndpointRoutes::add, so each checks the session
    // itself.
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // Only an absent field is refused here; an empty one goes on to `read`.
    if (!request.hasField(field))
        return missing(field);
    const auto value = read(request.field(field));
    if (!value)
        return SandboxReply::failure(400, QStringLiteral("Valor inválido para %1").arg(field),
                                     QStringLiteral("INVALID_VALUE"));
    // The settings key may differ from the form field: "percentages" is stored as "tipsToShow" or
    // "discountsToShow".
    settingsOf(state, *user).insert(key, *value);
    return SandboxReply::ok();
}

// Any number SandboxNumber::read takes, with no range.
std::optional<QVariant> number(const QString& text) {
    const auto value = SandboxNumber::read(text);
    return value ? std::optional<QVariant>(*value) : std::nullopt;
}

// A whole number of 0 or more after trimming: " 2" gives 2, while "-1" and "1.5" are refused.
std::optional<QVariant> indexValue(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 ? std::optional<QVariant>(value) : std::nullopt;
}

} // namespace

// The answer always holds all nine keys. A key the profile lacks comes back holding the invalid
// QVariant that QVariantMap::value gives.
SANDBOX_ROUTE("POST", "/developers/api/users/getExtraInformation.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    QVariantMap data;
    for (const char* key : {"firstName", "lastName", "address", "provinceId", "city", "zipCode",
                            "birthdate", "phone", "occupation"})
        data.insert(QString::fromLatin1(key), user->profile.value(QString::fromLatin1(key)));
    return SandboxReply::ok({{"data", data}});
}

SANDBOX_ROUTE("POST", "/developers/api/users/setExtraInformation.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // Only the fields sent are written, and one sent empty overwrites with empty text. All others
    // keep their values.
    for (const char* key : {"firstName", "lastName", "address", "provinceId", "city", "zipCode",
                            "birthdate", "phone", "occupation"}) {
        const QString name = QString::fromLatin1(key);
        if (request.hasField(name))
            user->profile.insert(name, request.field(name));
    }
    return SandboxReply::ok();
}

SANDBOX_ROUTE("POST", "/developers/api/users/setSubsidiary.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // Compared as text with each branch's id, so "07" does not match an id of 7.
    const QString id = request.field(QStringLiteral("subsidiaryId"));
    for (const QVariant& branch : user->profile.value(QStringLiteral("subsidiaries")).toList()) {
        const QVariantMap entry = branch.toMap();
        if (entry.value(QStringLiteral("id")).toString() == id) {
            // Stored as a number even though it was matched as text.
            user->profile.insert(QStringLiteral("defaultSubsidiaryId"), id.toLongLong());
            user->profile.insert(QStringLiteral("subsidiaryName"), entry.value("name"));
            return SandboxReply::ok();
        }
    }
    // A profile with no branches, or no branch of that id, is refused with 404 and left unchanged.
    return SandboxReply::failure(404, QStringLiteral("Sucursal inexistente"),
                                 QStringLiteral("UNKNOWN_SUBSIDIARY"));
}

SANDBOX_ROUTE("POST", "/developers/api/users/updatePushToken.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // Checks emptiness, not presence, so an empty token counts as missing.
    if (request.field(QStringLiteral("push_token")).isEmpty())
        return missing(QStringLiteral("push_token"));
    user->profile.insert(QStringLiteral("pushToken"), request.field(QStringLiteral("push_token")));
    return SandboxReply::ok();
}

SANDBOX_ROUTE("POST", "/developers/api/urls/getUrls.json") {
    // Answers before login, so only the API key is checked.
    if (auto refusal = state.checkApiKey(request))
        return *refusal;
    return SandboxReply::ok({{"helpURLes", "https://sandbox.tarvello.example/ayuda"},
                             {"helpURLen", "https://sandbox.tarvello.example/help"},
                             {"termsURLes", "https://sandbox.tarvello.example/terminos"},
                             {"termsURLen", "https://sandbox.tarvello.example/terms"}});
}

SANDBOX_ROUTE("POST", "/developers/api/users/acceptTerms.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    user->profile.insert(QStringLiteral("termsAccepted"), true);
    return SandboxReply::ok();
}

SANDBOX_ROUTE("POST", "/developers/api/users/register.json") {
    if (auto refusal = state.checkApiKey(request))
        return *refusal;
    // Each of the four fields must be present and not empty.
    for (const char* key : {"email", "password", "firstName", "lastName"})
        if (request.field(QString::fromLatin1(key)).isEmpty())
            return missing(QString::fromLatin1(key));
    const QString email = request.field(QStringLiteral("email"));
    // A second sign-up with the same e-mail is refused with 409 before anything is created.
    if (state.userByEmail(email))
        return SandboxReply::failure(409, QStringLiteral("El e-mail ya está registrado"),
                                     QStringLiteral("EMAIL_TAKEN"));
    const QString firstName = request.field(QStringLiteral("firstName"));
    const QString lastName = request.field(QStringLiteral("lastName"));
    // A merchant of its own, named after the person.
    const SandboxUser& user =
        state.signUp(email, request.field(QStringLiteral("password")), firstName + u' ' + lastName,
                     {{"firstName", firstName},
                      {"lastName", lastName},
                      {"accountActive", false},
                      {"profileImageUrl",
                       request.file(QStringLiteral("profileImage"))
                           ? ImageRoutes::pictureAddress(request, QStringLiteral("profile.png"))
                           : QString()}});
    // A token is issued at once, so the new user already has a session.
    const QString token = state.issueToken(user.userId);
    return SandboxReply::ok({{"userId", user.userId}, {"token", token}});
}

SANDBOX_ROUTE("POST", "/developers/api/accounts/activateAccount.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // All three fields must be present and not empty; only the CBU's form is checked further.
    for (const char* key : {"accountName", "cbu", "cuit"})
        if (request.field(QString::fromLatin1(key)).isEmpty())
            return missing(QString::fromLatin1(key));
    if (!isCbu(request.field(QStringLiteral("cbu"))))
        return SandboxReply::failure(400, QStringLiteral("CBU inválido"),
                                     QStringLiteral("INVALID_CBU"));
    // Only the flag is kept; the account name, CBU and CUIT are not stored.
    user->profile.insert(QStringLiteral("accountActive"), true);
    return SandboxReply::ok();
}

SANDBOX_ROUTE("POST", "/developers/api/banks/getBankName.json") {
    // Signup asks before there is a session: the API key is enough.
    if (auto refusal = state.checkApiKey(request))
        return *refusal;
    const QString cbu = request.field(QStringLiteral("cbu"));
    // A three-digit text asks for the bank alone. A known prefix answers with {"name"}; an unknown
    // one answers with an empty success.
    static const QRegularExpression prefix(QStringLiteral("^[0-9]{3}$"));
    if (prefix.match(cbu).hasMatch()) {
        const QString name = bankName(cbu);
        if (name == QLatin1String("Banco"))
            return SandboxReply::ok();
        return SandboxReply::ok({{"name", name}});
    }
    // Anything else must be a full 22-digit CBU. That answer names the bank under "bankName" and
    // falls back to "Banco" when the bank is unknown.
    if (!isCbu(cbu))
        return SandboxReply::failure(400, QStringLiteral("CBU inválido"),
                                     QStringLiteral("INVALID_CBU"));
    return SandboxReply::ok({{"bankName", bankName(cbu)}});
}

SANDBOX_ROUTE("GET", "/developers/api/register/validateToken") {
    if (auto refusal = state.checkApiKey(request))
        return *refusal;
    // Read from the query, not the form.
    const QString token = request.queryItem(QStringLiteral("registration-token"));
    if (token.isEmpty())
        return missing(QStringLiteral("registration-token"));
    // Any token starting "expired" is refused with 410; every other non-empty token is accepted.
    if (token.startsWith(QStringLiteral("expired")))
        return SandboxReply::failure(410, QStringLiteral("El enlace de registro venció"),
                                     QStringLiteral("EXPIRED_TOKEN"));
    return SandboxReply::ok();
}

SANDBOX_ROUTE("PUT", "/developers/api/account/bank-account") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // Read from the JSON body's "bankAccount" object. Without one, both values are empty and the
    // request is refused as missing.
    const QVariantMap account = request.jsonObject().value(QStringLiteral("bankAccount")).toMap();
    const QString cbu = account.value(QStringLiteral("cbu")).toString();
    const QString alias = account.value(QStringLiteral("alias")).toString();
    if (cbu.isEmpty() && alias.isEmpty())
        return missing(QStringLiteral("bankAccount"));
    // This refusal is built by hand as a JSON body with "customCode" 1301 inside "response", not
    // through SandboxReply::failure.
    if (!cbu.isEmpty() && !isCbu(cbu))
        return SandboxReply::json(QVariantMap{
            {"error", "INVALID_CBU"},
            {"response",
             QVariantMap{{"code", 400}, {"customCode", 1301}, {"message", "CBU inválido"}}}});
    // When both are sent the CBU wins and the alias is dropped.
    QVariantMap linked = cbu.isEmpty() ? QVariantMap{{"alias", alias}} : QVariantMap{{"cbu", cbu}};
    // An alias alone has no digits to look up, so the bank shows as "Banco".
    linked.insert(QStringLiteral("bankName"),
                  cbu.isEmpty() ? QStringLiteral("Banco") : bankName(cbu));
    QVariantMap& settings = settingsOf(state, *user);
    settings.insert(QStringLiteral("bankAccount"), linked);
    // Later settings answers say the account is linked.
    QVariantMap cbuData = settings.value(QStringLiteral("cbuData")).toMap();
    cbuData.insert(QStringLiteral("cbuStatus"), true);
    settings.insert(QStringLiteral("cbuData"), cbuData);
    return SandboxReply::ok({{"data", QVariantMap{{"bankAccount", linked}}}});
}

// ---- settings values

SANDBOX_ROUTE("POST", "/developers/api/settings/updatePredefinedTax.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // Presence comes first, so an absent percentage gets the missing-field refusal rather than a
    // number refusal.
    if (!request.hasField(QStringLiteral("percentage")))
        return missing(QStringLiteral("percentage"));
    if (auto malformed = request.malformedNumber({QStringLiteral("percentage")}))
        return EndpointRoutes::notANumber(*malformed);
    // By now the percentage is present and has passed malformedNumber; .value() relies on both.
    const double rate = request.number(QStringLiteral("percentage")).value();
    // The name is kept as sent, and is empty text when absent.
    settingsOf(state, *user)
        .insert(QStringLiteral("predefinedTax"),
                QVariantMap{{"name", request.field(QStringLiteral("name"))}, {"percentage", rate}});
    return SandboxReply::ok();
}

SANDBOX_ROUTE("POST", "/developers/api/settings/updatePredefinedTip.json") {
    // The field and the settings key share one name. The value must be a whole number of 0 or
    // more.
    return setSetting(request, state, "predefinedTipIndex", "predefinedTipIndex", indexValue);
}

SANDBOX_ROUTE("POST", "/developers/api/settings/updatePredefinedDiscount.json") {
    return setSetting(request, state, "predefinedDiscountIndex", "predefinedDiscountIndex",
                      indexValue);
}

// Stores the three parsed numbers, not the text sent.
SANDBOX_ROUTE("POST", "/developers/api/settings/setTipsToShow.json") {
    return setSetting(request, state, "percentages", "tipsToShow",
                      [](const QString& text) -> std::optional<QVariant> {
                          const auto values = percentages(text);
                          return values ? std::optional<QVariant>(*values) : std::nullopt;
                      });
}

SANDBOX_ROUTE("POST", "/developers/api/settings/setDiscountsToShow.json") {
    return setSetting(request, state, "percentages", "discountsToShow",
                      [](const QString& text) -> std::optional<QVariant> {
                          const auto values = percentages(text);
                          return values ? std::optional<QVariant>(*values) : std::nullopt;
                      });
}

// Any readable number, negative or above 100 included.
SANDBOX_ROUTE("POST", "/developers/api/settings/updateObligatoryTipPercentage.json") {
    return setSetting(request, state, "percentage", "obligatoryTipPercentage", number);
}

// Only "list" or "simple" exactly, case included.
SANDBOX_ROUTE("POST", "/developers/api/settings/setMode.json") {
    return setSetting(request, state, "mode", "mode",
                      [](const QString& mode) -> std::optional<QVariant> {
                          if (mode == QLatin1String("list") || mode == QLatin1String("simple"))
                              return mode;
                          return std::nullopt;
                      });
}

SANDBOX_ROUTE("POST", "/developers/api/settings/updateTutorialSettings.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    QVariantMap& settings = settingsOf(state, *user);
    // A field of "1" sets its flag; nothing here ever sets one back to false.
    for (const char* key :
         {"tutorialAmount", "tutorialCatalog", "tutorialSalesHistory", "tutorialBuyers",
          "tutorialEditCatalog", "tutorialSubusers", "tutorialConfiguration"})
        if (request.field(QString::fromLatin1(key)) == QLatin1String("1"))
            settings.insert(QString::fromLatin1(key), true);
    return SandboxReply::ok();
}

SANDBOX_ROUTE("POST", "/developers/api/settings/updateExchangeRate.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    const QString code = request.field(QStringLiteral("code"));
    if (code.isEmpty())
        return missing(QStringLiteral("code"));
    // "rate" may be absent here; in that case value_or(0) below turns it into a refusal.
    if (auto malformed = request.malformedNumber({QStringLiteral("rate")}))
        return EndpointRoutes::notANumber(*malformed);
    // Zero and negative rates are refused, e.g. "0" or "-1".
    if (request.number(QStringLiteral("rate")).value_or(0) <= 0)
        return SandboxReply::failure(400, QStringLiteral("Tipo de cambio inválido"),
                                     QStringLiteral("INVALID_VALUE"));
    QVariantMap& settings = settingsOf(state, *user);
    QVariantList currencies = settings.value(QStringLiteral("currencies")).toList();
    bool found = false;
    // Every currency with this code is updated, so duplicates all get the rate.
    for (QVariant& entry : currencies) {
        QVariantMap currency = entry.toMap();
        if (currency.value(QStringLiteral("code")).toString() == code) {
            // The rate is kept as the text sent ("17.50" stays text), not as the number read.
            currency.insert(QStringLiteral("exchangeRate"), request.field(QStringLiteral("rate")));
            entry = currency;
            found = true;
        }
    }
    // An unknown code is refused with 404 and the settings are left unchanged.
    if (!found)
        return SandboxReply::failure(404, QStringLiteral("Moneda inexistente"),
                                     QStringLiteral("UNKNOWN_CURRENCY"));
    // The list was edited as a copy, so it has to be written back to take effect.
    settings.insert(QStringLiteral("currencies"), currencies);
    return SandboxReply::ok();
}
