#include "platform/ui/OutOfSight.h"

#include "platform/core/Clock.h"
#include "platform/ui/PresentationBackdrop.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

namespace {

QRect globalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Whether `window` is held by `holder`, at any depth: a window presented over it.
bool standsOver(const QWidget* window, const QWidget* holder) {
    for (const QWidget* w = window->parentWidget(); w; w = w->parentWidget())
        if (w == holder)
            return true;
    return false;
}

// Whether the widget paints all of itself opaque.
bool paintsOpaque(const QWidget* widget) {
    if (widget->testAttribute(Qt::WA_OpaquePaintEvent))
        return true;
    return widget->autoFillBackground() &&
           widget->palette().color(widget->backgroundRole()).alpha() == 255 &&
           widget->palette().brush(widget->backgroundRole()).isOpaque();
}

// The parts of the screen, in global coordinates, that the windows over `window` (those it
// presents) cover with opaque paint. A presentation that shows what lies below it (a dim over
// a picture of it) covers only where what it holds is opaque.
std::vector<QRect> coverOver(const QWidget* window) {
    std::vector<QRect> cover;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || top->isMinimized() || !standsOver(top, window))
            continue;
        if (top->testAttribute(Qt::WA_TranslucentBackground) || top->windowOpacity() < 1)
            continue;
        if (!top->findChild<PresentationBackdrop*>(QString(), Qt::FindDirectChildrenOnly)) {
            cover.push_back(globalRect(top));
            continue;
        }
        for (QWidget* part : top->findChildren<QWidget*>()) {
            if (!part->isWindow() && part->isVisible() && paintsOpaque(part))
                cover.push_back(globalRect(part));
        }
    }
    return cover;
}

bool covered(const QWidget* widget, const std::vector<QRect>& cover) {
    const QRect area = globalRect(widget);
    return std::any_of(cover.begin(), cover.end(),
                       [&area](const QRect& part) { return part.contains(area); });
}

class SightWatch;

// What covers a widget changes as windows show, hide, move or resize, and as the views they
// present do: every watch then looks again, once the event loop has laid them out.
// It belongs to the application and goes with it; without one there is none.
class CoverWatch : public QObject {
public:
    static CoverWatch* instance() {
        if (!current_ && QCoreApplication::instance())
            current_ = new CoverWatch();
        return current_;
    }
    // The one there is, made by nobody else.
    static CoverWatch* existing() { return QCoreApplication::instance() ? current_ : nullptr; }
    ~CoverWatch() override { current_ = nullptr; }
    void add(SightWatch* watch) { watches_.push_back(watch); }
    void remove(SightWatch* watch) {
        watches_.erase(std::remove(watches_.begin(), watches_.end(), watch), watches_.end());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            break;
        default:
            return false;
        }
        if (!watched->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        const QWidget* parent = widget->parentWidget();
        if (widget->isWindow() || (parent && parent->isWindow()))
            lookAgainSoon();
        return false;
    }

private:
    CoverWatch()
        : QObject(QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    void lookAgainSoon();

    // A plain pointer: read safely however late a watch goes.
    static inline CoverWatch* current_ = nullptr;
    std::vector<SightWatch*> watches_;
    bool due_ = false;
};

// Follows the widget's showing and hiding, the window system's too (a minimised window hides
// its widgets without making them invisible), and what its window presents over it, and holds
// or releases the context's work.
class SightWatch : public QObject {
public:
    SightWatch(QWidget* widget, QObject* context, OutOfSight::Watch watch)
        : QObject(widget)
        , widget_(widget)
        , context_(context ? context : widget)
        , watch_(watch) {
        widget->installEventFilter(this);
        if (CoverWatch* cover = CoverWatch::instance())
            cover->add(this);
        follow();
    }
    ~SightWatch() override {
        // Gone after the application (a widget kept in a global): its timers, and what held
        // them, went with it.
        if (!QCoreApplication::instance())
            return;
        if (CoverWatch* cover = CoverWatch::existing())
            cover->remove(this);
        // The widget is going: its work goes with it, or stays with a context that lives on.
        if (context_ && context_ != widget_ && held_)
            Clock::current().release(context_);
    }

    // Covers: what covers each window, as far as known.
    void follow(std::map<const QWidget*, std::vector<QRect>>* covers = nullptr) {
        if (!context_ || !widget_ || !QCoreApplication::instance())
            return;
        const bool windowSeen = OutOfSight::isWindowSeen(widget_);
        bool shown = windowSeen && (watch_ == OutOfSight::Watch::Window || widget_->isVisible());
        if (shown) {
            const QWidget* window = widget_->window();
            std::map<const QWidget*, std::vector<QRect>> own;
            auto& known = covers ? *covers : own;
            auto found = known.find(window);
            if (found == known.end())
                found = known.emplace(window, coverOver(window)).first;
            shown = !covered(widget_, found->second);
        }
        const bool hold = !shown;
        if (hold == held_ && hold == Clock::current().isHeld(context_))
            return;
        held_ = hold;
        if (hold)
            Clock::current().hold(context_);
        else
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
    QPointer<QWidget> widget_;
    QPointer<QObject> context_;
    OutOfSight::Watch watch_;
    bool held_ = false;
};

void CoverWatch::lookAgainSoon() {
    if (due_)
        return;
    due_ = true;
    QTimer::singleShot(0, this, [this] {
        due_ = false;
        std::map<const QWidget*, std::vector<QRect>> covers;
        const std::vector<SightWatch*> watches = watches_;
        for (SightWatch* watch : watches)
            if (std::find(watches_.begin(), watches_.end(), watch) != watches_.end())
                watch->follow(&covers);
    });
}

} // namespace

namespace OutOfSight {

void holdWorkWhileUnseen(QWidget* widget, QObject* context, Watch watch) {
    if (widget && QCoreApplication::instance())
        new SightWatch(widget, context, watch);
}

bool isSeen(const QWidget* widget) {
    return widget && widget->isVisible() && !widget->window()->isMinimized() &&
           !covered(widget, coverOver(widget->window()));
}

bool isWindowSeen(const QWidget* widget) {
    return widget && widget->window()->isVisible() && !widget->window()->isMinimized();
}

} // namespace OutOfSight
