#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// A number field as the back end reads it: a finite JSON number, or a text of digits with an
// optional leading '-' and an optional '.' followed by digits, as C's printf writes numbers
// ("15", "0.000000", "-180.000000"). Anything else is no number: "0,000000", "21,0000", "nan",
// "1e3", " 5", "", a boolean, null, a value beyond the finite doubles.
namespace SandboxNumber {
std::optional<double> read(const QVariant& value);
} // namespace SandboxNumber

// A number field of a request that is there but holds no number.
struct SandboxMalformedNumber {
    QString field; // where it is, as "saleInformationJson.items[0].taxes[1].amount"
    QString value; // what it holds
};

// A file part of a multipart body.
struct SandboxFile {
    QString field;
    QString fileName;
    QString contentType;
    QByteArray content;
};

// One request as the sandbox received it. Everything keeps the order it arrived in.
struct SandboxRequest {
    QString method;
    QString path;                                 // URL path, percent-decoded
    QList<QPair<QString, QString>> query;         // decoded query items
    QList<QPair<QByteArray, QByteArray>> headers; // names as sent
    QList<QPair<QString, QString>> fields;        // multipart text parts or url-encoded pairs
    QList<SandboxFile> files;                     // multipart parts with a file name
    QByteArray body;                              // raw body, after any chunked decoding
    QVariant json;                                // parsed body when it is JSON, else null
    QDateTime arrivedAt;                          // UTC

    bool isValid() const { return !method.isEmpty(); }

    // First header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QList<QByteArray> headerNames() const;

    // First form field of that name; empty when absent.
    QString field(const QString& name) const;
    bool hasField(const QString& name) const;
    QStringList fieldNames() const;
    const SandboxFile* file(const QString& field) const;

    QString queryItem(const QString& name) const;
    bool hasQueryItem(const QString& name) const;

    // A form field, else the query item of that name.
    QString param(const QString& name) const;
    // A form field, else a query item, else a member of a JSON body; invalid when absent.
    QVariant value(const QString& name) const;

    // The field `name` (as value() finds it) read as a number; none when absent or no number.
    std::optional<double> number(const QString& name) const;
    // The first of the number fields at `paths` that is there but holds no number. A path names
    // a field (as value() finds it), then members inside it after each '.'; a text met on the
    // way is read as JSON and a list stands for each of its elements
    // ("saleInformationJson.items.taxes.amount"). What is absent is skipped.
    std::optional<SandboxMalformedNumber> malformedNumber(const QStringList& paths) const;

    // The body as a JSON object (empty when the body is not one).
    QVariantMap jsonObject() const { return json.toMap(); }
};

namespace SandboxBodyParser {

// The parameter `name` of a header value such as `multipart/form-data; boundary=xyz`.
QByteArray headerParameter(const QByteArray& headerValue, const QByteArray& name);

// Splits a multipart body. Tolerates parts without content and headers without a blank after
// the colon. Answers false when no delimiter line is found.
bool parseMultipart(const QByteArray& body, const QByteArray& boundary,
                    QList<QPair<QString, QString>>& fields, QList<SandboxFile>& files);

// a=1&b=two+words, percent-decoded, '+' as a space.
QList<QPair<QString, QString>> parseUrlEncoded(const QByteArray& text);

// Fills fields, files and json from the body according to the content type.
void parseBody(SandboxRequest& request);

} // namespace SandboxBodyParser
