#pragma once

#include "platform/core/Clock.h"
#include "reader/service/ListenerSlot.h"
#include "reader/service/ReaderService.h"
#include "reader/service/ReaderServiceListener.h"
#include "reader/simulated/CardProfile.h"
#include "reader/simulated/SimulatedCardData.h"

#include <QMutex>
#include <QObject>
#include <optional>

class SimulatedReader;

// The reader service of the simulated world: it answers as a reader does, in the reader's
// order, after the world's delays on the Clock, and records every call in the world.
// The card reads (iccTags, nfcBatchData) may come from a worker thread: they read the card the
// reader holds under cardLock_, which the main thread takes to change it.
class SimulatedReaderService : public ReaderService {
public:
    explicit SimulatedReaderService(SimulatedReader* world);
    ~SimulatedReaderService() override;

    // The world is going away: answer nothing more.
    void detach();

    bool isConnected() const { return link_ == Link::Open; }
    QString connectedName() const { return link_ == Link::Open ? name_ : QString(); }
    int cardTradeMode() const { return tradeMode_; }
    bool isWaitingForCard() const { return waiting_; }
    bool cardInReader() const { return inserted_; }
    // A chip transaction runs on the card read last.
    bool transactionUnderWay() const { return step_ != Step::Idle; }
    // The profile name of the card read last.
    QString cardName() const { return card_ ? card_->name : QString(); }
    // The world's events.
    void cardQueued();
    // The cards presented and not read yet were taken away.
    void cardsWithdrawn();
    void removeCard();
    void bluetoothChanged(int state);

    // ReaderService
    void setListener(ReaderServiceListener* listener) override;
    ReaderServiceListener* listener() const override { return listener_.get(); }
    void setPosType(int type) override;
    bool connect(const QString& bluetoothName) override;
    void disconnect() override;
    void resetAsync() override;
    void setCardTradeMode(int mode) override;
    void updateEmvApplication(int operation, const QStringList& items,
                              Completion completion) override;
    void checkCard(int timeoutSeconds) override;
    void startEmv(int mode) override;
    void setAmountIcon(const QString& symbol) override;
    void setAmount(const QString& amount, const QString& description, const QString& currencyCode,
                   int transactionType) override;
    void selectEmvApplication(int index) override;
    void finalConfirm(bool confirmed) override;
    void sendTime(const QString& time) override;
    void setServerConnected(bool connected) override;
    void sendOnlineProcessResult(const QString& tlv) override;
    void getPin(int mode, int keyIndex, int maxLength, const QString& display,
                const QString& cardNumber, const QString& data, int timeoutSeconds,
                PinCompletion completion) override;
    void inputAmount(const QString& symbol, int maxLength, const QString& display,
                     int timeoutSeconds, AmountCompletion completion) override;
    QVariantMap iccTags(int cardType, int tagCount, const QString& tags) override;
    QVariantMap nfcBatchData() override;
    QVariantMap analyseEmvData(const QString& tlv) override;
    void requestInfo() override;
    void requestId() override;
    void isCardPresent(int timeoutSeconds, CardPresentCompletion completion) override;
    void requestIccCardNumber(const QString& time) override;
    void showCustomDisplay(int mode, const QString& hexText) override;

private:
    enum class Link { Closed, Opening, Open };
    enum class Step { Idle, Inserted, Amount, Application, Time, Confirm, Online };

    void record(const QString& name, const QVariantList& arguments = {});
    // Runs the step after the delay, on the main thread, while the session and the listener
    // it was made for are still current; the step may call the listener directly.
    Clock::Handle later(int delayMs, std::function<void(ReaderServiceListener&)> step);
    // Plays the fault armed for the step, if any; true when it replaced the answer.
    bool playFault(const QString& step);
    bool play(const ReaderFault& fault);
    // playFault for a card read, which may run on a worker: what the fault sends to the
    // listener is sent from the main thread. Called with cardLock_ held by the locker, which it
    // releases when it plays a fault.
    bool playReadFault(QMutexLocker<QMutex>& locker, const QString& step);
    // Ends what the reader was doing: card wait, transaction, pending answers.
    void newSession();
    // Changes the link under cardLock_.
    void setLink(Link link);
    void dropLink();
    void presentCard();
    void scheduleCard();
    bool seesCard(const CardProfile& card) const;
    // The card wait ends without a card after the delay.
    void armWaitTimeout(int delayMs);
    void endTransaction();
    void afterPin();
    void sendOnlineRequest();
    int stepMs() const;
    // Has the world tell its watchers what the reader holds now.
    void noteCardState();

    // Guards world_, link_, card_, application_ and terminal_ against the card reads of a
    // worker; the main thread holds it only while it changes them.
    mutable QMutex cardLock_;
    SimulatedReader* world_;
    ListenerSlot<ReaderServiceListener> listener_;
    QObject context_;
    Link link_ = Link::Closed;
    QString name_;
    quint64 session_ = 0;
    int tradeMode_ = 0;
    bool waiting_ = false;
    Clock::Handle waitHandle_ = 0;    // the card presentation or the wait's time-out
    bool cardComing_ = false;         // waitHandle_ is the card presentation
    qint64 waitEndsAt_ = 0;           // Clock time of the wait's time-out
    std::optional<CardProfile> card_; // the card of the last read
    bool inserted_ = false;
    Clock::Handle removalHandle_ = 0;
    Step step_ = Step::Idle;
    int application_ = 0;
    SimulatedCardData::Terminal terminal_;
};
