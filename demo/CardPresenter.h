#pragma once

#include <QString>
#include <memory>

class SimulatedReader;
class ViewController;

// The cardholder at the simulated reader in a walk of the demo's autopilots. The card is
// presented once, when the reader first waits for one, and read once: a wait for another card
// after its read means the flow asks again (the card was refused, the back end refused the
// operation or could not be reached), and the walk ends there, naming which, instead of
// presenting the card over and over.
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
    // Why the reader asks again: the back end could not be reached, refused the operation (an
    // amount it does not take), or the card was refused (the refusal shown).
    QString whyAskedAgain(const QString& shown) const;

    std::shared_ptr<SimulatedReader> reader_;
    QString card_;
    bool presented_ = false;
    qint64 presentedAtMs_ = 0;
    int unreachedAtPresent_ = 0;
};
