// A host that starts a flow with screens without a widget of its own (a null widget): the sheet
// shows over the application's key window, as the process's first flow, after another one, and
// started from another one's completion; after a flow over a host's widget that has gone since,
// over the application's window or another shown one; with no window at all, or none shown, the
// flow ends at once with 1006, not with the merchant's 1000. Each case runs this test program
// again as a child that plays one scene (NullWidgetScene.*) against this program's sandbox, so its
// first flow is its process's.
#include "PresenterFixture.h"
#include "support/ChildScene.h"
#include "support/PaymentMethodRows.h"

#include "SDK/presenters/SDKSheetFlow.h"
#include "settings/configuration/ConfigurationController.h"

#include <QApplication>
#include <QProcess>

namespace null_widget_test {

const char* const kSceneVariable = "TARVELLO_NULL_WIDGET_SCENE";
const char* const kNotAChild = "a scene of NullWidgetTest, played in its child process";
const QString kSavePayment = SandboxServer::apiPath("/payments/savePayment.json");
const QString kCashVoid = SandboxServer::apiPath("/payments/annulation.json");

// ---------------------------------------------------------------- the child's side

// What the parent hands over: its sandbox (base URL, CA file, API key, user id), the merchant's
// token, the call played, for refunds the operations to void (separated by commas) and, for a
// scene after a host's widget went, the window left shown.
std::optional<QStringList> handedOver() {
    return child_scene::handedOver(kSceneVariable, 8);
}

// The sheet the window shows, if any.
NavigationController* sheetOf(Window& window) {
    const QList<ViewController*> shown = window.presentedViewControllers();
    return shown.isEmpty() ? nullptr : qobject_cast<NavigationController*>(shown.first());
}

// A scene of the child: the host's calls with a null widget, as one of its process's flows.
class Scene {
public:
    explicit Scene(const QStringList& handed)
        : call_(handed.at(5))
        , operations_(handed.at(6).split(u',', Qt::SkipEmptyParts)) {
        child_scene::beginAsMerchant(handed, handed.at(4));
    }

    // Starts the call over the host's widget; with a null widget by default.
    void start(TarvelloSDK::Completion completion, QWidget* host = nullptr) {
        TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
        if (call_ == QLatin1String("charge"))
            sdk.chargeAmount(11, host, std::move(completion));
        else if (call_ == QLatin1String("refund"))
            sdk.refundOperationID(operations_.isEmpty() ? QStringLiteral("1")
                                                        : operations_.takeFirst(),
                                  host, std::move(completion));
        else
            sdk.presentSettingsFromViewControllerAllowReaderChange(host, false);
    }
    bool isSettings() const { return call_ == QLatin1String("settings"); }

    // Takes the flow started to its end over the window, as the merchant would: a charge paid in
    // cash, a void that goes on by itself, the settings closed by the application.
    void runsToItsEnd(Window& window, HostCompletions& completions) {
        if (call_ == QLatin1String("charge")) {
            PickPaymentMethodController* screen = nullptr;
            ASSERT_TRUE(waitFor([&] {
                NavigationController* sheet = sheetOf(window);
                screen =
                    sheet ? qobject_cast<PickPaymentMethodController*>(sheet->topViewController())
                          : nullptr;
                return screen && !sheet->isBeingPresented() &&
                       !screen->isDisplayingActivityIndicator() &&
                       paymentMethodRow(screen, QStringLiteral("Efectivo")) >= 0;
            }));
            EXPECT_EQ(completions.count(), 0);
            ASSERT_TRUE(tapPaymentMethod(screen, QStringLiteral("Efectivo")));
        } else if (call_ == QLatin1String("settings")) {
            ASSERT_TRUE(waitFor([&] {
                NavigationController* sheet = sheetOf(window);
                return sheet && !sheet->isBeingPresented() &&
                       qobject_cast<ConfigurationController*>(sheet->topViewController());
            }));
            window.rootViewController()->dismissViewControllerAnimated(true);
            ASSERT_TRUE(waitFor([&] { return !SDKSheetFlow::isFlowOnScreen(); }));
            settle();
            EXPECT_TRUE(window.presentedViewControllers().isEmpty());
            return;
        }
        ASSERT_TRUE(waitFor([&] { return completions.count() > 0; }));
        settle();
        ASSERT_EQ(completions.count(), 1);
        EXPECT_TRUE(completions.calls[0].success) << completions.errorCode();
        EXPECT_TRUE(window.presentedViewControllers().isEmpty());
    }

