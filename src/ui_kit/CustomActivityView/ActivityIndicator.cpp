/*
 * Shows and hides a loading overlay on a host view: a widget tagged kOverlayTag that covers the
 * host less insets, swallows touches and holds a spinner with a caption. Every display overload
 * funnels into the full-parameter one, with defaults of size 68, the GlobalTexts loading caption,
 * white, alpha 1, no insets and animation on. Hiding fades the overlay's alpha and removes it when
 * the fade ends. While the fade runs, the tarvelloHiding property marks the overlay so that
 * repeated hides start no second fade. The ViewController methods forward each call to mainView,
 * and isWaitingForBackEnd searches that view, within its own window, for an overlay that is not
 * fading out.
 */
#include "ui_kit/CustomActivityView/ActivityIndicator.h"

#include "platform/core/Clock.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "ui_kit/CustomActivityView/CustomActivityIndicatorView.h"
#include "ui_kit/UIKitSupport.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace {

// Keeps the overlay on its host's rectangle less the insets. While it appears, its cover grows
// from the host's centre to that rectangle; the spinner and its caption, which stand in the
// middle, show whole from the first frame and only the cover is drawn growing.
class OverlayView : public QWidget {
public:
    // The overlay is a child of the host and filters the host's events, so its geometry follows
    // every host resize. WA_NoMousePropagation stops mouse events that reach it from passing up to
    // the host.
    OverlayView(QWidget* host, const QMargins& insets)
        : QWidget(host)
        , insets_(insets) {
        setObjectName(QStringLiteral("loadingOverlay"));
        setAttribute(Qt::WA_NoMousePropagation);
        host->installEventFilter(this);
    }
    // The host's rectangle minus the insets, in host coordinates. Empty when there is no parent.
    QRect target() const {
        return parentWidget() ? parentWidget()->rect().marginsRemoved(insets_) : QRect();
    }
    // How far the cover has grown, 0 to 1.
    void setGrowth(double growth) {
        growth_ = growth;
        update();
    }
    // The part of the overlay the cover fills, in its own coordinates: from the host's centre
    // as it is now (a point) to the whole overlay.
    QRect cover() const {
        // Worked case: a 400×300 host with no insets has centre (199,149). At growth 0.5 the cover
        // starts at (100,75) and is 200×150. Growth 0 gives an empty rectangle, so nothing is
        // painted, and negative growth counts as 0.
        if (growth_ >= 1.0 || !parentWidget())
            return rect();
        const QPoint from = parentWidget()->rect().center() - pos();
        const double p = std::max(growth_, 0.0);
        return QRect(from.x() - int(from.x() * p), from.y() - int(from.y() * p), int(width() * p),
                     int(height() * p));
    }

protected:
    // Only host resizes move the overlay. The event is still passed on, so the host handles it as
    // usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(target());
        return QWidget::eventFilter(watched, event);
    }
    // Only the cover is filled. With autoFillBackground off, the rest of the overlay stays clear
    // while the cover grows. An invalid colour paints nothing.
    void paintEvent(QPaintEvent*) override {
        const QColor colour = View::backgroundColor(this);
        if (colour.isValid())
            QPainter(this).fillRect(cover(), colour);
    }
    // The cover takes every touch.
    void mousePressEvent(QMouseEvent*) override {}
    // The empty handlers leave press and release accepted, so a tap anywhere on the overlay, even
    // outside the growing cover, does not reach the views beneath.
    void mouseReleaseEvent(QMouseEvent*) override {}

private:
    QMargins insets_;
    // Starts at 1, so an overlay shown without animation paints whole at once.
    double growth_ = 1.0;
};

} // namespace

