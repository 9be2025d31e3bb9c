#include "platform/ui/Window.h"

#include "platform/core/AppQuit.h"
#include "platform/ui/PresentationBackdrop.h"
#include "platform/ui/ScreenLook.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {
QPointer<Window>& key() {
    static QPointer<Window> window;
    return window;
}
QPointer<Window>& application() {
    static QPointer<Window> window;
    return window;
}
const char* const kWindowProperty = "tarvelloWindow";

// The top-level widget of a window of its own. The window system's close (its close button)
// leaves it shown while a screen of the window writes to the back end: a sale sent and not
// answered would go on unseen, and the merchant could charge it again. The application closing
// its windows as it quits closes it. A lookup holds nothing up: with nothing presented over the
// root, a screen it shows that only looks something up takes its way out on Escape and on the
// window system's close, which then goes on.
class OwnWindowWidget : public QWidget {
public:
    explicit OwnWindowWidget(Window* window)
        : window_(window) {}

    Window* window() const { return window_; }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (AppQuit::quitting() || !window_) {
            QWidget::closeEvent(event);
            return;
        }
        if (window_->writesToBackEnd()) {
            event->ignore();
            return;
        }
        leaveLookup();
        QWidget::closeEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel))
            leaveLookup();
        QWidget::keyPressEvent(event);
    }

private:
    // Nothing leaves while a screen of the window writes to the back end.
    void leaveLookup() {
        if (window_ && window_->rootViewController() &&
            window_->presentedViewControllers().isEmpty() && !window_->writesToBackEnd())
            ViewController::leaveShownLookup(window_->rootViewController());
    }

    QPointer<Window> window_;
};

// An anchored popover: its distance from the window's edges and from its source, its arrow's
// height, its corners' radius and the frame around its content.
constexpr int kPopoverMargin = 8;
constexpr int kPopoverGap = 2;
constexpr int kPopoverArrow = 10;
constexpr int kPopoverRadius = 10;
constexpr int kPopoverInset = 4;

// The modal container of a presented screen. Closing it by the window system (Escape, the
// close button, a tap beside a popover) is the screen's to answer: it leaves by its own way out,
// or stays (ViewController::presentationClosedByUser). The application closing its windows as it
// quits is nobody's answer: the container closes, and the screen hears nothing of it; it shows
// again when the quit is refused.
class PresentationDialog : public QDialog {
public:
    // Where it stands: over the whole window, as a sheet in its middle, as a popover at its own
    // size, or as a popover pointing at its source.
    enum class Place { Whole, Sheet, Popover, Anchored };

    PresentationDialog(QWidget* parent, Qt::WindowFlags flags, ViewController* screen, Place place)
        : QDialog(parent, flags)
        , place(place)
        , screen_(screen) {}

    const Place place;

    void reject() override {
        if (screen_)
            screen_->presentationClosedByUser();
    }

    // The window that presents it, while its screen is there.
    Window* presentingWindow() const { return screen_ ? screen_->window() : nullptr; }
    // The screen it holds, while that is there.
    ViewController* screen() const { return screen_; }

    // Hidden by itself while it holds its screen (Window::isPresentationHidden).
    bool hiddenAlone = false;

    // The platform window goes with the application: a hidden container lets go of its own
    // while the platform is still there, so one deleted later (a window kept in a global)
    // has none left to take down.
    static void releasePlatformWindowsOfHidden() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* container = dynamic_cast<PresentationDialog*>(top);
                container && !container->isVisible() && container->windowHandle())
                container->destroy();
    }

    // Drawn as a popover's bubble: a rounded panel with an arrow at x towards its source, on
    // the top edge (up) or the bottom one.
    void setBubble(bool arrowUp, int arrowX) {
        bubble_ = true;
        arrowUp_ = arrowUp;
        arrowX_ = arrowX;
        bubbleSize_ = QSize();
        update();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (AppQuit::quitting()) {
            event->accept();
            // Another window may refuse its close: then the quit does not happen, and the
            // screen shows again as it was.
            AppQuit::whenQuitRefused(this, [this] {
                Window* window = screen_ ? screen_->window() : nullptr;
                if (window && window->presentationContainer(screen_) == this)
                    show();
            });
            return;
        }
        event->ignore();
        reject();
    }
    void paintEvent(QPaintEvent* event) override {
        if (!bubble_) {
            QDialog::paintEvent(event);
            return;
        }
        // The outline is made again only when the popover's size or arrow changes.
        if (bubbleSize_ != size()) {
            bubblePath_ = bubbleOutline();
            bubbleSize_ = size();
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(bubblePath_, Qt::white);
        painter.setPen(QPen(QColor(200, 199, 204), 1));
        painter.drawPath(bubblePath_);
    }

private:
    // The rounded panel and its arrow as one outline.
    QPainterPath bubbleOutline() const {
        const QRectF body = QRectF(rect()).adjusted(0.5, arrowUp_ ? kPopoverArrow + 0.5 : 0.5, -0.5,
                                                    arrowUp_ ? -0.5 : -kPopoverArrow - 0.5);
        QPainterPath path;
        path.addRoundedRect(body, kPopoverRadius, kPopoverRadius);
        const qreal edge = arrowUp_ ? body.top() : body.bottom();
        const qreal tip = arrowUp_ ? edge - kPopoverArrow : edge + kPopoverArrow;
        QPainterPath arrow;
        arrow.moveTo(arrowX_ - kPopoverArrow, edge + (arrowUp_ ? 1 : -1));
        arrow.lineTo(arrowX_, tip);
        arrow.lineTo(arrowX_ + kPopoverArrow, edge + (arrowUp_ ? 1 : -1));
        arrow.closeSubpath();
        return path.united(arrow);
    }

    QPointer<ViewController> screen_;
    bool bubble_ = false;
    bool arrowUp_ = true;
    int arrowX_ = 0;
    QPainterPath bubblePath_;
    QSize bubbleSize_; // the size bubblePath_ was made for; invalid: to be made
};

