/*
 * CameraQuery::whenKnown asks the installed CameraDevices service whether a camera exists, off the
 * main thread, and hands the answer to a callback tied to a receiver object. The answer is then
 * kept, so later calls are answered inside the call, while installing another service makes the
 * next call ask again. A receiver destroyed before the answer gets no callback, and a service
 * replaced during a query has its answer delivered instead. CountingCameras counts the calls so
 * the tests can tell a kept answer from a fresh query.
 */
#include "platform/camera/CameraDevices.h"
#include "platform/core/MainThread.h"
#include "platform/core/ServiceRegistry.h"
#include "support/TestSupport.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts the queries and notes whether one ran on the main thread.
class CountingCameras : public CameraDevices {
public:
    explicit CountingCameras(bool camera)
        : camera_(camera) {}
    // Notes a main-thread call so a test can show the query ran elsewhere.
    bool hasCamera() override {
        ++asked;
        if (MainThread::isCurrent())
            askedOnMain = true;
        return camera_;
    }
    // Atomic because hasCamera() runs on the query's thread while the test reads the counters on
    // the main one.
    std::atomic<int> asked{0};
    std::atomic<bool> askedOnMain{false};

private:
    bool camera_;
};

class CameraQueryTest : public ::testing::Test {
protected:
    // Clears the service so no later test finds this test's counting instance installed.
    void TearDown() override { Services::set<CameraDevices>(nullptr); }
};

TEST_F(CameraQueryTest, AskedOnceOffTheMainThreadAndKept) {
    auto cameras = std::make_shared<CountingCameras>(true);
    Services::set<CameraDevices>(cameras);
    QObject screen;
    QList<bool> answers;
    CameraQuery::whenKnown(&screen, [&](bool has) { answers << has; });
    CameraQuery::whenKnown(&screen, [&](bool has) { answers << has; });
    EXPECT_TRUE(answers.isEmpty()) << "the tap never waits for the query";
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (QList<bool>{true, true}));
    EXPECT_EQ(cameras->asked, 1);
    EXPECT_FALSE(cameras->askedOnMain);

    // Known now: answered at once, not asked again.
    CameraQuery::whenKnown(&screen, [&](bool has) { answers << has; });
    // A known answer arrives inside the call, so the count is 3 without waiting.
    EXPECT_EQ(answers.size(), 3);
    EXPECT_EQ(cameras->asked, 1);

    // Another service in force is asked in its turn.
    auto none = std::make_shared<CountingCameras>(false);
    Services::set<CameraDevices>(none);
    CameraQuery::whenKnown(&screen, [&](bool has) { answers << has; });
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 4; }));
    EXPECT_FALSE(answers.last());
    EXPECT_EQ(none->asked, 1);
}

TEST_F(CameraQueryTest, AScreenGoneBeforeTheAnswerGetsNothing) {
    auto cameras = std::make_shared<CountingCameras>(true);
    Services::set<CameraDevices>(cameras);
    int gone = 0;
    int kept = 0;
    QObject stays;
    {
        QObject leaves;
        CameraQuery::whenKnown(&leaves, [&](bool) { ++gone; });
    }
    CameraQuery::whenKnown(&stays, [&](bool) { ++kept; });
    ASSERT_TRUE(waitUntil([&] { return kept == 1; }));
    // One more event-loop turn lets any late delivery for the destroyed receiver run before
    // asserting it never came.
    runEventLoopTurn();
    EXPECT_EQ(gone, 0);
}

TEST_F(CameraQueryTest, AServiceInstalledWhileTheQueryRunsGivesTheAnswer) {
    auto first = std::make_shared<CountingCameras>(true);
    Services::set<CameraDevices>(first);
    QObject screen;
    QList<bool> answers;
    CameraQuery::whenKnown(&screen, [&](bool has) { answers << has; });
    // Swapped while the first query is in flight; the answer must be the new service's false, not
    // the first one's true.
    Services::set<CameraDevices>(std::make_shared<CountingCameras>(false));
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    EXPECT_EQ(answers, QList<bool>{false});
}

} // namespace
