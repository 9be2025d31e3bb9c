/*
 * Tests the session timer singleton, the cache flags and the login helper's static functions. The
 * fixture puts a ManualClock in the service registry, and it clears the session, the timer and the
 * delegate both before and after each test, so no timer state carries over. A test arms the timer
 * by logging in with a time-out in seconds and calling resetTimer, then moves the clock by hand.
 * An expiry goes first to the delegate's timer form, then to its plain form, and only when both
 * decline does the session itself expire; holds from holdExpiry put an expiry off until the last
 * one is released.
 */
#include "session/Session.h"
#include "login/LoginHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/Values.h"
#include "session/CacheHelper.h"
#include "session/SessionTimer.h"
#include "session/User.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

namespace {

// Counts a call only when it accepts it and returns the configured answer, so a test picks whether
// the timer falls through to the next form or to expiring the session.
struct RecordingDelegate : SessionTimerDelegate {
    bool answersFromTimer = true;
    bool answersExpired = true;
    int fromTimer = 0;
    int expired = 0;
    bool sessionExpiredFromTimer() override {
        if (answersFromTimer)
            ++fromTimer;
        return answersFromTimer;
    }
    bool sessionExpired() override {
        if (answersExpired)
            ++expired;
        return answersExpired;
    }
};

// Being a QObject lets the timer see the delegate destroyed: after delete, it reports no delegate.
struct ObjectDelegate : QObject, RecordingDelegate {};

class SessionTimerTest : public ::testing::Test {
protected:
    // The manual clock is installed before the timer is reset, and the null delegate drops any
    // registration left over.
    void SetUp() override {
        Services::set<Clock>(clock);
        resetSession();
        SessionTimer::instance().resetTimer();
        SessionTimer::instance().setDelegate(nullptr);
    }
    void TearDown() override {
        SessionTimer::instance().removeDelegate(&delegate);
        resetSession();
        SessionTimer::instance().resetTimer();
        Services::set<Clock>(nullptr);
    }
    // Only marks the user; the timer stays as it was until resetTimer is called.
    void logIn(int timeout) {
        User::instance().setIsLoggedIn(true);
        User::instance().setSessionTimeout(timeout);
    }
    TemporaryDefaults defaults;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RecordingDelegate delegate;
};

// A zero time-out neither arms the timer nor counts as a due expiry, so registering delivers
// nothing, unlike the 30-second case below.
TEST_F(SessionTimerTest, ZeroTimeOutNeverExpires) {
    logIn(0);
    SessionTimer::instance().resetTimer();
    EXPECT_FALSE(SessionTimer::instance().isRunning());
    SessionTimer::instance().setDelegate(&delegate);
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.fromTimer + delegate.expired, 0);
    EXPECT_TRUE(User::instance().isLoggedIn());
}

// When logged in with a non-zero time-out and no timer running, the expiry counts as already due,
// and setDelegate delivers it on the spot.
TEST_F(SessionTimerTest, RegisteringWhileNoTimerRunsDeliversAtOnce) {
    logIn(30);
    ASSERT_FALSE(SessionTimer::instance().isRunning());
    SessionTimer::instance().setDelegate(&delegate);
    // Only the timer form is called when the delegate answers both.
    EXPECT_EQ(delegate.fromTimer, 1);
    EXPECT_EQ(delegate.expired, 0);

    // Declining the timer form makes the timer fall through to sessionExpired on the same
    // registration.
    delegate.answersFromTimer = false;
    SessionTimer::instance().setDelegate(&delegate);
    EXPECT_EQ(delegate.expired, 1);
    EXPECT_EQ(SessionTimer::instance().delegate(), &delegate);
}