// The size a popover's content takes: the screen's preferred content size when it asks for
// one, else what its view asks for.
QSize popoverContentSize(ViewController* presented) {
    const QSize preferred = presented->preferredContentSize();
    if (preferred.isValid() && !preferred.isEmpty())
        return preferred;
    QWidget* content = presented->view();
    return content->sizeHint().expandedTo(content->minimumSize());
}

// The popover takes its content's size and stands below its source's rectangle, its arrow
// pointing at it, or above it when there is no room below; always within the window's area.
void placeAnchoredPopover(PresentationDialog* popover, ViewController* presented,
                          const QRect& area) {
    QWidget* source = presented->popoverSourceView();
    if (!source)
        return;
    const QMargins frame(kPopoverInset, kPopoverInset, kPopoverInset, kPopoverInset);
    const QSize room = area.size() - QSize(2 * kPopoverMargin, 2 * kPopoverMargin + kPopoverArrow) -
                       QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize inner = popoverContentSize(presented).boundedTo(room);
    const QSize size(inner.width() + frame.left() + frame.right(),
                     inner.height() + frame.top() + frame.bottom() + kPopoverArrow);
    const QRect anchor(source->mapToGlobal(presented->popoverSourceRect().topLeft()),
                       presented->popoverSourceRect().size());
    const int top = area.top() + kPopoverMargin;
    const int lowest = std::max(top, area.bottom() + 1 - kPopoverMargin - size.height());
    bool below = true;
    int y = anchor.bottom() + 1 + kPopoverGap;
    if (y > lowest && anchor.top() - kPopoverGap - size.height() >= top) {
        below = false;
        y = anchor.top() - kPopoverGap - size.height();
    }
    y = std::clamp(y, top, lowest);
    const int left = area.left() + kPopoverMargin;
    const int x = std::clamp(anchor.center().x() - size.width() / 2, left,
                             std::max(left, area.right() + 1 - kPopoverMargin - size.width()));
    if (auto* layout = popover->layout())
        layout->setContentsMargins(
            frame + (below ? QMargins(0, kPopoverArrow, 0, 0) : QMargins(0, 0, 0, kPopoverArrow)));
    popover->setAttribute(Qt::WA_TranslucentBackground);
    // The client area, not the frame a platform may add around a window.
    popover->setGeometry(QRect(QPoint(x, y), size));
    const int reach = kPopoverRadius + kPopoverArrow;
    popover->setBubble(
        below, std::clamp(anchor.center().x() - x, reach, std::max(reach, size.width() - reach)));
}
} // namespace

Window::Window(QObject* parent)
    : QObject(parent)
    , widget_(new OwnWindowWidget(this)) {
    // Closing it as the application quits is told apart from the user's close.
    AppQuit::watch();
    widget_->resize(Device::current().screenSize());
    ScreenLook::markScreenWidget(widget_);
    auto* layout = View::edgeColumn(widget_);
    // The window is the screen: its root's minimum size must not grow it past the screen.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    widget_->installEventFilter(this);
}

