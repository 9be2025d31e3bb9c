#include "ui_kit/Extensions/Traits.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"

namespace Traits {

bool isIpad() {
    return Device::current().isIpad();
}

bool hasRegularWidth() {
    return isIpad();
}

bool hasRegularHeight(const ViewController* controller) {
    if (!controller)
        return true;
    return controller->traitCollection().verticalSizeClass == 2;
}

bool isModal(const ViewController* controller) {
    if (!controller)
        return false;
    if (controller->presentingViewController())
        return true;
    // Without a navigation controller this step has nothing to compare and goes on.
    if (const NavigationController* navigation = controller->navigationController()) {
        const ViewController* presenter = navigation->presentingViewController();
        if (presenter && presenter->presentedViewController() == navigation)
            return true;
    }
    const ViewController* tabs = nullptr;
    for (const ViewController* c = controller->parentViewController(); c && !tabs;
         c = c->parentViewController())
        tabs = qobject_cast<const TabBarController*>(c);
    return tabs && qobject_cast<const TabBarController*>(tabs->presentingViewController());
}

} // namespace Traits
