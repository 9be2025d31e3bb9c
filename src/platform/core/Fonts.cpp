#include "platform/core/Fonts.h"

#include "platform/core/Logging.h"

#include <QMutex>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

const QLatin1StringView kPostScriptFamily("HelveticaNeue");
const QLatin1StringView kFamily("Helvetica Neue");

struct Face {
    QLatin1StringView suffix;
    QFont::Weight weight;
};

const Face kFaces[] = {
    {QLatin1StringView("Regular"), QFont::Normal},
    {QLatin1StringView("Light"), QFont::Light},
    {QLatin1StringView("Medium"), QFont::Medium},
    {QLatin1StringView("Bold"), QFont::Bold},
};

// One warning per name, however often a screen asks for it.
void warnOnce(const QString& name, const QString& line) {
    static QMutex mutex;
    static QSet<QString> warned;
    {
        const QMutexLocker lock(&mutex);
        if (warned.contains(name))
            return;
        warned.insert(name);
    }
    Logging::warning(tarvelloUi, line);
}

} // namespace

namespace Fonts {

QFont named(const QString& postScriptName, qreal size) {
    const qsizetype dash = postScriptName.indexOf(QLatin1Char('-'));
    const QString family = dash < 0 ? postScriptName : postScriptName.left(dash);
    const QString suffix = dash < 0 ? QString() : postScriptName.mid(dash + 1);
    const bool knownFamily = family == kPostScriptFamily;
    const auto face = std::find_if(std::begin(kFaces), std::end(kFaces),
                                   [&](const Face& f) { return f.suffix == suffix; });
    const bool knownFace = suffix.isEmpty() || face != std::end(kFaces);
    if (!knownFamily || !knownFace) {
        QStringList faults;
        if (!knownFamily)
            faults << QStringLiteral("unknown family, drawn as \"%1\"").arg(family);
        if (!knownFace)
            faults << QStringLiteral("unknown style, drawn at the normal weight");
        warnOnce(postScriptName, QStringLiteral("Font \"%1\": %2")
                                     .arg(postScriptName, faults.join(QStringLiteral("; "))));
    }
    QFont font(knownFamily ? QString(kFamily) : family);
    font.setWeight(knownFace && !suffix.isEmpty() ? face->weight : QFont::Normal);
    // A point is a pixel on these screens.
    const qreal pixels = std::isfinite(size) ? std::clamp<qreal>(size, 1, 4096) : 1;
    font.setPixelSize(qRound(pixels));
    return font;
}

} // namespace Fonts
