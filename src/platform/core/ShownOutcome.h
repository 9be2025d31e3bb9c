#pragma once

#include <memory>

// What the answer of a write lends to the screens that show its outcome while it is acted on:
// while a ShownOutcome lives, each such screen presented or pushed (a message, a result, a done
// screen, the next step of the write's own flow; ViewController::showsOutcome) keeps a share of
// its keepsake until the merchant has left that screen. A working screen reached meanwhile (a
// main view, a keypad, a list) keeps none. A write's keepsake is its hold on its session, so the
// session closes only once its outcome has been seen. Scopes nest; an empty keepsake lends
// nothing. Main thread only.
class ShownOutcome {
public:
    explicit ShownOutcome(std::shared_ptr<void> keepsake);
    ~ShownOutcome();
    ShownOutcome(const ShownOutcome&) = delete;
    ShownOutcome& operator=(const ShownOutcome&) = delete;

    // The keepsake of the innermost scope, or null.
    static std::shared_ptr<void> current();

private:
    std::shared_ptr<void> previous_;
};
