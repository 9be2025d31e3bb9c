/*
 * Implements the screen base class. Its root widget is built lazily, and an event filter on it
 * runs the layout hooks on resize, show and layout requests. Appearance moves through Disappeared,
 * Appearing, Appeared and Disappearing, and each step is forwarded to the children whose views sit
 * inside this one. Presentation links (presented_, presenting_, window_) are read from the top of
 * the parent chain. Animated presentations and dismissals finish kTransitionMs later on the Clock,
 * and completions waiting on a dismissal are kept in a static table keyed by the first screen
 * dismissed. Segues go through the Storyboard registry, and a flow that cannot continue ends
 * through a FlowEndDelegate or the application's start-over handler.
 */
#include "platform/ui/ViewController.h"

#include "platform/core/BackEndExchange.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "platform/core/ShownOutcome.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenLook.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QAbstractButton>
#include <QEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// A screen as the console names it: its class and, when it has one, its object name.
QString describedScreen(const QObject* screen) {
    // A null screen is named "(none)" so the warnings below can always format both screens.
    if (!screen)
        return QStringLiteral("(none)");
    const QString className = QLatin1String(screen->metaObject()->className());
    const QString name = screen->objectName();
    // For example, a class LoginScreen with object name "main" prints as LoginScreen "main"; with
    // no object name it prints as just LoginScreen.
    return name.isEmpty() ? className : QStringLiteral("%1 \"%2\"").arg(className, name);
}

} // namespace

ViewController::ViewController(QObject* parent)
    : QObject(parent)
    , navigationItem_(this) {}

ViewController::~ViewController() {
    // This body runs before ~QObject clears the QPointers, so other screens still point here; each
    // link is cut only where it still names this screen.
    if (presented_ && presented_->presenting_ == this)
        presented_->presenting_ = nullptr;
    if (presenting_ && presenting_->presented_ == this)
        presenting_->presented_ = nullptr;
    if (parent_) {
        // children_ is a plain list and never forgets this screen by itself; the hook lets a
        // container drop its own records while the parent is still whole.
        parent_->children_.removeAll(this);
        parent_->childViewControllerDestroyed(this);
    }
    // The children are QObject children deleted later in ~QObject; clearing their parent_ first
    // stops their destructors from calling back into this half-destroyed screen.
    for (ViewController* child : children_)
        child->parent_ = nullptr;
    if (presentationContainer_)
        presentationContainer_->deleteLater();
    // Only an owned root widget is deleted here. A widget adopted with owned = false, such as a
    // host's, outlives the screen.
    if (view_ && ownsView_)
        delete view_.data();
}

QWidget* ViewController::view() {
    if (!view_) {
        // loadView may call adoptView itself. In that case the adopted widget wins, and a null
        // result with nothing adopted falls back to a plain QWidget.
        QWidget* built = loadView();
        if (!view_)
            view_ = built ? built : new QWidget();
        ScreenLook::markScreenWidget(view_);
        // The filter is installed before viewDidLoad, so any resize or show caused by the hook
        // already reaches the layout hooks. viewDidLoad runs after view_ is set, so calling view()
        // inside it does not build again.
        view_->installEventFilter(this);
        viewDidLoad();
    }
    return view_;
}

QWidget* ViewController::loadView() {
    auto* widget = new QWidget();
    View::setBackgroundColor(widget, Qt::white);
    return widget;
}

void ViewController::adoptView(QWidget* view, bool owned) {
    view_ = view;
    ownsView_ = owned;
}

void ViewController::setTitle(const QString& title) {
    title_ = title;
    navigationItem_.setTitle(title);
}

