/*
 * Keeps view-like attributes on plain QWidgets: tag, background colour and corner radius live in
 * dynamic properties, frame and hidden map onto geometry and visibility, and every helper accepts
 * null. Alpha is held either as a property the widget paints itself or as an opacity effect that
 * is dropped again at full opacity. animateAlpha records a target while it runs, so targetAlpha
 * reports where a view is heading.
 */
#include "platform/ui/View.h"

#include "platform/core/Clock.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Parented to the watched widget, the watcher is deleted with it; returning false lets the resize
// reach the widget as usual.
class ResizeWatch : public QObject {
public:
    ResizeWatch(QWidget* widget, std::function<void()> layout)
        : QObject(widget)
        , layout_(std::move(layout)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            layout_();
        return false;
    }

private:
    std::function<void()> layout_;
};
const char* const kTagProperty = "tarvelloTag";
const char* const kBackgroundProperty = "tarvelloBackground";
const char* const kTargetAlphaProperty = "tarvelloTargetAlpha";
const char* const kPaintsOwnAlphaProperty = "tarvelloPaintsOwnAlpha";

// The alpha is the widget's own to paint: it asked for it, holds no other widget, and has no
// effect from an alpha set before.
bool ownsAlpha(const QWidget* view) {
    // Children would not fade with a self-painted alpha, and an existing effect already carries a
    // value, so either case keeps the effect path.
    return view->property(kPaintsOwnAlphaProperty).toBool() && !view->graphicsEffect() &&
           !view->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

namespace View {

qint64 tag(const QWidget* view) {
    return view ? view->property(kTagProperty).toLongLong() : 0;
}

void setTag(QWidget* view, qint64 tag) {
    if (view)
        view->setProperty(kTagProperty, tag);
}

// Depth-first, the view itself first; a wanted tag of 0 matches any untagged widget.
QWidget* viewWithTag(QWidget* view, qint64 wanted) {
    if (!view)
        return nullptr;
    if (tag(view) == wanted)
        return view;
    for (QObject* child : view->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child))
            if (QWidget* found = viewWithTag(widget, wanted))
                return found;
    }
    return nullptr;
}

double alpha(const QWidget* view) {
    if (!view)
        return 0;
    // A set own-alpha property takes precedence over any effect; neither one means fully opaque.
    if (const QVariant own = view->property(kOwnAlphaProperty); own.isValid())
        return own.toDouble();
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect()))
        return effect->opacity();
    return 1.0;
}

void setAlpha(QWidget* view, double value) {
    if (!view)
        return;
    // Once the property is set, the widget keeps that path even after gaining children.
    if (view->property(kOwnAlphaProperty).isValid() || ownsAlpha(view)) {
        const double own = std::clamp(value, 0.0, 1.0);
        // Repaints only on an actual change.
        if (view->property(kOwnAlphaProperty) != QVariant(own)) {
            view->setProperty(kOwnAlphaProperty, own);
            view->update();
        }
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (value >= 1.0) {
        // Opaque views paint without an effect: effects nested in one another warn and cost
        // an offscreen pass each.
        if (effect)
            view->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::max(value, 0.0));
}

Clock::Handle animateAlpha(QWidget* view, double to, int durationMs,
                           std::function<void(bool finished)> completion) {
    // Starts from the current alpha, so an interrupted fade continues from where it stopped.
    const double from = alpha(view);
    QPointer<QWidget> guard(view);
    if (view)
        view->setProperty(kTargetAlphaProperty, to);
    return Clock::current().animate(
        durationMs, view,
        [guard, from, to](double progress) {
            if (guard)
                setAlpha(guard, from + (to - from) * progress);
        },
        [guard, to, completion = std::move(completion)](bool finished) {
            // A later animation of the view keeps its own target.
            if (guard && guard->property(kTargetAlphaProperty) == QVariant(to))
                guard->setProperty(kTargetAlphaProperty, QVariant());
            if (completion)
                completion(finished);
        });
}

void setPaintsOwnAlpha(QWidget* view) {
    if (view)
        view->setProperty(kPaintsOwnAlphaProperty, true);
}

// Mid-fade from 1 to 0 this reports 0 while alpha reads about 0.5.
double targetAlpha(const QWidget* view) {
    if (!view)
        return 0;
    const QVariant target = view->property(kTargetAlphaProperty);
    return target.isValid() ? std::clamp(target.toDouble(), 0.0, 1.0) : alpha(view);
}

QRect frame(const QWidget* view) {
    return view ? view->geometry() : QRect();
}

void setFrame(QWidget* view, const QRect& frame) {
    if (view)
        view->setGeometry(frame);
}

bool isHidden(const QWidget* view) {
    return !view || view->isHidden();
}

void setHidden(QWidget* view, bool hidden) {
    if (view)
        view->setHidden(hidden);
}

void setBackgroundColor(QWidget* view, const QColor& color) {
    if (!view)
        return;
    // An invalid colour turns background filling off.
    view->setProperty(kBackgroundProperty, color);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    view->setAutoFillBackground(color.isValid());
}

QColor backgroundColor(const QWidget* view) {
    return view ? view->property(kBackgroundProperty).value<QColor>() : QColor();
}

QVBoxLayout* edgeColumn(QWidget* view, RowSpacing spacing) {
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    if (spacing == RowSpacing::None)
        column->setSpacing(0);
    return column;
}

double cornerRadius(const QWidget* view) {
    return view ? view->property(kCornerRadiusProperty).toDouble() : 0;
}

void setCornerRadius(QWidget* view, double radius) {
    if (view)
        view->setProperty(kCornerRadiusProperty, radius);
}

// Hiding before reparenting keeps the widget from showing as its own window; deleteLater defers
// deletion until control returns to the event loop.
void removeFromSuperview(QWidget* view) {
    if (!view)
        return;
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

// Each call adds another watcher, and every callback runs on each resize.
void onResize(QWidget* view, std::function<void()> layout) {
    new ResizeWatch(view, std::move(layout));
}

} // namespace View
