/*
 * Keeps one registry of sessions for the process and runs each session's end as Open, then
 * Closing, then Closed. The registry holds the installed road, the session opened last, the
 * application's session tied to its window, the scoped session in question and the id counter.
 * end() marks the session Closing, stops its timer, and calls the road's keep, clear and leave
 * while holding the session itself. give() closes the session once its last hold comes back, and
 * close() reports that through the road's closed.
 */
#include "session/Session.h"

#include "session/SessionTimer.h"
#include "session/User.h"

#include <QPointer>
#include <utility>

namespace {

struct Sessions {
    std::shared_ptr<Session::Road> road;
    std::shared_ptr<Session> current;
    std::shared_ptr<Session> application;
    QPointer<QObject> applicationWindow;
    // The session in question while a scope lives (scoped), maybe none: a request sent before
    // any session speaks of none.
    std::shared_ptr<Session> inQuestion;
    // Counts the Scopes now alive; inQuestion is consulted only while this is above zero.
    int scopes = 0;
    // Pre-incremented in open(), so the first session gets id 1 and no session ever gets 0.
    quint64 lastId = 0;
};

Sessions& sessions() {
    static Sessions all;
    return all;
}

} // namespace

// ---------------------------------------------------------------- holds

Session::Hold::Hold(std::shared_ptr<Session> session)
    : session_(std::move(session)) {}

// The moved-from hold is left empty, so only one of the two gives the count back.
Session::Hold::Hold(Hold&& other) noexcept
    : session_(std::exchange(other.session_, nullptr)) {}

// Without the self check, release() would give this hold back and then take the now-empty pointer
// from itself.
Session::Hold& Session::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        release();
        session_ = std::exchange(other.session_, nullptr);
    }
    return *this;
}

Session::Hold::~Hold() {
    release();
}

void Session::Hold::release() {
    // The session stays alive while it is given back: its closing may run from here.
    if (const std::shared_ptr<Session> session = std::exchange(session_, nullptr))
        session->give();
}

// A Closing session still counts new holds, which pushes its close further back. A Closed one
// hands out an empty hold and leaves its count alone.
Session::Hold Session::hold() {
    if (state_ == State::Closed)
        return {};
    ++holds_;
    return Hold(shared_from_this());
}

std::shared_ptr<void> Session::keepsake(Hold hold) {
    return hold.holds() ? std::make_shared<Hold>(std::move(hold)) : nullptr;
}

// With 2 holds on a Closing session, the first give leaves 1 and the second reaches 0 and calls
// close().
void Session::give() {
    if (holds_ > 0)
        --holds_;
    if (holds_ == 0 && state_ == State::Closing)
        close();
}

// ---------------------------------------------------------------- which session

Session::Session(quint64 id, QString userId, QString token)
    : id_(id)
    , userId_(std::move(userId))
    , token_(std::move(token)) {}

void Session::setRoad(std::shared_ptr<Road> road) {
    sessions().road = std::move(road);
}

std::shared_ptr<Session::Road> Session::road() {
    return sessions().road;
}

std::shared_ptr<Session> Session::open(const QString& userId, const QString& token) {
    Sessions& all = sessions();
    // Uses plain new because the constructor is private and make_shared cannot reach it.
    all.current = std::shared_ptr<Session>(new Session(++all.lastId, userId, token));
    return all.current;
}

std::shared_ptr<Session> Session::openFor(const QString& userId, const QString& token) {
    // openSession is null while the running session is Closing, so even the same user and token
    // then get a fresh session.
    if (const std::shared_ptr<Session> running = openSession()) {
        if (running->isFor(userId, token))
            return running;
        // Another merchant's answer: the open session ends first, by its one road.
        running->end(SessionEnd::Logout);
    }
    return open(userId, token);
}

