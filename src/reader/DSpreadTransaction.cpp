// The reader's side of the card transaction: read results, the reader's prompts, the online
// request, the transaction result, the reader's closing callbacks and the error endings.
#include "reader/DSpreadTransaction.h"

#include "model/CreditCard.h"
#include "model/Sale.h"
#include "platform/core/Logging.h"
#include "platform/core/Worker.h"
#include "reader/CardSubmission.h"
#include "reader/DSpreadTransactionDelegate.h"
#include "reader/DSpreadViewControllerDelegate.h"
#include "reader/EmvData.h"
#include "reader/ReaderSupport.h"
#include "reader/Util.h"
#include "reader/service/ReaderService.h"
#include "session/AccountSettings.h"
#include "session/User.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <cmath>

namespace {

// Transaction types written to the card. cardEntryType compares against them to choose the chip or
// contactless path.
const QString kChip = QStringLiteral("emv");
const QString kContactless = QStringLiteral("nfc_emv");

// The delay before a new trade after a swipe with a short service code, and the PIN pad timeout
// passed to getPin.
constexpr int kInvalidCardRestartMs = 3000;
constexpr int kPinTimeoutSeconds = 30;

// A file-wide setting shared by every DSpreadTransaction; the static setter changes it for all of
// them.
bool gRetryOnDenied = true;

using ReaderSupport::deviceText;
using ReaderSupport::log;
using ReaderSupport::text;

// Currency codes compared as numbers ("032" is "32").
bool sameCurrency(const QString& a, const QString& b) {
    // Both codes must parse: "032" and "32" both give 32 and match, while two equal non-numeric
    // codes do not.
    bool okA = false;
    bool okB = false;
    const int x = a.trimmed().toInt(&okA);
    const int y = b.trimmed().toInt(&okB);
    return okA && okB && x == y;
}

// What a transaction result other than approval leaves in the sale, and the error shown: as
// is, or the ("Device", key) text.
struct ResultOutcome {
    // result is matched against the reader's transaction result. Null strings mean that nothing is
    // set on the sale, or that no error is shown.
    int result;
    const char* annulmentReason;
    const char* fallbackCondition;
    const char* error;
    bool deviceText;
};

// onRequestTransactionResult reads this table. Result 3 sets an annulment reason but has no error,
// so nothing is shown and the host goes back to the sale. Results not listed here, apart from 0
// and 13, set nothing.
constexpr ResultOutcome kResultOutcomes[] = {
    {1, "POST_AUTH_USER_DECLINE", nullptr, "MESSAGE_CHIP_ERROR_NO_FALLBACK", true},
    {2, nullptr, nullptr, "Declined", false},
    {3, "POST_AUTH_USER_DECLINE", nullptr, nullptr, false}, // back to the sale, no error
    {4, nullptr, nullptr, "Fail (CAPK fail)", false},
    {5, nullptr, nullptr, "Fail (Not ICC card)", false},
    {6, nullptr, "NO_CANDIDATE_LIST", "MESSAGE_CHIP_ERROR_NO_FALLBACK", true},
    {7, "DEVICE_UNAVAILABLE", nullptr, "Pos Error", false},
    {8, nullptr, nullptr, "Card not support", false},
    {9, nullptr, nullptr, "Missing mandatory data", false},
    {10, nullptr, nullptr, "Card blocked or no EMV apps", false},
    {11, nullptr, nullptr, "Invalid ICC data", false},
    {12, nullptr, "ICC_TERMINAL_ERROR", "MESSAGE_CHIP_ERROR_NO_FALLBACK", true},
};

const ResultOutcome* outcomeOf(int result) {
    // A linear search over the table, returning null when the result is not listed.
    for (const ResultOutcome& outcome : kResultOutcomes)
        if (outcome.result == result)
            return &outcome;
    return nullptr;
}

// Without a PIN block: an offline PIN the card verified itself (its 9F34) is noted on the card.
void checkOfflinePin(CreditCard& card, const QString& pinBlock,
                     const std::optional<QList<TLV>>& tags) {
    // A PIN block means an online PIN, so the card's own verification is not checked.
    if (!pinBlock.isEmpty())
        return;
    // The last 9F34 in the tags is the one used. An absent tag passes an empty optional to
    // offlinePinVerified.
    const auto cvm = TLV::findLastTag(0x9F34, tags);
    log(QStringLiteral("[DSPREAD] No pinblock. Checking tag 0x9f34: %1")
            .arg(cvm && cvm->data() ? Util::byteArray2Hex(*cvm->data()) : QString()));
    if (EmvData::offlinePinVerified(cvm ? cvm->data() : std::optional<QByteArray>())) {
        card.setOfflinePinInserted(true);
        log(QStringLiteral("[DSPREAD] Offline pin detected"));
    }
}

// What a chip or contactless read gives the sale's card.
struct CardRead {
    QString transactionType;
    QString number;
    QString name;
    QString expiration;
    QString track2Encrypted;
    QString track2KSN;
    // Set only by onRequestOnlineProcess; fillCard leaves the card's service code alone when it is
    // absent.
    std::optional<QString> serviceCode; // a chip read's only
    QByteArray emvTags;
    QByteArray emvApp;
    QString pinBlock;
    QString pinKsn;
};

void fillCard(Sale& sale, CreditCard& card, const CardRead& read) {
    card.setEmvTags(read.emvTags);
    card.setTrack2Encrypted(read.track2Encrypted);
    card.setExpiration(read.expiration);
    card.setName(read.name);
    card.setNumber(read.number);
    card.setTrack2KSN(read.track2KSN);
    if (read.serviceCode)
        card.setServiceCode(*read.serviceCode);
    sale.setPaidWithCreditCard(true);
    card.setTransactionType(read.transactionType);
    card.setEmvApp(read.emvApp);
    // An empty PIN block leaves the card's PIN fields untouched. The cards filled here come from
    // replaceCard or the sale, so they hold whatever was there before.
    if (!read.pinBlock.isEmpty()) {
        card.setPinBlock(read.pinBlock);
        card.setPinKSN(read.pinKsn);
    }
}

} // namespace

