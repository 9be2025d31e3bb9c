/*
 * Exercises the screen layer through lifecycle logs and geometry: storyboard registration and
 * segues, modal presentation and dismissal by style, appearance forwarded to child screens, and
 * flow-end delegates found up the controller chain. It also covers the manual and real clocks with
 * their holds and cancellation, animated images paused under covering presentations, alerts, text
 * field edits, tables and picker wheels, and how a window-system close or Escape becomes a
 * screen's own way out or is refused. LoggingScreen appends "name:event" entries to one
 * QStringList owned by the fixture, so tests can compare exact event orders. Tests that depend on
 * timing install a ScopedManualClock, so transitions and animations finish only when the test
 * advances or settles it.
 */
#include "platform/core/BackEndExchange.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Services.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "support/ClockTestSupport.h"
#include "support/Printers.h"
#include "support/TestSupport.h"
#include "support/WindowClose.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A screen that writes its lifecycle into a shared log as "name:event".
class LoggingScreen : public ViewController {
    Q_OBJECT
public:
    // The log is borrowed, not owned, so it must outlive the screen. The fixture's log does: it is
    // declared before the window and destroyed after it.
    LoggingScreen(QString name, QStringList* log, QObject* parent = nullptr)
        : ViewController(parent)
        , name_(std::move(name))
        , log_(log) {}
    void viewDidLoad() override { log_->append(name_ + ":load"); }
    void viewWillAppear(bool) override { log_->append(name_ + ":willAppear"); }
    void viewDidAppear(bool) override { log_->append(name_ + ":didAppear"); }
    void viewWillDisappear(bool) override { log_->append(name_ + ":willDisappear"); }
    void viewDidDisappear(bool) override {
        // isBeingDismissed tells a dismissal apart from being covered or popped, so tests can
        // check for "didDisappear(dismissed)" separately.
        log_->append(name_ + (isBeingDismissed() ? ":didDisappear(dismissed)" : ":didDisappear"));
    }
    // Logged before any lifecycle event of the transition, which is how the segue test proves
    // preparation comes first. Only a LoggingScreen destination receives "from <name>"; any other
    // destination is left untouched.
    void prepareForSegue(StoryboardSegue& segue, QObject*) override {
        log_->append(name_ + ":prepare " + segue.identifier());
        if (auto* destination = dynamic_cast<LoggingScreen*>(segue.destinationViewController()))
            destination->received = QStringLiteral("from ") + name_;
    }
    QString received;

private:
    QString name_;
    QStringList* log_;
};

// Being both a navigation controller and a flow-end delegate lets screens pushed into it, or
// presented from those, find it as their delegate. It only records which end arrived.
class FlowEndingNavigation : public NavigationController, public FlowEndDelegate {
public:
    using NavigationController::NavigationController;
    void operationDone(std::shared_ptr<Sale>) override { ends.append("operationDone"); }
    void canceled(std::optional<TarvelloError> error) override {
        // A missing error is logged with code -1, so an empty cancel can be told apart from any
        // real code.
        ends.append(QStringLiteral("canceled %1").arg(error ? error->code : -1));
    }
    QStringList ends;
};

struct WindowFixture : ::testing::Test {
    void SetUp() override {
        window = std::make_unique<Window>();
        root = new LoggingScreen("root", &log);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        // Cleared after the window has shown, so the root's own load and appear entries never
        // enter a test's expected log.
        log.clear();
    }
    // Declared before the window so it is destroyed after the window and the screens that still
    // write to it.
    QStringList log;
    std::unique_ptr<Window> window;
    LoggingScreen* root = nullptr;
};

} // namespace

TEST_F(WindowFixture, SeguePreparesTheDestinationBeforeItAppears) {
    // Factories are registered under a storyboard name and identifier, and each call to
    // instantiate builds a new screen.
    Storyboard::registerViewController("Test", "First",
                                       [this] { return new LoggingScreen("first", &log); });
    Storyboard::registerViewController("Test", "Second",
                                       [this] { return new LoggingScreen("second", &log); });
    Storyboard::registerSegue("Test", "First", "nextSegue",
                              {"Test", "Second", SegueKind::Push, {}});
    // Wrapping the first screen in a navigation presented over the root gives the Push segue a
    // navigation to push onto.
    auto* nav = new NavigationController(Storyboard::instantiate("Test", "First"));
    root->presentViewController(nav, false);
    log.clear();

    // The segue is looked up under First's identifier. Second is built, First's prepareForSegue
    // runs before any appearance call, and the push follows.
    nav->topViewController()->performSegueWithIdentifier("nextSegue");

    ASSERT_EQ(nav->viewControllers().size(), 2);
    auto* second = dynamic_cast<LoggingScreen*>(nav->topViewController());
    EXPECT_EQ(second->received, "from first");
    // Second loads only after First is told it will disappear. The did-events come after both
    // will-events, with the outgoing screen first.
    EXPECT_EQ(log, QStringList({"first:prepare nextSegue", "first:willDisappear", "second:load",
                                "second:willAppear", "first:didDisappear", "second:didAppear"}));
    EXPECT_EQ(second->navigationController(), nav);

    log.clear();
    // The back button pops without a prepare entry. The will-events and did-events interleave in
    // the same order as for the push.
    nav->navigationBar()->backButton()->click();
    EXPECT_EQ(nav->viewControllers().size(), 1);
    EXPECT_EQ(log, QStringList({"second:willDisappear", "first:willAppear", "second:didDisappear",
                                "first:didAppear"}));
    // Registrations live in a process-wide registry beyond this test, so they are removed here.
    Storyboard::removeViewController("Test", "First");
    Storyboard::removeViewController("Test", "Second");
    Storyboard::removeSegue("Test", "First", "nextSegue");
}

// A pushed screen shows the back button unless it puts its own left button in that place.
TEST_F(WindowFixture, AScreensOwnLeftButtonTakesTheBackButtonsPlace) {
    auto* nav = new NavigationController(new ViewController());
    root->presentViewController(nav, false);
    nav->pushViewController(new ViewController(), false);
    EXPECT_TRUE(nav->navigationBar()->backButton()->isVisibleTo(nav->navigationBar()));

    auto* withOwn = new ViewController();
    // The second field gives the bar button its object name, which the findChild below looks up.
    withOwn->navigationItem()->setLeftBarButtonItem(
        BarButtonItem{QStringLiteral("Cancelar"), QStringLiteral("cancel"), {}, QIcon(), true});
    nav->pushViewController(withOwn, false);
    // A screen's own left button hides the back button, even with a screen below it to go back to.
    EXPECT_FALSE(nav->navigationBar()->backButton()->isVisibleTo(nav->navigationBar()));
    EXPECT_TRUE(nav->navigationBar()->findChild<QToolButton*>("cancel"));
    root->dismissViewControllerAnimated(false);
}

TEST(Storyboard, AScreenNobodyRegisteredIsNull) {
    // A pair nobody registered gives null rather than a screen, and so does asking an unknown
    // storyboard for its initial screen.
    EXPECT_EQ(Storyboard::instantiate("Share", "Nothing"), nullptr);
    EXPECT_EQ(Storyboard("Nowhere").instantiateInitialViewController(), nullptr);
}

