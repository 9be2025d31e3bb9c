#pragma once

class QObject;
class QWidget;

// Work of a widget that only matters while it is seen: its timers and animations on the Clock
// wait while the widget is out of sight (hidden itself, in a hidden or minimised window, or
// wholly covered by what its window presents over it with opaque paint) and go on where they
// stood once it is seen again. A presentation that shows what lies below it (a message box's
// dim) covers only where what it holds is opaque.
namespace OutOfSight {

// What takes the widget out of sight: whatever hides it, or only its window hidden, minimised or
// covered (the widget hidden in a shown window is then left to the widget's own handling).
enum class Watch { Widget, Window };

// From now on, for as long as the widget lives, the Clock holds the work whose context is
// `context` (the widget itself when null) while the widget is out of sight.
void holdWorkWhileUnseen(QWidget* widget, QObject* context = nullptr, Watch watch = Watch::Widget);

// Whether the widget is seen: shown, its window neither hidden nor minimised, and not wholly
// covered.
bool isSeen(const QWidget* widget);
// Whether the widget's window is seen: shown and not minimised.
bool isWindowSeen(const QWidget* widget);

} // namespace OutOfSight
