#pragma once

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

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
