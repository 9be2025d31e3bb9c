#pragma once

#include "platform/core/Clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <memory>

class Session;

// Told when the session's time is up. Both operations are optional: one that is not handled
// answers false.
class SessionTimerDelegate {
public:
    virtual ~SessionTimerDelegate() = default;
    virtual bool sessionExpired() { return false; }
    virtual bool sessionExpiredFromTimer() { return false; }
};

// Ends the merchant's session User::sessionTimeout seconds after it was last armed (0: never).
// One timer for the whole process, on the main thread's event loop (through Clock, so tests can
// move time on by hand). It belongs to the session open when it was armed: it stops when that
// session ends, and its expiry speaks of that session alone.
class SessionTimer : public QObject {
    Q_OBJECT
public:
    // The shared timer; armed when first made.
    static SessionTimer& instance();

    // Stops the running timer and arms a new one when the time-out is positive, for the session
    // open now.
    void resetTimer();
    // Stops the timer when it runs for the session (its id): the session has ended.
    void stopFor(quint64 sessionId);
    // Registers the object to tell (not owned; a QObject delegate is dropped once destroyed).
    // When no timer runs and the time-out is positive, the expiry is delivered at once.
    void setDelegate(SessionTimerDelegate* delegate);
    SessionTimerDelegate* delegate() const;
    // Forgets the delegate when it is the registered one (for delegates going away).
    void removeDelegate(SessionTimerDelegate* delegate);
    // The expiry: the delegate is told, else the session is expired here. While the session's
    // expiry is held off (holdExpiry), it waits instead, and takes place once the last hold has
    // gone.
    void sessionExpired();

    // Holds the expiry of the live session off while a card's last step is under way (its
    // approval on its way to the hand-over, its signature step): an expiry that comes meanwhile,
    // or one already waiting for the card (deferExpiry), takes place, once, when the last hold
    // of that session has been given back. The hold is given back when the returned handle and
    // its copies have gone. None without a live session.
    std::shared_ptr<void> holdExpiry();
    // An expiry that came while the card was processed takes place for the live session: once
    // its holds have gone.
    void deferExpiry();
    // Whether an expiry waits for the holds of the session.
    bool expiryHeldFor(quint64 sessionId) const;

    // True while an armed timer has neither fired nor been stopped.
    bool isRunning() const;
    // Milliseconds of the running timer; 0 when none runs.
    int intervalMs() const;

private:
    SessionTimer();
    void cancelRunning();
    void giveBack(quint64 sessionId);
    // The expiry of the session (none: the open one, if any): held while its card's last step
    // is under way, else told to the delegate, else the session expires here.
    void expire(const std::shared_ptr<Session>& session);
    Clock* clock_ = nullptr;
    Clock::Handle timer_ = 0;
    int intervalMs_ = 0;
    // The session the timer was armed for.
    std::weak_ptr<Session> session_;
    SessionTimerDelegate* delegate_ = nullptr;
    QPointer<QObject> delegateObject_;
    bool delegateTracked_ = false;
    // The holds on each session's expiry, and the sessions whose expiry waits for them.
    QHash<quint64, int> holds_;
    QSet<quint64> held_;
};