// submission_ keeps references to this object and to screen. Owning it through unique_ptr destroys
// it with the transaction, so those references stay valid for its whole life.
DSpreadTransaction::DSpreadTransaction(DSpreadTransactionDelegate& screen,
                                       AccountSettings& settings, QObject* parent)
    : QObject(parent)
    , screen_(screen)
    , settings_(settings)
    , submission_(std::make_unique<CardSubmission>(*this, screen)) {}

DSpreadTransaction::~DSpreadTransaction() = default;

// ---------------------------------------------------------------- state

void DSpreadTransaction::setRetryOnDenied(bool retry) {
    gRetryOnDenied = retry;
}

bool DSpreadTransaction::retryOnDenied() {
    return gRetryOnDenied;
}

void DSpreadTransaction::resetRetries() {
    // Swipe retries count down 3, 2, 1: the third failed swipe reaches 0 and shows the swipe help.
    // The card counter starts at INT_MIN, and retriesAbort's first decrement wraps it to
    // 2147483647, so reaching 0 takes 2^32 decrements.
    cardRetries_ = INT_MIN;
    swipeRetries_ = 3;
}

void DSpreadTransaction::cleanup() {
    // Any accepted operation still owing its report gets "0" before the abort flag is cleared.
    settleAttempt();
    aborting_ = false;
}

std::shared_ptr<Sale> DSpreadTransaction::sale() {
    auto* host = screen_.host();
    // Without a host there is no sale; every caller checks for null.
    return host ? host->sale() : nullptr;
}

std::shared_ptr<CreditCard> DSpreadTransaction::replaceCard() {
    const auto s = sale();
    if (!s)
        return nullptr;
    // The installments chosen on the previous card carry over to the fresh card, or 1 when there
    // was no card.
    const int installments = s->creditCard() ? s->creditCard()->installments() : 1;
    auto card = std::make_shared<CreditCard>();
    card->setInstallments(installments);
    s->setCreditCard(card);
    return card;
}

void DSpreadTransaction::beginAttempt(CardAttempt::Entry entry) {
    // The previous attempt is settled first, so an accepted operation that never got its final
    // status is reported "0" before the new attempt replaces it.
    settleAttempt();
    const auto s = sale();
    attempt_ = CardAttempt::ofSale(entry, s.get());
    approved_ = false;
}

void DSpreadTransaction::settleAttempt() {
    // Only an attempt that still owes its report is settled; a second call does nothing.
    if (!attempt_ || !attempt_->owesReport())
        return;
    attempt_->report(false);
    // Reversed: the sale keeps nothing of the operation.
    const auto s = sale();
    // The operation is dropped only when the sale still carries this attempt's id. A sale that
    // already holds another operation's id is left alone.
    if (s && attempt_->acceptedId() && s->saleId() == QString::number(*attempt_->acceptedId()))
        s->dropUnchargedOperation();
}

QString DSpreadTransaction::cardEntryType() {
    const auto s = sale();
    return s && s->creditCard() ? s->creditCard()->transactionType() : QString();
}

void DSpreadTransaction::sendToReader(const QString& tlv) {
    log(QStringLiteral("[DSPREAD] sendOnlineProcessResult %1")
            .arg(EmvData::tagSummary(EmvData::decode(tlv))));
    // The TLV is logged even when there is no reader to receive it.
    if (const auto pos = screen_.pos())
        pos->sendOnlineProcessResult(tlv);
}

void DSpreadTransaction::resetReader() {
    if (const auto pos = screen_.pos())
        pos->resetAsync();
}

void DSpreadTransaction::answerReader(const QString& request,
                                      const std::function<void(ReaderService&)>& answer) {
    log(QStringLiteral("[DSPREAD] %1").arg(request));
    // An empty answer, as onRequestPinEntry passes, only logs the request.
    if (const auto pos = screen_.pos(); pos && answer)
        answer(*pos);
}

void DSpreadTransaction::showCardProcessing(bool contactless) {
    screen_.cardPresented(contactless);
    if (auto* host = screen_.host())
        host->processingCard();
}

void DSpreadTransaction::stopProcessing(std::function<void()> then) {
    if (auto* host = screen_.host())
        host->setIsProcessingCard(false);
    // then runs after the overlay has closed, so the reader is reset or the refusal shown only
    // after that.
    screen_.closeProcessingOverlay(std::move(then));
}

bool DSpreadTransaction::submitCardSale() {
    const QString type = cardEntryType();
    // Swipes and reads without a type return false; completeTransaction then saves the payment
    // through the host instead.
    if (type != kChip && type != kContactless)
        return false;
    submission_->submit(type == kChip);
    return true;
}