bool ViewController::eventFilter(QObject* watched, QEvent* event) {
    // inLayout_ stops re-entry: activating the layout inside layoutIfNeeded resizes the view and
    // posts these same events.
    if (watched == view_ && !inLayout_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
         event->type() == QEvent::LayoutRequest)) {
        if (event->type() == QEvent::LayoutRequest) {
            // Let the widget's own layout settle first, then report.
            const bool handled = QObject::eventFilter(watched, event);
            // The layout is activated before the hooks so that viewDidLayoutSubviews reads final
            // child geometry. The event still goes on to the widget, because handled comes from
            // the base filter.
            if (view_->layout())
                view_->layout()->activate();
            layoutIfNeeded();
            return handled;
        }
        layoutIfNeeded();
    }
    return QObject::eventFilter(watched, event);
}

void ViewController::layoutIfNeeded() {
    if (!view_ || inLayout_)
        return;
    inLayout_ = true;
    viewWillLayoutSubviews();
    // view_ is checked again because viewWillLayoutSubviews may delete the root widget, which
    // nulls the QPointer.
    if (view_ && view_->layout())
        view_->layout()->activate();
    viewDidLayoutSubviews();
    inLayout_ = false;
}

// ---------------------------------------------------------------- appearance

QList<ViewController*> ViewController::childViewControllersForAppearance() const {
    QList<ViewController*> shown;
    // Only loaded children whose view lies inside this screen's widget tree count. A child whose
    // view was placed elsewhere gets no forwarded appearance.
    for (ViewController* child : children_)
        if (child->isViewLoaded() && view_ && view_->isAncestorOf(child->view_))
            shown.append(child);
    return shown;
}

void ViewController::forwardAppearance(const std::function<void(ViewController*)>& call) {
    if (!shouldAutomaticallyForwardAppearanceMethods())
        return;
    const QList<ViewController*> shown = childViewControllersForAppearance();
    // The list is copied into QPointers so that a child deleted by an earlier child's hook is
    // skipped rather than called.
    for (const QPointer<ViewController>& child :
         QList<QPointer<ViewController>>(shown.begin(), shown.end()))
        if (child)
            call(child);
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    if (isAppearing) {
        // Beginning twice in the same direction does nothing, so containers and windows may both
        // drive a screen without doubling its hooks.
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing)
            return;
        // The view is loaded before viewWillAppear, so the hook can always touch its widgets.
        // Children are forwarded after the screen's own hook.
        view();
        appearance_ = Appearance::Appearing;
        viewWillAppear(animated);
        forwardAppearance(
            [animated](ViewController* c) { c->beginAppearanceTransition(true, animated); });
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing)
            return;
        appearance_ = Appearance::Disappearing;
        viewWillDisappear(animated);
        forwardAppearance(
            [animated](ViewController* c) { c->beginAppearanceTransition(false, animated); });
    }
}

void ViewController::endAppearanceTransition() {
    // End only completes a transition that was begun; on an Appeared or Disappeared screen it does
    // nothing. viewDidAppear gets false whatever animated flag began the transition.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        // Layout runs before viewDidAppear so the hook sees the shown geometry.
        layoutIfNeeded();
        viewDidAppear(false);
        forwardAppearance([](ViewController* c) { c->endAppearanceTransition(); });
        // The field being edited keeps the keyboard in the window the screen shows in, with or
        // without a window manager to activate that window again once the screen is in it.
        FirstResponder::focusWithin(view_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        // Left: an outcome it showed has been seen.
        shownOutcome_.reset();
        viewDidDisappear(false);
        forwardAppearance([](ViewController* c) { c->endAppearanceTransition(); });
    }
}

// ---------------------------------------------------------------- children

ViewController* ViewController::parentViewController() const {
    return parent_;
}

void ViewController::addChildViewController(ViewController* child) {
    // Null, self and an existing child are ignored. A child of another screen is first taken from
    // it, which calls its didMove with null.
    if (!child || child == this || child->parent_ == this)
        return;
    if (child->parent_)
        child->removeFromParentViewController();
    child->willMoveToParentViewController(this);
    child->parent_ = this;
    // Becoming a child clears presentationGone_, so a screen reused after a dismissal can present
    // again (leftPresentation).
    child->presentationGone_ = false;
    if (child->parent() != this)
        child->setParent(this);
    children_.append(child);
}

