#include "CardOutcomeFixture.h"

using namespace cardoutcome;

namespace {

enum class Operation { Sale, Refund };

// What the host hears of its operation.
enum class Heard {
    Success,  // the operation, approved
    Expired,  // 1003 "Invalid User Token": the merchant's session ended
    Canceled, // nothing while the refusal shows; 1000 "User canceled" once it closes its sheet
    Unknown,  // 1205, naming the operation to look up: the back end could not tell
};

struct HostRow {
    Reading reading;
    Operation operation;
    Answer answer;
    Heard heard;
    // The operation's status at the back end once the row is over: the sale's, or the refund's.
    const char* status;
};

std::string describe(const HostRow& row) {
    return std::string(named(row.reading)) +
           (row.operation == Operation::Sale ? " sale" : " refund") + ", report " +
           named(row.answer);
}

// Only an accepted report approves the operation. A refused one (401 and 403 end the session)
// leaves it pending; one never answered is followed by a "0", which reverses it.
std::vector<HostRow> hostRows() {
    const struct {
        Answer answer;
        Heard heard;
        const char* status;
    } outcomes[] = {
        {Answer::Accepted, Heard::Success, "approved"},
        {Answer::Unauthorized, Heard::Expired, "pending"},
        {Answer::Forbidden, Heard::Expired, "pending"},
        {Answer::ServerError, Heard::Canceled, "pending"},
        {Answer::None, Heard::Canceled, "reversed"},
    };
    std::vector<HostRow> rows;
    for (const Operation operation : {Operation::Sale, Operation::Refund})
        for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe})
            for (const auto& outcome : outcomes)
                rows.push_back({reading, operation, outcome.answer, outcome.heard, outcome.status});
    return rows;
}

// Where the refusal's OK leaves the sheet: a refund's card-reading screen, and a chip sale's
// once the card is out, wait for the card again; a sale read by tap or swipe goes back to its
// payment methods.
bool waitsForTheCardAgain(Operation operation, Reading reading) {
    return operation == Operation::Refund || reading == Reading::Chip;
}

class HostCardOutcomeTest : public CardOutcomeTest {
protected:
    static constexpr double kSale = 30;
    static constexpr double kRefund = 10;

    // The refusal shows on the host's sheet and its OK leaves the sheet where it waits; the host
    // hears nothing until it closes the sheet. Pictured as pictures.png names them, when named.
    void readTheRefusal(Operation operation, Reading reading, Answer answer,
                        const char* pictures = nullptr) {
        ASSERT_TRUE(waitFor([&] { return !hostMessage().isEmpty() || !hostResults.isEmpty(); }))
            << "no refusal; " << onScreen();
        ASSERT_TRUE(hostResults.isEmpty()) << "heard before any refusal: " << heard();
        if (const QString refusal = refusalOf(answer); !refusal.isEmpty()) {
            EXPECT_EQ(hostMessage().toStdString(), refusal.toStdString());
        }
        step();
        if (pictures) {
            // Once the processing overlay has come down under the message.
            letTimePass();
            shootHost((std::string(pictures) + "_refusal.png").c_str());
        }
        ASSERT_TRUE(tapOnHost("OK")) << onScreen();
        step();
        if (reading == Reading::Chip)
            reader->removeCard();
        const bool again = waitsForTheCardAgain(operation, reading);
        const auto waiting = [&] {
            return again ? qobject_cast<DeviceController*>(hostShown()) != nullptr &&
                               reader->cardState() == SimulatedReader::CardState::Waiting
                         : qobject_cast<PickPaymentMethodController*>(hostShown()) != nullptr;
        };
        EXPECT_TRUE(waitFor(waiting))
            << (again ? "no card wait on the card-reading screen; " : "not on the methods; ")
            << onScreen();
        letTimePass();
        EXPECT_TRUE(waiting()) << onScreen();
        EXPECT_TRUE(hostResults.isEmpty()) << "heard with its sheet open: " << heard();
        if (pictures)
            shootHost((std::string(pictures) + "_waiting.png").c_str());
    }

