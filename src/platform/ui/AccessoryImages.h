#pragma once

#include <QColor>
#include <QImage>

// The table row marks, drawn in a colour at the screen's pixel ratio: the tick of a chosen row
// and the chevron of a row that leads on; and the navigation bar's back chevron.
namespace AccessoryImages {

QImage checkmark(const QColor& color);
QImage disclosureIndicator(const QColor& color);
QImage backIndicator(const QColor& color);

} // namespace AccessoryImages
