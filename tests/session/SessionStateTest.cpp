#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "session/Session.h"
#include "session/SessionTimer.h"
#include "session/User.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <QStringList>

namespace {

// Writes down each step of the road and the session it was taken for; clears the merchant's data
// as the library's road does.
struct RecordingRoad : Session::Road {
    QStringList steps;
    std::function<void()> duringKeep;
    void keep(Session& session, SessionEnd) override {
        steps << QStringLiteral("keep %1").arg(session.id());
        if (duringKeep)
            std::exchange(duringKeep, {})();
    }
    void clear(Session* session, SessionEnd) override {
        steps << QStringLiteral("clear %1").arg(session ? session->id() : 0);
        User::instance().reset();
    }
    void leave(Session* session, SessionEnd) override {
        steps << QStringLiteral("leave %1").arg(session ? session->id() : 0);
    }
    void closed(Session& session, SessionEnd how) override {
        steps << QStringLiteral("closed %1 %2").arg(session.id()).arg(int(how));
    }
};

class SessionStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Services::set<Clock>(clock);
        previous = Session::road();
        Session::setRoad(road);
        resetSession();
    }
    void TearDown() override {
        resetSession();
        SessionTimer::instance().resetTimer();
        Session::setRoad(previous);
        Services::set<Clock>(nullptr);
    }
    // A login: the merchant's session, then its data.
    std::shared_ptr<Session> logIn(int timeout = 0, const QString& userId = QStringLiteral("7")) {
        const QString token = QStringLiteral("token-%1-%2").arg(userId).arg(++logins);
        const std::shared_ptr<Session> session = Session::openFor(userId, token);
        User::instance().setIsLoggedIn(true);
        User::instance().setUserId(userId);
        User::instance().setToken(token);
        User::instance().setSessionTimeout(timeout);
        SessionTimer::instance().resetTimer();
        return session;
    }
    QString id(const std::shared_ptr<Session>& session) const {
        return QString::number(session->id());
    }

    int logins = 0;
    TemporaryDefaults defaults;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<RecordingRoad> road = std::make_shared<RecordingRoad>();
    std::shared_ptr<Session::Road> previous;
};

// Open, closing while held, closed once the last hold is given back; every later end joins.
TEST_F(SessionStateTest, AnEndClosesOnceItsHoldsAreBackAndASecondEndJoinsIt) {
    const std::shared_ptr<Session> session = logIn();
    Session::Hold write = session->hold();
    session->end(SessionEnd::Logout);
    EXPECT_EQ(session->state(), Session::State::Closing);
    EXPECT_EQ(road->steps,
              QStringList({"keep " + id(session), "clear " + id(session), "leave " + id(session)}));
    // Whatever comes next while it closes joins it.
    for (const SessionEnd how :
         {SessionEnd::Expiry, SessionEnd::Logout, SessionEnd::ApplicationLogout})
        session->end(how);
    {
        const Session::Scope reply(session);
        Session::endInQuestion(SessionEnd::Expiry);
    }
    EXPECT_EQ(road->steps.size(), 3);
    EXPECT_EQ(session->ended(), SessionEnd::Logout);
    write.release();
    EXPECT_EQ(session->state(), Session::State::Closed);
    EXPECT_EQ(road->steps.last(), "closed " + id(session) + " 0");
    // Closed: a hold holds nothing, and an end changes nothing.
    EXPECT_FALSE(session->hold().holds());
    session->end(SessionEnd::Expiry);
    EXPECT_EQ(road->steps.size(), 4);
}

// Only an end closes a session: an answer for its own merchant goes on with it, the merchant's
// data going by other means leaves it open, and an answer for another merchant ends it by its
// road before the next one opens.
TEST_F(SessionStateTest, OnlyAnEndClosesASession) {
    const std::shared_ptr<Session> first = logIn();
    Session::Hold write = first->hold();
    const QString token = User::instance().token();
    EXPECT_EQ(Session::openFor(QStringLiteral("7"), token), first);
    User::instance().reset();
    EXPECT_EQ(Session::openSession(), first);
    EXPECT_TRUE(road->steps.isEmpty());
    // The same user under another token is another session too.
    const std::shared_ptr<Session> next = Session::openFor(QStringLiteral("7"), token + "-new");
    ASSERT_NE(next, first);
    EXPECT_TRUE(next->isOpen());
    EXPECT_EQ(first->state(), Session::State::Closing);
    EXPECT_EQ(first->ended(), SessionEnd::Logout);
    EXPECT_EQ(road->steps,
              QStringList({"keep " + id(first), "clear " + id(first), "leave " + id(first)}));
    write.release();
    EXPECT_EQ(road->steps.last(), "closed " + id(first) + " 0");
    EXPECT_TRUE(next->isOpen());
}

// A reply, or the timer, speaks of the session it belongs to: never of one opened since.
TEST_F(SessionStateTest, AnEndSpeaksOfItsOwnSessionNeverOfOneOpenedSince) {
    const std::shared_ptr<Session> first = logIn();
    Session::Hold write = first->hold();
    first->end(SessionEnd::Logout);
    const std::shared_ptr<Session> next = logIn();
    ASSERT_NE(next, first);
    road->steps.clear();
    {
        const Session::Scope reply(first);
        Session::endInQuestion(SessionEnd::Expiry);
    }
    EXPECT_TRUE(road->steps.isEmpty());
    EXPECT_TRUE(next->isOpen());
    // Outside a reply, the open one.
    Session::endOpen(SessionEnd::Logout);
    EXPECT_EQ(next->state(), Session::State::Closed);
    EXPECT_EQ(first->state(), Session::State::Closing);
}

// A reply of a request sent while no session lived ends none opened since; with none open it
// still clears what is stored.
TEST_F(SessionStateTest, AReplyOfNoSessionEndsNoneOpenedSince) {
    const std::shared_ptr<Session> open = logIn();
    {
        const Session::Scope reply(nullptr);
        Session::endInQuestion(SessionEnd::Expiry);
    }
    EXPECT_TRUE(open->isOpen());
    EXPECT_TRUE(road->steps.isEmpty());
    open->end(SessionEnd::Logout);
    road->steps.clear();
    {
        const Session::Scope reply(nullptr);
        Session::endInQuestion(SessionEnd::Expiry);
    }
    EXPECT_EQ(road->steps, QStringList({"clear 0", "leave 0"}));
}

// The timer belongs to its session: it stops when the session ends, whatever ended it, and an end
// taken while the road runs joins the first.
TEST_F(SessionStateTest, TheTimerStopsWithItsSession) {
    const std::shared_ptr<Session> session = logIn(30);
    ASSERT_TRUE(SessionTimer::instance().isRunning());
    road->duringKeep = [] { SessionTimer::instance().sessionExpired(); };
    Session::Hold write = session->hold();
    session->end(SessionEnd::Logout);
    EXPECT_FALSE(SessionTimer::instance().isRunning());
    clock->advance(60 * 1000);
    EXPECT_EQ(road->steps.filter("keep").size(), 1);
    EXPECT_EQ(session->ended(), SessionEnd::Logout);
    EXPECT_EQ(session->state(), Session::State::Closing);
}

} // namespace