    // The host hears the row's one end; the sheet is gone. An expired session shows the
    // application's login screen. An unknown standing names the operation looked up.
    void hearTheEnd(const HostRow& row, const std::shared_ptr<Session>& session,
                    qint64 lookedUp = 0) {
        if (row.heard == Heard::Canceled) {
            ASSERT_NO_FATAL_FAILURE(readTheRefusal(row.operation, row.reading, row.answer));
            ASSERT_NO_FATAL_FAILURE(closeTheHostSheet());
        }
        ASSERT_TRUE(hostEnded()) << "the host heard nothing; " << onScreen();
        letTimePass();
        ASSERT_EQ(hostResults.size(), 1) << heard();
        const auto [result, success] = hostResults.first();
        switch (row.heard) {
        case Heard::Success:
            EXPECT_TRUE(success) << heard();
            break;
        case Heard::Expired:
            EXPECT_FALSE(success);
            EXPECT_EQ(codeOf(result), 1003) << heard();
            EXPECT_EQ(descriptionOf(result), "Invalid User Token");
            EXPECT_EQ(session->ended(), SessionEnd::Expiry);
            EXPECT_NO_FATAL_FAILURE(meetTheLoginScreen());
            break;
        case Heard::Canceled:
            EXPECT_FALSE(success);
            EXPECT_EQ(codeOf(result), 1000) << heard();
            EXPECT_EQ(descriptionOf(result), "User canceled");
            break;
        case Heard::Unknown:
            EXPECT_FALSE(success);
            EXPECT_EQ(codeOf(result), 1205) << heard();
            EXPECT_EQ(descriptionOf(result).toStdString(),
                      QStringLiteral("Transaction state unknown: look up operation %1 before "
                                     "trying again")
                          .arg(lookedUp)
                          .toStdString());
            EXPECT_EQ(result.value("error").value<TarvelloError>().operationId,
                      std::optional<qint64>(lookedUp));
            break;
        }
        if (row.heard != Heard::Expired) {
            EXPECT_TRUE(session->isOpen()) << "the session ended";
        }
        EXPECT_TRUE(hostWindow->presentedViewControllers().isEmpty()) << onScreen();
    }

    // The operation's status report went out once, first, naming it.
    void expectReportedOnce(qint64 operationId, int before) {
        const QList<SandboxRequest> sent = requestsSince(completion(), before);
        ASSERT_FALSE(sent.isEmpty()) << "no status report";
        EXPECT_EQ(sent.first().field("operationId"), QString::number(operationId));
        EXPECT_EQ(sent.first().field("status"), "1");
        const auto confirmations = std::count_if(sent.begin(), sent.end(), [&](const auto& r) {
            return r.field("operationId") == QString::number(operationId) &&
                   r.field("status") == QLatin1String("1");
        });
        EXPECT_EQ(confirmations, 1);
    }

    void runSale(const HostRow& row) {
        const std::shared_ptr<Session> session = Session::application();
        const BatchFigures before = batchFigures();
        const qsizetype sales = sandbox.state().sales().size();
        const int reports = requestsTo(completion());
        ASSERT_TRUE(reader->presentCardNamed(cardOf(row.reading)));
        scriptReport(row.answer, sandbox.state().upcomingId());
        const QPointer<PickPaymentMethodController> methods = hostChargesByCard(kSale);
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, visa());
        ASSERT_TRUE(waitFor([&] { return sandbox.state().sales().size() > sales; }))
            << "nothing registered; " << onScreen() << "; heard " << heard();
        const qint64 id = sandbox.state().sales().last().id;
        ASSERT_NO_FATAL_FAILURE(hearTheEnd(row, session, id));
        expectReportedOnce(id, reports);

