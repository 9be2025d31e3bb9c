#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// JSON values with the meaning the back end and the stored data give them: JSON null is
// QVariant::fromValue(nullptr), distinct from a missing value (an invalid QVariant).
namespace Values {

QVariant jsonNull();
bool isJsonNull(const QVariant& value);
// True for a value that is there: neither missing (an invalid QVariant) nor JSON null.
bool isPresent(const QVariant& value);
// True for numbers and booleans (a JSON true is a number).
bool isNumber(const QVariant& value);
// True for numbers only: unlike isNumber, a JSON true or false is not one.
bool isPlainNumber(const QVariant& value);
// True for texts, numbers and booleans.
bool isScalar(const QVariant& value);

// The text a value holds; nothing for any other kind (a number is not a text).
std::optional<QString> asText(const QVariant& value);
// The map a value holds; nothing for any other kind, JSON null or a missing value.
std::optional<QVariantMap> asMap(const QVariant& value);
// True when the value is there and its QVariant text is not empty: a non-empty text, a number
// or a boolean.
bool hasText(const QVariant& value);

// QVariant's own text of a value (a JSON true is "true", 2.5 is "2.5"); a missing value or JSON
// null reads as the null text.
QString toText(const QVariant& value);
// A list or object as compact JSON text.
QString compactJson(const QVariant& value);

// The "%@" text of a value: JSON null renders "<null>", booleans "1"/"0", whole numbers without
// decimals, other numbers in their shortest round-trip form, maps and lists as a multi-line
// description. An invalid value renders "(null)".
QString describe(const QVariant& value);
// The "%@" text of a field; a missing field or JSON null reads as the empty text.
QString fieldText(const QVariant& value);
// The "%@" text of a text, number or boolean; any other value reads as the empty text.
QString scalarText(const QVariant& value);

// Lenient readings of a text: leading blanks, an optional sign, then the leading digits;
// "12abc" is 12, "abc" is 0. Integers saturate at the 64-bit limits.
qint64 lenientInteger(const QString& text);
int lenientInt32(const QString& text);
double lenientDouble(const QString& text);
// True on a leading "Y", "y", "T", "t" or a digit 1-9 (after blanks, a sign and leading zeros).
bool lenientBool(const QString& text);
// A text of ASCII digits only, as a 64-bit number: "5000000000" is 5000000000; "", "-1",
// " 12", "12a", "032\nx" and "9223372036854775808" (too large) give nothing.
std::optional<qint64> digitsValue(const QString& text);

// Number or text to a number with the rules above; any other value gives 0.
qint64 integerValue(const QVariant& value);
double doubleValue(const QVariant& value);
bool boolValue(const QVariant& value);
// A text read with lenientInt32; a number truncated and cut to 32 bits as a C cast does
// (5000000000 gives 705032704); any other value gives 0.
int int32Value(const QVariant& value);

// Shortest decimal text of a double that reads back to the same double ("0.1", "2.675").
QString shortestDouble(double value);

// The text C's printf gives for one double with a "%f" style format ("%.2lf", "%.0f%%") in the
// C locale, with a point whatever the process's locale: an exact half rounds to even ("%.0f" of
// 10.5 is "10", of 11.5 "12"), where QString::asprintf rounds it up.
QString printfDouble(const char* format, double value);

} // namespace Values
