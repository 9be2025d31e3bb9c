#include "CardOutcomeFixture.h"

using namespace cardoutcome;

namespace {

struct ApplicationRow {
    Reading reading;
    Answer answer;
    bool result;        // the receipt form, then the result screen
    bool expires;       // the session ends: the login screen after the refusal
    const char* status; // the sale's at the back end once the row is over
    // The back end could not tell where the sale stands: the merchant reads which to look up.
    bool unknown = false;
};

std::string describe(const ApplicationRow& row) {
    return std::string(named(row.reading)) + " sale, report " + named(row.answer);
}

std::vector<ApplicationRow> applicationRows() {
    const struct {
        Answer answer;
        bool result;
        bool expires;
        const char* status;
    } outcomes[] = {
        {Answer::Accepted, true, false, "approved"}, {Answer::Unauthorized, false, true, "pending"},
        {Answer::Forbidden, false, true, "pending"}, {Answer::ServerError, false, false, "pending"},
        {Answer::None, false, false, "reversed"},
    };
    std::vector<ApplicationRow> rows;
    for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe})
        for (const auto& outcome : outcomes)
            rows.push_back(
                {reading, outcome.answer, outcome.result, outcome.expires, outcome.status});
    return rows;
}

class ApplicationCardOutcomeTest : public CardOutcomeTest {
protected:
    // Whether the receipt form or the result screen is shown, remembered once seen.
    bool resultSeen() {
        seen = seen || qobject_cast<SendReceiptDataController*>(shown()) != nullptr ||
               qobject_cast<PaymentDoneController*>(shown()) != nullptr;
        return seen;
    }

    // The sale goes on: its receipt form, sent, then its result, left for the next sale.
    void goThroughTheResult() {
        ASSERT_NO_FATAL_FAILURE(sendTheReceiptAndLeaveTheResult("44.00"));
        ASSERT_TRUE(waitFor([&] { return shown() == tabBar(); })) << onScreen();
        step();
    }

    // The refusal shows, never a result; its OK leaves the sale's screens where they wait (a
    // chip card's for the card again once it is out, else the payment methods), or, when the
    // session ended, for the login screen.
    void readTheRefusal(const ApplicationRow& row, const std::shared_ptr<Session>& session) {
        ASSERT_TRUE(waitFor([&] {
            resultSeen();
            return !shownMessage().isEmpty();
        })) << "no refusal; "
            << onScreen();
        EXPECT_FALSE(seen) << "a result showed";
        if (const QString refusal = refusalOf(row.answer); !refusal.isEmpty()) {
            EXPECT_EQ(shownMessage().toStdString(), refusal.toStdString());
        }
        step();
        if (row.unknown) {
            // Whether it was charged is not known: the card is not read again for it, and the
            // merchant goes back to the payment methods.
            EXPECT_EQ(shownMessage().toStdString(),
                      QStringLiteral("No se pudo saber si la operación %1 se completó. Consultala "
                                     "antes de volver a cobrar.")
                          .arg(saleId)
                          .toStdString());
            EXPECT_TRUE(tap("OK"));
            step();
            EXPECT_TRUE(waitFor([&] {
                resultSeen();
                return qobject_cast<PickPaymentMethodController*>(shown()) != nullptr;
            })) << onScreen();
            EXPECT_FALSE(seen) << "a result showed";
            EXPECT_TRUE(session->isOpen()) << "the session ended";
            ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
            expectTheSaleStays();
            return;
        }
        if (row.expires) {
            EXPECT_EQ(session->ended(), SessionEnd::Expiry);
            EXPECT_EQ(root<LoginController>(), nullptr) << "the login screen came early";
            EXPECT_TRUE(tap("OK"));
            step();
            ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
            EXPECT_FALSE(seen) << "a result showed";
            return;
        }
        EXPECT_TRUE(tap("OK"));
        step();
        if (row.reading == Reading::Chip)
            reader->removeCard();
        const auto waiting = [&] {
            resultSeen();
            return row.reading == Reading::Chip
                       ? qobject_cast<DeviceController*>(shown()) != nullptr &&
                             reader->cardState() == SimulatedReader::CardState::Waiting
                       : qobject_cast<PickPaymentMethodController*>(shown()) != nullptr;
        };
        EXPECT_TRUE(waitFor(waiting)) << onScreen();
        letTimePass();
        EXPECT_TRUE(waiting()) << onScreen();
        EXPECT_FALSE(seen) << "a result showed";
        EXPECT_TRUE(session->isOpen()) << "the session ended";
        ASSERT_NO_FATAL_FAILURE(backToTheTabBar());
        expectTheSaleStays();
    }
    // Nothing was charged: back on the tab bar, the sale is there as it was typed.
    void expectTheSaleStays() {
        EXPECT_EQ(tabBar()->summaryLabel()->text(), QStringLiteral("1 \u00B7 $ 44.00"));
        EXPECT_EQ(Sale::sharedSale().items().size(), 1u);
        EXPECT_FALSE(Sale::sharedSale().isDone());
    }

