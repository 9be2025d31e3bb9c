/*
 * Plays a card reader against the simulated world: each command is recorded, checked against the
 * link and the current chip step, and answered later on the Clock through later(). Every scheduled
 * answer carries the session and listener generation it was made for. newSession() bumps the
 * session, so answers from an ended wait or transaction are dropped. A chip card moves through
 * Inserted, Amount, an optional Application, Time, Confirm, an optional PIN, and Online before
 * ending. Faults armed in the world by step name replace the normal answer. cardLock_ guards the
 * card, terminal and link, which the immediate reads also use from a worker thread.
 */
#include "reader/simulated/SimulatedReaderService.h"

#include "platform/core/MainThread.h"
#include "reader/TLV.h"
#include "reader/Util.h"
#include "reader/service/ReaderFinder.h"
#include "reader/simulated/SimulatedReader.h"

namespace {

// The delay before a chip PIN entry whose profile times out is answered: 30000 ms, 30 s.
constexpr int kPinTimeoutMs = 30000;

QString hexOf(const SimulatedCardData::Tags& tags) {
    return SimulatedCardData::toHex(tags);
}

} // namespace

SimulatedReaderService::SimulatedReaderService(SimulatedReader* world)
    : world_(world) {}

SimulatedReaderService::~SimulatedReaderService() = default;

// May run while the program ends, when the Clock is gone: pending steps see no world and end.
void SimulatedReaderService::detach() {
    // Taken under cardLock_, so a worker read sees the world and the link cleared together;
    // bumping session_ makes every pending later() step drop.
    QMutexLocker locker(&cardLock_);
    world_ = nullptr;
    ++session_;
    waiting_ = false;
    step_ = Step::Idle;
    link_ = Link::Closed;
}

// 0 once detached, so any step still scheduled fires at once and then drops.
int SimulatedReaderService::stepMs() const {
    return world_ ? world_->delays().stepMs : 0;
}

void SimulatedReaderService::record(const QString& name, const QVariantList& arguments) {
    if (world_)
        world_->record(name, arguments);
}

// The step runs only if, when it fires, the world is still attached, no newSession has happened
// since, and the listener generation matches. Example: a wait time-out scheduled in session 3
// fires after connect moved to session 4 and does nothing. noteCardState follows every step that
// is not dropped, even with no listener.
Clock::Handle SimulatedReaderService::later(int delayMs,
                                            std::function<void(ReaderServiceListener&)> step) {
    const quint64 session = session_;
    const quint64 generation = listener_.generation();
    return Clock::current().callAfter(
        delayMs, &context_, [this, session, generation, step = std::move(step)] {
            if (!world_ || session != session_ || generation != listener_.generation())
                return;
            if (ReaderServiceListener* listener = listener_.get())
                step(*listener);
            noteCardState();
        });
}

void SimulatedReaderService::noteCardState() {
    if (world_)
        world_->noteCardState();
}

// Ends a card wait, cancelling whichever timer waitHandle_ holds (the time-out or the card delay),
// and clears the chip step; inserted_ and the removal timer are left, so a card can stay in the
// reader across it.
void SimulatedReaderService::newSession() {
    ++session_;
    waiting_ = false;
    Clock::current().cancel(waitHandle_);
    waitHandle_ = 0;
    cardComing_ = false;
    step_ = Step::Idle;
    noteCardState();
}

// Locked because the worker-thread reads test link_ under cardLock_.
void SimulatedReaderService::setLink(Link link) {
    QMutexLocker locker(&cardLock_);
    link_ = link;
}

void SimulatedReaderService::dropLink() {
    // Returns early on a closed link, so a second disconnect or power loss reports nothing. The
    // disconnect answer is scheduled after newSession, so it belongs to the new session and is not
    // dropped.
    if (link_ == Link::Closed)
        return;
    setLink(Link::Closed);
    newSession();
    later(stepMs(), [](ReaderServiceListener& l) { l.onRequestQposDisconnected(); });
}

