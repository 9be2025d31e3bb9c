// The merchant's settings: reading them, first-run setup, availability switches, language,
// profile picture and agreement numbers.

#include "sandbox/SandboxRoutes.h"
#include "sandbox/routes/ImageRoutes.h"

namespace {

// Returns a reference so that callers' inserts change the merchant's stored settings. Without a
// merchant it returns a shared static map that is emptied on every call, so reads see nothing and
// writes do not last.
QVariantMap& settingsOf(SandboxState& state, const SandboxUser& user) {
    static QVariantMap none;
    SandboxMerchant* merchant = state.merchant(user.merchantId);
    return merchant ? merchant->settings : (none = {});
}

std::optional<bool> flagField(const SandboxRequest& request, const QString& name) {
    bool ok = false;
    // " 1 " and "2" give true and "0" gives false. A missing, empty or non-numeric field gives
    // nullopt, which lets callers tell an absent field from false.
    const int value = request.field(name).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value != 0;
}

SandboxReply missingSettingsField(const QString& name) {
    return SandboxReply::failure(400, QStringLiteral("Falta el campo %1").arg(name),
                                 QStringLiteral("MISSING_FIELD"));
}

// Switches that set one settings key: to a fixed value chosen by the path, or to the
// "isAvailable" flag of the request. They answer with the whole settings answer.
struct Switch {
    // The path is relative; SandboxRoutes::apiPath turns it into the registered route.
    const char* path;
    const char* key;
    int fixed; // 1 true, 0 false, -1 from "isAvailable"
};

// Tips and discounts each get a fixed on route and a fixed off route; the entries with -1 read the
// flag from the request.
const Switch kSwitches[] = {
    {"/settings/setAvailableTip.json", "tipAvailable", 1},
    {"/settings/setNotAvailableTip.json", "tipAvailable", 0},
    {"/settings/setAvailableDiscount.json", "discountAvailable", 1},
    {"/settings/setNotAvailableDiscount.json", "discountAvailable", 0},
    {"/settings/updateSignAvailability.json", "signAvailable", -1},
    {"/settings/updateCatalogAvailability.json", "catalogAvailable", -1},
    {"/settings/updateBuyersAvailability.json", "buyersAvailable", -1},
    {"/settings/updateSubusersAvailability.json", "hasSubusers", -1},
};

// Runs during static initialization and adds one POST route per entry. The true result only gives
// the lambda something to initialize.
const bool kSwitchesRegistered = [] {
    for (const Switch& entry : kSwitches) {
        // The key and mode are copied into locals so that each route's lambda captures its own
        // values.
        const QString key = QString::fromLatin1(entry.key);
        const int fixed = entry.fixed;
        SandboxRoutes::add(
            QStringLiteral("POST"), SandboxRoutes::apiPath(QString::fromLatin1(entry.path)),
            [key, fixed](const SandboxRequest& request, SandboxState& state) {
                SandboxUser* user = nullptr;
                if (auto refusal = state.checkSession(request, &user))
                    return *refusal;
                // Fixed 1 gives true and fixed 0 gives false. With -1 the request decides:
                // updateSignAvailability with isAvailable=0 stores signAvailable as false.
                bool value = fixed == 1;
                if (fixed < 0) {
                    const auto flag = flagField(request, QStringLiteral("isAvailable"));
                    // A missing or non-numeric isAvailable answers 400 and leaves the settings
                    // untouched.
                    if (!flag)
                        return missingSettingsField(QStringLiteral("isAvailable"));
                    value = *flag;
                }
                settingsOf(state, *user).insert(key, value);
                // The reply is the session answer for the "token" parameter, which holds the
                // updated settings, rather than the ok envelope.
                return SandboxReply::json(
                    state.sessionAnswer(*user, request.param(QStringLiteral("token"))));
            });
    }
    return true;
}();

// The feedback switch answers with the whole settings answer, which the client loads again.
SandboxReply feedbackSwitch(const SandboxRequest& request, SandboxState& state, bool enabled) {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // Same reply shape as the switch routes above, but the key and value come from the two
    // feedback routes.
    settingsOf(state, *user).insert(QStringLiteral("feedbackAvailable"), enabled);
    QString token = request.param(QStringLiteral("token"));
    return SandboxReply::json(state.sessionAnswer(*user, token));
}

} // namespace

