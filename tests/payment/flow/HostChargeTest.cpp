/*
 * Drives charges end to end through the SDK's payment screens, against a simulated card reader and
 * the sandbox server, and checks the completion handed to the host. Most tests present a card
 * profile on the reader, open the payment-method list with charge, tap a method row and, for
 * swiped cards, sign on the signature screen. completed then waits for the single completion call.
 * topScreen is shared by the helpers so that a stalled flow reports which screen it stopped on.
 */
#include "PaymentFlowFixture.h"

#include "model/CreditCard.h"
#include "payment/flow/InstallmentsPickerCell.h"
#include "payment/flow/InstallmentsPickerController.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "reader/simulated/CardProfile.h"
#include "reader/simulated/SimulatedReaderService.h"

#include <QMouseEvent>

// A host's card charge through the SDK's own screens: the payment-method list, the
// installments screens, the card-reading screen with a simulated reader, the sandbox.
class HostChargeTest : public OwnScreensFlowTest {
protected:
    // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on after
    // a failed presentation, with the failure recorded.
    void presentCard(const char* profile) {
        ASSERT_TRUE(reader->presentCardNamed(QString::fromLatin1(profile)));
    }
    // The screen on top of everything shown.
    ViewController* topScreen() const {
        ViewController* top = window->topViewController();
        // A navigation controller on top is looked through to its own top screen, so callers
        // compare against the real screen and not its container.
        if (auto* nav = qobject_cast<NavigationController*>(top))
            top = nav->topViewController();
        return top;
    }
    bool completed() {
        // On timeout the class name of the screen on top is logged, to show where the flow
        // stopped.
        const bool done = waitFor([&] { return !completions.calls.isEmpty(); });
        if (!done && topScreen())
            ADD_FAILURE() << "no completion; on screen: " << topScreen()->metaObject()->className();
        return done;
    }

