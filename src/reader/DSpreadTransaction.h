#pragma once

#include "reader/CardAttempt.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <climits>
#include <functional>
#include <memory>
#include <optional>

class AccountSettings;
class CardSubmission;
class CreditCard;
class DSpreadTransactionDelegate;
class DSpreadViewControllerDelegate;
class ReaderService;
class Sale;

// The card transaction of a reader session, with no screen of its own: the reader's callbacks
// from the card read to the transaction's result, the attempt record of each card read, the
// retry counts and the error endings; its CardSubmission talks to the back end. It reaches the
// host, the reader and the screen only through its delegate (the reader controller), which it
// does not own and which outlives it. Main thread only. Its delayed steps run on the session's
// clock through the delegate; a completion that comes back after it is gone is dropped.
class DSpreadTransaction : public QObject {
    Q_OBJECT
public:
    DSpreadTransaction(DSpreadTransactionDelegate& screen, AccountSettings& settings,
                       QObject* parent = nullptr);
    ~DSpreadTransaction() override;

    // Whether a refused card ends the flow (1004) rather than waiting for another card; the
    // facade keeps it.
    static void setRetryOnDenied(bool retry);
    static bool retryOnDenied();
    // The pause before the wait for the card's removal begins.
    static constexpr int kRemovalWaitMs = 1000;

    // ---- state
    // The record of the last card read; null before the first.
    std::shared_ptr<CardAttempt> attempt() const { return attempt_; }
    // The back end approved the payment in this session, on any road: the session's end keeps
    // the sale's payment-method name and installments.
    bool approved() const { return approved_; }
    // The merchant declined to force a chip sale: the reader's closing callbacks end the sale.
    bool aborting() const { return aborting_; }
    // Failed card attempts left (0 ends the flow), bad swipes left before the swipe help.
    qint32 cardRetries() const { return cardRetries_; }
    void setCardRetries(qint32 retries) { cardRetries_ = retries; }
    qint32 swipeRetries() const { return swipeRetries_; }
    // The reader has a keypad: a swiped card takes its PIN there.
    bool hasPinpad() const { return hasPinpad_; }
    // Step of the card-number reading: 0 idle, 1 asked, 2 to 4 its later steps.
    int gettingICCCardNumber() const { return gettingICCCardNumber_; }
    void setGettingICCCardNumber(int step) { gettingICCCardNumber_ = step; }
    // Terminal capabilities (9F33) for the next card wait; empty when none were read.
    QString customCapabilities() const { return customCapabilities_; }
    // The back end's part of the transaction.
    CardSubmission& submission() { return *submission_; }

    // ---- session
    // The session starts: card attempts without limit (the lowest 32-bit count), three swipes.
    void resetRetries();
    // The session ends: an accepted attempt without final status reports "0", an abort is over.
    void cleanup();
    // Reports "0" for an accepted attempt that got no final status.
    void settleAttempt();

    // ---- reader callbacks, forwarded by the controller
    // The card wait's result: a swipe, an inserted chip (its EMV run starts), a tap or an error.
    void onDoTradeResult(int result, const QVariantMap& decodeData);
    // The PIN typed for a swiped card: into the card, then the payment.
    void onReturnGetPinResult(const QVariantMap& result);
    // The sale's amount, currency and kind (the demo's fixed 1.00).
    void onRequestSetAmount();
    // The card's applications: none resets the reader, one is taken, several are asked.
    void onRequestSelectEmvApp(const QStringList& applications);
    // Confirmed at once.
    void onRequestFinalConfirm();
    // The local time.
    void onRequestTime();
    // Always connected.
    void onRequestIsServerConnected();
    // Logged only.
    void onRequestPinEntry();
    // The reader's message as the status text; the PIN entry also tells the host.
    void onRequestDisplay(int message);
    // The chip's online request: the sale's card is filled, then submitted or refused.
    void onRequestOnlineProcess(const QString& tlv);
    // The chip's result: approval is logged; anything else marks the sale and ends in error.
    void onRequestTransactionResult(int result);
    // After the authorisation: the final status "1", unless nothing was accepted.
    void onRequestBatchData(const QString& tlv);
    // A chip exception: the card-number reading goes on, else as a reversal.
    void onEmvICCExceptionData(const QString& tlv);
    // A reversal: the abort ends the sale, else the status "0" and the card removal wait.
    void onReturnReversalData(const QString& tlv);
    // The inserted card's number: the capabilities of the next card wait, then a reset.
    void onRequestGetCardNoResult(const QString& cardNumber);

