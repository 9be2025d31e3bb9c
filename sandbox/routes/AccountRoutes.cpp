// Login, token validation, password and PIN of the merchant user.

#include "sandbox/SandboxRoutes.h"

#include <QRegularExpression>

namespace {

// Reads the update info once, then lets the state classify the token: a valid token gets the plain
// session answer, a forced update gets that answer plus three update keys, an update-version token
// gets an error body with code 426 and no session, and a refused one falls through to the 400
// INVALID_TOKEN failure at the end. The isValidToken route calls it only after the token has
// matched a user.
SandboxReply tokenValidationAnswer(SandboxState& state, SandboxUser& user, const QString& token) {
    const QVariantMap update = state.updateInfo();
    switch (state.tokenValidation(token)) {
    case SandboxTokenValidation::Valid:
        return SandboxReply::json(state.sessionAnswer(user, token));
    // The session still holds here, and the answer also carries the update keys. A key the update
    // info lacks is inserted as an empty QVariant.
    case SandboxTokenValidation::ForcedUpdate: {
        QVariantMap answer = state.sessionAnswer(user, token);
        for (const char* key : {"minSDKVersion", "updateMessage", "urlAppStoreIOS"})
            answer.insert(QString::fromLatin1(key), update.value(QString::fromLatin1(key)));
        return SandboxReply::json(answer);
    }
    // This is the same body that login gives for the update address below, so the client handles
    // both the same way.
    case SandboxTokenValidation::UpdateVersion: {
        const QVariantMap response{
            {QStringLiteral("code"), 426},
            {QStringLiteral("message"), update.value(QStringLiteral("updateMessage"))},
            {QStringLiteral("url"), update.value(QStringLiteral("urlAppStoreIOS"))}};
        return SandboxReply::json(
            QVariantMap{{QStringLiteral("error"), QStringLiteral("update_version")},
                        {QStringLiteral("response"), response}});
    }
    // This case breaks instead of returning, so it shares the failure after the switch. That
    // failure is also what any value not listed here gets.
    case SandboxTokenValidation::Refused:
        break;
    }
    return SandboxReply::failure(400, QStringLiteral("La sesión ya no es válida"),
                                 QStringLiteral("INVALID_TOKEN"));
}

// The merchants whose login the back end refuses, each with its reason, and one whose
// login asks for a newer application.
std::optional<SandboxReply> loginRefusal(SandboxState& state, const QString& email) {
    // Lowered so that the match ignores case, since every address in the table and below is
    // lowercase. The route trims the email before passing it.
    const QString address = email.toLower();
    const struct {
        const char* email;
        const char* error;
        const char* message; // none: the refusal has no "response"
    } refusals[] = {
        {"deshabilitado@cafeaurora.com", "unauthorized",
         "Tu usuario fue deshabilitado por el comercio"},
        {"bloqueado@cafeaurora.com", "blocked_user",
         "Tu usuario está bloqueado por intentos fallidos"},
        {"reactivar@cafeaurora.com", "invalid_activation_key",
         "Este dispositivo debe activarse de nuevo"},
        {"caido@cafeaurora.com", "server_down", nullptr},
    };
    // The first matching entry answers. Its body always has "error", and the address needs no
    // account in the state.
    for (const auto& refusal : refusals) {
        if (address != QLatin1String(refusal.email))
            continue;
        QVariantMap answer{{QStringLiteral("error"), QString::fromLatin1(refusal.error)}};
        // Only entries with a message nest a "response" with code 400. For example, caido@ gets
        // just {"error": "server_down"}.
        if (refusal.message)
            answer.insert(
                QStringLiteral("response"),
                QVariantMap{{QStringLiteral("code"), 400},
                            {QStringLiteral("message"), QString::fromUtf8(refusal.message)}});
        return SandboxReply::json(answer);
    }
    const QVariantMap update = state.updateInfo();
    // This address is refused with the 426 update body, and no token is issued.
    if (address == QLatin1String("actualizar@cafeaurora.com")) {
        const QVariantMap response{
            {QStringLiteral("code"), 426},
            {QStringLiteral("message"), update.value(QStringLiteral("updateMessage"))},
            {QStringLiteral("url"), update.value(QStringLiteral("urlAppStoreIOS"))}};
        return SandboxReply::json(
            QVariantMap{{QStringLiteral("error"), QStringLiteral("update_version")},
                        {QStringLiteral("response"), response}});
    }
    // This address logs in as user 17 rather than by email. The answer adds minSDKVersion and
    // updateMessage at the top, and nests urlAppStoreIOS under "response", unlike the ForcedUpdate
    // answer. If user 17 is missing, the login continues as an ordinary one by email.
    if (address == QLatin1String("nuevaversion@cafeaurora.com")) {
        SandboxUser* user = state.userById(17);
        if (!user)
            return std::nullopt;
        // The token is issued before the answer is built, so the answer carries a token that
        // userForToken accepts afterwards.
        QVariantMap answer = state.sessionAnswer(*user, state.issueToken(user->userId));
        answer.insert(QStringLiteral("minSDKVersion"),
                      update.value(QStringLiteral("minSDKVersion")));
        answer.insert(QStringLiteral("updateMessage"),
                      update.value(QStringLiteral("updateMessage")));
        answer.insert(QStringLiteral("response"),
                      QVariantMap{{QStringLiteral("urlAppStoreIOS"),
                                   update.value(QStringLiteral("urlAppStoreIOS"))}});
        return SandboxReply::json(answer);
    }
    // No scripted answer, so the route goes on with the normal password check.
    return std::nullopt;
}

} // namespace

