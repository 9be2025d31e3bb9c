#pragma once

#include "SDK/facade/TarvelloSDKHandOver.h"
#include "SDK/presenters/PaymentSDK.h"
#include "SDK/presenters/SDKConfigurationPresenter.h"
#include "SDK/presenters/SDKRefundPresenter.h"
#include "SDK/presenters/SDKViewControllerPresenter.h"
#include "model/Sale.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "support/ClockTestSupport.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QElapsedTimer>
#include <QPointer>
#include <gtest/gtest.h>

// A screen the flows open; it keeps what it was handed.
class StandInScreen : public ViewController, public SaleReceiver {
public:
    explicit StandInScreen(QString name)
        : name_(std::move(name)) {
        setObjectName(name_);
    }
    // Holds the shared sale, so a test can check what a flow handed to this screen even after the
    // flow has let go of it.
    void setSale(std::shared_ptr<Sale> sale) override { sale_ = std::move(sale); }
    std::shared_ptr<Sale> sale() const { return sale_; }
    QString name() const { return name_; }

private:
    QString name_;
    std::shared_ptr<Sale> sale_;
};

// Every call of the host's completion.
struct HostCompletions {
    struct Call {
        QVariantMap result;
        bool success = false;
        // Measured when the completion runs: true when no window is set or nothing is presented on
        // it.
        bool sheetGone = false;
    };
    QList<Call> calls;
    Window* window = nullptr;

    // The lambda keeps a raw this, so this object must outlive every call the SDK makes to the
    // returned completion.
    TarvelloSDK::Completion completion() {
        return [this](const QVariantMap& result, bool success) {
            calls.append(
                {result, success, !window || window->presentedViewControllers().isEmpty()});
        };
    }
    int count() const { return int(calls.size()); }
    // QList::value gives a default Call for an index out of range, so reading past the last call
    // yields a default TarvelloError instead of failing.
    qint64 errorCode(int i = 0) const {
        return calls.value(i).result.value("error").value<TarvelloError>().code;
    }
    QString errorText(int i = 0) const {
        return calls.value(i).result.value("error").value<TarvelloError>().description;
    }
};

// Keeps a weak view of each presenter the facade hands over, then starts it as usual.
class WatchingHandOver : public TarvelloSDKHandOver {
public:
    // Each points at a weak_ptr owned by the fixture, and null means that kind of presenter is not
    // recorded. Being weak, they let tests check expired() once the flow releases its presenter.
    std::weak_ptr<PaymentSDK>* payment = nullptr;
    std::weak_ptr<SDKRefundPresenter>* refund = nullptr;
    std::weak_ptr<SDKConfigurationPresenter>* settings = nullptr;
    void startPayment(const std::shared_ptr<PaymentSDK>& p, QWidget* host) override {
        if (payment)
            *payment = p;
        TarvelloSDKHandOver::startPayment(p, host);
    }
    void startRefund(const std::shared_ptr<SDKRefundPresenter>& p, QWidget* host) override {
        if (refund)
            *refund = p;
        TarvelloSDKHandOver::startRefund(p, host);
    }
    void startSettings(const std::shared_ptr<SDKConfigurationPresenter>& p,
                       QWidget* host) override {
        if (settings)
            *settings = p;
        TarvelloSDKHandOver::startSettings(p, host);
    }
};

// The host application: a window, the facade started against the sandbox, stand-in screens
// for the flows, and a manual clock for the sheet's animations.
class PresenterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        startOnSandbox(sandbox);
        resetSession();
        host.resize(375, 667);
        host.show();
        window = Window::forWidget(&host);
        completions.window = window;
        // screens() returns a temporary list, so the factory copies identifier by value.
        for (const auto& [storyboard, identifier] : screens())
            Storyboard::registerViewController(
                storyboard, identifier, [identifier] { return new StandInScreen(identifier); });
        // The hand-over writes into the fixture's own weak_ptrs; TearDown uninstalls it before
        // those members are destroyed.
        auto handOver = std::make_unique<WatchingHandOver>();
        handOver->payment = &payment;
        handOver->refund = &refund;
        handOver->settings = &settings;
        TarvelloSDKHandOver::install(std::move(handOver));
        runEventLoopTurn();
    }

    void TearDown() override {
        TarvelloSDKHandOver::install(nullptr);
        SessionCheck::setStarter(nullptr);
        for (const auto& [storyboard, identifier] : screens())
            Storyboard::removeViewController(storyboard, identifier);
        // Dismisses from the root until the window presents nothing, so a sheet left open by one
        // test does not carry into the next.
        while (!window->presentedViewControllers().isEmpty())
            window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
        resetSession();
        leaveSandboxBackEnd();
    }

    static QList<std::pair<QString, QString>> screens() {
        return {{"Payment", "PickPaymentMethod"},
                {"Payment", "Device"},
                {"History", "Refund"},
                {"Configuration", "ConfigurationMain"}};
    }

    void logIn() {
        User::instance().setIsLoggedIn(true);
        SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
        // Falls back to user id 7 when the sandbox has no user for the merchant token.
        User::instance().setUserId(merchant ? QString::number(merchant->userId) : QString("7"));
        User::instance().setToken(sandbox.merchantToken());
    }

    // Session checks wait for the test to answer them, as the back end would.
    LoginHelper** holdSessionChecks() {
        // The starter parks the helper instead of running the check, and pendingCheck stays null
        // until the SDK starts one.
        SessionCheck::setStarter([this](LoginHelper* helper) { pendingCheck = helper; });
        return &pendingCheck;
    }

    // Runs the event loop and the clock until the condition holds (or about ten seconds pass).
    bool waitFor(const std::function<bool()>& condition) {
        return waitOnClock(clock.clock(), condition);
    }

    // Lets every animation and deferred deletion finish.
    void settle() { settleClock(clock.clock(), 10); }

    ViewController* sheet() const {
        const auto stack = window->presentedViewControllers();
        return stack.isEmpty() ? nullptr : stack.first();
    }
    StandInScreen* shownScreen() const {
        auto* nav = qobject_cast<NavigationController*>(sheet());
        return nav ? dynamic_cast<StandInScreen*>(nav->topViewController()) : nullptr;
    }

    // Declared first, so it is constructed before and destroyed after every other member.
    ScopedManualClock clock;
    TemporaryDefaults defaults;
    SandboxFixture sandbox;
    QWidget host;
    Window* window = nullptr;
    HostCompletions completions;
    LoginHelper* pendingCheck = nullptr;
    std::weak_ptr<PaymentSDK> payment;
    std::weak_ptr<SDKRefundPresenter> refund;
    std::weak_ptr<SDKConfigurationPresenter> settings;
};