void ViewController::removeFromParentViewController() {
    // Only the screen link is cut; the QObject parent stays, so the former parent still deletes
    // the screen. willMove is left to the caller (unembedChildViewController).
    if (!parent_)
        return;
    parent_->children_.removeAll(this);
    parent_ = nullptr;
    didMoveToParentViewController(nullptr);
}

void ViewController::embedChildViewController(ViewController* child, QWidget* container) {
    if (!child)
        return;
    addChildViewController(child);
    // A null container means this screen's own root widget. A host without a layout gets an
    // edge-to-edge column, and the child view is appended to it.
    QWidget* host = container ? container : view();
    QWidget* childView = child->view();
    if (!host->layout())
        View::edgeColumn(host);
    host->layout()->addWidget(childView);
    childView->show();
    const bool showing =
        appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing;
    // A child appears only while this screen shows. If this screen is still Appearing, the child
    // is only begun; this screen's own endAppearanceTransition later forwards the end to it, since
    // its view now sits inside.
    if (showing && shouldAutomaticallyForwardAppearanceMethods()) {
        // movingToParent_ is true only during these two calls, for the child's hooks to read.
        child->movingToParent_ = true;
        child->beginAppearanceTransition(true, false);
        if (appearance_ == Appearance::Appeared)
            child->endAppearanceTransition();
        child->movingToParent_ = false;
    }
    child->didMoveToParentViewController(this);
}

void ViewController::unembedChildViewController(ViewController* child) {
    if (!child || child->parent_ != this)
        return;
    child->willMoveToParentViewController(nullptr);
    // Disappearance is run synchronously, so the child's hooks run before its view leaves.
    if (child->appearance_ != Appearance::Disappeared) {
        child->movingFromParent_ = true;
        child->beginAppearanceTransition(false, false);
        child->endAppearanceTransition();
        child->movingFromParent_ = false;
    }
    if (child->view_) {
        child->view_->hide();
        // The view is hidden and unparented, not deleted. It stays the child's, which deletes it
        // in its destructor when it owns it.
        child->view_->setParent(nullptr);
    }
    child->removeFromParentViewController();
}

void ViewController::fillPages(QStackedWidget* pages, const QList<ViewController*>& children,
                               ViewController* current) {
    // view() loads each child's view here if it was not already built. A null current leaves the
    // stack's own current page.
    for (ViewController* c : children)
        pages->addWidget(c->view());
    if (current)
        pages->setCurrentWidget(current->view());
}

void ViewController::dropPage(ViewController* child, QStackedWidget* pages) {
    if (child->appearanceState() != Appearance::Disappeared) {
        child->beginAppearanceTransition(false, false);
        child->endAppearanceTransition();
    }
    // isViewLoaded is checked first so that removing a page never builds a view just to take it
    // out.
    if (pages && child->isViewLoaded())
        pages->removeWidget(child->view());
    child->removeFromParentViewController();
    child->deleteLater();
}

NavigationController* ViewController::navigationController() const {
    // The walk starts at the parent, so a navigation controller finds the one that holds it, not
    // itself.
    for (ViewController* c = parent_; c; c = c->parent_)
        if (auto* nav = qobject_cast<NavigationController*>(c))
            return nav;
    return nullptr;
}

ViewController* ViewController::topLevel() const {
    // The root of the parent chain carries the presentation links for every screen under it.
    auto* c = const_cast<ViewController*>(this);
    while (c->parent_)
        c = c->parent_;
    return c;
}

// ---------------------------------------------------------------- presentation

ViewController* ViewController::presentedViewController() const {
    return topLevel()->presented_;
}

ViewController* ViewController::presentingViewController() const {
    return topLevel()->presenting_;
}

bool ViewController::isBeingDismissed() const {
    // A child counts as being dismissed when the top of its chain is.
    return beingDismissed_ || (parent_ && topLevel()->beingDismissed_);
}

Window* ViewController::window() const {
    return topLevel()->window_;
}