        const QString status = statusAfterWaiting([&] { return saleStatus(id); }, row.status);
        EXPECT_EQ(status, row.status);
        const auto [result, success] = hostResults.first();
        // Approved is heard as such, unless the back end could not tell.
        EXPECT_EQ(success, status == QLatin1String("approved") && row.heard != Heard::Unknown)
            << heard();
        if (success) {
            EXPECT_EQ(result.value("operationId").toLongLong(), id);
            EXPECT_DOUBLE_EQ(result.value("amount").toDouble(), kSale);
        }
        // The sale's open batch counts it exactly when it is approved.
        const SandboxSale* sale = sandbox.state().sale(id);
        ASSERT_NE(sale, nullptr);
        ASSERT_NE(sandbox.state().batch(sale->batchId), nullptr);
        EXPECT_TRUE(sandbox.state().batch(sale->batchId)->open);
        BatchFigures expected = before;
        if (QLatin1String(row.status) == "approved") {
            Figures& open = expected[sale->batchId];
            open.cents += qRound64(kSale * 100);
            open.operations += 1;
        }
        expectFigures(expected, batchFigures());
        EXPECT_EQ(hostResults.size(), 1) << heard();
    }

    // The host's card sale, accepted, and then every batch closed: a sale to refund; its id.
    void saleOfAClosedBatch(qint64& id) {
        hostResults.clear();
        ASSERT_TRUE(reader->presentCardNamed("chip-pin"));
        const QPointer<PickPaymentMethodController> methods = hostChargesByCard(kSale);
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, visa());
        ASSERT_TRUE(hostEnded()) << onScreen();
        ASSERT_TRUE(hostResults.first().second) << heard();
        id = hostResults.first().first.value("operationId").toLongLong();
        reader->removeCard();
        settle();
        hostResults.clear();
        auto closed = std::make_shared<std::optional<bool>>();
        TarvelloSDK::sharedSDK().closeAllBatches(
            [closed](const QVariantMap&, bool success) { *closed = success; });
        ASSERT_TRUE(waitFor([&] { return closed->has_value(); }));
        ASSERT_TRUE(**closed);
        const SandboxSale* sale = sandbox.state().sale(id);
        ASSERT_NE(sale, nullptr);
        ASSERT_EQ(sale->status, "approved");
        ASSERT_TRUE(sandbox.state().inClosedBatch(*sale));
        settle();
    }

    qint64 remainingCents(qint64 saleId) {
        const SandboxSale* sale = sandbox.state().sale(saleId);
        return sale ? sandbox.state().remainingCents(*sale) : -1;
    }

    void runRefund(const HostRow& row) {
        qint64 saleId = 0;
        ASSERT_NO_FATAL_FAILURE(saleOfAClosedBatch(saleId));
        const std::shared_ptr<Session> session = Session::application();
        const BatchFigures before = batchFigures();
        const qsizetype refunds = sandbox.state().refunds().size();
        const int reports = requestsTo(completion());
        const int refundsSent = requestsTo(makeRefund());
        ASSERT_TRUE(reader->presentCardNamed(cardOf(row.reading)));
        scriptReport(row.answer, sandbox.state().upcomingId(), saleId);
        hostRefunds(saleId, kRefund);
        ASSERT_TRUE(waitFor([&] { return sandbox.state().refunds().size() > refunds; }))
            << "nothing registered; " << onScreen() << "; heard " << heard();
        const qint64 refundId = sandbox.state().refunds().last().id;
        ASSERT_NO_FATAL_FAILURE(hearTheEnd(row, session, saleId));
        const QList<SandboxRequest> sent = requestsSince(makeRefund(), refundsSent);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().field("operationId"), QString::number(saleId));
        expectReportedOnce(refundId, reports);

        const QString status =
            statusAfterWaiting([&] { return refundStatus(refundId); }, row.status);
        EXPECT_EQ(status, row.status);
        const auto [result, success] = hostResults.first();
        EXPECT_EQ(success, status == QLatin1String("approved") && row.heard != Heard::Unknown)
            << heard();
        // The sale gives the amount back only once the refund is approved.
        const bool approves = QLatin1String(row.status) == "approved";
        EXPECT_EQ(saleStatus(saleId), approves ? "partially_refunded" : "approved");
        EXPECT_EQ(remainingCents(saleId), approves ? 2000 : 3000);
        if (success) {
            EXPECT_DOUBLE_EQ(result.value("amount").toDouble(), kRefund);
            EXPECT_DOUBLE_EQ(result.value("remainingAmount").toDouble(), kSale - kRefund);
        }
        // The closed batch keeps the figures it closed with; the open one never had the sale.
        expectFigures(before, batchFigures());
        EXPECT_EQ(hostResults.size(), 1) << heard();
        if (row.heard == Heard::Canceled && taken(row.answer)) {
            ASSERT_NO_FATAL_FAILURE(refundAgain(saleId));
        }
    }

    // The host, told its refund failed, asks for it again with the card: the back end gives back
    // the refund's amount once in all.
    void refundAgain(qint64 saleId) {
        startCleanKeepingTheSession();
        ASSERT_TRUE(reader->presentCardNamed("chip-pin"));
        hostRefunds(saleId, kRefund);
        ASSERT_TRUE(hostEnded()) << onScreen();
        letTimePass();
        ASSERT_EQ(hostResults.size(), 1) << heard();
        EXPECT_TRUE(hostResults.first().second) << heard();
        waitFor([&] { return remainingCents(saleId) == 2000; });
        EXPECT_EQ(remainingCents(saleId), 2000) << "given back other than once";
        EXPECT_EQ(saleStatus(saleId), "partially_refunded");
    }
    void TearDown() override {
        QObject::disconnect(onReversal);
        CardOutcomeTest::TearDown();
    }
    // As the case's reversal ("0") reaches the back end, before it is answered: `then` with the
    // operation it names.
    void atTheReversal(std::function<void(qint64 operationId)> then) {
        QObject::disconnect(onReversal);
        onReversal = QObject::connect(
            &sandbox.server(), &SandboxServer::requestReceived,
            [this, then = std::move(then)](const SandboxRequest& request) {
                if (request.path != completion() || request.field("status") != QLatin1String("0"))
                    return;
                QObject::disconnect(onReversal);
                then(request.field("operationId").toLongLong());
            });
    }
    // The look-up that follows the refund's reversal finds its sale as the back end holds it, its
    // refunds listed by amount alone, without their ids.
    void listTheRefundsByAmountAlone() {
        atTheReversal([this](qint64 refundId) {
            const SandboxRefund* refund = sandbox.state().refund(refundId);
            const SandboxSale* sale = refund ? sandbox.state().sale(refund->saleId) : nullptr;
            ASSERT_NE(sale, nullptr) << "no refund " << refundId;
            QVariantMap info = sandbox.state().standing(*sale);
            QVariantList byAmount;
            for (const QVariant& given : info.value("refunds").toList())
                byAmount << QVariantMap{{"totalAmount", given.toMap().value("totalAmount")}};
            ASSERT_FALSE(byAmount.isEmpty()) << "the refund was not approved";
            info.insert("refunds", byAmount);
            info.insert("saleId", sale->id);
            info.insert("status", sale->status);
            info.insert("totalAmount", sale->amount);
            QVariantMap payload = info;
            payload.insert("sdk", info);
            sandbox->scriptOnce("POST", operationInfo(), SandboxReply::ok(payload),
                                SandboxServer::withField("operationId", QString::number(sale->id)));
        });
    }
    // The record of the operation the reversal names no longer notes that its card's "1"
    // approved it, as a state file written before the back end noted that keeps it.
    void forgetWhatApprovedItAtTheReversal() {
        atTheReversal([this](qint64 id) {
            SandboxState& state = sandbox.state();
            if (SandboxSale* sale = state.sale(id))
                sale->data.remove("approvedByReport");
            else if (SandboxRefund* refund = state.refund(id))
                refund->data.remove("approvedByReport");
            else
                ADD_FAILURE() << "no operation " << id;
        });
    }
    QMetaObject::Connection onReversal;

    // Between two cases of a row: no card, no sheet, nothing heard yet.
    void startCleanKeepingTheSession() {
        QObject::disconnect(shortWait);
        QObject::disconnect(afterReversal);
        APIConfiguration::current()->setRequestTimeout(kClientWait);
        reader->removeCard();
        settle();
        letTimePass();
        hostResults.clear();
    }
};