namespace ActivityIndicator {

// The default caption for every overload that takes no text.
QString defaultCaption() {
    return UIKitSupport::text(QStringLiteral("GlobalTexts"), QStringLiteral("loading"));
}

void displayLoadingIndicatorWithSizeTextBackgroundColorAlphaInsetsAnimated(
    QWidget* view, uint size, const QString& text, const QColor& backgroundColor, double alpha,
    const QMargins& insets, bool animated) {
    // A null host, or a host whose overlay still exists (including one fading out), is left alone,
    // so a display call during a fade does nothing.
    if (!view || isDisplayingActivityIndicator(view))
        return;
    auto* overlay = new OverlayView(view, insets);
    overlay->setGeometry(overlay->target());
    View::setBackgroundColor(overlay, backgroundColor);
    overlay->setAutoFillBackground(false); // the cover paints itself, growing
    View::setAlpha(overlay, alpha);
    // The tag is what hide, isDisplayingActivityIndicator and overlayInOwnWindow look for.
    View::setTag(overlay, kOverlayTag);
    CustomActivityIndicatorView* spinner =
        CustomActivityIndicatorView::activityViewWithSizeForViewWithLabelAndInsets(
            size, overlay, text, QMargins());
    // The spinner takes the same background colour as the overlay.
    View::setBackgroundColor(spinner, backgroundColor);
    // Raised above the host's other children so that it covers them.
    overlay->raise();
    overlay->show();
    // Without animation, growth stays 1 and the overlay shows whole.
    if (!animated)
        return;
    overlay->setGrowth(0);
    // The guard turns each callback into a no-op once the overlay is deleted, for example when it
    // is hidden without animation before the growth ends.
    QPointer<OverlayView> guard(overlay);
    Clock::current().animate(
        kFadeMs, overlay,
        [guard](double p) {
            if (guard)
                guard->setGrowth(p);
        },
        [guard](bool) {
            // Stopped early too: the cover stands whole.
            if (guard)
                guard->setGrowth(1);
        });
}

void displayLoadingIndicatorWithSizeTextBackgroundColorAlpha(QWidget* view, uint size,
                                                             const QString& text,
                                                             const QColor& backgroundColor,
                                                             double alpha) {
    displayLoadingIndicatorWithSizeTextBackgroundColorAlphaInsetsAnimated(
        view, size, text, backgroundColor, alpha, QMargins(), true);
}

void displayLoadingIndicatorWithSizeTextBackgroundColor(QWidget* view, uint size,
                                                        const QString& text,
                                                        const QColor& backgroundColor) {
    displayLoadingIndicatorWithSizeTextBackgroundColorAlpha(view, size, text, backgroundColor, 1.0);
}

void displayLoadingIndicatorWithSizeText(QWidget* view, uint size, const QString& text) {
    // White is the default background wherever no colour is passed.
    displayLoadingIndicatorWithSizeTextBackgroundColor(view, size, text, Qt::white);
}

void displayLoadingIndicatorWithSize(QWidget* view, uint size) {
    displayLoadingIndicatorWithSizeText(view, size, defaultCaption());
}

void displayLoadingIndicatorWithBackgroundColor(QWidget* view, const QColor& backgroundColor) {
    // Size 68 is the default for every overload that takes no size.
    displayLoadingIndicatorWithSizeTextBackgroundColor(view, 68, defaultCaption(), backgroundColor);
}

void displayLoadingIndicatorWithBackgroundColorAlpha(QWidget* view, const QColor& backgroundColor,
                                                     double alpha) {
    displayLoadingIndicatorWithSizeTextBackgroundColorAlpha(view, 68, defaultCaption(),
                                                            backgroundColor, alpha);
}

void displayLoadingIndicatorWithAlpha(QWidget* view, double alpha) {
    displayLoadingIndicatorWithBackgroundColorAlpha(view, Qt::white, alpha);
}

void displayLoadingIndicatorWithInsetsAnimated(QWidget* view, const QMargins& insets,
                                               bool animated) {
    displayLoadingIndicatorWithSizeTextBackgroundColorAlphaInsetsAnimated(
        view, 68, defaultCaption(), Qt::white, 1.0, insets, animated);
}

void displayLoadingIndicatorWithInsets(QWidget* view, const QMargins& insets) {
    displayLoadingIndicatorWithInsetsAnimated(view, insets, true);
}

void displayLoadingIndicatorWithText(QWidget* view, const QString& text) {
    displayLoadingIndicatorWithSizeText(view, 68, text);
}

void displayLoadingIndicatorAnimated(QWidget* view, bool animated) {
    displayLoadingIndicatorWithSizeTextBackgroundColorAlphaInsetsAnimated(
        view, 68, defaultCaption(), Qt::white, 1.0, QMargins(), animated);
}

// The plainest call: size 68, default caption, white, opaque, no insets, animated.
void displayLoadingIndicator(QWidget* view) {
    displayLoadingIndicatorAnimated(view, true);
}

// Ignores a host with no overlay or with one already fading out. So a second hide, animated or
// not, leaves the running fade to remove the overlay.
void hideLoadingIndicatorAnimated(QWidget* view, bool animated) {
    QWidget* overlay = View::viewWithTag(view, kOverlayTag);
    if (!overlay || overlay->property("tarvelloHiding").toBool())
        return;
    if (!animated) {
        // Removed at once, with no fade and no marker.
        View::removeFromSuperview(overlay);
        return;
    }
    // The marker makes later hides and overlayInOwnWindow treat the overlay as gone.
    // isDisplayingActivityIndicator still reports it until it is removed.
    overlay->setProperty("tarvelloHiding", true);
    QPointer<QWidget> guard(overlay);
    // Removed when the fade ends, also when it was stopped early.
    View::animateAlpha(overlay, 0.0, kFadeMs, [guard](bool) {
        if (guard)
            View::removeFromSuperview(guard);
    });
}

void hideLoadingIndicator(QWidget* view) {
    hideLoadingIndicatorAnimated(view, true);
}

// True from display until removal, including during the fade-out.
bool isDisplayingActivityIndicator(QWidget* view) {
    return View::viewWithTag(view, kOverlayTag) != nullptr;
}

} // namespace ActivityIndicator

// ---------------------------------------------------------------- the same on a screen

QWidget* ViewController::mainView() {
    // Uses a navigation controller's view only once it is loaded; otherwise, or when there is no
    // navigation controller, uses the screen's own view.
    if (NavigationController* nav = navigationController())
        if (nav->isViewLoaded())
            return nav->view();
    return view();
}