void DSpreadTransaction::paymentApproved() {
    // Recorded before the host is told, and cleared again by beginAttempt.
    approved_ = true;
    if (auto* host = screen_.host())
        host->paymentApproved();
}

// ---------------------------------------------------------------- card read results

void DSpreadTransaction::onDoTradeResult(int result, const QVariantMap& decodeData) {
    log(QStringLiteral("[DSPREAD] onDoTradeResult?>> result %1").arg(result));
    // The abort flag is cleared for every result, even while switching devices, when the result is
    // otherwise ignored.
    aborting_ = false;
    if (!screen_.switchingToDevice().isEmpty())
        return;
    switch (result) {
    case 0:
    case 3:
        if (screen_.demoPresentation()) {
            screen_.changeUserMessage(
                text(QStringLiteral("readerDemo"), QStringLiteral("readerDemoReadingError")));
        } else {
            // The decrement goes through unsigned arithmetic, so it wraps instead of overflowing.
            // From 3 the messages show on 2 and 1, and the help on 0.
            swipeRetries_ = qint32(quint32(swipeRetries_) - 1u);
            if (swipeRetries_ != 0)
                screen_.changeUserMessage(deviceText(QStringLiteral("MESSAGE_SWIPE_ERROR")));
            else
                screen_.showSwipeHelp();
        }
        resetReader();
        break;
    case 4:
        screen_.changeUserMessage(deviceText(QStringLiteral("MESSAGE_WAIT_DSPREAD")));
        resetReader();
        screen_.startDSpreadTrade();
        break;
    case 2: {
        // When a card-number read is pending (state 1), this result only moves it to state 2.
        // onEmvICCExceptionData then finishes it, and no EMV transaction starts.
        if (gettingICCCardNumber_ == 1) {
            gettingICCCardNumber_ = 2;
            screen_.resetAwaitingAnswer();
            break;
        }
        gettingICCCardNumber_ = 0;
        // A chip insertion gets a fresh card and a new chip attempt before the reader starts EMV;
        // the card is marked as chip for cardEntryType.
        const auto card = replaceCard();
        showCardProcessing(false);
        if (card)
            card->setTransactionType(kChip);
        beginAttempt(CardAttempt::Entry::Chip);
        if (const auto pos = screen_.pos())
            pos->startEmv(0);
        break;
    }
    case 5:
    case 9:
        // Both results show the no-fallback error; only result 9 also counts a card retry.
        screen_.showChipError(deviceText(QStringLiteral("MESSAGE_CHIP_ERROR_NO_FALLBACK")));
        if (result == 9)
            retriesAbort();
        break;
    case 1:
        magneticSwiped(decodeData);
        break;
    case 7:
    case 8:
        nfcTapped(decodeData);
        break;
    default:
        break;
    }
}

void DSpreadTransaction::magneticSwiped(const QVariantMap& decodeData) {
    log(QStringLiteral("decodeData: %1").arg(EmvData::decodedDataSummary(decodeData)));
    const auto s = sale();
    if (!s)
        return;
    const QString serviceCode = decodeData.value(QStringLiteral("serviceCode")).toString();
    // A service code shorter than three characters cannot be checked, so the swipe is refused and
    // a new trade starts after kInvalidCardRestartMs.
    if (serviceCode.size() < 3) {
        invalidCardSwiped();
        return;
    }
    const QChar first = serviceCode.at(0);
    // A service code starting with 2 or 6 sends the cardholder to the chip when EMV is enabled,
    // unless the sale is already a fallback.
    if ((first == QLatin1Char('2') || first == QLatin1Char('6')) && !s->isFallback() &&
        screen_.EMVEnabled()) {
        screen_.changeUserMessage(deviceText(QStringLiteral("MESSAGE_CHIP_CARD")));
        screen_.startDSpreadTrade();
        return;
    }
    const QString number = decodeData.value(QStringLiteral("maskedPAN")).toString();
    // A masked number of six characters or fewer counts as a failed read and restarts the trade.
    if (number.size() <= 6) {
        screen_.changeUserMessage(
            screen_.demoPresentation()
                ? text(QStringLiteral("readerDemo"), QStringLiteral("readerDemoReadingError"))
                : deviceText(QStringLiteral("MESSAGE_SWIPE_ERROR")));
        screen_.startDSpreadTrade();
        return;
    }
    if (!EmvData::binAccepted(number, s->acceptedBins())) {
        acceptedBinsFailed();
        return;
    }
    beginAttempt(CardAttempt::Entry::Swipe);
    // Both encrypted tracks are stored together in the track-2 field, joined by '='.
    const QString track = decodeData.value(QStringLiteral("encTrack1")).toString() +
                          QLatin1Char('=') +
                          decodeData.value(QStringLiteral("encTrack2")).toString();
    const QString ksn = decodeData.value(QStringLiteral("trackksn")).toString();
    // replaceCard returns null only without a sale, which was checked above, so card is set.
    const auto card = replaceCard();
    if (auto* host = screen_.host())
        host->setCurrentCreditCard(std::make_shared<CreditCard>());
    card->setCvv2(QString());
    card->setIdNumber(QString());
    card->setNumber(number);
    card->setNumberLast4(number.right(4));
    card->setName(decodeData.value(QStringLiteral("cardholderName")).toString());
    card->setTrack2Encrypted(track);
    card->setTrack2KSN(ksn);
    card->setServiceCode(serviceCode);
    card->setExpiration(decodeData.value(QStringLiteral("expiryDate")).toString());
    s->setPaidWithCreditCard(true);

    // The service code's third digit decides the PIN. For example, "206" gives 6 and asks for it,
    // "201" gives 1 and does not, and a non-digit counts as 0 and asks. A void never asks.
    const int third = serviceCode.at(2).isDigit() ? serviceCode.at(2).digitValue() : 0;
    const bool askPin = (third == 0 || third == 5 || third == 6 || third == 7) &&
                        s->trxType() != TrxType::Annulment;
    const auto pos = screen_.pos();
    // With no PIN pad or reader, the payment goes on without a PIN.
    if (!askPin || !hasPinpad_ || !pos) {
        finishMagneticPayment();
        return;
    }
    QPointer<DSpreadTransaction> self(this);
    pos->getPin(
        1, 0, 6, QStringLiteral("INGRESE PIN"), number, QString(), kPinTimeoutSeconds,
        [self](bool taken, const QVariantMap& result) {
            if (!self)
                return;
            log(QStringLiteral("[DSPREAD] getPinCallback (%1): pin block of %2 "
                               "characters")
                    .arg(int(taken))
                    .arg(result.value(QStringLiteral("pin")).toString().size()));
            // A PIN entry that was not taken cancels the processing and resets the reader, and the
            // sale is not paid.
            if (!taken) {
                self->cancelAndRetryTransaction();
                return;
            }
            if (const auto sale = self->sale(); sale && sale->creditCard()) {
                // This callback's keys are "pin" and "ksn"; onReturnGetPinResult reads "pinBlock"
                // and "pinKsn".
                sale->creditCard()->setPinBlock(result.value(QStringLiteral("pin")).toString());
                sale->creditCard()->setPinKSN(result.value(QStringLiteral("ksn")).toString());
            }
            self->finishMagneticPayment();
        });
}

