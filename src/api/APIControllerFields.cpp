// Field-building helpers shared by the endpoint operations.
#include "api/APIControllerFields.h"

#include "model/values/DecimalNumber.h"
#include "platform/core/Values.h"

namespace EndpointFields {

QVariantMap userFields(const QString& userId, const QString& token, const QVariantMap& more) {
    QVariantMap fields{{QStringLiteral("userId"), userId}, {QStringLiteral("token"), token}};
    // Keys in more replace userId and token if they collide, since QMap::insert of a whole map
    // overwrites the values of common keys.
    fields.insert(more);
    return fields;
}

QString flag(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString integer(int value) {
    return QString::number(value);
}

QString money(double value) {
    return DecimalNumber::centsText(value);
}

QString sixDecimals(double value) {
    // "%lf" with no precision prints six decimals, so 1.5 gives "1.500000".
    return Values::printfDouble("%lf", value);
}

QString fourDecimals(double value) {
    return Values::printfDouble("%.4lf", value);
}

QString twoDecimals(double value) {
    return Values::printfDouble("%.2lf", value);
}

QString trimmedSpaces(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    // Two indices close in from both ends: "  a b\t " gives "a b\t". An all-space text stops with
    // start == end and yields an empty string.
    while (start < end && text[start] == u' ')
        ++start;
    while (end > start && text[end - 1] == u' ')
        --end;
    return text.mid(start, end - start);
}

QString binOf(const QString& number) {
    return number.left(6);
}

} // namespace EndpointFields
