/*
 * Tests the single-input sequence, in which each configurator describes one screen that asks for
 * one value. The sequence is pushed on the window's navigation controller or presented from its
 * root screen. After the last answer, the completion receives the first screen and one map holding
 * the initial parameters with every answer merged over them. The fixture builds the window, and
 * its helpers start a sequence, find the single-input screen now on top, and type or answer. Each
 * helper advances the clock by the transition time so the next screen is settled before any check.
 * The tests cover length limits and the automatic continue, the empty-answer tip, how keys merge,
 * cancel and window-system close, misuse assertions, and the room left for the keyboard.
 */
#include "platform/core/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/Printers.h"
#include "support/TestSupport.h"
#include "support/WindowClose.h"
#include "ui_kit/SingleInputViewController.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a number-pad step with no image whose answer is stored under key. An empty limit means
// the step has no length limit.
std::shared_ptr<SingleInputConfigurator> inputStep(const QString& key, std::optional<int> limit,
                                                   bool secure = false) {
    return SingleInputConfigurator::withImage(QImage(), "Prompt " + key, limit, key, secure,
                                              SingleInputConfigurator::kNumberPad);
}

struct InputFixture : ::testing::Test {
    void SetUp() override {
        root = new ViewController();
        navigation = new NavigationController(root);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
    }

    // Starts a sequence pushed on the window's navigation controller (or presented from its
    // root screen) and records what it hands over.
    void start(const SingleInputConfigurators& steps, bool present = false,
               std::optional<QVariantMap> parameters = std::nullopt, bool cancelable = false,
               SingleInputViewController::CancelHandler onCancel = {}) {
        // The completion records how often it ran, which first screen it received and the answer
        // map, so tests can check that it ran exactly once.
        SingleInputViewController::present(
            present, steps, parameters, root, cancelable, std::move(onCancel),
            [this](SingleInputViewController* first, const QVariantMap& answers) {
                ++dismissals;
                handedFirst = first;
                handed = answers;
            });
        // Waits out the push or present transition so the new screen is on top before the test
        // inspects it.
        clock->advance(ViewController::kTransitionMs);
    }

    // Handles three cases. A presented navigation controller on top yields its top screen, the
    // window's own navigation yields its top screen, and anything else is used as is. The result
    // is null when the top is not a single-input screen.
    SingleInputViewController* shown() const {
        ViewController* top = window.topViewController();
        if (auto* presented = qobject_cast<NavigationController*>(top))
            top = presented->topViewController();
        else if (top == navigation)
            top = navigation->topViewController();
        return qobject_cast<SingleInputViewController*>(top);
    }

    // Always targets the screen on top right now, so after a push the keys go to the new step's
    // field.
    void type(const QString& text) { QTest::keyClicks(shown()->textField(), text); }
    void answer(const QString& text) {
        type(text);
        QTest::mouseClick(shown()->continueButton(), Qt::LeftButton);
        // Lets the next step's push finish so the following answer goes to the new screen.
        clock->advance(ViewController::kTransitionMs);
    }

    ScopedManualClock clock;
    Window window;
    ViewController* root = nullptr;
    NavigationController* navigation = nullptr;
    int dismissals = 0;
    // Unlike a raw pointer, a QPointer turns null if the screen is destroyed, so comparing against
    // it never reads a dangling pointer.
    QPointer<SingleInputViewController> handedFirst;
    QVariantMap handed;
};

} // namespace

// With a limit of 3, tapping continue at two characters is silently ignored, a fourth character is
// refused, and reaching three characters starts a timer that continues after kAutoContinueMs.
TEST_F(InputFixture, ALimitedStepContinuesByItselfAndRefusesLongerAnswers) {
    start({inputStep("cvv2", 3, true)}, true);
    SingleInputViewController* screen = shown();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title(), "Confirmar venta");
    EXPECT_EQ(screen->textField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(screen->textField()->keyboardType(), TextField::KeyboardType::NumberPad);
    EXPECT_TRUE(screen->textField()->isFirstResponder());
    // The default window is tall, so the full keyboard room plus 20 is expected.
    EXPECT_EQ(screen->continueButtonBottomConstraint(),
              SingleInputViewController::kKeyboardSpace + 20);

    type("12");
    QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
    clock->advance(500);
    EXPECT_EQ(dismissals, 0); // too short: kept on screen, no message
    EXPECT_FALSE(screen->popoverTip()->isVisible());

    // Focus is given back to the field after the tap on the button, so the next keys reach the
    // field.
    screen->textField()->becomeFirstResponder();
    type("34"); // the fourth character is refused
    EXPECT_EQ(screen->textField()->text(), "123");
    // The timer counts from the third character, so it does not fire one millisecond early and
    // fires exactly on time.
    clock->advance(SingleInputViewController::kAutoContinueMs - 1);
    EXPECT_EQ(dismissals, 0);
    clock->advance(1);
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(handedFirst, screen);
    EXPECT_EQ(handed, QVariantMap({{"cvv2", "123"}}));

    // A change holding a line break passes the limit.
    EXPECT_TRUE(screen->textFieldShouldChangeCharactersInRange(screen->textField(), 3, 0, "4\n"));
    // Without a line break, inserting at 3 would make 4 characters, which is over the limit of 3.
    EXPECT_FALSE(screen->textFieldShouldChangeCharactersInRange(screen->textField(), 3, 0, "4"));
}

