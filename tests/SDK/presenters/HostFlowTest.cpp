// The host's view of the flows with screens, through the SDK's own payment-method screen and the
// sandbox: one flow at a time, a logout under a flow, and the host's widget going under one.
#include "PresenterFixture.h"
#include "support/Printers.h"

#include "model/values/Amount.h"
#include "model/values/Currency.h"
#include "payment/flow/PaymentFlowScreens.h"
#include "payment/flow/PaymentMethodCell.h"
#include "payment/flow/PickPaymentMethodController.h"

#include <QApplication>
#include <QLabel>
#include <list>

namespace host_flow_test {

const QString kSavePayment = SandboxServer::apiPath("/payments/savePayment.json");
const QString kLookup = SandboxServer::apiPath("/operations/getOperationInfo.json");

class HostFlowTest : public PresenterFixture {
protected:
    void SetUp() override {
        PresenterFixture::SetUp();
        resetSession({.currency = true});
        Device::current().setIdiom(Device::Idiom::Phone);
        // The SDK's own payment-method screen instead of the stand-in.
        PaymentFlowScreens::registerScreens();
    }

    // Charges the amount from the widget and waits for the method list.
    PickPaymentMethodController* charge(double amount, QWidget* from,
                                        TarvelloSDK::Completion completion) {
        TarvelloSDK::sharedSDK().chargeAmount(amount, from, std::move(completion));
        PickPaymentMethodController* screen = nullptr;
        waitFor([&] {
            screen = pickScreen(Window::forWidget(from));
            return screen && !screen->isDisplayingActivityIndicator() &&
                   rowOf(screen, "Efectivo") >= 0;
        });
        settle();
        return screen;
    }

    static PickPaymentMethodController* pickScreen(Window* in) {
        const auto stack = in ? in->presentedViewControllers() : QList<ViewController*>();
        auto* nav = stack.isEmpty() ? nullptr : qobject_cast<NavigationController*>(stack.first());
        return nav ? qobject_cast<PickPaymentMethodController*>(nav->topViewController()) : nullptr;
    }
    static int rowOf(PickPaymentMethodController* screen, const char* title) {
        auto* table = screen->outlet<TableView>("paymentMethodsTable");
        for (int row = 0; table && row < table->numberOfRowsInSection(0); ++row)
            if (auto* cell =
                    qobject_cast<PaymentMethodCell*>(table->cellForRowAtIndexPath({0, row})))
                if (cell->creditCardTitle()->text() == QString::fromUtf8(title))
                    return row;
        return -1;
    }
    static void tap(PickPaymentMethodController* screen, const char* title) {
        screen->outlet<TableView>("paymentMethodsTable")
            ->tapRowAtIndexPath({0, rowOf(screen, title)});
    }
    // The completions of a test's other calls, kept until the fixture goes: a sheet one of them
    // opens by mistake may report on closing.
    HostCompletions& another() { return others_.emplace_back(); }

