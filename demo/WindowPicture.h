#pragma once

#include <QString>

class QWidget;
class ViewController;
class Window;
class WatchedClock;

// The demo's pictures are files of their owner's alone (0600, in a folder 0700), and show no card
// data nor whole card or account number: while a picture is taken, a text field or label that
// holds them shows them masked as the logs mask them. The card form's number keeps its first six
// and last four digits, its other data (expiry, also as typed into the hint under it, security
// code, holder's name and document) are masked whole, and so are the cardholder's name on the
// signature screens, the holder's name and document on the receipt form and a wallet card's
// expiry; any other field whose digits are a card number (a Luhn number of 13 to 19 digits) or an
// account number (22 digits) shows them as the logs do, spaces and hyphens kept. So do the
// screens a presentation lets show through (a sheet that dims what lies below it). The fields and
// labels are as they were once the picture is taken.

// Makes a folder for pictures, its owner's alone; one of this user's left open to others is made
// so. True when the folder is there.
bool makePictureFolder(const QString& folder);

// Saves the window and whatever is presented over it, as shown, to a PNG file. Answers the
// file's path, or the empty text when there was nothing to save or the file could not be written.
QString saveWindowPicture(Window* window, const QString& file);

// Saves the widget as shown to a PNG file; answers as saveWindowPicture. The screens of the
// window it shows (if any) tell which of its fields and labels hold the cardholder's data.
QString saveWidgetPicture(QWidget* widget, const QString& file, Window* window = nullptr);

// Whether the screen stands as a person sees it: shown, no screen of the window on its way in or
// out, nothing on the clock moving (an overlay growing or fading, a message fading in, a panel
// resizing) and its loading cover, if any, not on its way out.
bool screenSettled(ViewController* screen, Window* window, const WatchedClock& clock);
