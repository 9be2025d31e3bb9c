/*
 * Helpers that read loosely typed QVariantMap entries: a display name (shortName, or else name
 * with bank words removed), whether an entry's logo address is its own, plan keys ordered by their
 * number, numeric plan fields as floats, and fractions turned into whole percents.
 */
#include "payment/flow/InstitutionEntry.h"

#include "payment/flow/PickPaymentMethodController.h"
#include "platform/core/Values.h"

#include <algorithm>
#include <cmath>

namespace InstitutionEntry {

QString displayName(const QVariantMap& entry) {
    const QVariant shortName = entry.value(QStringLiteral("shortName"));
    // shortName wins only when it holds a non-empty QString; any other type falls through to name.
    if (shortName.typeId() == QMetaType::QString && !shortName.toString().isEmpty())
        return shortName.toString();
    QString name = Values::fieldText(entry.value(QStringLiteral("name")));
    // The words are removed case-insensitively wherever they occur, so "Banco Rio" becomes " Rio"
    // and then "Rio" after trimming.
    name.remove(QStringLiteral("BANCO"), Qt::CaseInsensitive);
    name.remove(QStringLiteral("BANK"), Qt::CaseInsensitive);
    return name.trimmed();
}

bool hasOwnLogo(const QVariantMap& entry) {
    const QVariant logo = entry.value(QStringLiteral("imageUrl_iOS"));
    // An entry with no logo field counts as having its own logo.
    if (!Values::isPresent(logo))
        return true;
    const QString address = Values::fieldText(logo);
    // An empty address, or the shared issuer image folder address, means no logo of its own.
    return !address.isEmpty() && address != PickPaymentMethodController::issuerImageFolderAddress();
}

QStringList sortedPlanKeys(const QVariantMap& plans) {
    QStringList keys = plans.keys();
    // Ordered by countOf, so "12","3","6" become "3","6","12"; the stable sort keeps map
    // (alphabetical) order among keys with equal counts.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const QString& a, const QString& b) { return countOf(a) < countOf(b); });
    return keys;
}

float fraction(const QVariant& plan, const char* key) {
    if (plan.typeId() != QMetaType::QVariantMap)
        return 0;
    const QVariant value = plan.toMap().value(QLatin1String(key));
    // A plan that is not a map, or a value that is neither a number nor a string, reads as 0.
    if (!Values::isNumber(value) && value.typeId() != QMetaType::QString)
        return 0;
    return float(Values::doubleValue(value));
}

int countOf(const QString& key) {
    return Values::lenientInt32(key);
}

int truncatedPercent(float fraction) {
    const float percent = fraction * 100.0f;
    // Truncation goes toward zero: 0.129 gives 12.9 and then 12; NaN or infinity gives 0.
    return std::isfinite(percent) ? int(std::trunc(percent)) : 0;
}

int roundedPercent(float fraction) {
    const float percent = fraction * 100.0f;
    // Halves round away from zero: 0.125 gives 12.5 and then 13.
    return std::isfinite(percent) ? int(std::lround(percent)) : 0;
}

} // namespace InstitutionEntry
