#pragma once

#include "platform/ui/NavigationItem.h"
#include "platform/ui/Services.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QHash>
#include <QMargins>

class FlowEndDelegate;
class NavigationController;
class QAbstractButton;
class QStackedWidget;
class StoryboardSegue;
class Window;

// Size classes a screen lays itself out by: 0 unspecified, 1 compact, 2 regular.
struct TraitCollection {
    int horizontalSizeClass = 0;
    int verticalSizeClass = 0;
    bool operator==(const TraitCollection& o) const {
        return horizontalSizeClass == o.horizontalSizeClass &&
               verticalSizeClass == o.verticalSizeClass;
    }
};

// The application-wide status bar: its style (0 default, 1 light content, 3 dark content) and
// whether it is hidden.
namespace Application {
int statusBarStyle();
void setStatusBarStyle(int style);
// Whether the application hides the status bar (shown by default). There is no bar to
// animate here: the change is immediate either way.
bool isStatusBarHidden();
void setStatusBarHidden(bool hidden, bool animated = false);
} // namespace Application

// A screen: a QObject owning a root widget built on first use, with the lifecycle hooks the
// screens override, child screens, modal presentation and segues.
//
// Ownership: children and the screens of a navigation stack are QObject children of their
// container. A screen presented without a parent is owned by its presentation and deleted
// after its dismissal; hold it in a QPointer to look at it afterwards.
class ViewController : public QObject {
    Q_OBJECT
public:
    enum class ModalPresentationStyle {
        FullScreen = 0,
        PageSheet = 1,
        FormSheet = 2,
        CurrentContext = 3,
        Custom = 4,
        OverFullScreen = 5,
        OverCurrentContext = 6,
        Popover = 7,
    };
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    // Duration of animated presentations and dismissals, run on the Clock.
    static constexpr int kTransitionMs = 300;

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // The root widget, built by loadView() and followed by viewDidLoad() on first use.
    QWidget* view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void loadViewIfNeeded() { view(); }
    // A widget of the screen found by its objectName (the outlet's property name).
    template <class T = QWidget> T* outlet(const QString& name) {
        return view()->findChild<T*>(name);
    }

    QString title() const { return title_; }
    void setTitle(const QString& title);
    NavigationItem* navigationItem() { return &navigationItem_; }