void ViewController::presentViewController(ViewController* controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller)
        return;
    ViewController* from = topLevel();
    // A screen whose presentation is being or has been dismissed refuses to present.
    if (from->beingDismissed_ || from->leftPresentation()) {
        // Nothing goes up on a screen on its way out: nobody could answer it there.
        Logging::warning(tarvelloUi,
                         QStringLiteral("ViewController: %1 is leaving; %2 is not shown")
                             .arg(describedScreen(from), describedScreen(controller)));
        // The refused screen is deleted only when nothing else owns it: no QObject parent and no
        // presenter.
        if (!controller->parent() && !controller->presenting_)
            controller->deleteLater();
        return;
    }
    // The new screen goes on top of the chain. Presenting from a covered screen therefore presents
    // from the topmost screen that is not leaving.
    while (from->presented_ && !from->presented_->beingDismissed_)
        from = from->presented_;
    Window* window = from->window_;
    if (!window) {
        // A screen outside any window presents from whatever the key window shows on top.
        window = Window::keyWindow();
        if (!window) {
            Logging::warning(
                tarvelloUi,
                QStringLiteral(
                    "ViewController: cannot present %1 from a screen that is not in a window")
                    .arg(describedScreen(controller)));
            return;
        }
        from = window->topViewController();
    }
    // A screen already presented, or embedded as a child, is refused and left as it is.
    if (controller->presenting_ || controller->parent_) {
        Logging::warning(tarvelloUi,
                         QStringLiteral("ViewController: the screen is already shown %1")
                             .arg(describedScreen(controller)));
        return;
    }
    controller->presenting_ = from;
    controller->presentationGone_ = false;
    controller->keepShownOutcome();
    from->presented_ = controller;
    controller->window_ = window;
    // A screen without a QObject parent is parented to the window and marked as owned by its
    // presentation. The dismissal's finish deletes it.
    if (!controller->parent()) {
        controller->setParent(window);
        controller->ownedByPresentation_ = true;
    }
    controller->beingPresented_ = true;
    // Only FullScreen makes the screen below disappear. Every other style leaves it Appeared under
    // the new screen.
    const bool covers = controller->modalStyle_ == ModalPresentationStyle::FullScreen;
    // QPointers let a deferred finish skip a screen deleted during the transition.
    QPointer<ViewController> below(from);
    QPointer<ViewController> shown(controller);
    if (covers)
        from->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    window->showPresentation(controller);
    auto finish = [below, shown, covers, completion = std::move(completion)] {
        if (shown) {
            shown->endAppearanceTransition();
            shown->beingPresented_ = false;
        }
        if (covers && below)
            below->endAppearanceTransition();
        if (completion)
            completion();
    };
    // Animated, the end of the transition comes kTransitionMs later on the Clock. Not animated,
    // finish and the completion run before this call returns.
    if (animated)
        Clock::current().callAfter(kTransitionMs, controller, std::move(finish));
    else
        finish();
}

void ViewController::setPopoverSource(QWidget* sourceView, const QRect& sourceRect) {
    popoverSourceView_ = sourceView;
    popoverSourceRect_ = sourceRect;
}

void ViewController::setPreferredContentSize(const QSize& size) {
    // An equal size does nothing. Otherwise the first screen up the parent chain that holds a
    // presentation container is placed again by its window.
    if (preferredContentSize_ == size)
        return;
    preferredContentSize_ = size;
    // The presented screen that holds this one (itself, or its navigation controller) follows.
    for (ViewController* c = this; c; c = c->parent_)
        if (c->presentationContainer_) {
            if (c->window_)
                c->window_->placePresentation(c);
            break;
        }
}

bool ViewController::isAnchoredPopover() const {
    // All three must hold. On a phone, a popover with a source is still not anchored.
    return modalStyle_ == ModalPresentationStyle::Popover && popoverSourceView_ &&
           Device::current().isIpad();
}