void DSpreadTransaction::invalidCardSwiped() {
    screen_.changeUserMessage(deviceText(QStringLiteral("MESSAGE_CARD_NOT_ACCEPTED")));
    screen_.startDSpreadTradeAfter(kInvalidCardRestartMs);
}

void DSpreadTransaction::finishMagneticPayment() {
    auto* host = screen_.host();
    const auto s = sale();
    // It needs the host, the sale and its card; without any of them the swipe payment is not
    // saved.
    if (!host || !s || !s->creditCard())
        return;
    s->payWithCreditCard(*s->creditCard());
    host->processingCard();
    host->savePayment();
}

void DSpreadTransaction::onReturnGetPinResult(const QVariantMap& result) {
    log(QStringLiteral("[DSPREAD] onReturnGetPinResult %1")
            .arg(EmvData::decodedDataSummary(result)));
    // The PIN block and KSN are stored even when empty, and the payment then finishes.
    if (const auto s = sale(); s && s->creditCard()) {
        s->creditCard()->setPinBlock(result.value(QStringLiteral("pinBlock")).toString());
        s->creditCard()->setPinKSN(result.value(QStringLiteral("pinKsn")).toString());
    }
    finishMagneticPayment();
}

// ---------------------------------------------------------------- reader prompts

void DSpreadTransaction::onRequestSetAmount() {
    log(QStringLiteral("[DSPREAD] onRequestSetAmount"));
    const auto pos = screen_.pos();
    if (!pos)
        return;
    if (screen_.demoPresentation()) {
        // The demo always shows the same fixed amount and currency code.
        pos->setAmount(QStringLiteral("100"), QStringLiteral("1.00"), QStringLiteral("032"), 8);
        return;
    }
    const auto s = sale();
    if (!s)
        return;
    // Voids and refunds pass 17 as the reader's transaction type, and sales pass 0.
    const int type = s->trxType() == TrxType::Annulment || s->trxType() == TrxType::Refund ? 17 : 0;
    QString symbol = QStringLiteral("$");
    // The symbol of the last currency that matches the sale's code wins; "$" is kept when none
    // matches.
    for (const QVariant& entry : settings_.currencies()) {
        const QVariantMap currency = entry.toMap();
        if (sameCurrency(currency.value(QStringLiteral("code")).toString(), s->currencyCode()))
            symbol = currency.value(QStringLiteral("symbol")).toString();
    }
    pos->setAmountIcon(symbol);
    const double total = s->total() ? s->total()->doubleValue() : 0.0;
    // Example: a total of 12.5 is sent as "1250" minor units and as "12.50". llround rounds half
    // away from zero.
    pos->setAmount(QString::number(qint64(std::llround(total * 100.0))),
                   QString::asprintf("%.2f", total), s->currencyCode(), type);
}

void DSpreadTransaction::onRequestSelectEmvApp(const QStringList& applications) {
    log(QStringLiteral("[DSPREAD] onRequestSelectEmvApp %1").arg(applications.join(", ")));
    const auto pos = screen_.pos();
    if (!pos)
        return;
    // An empty list cannot be chosen from, so the reader is reset with the swipe error. A single
    // application is selected without asking.
    if (applications.isEmpty()) {
        screen_.changeUserMessage(deviceText(QStringLiteral("MESSAGE_SWIPE_ERROR")));
        pos->resetAsync();
        return;
    }
    if (applications.size() == 1) {
        pos->selectEmvApplication(0);
        return;
    }
    screen_.chooseApplication(applications);
}

void DSpreadTransaction::applicationChosen(int index) {
    if (const auto pos = screen_.pos())
        pos->selectEmvApplication(index);
}

