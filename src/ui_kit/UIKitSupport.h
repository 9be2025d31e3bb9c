#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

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

// The pictures of the keypads' special keys.
inline constexpr const char* kDeleteKeyImage = "backspace_white.png";
inline constexpr const char* kHideKeyboardImage = "btn_hide_keyboard.svg";

} // namespace UIKitSupport
