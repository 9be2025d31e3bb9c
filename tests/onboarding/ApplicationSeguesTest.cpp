#include "OnboardingFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

using namespace onboardingtest;

namespace {

// Identifiers a screen performs that deliberately lead to no screen; the README's "What it does
// not do" says why.
const QStringList kWithoutScreen = {
    "enterCardSegue", // manual card entry: a card's number cannot be typed in by hand
};

// Call sites whose identifier is worked out at run time, with every identifier they can give.
const QMap<QString, QStringList> kWorkedOut = {
    // A settings row names its segue: "<row>Segue".
    {"ConfigurationController.cpp",
     {"valuesSegue", "languageSegue", "exchangeSegue", "branchSegue", "bankSegue", "readersSegue",
      "accountTypeSegue", "agreementsSegue"}},
};

// Call sites that perform a segue of another screen than their own file's: the class of that
// screen, by file and receiver.
const QMap<QPair<QString, QString>, QString> kOtherScreen = {
    {{"BuyReaderEnterCVVController.cpp", "wallet"}, "BuyReaderWithWalletController"},
};

// A segue performed in the sources: the class of the screen that performs it and the
// identifier, with where it stands.
struct PerformedSegue {
    QString screenClass;
    QString identifier;
    QString where;
};

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The segue identifiers the headers name: `inline constexpr QLatin1StringView name{"text"}`.
QMap<QString, QString> namedIdentifiers(const QString& sources) {
    QMap<QString, QString> names;
    static const QRegularExpression constant(
        QStringLiteral(R"re(QLatin1StringView\s+(\w+)\s*\{\s*"([^"]*)"\s*\})re"));
    QDirIterator it(sources, {"*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        for (const auto& match : constant.globalMatch(readAll(it.next())))
            names.insert(match.captured(1), match.captured(2));
    return names;
}

// The first argument of the call whose opening parenthesis is at `open`.
QString firstArgument(const QString& text, qsizetype open) {
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return text.mid(open + 1, i - open - 1);
        else if (c == u',' && depth == 1)
            return text.mid(open + 1, i - open - 1);
    }
    return {};
}

// Every performSegueWithIdentifier call of src/, with the identifiers it can give; a call whose
// identifier cannot be read is reported with an empty identifier.
QList<PerformedSegue> performedSegues(const QString& sources) {
    const QMap<QString, QString> names = namedIdentifiers(sources);
    static const QRegularExpression call(
        QStringLiteral(R"re((?:(\w+)\s*->\s*)?performSegueWithIdentifier\s*\()re"));
    static const QRegularExpression literal(QStringLiteral(R"re(QStringLiteral\("([^"]*)"\))re"));
    static const QRegularExpression named(QStringLiteral(R"re(^\s*(?:\w+::)*(\w+)\s*$)re"));
    // A member function's definition at the start of a line: "bool Class::name(".
    static const QRegularExpression memberDefinition(
        QStringLiteral(R"re(^[\w:<>*& ]*?\b([A-Z]\w*)::~?\w+\()re"),
        QRegularExpression::MultilineOption);
    QList<PerformedSegue> found;
    QDirIterator it(sources, {"*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString file = QFileInfo(path).fileName();
        if (file == QLatin1String("ViewController.cpp"))
            continue; // the operation itself
        const QString text = readAll(path);
        for (const auto& match : call.globalMatch(text)) {
            const QString receiver = match.captured(1);
            // The file's class, or the class a file of a part of it is named after
            // (DeviceControllerAnswers.cpp holds members of DeviceController).
            const QString base = QFileInfo(path).completeBaseName();
            QString screenClass = base;
            for (const auto& definition : memberDefinition.globalMatch(text)) {
                if (definition.capturedStart() > match.capturedStart())
                    break;
                if (base.startsWith(definition.captured(1)))
                    screenClass = definition.captured(1);
            }
            if (!receiver.isEmpty() && receiver != QLatin1String("self") &&
                receiver != QLatin1String("this"))
                screenClass = kOtherScreen.value({file, receiver});
            const QString where = QStringLiteral("%1:%2").arg(file).arg(
                text.left(match.capturedStart()).count(u'\n') + 1);
            QString argument = firstArgument(text, match.capturedEnd() - 1);
            // A choice between identifiers: what follows its condition.
            if (const qsizetype choice = argument.indexOf(u'?'); choice >= 0)
                argument = argument.mid(choice + 1);
            QStringList identifiers;
            for (const auto& quoted : literal.globalMatch(argument))
                identifiers << quoted.captured(1);
            if (identifiers.isEmpty()) {
                if (const auto plain = named.match(argument);
                    plain.hasMatch() && names.contains(plain.captured(1)))
                    identifiers << names.value(plain.captured(1));
                else
                    identifiers = kWorkedOut.value(file);
            }
            if (identifiers.isEmpty())
                identifiers << QString();
            for (const QString& identifier : identifiers)
                found.append({screenClass, identifier, where});
        }
    }
    return found;
}

// Every segue the sources perform names a registered screen: a segue of the registry with that
// identifier whose source screen is of the performing class, and whose destination is there.
TEST_F(OnboardingTest, EverySegueTheScreensPerformLeadsToAScreen) {
    const QByteArray root = qgetenv("TARVELLO_SOURCE_DIR");
    ASSERT_FALSE(root.isEmpty()) << "TARVELLO_SOURCE_DIR names the source tree (ctest sets it)";
    const QString sources = QString::fromLocal8Bit(root) + QStringLiteral("/src");
    const QList<PerformedSegue> performed = performedSegues(sources);
    ASSERT_GT(performed.size(), 40) << "the scan found too few calls in " << sources.toStdString();

    // The source screens of the registry, made once each, by their names.
    QHash<QPair<QString, QString>, QPointer<ViewController>> sourceScreens;
    std::vector<std::unique_ptr<ViewController>> made;
    auto screenOf = [&](const Storyboard::RegisteredSegue& segue) -> ViewController* {
        const QPair<QString, QString> key{segue.storyboard, segue.sourceIdentifier};
        if (!sourceScreens.contains(key)) {
            ViewController* screen =
                Storyboard::instantiate(segue.storyboard, segue.sourceIdentifier);
            if (screen)
                made.emplace_back(screen);
            sourceScreens.insert(key, screen);
        }
        return sourceScreens.value(key);
    };
    const QList<Storyboard::RegisteredSegue> registered = Storyboard::registeredSegues();

    for (const PerformedSegue& segue : performed) {
        SCOPED_TRACE(segue.where.toStdString());
        ASSERT_FALSE(segue.screenClass.isEmpty())
            << "performed on another screen: name its class in kOtherScreen";
        ASSERT_FALSE(segue.identifier.isEmpty())
            << "an identifier worked out at run time: list what it can be in kWorkedOut";
        if (kWithoutScreen.contains(segue.identifier))
            continue;
        bool leads = false;
        QString nowhere;
        for (const Storyboard::RegisteredSegue& entry : registered) {
            if (entry.identifier != segue.identifier)
                continue;
            const bool fromClass =
                entry.storyboard.isEmpty()
                    ? entry.sourceIdentifier == segue.screenClass
                    : screenOf(entry) &&
                          screenOf(entry)->inherits(segue.screenClass.toLatin1().constData());
            if (!fromClass)
                continue;
            if (Storyboard::hasViewController(entry.target.storyboard, entry.target.identifier))
                leads = true;
            else
                nowhere = entry.target.storyboard + QLatin1Char('/') + entry.target.identifier;
        }
        EXPECT_TRUE(leads) << segue.screenClass.toStdString() << " performs \""
                           << segue.identifier.toStdString() << "\", which "
                           << (nowhere.isEmpty() ? std::string("is not registered from it")
                                                 : "leads to no screen " + nowhere.toStdString());
    }
    // The list of identifiers without a screen holds only what the screens still perform.
    for (const QString& identifier : kWithoutScreen)
        EXPECT_TRUE(std::any_of(performed.cbegin(), performed.cend(), [&](const PerformedSegue& s) {
            return s.identifier == identifier;
        })) << identifier.toStdString();
}

} // namespace
