/*
 * Decides from AccountSettings' CBU status whether a payment may go ahead. When the account still
 * needs a linked bank account, it presents TVLinkCBUViewController over the owning screen. The
 * controller is a QObject child of that screen, so it lives as long as the screen does. Alerts and
 * the link screen come from the screen's navigation controller when it has one, otherwise from the
 * screen itself.
 */
#include "settings/bank_account/CBUStatusController.h"

#include "model/values/CBUStatus.h"
#include "platform/ui/NavigationController.h"
#include "session/AccountSettings.h"
#include "settings/bank_account/TVLinkCBUViewController.h"
#include "texts/Language.h"
#include "ui_kit/AlertAction.h"
#include "ui_kit/AlertController.h"

#include <memory>

CBUStatusController* CBUStatusController::fromController(ViewController* controller) {
    return new CBUStatusController(controller);
}

CBUStatusController::CBUStatusController(ViewController* controller)
    : QObject(controller)
    , viewController_(controller) {}

// Null when no screen is held, which tryToPay treats as a failed check.
ViewController* CBUStatusController::alertPresenter() const {
    if (!viewController_)
        return nullptr;
    if (NavigationController* navigation = viewController_->navigationController())
        return navigation;
    return viewController_;
}

void CBUStatusController::tryToPay(Answer completion) {
    // Exactly one answer, whichever way the check ends.
    auto answer = [once = std::make_shared<Answer>(std::move(completion))](bool ok) {
        if (!*once)
            return;
        const Answer call = std::move(*once);
        *once = nullptr;
        call(ok);
    };
    // cbuNeeded is tested before blocked, so a status with both flags opens the link screen
    // instead of the alert. No status at all lets the payment through.
    const auto status = AccountSettings::instance().cbuStatus();
    if (status && status->cbuNeeded()) {
        getCbu(answer);
        return;
    }
    if (status && status->blocked()) {
        ViewController* presenter = alertPresenter();
        if (!presenter) {
            answer(false);
            return;
        }
        auto* alert = AlertController::alertControllerWithTitle(
            Language::textForFile(QStringLiteral("CBUStatus"),
                                  QStringLiteral("cbuDataBlockedAlertTitle")),
            Language::textForFile(QStringLiteral("CBUStatus"),
                                  QStringLiteral("cbuDataBlockedAlertMessage")));
        alert->setAlertType(1);
        alert->addAction(
            AlertAction::actionWithTitle(Language::textForFile(QStringLiteral("WalletPayment"),
                                                               QStringLiteral("understoodButton")),
                                         0));
        // The refusal is delivered through the presentation's completion, once the alert has been
        // presented.
        presenter->presentViewController(alert, true, [answer] { answer(false); });
        return;
    }
    answer(true);
}

void CBUStatusController::userLoggedIn() {
    const auto status = AccountSettings::instance().cbuStatus();
    // Opens the link screen with an empty callback, so its closing reports to no one.
    if (status && status->cbuNeeded())
        getCbu({});
}

void CBUStatusController::getCbu(Answer callback) {
    if (!viewController_) {
        if (callback)
            callback(false);
        return;
    }
    auto* link = new TVLinkCBUViewController();
    // The callback is only ever given false, whether or not the link succeeded before the screen
    // closed.
    link->setOnClose([callback] {
        if (callback)
            callback(false);
    });
    tvLinkCBUViewController_ = link;
    // Without a navigation controller the screen itself presents the link screen.
    ViewController* presenter = viewController_->navigationController();
    if (!presenter)
        presenter = viewController_;
    presenter->presentViewController(link, true);
}