    // ---- answers of the screen's alerts
    // The cardholder chose the application at that index of the list.
    void applicationChosen(int index);
    // The force question: true submits the sale again with force, false declines it.
    void forceAnswered(bool force);

    // ---- card reads and the host's steps
    // A swiped card: checked, then paid, with the PIN on the reader when its service code asks.
    void magneticSwiped(const QVariantMap& decodeData);
    // A swipe with no usable service code: the text says so, a new card wait in 3 s.
    void invalidCardSwiped();
    // The swiped card goes into the sale's payment and the host saves it.
    void finishMagneticPayment();
    // The PIN entry was cancelled or the chip error confirmed: the host's processing ends, its
    // overlay comes down and the reader resets.
    void cancelAndRetryTransaction();
    // An installment was chosen: the chip or contactless sale goes on, a swipe is saved.
    void completeTransaction();
    // The installment choice was cancelled: a chip card is told wrong PIN, else the reader resets.
    void restartTransaction();
    // A tapped card: its reads run on a worker, then the contactless sale is submitted.
    void nfcTapped(const QVariantMap& decodeData);

    // ---- endings
    // A chip error: the alert (unless alertError is false), the overlay down, the removal text.
    void emvErrorMessage(const QString& message, bool alertError = true);
    // A chip refusal: the error (alerted unless alertError is false), then the card removal wait
    // while retries remain.
    void chipRefusal(const QString& message, bool alertError = true);
    // A contactless error: the alert, the overlay down, a new card wait.
    void nfcErrorMessage(const QString& message, bool alertError = true);
    // Counts a failed attempt; true (and back to the sale) when none is left.
    bool retriesAbort();
    // A card outside the accepted BINs: the alert and a reset, or the flow ends without retry.
    void acceptedBinsFailed();
    // The declined force question: the first closing callback of the reader ends the sale.
    void endAborted();
    // The approved payment goes to the host.
    void paymentApproved();
    // The host approved the sale on its own road (a swiped card's payment).
    void markApproved() { approved_ = true; }

    // ---- for the submission and the controller
    // The host's sale; null without a host.
    std::shared_ptr<Sale> sale();
    // The card's entry: "emv", "nfc_emv" or "" (swipe or none).
    QString cardEntryType();
    // A new attempt record for the card just read (the last one settled first).
    void beginAttempt(CardAttempt::Entry entry);
    // Sends the authorisation response to the reader.
    void sendToReader(const QString& tlv);
    // Whether the approved sale needs the cardholder's signature.
    bool signatureRequired();
    // Whether an approved sale needs the cardholder's signature under the settings: a sale read
    // without PIN at or above the signature limit. The amount judged is the sale's total unless
    // one is given.
    static bool signatureRequiredFor(const Sale& sale, const AccountSettings& settings,
                                     std::optional<double> amount = std::nullopt);

private:
    // A new blank card for the sale, keeping the installment count of the one it replaces.
    std::shared_ptr<CreditCard> replaceCard();
    // Resets the reader, when there is one.
    void resetReader();
    // Logs the reader's request and answers it, when there is a reader (no answer: log only).
    void answerReader(const QString& request, const std::function<void(ReaderService&)>& answer);
    // The read card's processing: the screen shows the card, the host its overlay.
    void showCardProcessing(bool contactless);
    // The host's processing ends: the overlay comes down, then the rest runs.
    void stopProcessing(std::function<void()> then);
    // Submits the sale of the card read by chip or tap; false for any other card.
    bool submitCardSale();
    // After a chip or contactless error: the host's right button back past the swipe errors.
    void allowManualEntry();
    // The tapped card's reads back on the main thread: fills the card and sends the sale.
    void contactlessCardRead(const QVariantMap& decodeData, const QVariantMap& batch,
                             const QVariantMap& iccAnswer);
    // The refused card's ending: the reader declines a chip card; then the BIN ending.
    void refuseCardOutsideBins(bool chip);
    // Reversal or chip exception: the abort ends the sale, else the status "0" and the removal.
    void closingCallback(const QString& tlv);

    DSpreadTransactionDelegate& screen_;
    AccountSettings& settings_;
    std::unique_ptr<CardSubmission> submission_;
    std::shared_ptr<CardAttempt> attempt_;
    bool approved_ = false;
    bool aborting_ = false;
    bool abortEnded_ = false;
    qint32 cardRetries_ = INT_MIN;
    qint32 swipeRetries_ = 3;
    bool hasPinpad_ = true;
    int gettingICCCardNumber_ = 0;
    QString customCapabilities_;
};
