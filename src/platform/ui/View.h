#pragma once

#include "platform/core/Clock.h"

#include <QColor>
#include <QRect>
#include <QWidget>
#include <functional>

class QVBoxLayout;

// Helpers every screen uses on its widgets: tags, alpha, frame, visibility, background.
namespace View {

// A number that identifies a widget among its relatives; 0 when none was set.
qint64 tag(const QWidget* view);
void setTag(QWidget* view, qint64 tag);
// The widget itself when it carries the tag, else the first descendant that does (depth first).
QWidget* viewWithTag(QWidget* view, qint64 tag);

// The properties that hold the alpha a widget paints itself and its corner radius: a widget
// that keeps them at hand watches them change.
inline constexpr char kOwnAlphaProperty[] = "tarvelloOwnAlpha";
inline constexpr char kCornerRadiusProperty[] = "tarvelloCornerRadius";

// Opacity of the widget and all it contains (1 when never set).
double alpha(const QWidget* view);
void setAlpha(QWidget* view, double alpha);
// The widget paints at its alpha itself (it draws the picture with that opacity), so a widget
// that holds no other widget fades without an opacity effect and its offscreen pass.
void setPaintsOwnAlpha(QWidget* view);
// Animates the alpha on the clock; the completion gets whether it ran to its end. The handle
// can cancel it on the clock (the alpha stays where it stood).
Clock::Handle animateAlpha(QWidget* view, double to, int durationMs,
                           std::function<void(bool finished)> completion = {});
// The alpha the view ends at: where its last alpha animation is heading while one runs, else
// its alpha.
double targetAlpha(const QWidget* view);

QRect frame(const QWidget* view);
void setFrame(QWidget* view, const QRect& frame);
bool isHidden(const QWidget* view);
void setHidden(QWidget* view, bool hidden);

void setBackgroundColor(QWidget* view, const QColor& color);
QColor backgroundColor(const QWidget* view);

// The space between the rows of a column: none, or the style's.
enum class RowSpacing { None, Style };
// Lays the widget out as one column from edge to edge; the column is returned for the rows.
QVBoxLayout* edgeColumn(QWidget* view, RowSpacing spacing = RowSpacing::None);

// The radius of the widget's rounded corners, as drawings of its shape read it (0 when never
// set); clipping to it is the job of whoever rounds the widget.
double cornerRadius(const QWidget* view);
void setCornerRadius(QWidget* view, double radius);

// Removes the widget from its parent and deletes it once control returns to the event loop.
void removeFromSuperview(QWidget* view);

// Calls layout each time the widget is resized, for as long as the widget lives.
void onResize(QWidget* view, std::function<void()> layout);

} // namespace View
