#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <functional>

// The background of a presentation that lets what lies below it show through (over the full
// screen, over the current context). A translucent window shows the screen below only where a
// compositing manager blends windows; without one (a bare X server, many remote desktops) its
// clear parts are black. So the container stays opaque and paints, as its background, a picture
// of the windows below it, each grabbed where it stands; the presented view draws its dim over
// it.
//
// The picture follows what repaints below: the parts of a window below that were painted (or
// moved) are grabbed again, put into the picture, and only those parts of the container
// repaint. An animation below goes on under the dim at most every kFrameMs, and never takes more
// than a kTimeShare-th of the time: a costly repaint below spaces the next ones out (up to
// kLongestGapMs). A window
// below that moves, resizes, shows or hides, and the container showing, moving or resizing, make
// the picture again at once.
class PresentationBackdrop : public QObject {
    Q_OBJECT

public:
    // The windows below the container, lowest first.
    using Below = std::function<QList<QWidget*>()>;
    // The shortest time between two follow-ups of what repainted below.
    static constexpr int kFrameMs = 40;
    // After a follow-up that took t, the next comes no sooner than kTimeShare * t later, and
    // no later than kLongestGapMs (a slow machine, or one busy with other work).
    static constexpr int kTimeShare = 20;
    static constexpr int kLongestGapMs = 500;

    // Paints the container's background from now on; owned by the container.
    PresentationBackdrop(QWidget* container, Below below);
    ~PresentationBackdrop() override;

    // Makes the picture again at once from the windows below, whole, as they show now: for what
    // changed there and is not painted yet (a picture taken of them meanwhile).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A window below and its last grab; dirty: its parts painted since, in its coordinates;
    // whole: to be grabbed whole (shown or resized).
    struct Layer {
        QPointer<QWidget> window;
        QPixmap grab;
        QRegion dirty;
        bool whole = true;
    };

    Layer* layerOf(const QWidget* window);
    // Notes a part of a window below that changed (rect in `widget`'s coordinates).
    void noteChange(QWidget* widget, const QRect& rect);
    // The windows below and where they stand: the picture made again, the container repainted.
    void place();
    void placeSoon();
    // Grabs again what changed below, puts it in the picture and repaints that part.
    void follow();
    void followSoon();
    // Brings the grabs up to date; the parts of the container that changed.
    QRegion updateGrabs();
    // Paints the layers into the picture, within the region of the container.
    void compose(const QRegion& region);

    QWidget* container_;
    Below below_;
    QList<Layer> layers_;
    QPixmap picture_;
    QTimer followTimer_;
    QElapsedTimer sinceFollow_;
    int followGapMs_ = 0;
    bool placeDue_ = false;
    // While any backdrop grabs: the paints it causes change nothing below.
    static inline int grabbing_ = 0;
};
