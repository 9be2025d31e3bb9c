#pragma once

#include <QString>

// What the reader session's parts share: their console lines and their status texts.
namespace ReaderSupport {

// Writes one line of the reader session, redacted, to the console (category "tarvello.reader").
void log(const QString& line);
// The text of the key in the section of the text table.
QString text(const QString& section, const QString& key);
// The text of the key in the text table's "Device" section.
QString deviceText(const QString& key);

} // namespace ReaderSupport
