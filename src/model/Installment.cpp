/*
 * Builds installment records from loosely typed dictionaries, and both builders return null when
 * the value is not a map. instanceFromDictionary reads a payment plan entry and accepts several
 * spellings for most fields; the first spelling found wins, and absent keys leave the field at its
 * default. instanceBankAccountFromDictionary reads only an identifier and a name. wholeNumber
 * turns any value into a bounded int for the installment number.
 */
#include "model/Installment.h"

#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"

#include <cmath>
#include <limits>

namespace {
// The whole number of a value, truncated and kept inside the 32-bit range.
int wholeNumber(const QVariant& value) {
    // Truncation goes toward zero, so 3.9 gives 3 and -2.7 gives -2; NaN and both infinities give
    // 0 rather than a bound.
    const double d = std::trunc(Values::doubleValue(value));
    if (!std::isfinite(d))
        return 0;
    // Values at or past the int limits clamp to them, so 3e9 gives 2147483647.
    if (d >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (d <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(d);
}
} // namespace

std::shared_ptr<Installment> Installment::instanceFromDictionary(const QVariant& value) {
    const auto record = Values::asMap(value);
    if (!record)
        return nullptr;
    const QVariantMap& d = *record;
    // has tests for the key, text reads it through SafeDictionary::safeObjectForKey, and raw takes
    // the stored QVariant as it is for numeric conversion.
    auto has = [&d](const char* key) { return SafeDictionary::hasKey(d, QLatin1String(key)); };
    auto text = [&d](const char* key) {
        return SafeDictionary::safeObjectForKey(d, QLatin1String(key));
    };
    auto raw = [&d](const char* key) { return d.value(QLatin1String(key)); };
    auto installment = std::make_shared<Installment>();

    // The lowercase spelling is checked first, so it wins when a record carries both.
    if (has("name"))
        installment->name_ = text("name");
    else if (has("Name"))
        installment->name_ = text("Name");
    if (has("amount"))
        installment->amount_ = Amount::initWithDouble(Values::doubleValue(raw("amount")));
    else if (has("Amount"))
        installment->amount_ = Amount::initWithDouble(Values::doubleValue(raw("Amount")));
    if (has("image"))
        installment->imageURL_ = QUrl(Values::describe(raw("image")));
    if (has("installment"))
        installment->number_ = wholeNumber(raw("installment"));
    else if (has("number"))
        installment->number_ = wholeNumber(raw("number"));
    // Identifier precedence is InstallmentId, then installmentId, then Id.
    if (has("InstallmentId"))
        installment->identifier_ = text("InstallmentId");
    else if (has("installmentId"))
        installment->identifier_ = text("installmentId");
    else if (has("Id"))
        installment->identifier_ = text("Id");
    // The key only switches promotion reading on; Promotion::fromDictionary is handed the whole
    // record.
    if (has("PromotionId"))
        installment->promotion_ = Promotion::fromDictionary(d);
    if (has("commission"))
        installment->commision_ = Values::doubleValue(raw("commission"));
    // These three fields are parsed leniently from their text form, unlike amount and commission,
    // which convert the raw variant.
    if (has("receivedAmount"))
        installment->receivedAmount_ =
            Amount::initWithDouble(Values::lenientDouble(text("receivedAmount")));
    if (has("financialRate"))
        installment->financialRate_ = Values::lenientDouble(text("financialRate"));
    if (has("total"))
        installment->total_ = Values::lenientDouble(text("total"));
    return installment;
}

std::shared_ptr<Installment> Installment::instanceBankAccountFromDictionary(const QVariant& value) {
    const auto record = Values::asMap(value);
    if (!record)
        return nullptr;
    auto installment = std::make_shared<Installment>();
    installment->identifier_ =
        SafeDictionary::safeObjectForKey(*record, QStringLiteral("installmentId"));
    // Falls back to the "number" key when installmentId yields empty text.
    if (installment->identifier_.isEmpty())
        installment->identifier_ =
            SafeDictionary::safeObjectForKey(*record, QStringLiteral("number"));
    installment->name_ = SafeDictionary::safeObjectForKey(*record, QStringLiteral("name"));
    return installment;
}
