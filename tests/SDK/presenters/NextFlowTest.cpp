// The host starts its next flow from inside the completion of the last one: whatever ended the
// last one, the next shows and runs as one started later would.
#include "PresenterFixture.h"
#include "support/PaymentMethodRows.h"
#include "support/WindowClose.h"

#include "payment/PaymentScreens.h"
#include "payment/flow/PaymentFlowScreens.h"
#include "payment/flow/PickPaymentMethodController.h"
#include "payment/flow/RefundController.h"

#include <QApplication>
#include <list>

namespace next_flow_test {

const QString kLookup = SandboxServer::apiPath("/operations/getOperationInfo.json");
const QString kCashVoid = SandboxServer::apiPath("/payments/annulation.json");
const QString kReceipt = SandboxServer::apiPath("/invoices/sendInvoice.json");

// The operation the refund presenter looks up: of a closed batch (refunded) or of the open one
// (voided whole), paid in cash or by card.
QVariantMap operation(bool closedBatch, const QString& method) {
    return {{"success", "OK"},
            {"isClose", closedBatch},
            {"canceled", false},
            {"canAnnulate", !closedBatch},
            {"canRefund", true},
            {"operationId", 4321},
            {"saleId", "4321"},
            {"payment", QVariantMap{{"method", method}}},
            {"totalAmount", 100.0},
            {"currency", "32"},
            {"email", "buyer@example.com"}};
}

class NextFlowTest : public PresenterFixture {
protected:
    void SetUp() override {
        PresenterFixture::SetUp();
        Device::current().setIdiom(Device::Idiom::Phone);
        // The SDK's own payment-method screen instead of the stand-in.
        Storyboard::removeViewController(PaymentScreens::pickPaymentMethod.storyboard,
                                         PaymentScreens::pickPaymentMethod.identifier);
        PaymentFlowScreens::registerScreens();
    }

