/*
 * Registers with Storyboard the factories of the payment flow's screens and the push segues
 * between them, so each screen is made from a storyboard name and an identifier. registerScreens
 * covers the payment-method picker, the refund screen, the amount keypad and its split pad layout,
 * the manual amount tab and the payment-done screen, and calls registerInstallmentScreens for the
 * installments screens. Every segue here is a Push from a source screen, under an identifier, to a
 * target. Finally it sets startSaleOver as the start-over hook.
 */
#include "payment/flow/PaymentFlowScreens.h"

#include "payment/PaymentScreens.h"
#include "payment/SaleEntryScreens.h"
#include "payment/flow/AvailableCreditCardsController.h"
#include "payment/flow/InstallmentsInputViewController.h"
#include "payment/flow/InstallmentsPickerController.h"
#include "payment/flow/InstallmentsSelectionViewController.h"
#include "payment/flow/InstallmentsViewController.h"
#include "payment/flow/ManualInputViewController.h"
#include "payment/flow/PaymentDoneController.h"
#include "payment/flow/PaymentViewController.h"
#include "payment/flow/PickPaymentMethodController.h"
#include "payment/flow/RefundController.h"
#include "payment/flow/saleSplitController.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "platform/ui/NavigationController.h"

#include "catalog/CatalogScreens.h"

namespace {

// These names serve both as screens registered here and as segue targets from the payment-method
// picker in registerScreens.
const ScreenName installmentsPicker{PaymentScreens::storyboard,
                                    QLatin1StringView("InstallmentsPicker")};
const ScreenName availableCreditCards{PaymentScreens::storyboard,
                                      QLatin1StringView("AvailableCreditCards")};
// Unlike the two names above, this one lives in its own "Installments" storyboard.
const ScreenName installmentsList{QLatin1StringView("Installments"),
                                  QLatin1StringView("InstallmentsViewController")};

// The installments screens: issuer choice, plan picker, plain list, selection after the card
// read and the typed count.
void registerInstallmentScreens() {
    // The list, selection, input and navigation-wrapped input screens all register under this same
    // storyboard name.
    const QString installments = installmentsList.storyboard;
    Storyboard::registerViewController(availableCreditCards.storyboard,
                                       availableCreditCards.identifier,
                                       [] { return new AvailableCreditCardsController(); });
    Storyboard::registerViewController(installmentsPicker.storyboard, installmentsPicker.identifier,
                                       [] { return new InstallmentsPickerController(); });
    Storyboard::registerViewController(installments, installmentsList.identifier,
                                       [] { return new InstallmentsViewController(); });
    Storyboard::registerViewController(installments,
                                       QStringLiteral("InstallmentsSelectionViewController"),
                                       [] { return new InstallmentsSelectionViewController(); });
    Storyboard::registerViewController(installments,
                                       QStringLiteral("InstallmentsInputViewController"),
                                       [] { return new InstallmentsInputViewController(); });
    // Each instantiation wraps a new input screen in its own NavigationController.
    Storyboard::registerViewController(
        installments, QStringLiteral("InstallmentsInputViewControllerNavigation"),
        [] { return new NavigationController(new InstallmentsInputViewController()); });
    const ScreenName& device = PaymentScreens::device;
    // Registers a Push segue from one screen, under the given identifier, to the target screen.
    auto segue = [&device](const ScreenName& from, const char* identifier, const ScreenName& to) {
        Storyboard::registerSegue(from.storyboard, from.identifier, QString::fromLatin1(identifier),
                                  {to.storyboard, to.identifier, SegueKind::Push, {}});
    };
    // The issuer choice leads either straight to the device screen or to the plan picker, which in
    // turn leads to the device screen.
    segue(availableCreditCards, "deviceSegue", device);
    segue(availableCreditCards, "pickInstallmentsSegue", installmentsPicker);
    segue(installmentsPicker, "deviceSegue", device);
    // The plain list reaches the same device screen, under the identifier "DeviceControllerSegue".
    segue(installmentsList, "DeviceControllerSegue", device);
}

} // namespace

void PaymentFlowScreens::registerScreens() {
    const ScreenName& pick = PaymentScreens::pickPaymentMethod;
    Storyboard::registerViewController(pick.storyboard, pick.identifier,
                                       [] { return new PickPaymentMethodController(); });
    Storyboard::registerViewController(PaymentScreens::refund.storyboard,
                                       PaymentScreens::refund.identifier,
                                       [] { return new RefundController(); });
    // Every segue registered through this lambda starts at the payment-method picker.
    auto segue = [&pick](const char* identifier, const ScreenName& to) {
        Storyboard::registerSegue(pick.storyboard, pick.identifier, QString::fromLatin1(identifier),
                                  {to.storyboard, to.identifier, SegueKind::Push, {}});
    };
    segue("deviceSegue", PaymentScreens::device);
    segue("pickInstallmentsSegue", installmentsPicker);
    // The picker can push the device screen, the plan picker or the plain installments list.
    segue("InstallmentsViewControllerSegue", installmentsList);

    registerInstallmentScreens();

    // The application's amount keypad (alone, or beside the sale on pad), manual amount tab and
    // payment result.
    const ScreenName keypad{PaymentScreens::storyboard, QLatin1StringView("PaymentViewController")};
    Storyboard::registerViewController(keypad.storyboard, keypad.identifier,
                                       [] { return new PaymentViewController(); });
    // "goPaySegue" takes the keypad on to the payment-method picker.
    Storyboard::registerSegue(keypad.storyboard, keypad.identifier, QStringLiteral("goPaySegue"),
                              {pick.storyboard, pick.identifier, SegueKind::Push, {}});
    // keypad is captured by value because the factory runs after this function has returned. Each
    // instantiation builds a split of two fresh navigation stacks: the keypad and the catalog's
    // pad sale screen.
    Storyboard::registerViewController(
        QStringLiteral("PaymentIpad"), QStringLiteral("saleSplitController"), [keypad] {
            auto* split = new saleSplitController();
            split->setViewControllers(
                {new NavigationController(Storyboard::instantiate(keypad)),
                 new NavigationController(Storyboard::instantiate(CatalogScreens::saleIpad))});
            return split;
        });
    Storyboard::registerViewController(CatalogScreens::manualInput.storyboard,
                                       CatalogScreens::manualInput.identifier,
                                       [] { return new ManualInputViewController(); });
    // The payment-done screen registers under the signature-receipt storyboard's name and
    // identifier.
    Storyboard::registerViewController(SignatureReceiptScreens::paymentDone.storyboard,
                                       SignatureReceiptScreens::paymentDone.identifier,
                                       [] { return new PaymentDoneController(); });

    // A hand-over of the application's screens that leads nowhere brings the merchant back to
    // the sale-entry screen.
    ViewController::setStartOver(&startSaleOver);
}
