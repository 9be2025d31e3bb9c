#pragma once

#include <QString>

class ViewController;
class Window;
class WatchedClock;

// Saves the window and whatever is presented over it, as shown, to a PNG file. Answers the
// file's path, or the empty text when there was nothing to save or the file could not be written.
QString saveWindowPicture(Window* window, const QString& file);

// Whether the screen stands as a person sees it: shown, no screen of the window on its way in or
// out, nothing on the clock moving (an overlay growing or fading, a message fading in, a panel
// resizing) and its loading cover, if any, not on its way out.
bool screenSettled(ViewController* screen, Window* window, const WatchedClock& clock);
