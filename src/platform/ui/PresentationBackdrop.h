#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

// The background of a presentation that lets what lies below it show through (over the full
// screen, over the current context). A translucent window shows the screen below only where a
// compositing manager blends windows; without one (a bare X server, many remote desktops) its
// clear parts are black. So the container stays opaque and paints, as its background, a picture
// of the windows below it, each grabbed where it stands; the presented view draws its dim over
// it. A window below that repaints is grabbed again, at most kFrameMs apart (an animation below
// goes on under the dim, with little work); one that moves, resizes, shows or hides, and the
// container showing, moving or resizing, make the picture again.
class PresentationBackdrop : public QObject {
public:
    // The windows below the container, lowest first.
    using Below = std::function<QList<QWidget*>()>;
    // The shortest time between two pictures.
    static constexpr int kFrameMs = 40;

    // Paints the container's background from now on; owned by the container.
    PresentationBackdrop(QWidget* container, Below below);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A window below and its last grab; stale: to be grabbed again.
    struct Layer {
        QPointer<QWidget> window;
        QPixmap grab;
        bool stale = true;
    };

    // Makes the picture at once, grabbing again the windows that changed, and repaints.
    void refresh();
    // Makes it once the frame time since the last one has passed, once for every change until
    // then.
    void refreshSoon();
    void markStale(QObject* window);

    QWidget* container_;
    Below below_;
    QList<Layer> layers_;
    QPixmap picture_;
    QElapsedTimer sinceRefresh_;
    bool refreshDue_ = false;
};