bool ViewController::anyShown(ViewController* screen, bool (ViewController::*question)()) {
    // An unloaded screen answers false without its view being built. The pointer to member lets
    // the same depth-first walk ask different questions.
    if (!screen->isViewLoaded())
        return false;
    if ((screen->*question)())
        return true;
    const QList<ViewController*> shown = screen->childViewControllersForAppearance();
    return std::any_of(shown.begin(), shown.end(),
                       [question](ViewController* child) { return anyShown(child, question); });
}

namespace {
// The innermost screen shown that only looks something up: a container's overlay test also sees
// the screens it shows.
ViewController* innermostLookingUp(ViewController* shown) {
    if (!shown || !shown->isViewLoaded())
        return nullptr;
    // Children are searched first, so the deepest match wins. A navigation controller whose top
    // screen only looks up yields that top screen.
    for (ViewController* child : shown->childViewControllersForAppearance())
        if (ViewController* found = innermostLookingUp(child))
            return found;
    return shown->isOnlyLookingUp() ? shown : nullptr;
}
} // namespace

bool ViewController::leaveShownLookup(ViewController* screen) {
    // The walk climbs from the found screen through its parents. For example, a child with no way
    // out inside a navigation controller falls to the controller's own way out.
    for (ViewController* way = innermostLookingUp(screen); way; way = way->parentViewController())
        if (way->leaveByOwnWayOut())
            return true;
    return false;
}

void ViewController::leaveLookups() {
    bool dropped = false;
    // findChildren is recursive, so the requests of child screens (their QObject children) are
    // reached too. The QPointer copy skips anything deleted along with an earlier delete.
    const QList<QObject*> children = findChildren<QObject*>();
    for (const QPointer<QObject>& held :
         QList<QPointer<QObject>>(children.begin(), children.end())) {
        const auto* exchange = dynamic_cast<const BackEndExchange*>(held.data());
        // Writes and exchanges no longer with the back end are left alone. A null entry makes the
        // dynamic_cast null, so it is skipped as well.
        if (!held || !exchange || !exchange->isWithBackEnd() || exchange->writes())
            continue;
        // Unanswered, so none of its own code is running: it goes now, before its answer.
        delete held.data();
        dropped = true;
    }
    // The overlay is hidden without animation, and only when a request was dropped and the overlay
    // shows.
    if (dropped && isViewLoaded() && isDisplayingActivityIndicator())
        hideLoadingIndicatorAnimated(false);
}

void ViewController::keepShownOutcome() {
    // A host's sheet started from a completion runs a flow of its own, not the outcome; a working
    // screen is no outcome either.
    if (runsFlowOfItsOwn() || !showsOutcome())
        return;
    // Only a held share is kept; an empty current value leaves any earlier share in place.
    if (std::shared_ptr<void> keepsake = ShownOutcome::current())
        shownOutcome_ = std::move(keepsake);
}

bool ViewController::leftPresentation() const {
    // presentationGone_ alone is not enough: a screen presented again regains its presenter and
    // window, and adding it as a child clears the flag.
    return presentationGone_ && !presenting_ && !window_;
}

bool ViewController::holdsOnlyLookups() const {
    bool lookingUp = false;
    for (QObject* held : findChildren<QObject*>()) {
        const auto* exchange = dynamic_cast<const BackEndExchange*>(held);
        if (!exchange || !exchange->isWithBackEnd())
            continue;
        // One write decides at once. For example, two lookups and no write answer true, and
        // nothing with the back end answers false.
        if (exchange->writes())
            return false;
        lookingUp = true;
    }
    return lookingUp;
}

