#pragma once

#include <QString>

// The demo's one temporary folder. What a command keeps only while it runs (the store of a walk
// or a reader run, which holds the merchant's session) is a QTemporaryDir inside it, removed when
// its holder goes; the program removes the whole folder on its way out, whatever ends it (the
// command's end, a signal, a misuse of the SDK), so nothing stays behind even when the holder is
// never deleted.
namespace ScratchFolder {

// A QTemporaryDir template inside it, "<folder>/NAME-XXXXXX"; the folder is made at the first
// call. When it cannot be made, a template in the system's temporary folder.
QString folderTemplate(const QString& name);
// Removes it with everything in it; a later call to folderTemplate() makes a new one.
void remove();

} // namespace ScratchFolder
