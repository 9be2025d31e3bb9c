/*
 * Builds the settings screen for the host, passing as dynamic properties whether the picture and
 * the reader may be changed.
 */
#include "SDK/presenters/SDKConfigurationPresenter.h"

#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"
#include "settings/SettingsScreens.h"

SDKConfigurationPresenter::SDKConfigurationPresenter() = default;
SDKConfigurationPresenter::~SDKConfigurationPresenter() = default;

ViewController* SDKConfigurationPresenter::viewController() {
    ViewController* screen = Storyboard::instantiate(SettingsScreens::configurationMain);
    // Without that screen in this build, null goes back and no flag is set.
    if (screen) {
        screen->setProperty("allowPictureChange", allowPictureChange_);
        screen->setProperty("allowReaderChange", allowReaderChange_);
    }
    return screen;
}