TEST_F(SessionTimerTest, ArmedTimerExpiresAfterTheTimeOut) {
    logIn(90);
    SessionTimer::instance().resetTimer();
    EXPECT_TRUE(SessionTimer::instance().isRunning());
    EXPECT_EQ(SessionTimer::instance().intervalMs(), 90000);
    SessionTimer::instance().setDelegate(&delegate);
    // A 90 s time-out is 90000 ms; 89999 is one short, and the last millisecond fires it exactly.
    clock->advance(89999);
    EXPECT_EQ(delegate.fromTimer, 0);
    clock->advance(1);
    EXPECT_EQ(delegate.fromTimer, 1);
    EXPECT_FALSE(SessionTimer::instance().isRunning());
    // The delegate stays registered; the next registration is told at once.
    SessionTimer::instance().setDelegate(&delegate);
    EXPECT_EQ(delegate.fromTimer, 2);

    // Re-arming with a time-out that is now 0 stops the timer and arms nothing.
    SessionTimer::instance().resetTimer();
    EXPECT_TRUE(SessionTimer::instance().isRunning());
    User::instance().setSessionTimeout(0);
    SessionTimer::instance().resetTimer();
    EXPECT_FALSE(SessionTimer::instance().isRunning());
    clock->advance(100000);
    EXPECT_EQ(delegate.fromTimer, 2);
}

TEST_F(SessionTimerTest, UnansweredExpiryExpiresTheSession) {
    // Seeded so the test can show that expiring the session removes the stored last user.
    UserDefaults::standardUserDefaults().setObject(QByteArray("x"), "lastUser");
    logIn(30);
    delegate.answersFromTimer = delegate.answersExpired = false;
    SessionTimer::instance().setDelegate(&delegate);

    // Neither form accepted: the expiry flag is stored, the user is logged out, the time-out drops
    // to 0 and lastUser is removed.
    EXPECT_TRUE(CacheHelper().isSessionExpired());
    EXPECT_FALSE(User::instance().isLoggedIn());
    EXPECT_EQ(User::instance().sessionTimeout(), 0);
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey("lastUser"));

    // Once logged out, registering delivers nothing.
    delegate.answersFromTimer = true;
    SessionTimer::instance().setDelegate(&delegate);
    EXPECT_EQ(delegate.fromTimer, 0);
}

// With the deleted delegate gone, sessionExpired finds no one to ask and expires the session
// itself.
TEST_F(SessionTimerTest, DestroyedDelegateCountsAsNone) {
    auto* gone = new ObjectDelegate;
    SessionTimer::instance().setDelegate(gone);
    delete gone;
    EXPECT_EQ(SessionTimer::instance().delegate(), nullptr);
    logIn(30);
    SessionTimer::instance().sessionExpired();
    EXPECT_FALSE(User::instance().isLoggedIn());
}

// The visibility flag reads true by default and writes its key on the first read; both flags live
// in UserDefaults, so a fresh CacheHelper sees what another one set.
TEST(CacheHelperTest, FlagsInTheStore) {
    TemporaryDefaults defaults;
    CacheHelper cache;
    EXPECT_TRUE(cache.isVirtualAccountVisible());
    EXPECT_TRUE(UserDefaults::standardUserDefaults().hasKey("isVirtualAccountVisible"));
    cache.setVirtualAccountVisible(false);
    EXPECT_FALSE(CacheHelper().isVirtualAccountVisible());

    EXPECT_FALSE(cache.isSessionExpired());
    cache.setSessionExpired();
    EXPECT_TRUE(CacheHelper().isSessionExpired());
    cache.removeSessionExpire();
    EXPECT_FALSE(cache.isSessionExpired());
}