// True means the step is handled and the caller returns: always when detached, or when a fault was
// played. False means no fault was armed.
bool SimulatedReaderService::playFault(const QString& step) {
    if (!world_)
        return true;
    const auto fault = world_->takeFault(step);
    return fault && play(*fault);
}

// The lock is released before playing because play takes cardLock_ again through setLink and
// later. On a worker the read returns empty at once and the fault's effects are posted to the main
// thread.
bool SimulatedReaderService::playReadFault(QMutexLocker<QMutex>& locker, const QString& step) {
    if (!world_)
        return true;
    const auto fault = world_->takeFault(step);
    if (!fault)
        return false;
    locker.unlock();
    if (MainThread::isCurrent())
        return play(*fault);
    // Off the main thread the read only answers nothing; the rest of the fault follows there.
    MainThread::post(&context_, [this, fault = *fault] { play(fault); });
    return true;
}

bool SimulatedReaderService::play(const ReaderFault& fault) {
    // Silent, ResetFailed, Empty and CardWaitTimeout swallow the step with no answer; ResetFailed
    // and CardWaitTimeout get their own answer only where resetAsync and checkCard test for them
    // before calling play.
    switch (fault.kind) {
    case ReaderFault::Kind::Error: {
        const int code = fault.code;
        later(stepMs(), [code](ReaderServiceListener& l) { l.onDHError(code); });
        return true;
    }
    case ReaderFault::Kind::Disconnect:
        dropLink();
        return true;
    case ReaderFault::Kind::NotDetected:
        setLink(Link::Closed);
        newSession();
        later(stepMs(), [](ReaderServiceListener& l) { l.onRequestNoQposDetected(); });
        return true;
    case ReaderFault::Kind::Silent:
    case ReaderFault::Kind::ResetFailed:
    case ReaderFault::Kind::Empty:
    case ReaderFault::Kind::CardWaitTimeout:
        return true;
    }
    return true;
}

// ---------------------------------------------------------------- world events

void SimulatedReaderService::cardQueued() {
    // A card presented outside a wait stays queued until the next checkCard.
    if (waiting_)
        scheduleCard();
}

// A card on its way to the reader was taken away: the wait goes on to its own time-out.
void SimulatedReaderService::cardsWithdrawn() {
    // Acts only while the card delay runs. It re-arms the time-out for what is left of the wait:
    // with a 30 s wait started at 0 and the card withdrawn at 10.2 s, 19.8 s remain. qMax clamps a
    // wait already past its end to 0.
    if (!waiting_ || !cardComing_)
        return;
    armWaitTimeout(int(qMax<qint64>(0, waitEndsAt_ - Clock::current().now())));
}

void SimulatedReaderService::removeCard() {
    // Also cancels a pending timed removal, so it cannot fire later.
    inserted_ = false;
    Clock::current().cancel(removalHandle_);
    removalHandle_ = 0;
    noteCardState();
}

void SimulatedReaderService::bluetoothChanged(int state) {
    // Any state other than powered on drops the link.
    if (state != BluetoothState::PoweredOn)
        dropLink();
}

// ---------------------------------------------------------------- connection

void SimulatedReaderService::setListener(ReaderServiceListener* listener) {
    record(QStringLiteral("setListener"), {listener != nullptr});
    listener_.set(listener);
}

void SimulatedReaderService::setPosType(int type) {
    record(QStringLiteral("setPosType"), {type});
}

bool SimulatedReaderService::connect(const QString& bluetoothName) {
    // Returns false only when detached; a fault armed for connect replaces the answer and still
    // returns true.
    record(QStringLiteral("connect"), {bluetoothName});
    if (!world_)
        return false;
    newSession();
    setLink(Link::Opening);
    name_ = bluetoothName;
    if (playFault(QStringLiteral("connect")))
        return true;
    later(world_->delays().connectMs, [this](ReaderServiceListener& l) {
        // Tested when the answer fires, not when connect was called, so a reader removed or
        // Bluetooth turned off during connectMs gives not detected.
        const bool found = world_->bluetoothState() == BluetoothState::PoweredOn &&
                           world_->reader(name_).has_value();
        if (!found) {
            setLink(Link::Closed);
            l.onRequestNoQposDetected();
            return;
        }
        setLink(Link::Open);
        l.onRequestQposConnected();
    });
    return true;
}

