#include "AppCommand.h"
#include "DemoOptions.h"
#include "WatchedClock.h"

#include "onboarding/LogoutController.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/ui/Services.h"
#include "support/SandboxBackEnd.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// The real clock, watched as the walk watches it, with the logout screen's stand cut to nothing:
// the logout runs the moment the screen has come in, before the walk can see it settle, as on a
// machine too busy to look at it within its second.
class NoLogoutStand : public WatchedClock {
public:
    using WatchedClock::WatchedClock;
    Handle callAfter(int delayMs, QObject* context, std::function<void()> work) override {
        auto* logout = qobject_cast<LogoutController*>(context);
        if (!logout || delayMs != LogoutController::kLogoutDelayMs)
            return WatchedClock::callAfter(delayMs, context, std::move(work));
        ++cut;
        auto handle = std::make_shared<Handle>(0);
        *handle = repeatEvery(1, context, [this, logout, work = std::move(work), handle] {
            if (logout->isBeingPresented() || !logout->isVisible())
                return;
            cancel(*handle);
            work();
        });
        return *handle;
    }
    int cut = 0;
};

} // namespace

// `app --pad` walks on past the logout screen that is gone before it settled: the login screen
// that follows, without a stored session, shows it stood.
TEST(AppWalk, PassesALogoutScreenGoneBeforeItSettled) {
    TemporaryDocuments documents;
    SandboxFixture sandbox;
    ASSERT_TRUE(startOnSandbox(sandbox));
    Clock::current();
    const std::shared_ptr<Clock> realClock = Services::get<Clock>();
    auto clock = std::make_shared<NoLogoutStand>(realClock);
    Services::set<Clock>(clock);
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    const DemoOptions options =
        DemoOptions::parse({"tarvello-demo", "--api-key", sandbox.apiKey(), "--screenshots",
                            pictures.path(), "app", "--pad"});
    ASSERT_TRUE(options.error.isEmpty()) << options.error.toStdString();

    std::optional<QVariantMap> result;
    bool walked = false;
    QString error;
    ASSERT_TRUE(runAppCommand(
        options,
        [&](const QVariantMap& answer, bool success) {
            result = answer;
            walked = success;
        },
        &error))
        << error.toStdString();
    // The walk ends by itself: done, or stuck at a step it gave up on.
    const bool ended = waitUntil([&] { return result.has_value(); }, 600000);
    Services::set<Clock>(realClock);
    Device::current().setIdiom(Device::Idiom::Phone);
    resetSession();
    leaveSandboxBackEnd();
    ASSERT_TRUE(ended);

    EXPECT_EQ(clock->cut, 1);
    EXPECT_TRUE(walked) << "stopped at " << result->value("stoppedAt").toString().toStdString();
    const QStringList screens = result->value("screens").toStringList();
    const qsizetype logout = screens.indexOf("logout");
    ASSERT_GE(logout, 0) << screens.join(", ").toStdString();
    EXPECT_EQ(screens.value(logout + 1), "login");
    EXPECT_EQ(screens.last(), "main view");
}