// The API key is checked first. The scripted refusals come next, before any user lookup, so they
// work for addresses with no account.
SANDBOX_ROUTE("POST", "/developers/api/users/login.json") {
    if (auto refusal = state.checkApiKey(request))
        return *refusal;
    const QString email = request.field(QStringLiteral("email")).trimmed();
    if (auto refusal = loginRefusal(state, email))
        return *refusal;
    SandboxUser* user = state.userByEmail(email);
    // An unknown email and a wrong password give the same failure, so the reply does not show
    // which one it was.
    if (!user || !user->passwordIs(request.field(QStringLiteral("password"))))
        return SandboxReply::failure(400, QStringLiteral("Usuario o contraseña incorrectos"),
                                     QStringLiteral("inexistent_user"));
    // Every successful login issues a fresh token.
    const QString token = state.issueToken(user->userId);
    return SandboxReply::json(state.sessionAnswer(*user, token));
}

// A token that matches no user is answered as unauthorized before tokenValidationAnswer is
// reached, so that function can assume a user exists.
SANDBOX_ROUTE("POST", "/developers/api/users/isValidToken.json") {
    if (auto refusal = state.checkApiKey(request))
        return *refusal;
    const QString token = request.field(QStringLiteral("token"));
    SandboxUser* user = state.userForToken(token);
    if (!user)
        return SandboxReply::unauthorized();
    return tokenValidationAnswer(state, *user, token);
}

// The code below dereferences user, so it relies on checkSession having set it whenever it returns
// no refusal.
SANDBOX_ROUTE("POST", "/developers/api/users/checkPassword.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    if (!user->passwordIs(request.field(QStringLiteral("password"))))
        return SandboxReply::failure(400, QStringLiteral("La contraseña no es correcta"),
                                     QStringLiteral("INVALID_PASSWORD"));
    return SandboxReply::ok();
}

SANDBOX_ROUTE("POST", "/developers/api/users/resetPassword.json") {
    if (auto refusal = state.checkApiKey(request))
        return *refusal;
    SandboxUser* user = state.userByEmail(request.field(QStringLiteral("email")).trimmed());
    if (!user)
        return SandboxReply::failure(404, QStringLiteral("No hay una cuenta con ese correo"),
                                     QStringLiteral("UNKNOWN_EMAIL"));
    // An empty password, as the settings send it, asks for the instructions mail like none.
    if (!request.field(QStringLiteral("password")).isEmpty()) {
        // Only the API key is needed here, with no session and no old password: the new password
        // replaces the stored one at once.
        user->setPassword(request.field(QStringLiteral("password")));
        return SandboxReply::ok(
            {{QStringLiteral("message"), QStringLiteral("Contraseña actualizada")}});
    }
    return SandboxReply::ok(
        {{QStringLiteral("message"), QStringLiteral("Te enviamos un correo para restablecerla")}});
}

SANDBOX_ROUTE("POST", "/developers/api/users/setPin.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    const QString pin = request.field(QStringLiteral("pin"));
    // Static, so it is compiled only once. The anchors require the whole field to be four ASCII
    // digits: "0427" passes, while "427", "04271" and "04a7" are refused.
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(pin).hasMatch())
        return SandboxReply::failure(400, QStringLiteral("El PIN debe tener 4 dígitos"),
                                     QStringLiteral("INVALID_PIN"));
    // This replaces any earlier PIN without checking it.
    user->pin = pin;
    return SandboxReply::ok();
}

SANDBOX_ROUTE("POST", "/developers/api/users/checkPin.json") {
    SandboxUser* user = nullptr;
    if (auto refusal = state.checkSession(request, &user))
        return *refusal;
    // An empty stored PIN means none was set. It refuses every PIN, including an empty field that
    // would otherwise equal it.
    if (user->pin.isEmpty() || request.field(QStringLiteral("pin")) != user->pin)
        return SandboxReply::failure(400, QStringLiteral("El PIN no es correcto"),
                                     QStringLiteral("INVALID_PIN"));
    return SandboxReply::ok();
}
