/*
 * Holds the scripted world behind the simulated reader and builds the simulated service, finders
 * and centrals that act on it. Changes to the world (Bluetooth power, readers in range, cards
 * presented or removed) are pushed to each registered object through its notification methods.
 * Those objects pull cards, faults and delays back through the world's private members. Card-state
 * changes are folded into one tuple, so watchers hear only real changes. The call record and the
 * fault list share one mutex because the service's card reads also reach them from a worker
 * thread; everything else is main-thread state.
 */
#include "reader/simulated/SimulatedReader.h"

#include "platform/core/Clock.h"
#include "platform/core/MainThread.h"
#include "reader/simulated/SimulatedBluetoothCentral.h"
#include "reader/simulated/SimulatedReaderFinder.h"
#include "reader/simulated/SimulatedReaderService.h"

#include <algorithm>

SimulatedReader::SimulatedReader() = default;

// Detaching each object first lets the service, finders and centrals outlive the world without
// calling back into it.
SimulatedReader::~SimulatedReader() {
    if (service_)
        service_->detach();
    for (SimulatedReaderFinder* finder : std::as_const(finders_))
        finder->detach();
    for (SimulatedBluetoothCentral* central : std::as_const(centrals_))
        central->detach();
}

// Both readers keep the default seen-by flags and no appearance delay, so a scan finds them at
// once; only B reports charging, at 40 percent.
std::shared_ptr<SimulatedReader> SimulatedReader::withDefaultReaders() {
    auto reader = std::make_shared<SimulatedReader>();
    SimulatedReaderDevice first;
    first.name = QStringLiteral("MPOS-SIM-A");
    first.rssi = -52;
    first.battery = 85;
    first.serial = QStringLiteral("SIM4A0000001");
    reader->addReader(first);
    SimulatedReaderDevice second;
    second.name = QStringLiteral("MPOS-SIM-B");
    second.rssi = -67;
    second.battery = 40;
    second.charging = true;
    second.serial = QStringLiteral("SIM4B0000002");
    reader->addReader(second);
    return reader;
}

// ---------------------------------------------------------------- the world

void SimulatedReader::setBluetoothState(int state) {
    // Every call is recorded, even one that repeats the current state. Only a real change is
    // passed on: to centrals first, then finders, then the service, which drops its link for any
    // state but powered on.
    record(QStringLiteral("world.bluetooth"), {state});
    if (state == bluetoothState_)
        return;
    bluetoothState_ = state;
    for (SimulatedBluetoothCentral* central : std::as_const(centrals_))
        central->bluetoothChanged(state);
    for (SimulatedReaderFinder* finder : std::as_const(finders_))
        finder->bluetoothChanged(state);
    if (service_)
        service_->bluetoothChanged(state);
}

void SimulatedReader::addReader(const SimulatedReaderDevice& reader) {
    // A name is the key: adding a name already present replaces that entry and moves it to the
    // end, and finders and centrals are told again as for a new reader.
    removeReader(reader.name);
    readers_.append(reader);
    for (SimulatedReaderFinder* finder : std::as_const(finders_))
        finder->readerAdded(reader.name, reader.appearsAfterMs, reader.seenByFinder);
    for (SimulatedBluetoothCentral* central : std::as_const(centrals_))
        central->readerAdded(reader.name, reader.rssi, reader.appearsAfterMs, reader.seenByCentral);
}

// Removes every entry of that name; finders and centrals are not told.
void SimulatedReader::removeReader(const QString& name) {
    readers_.removeIf([&](const SimulatedReaderDevice& r) { return r.name == name; });
}

// Returns a copy, so later changes to the world do not show through it.
std::optional<SimulatedReaderDevice> SimulatedReader::reader(const QString& name) const {
    for (const SimulatedReaderDevice& r : readers_)
        if (r.name == name)
            return r;
    return std::nullopt;
}