namespace {

// Each counter shows how many times its area function ran, and when.
int earlyAreaRuns = 0;
void registerEarlyArea() {
    ++earlyAreaRuns;
    Storyboard::registerViewController("AreaTest", "Early", [] { return new ViewController(); });
}

int lateAreaRuns = 0;
void registerLateArea() {
    ++lateAreaRuns;
    Storyboard::registerViewController("AreaTest", "Late", [] { return new ViewController(); });
}

} // namespace

TEST(Storyboard, AreasRegisterOnceBeforeTheRegistryIsNextUsed) {
    // Adding the same function twice still leaves one area. Adding runs nothing: an area waits for
    // the registry's next use.
    Storyboard::addArea(&registerEarlyArea);
    Storyboard::addArea(&registerEarlyArea);
    EXPECT_EQ(earlyAreaRuns, 0);

    // A stand-in registered under an area's name replaces the area's screen, whatever ran first.
    Storyboard::registerViewController("AreaTest", "Early", [] {
        auto* standIn = new ViewController();
        standIn->setObjectName("standIn");
        return standIn;
    });
    // The registration call is itself a use of the registry, so the early area has already run
    // once. The test's later registration under the same identifier is the one kept, which is why
    // the screen built next has the object name "standIn".
    EXPECT_EQ(earlyAreaRuns, 1);
    std::unique_ptr<ViewController> early(Storyboard::instantiate("AreaTest", "Early"));
    ASSERT_TRUE(early);
    EXPECT_EQ(early->objectName(), "standIn");
    // The registry gives the built screen its identifier, even though this factory never sets it.
    EXPECT_EQ(early->storyboardIdentifier(), "Early");

    // An area added later registers at the next use; the first one does not run again.
    Storyboard::addArea(&registerLateArea);
    // Asking hasViewController is also a use. It runs only the area added since the last use, so
    // the early count stays at one.
    EXPECT_TRUE(Storyboard::hasViewController("AreaTest", "Late"));
    EXPECT_EQ(earlyAreaRuns, 1);
    EXPECT_EQ(lateAreaRuns, 1);

    Storyboard::removeViewController("AreaTest", "Early");
    Storyboard::removeViewController("AreaTest", "Late");
}