Window::Window(QWidget* external, bool)
    : QObject(external)
    , widget_(external)
    , ownsWidget_(false)
    , closed_(external->isHidden()) {
    // Told before the widget deletes its children, this window among them.
    connect(external, &QObject::destroyed, this, &Window::hostWidgetDestroyed);
    external->installEventFilter(this);
}

void Window::hostWidgetDestroyed() {
    const QList<ViewController*> presented = presentedViewControllers();
    // Nothing to keep, or the application is ending: everything goes with the widget.
    if (!QCoreApplication::instance() || presented.isEmpty() || AppQuit::quitting())
        return;
    outlivedHost_ = true;
    setParent(nullptr);
    for (ViewController* screen : presented)
        if (QWidget* container = screen->presentationContainer_) {
            container->setParent(nullptr, container->windowFlags());
            container->show();
        }
    // The widget hid as it went; its presentations show on their own.
    if (std::exchange(closed_, false))
        emit closedChanged(false);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { delete this; });
}

void Window::goWhenNothingIsPresented() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (presentedViewControllers().isEmpty())
                deleteLater();
        },
        Qt::QueuedConnection);
}

Window::~Window() {
    if (outlivedHost_) {
        // Their containers stand on their own: nothing else takes them away.
        for (ViewController* screen : presentedViewControllers())
            delete screen->presentationContainer_.data();
    }
    if (root_ && root_->parent() == this) {
        delete root_.data();
    }
    if (ownsWidget_ && widget_) {
        // Going with the window is no close of it.
        widget_->removeEventFilter(this);
        delete widget_.data();
    }
}

Window* Window::forWidget(QWidget* host) {
    if (!host)
        return keyWindow();
    QWidget* top = host->window();
    if (auto* existing = top->property(kWindowProperty).value<Window*>())
        return existing;
    auto* window = new Window(top, true);
    top->setProperty(kWindowProperty, QVariant::fromValue(window));
    auto* root = new HostViewController(top, window);
    root->window_ = window;
    root->appearance_ = ViewController::Appearance::Appeared;
    window->root_ = root;
    key() = window;
    return window;
}

Window* Window::keyWindow() {
    if (Window* window = key(); window && window->standsOnItsWidget())
        return window;
    if (!QCoreApplication::instance())
        return nullptr;
    if (Window* window = overTopLevel(QApplication::activeWindow()))
        return window;
    if (Window* window = application();
        window && window->standsOnItsWidget() && window->widget_->isVisible())
        return window;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            if (Window* window = overTopLevel(top))
                return window;
    return nullptr;
}

Window* Window::overTopLevel(QWidget* top) {
    if (!top || !top->isWindow())
        return nullptr;
    Window* window = nullptr;
    if (auto* container = dynamic_cast<PresentationDialog*>(top))
        window = container->presentingWindow();
    else if (auto* own = dynamic_cast<OwnWindowWidget*>(top))
        window = own->window();
    else if (top->windowType() == Qt::Window || top->windowType() == Qt::Dialog)
        window = forWidget(top);
    return window && window->standsOnItsWidget() ? window : nullptr;
}

void Window::setRootViewController(ViewController* root) {
    if (root_ == root)
        return;
    if (root_) {
        if (root_->appearance_ != ViewController::Appearance::Disappeared) {
            root_->beginAppearanceTransition(false, false);
            root_->endAppearanceTransition();
        }
        root_->window_ = nullptr;
        if (root_->view_ && ownsWidget_)
            root_->view_->setParent(nullptr);
    }
    root_ = root;
    if (!root)
        return;
    root->window_ = this;
    if (!root->parent())
        root->setParent(this);
    if (ownsWidget_) {
        widget_->layout()->addWidget(root->view());
        if (widget_->isVisible()) {
            root->beginAppearanceTransition(true, false);
            root->endAppearanceTransition();
        }
    }
}

Window* Window::applicationWindow() {
    return application();
}

