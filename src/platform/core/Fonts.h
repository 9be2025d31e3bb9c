#pragma once

#include <QFont>
#include <QString>

// The fonts of the SDK's screens, named as the screens' designs name them.
namespace Fonts {

// The font of a PostScript name at a size in the screens' points, one to a pixel:
// "HelveticaNeue" is the family "Helvetica Neue" at the normal weight, and a suffix sets the
// weight ("-Regular" normal, "-Light", "-Medium", "-Bold"); an unknown suffix keeps the normal
// weight and an unknown family keeps its name, each with one warning. The size is rounded to
// the nearest whole pixel, at least one. Safe from any thread.
QFont named(const QString& postScriptName, qreal size);

} // namespace Fonts