// Each screen method forwards to the free function of the same name, with mainView as the host.
// All defaults come from those functions.
void ViewController::displayLoadingIndicatorWithSizeTextBackgroundColorAlphaInsetsAnimated(
    uint size, const QString& text, const QColor& backgroundColor, double alpha,
    const QMargins& insets, bool animated) {
    ActivityIndicator::displayLoadingIndicatorWithSizeTextBackgroundColorAlphaInsetsAnimated(
        mainView(), size, text, backgroundColor, alpha, insets, animated);
}

void ViewController::displayLoadingIndicatorWithSizeTextBackgroundColorAlpha(
    uint size, const QString& text, const QColor& backgroundColor, double alpha) {
    ActivityIndicator::displayLoadingIndicatorWithSizeTextBackgroundColorAlpha(
        mainView(), size, text, backgroundColor, alpha);
}

void ViewController::displayLoadingIndicatorWithSizeTextBackgroundColor(
    uint size, const QString& text, const QColor& backgroundColor) {
    ActivityIndicator::displayLoadingIndicatorWithSizeTextBackgroundColor(mainView(), size, text,
                                                                          backgroundColor);
}

void ViewController::displayLoadingIndicatorWithSizeText(uint size, const QString& text) {
    ActivityIndicator::displayLoadingIndicatorWithSizeText(mainView(), size, text);
}

void ViewController::displayLoadingIndicatorWithSize(uint size) {
    ActivityIndicator::displayLoadingIndicatorWithSize(mainView(), size);
}

void ViewController::displayLoadingIndicatorWithBackgroundColor(const QColor& backgroundColor) {
    ActivityIndicator::displayLoadingIndicatorWithBackgroundColor(mainView(), backgroundColor);
}

void ViewController::displayLoadingIndicatorWithBackgroundColorAlpha(const QColor& backgroundColor,
                                                                     double alpha) {
    ActivityIndicator::displayLoadingIndicatorWithBackgroundColorAlpha(mainView(), backgroundColor,
                                                                       alpha);
}

void ViewController::displayLoadingIndicatorWithAlpha(double alpha) {
    ActivityIndicator::displayLoadingIndicatorWithAlpha(mainView(), alpha);
}

void ViewController::displayLoadingIndicatorWithInsetsAnimated(const QMargins& insets,
                                                               bool animated) {
    ActivityIndicator::displayLoadingIndicatorWithInsetsAnimated(mainView(), insets, animated);
}

void ViewController::displayLoadingIndicatorWithInsets(const QMargins& insets) {
    ActivityIndicator::displayLoadingIndicatorWithInsets(mainView(), insets);
}

void ViewController::displayLoadingIndicatorWithText(const QString& text) {
    ActivityIndicator::displayLoadingIndicatorWithText(mainView(), text);
}

void ViewController::displayLoadingIndicatorAnimated(bool animated) {
    ActivityIndicator::displayLoadingIndicatorAnimated(mainView(), animated);
}

void ViewController::displayLoadingIndicator() {
    ActivityIndicator::displayLoadingIndicator(mainView());
}

void ViewController::hideLoadingIndicatorAnimated(bool animated) {
    ActivityIndicator::hideLoadingIndicatorAnimated(mainView(), animated);
}

void ViewController::hideLoadingIndicator() {
    ActivityIndicator::hideLoadingIndicator(mainView());
}

// Asks about mainView, so it also reports an overlay put there by another screen that shares the
// same loaded navigation controller.
bool ViewController::isDisplayingActivityIndicator() {
    return ActivityIndicator::isDisplayingActivityIndicator(mainView());
}

namespace {
// The overlay shows on the view or a view inside it, short of the windows it holds (the
// presentations over it, which answer for themselves); one fading out waits for nothing.
bool overlayInOwnWindow(const QWidget* view) {
    // A tagged view answers for itself: true unless it is fading out. Its children are not
    // searched.
    if (View::tag(view) == ActivityIndicator::kOverlayTag)
        return !view->property("tarvelloHiding").toBool();
    // Recurses depth-first through child widgets and stops at the first overlay found. A child
    // that is a window is skipped together with everything it holds.
    for (const QObject* child : view->children())
        if (const auto* widget = qobject_cast<const QWidget*>(child);
            widget && !widget->isWindow() && overlayInOwnWindow(widget))
            return true;
    return false;
}
} // namespace

// True only when a non-fading overlay is found and holdsOnlyLookups answers false.
bool ViewController::isWaitingForBackEnd() {
    // The overlay shows while the screen waits for the back end; a screen that only looks
    // something up writes nothing.
    return overlayInOwnWindow(mainView()) && !holdsOnlyLookups();
}

// True only when a non-fading overlay shows and holdsOnlyLookups answers true.
bool ViewController::isOnlyLookingUp() {
    return overlayInOwnWindow(mainView()) && holdsOnlyLookups() && !isWaitingForBackEnd();
}
