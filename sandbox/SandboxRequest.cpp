/*
 * Reads the parts of a received request that the routes ask for, and turns a raw body into form
 * fields, files and JSON. Header, field, file and query lookups scan their lists in arrival order
 * and return the first match. value() checks form fields first, then query items, then members of
 * a JSON object body, and number() and malformedNumber() build on it. parseBody runs once the
 * whole body is in hand: it chooses multipart or URL-encoded parsing from the Content-Type and may
 * then also read the body as JSON. SandboxNumber::read holds the one rule for what counts as a
 * number.
 */
#include "sandbox/SandboxRequest.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace SandboxNumber {

std::optional<double> read(const QVariant& value) {
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = value.toDouble();
        break;
    case QMetaType::QString: {
        // Built once and shared by every call. It needs digits on both sides of a '.', so ".5" and
        // "5." are refused as well.
        static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        const QString text = value.toString();
        if (!decimal.match(text).hasMatch())
            return std::nullopt;
        number = text.toDouble();
        break;
    }
    default:
        return std::nullopt;
    }
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

} // namespace SandboxNumber

namespace {

// How a value reads in a refusal.
QString shown(const QVariant& value) {
    // Null and booleans are written out as words. Values that do not convert to text, such as a
    // list or a map, are written as compact JSON.
    if (value.typeId() == QMetaType::Nullptr)
        return QStringLiteral("null");
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

// Walks `members` down from `value` (at `where`), as SandboxRequest::malformedNumber says.
std::optional<SandboxMalformedNumber> malformedAt(QVariant value, QStringList members,
                                                  const QString& where) {
    // A list at any depth stands for each of its elements: each is walked with the same remaining
    // members, and its index is added to the place, e.g. "items[1]". The first malformed element
    // wins.
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            if (auto found =
                    malformedAt(list.at(i), members, QStringLiteral("%1[%2]").arg(where).arg(i)))
                return found;
        return std::nullopt;
    }
    // Only once every member has been walked must the value itself be a number. A missing member
    // never gets here, because it returns nothing further down.
    if (members.isEmpty()) {
        if (!SandboxNumber::read(value))
            return SandboxMalformedNumber{where, shown(value)};
        return std::nullopt;
    }
    // A text met before the last member is parsed as JSON. If it does not parse, the members below
    // it count as absent rather than malformed. If it parses to a list, it is walked again so that
    // each element is checked.
    if (value.typeId() == QMetaType::QString) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt; // no JSON: none of its members is there
        value = doc.toVariant();
        if (value.typeId() == QMetaType::QVariantList)
            return malformedAt(value, members, where);
    }
    // toMap of a scalar is an empty map, so a scalar that still has members to walk counts as
    // absent.
    const QVariantMap map = value.toMap();
    const QString member = members.takeFirst();
    if (!map.contains(member))
        return std::nullopt;
    return malformedAt(map.value(member), members, where + QLatin1Char('.') + member);
}

} // namespace

