#pragma once

#include <TarvelloSDK/TarvelloError.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Sale;

// The ends of a flow of screens. Screens report up to whichever controller above them
// implements this (ViewController::flowEndDelegate()); a controller implements the ends its
// flow can have and leaves the others ignored.
class FlowEndDelegate {
public:
    virtual ~FlowEndDelegate() = default;
    // A payment finished with the sale that was paid.
    virtual void paymentDone(std::shared_ptr<Sale> sale) { (void)sale; }
    // A refund, void or other operation finished; the sale may be absent.
    virtual void operationDone(std::shared_ptr<Sale> sale) { (void)sale; }
    // The flow ended without a result; the error may be absent.
    virtual void canceled(std::optional<TarvelloError> error) { (void)error; }
};

// A screen that sends an operation (a sale, refund or void) to the back end. When the merchant's
// session is closed under its flow, the flow asks it first, before the session goes: while the
// operation is with the back end (or approved and not handed on yet), the screen keeps the flow
// up and ends it itself, once, by the outcome: the operation's result when the back end took it,
// else "Invalid User Token".
class RegistrationInFlight {
public:
    virtual ~RegistrationInFlight() = default;
    // The session is being closed: true when the screen holds the flow until the outcome (asked
    // again, it still does); false when nothing is in flight and the flow ends now.
    virtual bool endFlowWhenRegistered() = 0;
};

// A screen of an operation (a sale, refund or void) the back end has approved while its flow goes
// on: the card-reading and cardholder screens once the back end approved, and the signature,
// receipt and result steps after them. When the merchant's session is closed under the flow, the
// flow asks its screens first, before the session goes, and then ends with that operation as a
// completed flow does, not as failed.
class ApprovedOperation {
public:
    virtual ~ApprovedOperation() = default;
    // The session is being closed: the operation the back end approved, which the flow ends with
    // (the screen hands nothing more over for it); none before the approval.
    virtual std::shared_ptr<Sale> approvedSaleForClosedSession() = 0;
    // The flow's sheet was closed while the back end has yet to confirm the operation (its card's
    // status report is out, unanswered, or its lost answer is being settled): true, and `then`
    // gets the operation once the back end confirmed it, or none once it did not; none with the
    // error that names the operation once the back end could not tell. False when no
    // confirmation is awaited.
    using Confirmed =
        std::function<void(std::shared_ptr<Sale> confirmed, std::optional<TarvelloError> unknown)>;
    virtual bool whenConfirmed(Confirmed then) {
        (void)then;
        return false;
    }
};

// A step after the approval that needs no session: the cardholder's signature. Told before the
// merchant's session closes under it, it stays and goes on; what needs the session waits for the
// merchant's next one (userId), and the step then leads to `then` instead of its flow's next step.
class StepWithoutSession {
public:
    virtual ~StepWithoutSession() = default;
    // False when the step is over and cannot go on.
    virtual bool goOnWithoutSession(const QString& userId, std::function<void()> then) = 0;
};

// A screen that takes the sale it is to work on before it appears.
class SaleReceiver {
public:
    virtual ~SaleReceiver() = default;
    virtual void setSale(std::shared_ptr<Sale> sale) = 0;
};