void ViewController::presentationClosedByUser() {
    // The refusals are checked in order: already leaving or never presented, something presented
    // over it, then a write of the window pending.
    if (isBeingDismissed() || !presentingViewController())
        return;
    // A screen presented over this one is answered first.
    if (ViewController* over = presentedViewController(); over && !over->isBeingDismissed())
        return;
    // Nothing leaves while a write of the window is with the back end.
    if (Window* in = window(); in && in->writesToBackEnd())
        return;
    if (leaveByOwnWayOut())
        return;
    if (goesWhenClosedWithoutWayOut()) {
        // The presenter dismisses, which removes this screen and everything above it, unless any
        // screen it shows has an operation under way.
        if (!anyShown(this, &ViewController::isOperationUnderWay))
            presentingViewController()->dismissViewControllerAnimated(true);
        return;
    }
    // A popover that is not modal goes without animation; any other presentation stays.
    if (modalStyle_ == ModalPresentationStyle::Popover && !modalInPresentation_)
        dismissViewControllerAnimated(false);
}

bool ViewController::tapBarButtonItem(const QString& objectName) {
    NavigationController* navigation = navigationController();
    // Only the top screen of a loaded navigation controller can tap the bar.
    if (!navigation || navigation->topViewController() != this || !navigation->isViewLoaded())
        return false;
    // The bar's buttons of an earlier item may still wait for their deletion, hidden.
    const auto buttons = navigation->navigationBar()->findChildren<QAbstractButton*>(objectName);
    // Hidden buttons of an earlier item fail tapShownControl, so the first visible, enabled match
    // gets the click.
    return std::any_of(buttons.begin(), buttons.end(), tapShownControl);
}

bool ViewController::tapShownControl(QAbstractButton* control) {
    // isVisibleTo checks visibility inside the control's own window, so a hidden ancestor makes it
    // untappable.
    if (!control || !control->isEnabled() || !control->window() ||
        !control->isVisibleTo(control->window()))
        return false;
    control->click();
    return true;
}

void ViewController::dismissViewControllerAnimated(bool animated,
                                                   std::function<void()> completion) {
    // From the top of the chain: dismiss what it presents, else dismiss itself through its
    // presenter. With neither, the completion runs at once.
    ViewController* top = topLevel();
    if (top->presented_)
        top->dismissPresented(animated, std::move(completion));
    else if (top->presenting_)
        top->presenting_->dismissPresented(animated, std::move(completion));
    else if (completion)
        completion();
}

namespace {
// Completions waiting for a dismissal already under way, by dismissed screen.
QHash<ViewController*, QList<std::function<void()>>>& pendingDismissals() {
    // Entries live from the start of a dismissal until its finish takes them, or until
    // leavePresentationAtQuit removes them.
    static QHash<ViewController*, QList<std::function<void()>>> pending;
    return pending;
}
} // namespace

void ViewController::dismissPresented(bool animated, std::function<void()> completion) {
    ViewController* first = presented_;
    if (!first) {
        if (completion)
            completion();
        return;
    }
    // A second dismissal of a leaving screen adds its completion to the first dismissal's list, so
    // both run together once.
    if (first->beingDismissed_) {
        // Already leaving: run this completion with the dismissal's own.
        if (completion)
            pendingDismissals()[first].append(std::move(completion));
        return;
    }
    QList<QPointer<ViewController>> chain;
    // Prepending puts the topmost screen first. With A presenting B presenting C and this being A,
    // the chain is C, B, torn down from the top.
    for (ViewController* c = first; c; c = c->presented_)
        chain.prepend(c);
    for (const auto& c : chain)
        if (c)
            c->leaveLookups();
    bool covers = false;
    for (const auto& c : chain) {
        // beingDismissed_ makes presentViewController refuse these screens and stops its upward
        // walk before them.
        c->beingDismissed_ = true;
        c->beginAppearanceTransition(false, animated);
        if (c == first)
            covers = c->modalStyle_ == ModalPresentationStyle::FullScreen;
    }
    QPointer<ViewController> below(this);
    if (covers)
        beginAppearanceTransition(true, animated);
    if (completion)
        pendingDismissals()[first].append(std::move(completion));
    ViewController* key = first;
    // Every screen in the chain is held through a QPointer, so a screen deleted before a deferred
    // finish is skipped.
    auto finish = [below, chain, covers, key] {
        for (const auto& c : chain) {
            if (!c)
                continue;
            c->endAppearanceTransition();
            if (Window* window = c->window_)
                window->hidePresentation(c);
            // The presenter's link is cleared only while it still names this screen.
            if (c->presenting_ && c->presenting_->presented_ == c)
                c->presenting_->presented_ = nullptr;
            c->presenting_ = nullptr;
            c->window_ = nullptr;
            c->beingDismissed_ = false;
            c->presentationGone_ = true;
        }
        for (const auto& c : chain)
            if (c)
                c->presentationDismissed();
        if (covers && below)
            below->endAppearanceTransition();
        // Completions are taken out before they run, so a dismissal started inside one begins a
        // fresh list.
        const QList<std::function<void()>> completions = pendingDismissals().take(key);
        for (const auto& c : chain)
            if (c && c->ownedByPresentation_) {
                c->ownedByPresentation_ = false;
                // deleteLater means the dismissed screens still exist while the completions below
                // run.
                c->deleteLater();
            }
        for (const auto& done : completions)
            done();
    };
    if (animated)
        Clock::current().callAfter(kTransitionMs, nullptr, std::move(finish));
    else
        finish();
}

