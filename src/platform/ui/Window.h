#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class ViewController;

// A top-level widget with a root screen and the stack of modal presentations over it. Only
// full-screen presentations make the screen below disappear.
// The window over a host's widget goes with that widget, unless screens are presented when the
// widget goes while the application runs: then it lets go of the widget and keeps them, shown
// on their own, until they are dismissed (their flows may still wait for the back end), and goes
// after them, or when the application's event loop ends.
// The application's event loop ending takes every presentation down at once, nothing reported
// (a quit a host's window refuses does not end it: the presentations stay as they were).
class Window : public QObject {
    Q_OBJECT
public:
    // A window of its own: a new top-level widget sized to the device's screen.
    explicit Window(QObject* parent = nullptr);
    ~Window() override;

    // The window over the host application's widget: its top-level widget, wrapped as the root
    // screen, so SDK screens can be presented over it. Made on first use. No widget: the key
    // window.
    static Window* forWidget(QWidget* host);
    // The window last made key. Once that one has gone (with its host's widget), the window of
    // the active top-level widget, else the application's window when shown, else that of another
    // shown top-level widget of the process (a host's, wrapped as forWidget does); null when
    // none is shown.
    static Window* keyWindow();
    // The window of its own last made key and visible: the application's window, whose root
    // screens change as its merchant logs in and out. A host's window (forWidget) never is.
    static Window* applicationWindow();

    QWidget* widget() const { return widget_; }
    void setRootViewController(ViewController* root);
    ViewController* rootViewController() const { return root_; }
    // Shows the window; the root screen appears.
    void makeKeyAndVisible();

    // The modal stack, from the screen the root presents to the topmost one.
    QList<ViewController*> presentedViewControllers() const;
    // The topmost presented screen, or the root.
    ViewController* topViewController() const;
    // The widget that holds a presented screen (a modal dialog), or null.
    QWidget* presentationContainer(ViewController* presented) const;
    // Runs `then` once no presentation of the window is on its way out: at once, or when the
    // dismissal under way has finished, so what it presents then finds the window as it would
    // later. It runs whatever goes meanwhile, the window included: `then` looks again.
    void whenNoPresentationLeaves(std::function<void()> then);

    // A screen of the window (its root, a presented screen, or a screen they show) writes to the
    // back end (ViewController::isWaitingForBackEnd). A window of its own refuses the window
    // system's close meanwhile, as its presentations do.
    bool writesToBackEnd() const;
    // The presentations a change of root must leave in place: those that run a flow of their own
    // (ViewController::runsFlowOfItsOwn).
    QList<ViewController*> presentationsKeptOverRootChange() const;

    // Closed (by the window system's close or a hide; not by the application's quit, nor by a
    // window system's minimising) and not shown again since: a window of its own, or a host's
    // window, its widget closed or hidden by the host (or hidden when first wrapped). Nobody
    // reaches its screens until it shows. Qt leaves the containers of its presentations shown.
    bool isClosed() const { return closed_; }
    // The container of the presented screen hidden by itself (not as the presentation leaves,
    // nor by a quit or a window system's minimising) and not shown again since.
    bool isPresentationHidden(const ViewController* presented) const;
    // Nobody reaches the screen (shown by the window or by a screen it presents): the window is
    // closed, or the container of the presentation that holds the screen is hidden.
    bool isOutOfReach(const ViewController* screen) const;

signals:
    // The window was closed, or shown again after a close.
    void closedChanged(bool closed);
    // A presentation's container was hidden, or shown again after that.
    void presentationHiddenChanged(ViewController* presented, bool hidden);

protected:
    // A window under a modal presentation that becomes active passes the keyboard on to the
    // topmost presentation: a window system may hand it to the window a closed message stood
    // over, which the sheet still blocks.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ViewController;
    Window(QWidget* external, bool);
    // Its widget is there and it has not outlived its host's widget: screens can show over it.
    bool standsOnItsWidget() const { return widget_ && !outlivedHost_; }
    // The window over a top-level widget: the one it belongs to (its widget or a presentation
    // of it), or the host's window over it; null for a popup, a tool tip and the like, and for a
    // window that cannot show screens any more.
    static Window* overTopLevel(QWidget* top);
    // The container of the topmost presentation shown, which takes the keyboard; null when
    // nothing is presented, or when a popup is on top (it keeps the keyboard itself).
    QWidget* keyboardContainer() const;
    // The keyboard, with the window or a presentation under the topmost one, goes to that one.
    void passKeyboardUp();
    // The host's widget is being destroyed, its children not yet.
    void hostWidgetDestroyed();
    // A window that outlived its host's widget goes once nothing is presented any more.
    void goWhenNothingIsPresented();
    void showPresentation(ViewController* presented);
    // Sizes and places a presented screen's container: the whole window, a sheet, a popover.
    void placePresentation(ViewController* presented);
    void hidePresentation(ViewController* presented);
    // The application is quitting for good (its event loop has ended, or it is being destroyed):
    // the presentations of every window go at once, from the top, their containers hidden and
    // deleted while the window system is still there, and the screens they own with them (a
    // sheet takes its flow along, unheard). Nothing of them is left for a host's widget deleted
    // after the application (one kept in a global) to take down.
    static void takeDownPresentationsAtQuit();
    void takeDownPresentations();

    QPointer<QWidget> widget_;
    bool ownsWidget_ = true;
    bool outlivedHost_ = false;
    bool closed_ = false;
    QPointer<ViewController> root_;
};