    PickPaymentMethodController* pickScreen() const {
        auto* nav = qobject_cast<NavigationController*>(sheet());
        return nav ? qobject_cast<PickPaymentMethodController*>(nav->topViewController()) : nullptr;
    }
    // The payment-method screen of the flow on screen, its methods listed.
    PickPaymentMethodController* methodsShown() {
        PickPaymentMethodController* screen = nullptr;
        waitFor([&] {
            screen = pickScreen();
            return screen && !sheet()->isBeingDismissed() &&
                   !screen->isDisplayingActivityIndicator() &&
                   paymentMethodRow(screen, "Efectivo") >= 0;
        });
        return screen && paymentMethodRow(screen, "Efectivo") >= 0 ? screen : nullptr;
    }
    // The flow ends, once, with success.
    void endsOnceWithSuccess(HostCompletions& next) {
        ASSERT_TRUE(waitFor([&] { return next.count() > 0; }));
        settle();
        ASSERT_EQ(next.count(), 1);
        EXPECT_TRUE(next.calls[0].success);
    }
    HostCompletions& another() {
        HostCompletions& added = kept_.emplace_back();
        added.window = window;
        return added;
    }

private:
    std::list<HostCompletions> kept_;
};

// How the first flow, a charge of 10 on its payment-method screen, ends.
struct Ending {
    const char* name;
    std::function<void()> end;
    bool success;
    qint64 code; // when not a success
    // The charge ends while its session check runs, before its first screen.
    bool whileChecking = false;
};

// The next flow, started inside the first one's completion.
struct Next {
    const char* name;
    std::function<void(QWidget* host, TarvelloSDK::Completion completion)> start;
    // What shows once it runs (and the flow goes on to its end from there, as a person takes it).
    std::function<void(HostCompletions& next)> runs;
};

TEST_F(NextFlowTest, AFlowStartedInsideACompletionRunsAsOneStartedLater) {
    TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
    const Ending endings[] = {
        {"paid in cash", [this] { ASSERT_TRUE(tapPaymentMethod(pickScreen(), "Efectivo")); }, true,
         0},
        {"closed by the window's close button",
         [this] {
             closeByWindowSystem(window->presentationContainer(sheet()), WindowClose::CloseButton);
         },
         false, 1000},
        {"closed by Escape",
         [this] {
             closeByWindowSystem(window->presentationContainer(sheet()), WindowClose::Escape);
         },
         false, 1000},
        {"the host's logout", [] { TarvelloSDK::sharedSDK().logout(); }, false, 1003},
        {"an expired session, found by a request without screens",
         [this] {
             sandbox->scriptOnce("POST", SandboxServer::apiPath("/batch/getPaymentMethods.json"),
                                 SandboxReply::unauthorized("Sesión vencida"));
             TarvelloSDK::sharedSDK().retrieveBatchInformation(another().completion());
         },
         false, 1003},
        {"a session check the back end refuses",
         [this] {
             SessionCheck::setStarter(nullptr);
             ASSERT_NE(pendingCheck, nullptr);
             pendingCheck->delegate()->loginHelperShouldDisplayLoginUI(pendingCheck);
             pendingCheck = nullptr;
         },
         false, 1003, true},
        {"the sheet closed by the host",
         [this] { window->rootViewController()->dismissViewControllerAnimated(true); }, false,
         1000},
    };
    const Next nexts[] = {
        {"a charge",
         [&sdk](QWidget* host, auto completion) { sdk.chargeAmount(12, host, completion); },
         [this](HostCompletions& next) {
             PickPaymentMethodController* screen = methodsShown();
             ASSERT_NE(screen, nullptr);
             // The keys go to the new sheet, not to the host's window under it.
             EXPECT_EQ(QApplication::activeWindow(), window->presentationContainer(sheet()));
             ASSERT_TRUE(tapPaymentMethod(screen, "Efectivo"));
             ASSERT_NO_FATAL_FAILURE(endsOnceWithSuccess(next));
             EXPECT_DOUBLE_EQ(next.calls[0].result.value("amount").toDouble(), 12);
         }},
        {"a refund",
         [&sdk](QWidget* host, auto completion) {
             sdk.refundOperationIDEnablePartialAmount("4321", true, host, completion);
         },
         [this](HostCompletions& next) {
             // The refund-amount screen asks for the amount.
             ASSERT_TRUE(waitFor([&] {
                 auto* nav = qobject_cast<NavigationController*>(sheet());
                 return nav && qobject_cast<RefundController*>(nav->topViewController());
             }));
             EXPECT_EQ(next.count(), 0);
             window->rootViewController()->dismissViewControllerAnimated(true);
             settle();
             EXPECT_EQ(next.errorCode(), 1000);
         }},
        {"a void",
         [&sdk](QWidget* host, auto completion) {
             sdk.refundOperationID("4321", host, completion);
         },
         [this](HostCompletions& next) {
             ASSERT_NO_FATAL_FAILURE(endsOnceWithSuccess(next));
             EXPECT_EQ(sandbox->requestsTo(kCashVoid).size(), 1);
         }},
        {"the settings",
         [&sdk](QWidget* host, auto) {
             sdk.presentSettingsFromViewControllerAllowReaderChange(host, false);
         },
         [this](HostCompletions&) {
             ASSERT_TRUE(waitFor([&] { return shownScreen() != nullptr; }));
             EXPECT_EQ(shownScreen()->name(), "ConfigurationMain");
             window->rootViewController()->dismissViewControllerAnimated(true);
             settle();
         }},
        {"a receipt sent",
         [&sdk](QWidget*, auto completion) {
             sdk.sendReceiptForOperationID("4321", "buyer@example.com", completion);
         },
         [this](HostCompletions& next) {
             ASSERT_NO_FATAL_FAILURE(endsOnceWithSuccess(next));
             EXPECT_EQ(sandbox->requestsTo(kReceipt).size(), 1);
         }},
    };
    for (const Ending& ending : endings) {
        for (const Next& following : nexts) {
            SCOPED_TRACE(std::string(ending.name) + ", then " + following.name);
            if (ending.whileChecking) {
                User::instance().setIsLoggedIn(false);
                holdSessionChecks();
            } else if (!User::instance().isLoggedIn()) {
                logIn();
            }
            sandbox->clearRequests();
            sandbox->clearScripts();
            // A void looks up an operation of the open batch paid in cash; a refund one of a
            // closed batch paid by card.
            const bool refund = std::string(following.name) == "a refund";
            sandbox->script("POST", kLookup,
                            SandboxReply::json(operation(refund, refund ? "card" : "cash")));
            sandbox->script("POST", kCashVoid, SandboxReply::json(QVariantMap{{"success", "OK"}}));
            sandbox->script("POST", kReceipt, SandboxReply::json(QVariantMap{{"success", "OK"}}));
            HostCompletions& first = another();
            HostCompletions& next = another();
            bool nextStarted = false;
            TarvelloSDK::Completion completion = first.completion();
            sdk.chargeAmount(10, &host, [&](const QVariantMap& result, bool success) {
                completion(result, success);
                nextStarted = true;
                following.start(&host, next.completion());
            });
            if (!ending.whileChecking) {
                ASSERT_NE(methodsShown(), nullptr);
            }

            ending.end();
            ASSERT_TRUE(waitFor([&] { return nextStarted; }));
            ASSERT_EQ(first.count(), 1);
            EXPECT_EQ(first.calls[0].success, ending.success);
            if (!ending.success) {
                EXPECT_EQ(first.errorCode(), ending.code);
            }
            following.runs(next);
            settle();
            EXPECT_EQ(first.count(), 1);
            EXPECT_LE(next.count(), 1);
            EXPECT_EQ(sheet(), nullptr);
            EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
        }
    }
}

// The next flow ends before its sheet could show (a logout while the last sheet still leaves):
// it reports once, and no sheet of it ever shows.
TEST_F(NextFlowTest, AFlowEndedBeforeItsSheetShowsLeavesNoSheet) {
    logIn();
    HostCompletions& first = another();
    HostCompletions& next = another();
    TarvelloSDK::Completion completion = first.completion();
    TarvelloSDK::sharedSDK().chargeAmount(10, &host, [&](const QVariantMap& result, bool ok) {
        completion(result, ok);
        TarvelloSDK::sharedSDK().chargeAmount(12, &host, next.completion());
        TarvelloSDK::sharedSDK().logout();
    });
    ASSERT_NE(methodsShown(), nullptr);
    closeByWindowSystem(window->presentationContainer(sheet()), WindowClose::Escape);
    ASSERT_TRUE(waitFor([&] { return next.count() > 0; }));
    settle();
    EXPECT_EQ(first.errorCode(), 1000);
    ASSERT_EQ(next.count(), 1);
    EXPECT_EQ(next.errorCode(), 1003);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
}

} // namespace next_flow_test
