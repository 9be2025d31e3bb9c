#pragma once

#include <QString>

class DSpreadViewControllerDelegate;
class ViewController;

// What the reader session's parts share: their console lines, their status texts, and the way to
// the card-reading screen a sale is sent to.
namespace ReaderSupport {

// Writes one line of the reader session, redacted, to the console (category "tarvello.reader").
void log(const QString& line);
// The text of the key in the section of the text table.
QString text(const QString& section, const QString& key);
// The text of the key in the text table's "Device" section.
QString deviceText(const QString& key);
// The card-reading screen on top of a container: the top of a navigation stack, or the centre of
// the side-menu container (the top of the centre's stack when the centre is one). Null when the
// screen on top is another.
DSpreadViewControllerDelegate* cardReadingScreenOnTop(ViewController* container);

} // namespace ReaderSupport
