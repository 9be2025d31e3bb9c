#pragma once

#include <QFont>
#include <QString>

// The fonts of the SDK's screens, named as the screens' designs name them.
namespace Fonts {

// The font of a PostScript name ("HelveticaNeue-Medium": family "Helvetica Neue", the weight of
// its suffix -Regular, -Light, -Medium or -Bold) at a size in the screens' points, one to a
// pixel, rounded to a whole pixel of at least one. Another family or suffix warns once per name;
// an unknown suffix stays at the normal weight.
QFont named(const QString& postScriptName, qreal size);

} // namespace Fonts
