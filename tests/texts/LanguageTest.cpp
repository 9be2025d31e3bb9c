/*
 * Compares the language table in the resource bundle with data/quoted_texts.json, kept beside this
 * source. It checks the sections and keys of each language, the quoted texts, lists, rectangles
 * and help records, and how Language lookups follow the application language. stored() and
 * expected() each parse their file once into function statics that every test shares.
 * LanguageScope switches AccountSettings' language for a block. ConsoleCapture collects log lines
 * so a test can require exactly one line from a lookup, or none.
 */
#include "texts/Language.h"
#include "session/AccountSettings.h"
#include "support/Printers.h"
#include "texts/TextTable.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Switches the application language for the scope; Spanish again afterwards.
class LanguageScope {
public:
    explicit LanguageScope(const QString& code) {
        AccountSettings::instance().setAppLanguage(code);
    }
    // Writes "es" rather than the language in force before, so a scope ending inside another scope
    // leaves Spanish, not the outer language.
    ~LanguageScope() { AccountSettings::instance().setAppLanguage(QStringLiteral("es")); }
};

// Collects the console lines written while it lives.
class ConsoleCapture {
public:
    // The collected list is a function static shared by every capture; clearing it first keeps
    // lines of an earlier capture out of this one.
    ConsoleCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& line) { lines() << line; });
    }
    // Puts back whatever handler was installed before this capture.
    ~ConsoleCapture() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }

private:
    QtMessageHandler previous_;
};