    void runSale(const ApplicationRow& row) {
        seen = false;
        const std::shared_ptr<Session> session = Session::application();
        const BatchFigures before = batchFigures();
        const qsizetype sales = sandbox.state().sales().size();
        ASSERT_TRUE(reader->presentCardNamed(cardOf(row.reading)));
        scriptReport(row.answer, sandbox.state().upcomingId());
        const QPointer<PickPaymentMethodController> methods = chargeTyped({"4", "4", "0", "0"});
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, visa());
        ASSERT_TRUE(waitFor([&] { return sandbox.state().sales().size() > sales; }))
            << "nothing registered; " << onScreen();
        const qint64 id = sandbox.state().sales().last().id;
        saleId = id;
        if (row.result) {
            ASSERT_NO_FATAL_FAILURE(goThroughTheResult());
            seen = true;
            EXPECT_TRUE(session->isOpen()) << "the session ended";
        } else {
            ASSERT_NO_FATAL_FAILURE(readTheRefusal(row, session));
        }

        const QString status = statusAfterWaiting([&] { return saleStatus(id); }, row.status);
        EXPECT_EQ(status, row.status);
        EXPECT_EQ(seen, status == QLatin1String("approved") && !row.unknown);
        // The sale's batch counts it exactly when it is approved.
        const SandboxSale* sale = sandbox.state().sale(id);
        ASSERT_NE(sale, nullptr);
        BatchFigures expected = before;
        if (QLatin1String(row.status) == "approved") {
            Figures& open = expected[sale->batchId];
            open.cents += 4400;
            open.operations += 1;
        }
        expectFigures(expected, batchFigures());
    }

    bool seen = false;
    qint64 saleId = 0;
};

// The merchant's own card sale on the application, whichever way the card is read: the sale goes
// on to its receipt form and result exactly when the back end approved it; otherwise the merchant
// reads the refusal, and after a session's end meets the login screen.
TEST_F(ApplicationCardOutcomeTest, TheApplicationShowsACardSaleAsTheBackEndHoldsIt) {
    for (const ApplicationRow& row : applicationRows()) {
        SCOPED_TRACE(describe(row));
        ASSERT_NO_FATAL_FAILURE(startClean());
        withoutTimer();
        runSale(row);
    }
}

// The merchant's own card sale whose report the back end took while its answer was lost: settled
// before the merchant reads anything, it shows as the back end then holds it (reversed: the
// card's refusal; found approved: its result); when the back end could not tell, the merchant
// reads which sale to look up.
TEST_F(ApplicationCardOutcomeTest, ASaleWhoseReportAnswerIsLostShowsAsTheBackEndThenHoldsIt) {
    for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe})
        for (const ApplicationRow& row : {
                 ApplicationRow{reading, Answer::TakenLate, false, false, "reversed"},
                 ApplicationRow{reading, Answer::TakenDropped, false, false, "reversed"},
                 ApplicationRow{reading, Answer::ReversalRefused, true, false, "approved"},
                 ApplicationRow{reading, Answer::NothingAnswers, false, false, "approved", true},
             }) {
            SCOPED_TRACE(describe(row));
            ASSERT_NO_FATAL_FAILURE(startClean());
            withoutTimer();
            runSale(row);
        }
}

// The merchant's own card sale whose registration is turned away as from an expired session (401
// or 403): nothing is registered, no result shows, and the merchant meets the login screen.
TEST_F(ApplicationCardOutcomeTest, ARegistrationTurnedAwayAsExpiredBringsTheLoginScreen) {
    for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe})
        for (const Answer answer : {Answer::Unauthorized, Answer::Forbidden}) {
            SCOPED_TRACE(std::string(named(reading)) + ", registration " + named(answer));
            ASSERT_NO_FATAL_FAILURE(startClean());
            withoutTimer();
            seen = false;
            const std::shared_ptr<Session> session = Session::application();
            const qsizetype sales = sandbox.state().sales().size();
            ASSERT_TRUE(reader->presentCardNamed(cardOf(reading)));
            sandbox->scriptOnce("POST", savePayment(), *scriptedReply(answer));
            const QPointer<PickPaymentMethodController> methods = chargeTyped({"4", "4", "0", "0"});
            ASSERT_NE(methods, nullptr);
            tapMethod(methods, visa());
            ASSERT_TRUE(waitFor([&] {
                resultSeen();
                return session->ended().has_value();
            })) << onScreen();
            EXPECT_EQ(session->ended(), SessionEnd::Expiry);
            ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
            EXPECT_FALSE(resultSeen()) << "a result showed";
            EXPECT_EQ(sandbox.state().sales().size(), sales);
        }
}

} // namespace
