#pragma once

// One request to the back end, as the object that sends it (a Qt child of the screen that asked
// for it) tells it: whether it is with the back end and whether it writes. A screen that holds
// only lookups with the back end is reading, and may be left; one that holds a write waits for
// its answer.
class BackEndExchange {
public:
    virtual ~BackEndExchange() = default;
    // Sent and not answered yet.
    virtual bool isWithBackEnd() const = 0;
    // It changes something at the back end (a sale, a refund, a setting, a mail sent); a lookup
    // changes nothing.
    virtual bool writes() const = 0;
};