void SimulatedReaderService::disconnect() {
    record(QStringLiteral("disconnect"));
    dropLink();
}

void SimulatedReaderService::resetAsync() {
    record(QStringLiteral("resetAsync"));
    // Ignored unless the link is open. newSession ends a wait and the chip steps, but an inserted
    // card stays in, so the card state becomes RemoveCard.
    if (link_ != Link::Open)
        return;
    newSession();
    if (auto fault = world_->takeFault(QStringLiteral("reset"))) {
        // ResetFailed answers with status "0" where a normal reset answers "1"; any other fault
        // kind is played in place of the answer.
        if (fault->kind == ReaderFault::Kind::ResetFailed) {
            later(world_->delays().resetMs,
                  [](ReaderServiceListener& l) { l.onAsyncResetPosStatus(QStringLiteral("0")); });
            return;
        }
        play(*fault);
        return;
    }
    later(world_->delays().resetMs,
          [](ReaderServiceListener& l) { l.onAsyncResetPosStatus(QStringLiteral("1")); });
}

// ---------------------------------------------------------------- card wait

void SimulatedReaderService::setCardTradeMode(int mode) {
    record(QStringLiteral("setCardTradeMode"), {mode});
    // Checked by seesCard when a read is scheduled and when it happens; changing it mid-wait does
    // not reschedule a card already skipped.
    tradeMode_ = mode;
}

void SimulatedReaderService::updateEmvApplication(int operation, const QStringList& items,
                                                  Completion completion) {
    record(QStringLiteral("updateEmvApplication"), {operation, items});
    // A closed link or a detached world leaves completion uncalled.
    if (link_ != Link::Open || !world_)
        return;
    if (const auto fault = world_->takeFault(QStringLiteral("updateEmv"))) {
        // Only an Error fault answers, with false; any other fault kind on this step means
        // completion is never called.
        if (fault->kind == ReaderFault::Kind::Error)
            later(stepMs(), [completion](ReaderServiceListener&) {
                if (completion)
                    completion(false, QStringLiteral("parameters refused"));
            });
        return;
    }
    QMutexLocker locker(&cardLock_);
    for (const QString& item : items) {
        // Items are keyed by their first four characters, case-insensitive: "9f1a..." replaces an
        // earlier "9F1A..." and the new item goes to the end.
        const QString tag = item.left(4).toUpper();
        terminal_.parameters.erase(
            std::remove_if(terminal_.parameters.begin(), terminal_.parameters.end(),
                           [&](const QString& p) { return p.left(4).toUpper() == tag; }),
            terminal_.parameters.end());
        terminal_.parameters.append(item);
    }
    locker.unlock();
    later(stepMs(), [completion](ReaderServiceListener&) {
        if (completion)
            completion(true, QStringLiteral("success"));
    });
}

void SimulatedReaderService::checkCard(int timeoutSeconds) {
    record(QStringLiteral("checkCard"), {timeoutSeconds});
    if (link_ != Link::Open || !world_)
        return;
    newSession();
    if (const auto fault = world_->takeFault(QStringLiteral("checkCard"))) {
        // This fault gives the waiting prompt and, one step later, the same result code the
        // time-out gives, without ever setting waiting_.
        if (fault->kind == ReaderFault::Kind::CardWaitTimeout) {
            later(stepMs(), [](ReaderServiceListener& l) { l.onRequestWaitingUser(); });
            later(2 * stepMs(), [](ReaderServiceListener& l) { l.onDoTradeResult(4, {}); });
            return;
        }
        play(*fault);
        return;
    }
    waiting_ = true;
    later(stepMs(), [](ReaderServiceListener& l) { l.onRequestWaitingUser(); });
    // A negative time-out is clamped to 0, so the wait ends after 0 ms unless a card is already
    // queued.
    const int timeoutMs = qMax(0, timeoutSeconds) * 1000;
    // The end time is stored before arming so cardsWithdrawn can re-arm the remaining time;
    // scheduleCard comes after because a visible queued card replaces the time-out handle.
    waitEndsAt_ = Clock::current().now() + timeoutMs;
    armWaitTimeout(timeoutMs);
    scheduleCard();
    noteCardState();
}

