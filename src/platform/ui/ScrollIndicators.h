#pragma once

#include "platform/ui/ScreenLook.h"

// Scroll bars as the design's phone shows them: the UI kit's look draws every scroll bar of an
// SDK widget as a thin indicator. A scrolling view outside a screen marks itself as the SDK's.
namespace ScrollIndicators {

inline void install() {
    ScreenLook::install();
}
inline void markScreenWidget(QWidget* widget) {
    ScreenLook::markScreenWidget(widget);
}

} // namespace ScrollIndicators