// An unreadable file fails the test but the read goes on: empty bytes parse to a null document
// whose object() is empty.
QJsonObject readJson(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The texts that must appear word for word, and the keys of every table.
const QJsonObject& expected() {
    // The folder comes from __FILE__, the source's path when compiled, so the data file is read
    // from the source tree, not the build folder.
    static const QJsonObject data =
        readJson(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/data/quoted_texts.json");
    return data;
}

// The table as stored in the resource bundle.
const QJsonObject& stored() {
    // Built by the lambda on the first call from any test, then reused for the rest of the run.
    static const QJsonObject data = [] {
        Language::initialize();
        return readJson(Language::tableResourcePath());
    }();
    return data;
}

// Non-string items give empty strings, and a value that is not an array gives an empty list.
QStringList stringList(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list << item.toString();
    return list;
}

QSet<QString> keySet(const QJsonObject& object) {
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

// For a failure message, e.g. "Pin / en / cvv".
std::string where(const QString& section, const QString& language, const QString& key) {
    return (section + " / " + language + " / " + key).toStdString();
}

// A stored value as a line of a failure message, line breaks spelt out.
QString shown(const QJsonValue& value) {
    // The value is wrapped in a one-element array because QJsonDocument serializes only arrays and
    // objects. The brackets are then cut off, so a string shows with its quotes and a line break
    // as \n.
    if (value.isUndefined())
        return QStringLiteral("(no value)");
    QString text =
        QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return text.mid(1, text.size() - 2);
}

// Sections without the language add 0. Example: {A: {es: [k1, k2]}, B: {en: [k3]}} gives 2 for
// "es" and 1 for "en".
int countOf(const QJsonObject& sections, const QString& language) {
    int count = 0;
    for (const QJsonValue& section : sections)
        count += section.toObject().value(language).toArray().size();
    return count;
}

} // namespace

TEST(LanguageTable, HasTheSectionsAndKeysOfEveryLanguage) {
    const QJsonObject table = stored();
    const QJsonObject keys = expected().value("keys").toObject();
    // ASSERT, because every later check walks the sections one by one.
    ASSERT_EQ(table.size(), 92);
    EXPECT_EQ(keySet(table), keySet(keys));

    int spanish = 0, english = 0;
    QSet<QString> withoutEnglish, emptyTables;
    // Spanish is required in each section; sections without English are collected and must be
    // exactly the four named below.
    for (auto s = table.begin(); s != table.end(); ++s) {
        const QJsonObject section = s.value().toObject();
        ASSERT_TRUE(section.contains("es")) << s.key().toStdString();
        if (!section.contains("en"))
            withoutEnglish << s.key();
        for (const QString language : {"es", "en"}) {
            if (!section.contains(language))
                continue;
            const QJsonObject entries = section.value(language).toObject();
            (language == "es" ? spanish : english) += entries.size();
            if (entries.isEmpty())
                emptyTables << s.key() + "/" + language;
            // The keys the data file lists for this section and language. An absent listing gives
            // the empty set, which matches only an empty table.
            const QStringList listed = stringList(keys.value(s.key()).toObject().value(language));
            EXPECT_EQ(keySet(entries), QSet<QString>(listed.begin(), listed.end()))
                << where(s.key(), language, "*");
        }
    }
    // The listed keys, and those the screens quote that the listing lacks.
    const QJsonObject added = expected().value("addedKeys").toObject();
    // The listed totals, 1274 Spanish and 1175 English entries, plus the keys addedKeys holds for
    // each language.
    EXPECT_EQ(spanish, 1274 + countOf(added, "es"));
    EXPECT_EQ(english, 1175 + countOf(added, "en"));
    EXPECT_EQ(withoutEnglish, (QSet<QString>{"PickPaymentMethodSimple", "ConfirmAccountScreen",
                                             "BankInfo", "TipPopup"}));
    // An empty table is still present as an object; exactly these three are expected.
    EXPECT_EQ(emptyTables, (QSet<QString>{"ItemTaxes/es", "ItemTaxes/en", "readerDemo/en"}));
}

// Every text the design quotes, compared with the table; one failure lists every difference.
TEST(LanguageTable, HoldsEveryGivenTextWordForWord) {
    // An empty quoted set would let the test pass having compared nothing.
    const QJsonObject texts = expected().value("texts").toObject();
    ASSERT_FALSE(texts.isEmpty());
    QStringList differences;
    int compared = 0;
    // Records a difference instead of failing at once, so a single run reports them all. how tags
    // the kind: "" for the stored value, then " (lookup)", " (as es)" or " (one of)".
    auto differ = [&](const QString& section, const QString& key, const QString& language,
                      const QJsonValue& want, const QJsonValue& found, const char* how) {
        differences << QString("(\"%1\", \"%2\") %3%4: expected %5, found %6")
                           .arg(section, key, language, how, shown(want), shown(found));
    };
    for (auto s = texts.begin(); s != texts.end(); ++s) {
        const QJsonObject section = stored().value(s.key()).toObject();
        for (const QString language : {"es", "en"}) {
            // Sets the language so that the lookup further down reads the table being compared.
            LanguageScope scope(language);
            const QJsonObject entries = s.value().toObject().value(language).toObject();
            const QJsonObject table = section.value(language).toObject();
            for (auto k = entries.begin(); k != entries.end(); ++k) {
                ++compared;
                // QJsonValue equality needs both kind and value to match, so a number stored for a
                // quoted string differs. An absent key is Undefined and shows as "(no value)".
                if (table.value(k.key()) != k.value()) {
                    differ(s.key(), k.key(), language, k.value(), table.value(k.key()), "");
                    continue;
                }
                // A key only the English table has is never returned.
                if (!section.value("es").toObject().contains(k.key()))
                    continue;
                // The lookup is checked only once the stored value matches, so a single wrong text
                // is reported once.
                const QString looked = Language::textForFile(s.key(), k.key());
                if (looked != k.value().toString())
                    differ(s.key(), k.key(), language, k.value(), looked, " (lookup)");
            }
        }
    }
    // Keys whose English text repeats the Spanish one.
    for (const QJsonValue& entry : expected().value("sameInBothLanguages").toArray()) {
        // The Spanish text is read before the English scope opens. The scope ends with each
        // iteration, putting Spanish back.
        const QString section = entry["section"].toString(), key = entry["key"].toString();
        const QString spanish = Language::textForFile(section, key);
        LanguageScope scope("en");
        if (Language::textForFile(section, key) != spanish)
            differ(section, key, "en", spanish, Language::textForFile(section, key), " (as es)");
    }
    // Texts the design leaves to a choice between candidates.
    for (const QJsonValue& entry : expected().value("candidates").toArray()) {
        // The stored table is read directly, without a lookup, so no language scope is needed.
        const QJsonObject section = stored().value(entry["section"].toString()).toObject();
        for (const QString language : {"es", "en"}) {
            const QJsonArray allowed = entry[language].toArray();
            const QJsonValue found =
                section.value(language).toObject().value(entry["key"].toString());
            // An empty candidate list for a language accepts whatever is stored, even no value.
            if (!allowed.isEmpty() && !allowed.contains(found))
                differ(entry["section"].toString(), entry["key"].toString(), language, allowed,
                       found, " (one of)");
        }
    }
    // The message reads like "2 of 480 quoted texts differ:" followed by one line per difference.
    EXPECT_TRUE(differences.isEmpty())
        << differences.size() << " of " << compared << " quoted texts differ:\n"
        << differences.join("\n").toStdString();
}

TEST(LanguageTable, HoldsTheListsRectanglesAndHelpRecords) {
    for (const QString language : {"es", "en"}) {
        LanguageScope scope(language);
        for (const QJsonValue& entry : expected().value("lists").toArray()) {
            const auto list =
                Language::listForFile(entry["section"].toString(), entry["key"].toString());
            // ASSERT, because *list below needs a value.
            ASSERT_TRUE(list.has_value()) << entry["key"].toString().toStdString();
            EXPECT_EQ(*list, stringList(entry[language]));
        }
        for (const QJsonValue& entry : expected().value("rectangles").toArray()) {
            const auto rect =
                Language::rectForFile(entry["section"].toString(), entry["key"].toString());
            ASSERT_TRUE(rect.has_value()) << entry["key"].toString().toStdString();
            const QJsonArray v = entry[language].toArray();
            // The data file gives each rectangle as [x, y, width, height].
            EXPECT_EQ(*rect, QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt()));
        }
        for (const QJsonValue& entry : expected().value("helpImages").toArray()) {
            const auto help =
                Language::helpForFile(entry["section"].toString(), entry["key"].toString());
            ASSERT_TRUE(help.has_value()) << entry["key"].toString().toStdString();
            EXPECT_EQ(help->images, stringList(entry["images"]));
            // One paragraph per image, each at least 40 characters once trimmed.
            ASSERT_EQ(help->texts.size(), help->images.size());
            for (const QString& paragraph : help->texts)
                EXPECT_GE(paragraph.trimmed().size(), 40) << paragraph.toStdString();
        }
        for (const QJsonValue& entry : expected().value("helpTexts").toArray()) {
            // A helpTexts entry may leave a language out; that language is then not checked for
            // it.
            if (!entry.toObject().contains(language))
                continue;
            const auto help =
                Language::helpForFile(entry["section"].toString(), entry["key"].toString());
            ASSERT_TRUE(help.has_value()) << entry["key"].toString().toStdString();
            EXPECT_EQ(help->texts, stringList(entry[language]))
                << entry["key"].toString().toStdString();
        }
    }
    // The loop's last scope, English, has ended and put Spanish back: the Spanish docTypes list
    // has 5 entries, the English one below 2.
    EXPECT_EQ(Language::listForFile("GlobalTexts", "monthsArrayIpad")->first(), "ENERO DE");
    EXPECT_EQ(Language::listForFile("GlobalTexts", "monthsArray")->size(), 12);
    EXPECT_EQ(Language::listForFile("Pin", "docTypes")->size(), 5);
    // From here to the end the language is English.
    LanguageScope english("en");
    EXPECT_EQ(*Language::listForFile("Pin", "docTypes"), (QStringList{"ID", "Other"}));
    EXPECT_EQ(Language::listForFile("GlobalTexts", "monthsArrayIpad")->last(), "DECEMBER OF");
}

// Every stored value is reached through the lookup, and no text is empty or a stand-in.
TEST(LanguageTable, LookupReturnsEveryStoredValueAndNoTextIsAStandIn) {
    // Marker words, runs of question marks, bracketed lower-case words such as [name] and tag-like
    // words such as <b> must appear in no stored text.
    static const QRegularExpression standIn(
        "\\bTODO\\b|\\bTBD\\b|FIXME|XXX|[Ll]orem|\\?\\?\\?|\\[[a-z ]+\\]|<[a-z]+>");
    // The placeholders compared between languages: %@, %d, %i, %.0f and upper-case names in
    // braces. %% and other forms are not counted.
    static const QRegularExpression placeholder("%(?:@|d|i|\\.0f)|\\{[A-Z_]+\\}");
    const QJsonObject table = stored();
    const QJsonObject given = expected().value("texts").toObject();
    for (auto s = table.begin(); s != table.end(); ++s) {
        const QJsonObject section = s.value().toObject();
        for (const QString language : {"es", "en"}) {
            LanguageScope scope(language);
            const QJsonObject entries = section.value(language).toObject();
            for (auto k = entries.begin(); k != entries.end(); ++k) {
                const QVariant value = Language::valueForFile(s.key(), k.key());
                // Lists and rectangles are skipped; only strings are compared.
                if (!k.value().isString())
                    continue;
                const QString text = k.value().toString();
                // A key only the English table has is never returned.
                const bool reachable = section.value("es").toObject().contains(k.key());
                // A key that only English holds is read as the empty text, as the
                // missing-from-Spanish test below requires; any other key gives its stored text.
                EXPECT_EQ(value, QVariant(reachable ? text : QString("")))
                    << where(s.key(), language, k.key());
                EXPECT_FALSE(text.isEmpty()) << where(s.key(), language, k.key());
                EXPECT_FALSE(standIn.match(text).hasMatch())
                    << where(s.key(), language, k.key()) << ": " << text.toStdString();
            }
        }
        // A text we wrote fills the same placeholders in both languages.
        const QJsonObject es = section.value("es").toObject(), en = section.value("en").toObject();
        // Only texts the data file does not quote are checked here; quoted ones are compared word
        // for word above. Sorting allows the two languages to order the placeholders differently.
        // For example, "%i cuotas de %@" and "%@ in %i payments" both give [%@, %i].
        for (auto k = es.begin(); k != es.end(); ++k) {
            const QJsonObject givenSection = given.value(s.key()).toObject();
            if (!en.contains(k.key()) || !k.value().isString() ||
                givenSection.value("es").toObject().contains(k.key()) ||
                givenSection.value("en").toObject().contains(k.key()))
                continue;
            auto found = [](const QString& text) {
                QStringList all;
                for (const auto& m : placeholder.globalMatch(text))
                    all << m.captured();
                all.sort();
                return all;
            };
            EXPECT_EQ(found(k.value().toString()), found(en.value(k.key()).toString()))
                << where(s.key(), "es/en", k.key());
        }
    }
}

TEST(LanguageLookup, FollowsTheApplicationLanguageAtEveryCall) {
    // Spanish is in force at the start, and keys are case-sensitive: DONE and done are different
    // entries.
    EXPECT_EQ(Language::textForFile("GlobalTexts", "DONE"), "LISTO");
    EXPECT_EQ(Language::textForFile("GlobalTexts", "done"), "Listo");
    // back holds a single space in both languages.
    EXPECT_EQ(Language::textForFile("GlobalTexts", "back"), " ");
    EXPECT_EQ(Language::textForFile("Configuration", "es"), "Español");
    EXPECT_EQ(Language::textForFile("Configuration", "en"), "Inglés");
    EXPECT_EQ(Language::textForFile("GlobalTexts", "cancel"), "Cancelar");
    LanguageScope english("en");
    EXPECT_EQ(Language::textForFile("GlobalTexts", "back"), " ");
    EXPECT_EQ(Language::textForFile("Configuration", "es"), "Spanish");
    // In English, cancel still gives the Spanish word. ofPercentage comes back raw, placeholders
    // and all, since lookups do not format.
    EXPECT_EQ(Language::textForFile("GlobalTexts", "cancel"), "Cancelar");
    EXPECT_EQ(Language::textForFile("InstallmentsPicker", "ofPercentage"), " of %i%%");
}

TEST(LanguageLookup, KeyMissingFromTheSpanishTableGivesTheEmptyTextAndALogLine) {
    const struct {
        const char* section;
        const char* key;
    } cases[] = {{"CFT", "cftSettingsLabel"},  {"CFT", "cftNoInterest"},
                 {"GlobalTexts", "favorites"}, {"Payment", "productWithoutPriceToAdd"},
                 {"Pin", "peiDescription"},    {"ItemTaxes", "IVA"},
                 {"GlobalTexts", "Done"},      {"", ""}};
    // Each case runs in both languages, but only the Spanish table decides whether a key is
    // missing.
    for (const QString language : {"es", "en"}) {
        LanguageScope scope(language);
        for (const auto& c : cases) {
            // A new capture for each case, so each lookup's lines are checked on their own.
            ConsoleCapture console;
            const QString text = Language::textForFile(c.section, c.key);
            // Empty but not null, unlike a key absent only from the current language, which gives
            // a null string.
            EXPECT_TRUE(text.isEmpty() && !text.isNull()) << c.section << " " << c.key;
            // Exactly one line. For the empty section and key it reads " -  text data missing".
            EXPECT_EQ(ConsoleCapture::lines(),
                      QStringList{QString("%1 - %2 text data missing").arg(c.section, c.key)});
        }
    }
}

TEST(LanguageLookup, KeyMissingOnlyInTheCurrentLanguageGivesNoValueSilently) {
    LanguageScope english("en");
    const struct {
        const char* section;
        const char* key;
    } cases[] = {{"GlobalTexts", "dontHavePermissions"},
                 {"Device", "initFailed"},
                 {"Pin", "cvv"},
                 {"readerDemo", "completedDemoTitle"},
                 {"PickPaymentMethodSimple", "title"},
                 {"TipPopup", "text"},
                 {"BuyReader", "amountChoice"},
                 {"Configuration", "bankLabel"}};
    // Each key here is in the Spanish table but not the English one. The result is a null QString
    // and an invalid QVariant, and nothing is logged.
    for (const auto& c : cases) {
        ConsoleCapture console;
        EXPECT_TRUE(Language::textForFile(c.section, c.key).isNull()) << c.key;
        EXPECT_FALSE(Language::valueForFile(c.section, c.key).isValid()) << c.key;
        EXPECT_TRUE(ConsoleCapture::lines().isEmpty()) << c.key;
    }
    // Asking for the wrong kind gives nothing rather than a converted value.
    EXPECT_FALSE(Language::listForFile("GlobalTexts", "cancel").has_value());
    EXPECT_FALSE(Language::rectForFile("Pin", "docTypes").has_value());
    EXPECT_TRUE(Language::textForFile("Setup", "tipsHelp").isNull());
}

TEST(LanguageTable, MalformedDataGivesAnEmptyTableNotACrash) {
    // Text that is not JSON, a top-level array and empty input each give an empty table with an
    // error text and no section tables.
    for (const QByteArray& json : {QByteArray("not json"), QByteArray("[1, 2]"), QByteArray("")}) {
        const TextTable table = TextTable::fromJson(json);
        EXPECT_TRUE(table.isEmpty()) << json.toStdString();
        EXPECT_FALSE(table.errorString().isEmpty());
        EXPECT_EQ(table.table("GlobalTexts", "es"), nullptr);
    }
    // Wrong kinds of values are kept as "no value" rather than converted.
    const TextTable odd = TextTable::fromJson(
        R"({"S": {"es": {"n": 5, "t": "x", "r": [1, 2, 3, 4], "l": ["a"]}, "en": 3}})");
    ASSERT_NE(odd.table("S", "es"), nullptr);
    EXPECT_FALSE(odd.table("S", "es")->value("n").isValid());
    EXPECT_EQ(odd.table("S", "es")->value("r"), QVariant(QRect(1, 2, 3, 4)));
    EXPECT_EQ(odd.table("S", "es")->value("l"), QVariant(QStringList{"a"}));
    EXPECT_TRUE(odd.table("S", "en")->isEmpty());
}

// The frames of the controls placed by language, word for word, and no other rectangle in the
// table.
TEST(LanguageTable, HoldsExactlyTheGivenRectangles) {
    const struct {
        const char* section;
        const char* key;
        QRect es;
        QRect en;
    } cases[] = {
        {"Configuration", "clientsMoreInfo", {130, 68, 125, 30}, {126, 90, 90, 30}},
        {"Configuration", "catalogMoreInfo", {169, 68, 125, 30}, {177, 68, 90, 30}},
        {"Configuration", "tipsMoreInfo", {175, 68, 125, 30}, {105, 68, 90, 30}},
        {"Configuration", "subusersMoreInfo", {99, 68, 125, 30}, {148, 68, 90, 30}},
        {"Setup", "clientsMoreInfo", {70, 70, 125, 30}, {71, 71, 90, 30}},
        {"Setup", "catalogMoreInfo", {170, 70, 125, 30}, {177, 71, 90, 30}},
        {"Setup", "tipsMoreInfo", {175, 70, 125, 30}, {105, 71, 90, 30}},
        {"Setup", "subusersMoreInfo", {99, 70, 125, 30}, {148, 71, 90, 30}},
        {"Profile", "manualFrame", {67, 379, 51, 21}, {39, 379, 51, 21}},
        {"Profile", "catalogFrame", {149, 412, 59, 21}, {242, 395, 59, 21}},
    };
    // The section/key pairs given here, to be compared with every rectangle found in the table.
    QSet<QString> given;
    for (const auto& c : cases) {
        given << QString("%1/%2").arg(c.section, c.key);
        for (const QString language : {"es", "en"}) {
            LanguageScope scope(language);
            const auto rect = Language::rectForFile(c.section, c.key);
            ASSERT_TRUE(rect.has_value()) << where(c.section, language, c.key);
            EXPECT_EQ(*rect, language == "es" ? c.es : c.en) << where(c.section, language, c.key);
        }
    }
    QSet<QString> found;
    const QJsonObject table = stored();
    // Every key of both languages goes through the lookup, and those whose value is a QRect are
    // kept. A key only English holds is read as text, so only rectangles a lookup can reach are
    // counted.
    for (auto s = table.begin(); s != table.end(); ++s)
        for (const QString language : {"es", "en"}) {
            LanguageScope scope(language);
            const QJsonObject entries = s.value().toObject().value(language).toObject();
            for (auto k = entries.begin(); k != entries.end(); ++k)
                if (Language::valueForFile(s.key(), k.key()).typeId() == QMetaType::QRect)
                    found << s.key() + "/" + k.key();
        }
    // Equality fails both for a given rectangle the table lacks and for an extra rectangle in the
    // table.
    EXPECT_EQ(found, given);
}
