#include "reader/ReaderSupport.h"

#include "api/LogRedaction.h"
#include "platform/core/Logging.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SlidingViewController.h"
#include "reader/DSpreadViewControllerDelegate.h"
#include "texts/Language.h"

namespace ReaderSupport {

void log(const QString& line) {
    Logging::info(tarvelloReader, LogRedaction::redact(line));
}

QString text(const QString& section, const QString& key) {
    return Language::textForFile(section, key);
}

QString deviceText(const QString& key) {
    return text(QStringLiteral("Device"), key);
}

DSpreadViewControllerDelegate* cardReadingScreenOnTop(ViewController* container) {
    ViewController* top = container;
    if (auto* sideMenu = qobject_cast<SlidingViewController*>(top))
        top = sideMenu->topViewController();
    if (auto* navigation = qobject_cast<NavigationController*>(top))
        top = navigation->topViewController();
    return dynamic_cast<DSpreadViewControllerDelegate*>(top);
}

} // namespace ReaderSupport
