#pragma once

#include <QVariantMap>
#include <functional>
#include <memory>

// A card sale the back end could not tell it had taken or not (its completed status's answer
// lost, its reversal and its look-up unanswered), asked about again before the sale is charged
// once more: its look-up; still pending there, its reversal ("0"); that not accepted, its look-up
// once more. The requests go out from a worker under the live session, which they hold until
// the outcome has been acted on, or until nobody waits for it (Question::drop); a 401 or 403 to
// any of them ends that session, and the sale's standing is then unknown.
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

    // One asking under way.
    class Question {
    public:
        virtual ~Question() = default;
        // Not settled yet, nor dropped.
        virtual bool isOpen() const = 0;
        // Its reversal ("0") is with the back end.
        virtual bool isWriting() const = 0;
        // Nobody waits for the outcome any more: no further request of it goes out, `then` never
        // runs, and the session's hold is given back at once, or once its reversal is answered
        // when that is out.
        virtual void drop() = 0;
    };

    // Asks where the operation stands. `then` runs once, on the main thread, inside the scope of
    // the session asked under; the screens it shows keep that session's hold until they have
    // been left (ShownOutcome).
    static std::shared_ptr<Question> settle(qint64 operationId, Settled then);
};