    // Waits for the signature screen, signs across the pad with the mouse and taps continue.
    bool sign() {
        SignatureViewController* signature = nullptr;
        // The lambda also stores the found screen in signature, so the pointer is ready once the
        // wait succeeds.
        if (!waitFor([&] {
                signature = qobject_cast<SignatureViewController*>(topScreen());
                return signature != nullptr;
            })) {
            ADD_FAILURE() << "no signature screen; on screen: "
                          << (topScreen() ? topScreen()->metaObject()->className() : "nothing");
            return false;
        }
        // Settling first gives the pad its laid-out size, which every point below is computed
        // from.
        settle();
        QWidget* pad = signature->signatureContainerView();
        ulong ms = 1000;
        // One press then ten moves in a zig-zag. For example, i=0 is at 10% of the width and 70%
        // of the height, i=1 at 18% and 30%, and i=10 at 90% and 70%.
        for (int i = 0; i <= 10; ++i) {
            const QPointF at(pad->width() * (0.1 + 0.08 * i), pad->height() * (i % 2 ? 0.3 : 0.7));
            const QEvent::Type type = i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove;
            // The left button is reported as held on every event, but only the press names it as
            // the button that changed.
            QMouseEvent event(type, at, pad->mapToGlobal(at),
                              i == 0 ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
            // Timestamps rise by 15 ms, from 1015 on the press to 1165 on the last move.
            event.setTimestamp(ms += 15);
            QCoreApplication::sendEvent(pad, &event);
        }
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(pad->width() * 0.9, pad->height() / 2),
                       pad->mapToGlobal(QPointF(pad->width() * 0.9, pad->height() / 2)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // The release reuses the last move's timestamp of 1165, so time never goes backwards.
        up.setTimestamp(ms);
        QCoreApplication::sendEvent(pad, &up);
        signature->continueButton()->click();
        return true;
    }
};

TEST_F(HostChargeTest, CardThroughInstitutionPlanAndChipWithPin) {
    presentCard("chip-pin");
    PickPaymentMethodController* screen = charge(90);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(tapRow(screen, "Banco Sur"));
    settle();
    auto* picker = qobject_cast<InstallmentsPickerController*>(topScreen());
    ASSERT_NE(picker, nullptr);
    // "3 pagos" is the first row without interest.
    auto* cell = qobject_cast<InstallmentsPickerCell*>(
        picker->outlet<TableView>("tableView")->cellForRowAtIndexPath({1, 0}));
    ASSERT_NE(cell, nullptr);
    // Checking the label before tapping the same index path makes sure the "3 pagos" plan is the
    // one chosen.
    ASSERT_EQ(cell->installmentsDetail()->text(), "3 pagos");
    picker->outlet<TableView>("tableView")->tapRowAtIndexPath({1, 0});
    ASSERT_TRUE(completed());
    settle();
    ASSERT_EQ(completions.calls.size(), 1);
    EXPECT_TRUE(completions.calls[0].success);
    EXPECT_EQ(completions.calls[0].result.value("paymentMethod").toString(), "card");
    // A null sheet shows that the payment screens were dismissed once the charge ended.
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(HostChargeTest, SwipedCardOfASinglePlan) {
    presentCard("swipe");
    PickPaymentMethodController* screen = charge(45);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(tapRow(screen, "Visa Crédito"));
    // A swiped card signs; the signature goes up with the sale's id, and the card is read once.
    ASSERT_TRUE(sign());
    ASSERT_TRUE(completed());
    settle();
    ASSERT_EQ(completions.calls.size(), 1);
    EXPECT_TRUE(completions.calls[0].success);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(sandbox->requestsTo(SandboxServer::apiPath("/payments/savePayment.json")).size(), 1);
    EXPECT_EQ(
        sandbox->requestsTo(SandboxServer::apiPath("/payments/saveSignatureImage.json")).size(), 1);
}

TEST_F(HostChargeTest, DeclinedThenApprovedEndsOnce) {
    presentCard("swipe");
    const QString path = SandboxServer::apiPath("/payments/savePayment.json");
    // Only the next savePayment POST is refused. The count of two at the end shows that the retry
    // went through.
    sandbox->scriptOnce("POST", path, SandboxReply::failure(51, "Fondos insuficientes"));
    PickPaymentMethodController* screen = charge(45);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(tapRow(screen, "Visa Crédito"));
    // The refusal is shown and the reader waits for the next card: the refused one is not read
    // again by itself.
    ASSERT_TRUE(waitFor([&] {
        // Any alert is dismissed with its first action while polling. The wait ends once one
        // request was sent, no alert remains and the reader is waiting for a card.
        if (auto* alert = qobject_cast<SystemAlert*>(topScreen()))
            alert->tapButtonWithTitle(alert->actions().first()->title());
        return sandbox->requestsTo(path).size() == 1 && !qobject_cast<SystemAlert*>(topScreen()) &&
               reader->service()->isWaitingForCard();
    }));
    settle();
    EXPECT_EQ(sandbox->requestsTo(path).size(), 1);
    // Presented again, the card goes through.
    presentCard("swipe");
    ASSERT_TRUE(waitFor([&] { return qobject_cast<SignatureViewController*>(topScreen()); }));
    ASSERT_TRUE(sign());
    ASSERT_TRUE(completed());
    settle();
    ASSERT_EQ(completions.calls.size(), 1);
    EXPECT_TRUE(completions.calls[0].success);
    EXPECT_EQ(sandbox->requestsTo(path).size(), 2);
}

// However the sale is paid, the host's completion carries the back end's "sdk" object as it
// came, with the same keys on every road.
TEST_F(HostChargeTest, EveryRoadHandsTheHostTheSameResultKeys) {
    // The keys are listed already sorted, because the result's keys are sorted before they are
    // compared.
    const QStringList keys{"amount",      "currency",        "entry",
                           "operationId", "paymentMethod",   "reference",
                           "refundId",    "remainingAmount", "status"};
    const struct {
        const char* road;
        const char* card; // presented on the reader; none for cash
        const char* method;
        bool signs;
        QVariant entry;
    } roads[] = {
        {"chip with PIN", "chip-pin", "Visa Crédito", false, "emv"},
        {"swiped card", "swipe", "Visa Crédito", true, "swipe"},
        {"cash", nullptr, "Efectivo", false, QVariant::fromValue(nullptr)},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        // Clearing the calls on each road lets the size-one check apply to that road alone.
        completions.calls.clear();
        if (road.card) {
            presentCard(road.card);
        }
        PickPaymentMethodController* screen = charge(45);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(tapRow(screen, QString::fromUtf8(road.method)));
        if (road.signs) {
            ASSERT_TRUE(sign());
        }
        ASSERT_TRUE(completed());
        settle();
        ASSERT_EQ(completions.calls.size(), 1);
        EXPECT_TRUE(completions.calls[0].success);
        const QVariantMap result = completions.calls[0].result;
        QStringList shown = result.keys();
        shown.sort();
        EXPECT_EQ(shown, keys);
        EXPECT_EQ(result.value("entry"), road.entry);
        EXPECT_EQ(result.value("status"), "approved");
        // The operation id must be the id of the last sale recorded in the sandbox state.
        EXPECT_EQ(result.value("operationId").toLongLong(), sandbox.state().sales().last().id);
        EXPECT_DOUBLE_EQ(result.value("amount").toDouble(), 45);
        EXPECT_EQ(sheet(), nullptr);
    }
}
