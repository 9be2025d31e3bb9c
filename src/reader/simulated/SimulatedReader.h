#pragma once

#include "reader/service/ReaderFactory.h"
#include "reader/simulated/CardProfile.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

class SimulatedReaderService;
class SimulatedReaderFinder;
class SimulatedBluetoothCentral;

// A reader in range of the simulated Bluetooth.
struct SimulatedReaderDevice {
    QString name;
    std::optional<int> rssi = -50; // none: the central never hears it
    bool seenByFinder = true;
    bool seenByCentral = true;
    int appearsAfterMs = 0; // after a scan starts
    int battery = 100;      // percent
    bool charging = false;
    QString serial = QStringLiteral("SIM00000001");
};

// One thing the simulated side was sent: the call's name and its arguments.
struct SimulatedReaderCall {
    QString name;
    QVariantList arguments;
    qint64 at = 0; // Clock time; off the main thread, the time of the call before
    bool onMainThread = true;
};

// A scripted reader world and its factory: Bluetooth power, the readers in range, the cards
// presented to the reader, faults, and a record of every call the service, finders and centrals
// were sent. Every answer comes after a delay on the Clock; finders report names from a worker
// thread of their own. Main-thread use only, except the record and the faults, which the
// service's card reads use from a worker too.
//
// Cards: a presentation is read once. Presented cards queue up (presented at any time); each
// card wait takes the first the current trade mode lets it see and reads it, and a wait with
// none waits until one is presented or its time-out. Nothing is ever presented by itself: a
// card read before is not read again, even while it is still in the reader, and a test or the
// demo that expects a second read presents a card again. Whether a card is in the reader
// (isCardPresent, the card-removal prompts) is apart from that: a chip card is in from its read
// until its profile's removeAfterMs after the transaction, or until removeCard.
class SimulatedReader : public ReaderFactory {
public:
    struct Delays {
        int stepMs = 50;         // most answers
        int connectMs = 300;     // connect to connected or not detected
        int resetMs = 200;       // reset answer
        int cardMs = 500;        // card wait to the queued card's read result
        int finderUnknownMs = 0; // a new finder knows the Bluetooth state only after this
                                 // (-1: never)
    };

    SimulatedReader();
    ~SimulatedReader() override;

    // Two readers in range, "MPOS-SIM-A" (-52 dBm) and "MPOS-SIM-B" (-67 dBm), Bluetooth on,
    // no card presented.
    static std::shared_ptr<SimulatedReader> withDefaultReaders();

    // ---- the world
    void setBluetoothState(int state); // BluetoothState; tells every central and finder
    int bluetoothState() const { return bluetoothState_; }
    void addReader(const SimulatedReaderDevice& reader);
    void removeReader(const QString& name);
    QList<SimulatedReaderDevice> readers() const { return readers_; }
    std::optional<SimulatedReaderDevice> reader(const QString& name) const;
    Delays& delays() { return delays_; }

    // ---- cards
    // Presents a card for one read: the card wait under way takes it, else the next one.
    void presentCard(const CardProfile& card);
    // Presents a named profile or a JSON profile; false (and *error) when it is neither.
    bool presentCardNamed(const QString& name, QString* error = nullptr);
    bool presentCardJson(const QByteArray& json, QString* error = nullptr);
    // The cards presented and not read yet.
    int queuedCards() const { return int(cards_.size()); }
    // The cardholder takes the card away: the cards presented and not read yet are withdrawn
    // and the card in the reader comes out. A card wait under way goes on waiting.
    void removeCard();
    bool cardInReader() const;

    // ---- what the reader holds
    // Nothing; a card wait under way; a chip card in the reader under its transaction; a chip
    // card left in the reader with no transaction on it (ended, or stopped by a reset), which
    // the reader asks to take out.
    enum class CardState { Idle, Waiting, CardIn, RemoveCard };
    CardState cardState() const;
    // The profile name of the card in the reader; empty when there is none or it has no name.
    QString cardInReaderName() const;
    // Runs `changed` on the main thread after each change of the card state or of the cards
    // presented, as long as `context` lives.
    void watchCardState(QObject* context, std::function<void()> changed);

    // ---- faults
    void addFault(const ReaderFault& fault);
    void clearFaults();
    // The fault armed for the step, used up by this call; none when there is none.
    std::optional<ReaderFault> takeFault(const QString& step);

    // ---- what was sent
    QList<SimulatedReaderCall> calls() const;
    QStringList callNames() const;
    int countOf(const QString& name) const;
    // The arguments of the last call of that name; empty when there was none.
    QVariantList lastArguments(const QString& name) const;
    void clearCalls();
    void record(const QString& name, const QVariantList& arguments = {});

    // ---- the simulated side's objects
    SimulatedReaderService* service() const { return service_.get(); }
    // Waits until every finder's worker has delivered what it was handed.
    void flushFinders();

    // ReaderFactory
    QString kind() const override { return QString::fromLatin1(kSimulated); }
    std::shared_ptr<ReaderService> sharedService() override;
    std::unique_ptr<ReaderFinder> makeFinder() override;
    std::unique_ptr<BluetoothCentral> makeCentral() override;

private:
    friend class SimulatedReaderService;
    friend class SimulatedReaderFinder;
    friend class SimulatedBluetoothCentral;
    // Whether a card wait can see the card (every card when empty).
    using CardFilter = std::function<bool(const CardProfile&)>;
    // The first card presented and not read yet that `seen` lets through, taken for its read;
    // none when there is none.
    std::optional<CardProfile> takeCard(const CardFilter& seen = {});
    const CardProfile* peekCard(const CardFilter& seen = {}) const;
    // Tells the watchers when the card state or the cards presented are not as last told.
    void noteCardState();

    int bluetoothState_ = 5;
    QList<SimulatedReaderDevice> readers_;
    Delays delays_;
    std::deque<CardProfile> cards_;
    // Guards faults_ and calls_.
    mutable QMutex recordLock_;
    QList<ReaderFault> faults_;
    QList<SimulatedReaderCall> calls_;
    std::shared_ptr<SimulatedReaderService> service_;
    QSet<SimulatedReaderFinder*> finders_;
    QSet<SimulatedBluetoothCentral*> centrals_;
    struct CardWatcher {
        QPointer<QObject> context;
        std::function<void()> changed;
    };
    QList<CardWatcher> cardWatchers_;
    // What the watchers were last told of: the state, the cards presented, the card in.
    std::tuple<CardState, int, QString> noted_{CardState::Idle, 0, QString()};
};
