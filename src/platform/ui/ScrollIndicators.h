#pragma once

class QScrollBar;
class QWidget;

// Scroll bars as the design's phone shows them: a thin rounded indicator over no track, without
// arrows. Every scroll bar inside an SDK screen or window gets it when it is first polished;
// scroll areas, item views and text browsers alike, with nothing for a screen to do. Widgets of
// the host application keep their own look.
namespace ScrollIndicators {

// Starts watching for scroll bars, once; the screen layer calls it when it makes a window or a
// screen's view.
void install();
// Marks the widget, and everything it holds or will hold, as the SDK's; a scrolling view of
// the SDK marks itself, so it looks the same in a host's window.
void markScreenWidget(QWidget* widget);
// Gives the bar the thin indicator now.
void makeThin(QScrollBar* bar);
// Whether the bar has the thin indicator.
bool isThin(const QScrollBar* bar);

} // namespace ScrollIndicators