// Every card operation of the host's, whichever way its card is read and whatever its report is
// answered, ends once for the host as the back end holds it: heard approved exactly when the back
// end approved it, and counted in the batch figures only then.
TEST_F(HostCardOutcomeTest, EveryCardOperationEndsForTheHostAsTheBackEndHoldsIt) {
    for (const HostRow& row : hostRows()) {
        SCOPED_TRACE(describe(row));
        ASSERT_NO_FATAL_FAILURE(startClean());
        withoutTimer();
        if (row.operation == Operation::Sale)
            runSale(row);
        else
            runRefund(row);
    }
}

// A card operation whose report the back end took while its answer was lost (later than the
// client waits, or its connection dropped after the back end read it) is settled before anyone
// hears of it: its reversal undoes it, so the host hears the card's refusal and a refund asked
// again gives back once; a reversal refused leaves it to the back end's look-up, which finds it
// approved; with neither answered, the host hears that its state is not known, naming it.
TEST_F(HostCardOutcomeTest, AReportWhoseAnswerIsLostEndsAsTheBackEndThenHoldsIt) {
    const struct {
        Answer answer;
        Heard heard;
        const char* status;
    } outcomes[] = {
        {Answer::TakenLate, Heard::Canceled, "reversed"},
        {Answer::TakenDropped, Heard::Canceled, "reversed"},
        {Answer::ReversalRefused, Heard::Success, "approved"},
        {Answer::NothingAnswers, Heard::Unknown, "approved"},
    };
    for (const Operation operation : {Operation::Sale, Operation::Refund})
        for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe})
            for (const auto& outcome : outcomes) {
                const HostRow row{reading, operation, outcome.answer, outcome.heard,
                                  outcome.status};
                SCOPED_TRACE(describe(row));
                ASSERT_NO_FATAL_FAILURE(startClean());
                withoutTimer();
                if (operation == Operation::Sale)
                    runSale(row);
                else
                    runRefund(row);
            }
}

