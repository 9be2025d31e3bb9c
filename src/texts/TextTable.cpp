/*
 * Parses the JSON text table into nested hashes of section, language code and key, converting each
 * JSON value into the QVariant kind the lookups expect. fromJson walks the three object levels in
 * order. table() then returns a pointer into the stored hashes for one section and language.
 */
#include "texts/TextTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QStringList>
#include <QVariantMap>

namespace {

QStringList texts(const QJsonArray& array) {
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue& item : array)
        list << item.toString();
    return list;
}

QVariant valueFromJson(const QJsonValue& json) {
    if (json.isString())
        return json.toString();
    if (json.isArray()) {
        const QJsonArray array = json.toArray();
        // Only the first item's kind is tested: four items starting with a number become a QRect,
        // with toInt giving 0 for an item that is not a number; [10, 20, 300, 44] gives x 10, y
        // 20, width 300, height 44.
        if (array.size() == 4 && array.first().isDouble())
            return QRect(array.at(0).toInt(), array.at(1).toInt(), array.at(2).toInt(),
                         array.at(3).toInt());
        return texts(array);
    }
    if (json.isObject()) {
        const QJsonObject object = json.toObject();
        return QVariantMap{{QStringLiteral("images"), texts(object.value("images").toArray())},
                           {QStringLiteral("texts"), texts(object.value("texts").toArray())}};
    }
    // Numbers, booleans and null become an invalid QVariant, which every typed getter rejects.
    return QVariant();
}

} // namespace

TextTable TextTable::fromJson(const QByteArray& json) {
    TextTable result;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse failure, or a top level that is not an object, leaves sections_ empty, so isEmpty
    // reports the failure.
    if (!document.isObject()) {
        result.error_ = error.error != QJsonParseError::NoError ? error.errorString()
                                                                : QStringLiteral("not an object");
        return result;
    }
    const QJsonObject sections = document.object();
    for (auto s = sections.begin(); s != sections.end(); ++s) {
        // operator[] creates the section even when its value is not an object; such a section then
        // exists with no language tables.
        auto& section = result.sections_[s.key()];
        const QJsonObject languages = s.value().toObject();
        for (auto l = languages.begin(); l != languages.end(); ++l) {
            auto& table = section[l.key()];
            const QJsonObject keys = l.value().toObject();
            table.reserve(keys.size());
            for (auto k = keys.begin(); k != keys.end(); ++k)
                table.insert(k.key(), valueFromJson(k.value()));
        }
    }
    return result;
}

const QHash<QString, QVariant>* TextTable::table(const QString& section,
                                                 const QString& language) const {
    const auto s = sections_.constFind(section);
    if (s == sections_.constEnd())
        return nullptr;
    const auto l = s->constFind(language);
    // The pointer refers into sections_ and stays valid while this table is neither changed nor
    // destroyed.
    return l == s->constEnd() ? nullptr : &*l;
}
