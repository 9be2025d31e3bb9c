#pragma once

#include <TarvelloSDK/TarvelloError.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DSpreadViewControllerDelegate;
class ReaderService;

// The reader session as its card transaction sees it: the host screen, the reader, the card
// waits of the session and everything shown on screen. The reader controller implements it; the
// transaction holds it without owning it, and it outlives the transaction. An alert that asks
// something hands its answer back to the transaction.
class DSpreadTransactionDelegate {
public:
    virtual ~DSpreadTransactionDelegate() = default;

    // ---- the session
    // The card-reading screen; null once it is gone or cleared.
    virtual DSpreadViewControllerDelegate* host() = 0;
    // The reader service; null before the first connection and after cleanup.
    virtual std::shared_ptr<ReaderService> pos() const = 0;
    virtual bool demoPresentation() const = 0;
    // Chip reading is allowed: a swiped chip card is sent to the chip.
    virtual bool EMVEnabled() const = 0;
    // The reader the session switches to once the current one has disconnected; empty when none.
    virtual QString switchingToDevice() const = 0;
    // Resets the reader with its answer awaited; the answer goes on with the card-number reading.
    virtual void resetAwaitingAnswer() = 0;
    // The next card wait, now or after the delay; a delayed one is cancelled by the session's
    // own restarts and by its cleanup.
    virtual void startDSpreadTrade() = 0;
    virtual void startDSpreadTradeAfter(int delayMs) = 0;
    // The wait for the card's removal, now or after the delay (cancelled as above).
    virtual void waitUntilCardIsRemoved() = 0;
    virtual void waitUntilCardIsRemovedAfter(int delayMs) = 0;
    // Leaves the card-reading screen.
    virtual void scheduleDismiss() = 0;
    // Takes the host's processing overlay down, then runs the rest while the session lives.
    virtual void closeProcessingOverlay(std::function<void()> then) = 0;
    // The flow ends with the error, without a result (a refused card and no retry).
    virtual void cancelFlow(const TarvelloError& error) = 0;

    // ---- the screen
    // The status text under the reader illustration.
    virtual void changeUserMessage(const QString& message) = 0;
    // A card was read: the host's right button goes off, the contactless prompt (a tap) comes
    // down and the illustration shows the card.
    virtual void cardPresented(bool contactless) = 0;
    virtual void setRightButtonEnabled(bool enabled) = 0;

    // ---- alerts
    // A message with an OK button.
    virtual void showAlert(const QString& message) = 0;
    // The swipe help, after the last bad swipe.
    virtual void showSwipeHelp() = 0;
    // A failed chip read; its OK answers DSpreadTransaction::cancelAndRetryTransaction().
    virtual void showChipError(const QString& message) = 0;
    // The card's applications, one button each; the choice answers
    // DSpreadTransaction::applicationChosen().
    virtual void chooseApplication(const QStringList& applications) = 0;
    // Whether to force the sale the back end warned about; the answer goes to
    // DSpreadTransaction::forceAnswered().
    virtual void askToForce(const QString& message) = 0;
};