// A refund whose report the back end took while its answer was lost, its reversal refused, and
// the sale's look-up listing its refunds by amount alone, without ids: the look-up cannot tell
// whether this refund is among them, so the host hears 1205 naming the sale, never the card's
// refusal, and the card presented again gives nothing back twice.
TEST_F(HostCardOutcomeTest, ARefundItsSalesLookUpCannotTellEndsAsUnknown) {
    for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe}) {
        const HostRow row{reading, Operation::Refund, Answer::ReversalRefused, Heard::Unknown,
                          "approved"};
        SCOPED_TRACE(describe(row) + ", the look-up listing refunds by amount alone");
        ASSERT_NO_FATAL_FAILURE(startClean());
        withoutTimer();
        listTheRefundsByAmountAlone();
        ASSERT_NO_FATAL_FAILURE(runRefund(row));
        const qint64 saleId = sandbox.state().refunds().last().saleId;
        const int refundsSent = requestsTo(makeRefund());
        reader->removeCard();
        settle();
        reader->presentCardNamed(cardOf(reading));
        letTimePass();
        EXPECT_EQ(requestsTo(makeRefund()), refundsSent) << "refunded again";
        EXPECT_EQ(remainingCents(saleId), 2000);
        EXPECT_EQ(hostResults.size(), 1) << heard();
        EXPECT_TRUE(hostWindow->presentedViewControllers().isEmpty()) << onScreen();
    }
}

// A report whose answer was lost, on an operation the back end will not reverse (its record does
// not note that the card's "1" approved it): its "0" is answered 409, the look-up finds it
// approved, and the host hears the approval once.
TEST_F(HostCardOutcomeTest, AReversalTheBackEndRefusesEndsAsTheLookUpFindsIt) {
    for (const Operation operation : {Operation::Sale, Operation::Refund})
        for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe}) {
            const HostRow row{reading, operation, Answer::TakenDropped, Heard::Success, "approved"};
            SCOPED_TRACE(describe(row) + ", its reversal answered 409");
            ASSERT_NO_FATAL_FAILURE(startClean());
            withoutTimer();
            forgetWhatApprovedItAtTheReversal();
            const int reports = requestsTo(completion());
            if (operation == Operation::Sale)
                runSale(row);
            else
                runRefund(row);
            const QList<SandboxRequest> sent = requestsSince(completion(), reports);
            const bool reversalSent = std::any_of(sent.begin(), sent.end(), [](const auto& r) {
                return r.field("status") == QLatin1String("0");
            });
            EXPECT_TRUE(reversalSent) << "no reversal went out";
        }
}