    bool waitFor(const std::function<bool()>& condition) {
        return waitOnClock(clock_.clock(), condition);
    }
    void settle() { settleClock(clock_.clock(), 10); }

private:
    QString call_;
    QStringList operations_;
    ScopedManualClock clock_;
};

// The merchant application's window is up and key, nothing logged in yet; the host calls with a
// null widget: as its process's first flow, after that one ended, and from the completion of a
// charge (itself started with a null widget) while that charge's sheet still leaves. Each time
// the sheet shows over the application's window and the flow runs to its end.
TEST(NullWidgetScene, FlowsOverTheApplicationsKeyWindow) {
    const auto handed = handedOver();
    if (!handed)
        GTEST_SKIP() << kNotAChild;
    TemporaryDefaults defaults;
    TemporaryDocuments documents;
    Scene scene(*handed);
    Window application;
    application.setRootViewController(new ViewController());
    application.makeKeyAndVisible();

    for (const char* when : {"as the process's first flow", "after one"}) {
        SCOPED_TRACE(when);
        HostCompletions flow;
        scene.start(flow.completion());
        EXPECT_EQ(flow.count(), 0);
        EXPECT_NE(sheetOf(application), nullptr);
        ASSERT_NO_FATAL_FAILURE(scene.runsToItsEnd(application, flow));
    }
    {
        SCOPED_TRACE("from a charge's completion");
        HostCompletions charge;
        HostCompletions next;
        bool started = false;
        const TarvelloSDK::Completion charged = charge.completion();
        TarvelloSDK::sharedSDK().chargeAmount(12, nullptr, [&](const QVariantMap& r, bool ok) {
            charged(r, ok);
            scene.start(next.completion());
            started = true;
        });
        PickPaymentMethodController* screen = nullptr;
        ASSERT_TRUE(scene.waitFor([&] {
            NavigationController* sheet = sheetOf(application);
            screen = sheet ? qobject_cast<PickPaymentMethodController*>(sheet->topViewController())
                           : nullptr;
            return screen && !screen->isDisplayingActivityIndicator() &&
                   paymentMethodRow(screen, QStringLiteral("Efectivo")) >= 0;
        }));
        ASSERT_TRUE(tapPaymentMethod(screen, QStringLiteral("Efectivo")));
        ASSERT_TRUE(scene.waitFor([&] { return started; }));
        ASSERT_EQ(charge.count(), 1);
        EXPECT_TRUE(charge.calls[0].success);
        EXPECT_EQ(next.count(), 0);
        ASSERT_NO_FATAL_FAILURE(scene.runsToItsEnd(application, next));
    }
    EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
}

// No window at all, nothing logged in: each call with a null widget ends before it returns with
// 1006, shows nothing and sends nothing (the settings open nothing and report nothing); a call
// from such a completion ends the same way, and none holds off the next.
TEST(NullWidgetScene, NoWindowAtAll) {
    const auto handed = handedOver();
    if (!handed)
        GTEST_SKIP() << kNotAChild;
    TemporaryDefaults defaults;
    TemporaryDocuments documents;
    child_scene::beginAsMerchant(*handed, handed->at(4));
    ASSERT_EQ(Window::keyWindow(), nullptr);
    TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
    HostCompletions charge;
    HostCompletions refund;
    HostCompletions fromCompletion;
    sdk.presentSettingsFromViewControllerAllowReaderChange(nullptr, true);
    EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
    sdk.chargeAmount(11, nullptr, charge.completion());
    const TarvelloSDK::Completion refunded = refund.completion();
    sdk.refundOperationID("4321", nullptr, [&](const QVariantMap& result, bool success) {
        refunded(result, success);
        sdk.chargeAmount(12, nullptr, fromCompletion.completion());
    });
    for (HostCompletions* ended : {&charge, &refund, &fromCompletion}) {
        ASSERT_EQ(ended->count(), 1);
        EXPECT_FALSE(ended->calls[0].success);
        EXPECT_EQ(ended->errorCode(), 1006);
        EXPECT_EQ(ended->errorText(), "No window to show the screens on");
    }
    EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
    runEventLoopTurn();
    for (QWidget* shown : QApplication::topLevelWidgets())
        EXPECT_FALSE(shown->isVisible()) << shown->metaObject()->className();
}

// A flow over a host's widget ran to its end and the widget went; the host then calls with a null
// widget while what the scene was handed is left shown: the merchant application's window, another
// top-level window of the process (never used by a flow), or none (a window of its own and a
// top-level widget, both hidden). The sheet shows over the window left shown and the flow runs to
// its end; with none shown a charge or a refund ends before it returns with 1006, and the
// settings open nothing.
TEST(NullWidgetScene, AfterTheHostsWidgetWent) {
    const auto handed = handedOver();
    if (!handed)
        GTEST_SKIP() << kNotAChild;
    TemporaryDefaults defaults;
    TemporaryDocuments documents;
    Scene scene(*handed);
    const QString shown = handed->at(7);
    Window application;
    application.setRootViewController(new ViewController());
    QWidget other;
    other.resize(320, 480);
    if (shown == QLatin1String("application"))
        application.makeKeyAndVisible();
    else if (shown == QLatin1String("other"))
        other.show();

    {
        SCOPED_TRACE("over the host's widget");
        auto* host = new QWidget();
        host->resize(320, 480);
        host->show();
        HostCompletions flow;
        scene.start(flow.completion(), host);
        Window* window = Window::forWidget(host);
        EXPECT_NE(sheetOf(*window), nullptr);
        ASSERT_NO_FATAL_FAILURE(scene.runsToItsEnd(*window, flow));
        delete host;
        scene.settle();
    }
    HostCompletions flow;
    scene.start(flow.completion());
    if (shown == QLatin1String("none")) {
        if (!scene.isSettings()) {
            ASSERT_EQ(flow.count(), 1);
            EXPECT_FALSE(flow.calls[0].success);
            EXPECT_EQ(flow.errorCode(), 1006);
            EXPECT_EQ(flow.errorText(), "No window to show the screens on");
        }
        EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
        runEventLoopTurn();
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(top->isVisible()) << top->metaObject()->className();
        return;
    }
    Window* window =
        shown == QLatin1String("application") ? &application : Window::forWidget(&other);
    EXPECT_EQ(flow.count(), 0);
    EXPECT_NE(sheetOf(*window), nullptr);
    ASSERT_NO_FATAL_FAILURE(scene.runsToItsEnd(*window, flow));
    EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
}

// ---------------------------------------------------------------- the parent's side

class NullWidgetTest : public ::testing::Test {
protected:
    // Plays the scene for the call in a child process; whether its scene passed.
    void play(const QString& scene, const QString& call, const QStringList& operations = {},
              const QString& shown = {}) {
        const QString token = sandbox.merchantToken();
        const SandboxUser* merchant = sandbox.state().userForToken(token);
        ASSERT_NE(merchant, nullptr);
        QProcess child;
        ASSERT_TRUE(child_scene::start(
            child,
            child_scene::environmentFor(kSceneVariable,
                                        {sandbox.baseUrl(), sandbox.caFile(), sandbox.apiKey(),
                                         QString::number(merchant->userId), token, call,
                                         operations.join(u','), shown}),
            QStringLiteral("NullWidgetScene.") + scene));
        // Generous: it only tells an end from a hang.
        const bool ended = child_scene::waitForEnd(child, 120000);
        const QString output = QString::fromUtf8(child.readAll());
        const std::string tail = output.right(8000).toStdString();
        EXPECT_TRUE(ended) << "the child still ran:\n" << tail;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << tail;
        EXPECT_EQ(child.exitCode(), 0) << tail;
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << tail;
    }