// ---------------------------------------------------------------- cards

void SimulatedReader::presentCard(const CardProfile& card) {
    // Queued at the back; the service schedules a read only while a card wait runs, otherwise the
    // card stays queued for the next checkCard.
    cards_.push_back(card);
    if (service_)
        service_->cardQueued();
    noteCardState();
}

// On an unknown name nothing is queued and watchers are not told.
bool SimulatedReader::presentCardNamed(const QString& name, QString* error) {
    const auto card = CardProfile::named(name);
    if (!card) {
        if (error)
            *error = QStringLiteral("no card profile named \"%1\"").arg(name);
        return false;
    }
    presentCard(*card);
    return true;
}

// On a parse failure *error is left as CardProfile::fromJson sets it and nothing is queued.
bool SimulatedReader::presentCardJson(const QByteArray& json, QString* error) {
    const auto card = CardProfile::fromJson(json, error);
    if (!card)
        return false;
    presentCard(*card);
    return true;
}

// An empty filter takes the first queued card; otherwise the first one the filter accepts, so a
// contactless card skipped in a chip-only mode stays queued while later cards are taken.
std::optional<CardProfile> SimulatedReader::takeCard(const CardFilter& seen) {
    const auto it = std::find_if(cards_.begin(), cards_.end(),
                                 [&seen](const CardProfile& card) { return !seen || seen(card); });
    if (it == cards_.end())
        return std::nullopt;
    CardProfile card = *it;
    cards_.erase(it);
    return card;
}

// Same search as takeCard, without removing; the pointer points into the queue and is only good
// until the queue next changes.
const CardProfile* SimulatedReader::peekCard(const CardFilter& seen) const {
    const auto it = std::find_if(cards_.cbegin(), cards_.cend(),
                                 [&seen](const CardProfile& card) { return !seen || seen(card); });
    return it == cards_.cend() ? nullptr : &*it;
}

// Order matters: the queue is emptied before the service is told, so a card delay already running
// finds nothing and the wait is re-armed to its own end; only then does the inserted card come
// out.
void SimulatedReader::removeCard() {
    record(QStringLiteral("world.removeCard"));
    cards_.clear();
    if (service_) {
        service_->cardsWithdrawn();
        service_->removeCard();
    }
    noteCardState();
}

// False while no service has been created.
bool SimulatedReader::cardInReader() const {
    return service_ && service_->cardInReader();
}

// ---------------------------------------------------------------- what the reader holds

SimulatedReader::CardState SimulatedReader::cardState() const {
    // Checks run in order: a wait under way wins over a card still inserted, and an inserted card
    // counts as CardIn only while its chip steps run, else RemoveCard.
    if (!service_)
        return CardState::Idle;
    if (service_->isWaitingForCard())
        return CardState::Waiting;
    if (service_->cardInReader())
        return service_->transactionUnderWay() ? CardState::CardIn : CardState::RemoveCard;
    return CardState::Idle;
}

// Empty without a service or when no card is inserted.
QString SimulatedReader::cardInReaderName() const {
    return service_ && service_->cardInReader() ? service_->cardName() : QString();
}

// Watchers are never removed by hand; a watcher whose context is gone is dropped at the next
// change.
void SimulatedReader::watchCardState(QObject* context, std::function<void()> changed) {
    cardWatchers_.append({context, std::move(changed)});
}

void SimulatedReader::noteCardState() {
    // Example: a card queued during a wait changes the count from 0 to 1 with the state still
    // Waiting; the tuple differs from the noted one, so the watchers run.
    const std::tuple<CardState, int, QString> now{cardState(), queuedCards(), cardInReaderName()};
    if (now == noted_)
        return;
    noted_ = now;
    cardWatchers_.removeIf([](const CardWatcher& watcher) { return watcher.context.isNull(); });
    // A watcher may watch or present in turn: the ones of this change are told.
    const QList<CardWatcher> watchers = cardWatchers_;
    for (const CardWatcher& watcher : watchers)
        if (watcher.context && watcher.changed)
            watcher.changed();
}

