#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// How the merchant's session ends. Every end takes the session's one road; they differ only in
// what the application's login screen tells the merchant: after the merchant's own logout
// nothing, after any other end that the session expired.
enum class SessionEnd {
    Logout,            // the host's logout, the SDK settings' logout row, a request without screens
    ApplicationLogout, // the merchant application's own logout
    Expiry,            // the inactivity timer, a 401 or 403 to a request
};

// The merchant's session: opened by a login or a token check, with an identity of its own. The
// screens, flows and writes that work for the merchant belong to the session they began in.
// Ending it is one state machine, open -> closing -> closed: the first end starts the closing
// and takes the road (Road) through the layers above; what writes under the session holds it
// (Hold) until its outcome is shown, and the session closes once every hold is given back. A
// second end, whatever it is, joins the closing under way: it starts nothing and ends nothing.
// Main thread only.
class Session : public std::enable_shared_from_this<Session> {
public:
    enum class State { Open, Closing, Closed };

    // A hold on a session: while any is held, a closing session does not close. Given back by
    // release() or when destroyed; an empty hold holds nothing.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept;
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

        void release();
        bool holds() const { return session_ != nullptr; }
        const std::shared_ptr<Session>& session() const { return session_; }

    private:
        friend class Session;
        explicit Hold(std::shared_ptr<Session> session);
        std::shared_ptr<Session> session_;
    };

    // What the layers above do as a session ends, in this order: keep (before the merchant's
    // data goes, what is under way keeps its own copy and takes its holds), clear (the merchant's
    // data goes; no session: a logout with none open), leave (what holds nothing ends), closed
    // (every hold has been given back).
    class Road {
    public:
        virtual ~Road() = default;
        virtual void keep(Session& session, SessionEnd how) = 0;
        virtual void clear(Session* session, SessionEnd how) = 0;
        virtual void leave(Session* session, SessionEnd how) = 0;
        virtual void closed(Session& session, SessionEnd how) = 0;
    };
    // Installed once by the library; null: the session only changes state.
    static void setRoad(std::shared_ptr<Road> road);
    static std::shared_ptr<Road> road();

    // The session in question while a scope lives: a reply speaks of the session its request
    // was sent under, the timer of the session it was armed for. Scopes nest.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<Session> session);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<Session> previous_;
    };

    // The session of a login's or a token check's answer, for that user and session token. The
    // open session goes on when it is that merchant's: nothing new opens. One of another user or
    // token ends first, by its road, as a logout (what it holds is kept and shown); then a new
    // session opens. Only an end closes a session.
    static std::shared_ptr<Session> openFor(const QString& userId, const QString& token);
    // The session opened last, whatever its state; null before the first. A merchant marked
    // logged in without an open session (loaded by other means) gets one.
    static std::shared_ptr<Session> current();
    // The open session, or null.
    static std::shared_ptr<Session> openSession();
    // The session a request sent now goes out under: the open one, or the one closing; null
    // once the last has closed.
    static std::shared_ptr<Session> live();
    // The session a reply or the timer speaks of (Scope), else the current one.
    static std::shared_ptr<Session> inQuestion();
    // The session the merchant application's screens belong to: the one its login or start
    // opened (setApplication), kept while the application's window lives; else the current one.
    static std::shared_ptr<Session> application();
    // The application's screens belong to the session from now on, for as long as the window
    // (the owner) lives.
    static void setApplication(const std::shared_ptr<Session>& session, QObject* window);
    // Whether the application's screens may go on: their session is the open one.
    static bool applicationIsOpen();

    quint64 id() const { return id_; }
    // Whether the session is that user's, under that session token.
    bool isFor(const QString& userId, const QString& token) const {
        return userId_ == userId && token_ == token;
    }
    State state() const { return state_; }
    bool isOpen() const { return state_ == State::Open; }
    // How the session ended; none while open.
    std::optional<SessionEnd> ended() const { return ended_; }
    int holdCount() const { return holds_; }

    // A hold on this session; an empty one once it has closed.
    Hold hold();
    // The hold as what a write's answer lends to the screens that show its outcome (ShownOutcome):
    // the session stays until they have been left. Null when it holds nothing.
    static std::shared_ptr<void> keepsake(Hold hold);

    // Ends this session: the first end takes the road, any later one joins it.
    void end(SessionEnd how);
    // Ends the session in question inside a scope (a reply's, the timer's), else the session
    // given (the caller's own), else as endOpen.
    static void endInQuestion(SessionEnd how, const std::shared_ptr<Session>& otherwise = {});
    // Ends the open session. With none, the end still takes the road's clear and leave with no
    // session: what is stored goes, and a flow waiting for its session check ends.
    static void endOpen(SessionEnd how);

private:
    Session(quint64 id, QString userId, QString token);
    static std::shared_ptr<Session> open(const QString& userId, const QString& token);
    static void endWithoutSession(SessionEnd how);
    void give();
    void close();

    quint64 id_ = 0;
    QString userId_;
    QString token_;
    State state_ = State::Open;
    std::optional<SessionEnd> ended_;
    int holds_ = 0;
};
