#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "CardPresenter.h"
#include "platform/core/Clock.h"

class ViewController;
class Window;
class QWidget;
class WatchedClock;

// Plays the merchant through a charge or refund the demo started: it looks at what the host window
// shows and acts only as a person would, by visible texts and outlet names (taps, alert answers).
// It picks the payment method and the installment plan (or types the count or the refund amount),
// reads a typed amount back before it confirms it, and a charge's before it picks the payment
// (another amount shown, refused by the screen's maximum, rounded or otherwise, ends the run there
// and closes the sheet), presents the scripted card once, when the card-reading screen's reader
// first waits for a card, and saves a picture of every new screen once it has come in whole and
// nothing on it moves, for a whole step: its loading overlay while it loads, then its content,
// which it pictures before it acts on it. With nothing left to do it closes the sheet, as a person
// giving up would ("Salir"), and acts on that screen no more. An alert answered back onto the
// screen it came over (what was asked there was refused) ends the run with the alert's message,
// asking nothing again. When the reader asks for another card after reading the one presented (the
// card was refused), that does not end the run, a screen keeps coming back, or the run goes on too
// long, it stops and reports failed(); so it does at once on the payment-method screen when no
// payment was asked for, and on the card-reading screen of another reader than the simulated one,
// which never reads a card.
class ChargeAutopilot : public QObject {
    Q_OBJECT
public:
    struct Script {
        QString pay;         // "cash" or "card" (empty: the run ends at the payment method)
        QString institution; // card: the row to pick (empty: see charge)
        int plan = 0;        // card: the installment count to pick (0: the first offered)
        QString card;        // card: the simulated card profile to present
        QString screenshots; // folder for a PNG of each new screen (empty: none)
        QString amount;      // refund: the amount to type on the refund-amount screen
        QString receipt;     // the address to type on the receipt form
        // charge: the amount asked, which the payment-method screen's total must show. A card
        // charge without institution and plan takes the first card row whose plans offer one
        // payment of it whole (or that has one plan only).
        QString charge;
    };

    ChargeAutopilot(QWidget* host, Script script, QObject* parent = nullptr);
    ~ChargeAutopilot() override;

    // Takes the scripted card to the simulated reader, which it presents at the first card
    // wait; false with *error when it cannot.
    bool prepareReader(QString* error);
    void start();

signals:
    // The autopilot stopped without the run ending; reason says where it was.
    void failed(const QString& reason);

private:
    // Whether the run waits for the back end: a screen writes to it, or the sheet has gone
    // while the flow waits for its card's report (or for the settling of its lost answer). Such
    // a wait is no screen's idleness; the client's own time-outs bound it, and a wait beyond
    // them fails the run.
    bool waitsForTheBackEnd(Window* window, ViewController* top);
    void step();
    // The cardholder at the reader; true when the run stopped there.
    bool presentCardWhenAsked(ViewController* screen);
    bool settled(ViewController* screen) const;
    bool pictureWhenShown(ViewController* screen);
    void act(ViewController* screen, bool pictured);
    bool pickPaymentMethod(ViewController* screen);
    bool pickInstallments(ViewController* screen);
    bool wantsWholePayment() const;
    bool passOver(ViewController* screen);
    bool typeCount(ViewController* screen);
    bool typeRefundAmount(ViewController* screen);
    void saveScreen(ViewController* screen, const QString& suffix);
    void giveUp(ViewController* screen);
    void closeSheet(ViewController* screen);
    void fail(const QString& reason);
    static QString nameOf(ViewController* screen);

    QPointer<QWidget> host_;
    Script script_;
    CardPresenter cardholder_;
    std::shared_ptr<WatchedClock> clock_;
    Clock::Handle ticker_ = 0;
    QPointer<ViewController> lastScreen_;
    QPointer<ViewController> alertOver_; // the screen the alert in front came over
    QString lastAlert_;
    int shots_ = 0;
    // Since when the run waits for an answer of the back end's (invalid: it does not).
    QElapsedTimer waiting_;
    int idleSteps_ = 0;
    int steps_ = 0;
    int giveUps_ = 0;
    int movingSteps_ = 0;       // steps the new screen has not been still for
    bool settled_ = false;      // the screen had settled at the last step
    bool pictured_ = false;     // the screen's content is pictured
    bool picturedLoad_ = false; // its loading overlay is pictured
    QHash<QString, int> visits_;
    bool tapped_ = false;
    bool typedAmount_ = false; // the refund amount is typed on this screen, not yet confirmed
    bool sawAlert_ = false;
    bool backFromAlert_ = false; // the screen came after an answered alert; not acted on yet
    QString institution_;        // the card row tapped last
    QStringList passedOver_;     // card rows whose plans offer no one payment of the amount asked
    bool planSaid_ = false;      // the plan taken is said
};
