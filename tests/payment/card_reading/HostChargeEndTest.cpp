#include "DeviceFixture.h"

#include "model/values/Currency.h"
#include "payment/flow/PaymentMethodCell.h"
#include "payment/flow/PickPaymentMethodController.h"
#include "session/CacheHelper.h"
#include "session/Session.h"
#include "support/PaymentMethodRows.h"
#include "ui_kit/AlertController.h"

namespace {

// A host's charge through the SDK's own screens up to the card-reading screen, with the
// simulated reader and the sandbox; what the host's completion is told.
class HostChargeEnd : public DeviceFixture {
protected:
    struct Call {
        QVariantMap result;
        bool success = false;
    };

    void SetUp() override {
        DeviceFixture::SetUp();
        Currency::instance()->reset();
        SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
        ASSERT_NE(merchant, nullptr);
        User::instance().setUserId(QString::number(merchant->userId));
        User::instance().setToken(sandbox.state().issueToken(merchant->userId));
        host.resize(375, 667);
        host.show();
        hostWindow = Window::forWidget(&host);
    }
    void TearDown() override {
        for (int i = 0; i < 50 && !hostWindow->presentedViewControllers().isEmpty(); ++i) {
            hostWindow->rootViewController()->dismissViewControllerAnimated(false);
            settle(1);
        }
        User::instance().setSessionTimeout(0);
        SessionTimer::instance().resetTimer();
        DeviceFixture::TearDown();
    }

    // Charges the amount, picks the card of a single plan and waits for the card-reading screen.
    DeviceController* chargeByCard(double amount) {
        TarvelloSDK::sharedSDK().chargeAmount(amount, &host,
                                              [this](const QVariantMap& result, bool success) {
                                                  calls.append({result, success});
                                              });
        PickPaymentMethodController* methods = nullptr;
        if (!waitFor([&] {
                methods = qobject_cast<PickPaymentMethodController*>(topScreen());
                return methods && !methods->isDisplayingActivityIndicator() &&
                       tapPaymentMethod(methods, QString::fromUtf8("Visa Crédito"));
            })) {
            ADD_FAILURE() << "no payment-method list";
            return nullptr;
        }
        DeviceController* screen = nullptr;
        if (!waitFor([&] {
                screen = qobject_cast<DeviceController*>(topScreen());
                return screen && screen->active() && screen->a19();
            })) {
            ADD_FAILURE() << "no card-reading screen";
            return nullptr;
        }
        return screen;
    }

    // The screen on top of everything the host shows.
    ViewController* topScreen() const {
        ViewController* top = hostWindow->topViewController();
        if (auto* nav = qobject_cast<NavigationController*>(top))
            top = nav->topViewController();
        return top;
    }
    TarvelloError errorOf(int call) const {
        return calls.value(call).result.value("error").value<TarvelloError>();
    }
    // The host heard once of an invalid token, the user is logged out and the sheet is gone.
    void expectEndedByExpiry() {
        ASSERT_TRUE(waitFor([&] { return !calls.isEmpty(); }));
        settle();
        ASSERT_EQ(calls.size(), 1);
        EXPECT_FALSE(calls[0].success);
        EXPECT_EQ(errorOf(0).code, 1003);
        EXPECT_EQ(errorOf(0).description, "Invalid User Token");
        EXPECT_FALSE(User::instance().isLoggedIn());
        EXPECT_TRUE(hostWindow->presentedViewControllers().isEmpty());
    }

    QWidget host;
    Window* hostWindow = nullptr;
    QList<Call> calls;
};

} // namespace

// The merchant's billing limit (806) closes the sheet with the back end's own words.
TEST_F(HostChargeEnd, AccountLimitEndsWith1004AndTheBackEndsMessage) {
    sandbox->script("POST", SandboxServer::apiPath("/payments/savePayment.json"),
                    SandboxReply::failure(806, "Superaste el límite de tu cuenta"));
    ASSERT_NE(chargeByCard(45), nullptr);
    world->presentCardNamed(QStringLiteral("swipe"));
    ASSERT_TRUE(waitFor([&] { return !calls.isEmpty(); }));
    settle();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_FALSE(calls[0].success);
    EXPECT_EQ(errorOf(0).domain, "TarvelloSDK");
    EXPECT_EQ(errorOf(0).code, 1004);
    EXPECT_EQ(errorOf(0).description, "Superaste el límite de tu cuenta");
    EXPECT_TRUE(Sale::sharedSale().items().empty());
    // The merchant still reads the SDK's account-limit alert, over the host's screen.
    auto* alert = qobject_cast<AlertController*>(hostWindow->topViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), sectionText("AccountType", "limitExcededAlertTitle"));
}

// The session times out while the screen waits for a card: logged out, and the host hears of
// an invalid token in its own table's words.
TEST_F(HostChargeEnd, SessionExpiryWhileWaitingEndsWith1003) {
    DeviceController* screen = chargeByCard(45);
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->isProcessingCard());
    User::instance().setSessionTimeout(30);
    SessionTimer::instance().resetTimer();
    clock->advance(30000);
    expectEndedByExpiry();
}

// The back end turns the swiped card's sale away as from an expired session while the card is
// being processed: no answer will come, so the session ends at once and the host hears of an
// invalid token; nothing was registered.
TEST_F(HostChargeEnd, ExpiredSessionReplyToTheSaleEndsWith1003) {
    const qsizetype salesBefore = sandbox.state().sales().size();
    sandbox->scriptOnce("POST", SandboxServer::apiPath("/payments/savePayment.json"),
                        SandboxReply::unauthorized());
    DeviceController* screen = chargeByCard(45);
    ASSERT_NE(screen, nullptr);
    world->presentCardNamed(QStringLiteral("swipe"));
    expectEndedByExpiry();
    EXPECT_TRUE(CacheHelper().isSessionExpired());
    EXPECT_EQ(sandbox.state().sales().size(), salesBefore);
}