TEST(LoginHelperTest, VersionComparisonIsNumeric) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {{"1.10", "1.9", 1},
                          {"2", "10.1", -1},
                          {"1.9", "1.9", 0},
                          {"1.0.1", "1.0", 1},
                          {"01.2", "1.2", 0},
                          {"1.2a", "1.2b", -1},
                          {"99999999999999999999", "1", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(LoginHelper::compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(LoginHelper::compareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(LoginHelperTest, OnlyWebAddressesOpenFromTheUpdateAlert) {
    for (const char* url : {"https://example.com/app", "http://store.example/x?id=1"})
        EXPECT_TRUE(LoginHelper::isOpenableUpdateURL(url)) << url;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "tel:123", "", "<null>",
                            "https://", "ftp://example.com/a"})
        EXPECT_FALSE(LoginHelper::isOpenableUpdateURL(url)) << url;
}

// Encoding the same map twice gives the same bytes, and decoding keeps integers, doubles, JSON
// null and nested lists and maps; bytes that do not decode give an empty map.
TEST(LoginHelperTest, StoredAnswerEncodingRoundTrips) {
    const QVariantMap answer{{"success", "OK"},
                             {"userId", 42},
                             {"rate", 1.5},
                             {"none", Values::jsonNull()},
                             {"list", QVariantList{1, "a", QVariantMap{{"k", true}}}}};
    const QByteArray data = CacheHelper::encodeAnswer(answer);
    EXPECT_EQ(data, CacheHelper::encodeAnswer(answer));
    const QVariantMap back = CacheHelper::decodeAnswer(data);
    EXPECT_EQ(back.value("userId").toLongLong(), 42);
    EXPECT_EQ(back.value("rate").toDouble(), 1.5);
    EXPECT_TRUE(Values::isJsonNull(back.value("none")));
    EXPECT_EQ(back.value("list").toList().at(2).toMap().value("k"), true);
    EXPECT_TRUE(CacheHelper::decodeAnswer(QByteArray("garbage")).isEmpty());
}

} // namespace

namespace {

// A card's last step holds the timer's expiry off: the expiry that comes meanwhile, and one
// deferred by the card, take place once, after the last hold has gone; a hold of another session
// holds nothing of this one.
TEST_F(SessionTimerTest, AHeldExpiryTakesPlaceOnceTheLastHoldHasGone) {
    struct Case {
        const char* name;
        bool deferred; // the expiry came while the card was processed, before the holds
    };
    // The same two holds are tried with the expiry arriving while held and with one put off by
    // deferExpiry.
    for (const Case c : {Case{"expiry while held", false}, Case{"expiry deferred", true}}) {
        SCOPED_TRACE(c.name);
        logIn(30);
        const std::shared_ptr<Session> session = Session::current();
        ASSERT_TRUE(session && session->isOpen());
        delegate = RecordingDelegate();
        SessionTimer::instance().setDelegate(&delegate); // spent: told at once
        ASSERT_EQ(delegate.fromTimer, 1);
        // A hold is a shared_ptr<void>; dropping its last reference gives the hold back.
        std::shared_ptr<void> first = SessionTimer::instance().holdExpiry();
        std::shared_ptr<void> second = SessionTimer::instance().holdExpiry();
        if (c.deferred)
            SessionTimer::instance().deferExpiry();
        else
            SessionTimer::instance().sessionExpired();
        EXPECT_EQ(delegate.fromTimer, 1);
        EXPECT_TRUE(SessionTimer::instance().expiryHeldFor(session->id()));
        first.reset();
        // With one of the two holds still alive, the expiry stays held.
        QCoreApplication::processEvents();
        EXPECT_EQ(delegate.fromTimer, 1);
        // Unanswered by the delegate: the session itself expires, once.
        delegate.answersFromTimer = delegate.answersExpired = false;
        second.reset();
        EXPECT_TRUE(session->isOpen()); // never inside the hold's giving back
        // The held expiry runs from the event loop, so it shows only after processEvents.
        QCoreApplication::processEvents();
        EXPECT_EQ(session->ended(), SessionEnd::Expiry);
        EXPECT_FALSE(SessionTimer::instance().expiryHeldFor(session->id()));
        SessionTimer::instance().removeDelegate(&delegate);
        resetSession();
    }
}

// The hold is taken under the first session; after logout and a new login, registering still
// delivers the due expiry, and the new session ends by expiry despite the old hold.
TEST_F(SessionTimerTest, AHoldOfAnEndedSessionHoldsNothingOfTheNext) {
    logIn(30);
    std::shared_ptr<void> old = SessionTimer::instance().holdExpiry();
    const std::shared_ptr<Session> first = Session::current();
    ASSERT_NE(first, nullptr);
    first->end(SessionEnd::Logout);
    resetSession();
    logIn(30);
    const std::shared_ptr<Session> next = Session::current();
    ASSERT_NE(next, first);
    delegate.answersFromTimer = delegate.answersExpired = false;
    SessionTimer::instance().setDelegate(&delegate);
    EXPECT_EQ(next->ended(), SessionEnd::Expiry);
    // The stale hold is released and its queued work drained before TearDown resets the session.
    old.reset();
    QCoreApplication::processEvents();
}

} // namespace
