#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// What the UI kit needs of its neighbours, in one place: the theme colour, texts of the text
// table and images of the bundle.
namespace UIKitSupport {

QColor mainColor();
QString text(const QString& section, const QString& key);
QImage bundleImage(const QString& name);
// The image drawn in one colour wherever it is not transparent (a template image).
QImage tinted(const QImage& image, const QColor& color);
// A bundle image as a template, tinted with the colour (nothing when the bundle has none).
QIcon templateIcon(const QString& name, const QColor& color);

// The bundle's thin spinner, Spinner_fino_00.png to Spinner_fino_99.png.
inline constexpr int kSpinnerFrameCount = 100;
// The spinner's frames tinted with the colour, handed to `done` on the main thread while
// `context` lives (no context: always). The first time for a colour they are read and tinted on
// a worker (a hundred pictures take longer than a frame) and handed over later; after that they
// are kept, and handed over before this returns. Frames missing from the bundle are left out;
// without a bundle there are none. Main thread only.
void spinnerFrames(const QColor& color, QObject* context,
                   std::function<void(const QList<QImage>&)> done);
// The frames spinnerFrames has read for the colour; empty until it has.
QList<QImage> readSpinnerFrames(const QColor& color);

// The pictures of the keypads' special keys.
inline constexpr const char* kDeleteKeyImage = "backspace_white.png";
inline constexpr const char* kHideKeyboardImage = "btn_hide_keyboard.svg";

} // namespace UIKitSupport