void ViewController::leavePresentationAtQuit() {
    // A dismissal under way never finishes: what waited for it is dropped while the
    // application is still there.
    pendingDismissals().remove(this);
    // The member is cleared before a possible delete this, so the destructor does not schedule the
    // same container again. Everything after uses only the local copy.
    const QPointer<QWidget> container = std::exchange(presentationContainer_, nullptr);
    if (container)
        container->hide();
    if (presenting_ && presenting_->presented_ == this)
        presenting_->presented_ = nullptr;
    presenting_ = nullptr;
    window_ = nullptr;
    beingPresented_ = false;
    beingDismissed_ = false;
    presentationGone_ = true;
    if (ownedByPresentation_) {
        delete this;
    } else if (view_ && container && container->isAncestorOf(view_)) {
        view_->hide();
        view_->setParent(nullptr);
    }
    delete container.data();
}

// ---------------------------------------------------------------- segues

void ViewController::setStoryboardInfo(const QString& storyboard, const QString& identifier) {
    storyboardName_ = storyboard;
    storyboardIdentifier_ = identifier;
}

bool ViewController::performSegueWithIdentifier(const QString& identifier, QObject* sender) {
    Storyboard::SegueTarget target;
    // A missing segue, or one without a destination, ends the flow as a cancel and returns false.
    if (!Storyboard::findSegue(this, identifier, &target)) {
        Logging::warning(tarvelloUi,
                         QStringLiteral("ViewController: no segue \"%1\" from %2; the flow ends")
                             .arg(identifier, QLatin1String(metaObject()->className())));
        endFlowAsCanceled();
        return false;
    }
    ViewController* destination = Storyboard::instantiate(target.storyboard, target.identifier);
    if (!destination) {
        Logging::warning(
            tarvelloUi,
            QStringLiteral("ViewController: segue \"%1\" leads to no screen; the flow ends")
                .arg(identifier));
        endFlowAsCanceled();
        return false;
    }
    StoryboardSegue segue(identifier, this, destination);
    prepareForSegue(segue, sender);
    switch (target.kind) {
    case SegueKind::Push:
        // A navigation controller pushes onto itself, other screens push onto the enclosing one.
        // With neither, the push falls through to a modal presentation.
        if (NavigationController* nav = qobject_cast<NavigationController*>(this)
                                            ? qobject_cast<NavigationController*>(this)
                                            : navigationController()) {
            nav->pushViewController(destination, true);
            break;
        }
        [[fallthrough]];
    case SegueKind::Modal:
        presentViewController(destination, true);
        break;
    case SegueKind::Embed: {
        // The container is looked up by object name, the segue's container name first, else the
        // identifier. With no match, the child fills this screen's own view.
        const QString name = target.containerName.isEmpty() ? identifier : target.containerName;
        QWidget* container = view()->findChild<QWidget*>(name);
        embedChildViewController(destination, container ? container : view());
        break;
    }
    }
    return true;
}