    // The total the payment-method screen shows.
    static QString shownTotal(PickPaymentMethodController* screen) {
        auto* total = screen->outlet<QLabel>("total");
        return total ? total->text() : QString();
    }

private:
    std::list<HostCompletions> others_;
};

// A call the host makes while a flow runs, with what it must get at once.
struct SecondCall {
    const char* name;
    std::function<void(QWidget*, TarvelloSDK::Completion)> call;
    qint64 code; // 0: nothing reported (the settings have no completion)
};

QList<SecondCall> secondCalls() {
    TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
    return {
        {"a charge", [&sdk](QWidget* w, auto c) { sdk.chargeAmount(22, w, c); }, 1005},
        {"a charge in a currency the merchant lacks",
         [&sdk](QWidget* w, auto c) { sdk.chargeAmountCurrency(22, QString("999"), w, c); }, 1005},
        {"a refund", [&sdk](QWidget* w, auto c) { sdk.refundOperationID("4321", w, c); }, 1005},
        {"the settings",
         [&sdk](QWidget* w, auto) {
             sdk.presentSettingsFromViewControllerAllowPictureChangeAllowReaderChange(w, true,
                                                                                      true);
         },
         0},
        // The arguments are checked first, as when nothing runs.
        {"a charge of nothing", [&sdk](QWidget* w, auto c) { sdk.chargeAmount(0.004, w, c); },
         1100},
        {"a charge with a bad BIN",
         [&sdk](QWidget* w, auto c) {
             sdk.chargeAmountReferenceDescriptionAcceptedBinsCommerceNumberInstallments(
                 22, std::nullopt, std::nullopt, QStringList{"1234"}, std::nullopt, std::nullopt, w,
                 c);
         },
         1102},
        {"a refund of no operation",
         [&sdk](QWidget* w, auto c) { sdk.refundOperationID("12a", w, c); }, 1202},
    };
}

TEST_F(HostFlowTest, WhileAChargeShowsAnotherFlowFailsAtOnceAndTheChargeGoesOn) {
    logIn();
    AccountSettings::instance().setCurrencies(
        {QVariantMap{{"code", 32}, {"symbol", "$"}, {"es", "Peso"}, {"en", "Peso"}}});
    HostCompletions& first = another();
    first.window = window;
    PickPaymentMethodController* screen = charge(11, &host, first.completion());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(shownTotal(screen), "$ 11.00");
    const QString currency = Currency::instance()->code();

    for (const SecondCall& second : secondCalls()) {
        SCOPED_TRACE(second.name);
        HostCompletions& later = another();
        second.call(&host, later.completion());
        // Answered before the call returned, with nothing shown or asked for.
        ASSERT_EQ(later.count(), second.code ? 1 : 0);
        if (second.code) {
            EXPECT_EQ(later.errorCode(), second.code);
        }
        settle();
        EXPECT_EQ(later.count(), second.code ? 1 : 0);
        EXPECT_EQ(window->presentedViewControllers().size(), 1);
        EXPECT_EQ(pickScreen(window), screen);
    }
    HostCompletions& busy = another();
    TarvelloSDK::sharedSDK().chargeAmount(22, &host, busy.completion());
    EXPECT_EQ(busy.errorText(), "Another operation is in progress");

    // The first charge is as it was: its amount, its currency, nothing sent for the others.
    EXPECT_EQ(shownTotal(screen), "$ 11.00");
    EXPECT_DOUBLE_EQ(Sale::sharedSale().total()->doubleValue(), 11);
    EXPECT_EQ(Currency::instance()->code(), currency);
    EXPECT_TRUE(sandbox->requestsTo(kLookup).isEmpty());
    EXPECT_EQ(first.count(), 0);
    tap(screen, "Efectivo");
    ASSERT_TRUE(waitFor([&] { return first.count() > 0; }));
    settle();
    ASSERT_EQ(first.count(), 1);
    EXPECT_TRUE(first.calls[0].success);
    EXPECT_TRUE(first.calls[0].sheetGone);
    EXPECT_DOUBLE_EQ(first.calls[0].result.value("amount").toDouble(), 11);
    ASSERT_EQ(sandbox->requestsTo(kSavePayment).size(), 1);
    EXPECT_EQ(sandbox->requestsTo(kSavePayment).first().field("totalAmount"), "11.00");

    // Once it has ended, the next flow starts.
    HostCompletions& next = another();
    TarvelloSDK::sharedSDK().chargeAmount(22, &host, next.completion());
    EXPECT_EQ(next.count(), 0);
    EXPECT_EQ(window->presentedViewControllers().size(), 1);
    window->rootViewController()->dismissViewControllerAnimated(false);
    settle();
    EXPECT_EQ(next.errorCode(), 1000);
}

TEST_F(HostFlowTest, EveryFlowWithScreensHoldsOffTheOthersUntilItEnds) {
    const struct {
        const char* name;
        std::function<void()> start;
    } firsts[] = {
        {"a charge checking the session",
         [this] {
             holdSessionChecks();
             TarvelloSDK::sharedSDK().chargeAmount(11, &host, completions.completion());
         }},
        {"a refund looking its operation up",
         [this] {
             logIn();
             TarvelloSDK::sharedSDK().refundOperationID("4321", &host, completions.completion());
         }},
        {"the settings",
         [this] {
             logIn();
             TarvelloSDK::sharedSDK().presentSettingsFromViewControllerAllowReaderChange(&host,
                                                                                         false);
         }},
    };
    for (const auto& f : firsts) {
        SCOPED_TRACE(f.name);
        completions.calls.clear();
        f.start();
        ASSERT_NE(sheet(), nullptr);
        HostCompletions& second = another();
        TarvelloSDK::sharedSDK().chargeAmount(22, &host, second.completion());
        ASSERT_EQ(second.count(), 1);
        EXPECT_EQ(second.errorCode(), 1005);
        EXPECT_EQ(window->presentedViewControllers().size(), 1);
        // The sheet closes; from the first flow's end on, a charge starts.
        window->rootViewController()->dismissViewControllerAnimated(true);
        settle();
        EXPECT_EQ(sheet(), nullptr);
        SessionCheck::setStarter(nullptr);
        logIn();
        HostCompletions& third = another();
        TarvelloSDK::sharedSDK().chargeAmount(22, &host, third.completion());
        EXPECT_EQ(third.count(), 0);
        ASSERT_NE(sheet(), nullptr);
        window->rootViewController()->dismissViewControllerAnimated(false);
        settle();
        EXPECT_EQ(third.errorCode(), 1000);
        resetSession();
    }
}

TEST_F(HostFlowTest, LogoutEndsTheFlowOnScreenAsAnExpiredSessionDoes) {
    const struct {
        const char* name;
        std::function<void()> start;
        bool reports; // the settings report nothing
    } flows[] = {
        {"a charge on its payment-method screen",
         [this] {
             logIn();
             ASSERT_NE(charge(11, &host, completions.completion()), nullptr);
         },
         true},
        {"a charge checking the session",
         [this] {
             holdSessionChecks();
             TarvelloSDK::sharedSDK().chargeAmount(11, &host, completions.completion());
         },
         true},
        {"a refund looking its operation up",
         [this] {
             logIn();
             TarvelloSDK::sharedSDK().refundOperationID("4321", &host, completions.completion());
         },
         true},
        {"the settings",
         [this] {
             logIn();
             TarvelloSDK::sharedSDK().presentSettingsFromViewControllerAllowReaderChange(&host,
                                                                                         false);
         },
         false},
    };
    for (const auto& f : flows) {
        SCOPED_TRACE(f.name);
        completions.calls.clear();
        sandbox->clearRequests();
        f.start();
        ASSERT_NE(sheet(), nullptr);
        TarvelloSDK::sharedSDK().logout();
        EXPECT_FALSE(User::instance().isLoggedIn());
        // A session check under way no longer answers the flow: no first screen in its place.
        if (pendingCheck) {
            EXPECT_EQ(pendingCheck->delegate(), nullptr);
        }
        pendingCheck = nullptr;
        settle();
        EXPECT_EQ(sheet(), nullptr);
        if (f.reports) {
            ASSERT_EQ(completions.count(), 1);
            EXPECT_FALSE(completions.calls[0].success);
            EXPECT_EQ(completions.errorCode(), 1003);
            EXPECT_EQ(completions.errorText(), "Invalid User Token");
            EXPECT_TRUE(completions.calls[0].sheetGone);
        } else {
            EXPECT_EQ(completions.count(), 0);
        }
        EXPECT_TRUE(sandbox->requestsTo(kSavePayment).isEmpty());
        SessionCheck::setStarter(nullptr);
    }
}

// The host deletes the widget the sheet was shown from while the cash sale is being registered:
// the sheet stays on its own until the flow ends, and the host hears of the registered sale.
TEST_F(HostFlowTest, TheHostsWidgetGoingDuringTheRegistrationStillReportsTheSale) {
    logIn();
    auto* ownHost = new QWidget();
    ownHost->resize(375, 667);
    ownHost->show();
    QPointer<Window> ownWindow = Window::forWidget(ownHost);
    HostCompletions& host2 = another();
    PickPaymentMethodController* screen = charge(30, ownHost, host2.completion());
    ASSERT_NE(screen, nullptr);
    QPointer<ViewController> shownSheet = ownWindow->presentedViewControllers().first();
    QPointer<QWidget> container = ownWindow->presentationContainer(shownSheet);

    // The moment the back end has the sale, before it answers.
    QPointer<QWidget> hostWidget = ownHost;
    QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, ownHost,
                     [&](const SandboxRequest& request) {
                         if (request.path == kSavePayment)
                             delete hostWidget.data();
                     });
    tap(screen, "Efectivo");
    ASSERT_TRUE(waitFor([&] { return hostWidget.isNull(); }));
    EXPECT_TRUE(host2.calls.isEmpty());
    // The flow goes on, its sheet shown on its own.
    EXPECT_TRUE(container && container->isVisible() && container->isWindow());

    EXPECT_TRUE(waitFor([&] { return !host2.calls.isEmpty(); }));
    settle();
    ASSERT_EQ(host2.count(), 1);
    EXPECT_TRUE(host2.calls[0].success);
    ASSERT_FALSE(sandbox.state().sales().isEmpty());
    const SandboxSale& sale = sandbox.state().sales().last();
    EXPECT_EQ(host2.calls[0].result.value("operationId").toLongLong(), sale.id);
    EXPECT_DOUBLE_EQ(host2.calls[0].result.value("amount").toDouble(), 30);
    // Then the sheet and what held it go.
    EXPECT_TRUE(shownSheet.isNull());
    EXPECT_TRUE(container.isNull());
    EXPECT_TRUE(ownWindow.isNull());
}

} // namespace host_flow_test
