#include "platform/ui/OutOfSight.h"

#include "platform/core/Clock.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Follows the widget's showing and hiding, the window system's too (a minimised window hides
// its widgets without making them invisible), and holds or releases the context's work.
class SightWatch : public QObject {
public:
    SightWatch(QWidget* widget, QObject* context, OutOfSight::Watch watch)
        : QObject(widget)
        , widget_(widget)
        , context_(context ? context : widget)
        , watch_(watch) {
        widget->installEventFilter(this);
        follow();
    }
    ~SightWatch() override {
        // The widget is going: its work goes with it, or stays with a context that lives on.
        if (context_ && context_ != widget_ && held_)
            Clock::current().release(context_);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            follow();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void follow() {
        if (!context_ || !widget_)
            return;
        const bool hold = watch_ == OutOfSight::Watch::Widget ? !OutOfSight::isSeen(widget_)
                                                              : !OutOfSight::isWindowSeen(widget_);
        if (hold == held_ && hold == Clock::current().isHeld(context_))
            return;
        held_ = hold;
        if (hold)
            Clock::current().hold(context_);
        else
            Clock::current().release(context_);
    }

    QPointer<QWidget> widget_;
    QPointer<QObject> context_;
    OutOfSight::Watch watch_;
    bool held_ = false;
};

} // namespace

namespace OutOfSight {

void holdWorkWhileUnseen(QWidget* widget, QObject* context, Watch watch) {
    if (widget)
        new SightWatch(widget, context, watch);
}

bool isSeen(const QWidget* widget) {
    return widget && widget->isVisible() && !widget->window()->isMinimized();
}

bool isWindowSeen(const QWidget* widget) {
    return widget && widget->window()->isVisible() && !widget->window()->isMinimized();
}

} // namespace OutOfSight
