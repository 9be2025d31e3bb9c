#pragma once

#include <QByteArray>
#include <QString>

// The demo's one temporary folder, tarvello-demo-PID-XXXXXX, named after the program's process
// so that demo/run-demo.sh finds it after a kill that leaves the program no time to remove it.
// What a command keeps only while it runs (the store of a walk or a reader run, which holds the
// merchant's session) is a QTemporaryDir inside it, removed when its holder goes; the program
// removes the whole folder on its way out, whatever ends it (the command's end, a signal, a
// misuse of the SDK), so nothing stays behind even when the holder is never deleted.
namespace ScratchFolder {

// A QTemporaryDir template inside it, "<folder>/NAME-XXXXXX"; the folder is made at the first
// call. When it cannot be made, a template in the system's temporary folder.
QString folderTemplate(const QString& name);
// Writes `text` into the file NAME of the folder, whole or not at all (a reader never finds it
// half written); false when it cannot. What the program says there is for demo/run-demo.sh to
// read when the program was killed outright and left the folder.
bool keepNote(const QString& name, const QByteArray& text);
// Removes it with everything in it; a later call to folderTemplate() makes a new one.
void remove();

} // namespace ScratchFolder