// Every accessor below calls this, so any of them may open a session as a side effect.
std::shared_ptr<Session> Session::current() {
    Sessions& all = sessions();
    const User& user = User::instance();
    // A merchant loaded by other means than a login or a token check.
    if (user.isLoggedIn() && (!all.current || all.current->state_ == State::Closed))
        open(user.userId(), user.token());
    return all.current;
}

std::shared_ptr<Session> Session::openSession() {
    const std::shared_ptr<Session> session = current();
    return session && session->isOpen() ? session : nullptr;
}

std::shared_ptr<Session> Session::live() {
    const std::shared_ptr<Session> session = current();
    return session && session->state_ != State::Closed ? session : nullptr;
}

std::shared_ptr<Session> Session::inQuestion() {
    const std::shared_ptr<Session> current = Session::current();
    return sessions().scopes > 0 ? sessions().inQuestion : current;
}

std::shared_ptr<Session> Session::application() {
    const std::shared_ptr<Session> current = Session::current();
    Sessions& all = sessions();
    // The QPointer turns null once the window is destroyed, and the application session is dropped
    // here, on the next call.
    if (all.application && !all.applicationWindow)
        all.application = nullptr;
    return all.application ? all.application : current;
}

void Session::setApplication(const std::shared_ptr<Session>& session, QObject* window) {
    sessions().application = window ? session : nullptr;
    sessions().applicationWindow = window;
}

bool Session::applicationIsOpen() {
    const std::shared_ptr<Session> application = Session::application();
    return application && application == current() && application->isOpen();
}

// Nested scopes unwind in reverse order. Scope(A) then Scope(null) gives inQuestion null and
// scopes 2; when the inner one dies, inQuestion is A again and scopes is 1.
Session::Scope::Scope(std::shared_ptr<Session> session)
    : previous_(std::exchange(sessions().inQuestion, std::move(session))) {
    ++sessions().scopes;
}

Session::Scope::~Scope() {
    --sessions().scopes;
    sessions().inQuestion = std::move(previous_);
}

// ---------------------------------------------------------------- the end

void Session::end(SessionEnd how) {
    // Only an Open session starts the road; a second end on a Closing or Closed session returns
    // here.
    if (state_ != State::Open)
        return;
    state_ = State::Closing;
    ended_ = how;
    // The timer belongs to the session: it stops with it.
    SessionTimer::instance().stopFor(id_);
    // Keeps this object alive if the road drops the last other reference to it.
    const std::shared_ptr<Session> self = shared_from_this();
    const std::shared_ptr<Road> road = sessions().road;
    {
        // The road itself holds the session: nothing closes it halfway.
        Hold underWay = hold();
        // When the block ends, underWay is given back; if nothing else holds the session, give()
        // reaches zero and the session closes right there.
        if (road) {
            road->keep(*this, how);
            road->clear(this, how);
            road->leave(this, how);
        }
    }
}

void Session::endInQuestion(SessionEnd how, const std::shared_ptr<Session>& otherwise) {
    if (sessions().scopes > 0) {
        // A reply of a request sent while no session was open ends none opened since.
        if (const std::shared_ptr<Session> asked = sessions().inQuestion)
            asked->end(how);
        else if (!openSession())
            endWithoutSession(how);
        return;
    }
    if (otherwise)
        otherwise->end(how);
    else
        endOpen(how);
}

void Session::endOpen(SessionEnd how) {
    if (const std::shared_ptr<Session> open = openSession())
        open->end(how);
    else
        endWithoutSession(how);
}

// With no session, the road's keep and closed are skipped; only clear and leave run, with a null
// session.
void Session::endWithoutSession(SessionEnd how) {
    if (const std::shared_ptr<Road> road = sessions().road) {
        road->clear(nullptr, how);
        road->leave(nullptr, how);
    }
}

void Session::close() {
    state_ = State::Closed;
    // Keeps the session alive while the road's closed handler runs.
    const std::shared_ptr<Session> self = shared_from_this();
    if (const std::shared_ptr<Road> road = sessions().road)
        road->closed(*this, ended_.value_or(SessionEnd::Logout));
}