void DSpreadTransaction::onRequestFinalConfirm() {
    answerReader(QStringLiteral("onRequestFinalConfirm"),
                 [](ReaderService& pos) { pos.finalConfirm(true); });
}

void DSpreadTransaction::onRequestTime() {
    answerReader(QStringLiteral("onRequestTime"), [](ReaderService& pos) {
        // The C locale keeps the 14-digit yyyyMMddHHmmss text in ASCII digits, whatever the system
        // locale is.
        pos.sendTime(
            QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMddHHmmss")));
    });
}

void DSpreadTransaction::onRequestIsServerConnected() {
    answerReader(QStringLiteral("onRequestIsServerConnected"),
                 [](ReaderService& pos) { pos.setServerConnected(true); });
}

void DSpreadTransaction::onRequestPinEntry() {
    answerReader(QStringLiteral("onRequestPinEntry"), {});
}

void DSpreadTransaction::onRequestDisplay(int message) {
    log(QStringLiteral("[DSPREAD] onRequestDisplay"));
    // Display 3 is shown as display 1. Codes not in the table change no message.
    if (message == 3)
        message = 1;
    static const QHash<int, QString> keys{
        {0, QStringLiteral("TRY_ANOTHER_INTERFACE")},
        {1, QStringLiteral("PLEASE_WAIT")},
        {2, QStringLiteral("REMOVE_CARD")},
        {6, QStringLiteral("PIN_OK")},
        {7, QStringLiteral("INPUT_PIN_ING")},
        {8, QStringLiteral("MAG_TO_ICC_TRADE")},
        {9, QStringLiteral("INPUT_OFFLINE_PIN_ONLY")},
        {10, QStringLiteral("CARD_REMOVED")},
    };
    auto* host = screen_.host();
    // Display 7 while a card is processing also tells the host that PIN entry has begun.
    if (message == 7 && host && host->isProcessingCard())
        host->enteringPin();
    const auto it = keys.constFind(message);
    if (it != keys.constEnd())
        screen_.changeUserMessage(text(QStringLiteral("DSPREAD"), *it));
}

// ---------------------------------------------------------------- transaction result

void DSpreadTransaction::onRequestTransactionResult(int result) {
    log(QStringLiteral("[DSPREAD] onRequestTransactionResult %1").arg(result));
    // After the merchant refused to force a chip sale, the reader's result ends the flow through
    // endAborted, whatever the result is.
    if (aborting_) {
        endAborted();
        return;
    }
    // Approval comes from the back end's answers through paymentApproved, so result 0 is only
    // logged.
    if (result == 0) {
        log(QStringLiteral("[DSPREAD] APPROVED"));
        return;
    }
    const auto s = sale();
    auto* host = screen_.host();
    QString error;
    if (result == 13) {
        error = QStringLiteral("NFC Terminated");
        // Result 13 outside card processing ends at once with an alert and a new trade; during
        // processing it becomes the error below.
        if (!host || !host->isProcessingCard()) {
            screen_.showAlert(deviceText(QStringLiteral("MESSAGE_CHIP_TRANSACTION_ABORTED")));
            screen_.startDSpreadTrade();
            return;
        }
    } else if (const ResultOutcome* outcome = outcomeOf(result)) {
        if (s && outcome->annulmentReason)
            s->setAnnulmentReason(QString::fromLatin1(outcome->annulmentReason));
        if (s && outcome->fallbackCondition)
            s->setFallbackContidition(QString::fromLatin1(outcome->fallbackCondition));
        if (outcome->error)
            error = outcome->deviceText ? deviceText(QString::fromLatin1(outcome->error))
                                        : QString::fromLatin1(outcome->error);
        if (result == 3 && host)
            host->backToSale();
    }
    // Every non-zero result clears the sale's fallback flag.
    if (s)
        s->setIsFallback(false);
    // Nothing more happens without an error message or outside card processing, so for result 3
    // the host's return to the sale is the whole ending.
    if (!host || !host->isProcessingCard() || error.isEmpty())
        return;
    if (cardEntryType() == kChip)
        emvErrorMessage(error);
    else
        nfcErrorMessage(error);
    // The retry counter already at 0 ends here; otherwise retriesAbort counts one retry, and the
    // card-removal wait happens only when that does not reach 0.
    if (cardRetries_ == 0 || retriesAbort())
        return;
    screen_.waitUntilCardIsRemovedAfter(kRemovalWaitMs);
}

void DSpreadTransaction::cancelAndRetryTransaction() {
    QPointer<DSpreadTransaction> self(this);
    // The reader is reset only after the processing overlay has closed.
    stopProcessing([self] {
        if (self)
            self->resetReader();
    });
}

void DSpreadTransaction::completeTransaction() {
    // Chip and contactless cards go to the back end through CardSubmission; any other entry is
    // saved by the host.
    if (submitCardSale())
        return;
    if (auto* host = screen_.host())
        host->savePayment();
}

void DSpreadTransaction::restartTransaction() {
    if (cardEntryType() == kChip) {
        // A chip card is stopped by sending the reader the kWrongPin response and refusing without
        // an alert. Other entries only reset the reader.
        sendToReader(CardSubmission::kWrongPin);
        chipRefusal(deviceText(QStringLiteral("MESSAGE_CHIP_TRANSACTION_ABORTED")), false);
        return;
    }
    resetReader();
}

// ---------------------------------------------------------------- contactless read

void DSpreadTransaction::nfcTapped(const QVariantMap& decodeData) {
    log(QStringLiteral("[DSPREAD] nfcTapped %1").arg(EmvData::decodedDataSummary(decodeData)));
    // The fresh card, the processing screen and the new attempt come before the reads, so the
    // attempt check below can see whether another card replaced this one.
    const auto card = replaceCard();
    showCardProcessing(true);
    beginAttempt(CardAttempt::Entry::Contactless);
    const auto pos = screen_.pos();
    if (!card || !pos)
        return;

    // Both reads wait for the reader: they run on a worker, and their answers come back here.
    struct Reads {
        QVariantMap batch;
        QVariantMap tags;
        std::shared_ptr<ReaderService> reader; // released on the main thread
    };
    std::shared_ptr<CardAttempt> attempt = attempt_;
    QPointer<DSpreadTransaction> self(this);
    Worker::run(
        [reader = pos]() mutable {
            Reads reads;
            reads.batch = reader->nfcBatchData();
            reads.tags = reader->iccTags(1, 6, QStringLiteral("4F849F12505F209F34"));
            reads.reader = std::move(reader);
            return reads;
        },
        [self, attempt, decodeData](const Reads& reads) {
            // The screen was left, or another card was read meanwhile: this tap goes no further.
            if (!self || self->attempt_ != attempt || !self->screen_.pos())
                return;
            self->contactlessCardRead(decodeData, reads.batch, reads.tags);
        },
        this);
}

void DSpreadTransaction::contactlessCardRead(const QVariantMap& decodeData,
                                             const QVariantMap& batch,
                                             const QVariantMap& iccAnswer) {
    const auto s = sale();
    const auto card = s ? s->creditCard() : nullptr;
    if (!card)
        return;
    const QString pinBlock = decodeData.value(QStringLiteral("pinblock")).toString();
    const auto batchTags = EmvData::decode(batch.value(QStringLiteral("tlv")).toString());
    log(QStringLiteral("[DSPREAD] NFC batch data %1").arg(EmvData::tagSummary(batchTags)));
    const auto tags = EmvData::decode(iccAnswer.value(QStringLiteral("tlv")).toString());
    checkOfflinePin(*card, pinBlock, tags);
    // The AID is taken from 4F, or from 84 when 4F is absent or empty.
    QString aid = EmvData::hexOf(0x4F, tags);
    if (aid.isEmpty())
        aid = EmvData::hexOf(0x84, tags);
    log(QStringLiteral("AID: %1").arg(aid));
    CardRead read;
    read.transactionType = kContactless;
    read.number = decodeData.value(QStringLiteral("maskedPAN")).toString();
    read.name = EmvData::textOf(0x5F20, tags);
    read.expiration = decodeData.value(QStringLiteral("expiryDate")).toString();
    read.track2Encrypted = EmvData::hexOf(0xC2, batchTags);
    read.track2KSN = EmvData::hexOf(0xC0, batchTags);
    // A contactless read stores an empty JSON object as its EMV tags.
    read.emvTags = QByteArrayLiteral("{}");
    read.emvApp = EmvData::jsonOf(
        {{QStringLiteral("label"), EmvData::textOf(0x50, tags)}, {QStringLiteral("aid"), aid}});
    read.pinBlock = pinBlock;
    read.pinKsn = decodeData.value(QStringLiteral("pinKsn")).toString();
    fillCard(*s, *card, read);
    // The card is filled before the BIN check, so a refused card's data stays on the sale.
    if (!EmvData::binAccepted(read.number, s->acceptedBins())) {
        // false: the contactless reader awaits no online result, so none is sent.
        refuseCardOutsideBins(false);
        return;
    }
    submission_->submit(false);
}

// ---------------------------------------------------------------- online request

void DSpreadTransaction::onRequestOnlineProcess(const QString& tlv) {
    const auto tags = EmvData::decode(tlv);
    log(QStringLiteral("[DSPREAD] onRequestOnlineProcess = %1").arg(EmvData::tagSummary(tags)));
    const auto s = sale();
    if (!s)
        return;
    // An unaccepted chip attempt is kept across repeated online requests. Any other attempt, or an
    // accepted one, is settled and replaced by beginAttempt.
    if (!attempt_ || attempt_->entry() != CardAttempt::Entry::Chip || attempt_->acceptedId())
        beginAttempt(CardAttempt::Entry::Chip);
    auto card = s->creditCard();
    if (!card)
        card = replaceCard();

    CardRead read;
    read.transactionType = kChip;
    read.number = EmvData::maskedNumberFromC4(EmvData::hexOf(0xC4, tags));
    read.track2KSN = EmvData::hexOf(0xC0, tags);
    read.track2Encrypted = EmvData::hexOf(0xC2, tags);
    read.pinKsn = EmvData::hexOf(0xC1, tags);
    read.pinBlock = EmvData::hexOf(0xC7, tags);
    checkOfflinePin(*card, read.pinBlock, tags);
    // The expiry is encrypted with the user's token; an empty optional means the encryption
    // failed.
    const std::optional<QString> expiry =
        CreditCard::encryptString(EmvData::hexOf(0x5F24, tags), User::instance().token());
    read.expiration = expiry.value_or(QString());
    read.name = EmvData::textOf(0x5F20, tags);
    read.serviceCode = EmvData::hexOf(0x5F30, tags);
    read.emvApp = EmvData::jsonOf({{QStringLiteral("label"), EmvData::textOf(0x9F12, tags)},
                                   {QStringLiteral("aid"), EmvData::hexOf(0x4F, tags)}});
    QVariantMap emvTags;
    if (const auto pos = screen_.pos())
        emvTags = EmvData::tagDictionary(pos->iccTags(0, 4, QStringLiteral("9F269F064FDF21")));
    log(QStringLiteral("[DSPREAD] card tags %1").arg(QStringList(emvTags.keys()).join(' ')));
    read.emvTags = EmvData::jsonOf(emvTags);
    fillCard(*s, *card, read);

    // The card is already filled, but without an encrypted expiry the reader gets the no-answer
    // response and the sale is refused.
    if (!expiry) {
        // Nothing is sent without the encrypted expiry.
        Logging::warning(tarvelloReader,
                         QStringLiteral("[DSPREAD] expiry not encrypted: nothing sent"));
        sendToReader(CardSubmission::kNoAnswer);
        chipRefusal(deviceText(QStringLiteral("MESSAGE_CHIP_TRANSACTION_ABORTED")));
        return;
    }
    if (!EmvData::binAccepted(read.number, s->acceptedBins())) {
        refuseCardOutsideBins(true);
        return;
    }
    submission_->submit(true);
}

void DSpreadTransaction::refuseCardOutsideBins(bool chip) {
    log(QStringLiteral("[DSPREAD] card outside the accepted BINs"));
    // Only a chip read waits on an online result, so only it is told the card was declined before
    // the overlay closes.
    if (chip)
        sendToReader(CardSubmission::kDeclined);
    QPointer<DSpreadTransaction> self(this);
    stopProcessing([self] {
        if (self)
            self->acceptedBinsFailed();
    });
}

// ---------------------------------------------------------------- force question

void DSpreadTransaction::forceAnswered(bool force) {
    if (force) {
        // Forcing marks the sale and submits the same card again, under the attempt the refused
        // submission used.
        if (const auto s = sale())
            s->setForce(true);
        submitCardSale();
        return;
    }
    // abortEnded_ is reset so that the coming ending can run once.
    abortEnded_ = false;
    if (cardEntryType() == kChip) {
        // For a chip card the ending is deferred: aborting_ makes the reader's transaction result
        // or closing callback call endAborted. A contactless sale ends at once.
        aborting_ = true;
        sendToReader(CardSubmission::kWrongPin);
        return;
    }
    endAborted();
}

void DSpreadTransaction::endAborted() {
    // The reader's transaction result and its closing callback can both arrive; the flag makes the
    // sale's cleanup and the host's notice happen once.
    if (abortEnded_)
        return;
    abortEnded_ = true;
    log(QStringLiteral("[DSPREAD] forced transaction declined: leaving"));
    if (const auto s = sale())
        s->cleanSale();
    if (auto* host = screen_.host())
        host->saleDeclinedByUser();
}

// ---------------------------------------------------------------- closing callbacks

void DSpreadTransaction::onRequestBatchData(const QString& tlv) {
    log(QStringLiteral("[DSPREAD] onBatchData %1").arg(EmvData::tagSummary(EmvData::decode(tlv))));
    // Batch data without an accepted operation means the reader approved something the back end
    // never accepted, so it is refused.
    if (!attempt_ || !attempt_->acceptedId()) {
        // Nothing accepted to complete: the card's approval is not the back end's.
        chipRefusal(deviceText(QStringLiteral("MESSAGE_CHIP_TRANSACTION_DECLINED")));
        return;
    }
    submission_->sendOperationStatus(true, tlv);
}

void DSpreadTransaction::onEmvICCExceptionData(const QString& tlv) {
    log(QStringLiteral("[DSPREAD] onEmvICCExceptionData %1")
            .arg(EmvData::tagSummary(EmvData::decode(tlv))));
    // In state 2 of the card-number read, this callback finishes that read with an empty number
    // instead of closing a transaction.
    if (gettingICCCardNumber_ == 2) {
        onRequestGetCardNoResult(QString());
        return;
    }
    closingCallback(tlv);
}

void DSpreadTransaction::onReturnReversalData(const QString& tlv) {
    log(QStringLiteral("[DSPREAD] onReversalData %1")
            .arg(EmvData::tagSummary(EmvData::decode(tlv))));
    closingCallback(tlv);
}

void DSpreadTransaction::closingCallback(const QString& tlv) {
    // During an abort after a refused force, the callback only ends the sale.
    if (aborting_) {
        endAborted();
        return;
    }
    // Reports the status "0" through CardSubmission, which settles the attempt, and then waits for
    // the card to be removed.
    submission_->sendOperationStatus(false, tlv);
    screen_.waitUntilCardIsRemoved();
}

void DSpreadTransaction::onRequestGetCardNoResult(const QString& cardNumber) {
    log(QStringLiteral("[DSPREAD] onRequestGetCardNoResult %1")
            .arg(EmvData::maskNumber(cardNumber)));
    // State 3 ends the card-number read. The capabilities depend only on whether the number's
    // issuer is MasterCard.
    gettingICCCardNumber_ = 3;
    customCapabilities_ = CreditCard::getIssuer(cardNumber) == QLatin1String("MasterCard")
                              ? QStringLiteral("e0f8c8")
                              : QStringLiteral("e0b8c8");
    screen_.resetAwaitingAnswer();
}

// ---------------------------------------------------------------- error endings

void DSpreadTransaction::allowManualEntry() {
    auto* host = screen_.host();
    const auto s = sale();
    // The manual-entry button turns on only when the account and the sale both allow manual entry
    // and the host's swipe errors have reached the account's limit.
    if (host && settings_.manualEntry() && s && s->manualEntry() &&
        host->swipeErrorCounter() >= settings_.maxSwipeErrors())
        screen_.setRightButtonEnabled(true);
}

void DSpreadTransaction::emvErrorMessage(const QString& message, bool alertError) {
    log(QStringLiteral("[DSPREAD] emvErrorMessage %1").arg(message));
    // alertError false skips the alert; callers pass it when the session has ended or the refusal
    // is silent.
    if (alertError)
        screen_.showAlert(message);
    if (auto* host = screen_.host())
        host->setIsProcessingCard(false);
    allowManualEntry();
    // When retries run out, the host has already gone back to the sale, so the overlay and the
    // remove-card message are skipped.
    if (retriesAbort())
        return;
    QPointer<DSpreadTransaction> self(this);
    screen_.closeProcessingOverlay([self] {
        if (!self)
            return;
        self->screen_.setRightButtonEnabled(true);
        self->screen_.changeUserMessage(deviceText(QStringLiteral("MESSAGE_REMOVE_CHIP_CARD")));
    });
}

void DSpreadTransaction::chipRefusal(const QString& message, bool alertError) {
    emvErrorMessage(message, alertError);
    // cardRetries_ is 0 only when retriesAbort just sent the host back to the sale; otherwise the
    // screen waits for the chip card to be removed.
    if (cardRetries_ != 0)
        screen_.waitUntilCardIsRemoved();
}

void DSpreadTransaction::nfcErrorMessage(const QString& message, bool alertError) {
    // Contactless errors count no retry. The trade restarts after the overlay closes, so the
    // cardholder can tap again.
    log(QStringLiteral("[DSPREAD] nfcErrorMessage %1").arg(message));
    if (alertError)
        screen_.showAlert(message);
    if (auto* host = screen_.host())
        host->setIsProcessingCard(false);
    allowManualEntry();
    QPointer<DSpreadTransaction> self(this);
    screen_.closeProcessingOverlay([self] {
        if (self)
            self->screen_.startDSpreadTrade();
    });
}

bool DSpreadTransaction::retriesAbort() {
    // Wraps from the lowest value to the highest, as a 32-bit counter does.
    cardRetries_ = qint32(quint32(cardRetries_) - 1u);
    if (cardRetries_ != 0)
        return false;
    if (auto* host = screen_.host())
        host->backToSale();
    return true;
}

void DSpreadTransaction::acceptedBinsFailed() {
    const QString message = QStringLiteral("Tarjeta inválida");
    // When retries on denial are off, the whole flow is cancelled with the Denied error; otherwise
    // the alert is shown and the reader reset for another card.
    if (!retryOnDenied()) {
        screen_.cancelFlow(TarvelloError::sdk(TarvelloErrorCode::Denied, message));
        return;
    }
    screen_.showAlert(message);
    resetReader();
}

// ---------------------------------------------------------------- after approval

bool DSpreadTransaction::signatureRequired() {
    const auto s = sale();
    return s && signatureRequiredFor(*s, settings_);
}

bool DSpreadTransaction::signatureRequiredFor(const Sale& sale, const AccountSettings& settings,
                                              std::optional<double> amount) {
    const auto card = sale.creditCard();
    // An online PIN block, or an offline PIN the card verified, replaces the signature. So do the
    // "qps" authentication type and every transaction type other than a sale.
    const bool pin = card && card->pinBlock() && !card->pinBlock()->isEmpty();
    if (pin || (card && card->offlinePinInserted()))
        return false;
    if (sale.authenticationType() == QStringLiteral("qps"))
        return false;
    if (sale.trxType() != TrxType::Sale)
        return false;
    // An explicit amount overrides the sale's total; a sale without a total counts as 0.
    const double total = amount ? *amount : sale.total() ? sale.total()->doubleValue() : 0.0;
    const float limit = float(settings.signatureLimitAmount());
    const QString limitCurrency = settings.signatureLimitCurrencyCode();
    // In the limit's own currency the total is compared directly. For example, a limit of 50 with
    // a total of 50 asks for a signature.
    if (sameCurrency(sale.currencyCode(), limitCurrency))
        return total >= double(limit);
    const QVariantList currencies = settings.currencies();
    // Without a first currency there is no rate to convert by, so the cardholder signs.
    if (currencies.isEmpty())
        return true; // no rate to convert by: the cardholder signs
    const QVariantMap first = currencies.first().toMap();
    bool ok = false;
    const float exchangeRate =
        first.value(QStringLiteral("exchangeRate")).toString().trimmed().toFloat(&ok);
    // An exchange rate that does not parse, is zero or is not finite also asks for a signature.
    if (!ok || exchangeRate == 0.0f || !std::isfinite(exchangeRate))
        return true;
    // Only the first currency's rate is used. Example: limit 50, rate "100", and a first currency
    // that is not the limit's currency give a threshold of 5000. If the first currency is the
    // limit's currency, the threshold is 0.5.
    const float rate = sameCurrency(first.value(QStringLiteral("code")).toString(), limitCurrency)
                           ? 1.0f / exchangeRate
                           : exchangeRate;
    return total >= double(limit * rate);
}