void SimulatedReaderService::armWaitTimeout(int delayMs) {
    // The time-out and the card delay share waitHandle_, so arming one cancels the other.
    Clock::current().cancel(waitHandle_);
    cardComing_ = false;
    waitHandle_ = later(delayMs, [this](ReaderServiceListener& l) {
        waiting_ = false;
        waitHandle_ = 0;
        l.onDoTradeResult(4, {});
    });
}

// A contactless card is seen only in a mode with contactless.
bool SimulatedReaderService::seesCard(const CardProfile& card) const {
    // Chip and swipe profiles are seen in every mode.
    const bool contactless = card.kind == CardProfile::Kind::Contactless ||
                             card.kind == CardProfile::Kind::ContactlessRefused;
    return !contactless || tradeMode_ == kTradeModeWithContactless ||
           tradeMode_ == kTradeModeContactless;
}

// The first presented card the current mode lets the reader see is read after the card delay;
// the wait's time-out stops running from then.
void SimulatedReaderService::scheduleCard() {
    // Only peeks: the card is taken when the delay ends, with the same filter applied again. With
    // nothing visible, the time-out keeps running.
    if (!world_ || !world_->peekCard([this](const CardProfile& card) { return seesCard(card); }))
        return;
    Clock::current().cancel(waitHandle_);
    cardComing_ = true;
    waitHandle_ = later(world_->delays().cardMs, [this](ReaderServiceListener&) {
        waitHandle_ = 0;
        cardComing_ = false;
        presentCard();
    });
}

// Reads the first presented card the mode sees, which is used up by this read.
void SimulatedReaderService::presentCard() {
    // Finds nothing when the queue was emptied during the delay; then the wait was already
    // re-armed by cardsWithdrawn.
    auto card = world_->takeCard([this](const CardProfile& c) { return seesCard(c); });
    if (!card)
        return;
    record(QStringLiteral("world.cardRead"), {card->name});
    // The wait ends with this read, and the card's own faults are armed now, so later steps of its
    // transaction hit them.
    waiting_ = false;
    for (const ReaderFault& fault : card->faults)
        world_->addFault(fault);
    {
        QMutexLocker locker(&cardLock_);
        card_ = card;
        application_ = 0;
    }
    // Cancelled so an earlier card's removal timer cannot take out this one.
    Clock::current().cancel(removalHandle_);
    removalHandle_ = 0;
    const int result = card->readResult();
    QVariantMap data;
    switch (card->kind) {
    // A chip card waits at Inserted for startEmv. ChipUnusable is inserted but ended at once,
    // which starts its removal timer. Swipe and contactless carry their data in the result, while
    // BadSwipe and ContactlessRefused send an empty map.
    case CardProfile::Kind::Chip:
        inserted_ = true;
        step_ = Step::Inserted;
        break;
    case CardProfile::Kind::ChipUnusable:
        inserted_ = true;
        endTransaction();
        break;
    case CardProfile::Kind::Swipe:
        data = SimulatedCardData::swipeData(*card);
        break;
    case CardProfile::Kind::Contactless:
        data = SimulatedCardData::contactlessData(*card);
        break;
    case CardProfile::Kind::BadSwipe:
    case CardProfile::Kind::ContactlessRefused:
        break;
    }
    // Called directly rather than through later because this already runs inside a later() step,
    // whose noteCardState follows.
    if (ReaderServiceListener* listener = listener_.get())
        listener->onDoTradeResult(result, data);
}

// ---------------------------------------------------------------- chip transaction

