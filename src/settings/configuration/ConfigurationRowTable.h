#pragma once

#include <span>

// One row of the settings screen: the names of its outlets (null where it has none), the texts
// it shows and how it answers a press.
struct ConfigurationRowSpec {
    const char* name = nullptr; // the prefix of its outlets; its icon is "conf_<name>.png"
    const char* view = nullptr;
    const char* background = nullptr; // none: the row's view is its white background
    const char* icon = nullptr;
    bool templateIcon = false; // the icon is drawn in the theme colour
    const char* title = nullptr;
    const char* desc = nullptr;
    const char* value = nullptr;  // value label
    const char* toggle = nullptr; // on/off switch
    const char* button = nullptr;
    const char* constraint = nullptr;       // its offset rule in the rows column
    bool moreInfo = false;                  // the button is a small "more information" button
    const char* separateMoreInfo = nullptr; // a hidden "more information" button of its own
    int height = 60;

    // Its texts in the text table, by section and key.
    const char* titleSection = nullptr;
    const char* titleKey = nullptr;
    const char* descSection = nullptr;
    const char* descKey = nullptr;
    bool keepsTitle = false; // the title, once set, stays through later appearances
    // The key in section "Configuration" of the rectangle of its "more information" button.
    const char* moreInfoPlace = nullptr;

    bool highlights = false; // turns grey while pressed
    bool acts = false;       // a release turns it grey and runs its action
};

namespace ConfigurationRowTable {

// The rows in packing order.
std::span<const ConfigurationRowSpec> rows();

} // namespace ConfigurationRowTable