// The first header of that name wins and later duplicates are ignored. An empty result cannot tell
// absent from empty; hasHeader can.
QByteArray SandboxRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool SandboxRequest::hasHeader(const QByteArray& name) const {
    for (const auto& entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<QByteArray> SandboxRequest::headerNames() const {
    QList<QByteArray> names;
    for (const auto& entry : headers)
        names << entry.first;
    return names;
}

// Names compare exactly and case-sensitively, unlike headers.
QString SandboxRequest::field(const QString& name) const {
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return {};
}

bool SandboxRequest::hasField(const QString& name) const {
    for (const auto& entry : fields)
        if (entry.first == name)
            return true;
    return false;
}

QStringList SandboxRequest::fieldNames() const {
    QStringList names;
    for (const auto& entry : fields)
        names << entry.first;
    return names;
}

// The pointer points into `files` and lasts only as long as that list is left unchanged.
const SandboxFile* SandboxRequest::file(const QString& field) const {
    for (const SandboxFile& part : files)
        if (part.field == field)
            return &part;
    return nullptr;
}

QString SandboxRequest::queryItem(const QString& name) const {
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return {};
}

bool SandboxRequest::hasQueryItem(const QString& name) const {
    for (const auto& entry : query)
        if (entry.first == name)
            return true;
    return false;
}

// A field that is present wins even when its value is empty, and then the query is never
// consulted.
QString SandboxRequest::param(const QString& name) const {
    return hasField(name) ? field(name) : queryItem(name);
}

// Fields and query items come back as text, so number() applies the text rule to them; only JSON
// members can arrive as real numbers.
QVariant SandboxRequest::value(const QString& name) const {
    if (hasField(name))
        return field(name);
    if (hasQueryItem(name))
        return queryItem(name);
    const QVariantMap members = jsonObject();
    return members.contains(name) ? members.value(name) : QVariant();
}

std::optional<double> SandboxRequest::number(const QString& name) const {
    return SandboxNumber::read(value(name));
}

// Paths are tried in order and the first malformed value is returned. The first segment is looked
// up through value(); if it is absent, the whole path is skipped. For example, with
// "saleInformationJson.items.taxes.amount", the field's JSON text is parsed and each element of
// items is checked.
std::optional<SandboxMalformedNumber>
SandboxRequest::malformedNumber(const QStringList& paths) const {
    for (const QString& path : paths) {
        QStringList members = path.split(QLatin1Char('.'));
        const QString name = members.takeFirst();
        const QVariant found = value(name);
        if (!found.isValid())
            continue;
        if (auto malformed = malformedAt(found, members, name))
            return malformed;
    }
    return std::nullopt;
}

namespace SandboxBodyParser {

namespace {

// Trims, then removes one pair of surrounding double quotes. A lone '"' stays as it is.
QByteArray unquote(QByteArray value) {
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

// The delimiter lines of a multipart body: "--boundary" at the start of the body or of a line.
QList<qsizetype> delimiterPositions(const QByteArray& body, const QByteArray& delimiter) {
    // A delimiter counts only at the start of the body or right after a line break, so the
    // boundary text found mid-line inside a part's content is not taken for one. The closing
    // "--boundary--" is included as well.
    QList<qsizetype> positions;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = body.indexOf(delimiter, from);
        if (at < 0)
            break;
        if (at == 0 || (at >= 2 && body[at - 2] == '\r' && body[at - 1] == '\n') ||
            (at >= 1 && body[at - 1] == '\n'))
            positions << at;
        from = at + delimiter.size();
    }
    return positions;
}

} // namespace

// The first piece (the media type) is skipped, and parameter names compare case-insensitively. For
// example, `multipart/form-data; boundary="xyz"` with name boundary gives xyz.
QByteArray headerParameter(const QByteArray& headerValue, const QByteArray& name) {
    const QList<QByteArray> pieces = headerValue.split(';');
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces[i].trimmed();
        const qsizetype eq = piece.indexOf('=');
        if (eq > 0 && piece.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return unquote(piece.mid(eq + 1));
    }
    return {};
}

// Each part runs from the line after one delimiter to the line break before the next. The last
// delimiter only ends the part before it. A delimiter followed by "--" ends the parsing, so
// anything after it is ignored.
bool parseMultipart(const QByteArray& body, const QByteArray& boundary,
                    QList<QPair<QString, QString>>& fields, QList<SandboxFile>& files) {
    if (boundary.isEmpty())
        return false;
    const QByteArray delimiter = "--" + boundary;
    const QList<qsizetype> positions = delimiterPositions(body, delimiter);
    if (positions.isEmpty())
        return false;
    for (qsizetype i = 0; i + 1 < positions.size(); ++i) {
        qsizetype start = positions[i] + delimiter.size();
        if (body.mid(start, 2) == "--")
            break; // closing delimiter
        // Skip to the end of the delimiter line.
        const qsizetype lineEnd = body.indexOf('\n', start);
        // A delimiter line with no line break before the next delimiter holds no part and is
        // skipped.
        if (lineEnd < 0 || lineEnd >= positions[i + 1])
            continue;
        start = lineEnd + 1;
        qsizetype end = positions[i + 1];
        // The line break that comes before a delimiter belongs to the delimiter, not to the part's
        // content.
        if (end >= 2 && body[end - 2] == '\r' && body[end - 1] == '\n')
            end -= 2;
        else if (end >= 1 && body[end - 1] == '\n')
            end -= 1;
        const QByteArray part = end > start ? body.mid(start, end - start) : QByteArray();

        // Headers end at the first blank line; a part cut right after its headers has none.
        QByteArray headerBlock = part;
        QByteArray content;
        // A CRLF blank line is looked for first, and a bare LF one only if there is none.
        qsizetype split = part.indexOf("\r\n\r\n");
        qsizetype skip = 4;
        if (split < 0) {
            split = part.indexOf("\n\n");
            skip = 2;
        }
        if (split >= 0) {
            headerBlock = part.left(split);
            content = part.mid(split + skip);
        }

        QByteArray disposition;
        QByteArray contentType;
        // The lines are split on '\n' and trimmed, which also removes a trailing '\r'.
        for (const QByteArray& rawLine : headerBlock.split('\n')) {
            const QByteArray line = rawLine.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0)
                disposition = value;
            else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                contentType = value;
        }
        const QString name = QString::fromUtf8(headerParameter(disposition, "name"));
        // headerParameter skips the first piece ("form-data"); a filename may be empty but present.
        bool hasFileName = false;
        QByteArray fileName;
        // The disposition is scanned here itself, because headerParameter gives the same empty
        // result for `filename=""` as for no filename at all. If the filename appears more than
        // once, the last one wins.
        for (const QByteArray& piece : disposition.split(';')) {
            const QByteArray trimmed = piece.trimmed();
            if (trimmed.startsWith("filename=") || trimmed.startsWith("filename =")) {
                hasFileName = true;
                fileName = unquote(trimmed.mid(trimmed.indexOf('=') + 1));
            }
        }
        // The presence of a filename, even an empty one, decides whether the part becomes a file
        // or a text field.
        if (hasFileName)
            files << SandboxFile{name, QString::fromUtf8(fileName), QString::fromUtf8(contentType),
                                 content};
        else
            fields << qMakePair(name, QString::fromUtf8(content));
    }
    // Any delimiter found counts as a successful parse, even when it yields no parts.
    return true;
}

// '+' is turned into a space before percent-decoding, so "b=two+words" gives "two words" while
// "%2B" stays a literal '+'. Empty pieces such as the one in "a=1&&b=2" are skipped, and a piece
// without '=' gets an empty value.
QList<QPair<QString, QString>> parseUrlEncoded(const QByteArray& text) {
    QList<QPair<QString, QString>> pairs;
    auto decode = [](QByteArray value) {
        value.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    };
    for (const QByteArray& piece : text.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0)
            pairs << qMakePair(decode(piece), QString());
        else
            pairs << qMakePair(decode(piece.left(eq)), decode(piece.mid(eq + 1)));
    }
    return pairs;
}

void parseBody(SandboxRequest& request) {
    const QByteArray contentType = request.header("Content-Type");
    // The media type is taken lowercased and without its parameters, so "Multipart/Form-Data;
    // boundary=x" reads as "multipart/form-data".
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    bool parsed = false;
    if (mediaType.startsWith("multipart/"))
        parsed = parseMultipart(request.body, headerParameter(contentType, "boundary"),
                                request.fields, request.files);
    else if (mediaType == "application/x-www-form-urlencoded") {
        request.fields = parseUrlEncoded(request.body);
        parsed = true;
    }
    // JSON is read whatever the announced type: some clients send a JSON body under a
    // multipart content type.
    const QByteArray trimmed = request.body.trimmed();
    // JSON is tried when no form parsing happened, when the type mentions json, or when the body
    // starts like JSON. If the parse fails, json keeps its default and any fields from a form
    // parse stay as they are.
    if (!parsed || mediaType.contains("json") ||
        (trimmed.startsWith('{') || trimmed.startsWith('['))) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
        if (error.error == QJsonParseError::NoError && !doc.isNull())
            request.json = doc.toVariant();
    }
}

} // namespace SandboxBodyParser