void SimulatedReaderService::startEmv(int mode) {
    record(QStringLiteral("startEmv"), {mode});
    // Ignored unless a chip card is at Inserted; a fault armed for emv replaces the amount
    // request.
    if (step_ != Step::Inserted || !card_ || playFault(QStringLiteral("emv")))
        return;
    later(stepMs(), [this](ReaderServiceListener& l) {
        step_ = Step::Amount;
        l.onRequestSetAmount();
    });
}

void SimulatedReaderService::setAmountIcon(const QString& symbol) {
    record(QStringLiteral("setAmountIcon"), {symbol});
}

void SimulatedReaderService::setAmount(const QString& amount, const QString& description,
                                       const QString& currencyCode, int transactionType) {
    record(QStringLiteral("setAmount"), {amount, description, currencyCode, transactionType});
    if (step_ != Step::Amount || playFault(QStringLiteral("amount")))
        return;
    {
        QMutexLocker locker(&cardLock_);
        // The amount string is taken as integer cents; text toLongLong cannot parse gives 0.
        terminal_.amountCents = amount.toLongLong();
        terminal_.currencyCode = currencyCode;
        terminal_.transactionType = transactionType;
    }
    // More than one application asks the listener to choose; a single one is fixed at index 0 and
    // goes straight to the time request.
    if (card_->applications.size() > 1) {
        QStringList labels;
        for (const CardApplication& app : card_->applications)
            labels.append(app.label);
        later(stepMs(), [this, labels](ReaderServiceListener& l) {
            step_ = Step::Application;
            l.onRequestSelectEmvApp(labels);
        });
        return;
    }
    {
        QMutexLocker locker(&cardLock_);
        application_ = 0;
    }
    later(stepMs(), [this](ReaderServiceListener& l) {
        step_ = Step::Time;
        l.onRequestTime();
    });
}

void SimulatedReaderService::selectEmvApplication(int index) {
    record(QStringLiteral("selectEmvApplication"), {index});
    if (step_ != Step::Application || playFault(QStringLiteral("selectApplication")))
        return;
    // An index outside the card's applications ends the transaction with result 6 instead of going
    // on to the time step.
    if (index < 0 || index >= card_->applications.size()) {
        later(stepMs(), [this](ReaderServiceListener& l) {
            endTransaction();
            l.onRequestTransactionResult(6);
        });
        return;
    }
    {
        QMutexLocker locker(&cardLock_);
        application_ = index;
    }
    later(stepMs(), [this](ReaderServiceListener& l) {
        step_ = Step::Time;
        l.onRequestTime();
    });
}

void SimulatedReaderService::sendTime(const QString& time) {
    record(QStringLiteral("sendTime"), {time});
    if (step_ != Step::Time || playFault(QStringLiteral("time")))
        return;
    {
        QMutexLocker locker(&cardLock_);
        terminal_.time = time;
    }
    later(stepMs(), [this](ReaderServiceListener& l) {
        step_ = Step::Confirm;
        l.onRequestFinalConfirm();
    });
}

void SimulatedReaderService::finalConfirm(bool confirmed) {
    record(QStringLiteral("finalConfirm"), {confirmed});
    if (step_ != Step::Confirm || playFault(QStringLiteral("confirm")))
        return;
    // A refusal ends with result 3, the same code as a cancelled PIN.
    if (!confirmed) {
        later(stepMs(), [this](ReaderServiceListener& l) {
            endTransaction();
            l.onRequestTransactionResult(3);
        });
        return;
    }
    // Online and offline PIN both go through the keypad prompt and afterPin; any other
    // verification goes straight to the online request.
    const bool pin = card_->verification == CardProfile::Verification::OnlinePin ||
                     card_->verification == CardProfile::Verification::OfflinePin;
    if (!pin) {
        sendOnlineRequest();
        return;
    }
    later(stepMs(), [this](ReaderServiceListener& l) {
        l.onRequestDisplay(7);
        afterPin();
    });
}

