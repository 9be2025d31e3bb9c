#pragma once

#include <QVariantMap>

class DeviceController;
class SaleAnswers;
class ViewController;

// The card's security code, asked over the card-reading screen it borrows once the installments
// are chosen: a one-field prompt of the institution's length, the code encrypted on the sale's
// card, then the payment. Cancelling asks first, and a yes leaves the sale.
class SecurityCodePrompt {
public:
    // The refusals of a card whose code cannot be encrypted go to the answers.
    SecurityCodePrompt(DeviceController& screen, SaleAnswers& answers);
    ~SecurityCodePrompt();

    // Asks for the institution's "securityCodeLength" digits when above 0, else goes on with the
    // payment at once.
    void additionalCardInformation(const QVariantMap& institution);

private:
    void askSecurityCode(int digits);
    // The cancel question over the prompt; yes ends the flow (or leaves the screen).
    void confirmSecurityCodeCancel(ViewController* input);

    DeviceController& screen_;
    SaleAnswers& answers_;
};
