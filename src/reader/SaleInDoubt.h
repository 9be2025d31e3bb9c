#pragma once

#include <QVariantMap>
#include <functional>

// A card sale the back end could not tell it had taken or not (its completed status's answer
// lost, its reversal and its look-up unanswered), asked about again before the sale is charged
// once more: its look-up; still pending there, its reversal ("0"); that not accepted, its look-up
// once more. The requests go out from a worker under the live session, which they hold until
// the outcome has been acted on; a 401 or 403 to any of them ends that session, and the sale's
// standing is then unknown.
class SaleInDoubt {
public:
    enum class Standing {
        Approved,   // the back end holds the sale approved: it was charged
        NotCharged, // reversed, voided or not registered: nothing was charged
        Unknown,    // still pending, or not answered
    };
    // The standing, with the look-up's answer (the sale as the back end holds it) when approved,
    // else an empty one.
    using Settled = std::function<void(Standing standing, const QVariantMap& sale)>;

    // Asks where the operation stands. `then` runs once, on the main thread, inside the scope of
    // the session asked under; the screens it shows keep that session's hold until they have
    // been left (ShownOutcome).
    static void settle(qint64 operationId, Settled then);
};