// Without a limit the field gets no delegate, so there is no length check and no automatic
// continue. Only a tap continues, and it shows a tip when the field is empty.
TEST_F(InputFixture, AStepWithoutLimitTakesAnyNonEmptyAnswerOnTap) {
    start({inputStep("name", std::nullopt)});
    SingleInputViewController* screen = shown();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->textField()->delegate(), nullptr);

    QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->popoverTip()->isVisible());
    EXPECT_EQ(screen->popoverTip()->text(), "El campo no puede estar vacío");
    // A tap elsewhere, here on the label, hides the tip.
    QTest::mouseClick(screen->label(), Qt::LeftButton);
    EXPECT_FALSE(screen->popoverTip()->isVisible());

    type("a long answer");
    clock->advance(1000);
    EXPECT_EQ(dismissals, 0);
    QTest::mouseClick(screen->continueButton(), Qt::LeftButton);
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(handed, QVariantMap({{"name", "a long answer"}}));
}

// The handed map starts from the initial parameters, and each answer is written under its key in
// order. For example, a shared key "a" answered "12" then "34" ends as "34". Listing one
// configurator object twice makes a single screen.
TEST_F(InputFixture, TheChainHandsEveryAnswerWithItsFirstScreen) {
    struct Case {
        const char* name;
        QStringList keys; // "=" repeats the previous configurator object
        std::optional<QVariantMap> initial;
        QStringList answers;
        QVariantMap handed;
    } cases[] = {
        {"two steps", {"a", "b"}, std::nullopt, {"12", "34"}, {{"a", "12"}, {"b", "34"}}},
        {"initial parameters, two steps",
         {"a", "b"},
         QVariantMap({{"x", "9"}}),
         {"12", "34"},
         {{"x", "9"}, {"a", "12"}, {"b", "34"}}},
        {"initial parameters, one step",
         {"a"},
         QVariantMap({{"x", "9"}}),
         {"12"},
         {{"x", "9"}, {"a", "12"}}},
        {"a shared key", {"a", "a"}, std::nullopt, {"12", "34"}, {{"a", "34"}}},
        {"one configurator listed twice", {"a", "="}, std::nullopt, {"12"}, {{"a", "12"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SingleInputConfigurators steps;
        for (const QString& key : c.keys)
            steps << (key == "=" ? steps.last() : inputStep(key, std::nullopt));
        // The fixture lives across all cases, so the counter is reset for each one.
        dismissals = 0;
        start(steps, false, c.initial);
        SingleInputViewController* first = shown();
        ASSERT_NE(first, nullptr);
        for (const QString& text : c.answers)
            answer(text);
        EXPECT_EQ(dismissals, 1);
        EXPECT_EQ(handedFirst, first);
        EXPECT_EQ(handed, c.handed);
        // Expects one pushed screen per answer above the root.
        EXPECT_EQ(navigation->viewControllers().size(), 1 + c.answers.size());
        // Pops without animation so the next case starts with only the root on the stack.
        navigation->popToRootViewControllerAnimated(false);
    }
}

// A pending automatic continue is dropped if its screen is popped or covered by a presented screen
// before the delay ends.
TEST_F(InputFixture, TheAutomaticContinueIsDroppedOnceItsScreenIsNotOnTop) {
    start({inputStep("a", 1), inputStep("b", 1)});
    SingleInputViewController* first = shown();
    type("1");
    navigation->popViewControllerAnimated(false); // gone before the delay ends
    clock->advance(1000);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(dismissals, 0);
    (void)first;

    start({inputStep("a", 1)});
    type("1");
    // The sequence started here was pushed, so presenting from the root covers it.
    root->presentViewController(new ViewController(), false); // covered
    clock->advance(1000);
    EXPECT_EQ(dismissals, 0);
}

// With a block, cancel only calls the block and the presented sequence stays. Without one, a
// presented sequence is dismissed and a pushed one is popped back to the root. The completion
// never runs on cancel.
TEST_F(InputFixture, CancelCallsTheBlockOrClosesTheFirstScreen) {
    SingleInputViewController* cancelled = nullptr;
    start({inputStep("a", 3)}, true, std::nullopt, true,
          [&](SingleInputViewController* screen) { cancelled = screen; });
    SingleInputViewController* screen = shown();
    // A cancelable sequence gets exactly one left bar button for cancel.
    ASSERT_EQ(screen->navigationItem()->leftBarButtonItems().size(), 1);
    screen->cancel();
    EXPECT_EQ(cancelled, screen);
    EXPECT_EQ(window.presentedViewControllers().size(), 1);

    // Clearing the block makes cancel fall back to closing the sequence.
    screen->setOnCancel({});
    screen->cancel();
    clock->advance(ViewController::kTransitionMs);
    EXPECT_TRUE(window.presentedViewControllers().isEmpty());

    start({inputStep("a", 3)}, false, std::nullopt, true);
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    shown()->cancel();
    clock->advance(ViewController::kTransitionMs);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    EXPECT_EQ(dismissals, 0);
}

// The window system's close of a presented sequence's window (its close button, Escape) is its
// cancel control: the block hears of it, or the sequence closes; a sequence that cannot be
// cancelled stays.
TEST_F(InputFixture, AWindowSystemCloseCancelsAsTheCancelControlDoes) {
    // Each gesture runs three setups: with a block, cancelable without a block, and not
    // cancelable.
    for (const WindowClose gesture : {WindowClose::CloseButton, WindowClose::Escape}) {
        SCOPED_TRACE(named(gesture));
        SingleInputViewController* cancelled = nullptr;
        start({inputStep("a", 3)}, true, std::nullopt, true,
              [&](SingleInputViewController* screen) { cancelled = screen; });
        SingleInputViewController* screen = shown();
        ASSERT_NE(screen, nullptr);
        closeByWindowSystem(window.presentationContainer(screen->navigationController()), gesture);
        EXPECT_EQ(cancelled, screen);
        // The block does not close anything itself, so the test dismisses the sequence before the
        // next setup.
        window.rootViewController()->dismissViewControllerAnimated(false);

        start({inputStep("a", 3)}, true, std::nullopt, true);
        closeByWindowSystem(window.presentationContainer(shown()->navigationController()), gesture);
        clock->advance(ViewController::kTransitionMs);
        EXPECT_TRUE(window.presentedViewControllers().isEmpty());

        // Not cancelable, so the close is ignored and the same screen stays on top.
        start({inputStep("a", 3)}, true);
        screen = shown();
        closeByWindowSystem(window.presentationContainer(screen->navigationController()), gesture);
        clock->advance(ViewController::kTransitionMs);
        EXPECT_EQ(shown(), screen);
        window.rootViewController()->dismissViewControllerAnimated(false);
        EXPECT_EQ(dismissals, 0);
    }
}

// Catches the assertion message for an empty list and for a null entry among the configurators.
TEST_F(InputFixture, MisuseStopsWithAnAssertion) {
    EXPECT_EQ(assertionMessage([&] { start({}); }), "View needs at least one configurator to work");
    EXPECT_EQ(assertionMessage([&] {
                  start({inputStep("a", 1), nullptr});
              }),
              "All objects should be configurators.");
}

// The keyboard's room under the continue button is the full one on a tall screen; on a short
// one (a phone held sideways) it gives way, so the button never covers the field.
TEST_F(InputFixture, TheKeyboardRoomFitsTheScreensHeight) {
    const struct {
        QSize screen;
        bool fullRoom;
    } cases[] = {{QSize(375, 667), true}, {QSize(568, 320), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.height());
        // Resized before start, so the screen is laid out for this size from the beginning.
        window.widget()->resize(c.screen);
        start({inputStep("tip", std::nullopt)}, true);
        // One event loop turn lets layout and visibility settle before geometry is read.
        runEventLoopTurn();
        SingleInputViewController* screen = shown();
        ASSERT_NE(screen, nullptr);
        QWidget* view = screen->view();
        ASSERT_TRUE(view->isVisible());
        // Both rectangles are mapped into the view's coordinates so they can be compared with each
        // other and with the view's height.
        const QRect field(screen->textField()->mapTo(view, QPoint(0, 0)),
                          screen->textField()->size());
        const QRect button(screen->continueButton()->mapTo(view, QPoint(0, 0)),
                           screen->continueButton()->size());
        // The button must sit wholly below the field, and the field must not start above the view.
        EXPECT_GT(button.top(), field.bottom());
        EXPECT_GE(field.top(), 0);
        // The room left under the button holds the keyboard's.
        EXPECT_GE(view->height() - 1 - button.bottom(), screen->continueButtonBottomConstraint());
        if (c.fullRoom)
            EXPECT_EQ(screen->continueButtonBottomConstraint(),
                      SingleInputViewController::kKeyboardSpace + 20);
        else
            EXPECT_LT(screen->continueButtonBottomConstraint(),
                      SingleInputViewController::kKeyboardSpace);
        // Dismissed so the next case presents from a clear root.
        screen->navigationController()->dismissViewControllerAnimated(false);
        runEventLoopTurn();
    }
}