// The host closes its sheet while its card's report is with the back end, and then the session
// ends (the host's logout, the timer, a 401 to another request) before the report is answered:
// the flow still ends by that answer, once: the sale when the back end approved it, else 1003.
TEST_F(HostCardOutcomeTest, AClosedSheetWaitingForItsReportEndsByItsAnswerWhateverEndsTheSession) {
    enum class End { HostLogout, Timer, ExpiredElsewhere };
    const auto named = [](End end) {
        return end == End::HostLogout ? "the host's logout"
               : end == End::Timer    ? "the timer"
                                      : "a 401 to another request";
    };
    for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe})
        for (const End end : {End::HostLogout, End::Timer, End::ExpiredElsewhere})
            for (const bool accepted : {true, false}) {
                SCOPED_TRACE(std::string(cardoutcome::named(reading)) + ", " + named(end) +
                             (accepted ? ", report accepted" : ", report refused"));
                ASSERT_NO_FATAL_FAILURE(startClean());
                if (end != End::Timer)
                    withoutTimer();
                const std::shared_ptr<Session> session = Session::application();
                const qint64 from = sandbox.state().upcomingId();
                const qsizetype sales = sandbox.state().sales().size();
                ASSERT_TRUE(reader->presentCardNamed(cardOf(reading)));
                // The back end has the report; its answer waits until the session has ended.
                SandboxReply held =
                    accepted ? SandboxReply::routedHeld() : *scriptedReply(Answer::ServerError);
                held.held = true;
                const auto report = [from](const SandboxRequest& request) {
                    return SandboxServer::withIdFrom("operationId", from)(request) &&
                           request.field("status") == QLatin1String("1");
                };
                sandbox->scriptOnce("POST", completion(), held, report);
                const QPointer<PickPaymentMethodController> methods = hostChargesByCard(kSale);
                ASSERT_NE(methods, nullptr);
                tapMethod(methods, visa());
                ASSERT_TRUE(waitFor([&] {
                    const QList<SandboxRequest> sent = sandbox->requestsTo(completion());
                    return std::any_of(sent.begin(), sent.end(), report);
                })) << "no report; "
                    << onScreen() << "; heard " << heard();
                ASSERT_EQ(sandbox.state().sales().size(), sales + 1);
                const qint64 id = sandbox.state().sales().last().id;
                ASSERT_NO_FATAL_FAILURE(closeTheHostSheet());
                ASSERT_TRUE(waitFor([&] {
                    return hostWindow->presentedViewControllers().isEmpty();
                })) << onScreen();
                switch (end) {
                case End::HostLogout:
                    TarvelloSDK::sharedSDK().logout();
                    break;
                case End::Timer:
                    clock->advance(kTimeoutSeconds * 1000);
                    break;
                case End::ExpiredElsewhere:
                    sandbox->scriptOnce(
                        "POST", operationInfo(),
                        SandboxReply::unauthorized(QStringLiteral("Sesión vencida")),
                        SandboxServer::withField("operationId", "1"));
                    TarvelloSDK::sharedSDK().retrievePaymentInfoForOperationID(
                        "1", [](const QVariantMap&, bool) {});
                    break;
                }
                ASSERT_TRUE(waitFor([&] { return session->ended().has_value(); }))
                    << "the session did not end";
                letTimePass();
                EXPECT_TRUE(hostResults.isEmpty())
                    << "heard before the report's answer: " << heard();
                sandbox->releaseHeld();
                ASSERT_TRUE(hostEnded()) << onScreen();
                letTimePass();
                ASSERT_EQ(hostResults.size(), 1) << heard();
                const auto [result, success] = hostResults.first();
                const QString status = statusAfterWaiting([&] { return saleStatus(id); },
                                                          accepted ? "approved" : "pending");
                EXPECT_EQ(status, accepted ? "approved" : "pending");
                EXPECT_EQ(success, accepted) << heard();
                if (accepted) {
                    EXPECT_EQ(result.value("operationId").toLongLong(), id) << heard();
                } else {
                    EXPECT_EQ(codeOf(result), 1003) << heard();
                }
                EXPECT_TRUE(waitFor([&] { return session->state() == Session::State::Closed; }));
                EXPECT_TRUE(hostWindow->presentedViewControllers().isEmpty()) << onScreen();
                ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
            }
}

