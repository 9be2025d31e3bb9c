/*
 * Serves the SDK's localised values from a JSON text table that readTexts loads from the resource
 * bundle and texts() keeps for the life of the process. Every lookup goes through valueForFile,
 * which first checks the key in the Spanish table and only then reads the table of the language
 * the installed source reports. The typed getters keep the value only when its QVariant type
 * matches. A failed read leaves an empty table, so each later lookup logs its key as missing.
 */
#include "texts/Language.h"

#include "platform/core/Logging.h"
#include "platform/core/VersionDispatch.h"
#include "texts/TextTable.h"

#include <QFile>
#include <QVariantMap>

namespace {

const QString kSpanish = QStringLiteral("es");

// Each failure path logs why and returns an empty TextTable; texts() caches whatever comes back,
// so a failed read is not retried.
TextTable readTexts() {
    const QString path = Language::tableResourcePath();
    if (path.isEmpty()) {
        Logging::warning(tarvelloUi,
                         QStringLiteral("Text table not read: the resource bundle is missing"));
        return TextTable();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Logging::warning(tarvelloUi, QStringLiteral("Text table cannot be read: %1").arg(path));
        return TextTable();
    }
    TextTable table = TextTable::fromJson(file.readAll());
    // Also true for a document that parsed but held no sections, and then errorString is empty.
    if (table.isEmpty())
        Logging::warning(tarvelloUi,
                         QStringLiteral("Text table is not valid: %1").arg(table.errorString()));
    return table;
}

// Built once, on first use; the static's guard makes other threads wait for the build.
const TextTable& texts() {
    static const TextTable table = readTexts();
    return table;
}

// An empty std::function here means no source has been set, and applicationLanguage then answers
// "es".
std::function<QString()>& languageSource() {
    static std::function<QString()> source;
    return source;
}

} // namespace

QString Language::tableResourcePath() {
    const std::optional<QString> bundle = VersionDispatch::currentBundle();
    return bundle ? *bundle + QStringLiteral("/texts/Language.json") : QString("");
}

void Language::initialize() {
    texts();
}

QString Language::applicationLanguage() {
    const std::function<QString()>& source = languageSource();
    // The source is asked again on every call, so a language change shows at the next lookup
    // without rebuilding the table.
    return source ? source() : kSpanish;
}

void Language::setApplicationLanguageSource(std::function<QString()> source) {
    languageSource() = std::move(source);
}

QVariant Language::valueForFile(const QString& file, const QString& object) {
    // Example: with the language "en", a key present under "es" but absent under "en" passes the
    // first check, then value() on the English hash gives an invalid QVariant; a section with no
    // "en" table gives the same.
    const TextTable& table = texts();
    const QHash<QString, QVariant>* spanish = table.table(file, kSpanish);
    if (spanish == nullptr || !spanish->contains(object)) {
        Logging::info(tarvelloUi, QStringLiteral("%1 - %2 text data missing").arg(file, object));
        return QString(QLatin1String(""));
    }
    const QHash<QString, QVariant>* current = table.table(file, applicationLanguage());
    if (current == nullptr)
        return QVariant();
    return current->value(object);
}

QString Language::textForFile(const QString& file, const QString& object) {
    const QVariant value = valueForFile(file, object);
    // Anything but a QString, including the invalid QVariant of a missing translation, gives a
    // null QString.
    if (value.typeId() != QMetaType::QString)
        return QString();
    return value.toString();
}

std::optional<QStringList> Language::listForFile(const QString& file, const QString& object) {
    const QVariant value = valueForFile(file, object);
    if (value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    return value.toStringList();
}

std::optional<QRect> Language::rectForFile(const QString& file, const QString& object) {
    const QVariant value = valueForFile(file, object);
    if (value.typeId() != QMetaType::QRect)
        return std::nullopt;
    return value.toRect();
}

std::optional<HelpRecord> Language::helpForFile(const QString& file, const QString& object) {
    const QVariant value = valueForFile(file, object);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // A missing or non-list "images" or "texts" entry becomes an empty list, so the two lists may
    // differ in length.
    const QVariantMap record = value.toMap();
    return HelpRecord{record.value(QStringLiteral("images")).toStringList(),
                      record.value(QStringLiteral("texts")).toStringList()};
}