namespace {
std::function<void(ViewController*)>& startOverHandler() {
    // Process-wide and empty until setStartOver; a later call replaces the earlier handler.
    static std::function<void(ViewController*)> handler;
    return handler;
}
} // namespace

void ViewController::setStartOver(std::function<void(ViewController* screen)> startOver) {
    startOverHandler() = std::move(startOver);
}

void ViewController::endFlowAsCanceled() {
    // A flow controller takes the cancel first. Without one the start-over handler runs, and with
    // neither nothing happens.
    if (FlowEndDelegate* end = flowEndDelegate()) {
        end->canceled(
            TarvelloError::sdk(TarvelloErrorCode::UserCanceled, QStringLiteral("User canceled")));
        return;
    }
    // The handler is copied before the call, so a setStartOver made inside it cannot destroy the
    // function while it runs.
    if (const std::function<void(ViewController*)> startOver = startOverHandler())
        startOver(this);
}

FlowEndDelegate* ViewController::flowEndDelegate() const {
    for (const ViewController* level = this; level;) {
        // Each level checks the screen and its parents, then jumps to the presenter of its chain's
        // top. For example, C in navigation N presented by P inside D is checked as C, N, P, D.
        for (const ViewController* c = level; c; c = c->parent_)
            if (auto* delegate = dynamic_cast<FlowEndDelegate*>(const_cast<ViewController*>(c)))
                return delegate;
        level = level->topLevel()->presenting_;
    }
    return nullptr;
}

// ---------------------------------------------------------------- host wrapper

HostViewController::HostViewController(QWidget* hostWidget, QObject* parent)
    : ViewController(parent) {
    // With the host widget adopted up front, view() returns it at once. loadView, the screen
    // marking, the event filter and viewDidLoad therefore never run for it.
    adoptView(hostWidget, false);
}

// ---------------------------------------------------------------- traits and status bar

TraitCollection ViewController::traitCollection() const {
    if (parent_)
        if (auto traits = parent_->overrideTraitCollectionForChildViewController(
                const_cast<ViewController*>(this))) {
            TraitCollection inherited = parent_->traitCollection();
            // Only non-zero fields of the override replace the parent's. For example, a parent's
            // (2, 2) with override (1, 0) gives (1, 2).
            if (traits->horizontalSizeClass)
                inherited.horizontalSizeClass = traits->horizontalSizeClass;
            if (traits->verticalSizeClass)
                inherited.verticalSizeClass = traits->verticalSizeClass;
            return inherited;
        }
    if (parent_)
        return parent_->traitCollection();
    // A screen without a parent uses the device: horizontal 2 on a pad, 1 otherwise, and vertical
    // always 2.
    return TraitCollection{isIpad() ? 2 : 1, 2};
}

void ViewController::setOverrideTraitCollection(const TraitCollection& traits,
                                                ViewController* child) {
    // A null child is ignored; a second override for the same child replaces the first.
    if (child)
        childTraits_.insert(child, traits);
}

std::optional<TraitCollection>
ViewController::overrideTraitCollectionForChildViewController(ViewController* child) const {
    // Overrides are keyed by the child's pointer and are not removed when the child goes.
    const auto it = childTraits_.constFind(child);
    if (it == childTraits_.constEnd())
        return std::nullopt;
    return *it;
}

namespace {
int& applicationStatusBarStyle() {
    // Process-wide status bar state, read and written only through the Application functions
    // below.
    static int style = 0;
    return style;
}
bool& applicationStatusBarHidden() {
    static bool hidden = false;
    return hidden;
}
} // namespace

namespace Application {
int statusBarStyle() {
    return applicationStatusBarStyle();
}
void setStatusBarStyle(int style) {
    applicationStatusBarStyle() = style;
}
bool isStatusBarHidden() {
    return applicationStatusBarHidden();
}
void setStatusBarHidden(bool hidden, bool animated) {
    (void)animated;
    applicationStatusBarHidden() = hidden;
}
} // namespace Application
