#pragma once

#include <QList>
#include <QSize>
#include <QString>

class QWidget;

// One thing a person would see cut on a screen: a text that does not fit its widget, or a
// widget that sticks out of the widget holding it (and so is cut by it) or out of the window.
struct LayoutOffence {
    QString widget;   // objectName (or class) with the names of the widgets holding it
    QString text;     // the text concerned, if any
    QString problem;  // "text wider", "text taller", "outside parent", "outside window", ...
    int overflow = 0; // points beyond the room there is (0 where no measure applies)
};

// The offences in the widget tree under top (usually a window), as it stands now: only
// widgets a person sees count (shown, not fully transparent, of some size).
//
// - A label, button or text field whose text (a field's placeholder while it is empty) is
//   wider or taller than the room inside it. A text elided on purpose fits by being elided,
//   and shows the ellipsis: a label that paints less than its text names what it paints in a
//   "shownText" property.
// - A widget not wholly inside the widget holding it. A scroll area's content may reach past
//   the viewport; what it holds must lie inside it.
// - The window itself larger than the device's screen.
// - A character of a shown text that its font cannot draw (a person sees an empty box): a
//   label's, a button's, a field's text or placeholder, a tab's title.
// - A scroll area shorter than its content while free space lies below it in the window: rows
//   under it that no widget a person sees takes, kFreeRoomBelowScrollArea points or more.
QList<LayoutOffence> layoutOffences(QWidget* top);

// Free room below a scroll area that hides content, from which it is an offence.
inline constexpr int kFreeRoomBelowScrollArea = 20;

// One line an offence, "screen @ WxH: widget "text" problem by N pt" ("... problem" without a
// measure), for a failure message.
QString describeLayoutOffences(const QString& screen, const QSize& size,
                               const QList<LayoutOffence>& offences);