    // Lifecycle hooks.
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }

    // Runs the layout hooks now (they also run when the root widget is resized or shown).
    void layoutIfNeeded();

    // Appearance, driven by containers and windows; forwarded to the children that show.
    Appearance appearanceState() const { return appearance_; }
    bool isVisible() const { return appearance_ == Appearance::Appeared; }
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }

    // Child screens.
    ViewController* parentViewController() const;
    QList<ViewController*> childViewControllers() const { return children_; }
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();
    // Adds the child, puts its view into the container (filling it) and lets it appear when
    // this screen shows.
    void embedChildViewController(ViewController* child, QWidget* container);
    // Takes the child's view out and removes the child, letting it disappear first.
    void unembedChildViewController(ViewController* child);

    // Opens the side menu of the side-menu container holding the screen (its top screen slides
    // right); nothing happens outside such a container.
    void showSlidingMenu();

    // The nearest navigation controller above this screen.
    NavigationController* navigationController() const;

    // Modal presentation. The completion runs once the presented screen shows. A screen on its
    // way out (its presentation being dismissed or already dismissed) presents nothing: the
    // screen handed in is dropped and the completion does not run.
    void presentViewController(ViewController* controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this screen presents, or this screen when it presents nothing. The
    // completion runs once the dismissed screens are gone.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const;
    ViewController* presentingViewController() const;
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const;
    bool isMovingFromParentViewController() const { return movingFromParent_; }
    bool isMovingToParentViewController() const { return movingToParent_; }
    ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
    virtual void setModalPresentationStyle(ModalPresentationStyle style) { modalStyle_ = style; }
    // A popover modal in presentation stays when a tap beside it (or any close of its window)
    // finds no way out of its own; any other presentation stays then anyway (see
    // presentationClosedByUser).
    bool isModalInPresentation() const { return modalInPresentation_; }
    void setModalInPresentation(bool modal) { modalInPresentation_ = modal; }
    // Where a popover presentation points: a rectangle in the source view's coordinates. On a
    // pad an anchored popover stands next to it; on a phone it shows over the full screen.
    void setPopoverSource(QWidget* sourceView, const QRect& sourceRect);
    QWidget* popoverSourceView() const { return popoverSourceView_; }
    QRect popoverSourceRect() const { return popoverSourceRect_; }
    // Shown as a popover anchored at its source: the popover style, a source, a pad.
    bool isAnchoredPopover() const;
    // The size the screen's content asks for in a popover (invalid when it asks for none); a
    // popover on show follows its changes.
    virtual QSize preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(const QSize& size);
    // The window system closed the presentation (its window's close button, Escape, a tap
    // beside a popover). That never takes a screen from under a flow, and never traps one: the
    // close is refused while a screen of the window writes to the back end (isWaitingForBackEnd)
    // or while another screen is presented over this one; else the screen leaves by its own way
    // out (leaveByOwnWayOut), as a tap on that control would. Without one, a presentation that
    // goes then (goesWhenClosedWithoutWayOut) is dismissed unless an operation is under way on
    // its screen (isOperationUnderWay), and a popover that is not modal in presentation goes as a
    // tap beside it does; any other screen stays.
    void presentationClosedByUser();
    // The screen's own way out (its exit, cancel or back control): triggers it as a tap would
    // and returns true; false when the screen has none here and now (none, hidden or disabled).
    // None by default.
    virtual bool leaveByOwnWayOut() { return false; }
    // A write of the screen is with the back end (a sale, refund, void, signature or setting
    // sent and not answered); a lookup (a session check, an operation or installments lookup) is
    // not. By default: its loading overlay shows (see ActivityIndicator.h), unless every request
    // the screen holds with the back end is a lookup (holdsOnlyLookups).
    virtual bool isWaitingForBackEnd();
    // The loading overlay shows, and every request the screen holds with the back end is a
    // lookup: it writes nothing (isWaitingForBackEnd), it only looks something up.
    bool isOnlyLookingUp();
    // The screen that only looks something up (isOnlyLookingUp) among those `screen` shows
    // (itself, or the screens it shows, the innermost first) takes its way out: its own
    // (leaveByOwnWayOut), else that of the nearest screen holding it, as a navigation's back
    // button. True when a way out was taken.
    static bool leaveShownLookup(ViewController* screen);
    // The presentation is dismissed on a window-system close that finds no way out of its
    // screen's own, nothing written and no operation under way: a sheet whose flow ends as any
    // dismissal ends it. False by default: the screen stays.
    virtual bool goesWhenClosedWithoutWayOut() const { return false; }
    // An operation the screen carries is under way while it offers no way out (a card being
    // read or approved): the presentation holding it stays on a window-system close. None by
    // default.
    virtual bool isOperationUnderWay() { return false; }
    // The screen shows what a write's answer brought: a message, a result, a done screen, or the
    // next step of that write's own flow. Only such a screen, shown while the answer is acted on,
    // keeps a share of the write's hold (ShownOutcome); a working screen reached from an answer
    // (a main view, a keypad, a list) keeps none. False by default.
    virtual bool showsOutcome() const { return false; }
    // A presentation that runs a flow of its own (a host's sheet) until that flow ends: the
    // window's root changing under it leaves it in place meanwhile. False by default.
    virtual bool runsFlowOfItsOwn() const { return false; }
    // The screen's presentation has been dismissed, whether it showed then or stood covered by
    // a screen presented over it.
    virtual void presentationDismissed() {}
    // The merchant took the screen's way out while it stays on show (the login screen is on its
    // way): the outcome of a write it showed has been seen (see ShownOutcome).
    void leaveShownOutcome() { shownOutcome_.reset(); }
    // The window this screen's presentation chain belongs to, if any.
    Window* window() const;

    // Segues of the storyboard registry. prepareForSegue runs before the destination shows.
    // A segue that leads to no registered screen is logged and ends the screen's flow as a
    // cancel would (endFlowAsCanceled), so no screen is left waiting. Returns whether the
    // destination was shown.
    bool performSegueWithIdentifier(const QString& identifier, QObject* sender = nullptr);
    virtual bool shouldPerformSegueWithIdentifier(const QString& identifier, QObject* sender) {
        (void)identifier;
        (void)sender;
        return true;
    }
    virtual void prepareForSegue(StoryboardSegue& segue, QObject* sender) {
        (void)segue;
        (void)sender;
    }
    QString storyboardName() const { return storyboardName_; }
    QString storyboardIdentifier() const { return storyboardIdentifier_; }
    void setStoryboardInfo(const QString& storyboard, const QString& identifier);

    // The first controller up the chain (this one, its parents, then the screens that present
    // them) that takes the ends of a flow; null when none does.
    FlowEndDelegate* flowEndDelegate() const;
    // Ends the screen's flow as the user's cancel would: "User canceled" to the flow's
    // controller, or, for a screen outside any such flow, the application's start-over.
    void endFlowAsCanceled();
    // What ends the flow of a screen that no flow controller takes (the merchant application's
    // own screens): it brings the merchant back to where a new sale starts. Set once by the
    // application's screens; none by default.
    static void setStartOver(std::function<void(ViewController* screen)> startOver);

    Device::Idiom idiom() const { return Device::current().idiom(); }
    bool isIpad() const { return Device::current().isIpad(); }

    // Status bar and orientation preferences (orientation masks: 2 portrait, 30 all).
    virtual int preferredStatusBarStyle() const { return 0; }
    virtual bool prefersStatusBarHidden() const { return false; }
    // Asks the screen again for its status bar style; the request is counted for tests.
    void setNeedsStatusBarAppearanceUpdate() { ++statusBarUpdates_; }
    int statusBarAppearanceUpdates() const { return statusBarUpdates_; }
    virtual int supportedInterfaceOrientations() const { return isIpad() ? 30 : 2; }
    virtual bool shouldAutorotate() const { return true; }

    // Size classes: what the parent sets for this screen, else the device's.
    TraitCollection traitCollection() const;
    void setOverrideTraitCollection(const TraitCollection& traits, ViewController* child);
    // The override set for the child, if any.
    std::optional<TraitCollection>
    overrideTraitCollectionForChildViewController(ViewController* child) const;

    // The loading overlay on the screen's mainView (see ActivityIndicator.h).
    QWidget* mainView();
    void displayLoadingIndicatorWithSizeTextBackgroundColorAlphaInsetsAnimated(
        uint size, const QString& text, const QColor& backgroundColor, double alpha,
        const QMargins& insets, bool animated);
    void displayLoadingIndicatorWithSizeTextBackgroundColorAlpha(uint size, const QString& text,
                                                                 const QColor& backgroundColor,
                                                                 double alpha);
    void displayLoadingIndicatorWithSizeTextBackgroundColor(uint size, const QString& text,
                                                            const QColor& backgroundColor);
    void displayLoadingIndicatorWithSizeText(uint size, const QString& text);
    void displayLoadingIndicatorWithSize(uint size);
    void displayLoadingIndicatorWithBackgroundColor(const QColor& backgroundColor);
    void displayLoadingIndicatorWithBackgroundColorAlpha(const QColor& backgroundColor,
                                                         double alpha);
    void displayLoadingIndicatorWithAlpha(double alpha);
    void displayLoadingIndicatorWithInsetsAnimated(const QMargins& insets, bool animated);
    void displayLoadingIndicatorWithInsets(const QMargins& insets);
    void displayLoadingIndicatorWithText(const QString& text);
    void displayLoadingIndicatorAnimated(bool animated);
    void displayLoadingIndicator();
    void hideLoadingIndicatorAnimated(bool animated);
    void hideLoadingIndicator();
    bool isDisplayingActivityIndicator();

    // Containers name the children whose appearance follows their own.
    virtual QList<ViewController*> childViewControllersForAppearance() const;
    // A child is being destroyed; containers forget it.
    virtual void childViewControllerDestroyed(ViewController* child) { (void)child; }

protected:
    // Requests the screen holds (its Qt children that are BackEndExchanges) are with the back
    // end, and each of them is a lookup.
    bool holdsOnlyLookups() const;
    // Clicks the control when a person could: shown in its window and enabled. False otherwise.
    static bool tapShownControl(QAbstractButton* control);
    // Taps the button of this screen's navigation item with the object name on its navigation
    // controller's bar, when this screen is on top there; false when it does not show.
    bool tapBarButtonItem(const QString& objectName);
    // Builds the root widget; the default is a plain white widget.
    virtual QWidget* loadView();
    // Replaces the root widget before it is loaded (for screens that wrap an existing widget).
    void adoptView(QWidget* view, bool owned);
    // For containers that show their children as pages: puts the children's views into the
    // pages, the current child's on top.
    static void fillPages(QStackedWidget* pages, const QList<ViewController*>& children,
                          ViewController* current);
    // Takes out a child shown as a page: it disappears unless it has already, its view leaves
    // the pages (when there are any), and it is removed and deleted once control returns to the
    // event loop.
    static void dropPage(ViewController* child, QStackedWidget* pages);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Window;
    friend class NavigationController;
    void forwardAppearance(const std::function<void(ViewController*)>& call);
    ViewController* topLevel() const;
    // The screen leaves (taken off its navigation stack, or its presentation dismissed): the
    // lookups it and the screens it holds still have with the back end are dropped, so their
    // late outcome reaches nobody, and the loading overlay they put up goes with them. Writes
    // are left to finish.
    void leaveLookups();
    // Presented once, and that presentation dismissed since.
    bool leftPresentation() const;
    // Shown while a write's answer is acted on: a screen that shows the outcome keeps a share of
    // what the answer lends (ShownOutcome) until it has left (disappeared, taken off its stack,
    // or gone).
    void keepShownOutcome();
    void dismissPresented(bool animated, std::function<void()> completion);
    // The application is quitting for good: the presentation goes at once, its container hidden
    // and deleted, with no appearance calls, no completion and nothing reported; the screen goes
    // with it when the presentation owns it. The screens presented over it have gone already.
    void leavePresentationAtQuit();
    // The screen, or a screen it shows (a navigation controller's top screen, an embedded child),
    // answers the question.
    static bool anyShown(ViewController* screen, bool (ViewController::*question)());

    QPointer<QWidget> view_;
    bool ownsView_ = true;
    bool inLayout_ = false;
    QString title_;
    NavigationItem navigationItem_;
    Appearance appearance_ = Appearance::Disappeared;
    QList<ViewController*> children_;
    QPointer<ViewController> parent_;
    QPointer<ViewController> presented_;
    QPointer<ViewController> presenting_;
    QPointer<Window> window_;
    QPointer<QWidget> presentationContainer_;
    QPointer<QWidget> popoverSourceView_;
    QRect popoverSourceRect_;
    QSize preferredContentSize_;
    bool ownedByPresentation_ = false;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool presentationGone_ = false;
    bool movingFromParent_ = false;
    bool movingToParent_ = false;
    bool modalInPresentation_ = false;
    ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
    QString storyboardName_;
    QString storyboardIdentifier_;
    int statusBarUpdates_ = 0;
    QHash<const ViewController*, TraitCollection> childTraits_;
    std::shared_ptr<void> shownOutcome_;
};

// Wraps a widget the host application owns, so SDK screens can be presented over it.
class HostViewController : public ViewController {
    Q_OBJECT
public:
    explicit HostViewController(QWidget* hostWidget, QObject* parent = nullptr);
};