// The card's registration itself turned away as from an expired session (401 or 403): the
// session ends once, the host hears 1003 once, the back end holds nothing, and the application's
// merchant meets the login screen with nothing of the sale over it.
TEST_F(HostCardOutcomeTest, ARegistrationTurnedAwayAsExpiredRegistersNothingAndEndsOnce) {
    for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe})
        for (const Answer answer : {Answer::Unauthorized, Answer::Forbidden}) {
            SCOPED_TRACE(std::string(named(reading)) + ", registration " + named(answer));
            ASSERT_NO_FATAL_FAILURE(startClean());
            withoutTimer();
            const std::shared_ptr<Session> session = Session::current();
            const qsizetype sales = sandbox.state().sales().size();
            const BatchFigures before = batchFigures();
            ASSERT_TRUE(reader->presentCardNamed(cardOf(reading)));
            sandbox->scriptOnce("POST", savePayment(), *scriptedReply(answer));
            const QPointer<PickPaymentMethodController> methods = hostChargesByCard(kSale);
            ASSERT_NE(methods, nullptr);
            tapMethod(methods, visa());
            ASSERT_TRUE(hostEnded()) << onScreen();
            letTimePass();
            ASSERT_EQ(hostResults.size(), 1) << heard();
            EXPECT_FALSE(hostResults.first().second);
            EXPECT_EQ(codeOf(hostResults.first().first), 1003) << heard();
            EXPECT_EQ(session->ended(), SessionEnd::Expiry);
            EXPECT_EQ(sandbox.state().sales().size(), sales);
            expectFigures(before, batchFigures());
            EXPECT_TRUE(hostWindow->presentedViewControllers().isEmpty()) << onScreen();
            ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
        }
}

// A refund whose report the back end refused waits for the card again; the card presented again
// refunds the same sale, and once the back end accepts it the host hears one success.
TEST_F(HostCardOutcomeTest, ARefundRefusedByTheBackEndRefundsTheSameSaleWithTheCardAgain) {
    for (const Reading reading : {Reading::Chip, Reading::Tap, Reading::Swipe}) {
        SCOPED_TRACE(named(reading));
        ASSERT_NO_FATAL_FAILURE(startClean());
        withoutTimer();
        qint64 saleId = 0;
        ASSERT_NO_FATAL_FAILURE(saleOfAClosedBatch(saleId));
        const qsizetype refunds = sandbox.state().refunds().size();
        const int refundsSent = requestsTo(makeRefund());
        ASSERT_TRUE(reader->presentCardNamed(cardOf(reading)));
        scriptReport(Answer::ServerError, sandbox.state().upcomingId(), saleId);
        hostRefunds(saleId, kRefund);
        ASSERT_NO_FATAL_FAILURE(
            readTheRefusal(Operation::Refund, reading, Answer::ServerError,
                           reading == Reading::Swipe ? "refund_report_refused" : nullptr));
        ASSERT_EQ(sandbox.state().refunds().size(), refunds + 1);
        const qint64 refused = sandbox.state().refunds().last().id;

        ASSERT_TRUE(reader->presentCardNamed(cardOf(reading)));
        ASSERT_TRUE(hostEnded()) << onScreen();
        letTimePass();
        ASSERT_EQ(hostResults.size(), 1) << heard();
        EXPECT_TRUE(hostResults.first().second) << heard();
        EXPECT_DOUBLE_EQ(hostResults.first().first.value("amount").toDouble(), kRefund);
        EXPECT_TRUE(hostWindow->presentedViewControllers().isEmpty()) << onScreen();

        const QList<SandboxRequest> sent = requestsSince(makeRefund(), refundsSent);
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent[1].field("operationId"), QString::number(saleId))
            << "the first refund is " << refused;
        ASSERT_EQ(sandbox.state().refunds().size(), refunds + 2);
        const qint64 accepted = sandbox.state().refunds().last().id;
        EXPECT_EQ(refundStatus(refused), "pending");
        EXPECT_EQ(statusAfterWaiting([&] { return refundStatus(accepted); }, "approved"),
                  "approved");
        EXPECT_EQ(saleStatus(saleId), "partially_refunded");
        EXPECT_EQ(remainingCents(saleId), 2000);
        EXPECT_EQ(hostResults.size(), 1) << heard();
    }
}

} // namespace