// The cardholder's PIN on the keypad, after the reader asked for it.
void SimulatedReaderService::afterPin() {
    if (playFault(QStringLiteral("pin")))
        return;
    // Typed shows display 6 and goes on to the online request; Cancelled ends with result 3;
    // TimedOut ends with result 1 only after kPinTimeoutMs.
    switch (card_->pinEntry) {
    case CardProfile::Entry::Typed:
        later(stepMs(), [this](ReaderServiceListener& l) {
            l.onRequestDisplay(6);
            sendOnlineRequest();
        });
        return;
    case CardProfile::Entry::Cancelled:
        later(stepMs(), [this](ReaderServiceListener& l) {
            endTransaction();
            l.onRequestTransactionResult(3);
        });
        return;
    case CardProfile::Entry::TimedOut:
        later(kPinTimeoutMs, [this](ReaderServiceListener& l) {
            endTransaction();
            l.onRequestTransactionResult(1);
        });
        return;
    }
}

void SimulatedReaderService::sendOnlineRequest() {
    if (playFault(QStringLiteral("onlineRequest")))
        return;
    // Built now from the selected application and terminal data, but step_ becomes Online only
    // when the request is delivered, so an earlier sendOnlineProcessResult is ignored.
    const QString request =
        hexOf(SimulatedCardData::onlineRequest(*card_, application_, terminal_));
    later(stepMs(), [this, request](ReaderServiceListener& l) {
        step_ = Step::Online;
        l.onRequestOnlineProcess(request);
    });
}

void SimulatedReaderService::setServerConnected(bool connected) {
    record(QStringLiteral("setServerConnected"), {connected});
}

void SimulatedReaderService::sendOnlineProcessResult(const QString& tlv) {
    record(QStringLiteral("sendOnlineProcessResult"), {tlv});
    if (step_ != Step::Online || playFault(QStringLiteral("onlineResult")))
        return;
    step_ = Step::Idle;
    noteCardState();
    // The last tag 0x8A in the TLV is the response; its raw value must be the two characters "00"
    // to go on, and a missing tag or any other value ends with result 2.
    const auto decoded = TLV::decodeTags(Util::HexStringToByteArray(tlv));
    const auto code = TLV::findLastTag(0x8A, decoded);
    const QByteArray response = code && code->data() ? *code->data() : QByteArray();
    // Card, application, terminal and delay are copied now because the answers come later, when a
    // new read may have replaced card_.
    const CardProfile card = *card_;
    const int app = application_;
    const auto terminal = terminal_;
    const int step = stepMs();
    if (response != "00") {
        later(step, [this](ReaderServiceListener& l) {
            endTransaction();
            l.onRequestTransactionResult(2);
        });
        return;
    }
    // Approve sends batch data one step later and result 0 at two steps. Decline sends reversal
    // data, then result 2. Removed takes the card out with display 10, then sends reversal or
    // exception data depending on removedWithReversal.
    switch (card.verdict) {
    case CardProfile::Verdict::Approve: {
        const QString batch = hexOf(SimulatedCardData::batchData(card, app, terminal, response));
        later(step, [batch](ReaderServiceListener& l) { l.onRequestBatchData(batch); });
        later(2 * step, [this](ReaderServiceListener& l) {
            endTransaction();
            l.onRequestTransactionResult(0);
        });
        return;
    }
    case CardProfile::Verdict::Decline: {
        const QString reversal = hexOf(SimulatedCardData::reversalData(card, app, terminal));
        later(step, [reversal](ReaderServiceListener& l) { l.onReturnReversalData(reversal); });
        later(2 * step, [this](ReaderServiceListener& l) {
            endTransaction();
            l.onRequestTransactionResult(2);
        });
        return;
    }
    case CardProfile::Verdict::Removed: {
        const QString data = hexOf(SimulatedCardData::reversalData(card, app, terminal));
        const bool reversal = card.removedWithReversal;
        later(step, [this](ReaderServiceListener& l) {
            removeCard();
            l.onRequestDisplay(10);
        });
        later(2 * step, [this, data, reversal](ReaderServiceListener& l) {
            endTransaction();
            if (reversal)
                l.onReturnReversalData(data);
            else
                l.onEmvICCExceptionData(data);
        });
        return;
    }
    }
}

