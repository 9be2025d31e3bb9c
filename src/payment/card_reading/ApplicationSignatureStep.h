#pragma once

#include "platform/ui/FlowEnd.h"
#include "platform/ui/NavigationController.h"

#include <functional>

// The application's signature step: the signature screen alone in a navigation controller
// without a bar, which takes the end the screen reports (no flow is above it) and, once it has
// gone, tells whether it was a payment's (ended), once.
class ApplicationSignatureStep : public NavigationController, public FlowEndDelegate {
public:
    ApplicationSignatureStep(ViewController* signature, std::function<void(bool payment)> ended);

    void paymentDone(std::shared_ptr<Sale> sale) override;
    void operationDone(std::shared_ptr<Sale> sale) override;

private:
    void end(bool payment);

    std::function<void(bool payment)> ended_;
    bool over_ = false;
};