TEST_F(WindowFixture, ModalPresentAndDismissRunCompletionsAndOnlyFullScreenHidesBelow) {
    ScopedManualClock clock;
    // A FullScreen style hides the root for the sheet's stay, so the root logs disappearing and
    // then appearing again. A FormSheet leaves the root shown and logs nothing for it.
    struct Case {
        ViewController::ModalPresentationStyle style;
        QStringList below;
    } cases[] = {
        {ViewController::ModalPresentationStyle::FullScreen,
         {"root:willDisappear", "root:didDisappear", "root:willAppear", "root:didAppear"}},
        {ViewController::ModalPresentationStyle::FormSheet, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        QPointer<LoggingScreen> sheet = new LoggingScreen("sheet", &log);
        sheet->setModalPresentationStyle(c.style);
        bool presented = false;
        // An animated presentation sets both presentation links at once, but its completion waits
        // for the transition to finish on the clock.
        root->presentViewController(sheet, true, [&] { presented = true; });
        EXPECT_FALSE(presented);
        EXPECT_EQ(root->presentedViewController(), sheet.data());
        EXPECT_EQ(sheet->presentingViewController(), root);
        // Advancing exactly kTransitionMs ends the transition, running the completion and showing
        // the sheet.
        clock->advance(ViewController::kTransitionMs);
        EXPECT_TRUE(presented);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(window->presentedViewControllers(), QList<ViewController*>({sheet.data()}));

        bool dismissed = false;
        bool sheetGoneWhenCompleted = false;
        // The completion runs only after the root has stopped presenting the sheet, which the
        // captured flag records.
        sheet->dismissViewControllerAnimated(true, [&] {
            dismissed = true;
            sheetGoneWhenCompleted = root->presentedViewController() == nullptr;
        });
        // A second request while leaving runs its completion with the first.
        bool second = false;
        root->dismissViewControllerAnimated(true, [&] { second = true; });
        clock->advance(ViewController::kTransitionMs);
        EXPECT_TRUE(dismissed);
        EXPECT_TRUE(second);
        EXPECT_TRUE(sheetGoneWhenCompleted);
        // The sheet is deleted through deferred deletion, so the QPointer turns null only once
        // these posted events have been sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(sheet.isNull()); // a presentation owns what it presented

        QStringList below;
        for (const QString& entry : log)
            if (entry.startsWith("root:"))
                below.append(entry);
        EXPECT_EQ(below, c.below);
        EXPECT_TRUE(log.contains("sheet:didDisappear(dismissed)"));
    }
}

TEST_F(WindowFixture, AppearanceIsForwardedToChildren) {
    auto* parent = new LoggingScreen("parent", &log);
    parent->setModalPresentationStyle(ViewController::ModalPresentationStyle::FormSheet);
    root->presentViewController(parent, false);
    auto* child = new LoggingScreen("child", &log);
    // Embedding makes the child a child controller of the parent and shows its view inside the
    // parent's view.
    parent->embedChildViewController(child, parent->view());
    EXPECT_EQ(child->parentViewController(), parent);
    EXPECT_TRUE(child->isVisible());
    log.clear();

    parent->dismissViewControllerAnimated(false);
    // For each phase the parent is told before its child, and both are marked as dismissed in
    // their did-events.
    EXPECT_EQ(log,
              QStringList({"parent:willDisappear", "child:willDisappear",
                           "parent:didDisappear(dismissed)", "child:didDisappear(dismissed)"}));
}

TEST_F(WindowFixture, FlowEndsReachTheControllerUpTheChain) {
    auto* nav = new FlowEndingNavigation(new LoggingScreen("a", &log));
    root->presentViewController(nav, false);
    auto* inner = new LoggingScreen("b", &log);
    nav->pushViewController(inner, false);
    auto* modal = new LoggingScreen("c", &log);
    inner->presentViewController(modal, false);

    // The modal screen has no delegate of its own. Its presenter is inner, and inner's navigation
    // is the delegate, so the search goes up through both.
    ASSERT_EQ(modal->flowEndDelegate(), static_cast<FlowEndDelegate*>(nav));
    modal->flowEndDelegate()->canceled(TarvelloError::sdk(1000, "User canceled"));
    inner->flowEndDelegate()->operationDone(nullptr);
    EXPECT_EQ(nav->ends, QStringList({"canceled 1000", "operationDone"}));
    // The root has neither a delegate nor anything above it, so the search ends with null.
    EXPECT_EQ(root->flowEndDelegate(), nullptr);
}

TEST(ManualClock, RunsDelayedCallsAndAnimationCompletionsInOrder) {
    ScopedManualClock clock;
    QStringList order;
    Clock& c = Clock::current();
    // The work is due at 100 (animation end), 100 (call100), 200 (call200) and 10 (the call bound
    // to doomed).
    c.callAfter(200, nullptr, [&] { order << "call200"; });
    c.animate(100, nullptr, {}, [&](bool finished) {
        order << QStringLiteral("anim100 %1").arg(finished);
        // A chained animation scheduled inside a completion runs in the same advance.
        Clock::current().animate(50, nullptr, {},
                                 [&](bool f) { order << QStringLiteral("chained %1").arg(f); });
    });
    c.callAfter(100, nullptr, [&] { order << "call100"; });
    QObject context;
    auto* doomed = new QObject();
    c.callAfter(10, doomed, [&] { order << "dropped"; });
    // Deleting a context drops its pending call, so "dropped" never runs.
    delete doomed;
    (void)context;

    // 99 ms is one short of the earliest remaining work, so nothing runs yet.
    clock->advance(99);
    EXPECT_TRUE(order.isEmpty());
    clock->advance(200);
    // The clock reaches 299. The animation and call100 are both due at 100 and run in the order
    // they were scheduled, with finished printed as 1. The animation chained from the completion
    // is due at 150, before call200 at 200, all within the same advance.
    EXPECT_EQ(order, QStringList({"anim100 1", "call100", "chained 1", "call200"}));
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST(ManualClock, AnAnimationStoppedEarlyReportsNotFinished) {
    ScopedManualClock clock;
    QList<double> steps;
    std::optional<bool> finished;
    const Clock::Handle handle = Clock::current().animate(
        300, nullptr, [&](double p) { steps << p; }, [&](bool f) { finished = f; });
    // 150 of 300 ms gives progress 0.5.
    clock->advance(150);
    EXPECT_DOUBLE_EQ(steps.last(), 0.5);
    // Cancelling runs the completion at once, with finished false.
    Clock::current().cancel(handle);
    ASSERT_TRUE(finished.has_value());
    EXPECT_FALSE(*finished);
    // A cancelled animation takes no more steps, however far the clock moves.
    clock->advance(1000);
    EXPECT_DOUBLE_EQ(steps.last(), 0.5);

    // View alpha runs on the same clock.
    QWidget view;
    std::optional<bool> faded;
    // animateAlpha is driven by the same clock, so advancing its full 250 ms finishes it at alpha
    // 0.
    View::animateAlpha(&view, 0.0, 250, [&](bool f) { faded = f; });
    clock->advance(250);
    EXPECT_EQ(faded, true);
    EXPECT_DOUBLE_EQ(View::alpha(&view), 0.0);
}

// Work held for its context waits without losing time and goes on with what it had left; work
// the context gets while held waits too; other work runs on.
TEST(ManualClock, HeldWorkWaitsAndGoesOnWithTheTimeItHadLeft) {
    ScopedManualClock clock;
    QObject context;
    QStringList order;
    QList<double> steps;
    std::optional<bool> finished;
    Clock& c = Clock::current();
    // Due times: the call at 100, the repeat every 40, the animation over 200 ms, and the free
    // call at 150 with no context.
    c.callAfter(100, &context, [&] { order << "call"; });
    int ticks = 0;
    const Clock::Handle repeat = c.repeatEvery(40, &context, [&] { ++ticks; });
    c.animate(
        200, &context, [&](double p) { steps << p; }, [&](bool f) { finished = f; });
    c.callAfter(150, nullptr, [&] { order << "free"; });
    // After 60 ms the repeat has fired once, at 40, and the animation stands at 60 of 200, which
    // is 0.3.
    clock->advance(60);
    EXPECT_EQ(ticks, 1);
    EXPECT_DOUBLE_EQ(steps.last(), 0.3);

    c.hold(&context);
    EXPECT_TRUE(c.isHeld(&context));
    // Work added for a context while it is held waits as well, but starts with its full 10 ms.
    c.callAfter(10, &context, [&] { order << "new"; });
    clock->advance(1000);
    // Across 1000 ms only the free call, due at 150, runs. The held work keeps the time it had
    // left: the call 40, the repeat 20, the animation 140 and the new call 10.
    EXPECT_EQ(order, QStringList({"free"}));
    EXPECT_EQ(ticks, 1);
    EXPECT_DOUBLE_EQ(steps.last(), 0.3); // stands where it was
    EXPECT_FALSE(finished.has_value());
    // Four held items are still pending: the call, the repeat, the animation and the new call.
    EXPECT_EQ(clock->pendingCount(), 4);
    clock->runUntilIdle(); // held work is not waited for
    EXPECT_EQ(order, QStringList({"free"}));

    c.release(&context);
    EXPECT_FALSE(c.isHeld(&context));
    // 10 ms after the release the new call runs. The animation reaches 70 of 200, which is 0.35.
    // The repeat's next tick is still 10 ms away.
    clock->advance(10);
    EXPECT_EQ(order, QStringList({"free", "new"}));
    EXPECT_EQ(ticks, 1);
    EXPECT_DOUBLE_EQ(steps.last(), 0.35);
    // At 40 ms after the release the call, which had 40 left, runs. The repeat ticks at 20, its
    // second tick.
    clock->advance(30);
    EXPECT_EQ(order, QStringList({"free", "new", "call"}));
    EXPECT_EQ(ticks, 2);
    // 140 ms after the release the animation ends, finished. The repeat ticks at 60, 100 and 140,
    // which makes five ticks.
    clock->advance(100);
    EXPECT_EQ(finished, true);
    EXPECT_EQ(ticks, 5);

    // Held work can still be cancelled.
    c.hold(&context);
    // Cancelling a held repeat removes it. Nothing else was left, so nothing is pending even
    // before the release.
    c.cancel(repeat);
    EXPECT_EQ(clock->pendingCount(), 0);
    c.release(&context);
}

// The real clock holds a context's delayed calls until its release.
TEST(RealClock, HeldCallsWaitForTheRelease) {
    QObject context;
    int ran = 0;
    Clock::current().hold(&context);
    // A delay of 0 ms and an animation of 1 ms would both be due on the next turns of the loop,
    // but the hold keeps them back.
    Clock::current().callAfter(0, &context, [&] { ++ran; });
    Clock::current().animate(1, &context, {}, [&](bool) { ++ran; });
    // Frames at an interval of their own wait as well, and end at the last step.
    double last = 0;
    Clock::AnimationOptions everyTwenty;
    everyTwenty.frameMs = 20;
    Clock::current().animate(
        30, &context, [&](double p) { last = p; }, [&](bool f) { ran += f ? 1 : 0; }, everyTwenty);
    // About 60 ms of loop turns would finish the 30 ms animation twice over, yet the held work has
    // taken no step.
    for (int turn = 0; turn < 3; ++turn)
        runEventLoopTurn(20);
    EXPECT_EQ(ran, 0);
    EXPECT_DOUBLE_EQ(last, 0);
    Clock::current().release(&context);
    // After the release all three completions arrive, and the 20 ms framed animation still ends on
    // a final step of exactly 1.
    EXPECT_TRUE(waitUntil([&] { return ran == 3; }));
    EXPECT_DOUBLE_EQ(last, 1);
}

TEST(RealClock, StoppedAnimationReportsNotFinished) {
    std::optional<bool> finished;
    const Clock::Handle handle =
        Clock::current().animate(10000, nullptr, {}, [&](bool f) { finished = f; });
    // The real clock also reports a cancelled animation at once, with finished false.
    Clock::current().cancel(handle);
    EXPECT_EQ(finished, false);
}

// The real clock's pending calls end with it, as the manual clock's do. A context that outlives
// the clock (the simulated reader's, dropped at exit after the registry's clock) then finds
// nothing of the clock's when it goes.
TEST(RealClock, PendingCallsEndWithTheClock) {
    // A real clock of this test's own (a manual clock's scope may have put back the real clock
    // in force before it as an installed one).
    Services::set<Clock>(nullptr);
    // Clearing both the installed clock and the default makes Clock::current build a real clock of
    // its own for this test.
    Services::setDefault<Clock>(nullptr);
    auto context = std::make_unique<QObject>();
    int ran = 0;
    Clock::current().callAfter(0, context.get(), [&] { ++ran; });
    Clock::current().callAfter(0, nullptr, [&] { ++ran; });
    // Resetting the default again drops the clock that holds both calls, so neither the bound call
    // nor the free one runs, however many loop turns follow.
    Services::setDefault<Clock>(nullptr);
    for (int turn = 0; turn < 3; ++turn)
        runEventLoopTurn();
    EXPECT_EQ(ran, 0);
    // The context is deleted only after its clock is gone, so its destruction must not reach the
    // dropped clock.
    context.reset();
}

// The target of an animation, as a screen's overlay is one.
class AnimatedTarget : public QWidget {
public:
    int touched = 0;
};

TEST(Clocks, AnAnimationWhoseTargetIsDestroyedStopsAndReportsOnceItIsGone) {
    for (const bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "manual clock" : "real clock");
        std::optional<ScopedManualClock> scope;
        if (manual)
            scope.emplace();
        // The target is an animation's context. Deleting it partway through must stop the
        // animation on either kind of clock.
        auto* target = new AnimatedTarget;
        QPointer<AnimatedTarget> guard(target);
        bool destroyed = false;
        int stepsAfter = 0;
        std::optional<bool> finished;
        bool goneAtCompletion = false;
        Clock::current().animate(
            1000, target, [&](double) { stepsAfter += destroyed ? 1 : 0; },
            [&, guard](bool f) {
                finished = f;
                goneAtCompletion = guard.isNull();
                if (guard)
                    ++guard->touched;
            });
        // 300 ms of the manual clock, or 50 ms of the real one, leaves the 1000 ms animation
        // running when the target is deleted.
        if (manual)
            scope->clock().advance(300);
        else
            QTest::qWait(50);
        destroyed = true;
        delete target;
        EXPECT_FALSE(finished.has_value()); // not from inside the destruction
        // advance(0) lets the manual clock deliver the completion it held back during the
        // destruction. The real clock delivers it on a later turn of the loop.
        if (manual)
            scope->clock().advance(0);
        else
            EXPECT_TRUE(waitUntil([&] { return finished.has_value(); }));
        // The completion reports not finished and runs after the target is gone, so it never
        // touches the target.
        EXPECT_EQ(finished, false);
        EXPECT_TRUE(goneAtCompletion);
        // No step arrives after the deletion, and the manual clock has nothing left pending.
        if (manual) {
            scope->clock().advance(2000);
            EXPECT_EQ(scope->clock().pendingCount(), 0);
        } else {
            QTest::qWait(100);
        }
        EXPECT_EQ(stepsAfter, 0);
    }
}

// A picture's frames wait while what the window presents covers it wholly with opaque paint,
// and go on from the frame on show once it is uncovered; a message box, whose dim lets the
// picture show through, stops nothing.
TEST_F(WindowFixture, FramesWaitUnderAPresentationThatCoversThemWhole) {
    ScopedManualClock clock;
    auto* picture = new ImageView(root->view());
    picture->setGeometry(20, 60, 40, 40);
    picture->show();
    QList<QImage> frames;
    for (const Qt::GlobalColor colour : {Qt::red, Qt::green, Qt::blue, Qt::yellow}) {
        QImage frame(4, 4, QImage::Format_ARGB32);
        frame.fill(colour);
        frames << frame;
    }
    // Four frames over 400 ms give 100 ms a frame, so one 100 ms step shows frame 1.
    picture->setAnimatedImage(frames, 400); // 100 ms a frame
    runEventLoopTurn();
    stepClock(clock.clock(), 100);
    ASSERT_EQ(picture->currentFrameIndex(), 1);

    const struct {
        // Each case builds the screen to present and says whether it hides the picture completely.
        const char* name;
        std::function<ViewController*()> make;
        bool covers;
    } cases[] = {
        {"a message box",
         [] {
             auto* alert = SystemAlert::alertControllerWithTitle(QString(), "Transacción denegada");
             alert->addAction("OK", SystemAlertAction::Cancel);
             return alert;
         },
         false},
        {"an opaque sheet",
         [] {
             auto* sheet = new ViewController();
             View::setBackgroundColor(sheet->view(), Qt::white);
             sheet->setModalPresentationStyle(ViewController::ModalPresentationStyle::FormSheet);
             return sheet;
         },
         true},
        {"a clear screen in a sheet, whose window is opaque",
         [] {
             auto* sheet = new ViewController();
             View::setBackgroundColor(sheet->view(), Qt::transparent);
             sheet->setModalPresentationStyle(ViewController::ModalPresentationStyle::FormSheet);
             return sheet;
         },
         true},
        {"an opaque screen over the full screen",
         [] {
             auto* screen = new ViewController();
             View::setBackgroundColor(screen->view(), Qt::white);
             screen->setModalPresentationStyle(
                 ViewController::ModalPresentationStyle::OverFullScreen);
             return screen;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int shown = picture->currentFrameIndex();
        root->presentViewController(c.make(), false);
        runEventLoopTurn();
        // Uncovered, 1000 ms moves ten frames, which lands (shown + 10) % 4. Covered, the picture
        // keeps the frame it showed.
        stepClock(clock.clock(), 1000);
        if (c.covers)
            EXPECT_EQ(picture->currentFrameIndex(), shown);
        else
            EXPECT_EQ(picture->currentFrameIndex(), (shown + 10) % 4);
        root->dismissViewControllerAnimated(false);
        runEventLoopTurn();
        // After the dismissal the picture resumes from the frame it showed, and the next 100 ms
        // moves it exactly one frame on.
        const int uncovered = picture->currentFrameIndex();
        stepClock(clock.clock(), 100);
        EXPECT_EQ(picture->currentFrameIndex(), (uncovered + 1) % 4);
    }
}

TEST_F(WindowFixture, AlertRunsTheHandlerAfterItHasClosed) {
    ScopedManualClock clock;
    auto* alert =
        SystemAlert::alertControllerWithTitle("", "Message", SystemAlert::Style::ActionSheet);
    QStringList taps;
    bool presentAtHandler = true;
    alert->addAction("Cancel", SystemAlertAction::Cancel,
                     [&](SystemAlertAction*) { taps << "Cancel"; });
    alert->addAction("One", SystemAlertAction::Default, [&](SystemAlertAction* a) {
        presentAtHandler = root->presentedViewController() != nullptr;
        taps << a->title();
    });
    root->presentViewController(alert, false);
    // The cancel button of a sheet stands last.
    auto* panel = alert->outlet<QWidget>("alertPanel");
    // The cancel action was added first but is laid out last, so the sheet shows "One" above
    // "Cancel".
    QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons.at(0)->text(), "One");
    EXPECT_EQ(buttons.at(1)->text(), "Cancel");

    // The tap is accepted, but its handler waits until the alert has closed.
    EXPECT_TRUE(alert->tapButtonWithTitle("One"));
    EXPECT_TRUE(taps.isEmpty());
    alert->tapButtonWithTitle("Cancel"); // a second tap while closing does nothing
    clock->advance(ViewController::kTransitionMs);
    EXPECT_EQ(taps, QStringList({"One"}));
    // The handler ran after the transition ended, when the root no longer presented the alert.
    EXPECT_FALSE(presentAtHandler);
}

namespace {
class Recorder : public TextFieldDelegate {
public:
    // Each edit it is asked about is recorded as "start,length,replacement", and any edit
    // inserting "x" is refused.
    bool textFieldShouldChangeCharactersInRange(TextField*, int start, int length,
                                                const QString& replacement) override {
        asked << QStringLiteral("%1,%2,%3").arg(start).arg(length).arg(replacement);
        return replacement != "x";
    }
    QStringList asked;
};
} // namespace

TEST(TextFieldSemantics, TypedEditsAskThenAnnounceWhileSetTextIsSilent) {
    TextField field;
    Recorder recorder;
    field.setDelegate(&recorder);
    int announced = 0;
    QObject::connect(&field, &TextField::editingChanged, [&] { ++announced; });

    // setText neither asks the delegate nor emits editingChanged.
    field.setText("12");
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(recorder.asked.isEmpty());

    field.setCursorPosition(2);
    // Typing "3" at 2 is asked as "2,0,3" and allowed. "x" at 3 is asked as "3,0,x" and refused.
    // The backspace asks "2,1," to remove the 3, and insertText asks "2,0,9". The text goes from
    // "12" to "123", back to "12", and then to "129".
    QTest::keyClicks(&field, "3x");
    field.deleteBackward();
    field.insertText("9");
    EXPECT_EQ(field.text(), "129");
    EXPECT_EQ(recorder.asked, QStringList({"2,0,3", "3,0,x", "2,1,", "2,0,9"}));
    // Three edits were allowed and each one emitted editingChanged once. The refused "x" emitted
    // nothing.
    EXPECT_EQ(announced, 3);
}

namespace {
class Rows : public TableViewDataSource,
             public TableViewDelegate,
             public PickerViewDataSource,
             public PickerViewDelegate {
public:
    // Three rows of at least 40 points each give the content height of at least 120 checked below.
    int tableViewNumberOfRowsInSection(TableView*, int) override { return 3; }
    QWidget* tableViewCellForRowAtIndexPath(TableView*, IndexPath path) override {
        auto* cell = new QLabel(QStringLiteral("row %1").arg(path.row));
        cell->setMinimumHeight(40);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(TableView*, IndexPath path) override {
        tapped << path.row;
    }
    // 5000 rows whose titles repeat every five. The titlesAsked count shows how many titles the
    // wheel actually built.
    int pickerViewNumberOfRowsInComponent(PickerView*, int) override { return 5000; }
    QString pickerViewTitleForRow(PickerView*, int row, int) override {
        ++titlesAsked;
        return QString::number(row % 5);
    }
    void pickerViewDidSelectRow(PickerView*, int row, int) override { picked << row; }
    QList<int> tapped, picked;
    int titlesAsked = 0;
};
} // namespace

TEST(TableAndPicker, TapsReachTheDelegateAndWheelsStayVirtual) {
    Rows rows;
    TableView table;
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.resize(300, 400);
    table.reloadData();
    table.show();
    QWidget* cell = table.cellForRowAtIndexPath({0, 1});
    ASSERT_NE(cell, nullptr);
    // A click on the cell reaches the delegate with row 1 and also makes the table's selected
    // index path row 1.
    QTest::mouseClick(cell, Qt::LeftButton);
    EXPECT_EQ(rows.tapped, QList<int>({1}));
    EXPECT_EQ(table.indexPathForSelectedRow(), std::optional<IndexPath>(IndexPath{0, 1}));
    EXPECT_GE(table.contentHeight(), 120);

    PickerView picker;
    picker.setDataSource(&rows);
    picker.setDelegate(&rows);
    picker.reloadAllComponents();
    // Choosing row 2500 in code, before the wheel is sized or shown, still leaves it chosen once
    // shown.
    picker.selectRow(2500, 0, false);
    picker.resize(200, 160);
    picker.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(picker.selectedRowInComponent(0), 2500);
    EXPECT_TRUE(rows.picked.isEmpty()); // moving the wheel in code tells nobody
    // Fewer than 500 titles asked out of 5000 rows: the wheel asks only for rows it needs, not for
    // every row.
    EXPECT_LT(rows.titlesAsked, 500);
    // Choosing as the person does reaches the delegate, unlike selectRow.
    picker.pickRow(2501, 0);
    EXPECT_EQ(rows.picked, QList<int>({2501}));
}

// A wheel rests with its chosen row in the middle, between the lines: chosen before the wheel
// has its size (as a form fills its pickers before it shows), the first or the last of its
// rows, or the wheel resized afterwards.
TEST(TableAndPicker, TheChosenRowStandsInTheMiddleOfItsWheelOnceShown) {
    struct Wheel : PickerViewDataSource, PickerViewDelegate {
        int rows = 0;
        int pickerViewNumberOfRowsInComponent(PickerView*, int) override { return rows; }
        QString pickerViewTitleForRow(PickerView*, int row, int) override {
            return QString::number(row);
        }
    };
    const struct {
        int rows;
        int chosen;
    } cases[] = {{5000, 2500}, {24, 0}, {24, 23}, {3, 1}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " of " << c.rows);
        Wheel rows;
        rows.rows = c.rows;
        QWidget form;
        auto* picker = new PickerView(&form);
        picker->setDataSource(&rows);
        picker->setDelegate(&rows);
        picker->reloadAllComponents();
        // The row is chosen before the picker gets its geometry, as a form fills in its pickers
        // before showing them.
        picker->selectRow(c.chosen, 0, false);
        form.resize(320, 600);
        picker->setGeometry(0, 384, 320, 216);
        form.show();
        QCoreApplication::processEvents();
        auto* wheel = picker->findChild<QListView*>();
        ASSERT_NE(wheel, nullptr);
        // The distance in pixels between the chosen row's centre and the viewport's centre. The
        // check allows up to 1 for rounding.
        const auto offMiddle = [wheel, &c] {
            const QRect row = wheel->visualRect(wheel->model()->index(c.chosen, 0));
            return row.center().y() - wheel->viewport()->rect().center().y();
        };
        EXPECT_LE(std::abs(offMiddle()), 1);
        EXPECT_EQ(wheel->indexAt(wheel->viewport()->rect().center()).row(), c.chosen);
        // Resizing the wheel after it has shown keeps the chosen row centred.
        picker->setGeometry(0, 340, 320, 260);
        QCoreApplication::processEvents();
        EXPECT_LE(std::abs(offMiddle()), 1);
    }
}

namespace {
// Where a presented screen's container shows, on the screen: its client area, what a person
// sees of it (a platform may put a frame around a window).
QRect shownArea(QWidget* widget) {
    // The global top-left of the client area plus its size, so a window frame the platform draws
    // is left out.
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}
} // namespace

// A screen presented over the whole window lies exactly on it, framed window or not; a sheet on
// a pad stands 540 x 620 in its middle.
TEST_F(WindowFixture, APresentedScreenLiesExactlyOverTheWindow) {
    using Style = ViewController::ModalPresentationStyle;
    // Moving the window away from the screen origin shows that presented containers follow the
    // window rather than the screen.
    window->widget()->move(100, 50);
    const QRect whole = shownArea(window->widget());
    for (const Style style : {Style::FullScreen, Style::FormSheet, Style::OverFullScreen}) {
        auto* shown = new ViewController();
        shown->setModalPresentationStyle(style);
        root->presentViewController(shown, false);
        // On a phone every one of the three styles covers the window's client area exactly.
        EXPECT_EQ(shownArea(window->presentationContainer(shown)), whole) << int(style);
        root->dismissViewControllerAnimated(false);
    }
    // The device idiom is global, so the test sets it back to Phone at the end.
    Device::current().setIdiom(Device::Idiom::Pad);
    window->widget()->resize(1024, 768);
    auto* sheet = new ViewController();
    sheet->setModalPresentationStyle(Style::FormSheet);
    root->presentViewController(sheet, false);
    // Centred in 1024 x 768: (1024 - 540) / 2 = 242 across and (768 - 620) / 2 = 74 down.
    EXPECT_EQ(shownArea(window->presentationContainer(sheet)),
              QRect(whole.topLeft() + QPoint(242, 74), QSize(540, 620)));
    root->dismissViewControllerAnimated(false);
    Device::current().setIdiom(Device::Idiom::Phone);
}

// A popover on a pad takes the size its content asks for, in the window's middle, and follows
// it; in a navigation controller the bar comes on top. On a phone it fills the window. Pointing
// at a view, it takes that size in its bubble.
TEST_F(WindowFixture, APopoverOnAPadTakesItsPreferredSize) {
    using Style = ViewController::ModalPresentationStyle;
    Device::current().setIdiom(Device::Idiom::Pad);
    window->widget()->resize(1024, 768);
    const QPoint origin = window->widget()->mapToGlobal(QPoint(0, 0));

    auto* popover = new ViewController();
    popover->setModalPresentationStyle(Style::Popover);
    popover->setPreferredContentSize(QSize(320, 400));
    root->presentViewController(popover, false);
    QWidget* box = window->presentationContainer(popover);
    // Centred: (1024 - 320) / 2 = 352 and (768 - 400) / 2 = 184.
    EXPECT_EQ(shownArea(box), QRect(origin + QPoint(352, 184), QSize(320, 400)));
    popover->setPreferredContentSize(QSize(320, 300));
    // A new preferred size re-centres the open popover: (768 - 300) / 2 = 234, with x unchanged.
    EXPECT_EQ(shownArea(box), QRect(origin + QPoint(352, 234), QSize(320, 300)));
    root->dismissViewControllerAnimated(false);

    auto* inner = new ViewController();
    inner->setPreferredContentSize(QSize(300, 200));
    auto* navigation = new NavigationController(inner);
    navigation->setModalPresentationStyle(Style::Popover);
    root->presentViewController(navigation, false);
    // The navigation's popover is its inner screen's preferred size with the bar's height added.
    EXPECT_EQ(window->presentationContainer(navigation)->size(),
              QSize(300, 200 + navigation->navigationBar()->height()));
    root->dismissViewControllerAnimated(false);

    auto* source = new QWidget(root->view());
    source->setGeometry(500, 100, 40, 40);
    source->show();
    auto* anchored = new ViewController();
    anchored->setModalPresentationStyle(Style::Popover);
    // Given a source view, the check is only on the content view's size, not on where the bubble
    // stands.
    anchored->setPopoverSource(source, source->rect());
    anchored->setPreferredContentSize(QSize(250, 180));
    root->presentViewController(anchored, false);
    EXPECT_EQ(anchored->view()->size(), QSize(250, 180));
    root->dismissViewControllerAnimated(false);

    Device::current().setIdiom(Device::Idiom::Phone);
    window->widget()->resize(375, 667);
    auto* phone = new ViewController();
    phone->setModalPresentationStyle(Style::Popover);
    phone->setPreferredContentSize(QSize(320, 400));
    root->presentViewController(phone, false);
    // On a phone the popover's preferred size is ignored and the container matches the window's
    // client area.
    EXPECT_EQ(shownArea(window->presentationContainer(phone)), shownArea(window->widget()));
    root->dismissViewControllerAnimated(false);
}

namespace {

// A screen whose way out logs "name:wayOut" and dismisses it.
class LeavingScreen : public LoggingScreen {
public:
    LeavingScreen(const QString& name, QStringList* log)
        : LoggingScreen(name, log)
        , name_(name)
        , log_(log) {}
    // Logs, starts its own animated dismissal, and reports true.
    bool leaveByOwnWayOut() override {
        log_->append(name_ + ":wayOut");
        dismissViewControllerAnimated(true);
        return true;
    }

private:
    // Kept again here because the base class keeps its name and log private.
    QString name_;
    QStringList* log_;
};

// A lookup the screen holds with the back end, not answered.
class HeldLookup : public QObject, public BackEndExchange {
public:
    // Parented to the screen, so it lasts as long as the screen does. It reports being with the
    // back end without writing, and that is the difference the close rules check.
    explicit HeldLookup(QObject* screen)
        : QObject(screen) {}
    bool isWithBackEnd() const override { return true; }
    bool writes() const override { return false; }
};

// A sheet whose flow ends as any dismissal ends it.
class GoingSheet : public LoggingScreen {
public:
    using LoggingScreen::LoggingScreen;
    // Asks to be dismissed when closed without a way out.
    bool goesWhenClosedWithoutWayOut() const override { return true; }
};

} // namespace

// A window-system close never takes a screen away by itself: the screen on top of the
// presentation leaves by its own way out (its exit, cancel or back control), else it stays (a
// sheet that goes then is dismissed, unless an operation is under way on it), and nothing leaves
// while a screen of the window writes to the back end (a screen that only looks something up
// does not hold it) or under another screen. A popover not modal in presentation goes, as a tap
// beside it does.
TEST_F(WindowFixture, AWindowSystemCloseTakesTheScreensOwnWayOutOrIsRefused) {
    using Style = ViewController::ModalPresentationStyle;
    ScopedManualClock clock;
    struct Shown {
        ViewController* presented = nullptr; // the screen whose window is closed
        // Run after the close and the clock settling, so it sees the result.
        std::function<void()> check;         // what the close did
    };
    // A navigation presented over the root, its first screen logging.
    const auto presentedNavigation = [&] {
        auto* nav = new NavigationController(new LoggingScreen("first", &log));
        root->presentViewController(nav, false);
        return nav;
    };
    // A screen with a way out of its own pushed on such a navigation.
    const auto pushedLeaving = [&] {
        auto* leaving = new LeavingScreen("leaving", &log);
        presentedNavigation()->pushViewController(leaving, false);
        return leaving;
    };
    const struct {
        const char* name;
        std::function<Shown()> show;
    } rows[] = {
        {"a sheet without a way out stays, modal in presentation or not",
         [&] {
             auto* sheet = new LoggingScreen("sheet", &log);
             sheet->setModalPresentationStyle(Style::FormSheet);
             sheet->setModalInPresentation(false);
             root->presentViewController(sheet, false);
             // Captured through a QPointer, so the check can test whether the screen still exists
             // rather than read a deleted one.
             return Shown{sheet, [&, sheet = QPointer<ViewController>(sheet)] {
                              EXPECT_EQ(root->presentedViewController(), sheet.data());
                              EXPECT_TRUE(sheet && sheet->isVisible());
                          }};
         }},
        {"a screen with a way out of its own leaves by it",
         [&] {
             auto* screen = new LeavingScreen("leaving", &log);
             root->presentViewController(screen, false);
             return Shown{screen, [&] {
                              EXPECT_EQ(log.count("leaving:wayOut"), 1);
                              EXPECT_EQ(root->presentedViewController(), nullptr);
                          }};
         }},
        {"a pushed screen goes back",
         [&] {
             NavigationController* nav = presentedNavigation();
             nav->pushViewController(new LoggingScreen("second", &log), false);
             // One screen left means the pushed screen was popped, the way its back button would.
             return Shown{nav, [&, nav = QPointer<NavigationController>(nav)] {
                              EXPECT_EQ(root->presentedViewController(), nav.data());
                              ASSERT_TRUE(nav);
                              EXPECT_EQ(nav->viewControllers().size(), 1);
                          }};
         }},
        {"the first screen of a navigation stays: no back button",
         [&] {
             NavigationController* nav = presentedNavigation();
             return Shown{nav, [&, nav = QPointer<NavigationController>(nav)] {
                              EXPECT_EQ(root->presentedViewController(), nav.data());
                          }};
         }},
        {"a pushed screen that hides the back button stays",
         [&] {
             NavigationController* nav = presentedNavigation();
             auto* second = new LoggingScreen("second", &log);
             second->navigationItem()->setHidesBackButton(true);
             nav->pushViewController(second, false);
             // Two screens left: with the back button hidden, the close had no back to take.
             return Shown{nav, [&, nav = QPointer<NavigationController>(nav)] {
                              ASSERT_TRUE(nav);
                              EXPECT_EQ(nav->viewControllers().size(), 2);
                          }};
         }},
        {"the top screen's own way out comes before back",
         [&] {
             // The close is sent to the navigation, but its top screen's own way out runs and
             // dismisses the whole navigation.
             return Shown{pushedLeaving()->navigationController(), [&] {
                              EXPECT_EQ(log.count("leaving:wayOut"), 1);
                              EXPECT_EQ(root->presentedViewController(), nullptr);
                          }};
         }},
        {"nothing leaves while the loading overlay shows",
         [&] {
             LeavingScreen* leaving = pushedLeaving();
             // An overlay with no lookup held counts as a write, so nothing leaves and the screen
             // keeps its two-deep stack.
             leaving->displayLoadingIndicator();
             return Shown{
                 leaving->navigationController(), [&, leaving = QPointer<LeavingScreen>(leaving)] {
                     ASSERT_TRUE(leaving);
                     EXPECT_FALSE(log.contains("leaving:wayOut"));
                     EXPECT_EQ(leaving->navigationController()->viewControllers().size(), 2);
                 }};
         }},
        {"a screen that only looks something up leaves by its way out under the overlay",
         [&] {
             LeavingScreen* leaving = pushedLeaving();
             leaving->displayLoadingIndicator();
             // With a lookup held, the overlay no longer blocks the way out.
             new HeldLookup(leaving);
             return Shown{leaving->navigationController(),
                          [&] { EXPECT_EQ(log.count("leaving:wayOut"), 1); }};
         }},
        {"a sheet that goes without a way out is dismissed",
         [&] {
             auto* sheet = new GoingSheet("sheet", &log);
             sheet->setModalPresentationStyle(Style::FormSheet);
             root->presentViewController(sheet, false);
             return Shown{sheet, [&] {
                              EXPECT_EQ(root->presentedViewController(), nullptr);
                              EXPECT_TRUE(log.contains("sheet:didDisappear(dismissed)"));
                          }};
         }},
        {"an alert over a screen that waits for the back end stays",
         [&] {
             auto* waiting = new LoggingScreen("waiting", &log);
             root->presentViewController(waiting, false);
             // The waiting screen's overlay without a lookup keeps the alert over it from running
             // its cancel action.
             waiting->displayLoadingIndicator();
             auto* alert = SystemAlert::alertControllerWithTitle("", "Message");
             alert->addAction("Cancel", SystemAlertAction::Cancel,
                              [&](SystemAlertAction*) { log << "alert:cancel"; });
             waiting->presentViewController(alert, false);
             return Shown{alert, [&, alert = QPointer<SystemAlert>(alert)] {
                              EXPECT_TRUE(alert);
                              EXPECT_FALSE(log.contains("alert:cancel"));
                          }};
         }},
        {"a screen under another one stays, and so does the one over it",
         [&] {
             auto* leaving = new LeavingScreen("leaving", &log);
             leaving->setModalPresentationStyle(Style::FormSheet);
             root->presentViewController(leaving, false);
             auto* over = new LoggingScreen("over", &log);
             leaving->presentViewController(over, false);
             // Closing the lower screen while another stands over it does nothing to either one.
             return Shown{leaving, [&, leaving = QPointer<LeavingScreen>(leaving),
                                    over = QPointer<ViewController>(over)] {
                              ASSERT_TRUE(leaving);
                              EXPECT_FALSE(log.contains("leaving:wayOut"));
                              EXPECT_EQ(leaving->presentedViewController(), over.data());
                          }};
         }},
        {"an alert runs its cancel action",
         [&] {
             auto* alert = SystemAlert::alertControllerWithTitle("", "Message");
             alert->addAction("OK", SystemAlertAction::Default,
                              [&](SystemAlertAction*) { log << "alert:OK"; });
             alert->addAction("Cancel", SystemAlertAction::Cancel,
                              [&](SystemAlertAction*) { log << "alert:cancel"; });
             root->presentViewController(alert, false);
             return Shown{alert, [&] {
                              // The cancel action runs, and the alert is gone, even with a plain
                              // action before it.
                              EXPECT_EQ(root->presentedViewController(), nullptr);
                              EXPECT_TRUE(log.contains("alert:cancel"));
                              EXPECT_FALSE(log.contains("alert:OK"));
                          }};
         }},
        {"an alert with one plain action runs it",
         [&] {
             auto* alert = SystemAlert::alertControllerWithTitle("", "Message");
             alert->addAction("OK", SystemAlertAction::Default,
                              [&](SystemAlertAction*) { log << "alert:OK"; });
             root->presentViewController(alert, false);
             return Shown{alert, [&] {
                              EXPECT_EQ(root->presentedViewController(), nullptr);
                              EXPECT_TRUE(log.contains("alert:OK"));
                          }};
         }},
        {"an alert of two plain actions stays",
         [&] {
             // With two plain actions and no cancel, the close has no action it can pick, so the
             // alert stays.
             auto* alert = SystemAlert::alertControllerWithTitle("", "Message");
             alert->addAction("Yes", SystemAlertAction::Default,
                              [&](SystemAlertAction*) { log << "alert:Yes"; });
             alert->addAction("No", SystemAlertAction::Default,
                              [&](SystemAlertAction*) { log << "alert:No"; });
             root->presentViewController(alert, false);
             return Shown{alert, [&, alert = QPointer<SystemAlert>(alert)] {
                              EXPECT_EQ(root->presentedViewController(), alert.data());
                              EXPECT_FALSE(log.contains("alert:Yes") || log.contains("alert:No"));
                          }};
         }},
        {"a popover goes, as a tap beside it",
         [&] {
             auto* popover = new LoggingScreen("popover", &log);
             popover->setModalPresentationStyle(Style::Popover);
             root->presentViewController(popover, false);
             return Shown{popover, [&] { EXPECT_EQ(root->presentedViewController(), nullptr); }};
         }},
        {"a popover modal in presentation stays",
         [&] {
             auto* popover = new LoggingScreen("popover", &log);
             popover->setModalPresentationStyle(Style::Popover);
             popover->setModalInPresentation(true);
             root->presentViewController(popover, false);
             return Shown{popover, [&, popover = QPointer<ViewController>(popover)] {
                              EXPECT_EQ(root->presentedViewController(), popover.data());
                          }};
         }},
    };
    // Every row runs once for each gesture, each time from a clean log and a root presenting
    // nothing.
    for (const auto& row : rows) {
        for (WindowClose gesture : {WindowClose::CloseButton, WindowClose::Escape}) {
            SCOPED_TRACE(std::string(row.name) + ", " + named(gesture));
            log.clear();
            const Shown shown = row.show();
            // The close goes to the container of the presented screen, where the window system
            // would deliver it.
            closeByWindowSystem(window->presentationContainer(shown.presented), gesture);
            settleClock(clock.clock(), 3);
            shown.check();
            // Anything the row left presented is dismissed, and the clock settled, so the next row
            // starts again from the root alone.
            while (root->presentedViewController())
                root->dismissViewControllerAnimated(false);
            settleClock(clock.clock(), 3);
        }
    }
}

TEST_F(WindowFixture, AnEmbedSeguePutsTheDestinationInItsContainer) {
    Storyboard::registerViewController("Test", "Page",
                                       [this] { return new LoggingScreen("page", &log); });
    // Registered under an empty storyboard name and the source's class name. The host is not built
    // by the storyboard, yet it still finds the segue, which embeds into the child widget named
    // "pageContainer".
    Storyboard::registerSegue("", "LoggingScreen", "page1",
                              {"Test", "Page", SegueKind::Embed, "pageContainer"});
    auto* host = new LoggingScreen("host", &log);
    // The object name set below is what the embed segue looks for inside the host's view.
    auto* container = new QWidget(host->view());
    container->setObjectName("pageContainer");
    root->presentViewController(host, false);
    log.clear();

    host->performSegueWithIdentifier("page1");
    ASSERT_EQ(host->childViewControllers().size(), 1);
    ViewController* page = host->childViewControllers().first();
    EXPECT_TRUE(container->isAncestorOf(page->view()));
    // Embedding logs the host's prepare, then the page's load and appearance. It has no disappear
    // events, because nothing is replaced.
    EXPECT_EQ(
        log, QStringList({"host:prepare page1", "page:load", "page:willAppear", "page:didAppear"}));
    host->performSegueWithIdentifier("unknownSegue"); // no such segue: nothing happens
    EXPECT_EQ(host->childViewControllers().size(), 1);
    Storyboard::removeViewController("Test", "Page");
    Storyboard::removeSegue("", "LoggingScreen", "page1");
}

#include "ScreenLayerTest.moc"

namespace {
// A screen whose way out logs "name:wayOut" and leaves its navigation (as its back button does).
class BackingScreen : public LoggingScreen {
public:
    BackingScreen(const QString& name, QStringList* log)
        : LoggingScreen(name, log)
        , name_(name)
        , log_(log) {}
    // Logs and pops its navigation without animation, instead of dismissing anything.
    bool leaveByOwnWayOut() override {
        log_->append(name_ + ":wayOut");
        navigationController()->popViewControllerAnimated(false);
        return true;
    }

private:
    // Kept again here because the base class keeps its name and log private.
    QString name_;
    QStringList* log_;
};
} // namespace

// A window of its own whose root shows the screens (no sheet over it): Escape and the window
// system's close take the way out of a screen that only looks something up, the close then
// hiding the window; while another screen of the window writes (its overlay without a lookup),
// nothing leaves and the close is refused. A screen that shows nothing being read stays on
// Escape.
TEST_F(WindowFixture, TheRootsLookUpLeavesOnEscapeAndCloseButNotBesideAWrite) {
    ScopedManualClock clock;
    // Every gesture is tried with the screen that reads standing alone, beside a writer, or
    // showing no lookup at all.
    for (const WindowClose gesture : {WindowClose::Escape, WindowClose::CloseButton})
        for (const char* beside : {"nothing", "a write", "no lookup"}) {
            SCOPED_TRACE(std::string(named(gesture)) + ", beside " + beside);
            log.clear();
            Window own;
            auto* main = new ViewController();
            auto* navigation = new NavigationController(new LoggingScreen("first", &log));
            auto* writer = new LoggingScreen("writer", &log);
            main->view()->setLayout(new QVBoxLayout);
            // The navigation and the writer are added as children by hand, following the add,
            // place the view, then didMove order.
            for (ViewController* child : QList<ViewController*>{navigation, writer}) {
                main->addChildViewController(child);
                main->view()->layout()->addWidget(child->view());
                child->didMoveToParentViewController(main);
            }
            own.setRootViewController(main);
            own.makeKeyAndVisible();
            auto* reading = new BackingScreen("reading", &log);
            navigation->pushViewController(reading, false);
            // The clock is advanced before and after the overlays are set up, so any pending
            // transition has ended before the close arrives.
            clock->advance(1000);
            const bool looksUp = std::string(beside) != "no lookup";
            if (looksUp) {
                reading->displayLoadingIndicator();
                new HeldLookup(reading);
            }
            if (std::string(beside) == "a write")
                writer->displayLoadingIndicator();
            clock->advance(1000);
            closeByWindowSystem(own.widget(), gesture);
            clock->advance(1000);
            // The way out is taken only with nothing beside it. A writer's overlay blocks it, and
            // so does a reading screen that holds no lookup.
            const bool leaves = std::string(beside) == "nothing";
            EXPECT_EQ(log.count("reading:wayOut"), leaves ? 1 : 0);
            EXPECT_EQ(navigation->viewControllers().size(), leaves ? 1 : 2);
            // The close button hides the window unless a write refuses it, even when the screen
            // stays because it holds no lookup. Escape never hides the window.
            if (gesture == WindowClose::CloseButton)
                EXPECT_EQ(own.widget()->isVisible(), std::string(beside) == "a write");
            else
                EXPECT_TRUE(own.widget()->isVisible());
        }
}
