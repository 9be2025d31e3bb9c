#pragma once

#include "MainThreadMeter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <memory>

// A phone-sized window, shown, whose root is a navigation stack on `root`.
struct PhoneWindow {
    explicit PhoneWindow(ViewController* root)
        : navigation(new NavigationController(root)) {
        window.setRootViewController(navigation);
        window.widget()->resize(375, 667);
        window.makeKeyAndVisible();
    }
    Window window;
    NavigationController* navigation;
};

// Opens a screen once a run and measures, on the manual clock, the main thread's share until it
// shows what it loaded: `make` builds the screen outside the timing, showing it in a phone window
// is the user's action, and the event loop runs until `shown(screen)` holds. `whole(screen)` then
// reads the shown screen before its window closes (outside the timing). A screen that never shows,
// or is not whole, skips the benchmark with `failure`.
template <class Make, class Shown, class Whole>
void measureOpenings(benchmark::State& state, ManualClock* clock, Make make, Shown shown,
                     Whole whole, const char* failure) {
    MainThreadMeter meter(clock);
    MainThreadFigures figures;
    for (auto _ : state) {
        meter.reset();
        auto* screen = make();
        std::unique_ptr<PhoneWindow> window;
        meter.act([&] { window = std::make_unique<PhoneWindow>(screen); });
        const bool done = meter.runUntil([&] { return shown(screen); });
        meter.settle();
        figures.add(meter);
        const bool complete = done && whole(screen);
        state.PauseTiming();
        window.reset();
        meter.settle();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError(failure);
            break;
        }
    }
    figures.report(state);
}

// As above, for a screen that is whole once shown.
template <class Make, class Shown>
void measureOpenings(benchmark::State& state, ManualClock* clock, Make make, Shown shown,
                     const char* failure) {
    measureOpenings(
        state, clock, make, shown, [](auto*) { return true; }, failure);
}
