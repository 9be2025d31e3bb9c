/*
 * Wraps the signature screen in a bar-less navigation and turns whichever end the screen reports
 * into a single call of the end callback, made after the dismissal.
 */
#include "payment/card_reading/ApplicationSignatureStep.h"

#include "model/Sale.h"

ApplicationSignatureStep::ApplicationSignatureStep(ViewController* signature,
                                                   std::function<void(bool payment)> ended)
    : NavigationController(signature)
    , ended_(std::move(ended)) {
    setNavigationBarHidden(true, false);
}

void ApplicationSignatureStep::paymentDone(std::shared_ptr<Sale> sale) {
    (void)sale;
    end(true);
}

void ApplicationSignatureStep::operationDone(std::shared_ptr<Sale> sale) {
    // A missing sale counts as a payment; otherwise only the Sale transaction type does.
    end(!sale || sale->trxType() == TrxType::Sale);
}

void ApplicationSignatureStep::end(bool payment) {
    // The over_ flag ignores later reports, and the callback is moved into the dismissal closure,
    // so it can run at most once.
    if (over_)
        return;
    over_ = true;
    dismissViewControllerAnimated(true, [ended = std::move(ended_), payment] {
        if (ended)
            ended(payment);
    });
}
