#pragma once

#include <QPointer>
#include <QVariantMap>

class DeviceController;
class QWidget;
class ViewController;

// The installments choice over the card-reading screen it borrows: the selection screen of the
// issuer's plans or account types, the plan picker slid in over the screen with its own bar,
// and a forced count the issuer does not offer. Delayed steps run with the screen as context.
class InstallmentsChoice {
public:
    explicit InstallmentsChoice(DeviceController& screen);
    ~InstallmentsChoice();

    // Presents the selection of the institution's plans (or, for a debit card, account types)
    // over the screen; the choice goes into the sale and on to the security code, a cancel
    // lets the reader start again.
    void installmentsSelection(const QVariantMap& institution, bool isDebitCard,
                               bool allowCustomInstallment);
    // Slides the plan picker ("Payment", "InstallmentsPicker") in over the screen, with its own
    // bar; nothing when a picker is on show or the picker is not available.
    void showInstallmentsPicker(const QVariantMap& institution);
    // Gives the screen its navigation bar back and slides the picker out.
    void closeInstallmentPicker();
    // Closes the picker and takes the overlay down; the reader starts the transaction again.
    void cancelInstallmentPicker();
    // Closes the picker and lets the reader complete the transaction.
    void pickedInstallment();
    // The forced count is not among the issuer's plans: the flow ends when a refusal is final,
    // else the text shows and the reader is reset.
    void forceInstallmentsFailed();

    ViewController* installmentsPicker() const { return installmentsPicker_; }
    QWidget* installmentsPickerNavBar() const { return installmentsPickerNavBar_; }

private:
    // The picker's own bar, with its cancel, once the picker is in place.
    void addPickerBar(int width);

    DeviceController& screen_;
    QPointer<ViewController> installmentsPicker_;
    QPointer<QWidget> installmentsPickerNavBar_;
};