void Window::makeKeyAndVisible() {
    key() = this;
    if (ownsWidget_)
        application() = this;
    if (!widget_)
        return;
    widget_->show();
    if (root_ && root_->appearance_ == ViewController::Appearance::Disappeared) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

QList<ViewController*> Window::presentedViewControllers() const {
    QList<ViewController*> stack;
    for (ViewController* c = root_ ? root_->presented_.data() : nullptr; c; c = c->presented_)
        stack.append(c);
    return stack;
}

ViewController* Window::topViewController() const {
    ViewController* top = root_;
    while (top && top->presented_)
        top = top->presented_;
    return top;
}

void Window::whenNoPresentationLeaves(std::function<void()> then) {
    ViewController* leaving = nullptr;
    for (ViewController* c : presentedViewControllers())
        if (c->beingDismissed_) {
            leaving = c;
            break;
        }
    if (!leaving) {
        then();
        return;
    }
    // The dismissal takes the screens above the one leaving with it. Asked again once it is
    // over, in case another one has begun meanwhile.
    QPointer<Window> self(this);
    leaving->presenting_->dismissPresented(true, [self, then = std::move(then)]() mutable {
        if (self)
            self->whenNoPresentationLeaves(std::move(then));
        else
            then();
    });
}

QWidget* Window::presentationContainer(ViewController* presented) const {
    return presented ? presented->presentationContainer_.data() : nullptr;
}

bool Window::writesToBackEnd() const {
    QList<ViewController*> screens = presentedViewControllers();
    if (root_)
        screens.prepend(root_);
    return std::any_of(screens.begin(), screens.end(), [](ViewController* screen) {
        return ViewController::anyShown(screen, &ViewController::isWaitingForBackEnd);
    });
}

bool Window::isPresentationHidden(const ViewController* presented) const {
    auto* container =
        presented ? dynamic_cast<PresentationDialog*>(presented->presentationContainer_.data())
                  : nullptr;
    return container && container->hiddenAlone;
}

bool Window::isOutOfReach(const ViewController* screen) const {
    return screen && (closed_ || isPresentationHidden(screen->topLevel()));
}

QList<ViewController*> Window::presentationsKeptOverRootChange() const {
    QList<ViewController*> kept;
    for (ViewController* presented : presentedViewControllers())
        if (presented->runsFlowOfItsOwn())
            kept.append(presented);
    return kept;
}

void Window::showPresentation(ViewController* presented) {
    // Closing the container as the application quits is told apart from the user's close.
    AppQuit::watch();
    // Once per application: its quit takes the presentations down as its event loop ends, or
    // else first thing in its teardown (post routines run once: set again for the next one).
    static QPointer<QCoreApplication> watched;
    if (QCoreApplication* app = QCoreApplication::instance(); app && watched != app) {
        watched = app;
        connect(app, &QCoreApplication::aboutToQuit, app, &Window::takeDownPresentationsAtQuit);
        qAddPostRoutine([] {
            takeDownPresentationsAtQuit();
            PresentationDialog::releasePlatformWindowsOfHidden();
        });
    }
    using Style = ViewController::ModalPresentationStyle;
    using Place = PresentationDialog::Place;
    const bool anchored = presented->isAnchoredPopover();
    Style style = presented->modalStyle_;
    // A popover pointing at a view adapts to the full screen on a phone.
    if (style == Style::Popover && presented->popoverSourceView_ && !anchored)
        style = Style::OverFullScreen;
    Qt::WindowFlags flags = Qt::Dialog;
    if (style == Style::Popover)
        flags = Qt::Popup;
    else if (style == Style::OverFullScreen || style == Style::OverCurrentContext)
        flags = Qt::Dialog | Qt::FramelessWindowHint;
    const bool pad = Device::current().isIpad();
    Place place = Place::Whole;
    if (anchored)
        place = Place::Anchored;
    else if (pad && style == Style::Popover)
        place = Place::Popover;
    else if (pad && (style == Style::FormSheet || style == Style::PageSheet))
        place = Place::Sheet;
    auto* dialog = new PresentationDialog(widget_, flags, presented, place);
    dialog->setObjectName(QStringLiteral("presentationContainer"));
    ScreenLook::markScreenWidget(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    if (style == Style::OverFullScreen || style == Style::OverCurrentContext) {
        // What shows through it: the window and the presentations under this one.
        new PresentationBackdrop(dialog, [this, screen = QPointer<ViewController>(presented)] {
            QList<QWidget*> below;
            // A host's widget going away is no picture's any more.
            if (widget_ && !outlivedHost_)
                below.append(widget_);
            for (ViewController* lower : presentedViewControllers()) {
                if (lower == screen)
                    break;
                below.append(lower->presentationContainer_.data());
            }
            return below;
        });
    }
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // Sized as the screen, the sheet or the popover, not by what it holds.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(presented->view());
    presented->view()->show();
    presented->presentationContainer_ = dialog;
    dialog->installEventFilter(this);
    placePresentation(presented);
    dialog->show();
}

QWidget* Window::keyboardContainer() const {
    const QList<ViewController*> stack = presentedViewControllers();
    for (auto screen = stack.rbegin(); screen != stack.rend(); ++screen) {
        QWidget* container = (*screen)->presentationContainer_;
        if (container && container->isVisible())
            return container->windowType() == Qt::Popup ? nullptr : container;
    }
    return nullptr;
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
    // The window hidden (its close, a hide; not a quit's, nor a window system's minimising) is
    // closed until it shows again. A presentation's container hidden so while it holds its
    // screen (not as the presentation leaves) is hidden until it shows again.
    const bool hidden =
        event->type() == QEvent::Hide && !event->spontaneous() && !AppQuit::quitting();
    if (hidden || event->type() == QEvent::Show) {
        if (watched == widget_) {
            if (closed_ != hidden) {
                closed_ = hidden;
                emit closedChanged(hidden);
            }
        } else if (auto* container = dynamic_cast<PresentationDialog*>(watched)) {
            ViewController* screen = container->screen();
            if (screen && screen->presentationContainer_ == container &&
                container->hiddenAlone != hidden) {
                container->hiddenAlone = hidden;
                emit presentationHiddenChanged(screen, hidden);
            }
        }
    }
    // Passed on once the activation is done: the window system may report it again meanwhile.
    if (event->type() == QEvent::WindowActivate && watched != keyboardContainer())
        QMetaObject::invokeMethod(this, &Window::passKeyboardUp, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void Window::passKeyboardUp() {
    QWidget* top = keyboardContainer();
    QWidget* active = QApplication::activeWindow();
    if (!top || !active || active == top)
        return;
    const QList<ViewController*> stack = presentedViewControllers();
    const bool under = active == widget_ ||
                       std::any_of(stack.begin(), stack.end(), [active](ViewController* screen) {
                           return screen->presentationContainer_ == active;
                       });
    if (under)
        top->activateWindow();
}

void Window::takeDownPresentationsAtQuit() {
    QList<QPointer<Window>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* container = dynamic_cast<PresentationDialog*>(top))
            if (Window* window = container->presentingWindow(); window && !windows.contains(window))
                windows.append(window);
    for (const QPointer<Window>& window : windows)
        if (window)
            window->takeDownPresentations();
    // A container whose screen has gone already waits for its deletion: hidden meanwhile.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (dynamic_cast<PresentationDialog*>(top) && top->isVisible())
            top->hide();
}

void Window::takeDownPresentations() {
    const QList<ViewController*> stack = presentedViewControllers();
    const QList<QPointer<ViewController>> topFirst(stack.rbegin(), stack.rend());
    for (const QPointer<ViewController>& screen : topFirst)
        if (screen)
            screen->leavePresentationAtQuit();
    // A window that outlived its host's widget stood only for them: it goes with them.
    if (outlivedHost_)
        delete this;
}

void Window::placePresentation(ViewController* presented) {
    auto* dialog = static_cast<PresentationDialog*>(presented->presentationContainer_.data());
    if (!dialog)
        return;
    using Place = PresentationDialog::Place;
    const QSize whole = widget_ && widget_->size().isValid() && !widget_->size().isEmpty()
                            ? widget_->size()
                            : Device::current().screenSize();
    const QPoint origin = widget_ ? widget_->mapToGlobal(QPoint(0, 0)) : QPoint();
    if (dialog->place == Place::Anchored) {
        placeAnchoredPopover(dialog, presented, QRect(origin, whole));
        return;
    }
    QSize size = whole;
    if (dialog->place == Place::Sheet)
        size = QSize(540, 620);
    else if (dialog->place == Place::Popover)
        size = popoverContentSize(presented).boundedTo(whole);
    // Centred in the window, or, shown already, about where it stands. The geometry is the
    // client area's: a platform's window frame around it must not shift it.
    QPoint centre = origin + QPoint(whole.width() / 2, whole.height() / 2);
    if (dialog->isVisible())
        centre = dialog->geometry().center() + QPoint(1, 1);
    dialog->setGeometry(QRect(centre - QPoint(size.width() / 2, size.height() / 2), size));
}

void Window::hidePresentation(ViewController* presented) {
    QPointer<QWidget> dialog = presented->presentationContainer_;
    presented->presentationContainer_ = nullptr;
    if (!dialog)
        return;
    if (presented->view_ && dialog->isAncestorOf(presented->view_)) {
        presented->view_->hide();
        presented->view_->setParent(nullptr);
    }
    const bool hadKeyboard = dialog->isActiveWindow();
    dialog->hide();
    dialog->deleteLater();
    if (outlivedHost_)
        goWhenNothingIsPresented();
    // The keyboard goes back to what shows below: the presenter's presentation or the window.
    if (hadKeyboard) {
        ViewController* below = presented->presenting_;
        QWidget* container = below ? below->presentationContainer_.data() : nullptr;
        if (QWidget* next = container ? container : widget_.data(); next && next->isVisible())
            next->activateWindow();
    }
}