    // A cash sale of the merchant's open batch: a refund of it is a void without card reading.
    QString openCashSale() {
        const QString id = sandbox.addApprovedCardSale();
        if (SandboxSale* sale = sandbox.state().sale(id.toLongLong()))
            sale->paymentMethod = QStringLiteral("cash");
        return id;
    }

    SandboxFixture sandbox;
};

// Over the application's key window; after a flow over a host's widget that has gone since, over
// the window left shown, or, with none shown, ended with 1006 before anything more is sent.
TEST_F(NullWidgetTest, AFlowWithoutAWidgetShowsOverTheKeyOrAShownWindow) {
    const QString keyWindow = QStringLiteral("FlowsOverTheApplicationsKeyWindow");
    const QString hostGone = QStringLiteral("AfterTheHostsWidgetWent");
    const struct {
        const QString& scene;
        const char* call;
        const char* shown; // after the host's widget went
        int charges;       // cash charges registered, those of the flows it starts from included
        int voids;
    } cases[] = {
        {keyWindow, "charge", "", 4, 0},           {keyWindow, "refund", "", 1, 3},
        {keyWindow, "settings", "", 1, 0},         {hostGone, "charge", "application", 2, 0},
        {hostGone, "refund", "application", 0, 2}, {hostGone, "settings", "application", 0, 0},
        {hostGone, "charge", "other", 2, 0},       {hostGone, "refund", "other", 0, 2},
        {hostGone, "settings", "other", 0, 0},     {hostGone, "charge", "none", 1, 0},
        {hostGone, "refund", "none", 0, 1},        {hostGone, "settings", "none", 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.scene.toStdString() + ": " + row.call + ", shown: " + row.shown);
        sandbox->clearRequests();
        QStringList operations;
        if (QLatin1String(row.call) == QLatin1String("refund"))
            operations = {openCashSale(), openCashSale(), openCashSale()};
        play(row.scene, QString::fromLatin1(row.call), operations, QString::fromLatin1(row.shown));
        EXPECT_EQ(sandbox->requestsTo(kSavePayment).size(), row.charges);
        EXPECT_EQ(sandbox->requestsTo(kCashVoid).size(), row.voids);
    }
}

TEST_F(NullWidgetTest, WithNoWindowAtAllTheFlowEndsAtOnceWith1006) {
    sandbox->clearRequests();
    play(QStringLiteral("NoWindowAtAll"), QStringLiteral("none"));
    // Neither a session check nor a look-up went out.
    EXPECT_TRUE(sandbox->requests().isEmpty());
}

} // namespace null_widget_test
