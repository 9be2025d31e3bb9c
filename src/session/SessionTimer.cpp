#include "session/SessionTimer.h"

#include "session/Session.h"
#include "session/User.h"

#include "platform/core/MainThread.h"

#include <QMutex>
#include <limits>

SessionTimer::SessionTimer() {
    resetTimer();
}

SessionTimer& SessionTimer::instance() {
    static QMutex lock;
    static SessionTimer* shared = nullptr;
    QMutexLocker locker(&lock);
    if (!shared)
        shared = new SessionTimer();
    return *shared;
}

void SessionTimer::resetTimer() {
    cancelRunning();
    clock_ = nullptr;
    timer_ = 0;
    intervalMs_ = 0;
    session_ = Session::openSession();
    const int timeout = User::instance().sessionTimeout();
    if (timeout <= 0)
        return;
    const qint64 ms = qint64(timeout) * 1000;
    intervalMs_ = int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
    clock_ = &Clock::current();
    timer_ = clock_->callAfter(intervalMs_, this, [this] { sessionExpired(); });
}

void SessionTimer::cancelRunning() {
    // A clock that is no longer in force (a test's, replaced) may be gone, and its calls with it.
    if (clock_ && timer_ && clock_ == &Clock::current())
        clock_->cancel(timer_);
}

void SessionTimer::stopFor(quint64 sessionId) {
    const std::shared_ptr<Session> session = session_.lock();
    if (!session || session->id() != sessionId)
        return;
    cancelRunning();
    clock_ = nullptr;
    timer_ = 0;
    intervalMs_ = 0;
}

void SessionTimer::setDelegate(SessionTimerDelegate* delegate) {
    delegate_ = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    delegateObject_ = object;
    delegateTracked_ = object != nullptr;
    if (!isRunning() && User::instance().sessionTimeout() > 0)
        sessionExpired();
}

SessionTimerDelegate* SessionTimer::delegate() const {
    if (delegateTracked_ && delegateObject_.isNull())
        return nullptr;
    return delegate_;
}

void SessionTimer::removeDelegate(SessionTimerDelegate* delegate) {
    if (delegate_ != delegate)
        return;
    delegate_ = nullptr;
    delegateObject_ = nullptr;
    delegateTracked_ = false;
}

void SessionTimer::sessionExpired() {
    // Whoever takes the expiry ends the timer's own session, never one opened since.
    std::shared_ptr<Session> session = session_.lock();
    if (!session)
        session = Session::openSession();
    expire(session);
}

void SessionTimer::expire(const std::shared_ptr<Session>& session) {
    // The session it ran for has ended already: nothing of it is left to end.
    if (session && !session->isOpen())
        return;
    // A card's last step is under way: the expiry waits for it.
    if (session && holds_.value(session->id()) > 0) {
        held_.insert(session->id());
        return;
    }
    const Session::Scope scope(session);
    if (SessionTimerDelegate* d = delegate()) {
        if (d->sessionExpiredFromTimer())
            return;
        if (d->sessionExpired())
            return;
    }
    Session::endInQuestion(SessionEnd::Expiry);
}

bool SessionTimer::isRunning() const {
    return clock_ && timer_ && clock_ == &Clock::current() && clock_->isActive(timer_);
}

int SessionTimer::intervalMs() const {
    return isRunning() ? intervalMs_ : 0;
}

std::shared_ptr<void> SessionTimer::holdExpiry() {
    const std::shared_ptr<Session> session = Session::live();
    if (!session)
        return nullptr;
    const quint64 id = session->id();
    ++holds_[id];
    // A handle that points at something, so its owners can tell whether they hold one.
    struct Hold {
        quint64 sessionId;
        ~Hold() { SessionTimer::instance().giveBack(sessionId); }
    };
    return std::shared_ptr<void>(new Hold{id});
}

void SessionTimer::deferExpiry() {
    if (const std::shared_ptr<Session> session = Session::live())
        expire(session);
}

bool SessionTimer::expiryHeldFor(quint64 sessionId) const {
    return held_.contains(sessionId);
}

void SessionTimer::giveBack(quint64 sessionId) {
    auto it = holds_.find(sessionId);
    if (it == holds_.end() || --*it > 0)
        return;
    holds_.erase(it);
    if (!held_.remove(sessionId))
        return;
    // Outside whatever gave the hold back (a screen's teardown, a flow's end): the expiry takes
    // place for the session it waited for, should that one still be open.
    MainThread::post([sessionId] {
        const std::shared_ptr<Session> session = Session::openSession();
        if (session && session->id() == sessionId)
            SessionTimer::instance().expire(session);
    });
}
