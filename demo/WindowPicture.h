#pragma once

#include <QString>

class Window;

// Saves the window and whatever is presented over it, as shown, to a PNG file. Answers the
// file's path, or the empty text when there was nothing to save or the file could not be written.
QString saveWindowPicture(Window* window, const QString& file);
