#pragma once

// A compact way for route files to register endpoints that share one shape: check the caller,
// check the fields the endpoint cannot do without and those that must hold numbers, then answer.

#include "sandbox/SandboxRoutes.h"

#include <QStringList>
#include <functional>

namespace EndpointRoutes {

enum class Caller {
    Session, // API key and a valid session token (and, when sent, its user id)
    ApiKey,  // API key only (sign-ups)
};

using Answer = std::function<SandboxReply(const SandboxRequest&, SandboxState&, SandboxUser*)>;

// A refusal for a missing field: response code 400, error "MISSING_FIELD".
inline SandboxReply missingField(const QString& name) {
    return SandboxReply::failure(400, QStringLiteral("Falta el dato \"%1\"").arg(name),
                                 QStringLiteral("MISSING_FIELD"));
}

// A refusal for a field that holds no number as the back end reads one: response code 400,
// error "INVALID_NUMBER".
inline SandboxReply notANumber(const SandboxMalformedNumber& malformed) {
    return SandboxReply::failure(400,
                                 QStringLiteral("El dato \"%1\" no es un número: \"%2\"")
                                     .arg(malformed.field, malformed.value),
                                 QStringLiteral("INVALID_NUMBER"));
}

// A refusal for an amount the sandbox does not take: 0 or less, not whole cents, or beyond what
// it keeps exactly. Response code 400, error "INVALID_AMOUNT".
inline SandboxReply notAnAmount(const QString& field, const QVariant& value) {
    return SandboxReply::failure(
        400,
        QStringLiteral("El dato \"%1\" no es un monto válido: \"%2\" (en centavos enteros, "
                       "mayor que 0 y hasta %3)")
            .arg(field, value.toString(),
                 QString::number(SandboxMoney::amount(SandboxMoney::kLargestCents), 'f', 2)),
        QStringLiteral("INVALID_AMOUNT"));
}

// Registers method and endpoint ("/developers/api" is put in front). Each required name must be
// a form field, a query item or a member of a JSON body; an empty text counts as present. Each
// of `numbers` that is there must hold a number (paths as SandboxRequest::malformedNumber reads
// them), and each of `amounts` (fields as SandboxRequest::value finds them) an amount the
// sandbox takes (SandboxMoney::takenCents).
inline void add(const char* method, const char* endpoint, Caller caller, QStringList required,
                Answer answer, QStringList numbers = {}, QStringList amounts = {}) {
    for (const QString& amount : amounts)
        if (!numbers.contains(amount))
            numbers << amount;
    SandboxRoutes::add(
        QString::fromUtf8(method), SandboxRoutes::apiPath(QString::fromUtf8(endpoint)),
        [caller, required, answer, numbers, amounts](const SandboxRequest& request,
                                                     SandboxState& state) {
            SandboxUser* user = nullptr;
            if (caller == Caller::Session) {
                if (auto refusal = state.checkSession(request, &user))
                    return *refusal;
            } else if (auto refusal = state.checkApiKey(request)) {
                return *refusal;
            }
            const QVariantMap json = request.jsonObject();
            for (const QString& name : required)
                if (!request.hasField(name) && !request.hasQueryItem(name) && !json.contains(name))
                    return missingField(name);
            if (auto malformed = request.malformedNumber(numbers))
                return notANumber(*malformed);
            for (const QString& name : amounts) {
                const QVariant value = request.value(name);
                if (value.isValid() && !SandboxMoney::takenCents(value))
                    return notAnAmount(name, value);
            }
            return answer(request, state, user);
        });
}

// An answer that is always the same successful envelope.
inline Answer okWith(const QVariantMap& payload) {
    return [payload](const SandboxRequest&, SandboxState&, SandboxUser*) {
        return SandboxReply::ok(payload);
    };
}

} // namespace EndpointRoutes