// The transaction is over; the card leaves the reader after its time unless held.
void SimulatedReaderService::endTransaction() {
    step_ = Step::Idle;
    noteCardState();
    // A card that is not inserted, such as a swipe, gets no timer, and a negative removeAfterMs
    // keeps it in until removeCard.
    if (!inserted_ || !card_ || card_->removeAfterMs < 0)
        return;
    Clock::current().cancel(removalHandle_);
    // Scheduled with callAfter, not later, so a newSession or reset does not stop the card from
    // leaving.
    removalHandle_ = Clock::current().callAfter(card_->removeAfterMs, &context_, [this] {
        removalHandle_ = 0;
        inserted_ = false;
        noteCardState();
    });
}

// ---------------------------------------------------------------- keypad entry

void SimulatedReaderService::getPin(int mode, int keyIndex, int maxLength, const QString& display,
                                    const QString& cardNumber, const QString& data,
                                    int timeoutSeconds, PinCompletion completion) {
    record(QStringLiteral("getPin"),
           {mode, keyIndex, maxLength, display, cardNumber, data, timeoutSeconds});
    if (link_ != Link::Open || playFault(QStringLiteral("pin")))
        return;
    // Without a card the entry counts as Cancelled: completion gets false after one step.
    const CardProfile::Entry entry = card_ ? card_->pinEntry : CardProfile::Entry::Cancelled;
    if (entry == CardProfile::Entry::Typed) {
        const QVariantMap result{{"pin", SimulatedCardData::pinBlock(*card_)},
                                 {"ksn", SimulatedCardData::pinKsn()}};
        later(stepMs(), [completion, result](ReaderServiceListener&) {
            if (completion)
                completion(true, result);
        });
        return;
    }
    // A timed-out entry waits the whole requested time-out, clamped at 0, before answering false.
    const int delay =
        entry == CardProfile::Entry::TimedOut ? qMax(0, timeoutSeconds) * 1000 : stepMs();
    later(delay, [completion](ReaderServiceListener&) {
        if (completion)
            completion(false, {});
    });
}

void SimulatedReaderService::inputAmount(const QString& symbol, int maxLength,
                                         const QString& display, int timeoutSeconds,
                                         AmountCompletion completion) {
    record(QStringLiteral("inputAmount"), {symbol, maxLength, display, timeoutSeconds});
    if (link_ != Link::Open)
        return;
    // The keypad takes the reader: a card wait under way ends without a card.
    newSession();
    if (playFault(QStringLiteral("tip")))
        return;
    // The cardholder of the next card types the tip, else the one of the last card.
    const CardProfile* card = world_->peekCard();
    if (!card && card_)
        card = &*card_;
    // With no card at all the tip counts as Cancelled: false and an empty tip after one step.
    const CardProfile::Entry entry = card ? card->tipEntry : CardProfile::Entry::Cancelled;
    const QString tip = card ? card->tip : QString();
    const int delay =
        entry == CardProfile::Entry::TimedOut ? qMax(0, timeoutSeconds) * 1000 : stepMs();
    const bool typed = entry == CardProfile::Entry::Typed;
    later(delay, [completion, typed, tip](ReaderServiceListener&) {
        if (completion)
            completion(typed, typed ? tip : QString());
    });
}

// ---------------------------------------------------------------- reads answered at once

QVariantMap SimulatedReaderService::iccTags(int cardType, int tagCount, const QString& tags) {
    // The record call is made under cardLock_, so the lock order here is cardLock_ then
    // recordLock_. The snapshot is copied before unlocking, so the tags are built outside the
    // lock.
    QMutexLocker locker(&cardLock_);
    record(QStringLiteral("iccTags"), {cardType, tagCount, tags});
    if (!card_ || link_ != Link::Open || playReadFault(locker, QStringLiteral("iccTags")))
        return {};
    const CardProfile card = *card_;
    const int application = application_;
    const SimulatedCardData::Terminal terminal = terminal_;
    locker.unlock();
    const auto selected =
        SimulatedCardData::select(SimulatedCardData::cardTags(card, application, terminal), tags);
    // An empty selection gives an empty map, the same as no card.
    if (selected.isEmpty())
        return {};
    return {{"tlv", hexOf(selected)}};
}

