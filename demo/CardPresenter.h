#pragma once

#include <QString>
#include <memory>

class SimulatedReader;
class ViewController;

// The cardholder at the simulated reader in a walk of the demo's autopilots. The card is
// presented once, when the reader first waits for one, and read once: a wait for another card
// after its read means the flow asks again (the card was refused), and the walk ends there
// instead of presenting the card over and over.
class CardPresenter {
public:
    CardPresenter() = default;
    // reader: none when the reader in force is not the simulated one (nothing to present);
    // card: the profile's name (empty: no card was given).
    CardPresenter(std::shared_ptr<SimulatedReader> reader, QString card);

    // Called at each step of the walk. When the reader waits for a card, it presents the card the
    // first time and answers why the walk ends there when no card was given or the reader asks
    // again after the read: the refusal in the alert in front, else in lastAlert (the last one
    // answered). Empty when the walk goes on.
    QString answerCardWait(ViewController* front, const QString& lastAlert);
    // The card presented has been read.
    bool cardRead() const;
    // The reader in force is the simulated one, which it can present cards to.
    bool hasReader() const { return reader_ != nullptr; }

    // The message of an alert (the system's or the kit's); empty for any other screen.
    static QString alertMessage(ViewController* screen);

private:
    std::shared_ptr<SimulatedReader> reader_;
    QString card_;
    bool presented_ = false;
};