SANDBOX_ROUTE("POST", "/developers/api/settings/getSetting.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // With no merchant this answers with an empty map.
    return SandboxReply::ok(settingsOf(state, *user));
}

SANDBOX_ROUTE("POST", "/developers/api/settings/initialSetup.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    const struct {
        const char* field;
        const char* key;
    } flags[] = {{"buyersOn", "buyersAvailable"},
                 {"catalogOn", "catalogAvailable"},
                 {"tipsOn", "tipAvailable"},
                 {"subusersOn", "hasSubusers"}};
    // All four flags are parsed before any is written, so one missing flag answers 400 and stores
    // nothing.
    QVariantMap changes;
    for (const auto& flag : flags) {
        const auto value = flagField(request, QString::fromLatin1(flag.field));
        if (!value)
            return missingSettingsField(QString::fromLatin1(flag.field));
        changes.insert(QString::fromLatin1(flag.key), *value);
    }
    QVariantMap& settings = settingsOf(state, *user);
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        settings.insert(it.key(), it.value());
    // The mode follows catalogOn: 1 stores "list" and 0 stores "simple".
    settings.insert(QStringLiteral("mode"),
                    changes.value(QStringLiteral("catalogAvailable")).toBool()
                        ? QStringLiteral("list")
                        : QStringLiteral("simple"));
    return SandboxReply::ok();
}

SANDBOX_ROUTE("POST", "/developers/api/account/feedback/enabled") {
    return feedbackSwitch(request, state, true);
}

SANDBOX_ROUTE("POST", "/developers/api/account/feedback/disabled") {
    return feedbackSwitch(request, state, false);
}

SANDBOX_ROUTE("POST", "/developers/api/settings/setLanguage.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // Only exact "es" or "en" after trimming is accepted; matching is case-sensitive, so "ES" is
    // refused.
    const QString language = request.field(QStringLiteral("language")).trimmed();
    if (language != QLatin1String("es") && language != QLatin1String("en"))
        return SandboxReply::failure(400, QStringLiteral("Idioma no disponible"),
                                     QStringLiteral("INVALID_LANGUAGE"));
    settingsOf(state, *user).insert(QStringLiteral("language"), language);
    return SandboxReply::ok();
}

SANDBOX_ROUTE("POST", "/developers/api/subsidiaries/uploadImage.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    QString url;
    // An uploaded file must be non-empty. Only an address is kept, made by pictureAddress from a
    // name such as "logo-<userId>-<id>.png" that includes state.nextId().
    if (const SandboxFile* image = request.file(QStringLiteral("profileImage"))) {
        if (image->content.isEmpty())
            return SandboxReply::failure(400, QStringLiteral("La imagen está vacía"),
                                         QStringLiteral("INVALID_IMAGE"));
        url = ImageRoutes::pictureAddress(
            request, QStringLiteral("logo-%1-%2.png").arg(user->userId).arg(state.nextId()));
    } else if (request.field(QStringLiteral("deleteProfileImage")) != QLatin1String("1")) {
        return missingSettingsField(QStringLiteral("profileImage"));
    }
    // The picture address lives on the user's profile, not in the merchant settings.
    user->profile.insert(QStringLiteral("profileImageUrl"), url);
    return SandboxReply::ok({{QStringLiteral("profileImageUrl"), url}});
}

SANDBOX_ROUTE("GET", "/developers/api/agreements") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // The numbers derive from the merchant id, so merchant 42 gets "AG-42-001" and "AG-42-002".
    const QString merchant = QString::number(user->merchantId);
    const QVariantList agreements{
        QVariantMap{{QStringLiteral("agreementNumber"), QStringLiteral("AG-%1-001").arg(merchant)},
                    {QStringLiteral("name"), QStringLiteral("Tarjetas de crédito")}},
        QVariantMap{{QStringLiteral("agreementNumber"), QStringLiteral("AG-%1-002").arg(merchant)},
                    {QStringLiteral("name"), QStringLiteral("Tarjetas de débito")}},
    };
    return SandboxReply::ok({{QStringLiteral("data"), agreements}});
}