QVariantMap SimulatedReaderService::nfcBatchData() {
    QMutexLocker locker(&cardLock_);
    record(QStringLiteral("nfcBatchData"));
    // Answers only for a contactless card on an open link; anything else gives an empty map.
    if (!card_ || card_->kind != CardProfile::Kind::Contactless || link_ != Link::Open ||
        playReadFault(locker, QStringLiteral("batchData")))
        return {};
    const CardProfile card = *card_;
    const SimulatedCardData::Terminal terminal = terminal_;
    locker.unlock();
    return {{"tlv", hexOf(SimulatedCardData::contactlessBatch(card, terminal))}};
}

QVariantMap SimulatedReaderService::analyseEmvData(const QString& tlv) {
    // Decodes only, with no link check and no fault. Keys are upper-case hex without leading
    // zeros, such as "9F26"; a TLV that does not decode gives an empty map.
    record(QStringLiteral("analyseEmvData"), {tlv});
    QVariantMap tags;
    const auto decoded = TLV::decodeTags(Util::HexStringToByteArray(tlv));
    if (!decoded)
        return tags;
    for (const TLV& element : *decoded)
        tags.insert(QString::number(quint32(element.tag()), 16).toUpper(),
                    Util::byteArray2Hex(element.data().value_or(QByteArray())));
    return tags;
}

// ---------------------------------------------------------------- reader state

void SimulatedReaderService::requestInfo() {
    record(QStringLiteral("requestInfo"));
    if (link_ != Link::Open || playFault(QStringLiteral("info")))
        return;
    // The reader is looked up by the connected name now, not when the answer fires; an unknown
    // reader reports "0" percent and not charging.
    const auto reader = world_->reader(name_);
    const QVariantMap info{{"batteryPercentage", QString::number(reader ? reader->battery : 0)},
                           {"isCharging", reader && reader->charging}};
    later(stepMs(), [info](ReaderServiceListener& l) { l.onQposInfoResult(info); });
}

void SimulatedReaderService::requestId() {
    record(QStringLiteral("requestId"));
    if (link_ != Link::Open || playFault(QStringLiteral("id")))
        return;
    const auto reader = world_->reader(name_);
    // An unknown reader gives an empty posId.
    const QVariantMap ids{{"posId", reader ? reader->serial : QString()}};
    later(stepMs(), [ids](ReaderServiceListener& l) { l.onQposIdResult(ids); });
}

void SimulatedReaderService::isCardPresent(int timeoutSeconds, CardPresentCompletion completion) {
    record(QStringLiteral("isCardPresent"), {timeoutSeconds});
    if (link_ != Link::Open || playFault(QStringLiteral("cardPresent")))
        return;
    later(stepMs(), [this, completion](ReaderServiceListener&) {
        // Read when the answer fires, so a removal during the step delay is reported.
        if (completion)
            completion(inserted_);
    });
}

void SimulatedReaderService::requestIccCardNumber(const QString& time) {
    record(QStringLiteral("requestIccCardNumber"), {time});
    // No fault hook here; without an inserted card the number answered is empty.
    if (link_ != Link::Open)
        return;
    later(stepMs(), [this](ReaderServiceListener& l) {
        l.onRequestGetCardNoResult(inserted_ && card_ ? card_->number : QString());
    });
}

void SimulatedReaderService::showCustomDisplay(int mode, const QString& hexText) {
    record(QStringLiteral("showCustomDisplay"), {mode, hexText});
    if (link_ != Link::Open || playFault(QStringLiteral("display")))
        return;
    // Always answers true once the link is open and no fault is armed.
    later(stepMs(), [](ReaderServiceListener& l) { l.onLcdShowCustomDisplay(true); });
}