// ---------------------------------------------------------------- faults

void SimulatedReader::addFault(const ReaderFault& fault) {
    // Faults share the record's lock because takeFault also runs from the service's worker-thread
    // reads.
    QMutexLocker locker(&recordLock_);
    faults_.append(fault);
}

void SimulatedReader::clearFaults() {
    QMutexLocker locker(&recordLock_);
    faults_.clear();
}

// Only the first fault armed for the step is played; later ones for the same step wait their turn.
std::optional<ReaderFault> SimulatedReader::takeFault(const QString& step) {
    QMutexLocker locker(&recordLock_);
    for (qsizetype i = 0; i < faults_.size(); ++i) {
        ReaderFault& fault = faults_[i];
        if (fault.step != step)
            continue;
        const ReaderFault played = fault;
        // A positive count is used up one play at a time: times 2 plays twice, then the fault is
        // removed. Zero or a negative count keeps it armed until clearFaults.
        if (fault.times > 0 && --fault.times == 0)
            faults_.removeAt(i);
        return played;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- what was sent

void SimulatedReader::record(const QString& name, const QVariantList& arguments) {
    const bool main = MainThread::isCurrent();
    // The Clock is the main thread's: a call from a worker takes the time of the one before.
    qint64 at = main ? Clock::current().now() : 0;
    QMutexLocker locker(&recordLock_);
    // Read under the lock, so the copied time is that of the call appended just before; with no
    // call yet it stays 0.
    if (!main && !calls_.isEmpty())
        at = calls_.constLast().at;
    calls_.append({name, arguments, at, main});
}

// A snapshot taken under the lock; calls recorded afterwards do not appear in it.
QList<SimulatedReaderCall> SimulatedReader::calls() const {
    QMutexLocker locker(&recordLock_);
    return calls_;
}

void SimulatedReader::clearCalls() {
    QMutexLocker locker(&recordLock_);
    calls_.clear();
}

QStringList SimulatedReader::callNames() const {
    QMutexLocker locker(&recordLock_);
    QStringList names;
    for (const SimulatedReaderCall& call : calls_)
        names.append(call.name);
    return names;
}

int SimulatedReader::countOf(const QString& name) const {
    QMutexLocker locker(&recordLock_);
    return int(std::count_if(calls_.begin(), calls_.end(),
                             [&](const SimulatedReaderCall& c) { return c.name == name; }));
}

// Searches from the newest call backwards.
QVariantList SimulatedReader::lastArguments(const QString& name) const {
    QMutexLocker locker(&recordLock_);
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->name == name)
            return it->arguments;
    return {};
}

// Blocks on each finder in turn until its worker has delivered everything queued.
void SimulatedReader::flushFinders() {
    for (SimulatedReaderFinder* finder : std::as_const(finders_))
        finder->flush();
}

// ---------------------------------------------------------------- factory

std::shared_ptr<ReaderService> SimulatedReader::sharedService() {
    // Created on the first request and then shared, so every caller gets the same service and the
    // world keeps it for notifications.
    if (!service_)
        service_ = std::make_shared<SimulatedReaderService>(this);
    return service_;
}

// The caller owns the finder; the world keeps only the raw pointer, for notifications and for
// detach in its destructor.
std::unique_ptr<ReaderFinder> SimulatedReader::makeFinder() {
    auto finder = std::make_unique<SimulatedReaderFinder>(this);
    finders_.insert(finder.get());
    return finder;
}

// Same ownership as makeFinder: the caller owns it, the world keeps the raw pointer.
std::unique_ptr<BluetoothCentral> SimulatedReader::makeCentral() {
    auto central = std::make_unique<SimulatedBluetoothCentral>(this);
    centrals_.insert(central.get());
    return central;
}