// The card's status report is turned away as from an expired session (401 or 403): the session
// ends, and the host hears what the back end holds. Whichever way the card was read, the sale
// waits for its completion, which the back end never had: the charge fails as under an ended
// session (1003).
TEST_F(HostChargeEnd, AStatusReportTurnedAwayAsExpiredEndsAsTheBackEndHoldsTheSale) {
    // Below the signature limit in the sale's currency: no signature step.
    AccountSettings::instance().setSignatureLimitCurrencyCode(QStringLiteral("484"));
    SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
    ASSERT_NE(merchant, nullptr);
    const SandboxReply forbidden = SandboxReply::failure(403, "Acceso denegado", "FORBIDDEN", 403);
    for (const char* card : {"chip-pin", "contactless", "swipe"})
        for (const SandboxReply& answer : {SandboxReply::unauthorized(), forbidden}) {
            SCOPED_TRACE(std::string(card) + " " + std::to_string(answer.status));
            // Logged in again after the last card's end.
            User::instance().setIsLoggedIn(true);
            User::instance().setUserId(QString::number(merchant->userId));
            User::instance().setToken(sandbox.state().issueToken(merchant->userId));
            calls.clear();
            sandbox->scriptOnce(
                "POST", SandboxServer::apiPath("/payments/operationCompletion.json"), answer);
            const qsizetype before = sandbox.state().sales().size();
            ASSERT_NE(chargeByCard(30), nullptr);
            const std::shared_ptr<Session> session = Session::current();
            ASSERT_TRUE(world->presentCardNamed(QString::fromLatin1(card)));
            ASSERT_TRUE(waitFor([&] { return !calls.isEmpty(); }));
            settle();
            ASSERT_EQ(calls.size(), 1);
            ASSERT_EQ(sandbox.state().sales().size(), before + 1);
            const SandboxSale& sale = sandbox.state().sales().last();
            EXPECT_FALSE(calls[0].success);
            EXPECT_EQ(errorOf(0).code, 1003);
            EXPECT_EQ(sale.status, "pending");
            EXPECT_EQ(session->ended(), SessionEnd::Expiry);
            EXPECT_FALSE(User::instance().isLoggedIn());
            EXPECT_TRUE(hostWindow->presentedViewControllers().isEmpty());
            world->removeCard();
        }
}

// A session token too short to encrypt the card's fields: nothing is sent, and the merchant
// (or, without retries, the host) reads a text of the SDK's table, not the cipher's.
TEST_F(HostChargeEnd, CardThatCannotBeEncryptedSendsNothing) {
    const QString aborted = sectionText("Device", "MESSAGE_CHIP_TRANSACTION_ABORTED");
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "retry on denied" : "no retry");
        TarvelloSDK::sharedSDK().setRetryOnDenied(retry);
        User::instance().setToken(sandbox.merchantToken());
        ASSERT_LT(User::instance().token().toUtf8().size(), 24);
        calls.clear();
        ASSERT_NE(chargeByCard(45), nullptr);
        world->presentCardNamed(QStringLiteral("swipe"));
        if (retry) {
            SystemAlert* alert = nullptr;
            ASSERT_TRUE(waitFor([&] {
                alert = qobject_cast<SystemAlert*>(topScreen());
                return alert != nullptr;
            }));
            EXPECT_EQ(alert->message(), aborted);
            EXPECT_TRUE(calls.isEmpty());
            alert->tapButtonWithTitle(QStringLiteral("OK"));
            settle();
            EXPECT_NE(qobject_cast<DeviceController*>(topScreen()), nullptr);
        } else {
            ASSERT_TRUE(waitFor([&] { return !calls.isEmpty(); }));
            EXPECT_EQ(errorOf(0).code, 1004);
            EXPECT_EQ(errorOf(0).description, aborted);
        }
        EXPECT_TRUE(requests("/payments/savePayment.json").isEmpty());
        for (int i = 0; i < 50 && !hostWindow->presentedViewControllers().isEmpty(); ++i) {
            hostWindow->rootViewController()->dismissViewControllerAnimated(false);
            settle(1);
        }
    }
}

// Whichever way the card is read, the host's completion carries the back end's result for the
// sale, with the operation id the host refunds or voids it by.
TEST_F(HostChargeEnd, EveryCardRoadHandsTheHostTheOperationId) {
    // Below the signature limit in the sale's currency: no signature step.
    AccountSettings::instance().setSignatureLimitCurrencyCode(QStringLiteral("484"));
    for (const char* card : {"chip-pin", "contactless", "swipe"}) {
        SCOPED_TRACE(card);
        calls.clear();
        ASSERT_NE(chargeByCard(30), nullptr);
        ASSERT_TRUE(world->presentCardNamed(QString::fromLatin1(card)));
        ASSERT_TRUE(waitFor([&] { return !calls.isEmpty(); }));
        settle();
        ASSERT_EQ(calls.size(), 1);
        EXPECT_TRUE(calls[0].success);
        const SandboxSale& sale = sandbox.state().sales().last();
        EXPECT_EQ(calls[0].result.value("operationId").toLongLong(), sale.id);
        EXPECT_DOUBLE_EQ(calls[0].result.value("amount").toDouble(), 30);
        EXPECT_TRUE(hostWindow->presentedViewControllers().isEmpty());
        world->removeCard();
    }
}
