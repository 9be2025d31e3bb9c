#include "CardOutcomeFixture.h"

using namespace cardoutcome;

namespace {

// When the session's timer runs out during a card sale above the signature limit.
enum class Expiry {
    WithTheBackEnd, // the card's registration is with the back end
    WhileSigning,   // the signature step shows
};
// How the signature step ends.
enum class StepEnd {
    Signed,      // the cardholder signs
    SheetClosed, // the host closes its sheet instead
};

struct TimerRow {
    const char* card;
    Expiry expiry;
    StepEnd end;
};

std::string describe(const TimerRow& row) {
    return std::string(row.card) +
           (row.expiry == Expiry::WithTheBackEnd ? ", expiry with the back end"
                                                 : ", expiry while signing") +
           (row.end == StepEnd::Signed ? ", signed" : ", sheet closed");
}

class SignatureExpiryTest : public CardOutcomeTest {
protected:
    // The host's signature step once it shows; fails when the host hears its end instead.
    void waitForTheHostsSignatureStep(QPointer<SignatureViewController>& signature) {
        ASSERT_TRUE(waitFor([&] {
            signature = qobject_cast<SignatureViewController*>(hostWindow->topViewController());
            return signature != nullptr || !hostResults.isEmpty();
        })) << onScreen();
        ASSERT_NE(signature, nullptr) << "no signature step; heard " << heard();
    }
    static constexpr double kAboveTheLimit = 300;

    // The timer runs out.
    void expire() {
        clock->advance(kTimeoutSeconds * 1000);
        step();
    }

    void runHostSale(const TimerRow& row) {
        const std::shared_ptr<Session> session = Session::application();
        ASSERT_TRUE(session && session->isOpen());
        const qsizetype sales = sandbox.state().sales().size();
        const int uploads = requestsTo(signatureUpload());
        ASSERT_TRUE(reader->presentCardNamed(QString::fromLatin1(row.card)));
        const QPointer<PickPaymentMethodController> methods = hostChargesByCard(kAboveTheLimit);
        ASSERT_NE(methods, nullptr);
        if (row.expiry == Expiry::WithTheBackEnd)
            sandbox->scriptOnce("POST", savePayment(), SandboxReply::routedHeld());
        const int sent = requestsTo(savePayment());
        tapMethod(methods, visa());
        if (row.expiry == Expiry::WithTheBackEnd) {
            ASSERT_TRUE(waitFor([&] { return requestsTo(savePayment()) > sent; }));
            step();
            expire();
            EXPECT_TRUE(hostResults.isEmpty()) << heard();
            EXPECT_TRUE(session->isOpen()) << "the session ended under the card";
            sandbox->releaseHeld();
        }
        QPointer<SignatureViewController> signature;
        ASSERT_NO_FATAL_FAILURE(waitForTheHostsSignatureStep(signature));
        step();
        if (row.expiry == Expiry::WhileSigning) {
            expire();
            letTimePass();
            EXPECT_EQ(hostWindow->topViewController(), signature.data())
                << "the step went; " << onScreen();
            EXPECT_TRUE(hostResults.isEmpty()) << heard();
            EXPECT_TRUE(session->isOpen()) << "the session ended under the step";
            ASSERT_NE(signature, nullptr);
        }
        // Where the session stood when the host heard of its sale.
        std::optional<Session::State> whenHeard;
        hostResultsHook = [&] { whenHeard = session->state(); };
        if (row.end == StepEnd::Signed) {
            ASSERT_NE(signature, nullptr);
            signOn(signature);
        } else {
            ASSERT_NO_FATAL_FAILURE(closeTheHostSheet());
        }
        ASSERT_TRUE(hostEnded()) << onScreen();
        letTimePass();
        ASSERT_EQ(hostResults.size(), 1) << heard();
        EXPECT_TRUE(hostResults.first().second) << heard();
        ASSERT_EQ(sandbox.state().sales().size(), sales + 1);
        const SandboxSale& sale = sandbox.state().sales().last();
        EXPECT_EQ(hostResults.first().first.value("operationId").toLongLong(), sale.id);
        EXPECT_DOUBLE_EQ(hostResults.first().first.value("amount").toDouble(), kAboveTheLimit);
        EXPECT_EQ(sale.status, "approved");
        if (row.end == StepEnd::Signed) {
            EXPECT_EQ(requestsTo(signatureUpload()), uploads + 1);
        }
        EXPECT_EQ(whenHeard, std::optional<Session::State>(Session::State::Open))
            << "the session was " << (whenHeard == Session::State::Closing ? "closing" : "closed")
            << " when the host heard";
        EXPECT_TRUE(hostWindow->presentedViewControllers().isEmpty()) << onScreen();
        // Then the session ends, once, by the expiry that waited.
        ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
        EXPECT_EQ(session->ended(), SessionEnd::Expiry);
        EXPECT_EQ(hostResults.size(), 1) << heard();
    }
};

// The host's sale of 300.00, above the signature limit, by chip or swipe: the session's timer runs
// out while the back end has the card or while the signature step shows. The step stays until the
// cardholder signs or the host closes its sheet; the host hears of its sale once, and only then
// does the session end.
TEST_F(SignatureExpiryTest, TheTimerNeverClosesAHostsSignatureStep) {
    std::vector<TimerRow> rows;
    for (const char* card : {"chip-signature", "swipe"})
        for (const auto& [expiry, end] : {std::pair{Expiry::WhileSigning, StepEnd::Signed},
                                          std::pair{Expiry::WithTheBackEnd, StepEnd::SheetClosed},
                                          std::pair{Expiry::WhileSigning, StepEnd::SheetClosed}})
            rows.push_back({card, expiry, end});
    for (const TimerRow& row : rows) {
        SCOPED_TRACE(describe(row));
        ASSERT_NO_FATAL_FAILURE(startClean());
        runHostSale(row);
    }
}

// The application's card sale of 300.00: the timer runs out while the signature step shows. The
// cardholder signs, the sale's result shows, and then the merchant meets the login screen.
TEST_F(SignatureExpiryTest, TheTimerNeverClosesTheApplicationsSignatureStep) {
    const std::shared_ptr<Session> session = Session::application();
    const int uploads = requestsTo(signatureUpload());
    ASSERT_TRUE(reader->presentCardNamed("chip-signature"));
    const QPointer<PickPaymentMethodController> methods = chargeTyped({"3", "0", "0", "0", "0"});
    ASSERT_NE(methods, nullptr);
    tapMethod(methods, visa());
    QPointer<SignatureViewController> signature = waitForScreen<SignatureViewController>();
    ASSERT_NE(signature, nullptr);
    expire();
    letTimePass();
    EXPECT_EQ(shown(), signature.data()) << "the step went; " << onScreen();
    EXPECT_TRUE(session->isOpen()) << "the session ended under the step";
    EXPECT_EQ(root<LoginController>(), nullptr) << "the login screen came early";
    ASSERT_NE(signature, nullptr);
    signOn(signature);
    const QPointer<PaymentDoneController> result = waitForScreen<PaymentDoneController>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(amountShownOn(result).toStdString(), "Has cobrado $ 300.00");
    EXPECT_EQ(requestsTo(signatureUpload()), uploads + 1);
    EXPECT_EQ(sandbox.state().sales().last().status, "approved");
    // The result stays until the merchant leaves it.
    letTimePass();
    EXPECT_EQ(shown(), result.data()) << onScreen();
    ASSERT_NE(result, nullptr);
    result->outlet<QPushButton>("continueButton")->click();
    step();
    ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
    EXPECT_EQ(session->ended(), SessionEnd::Expiry);
}

// When the merchant closes the application's window over its signature step, against the timer.
enum class WindowClosed {
    AfterTheExpiry,  // the timer ran out while the step showed
    BeforeTheExpiry, // the timer runs out while the window is closed
    AgainAfterIt,    // closed and opened again: the timer runs out under the step; closed again
};

const char* named(WindowClosed closed) {
    switch (closed) {
    case WindowClosed::AfterTheExpiry:
        return "closed after the expiry";
    case WindowClosed::BeforeTheExpiry:
        return "closed before the expiry";
    case WindowClosed::AgainAfterIt:
        return "opened again over the expiry, closed again";
    }
    return "";
}

class ClosedWindowSignatureTest : public SignatureExpiryTest {
protected:
    // The merchant closes the application's window as a person does, by the window system.
    void closeTheWindow() {
        QWidget* shownWindow = window->widget();
        ASSERT_NE(shownWindow, nullptr);
        shownWindow->windowHandle()->close();
        step();
        ASSERT_FALSE(shownWindow->isVisible()) << onScreen();
    }
    // And opens it again, as the demo window's "Merchant app" does.
    void openTheWindow() {
        window->makeKeyAndVisible();
        step();
        ASSERT_TRUE(window->widget()->isVisible());
    }
};

// The application's card sale of 300.00 waits for its signature while its window is closed: a
// step nobody can reach holds the timer no more. The timer ends the session once, and the step is
// kept as under a logout: with the window back, the cardholder signs, the result shows, then the
// login screen with the expiry notice; the signature goes up once, with Marta's next session.
TEST_F(ClosedWindowSignatureTest, TheTimerEndsTheSessionUnderAClosedWindowAndTheStepIsKept) {
    for (const WindowClosed closed : {WindowClosed::AfterTheExpiry, WindowClosed::BeforeTheExpiry,
                                      WindowClosed::AgainAfterIt}) {
        SCOPED_TRACE(named(closed));
        ASSERT_NO_FATAL_FAILURE(startClean());
        const std::shared_ptr<Session> session = Session::application();
        ASSERT_TRUE(session && session->isOpen());
        const int uploads = requestsTo(signatureUpload());
        ASSERT_TRUE(reader->presentCardNamed("chip-signature"));
        const QPointer<PickPaymentMethodController> methods =
            chargeTyped({"3", "0", "0", "0", "0"});
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, visa());
        QPointer<SignatureViewController> signature = waitForScreen<SignatureViewController>();
        ASSERT_NE(signature, nullptr);
        const qint64 saleId = sandbox.state().sales().last().id;

        switch (closed) {
        case WindowClosed::AfterTheExpiry:
            expire();
            letTimePass();
            EXPECT_TRUE(session->isOpen()) << "the session ended under the step";
            ASSERT_NO_FATAL_FAILURE(closeTheWindow());
            break;
        case WindowClosed::BeforeTheExpiry:
            ASSERT_NO_FATAL_FAILURE(closeTheWindow());
            letTimePass();
            EXPECT_TRUE(session->isOpen()) << "the session ended before its time";
            expire();
            break;
        case WindowClosed::AgainAfterIt:
            ASSERT_NO_FATAL_FAILURE(closeTheWindow());
            ASSERT_NO_FATAL_FAILURE(openTheWindow());
            EXPECT_EQ(shown(), signature.data()) << onScreen();
            // In view again, the step holds the timer again.
            expire();
            letTimePass();
            EXPECT_TRUE(session->isOpen()) << "the session ended under the step";
            ASSERT_NO_FATAL_FAILURE(closeTheWindow());
            break;
        }
        letTimePass();
        EXPECT_EQ(session->ended(), SessionEnd::Expiry)
            << "the session is still " << (session->isOpen() ? "open" : "closing");
        EXPECT_TRUE(hostResults.isEmpty()) << heard();

        // The window back: the step as it was left. The signature waits for the next session.
        ASSERT_NO_FATAL_FAILURE(openTheWindow());
        ASSERT_NE(signature, nullptr) << "the step went";
        ASSERT_EQ(shown(), signature.data()) << onScreen();
        signOn(signature);
        const QPointer<PaymentDoneController> result = waitForScreen<PaymentDoneController>();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(amountShownOn(result).toStdString(), "Has cobrado $ 300.00");
        EXPECT_EQ(requestsTo(signatureUpload()), uploads);
        EXPECT_EQ(saleStatus(saleId), "approved");
        result->outlet<QPushButton>("continueButton")->click();
        step();
        ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
        EXPECT_EQ(session->ended(), SessionEnd::Expiry);

        // Marta's next session takes the signature up, once, for her sale.
        ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
        EXPECT_TRUE(waitFor([&] { return requestsTo(signatureUpload()) > uploads; }));
        letTimePass();
        EXPECT_EQ(requestsTo(signatureUpload()), uploads + 1);
        const SandboxSale* sale = sandbox.state().sale(saleId);
        ASSERT_NE(sale, nullptr);
        EXPECT_TRUE(sale->data.contains("signature")) << "the signature is not the sale's";
        EXPECT_TRUE(hostResults.isEmpty()) << heard();
        EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
    }
}

// What takes the host's signature step out of everyone's reach.
enum class OutOfReach {
    HostWindowClosed, // the window system closes the host's window
    HostWindowHidden, // the host hides its window
    StepHidden,       // the container the step shows in is hidden alone, the host's window shown
};

struct HostStepRow {
    OutOfReach how;
    WindowClosed when;
    StepEnd end = StepEnd::Signed; // once the step is back in sight
};

std::string describe(const HostStepRow& row) {
    const char* how = row.how == OutOfReach::HostWindowClosed   ? "the host's window closed"
                      : row.how == OutOfReach::HostWindowHidden ? "the host's window hidden"
                                                                : "the step's container hidden";
    return std::string(how) + ", " + named(row.when) +
           (row.end == StepEnd::Signed ? ", signed" : ", sheet closed");
}

class HostStepOutOfReachTest : public ClosedWindowSignatureTest {
protected:
    void takeOutOfReach(OutOfReach how, SignatureViewController* signature) {
        ASSERT_NE(signature, nullptr);
        switch (how) {
        case OutOfReach::HostWindowClosed:
            host.windowHandle()->close();
            break;
        case OutOfReach::HostWindowHidden:
            host.hide();
            break;
        case OutOfReach::StepHidden:
            ASSERT_NE(hostWindow->presentationContainer(signature), nullptr);
            hostWindow->presentationContainer(signature)->hide();
            break;
        }
        step();
        if (how == OutOfReach::StepHidden)
            ASSERT_TRUE(host.isVisible());
        else
            ASSERT_FALSE(host.isVisible());
    }
    void bringBack(OutOfReach how, SignatureViewController* signature) {
        ASSERT_NE(signature, nullptr);
        if (how == OutOfReach::StepHidden)
            hostWindow->presentationContainer(signature)->show();
        else
            host.show();
        step();
    }
    // The step on top of the host's window, in sight.
    void expectShown(SignatureViewController* signature) {
        ASSERT_NE(signature, nullptr) << "the step went";
        EXPECT_EQ(hostWindow->topViewController(), signature) << onScreen();
        EXPECT_TRUE(host.isVisible());
        QWidget* container = hostWindow->presentationContainer(signature);
        ASSERT_NE(container, nullptr);
        EXPECT_TRUE(container->isVisible());
        EXPECT_TRUE(signature->continueButton()->isVisible());
    }
};

// The host's sale of 300.00 waits for its signature while nobody can reach the step: the host's
// window closed or hidden, or the container the step shows in hidden. The timer ends the session
// once, and the step is kept as under a logout: with the step back in sight the cardholder signs
// (or the host closes its sheet), the sheet goes and the host hears of its sale, once; the
// merchant then meets the login screen, and the signature goes up once, with Marta's next
// session. Shown again before the timer runs out, the step holds the timer again until it goes
// out of reach once more.
TEST_F(HostStepOutOfReachTest, TheTimerEndsTheSessionUnderAStepOutOfReachAndTheStepIsKept) {
    const HostStepRow rows[] = {
        {OutOfReach::HostWindowClosed, WindowClosed::BeforeTheExpiry},
        {OutOfReach::HostWindowClosed, WindowClosed::AfterTheExpiry},
        {OutOfReach::HostWindowHidden, WindowClosed::AgainAfterIt},
        {OutOfReach::StepHidden, WindowClosed::BeforeTheExpiry},
        {OutOfReach::StepHidden, WindowClosed::AgainAfterIt},
        {OutOfReach::HostWindowHidden, WindowClosed::BeforeTheExpiry, StepEnd::SheetClosed},
    };
    for (const HostStepRow& row : rows) {
        SCOPED_TRACE(describe(row));
        ASSERT_NO_FATAL_FAILURE(startClean());
        const std::shared_ptr<Session> session = Session::application();
        ASSERT_TRUE(session && session->isOpen());
        const int uploads = requestsTo(signatureUpload());
        ASSERT_TRUE(reader->presentCardNamed("chip-signature"));
        const QPointer<PickPaymentMethodController> methods = hostChargesByCard(kAboveTheLimit);
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, visa());
        QPointer<SignatureViewController> signature;
        ASSERT_NO_FATAL_FAILURE(waitForTheHostsSignatureStep(signature));
        step();
        const qint64 saleId = sandbox.state().sales().last().id;

        switch (row.when) {
        case WindowClosed::AfterTheExpiry:
            expire();
            letTimePass();
            EXPECT_TRUE(session->isOpen()) << "the session ended under the step";
            ASSERT_NO_FATAL_FAILURE(takeOutOfReach(row.how, signature));
            break;
        case WindowClosed::BeforeTheExpiry:
            ASSERT_NO_FATAL_FAILURE(takeOutOfReach(row.how, signature));
            letTimePass();
            EXPECT_TRUE(session->isOpen()) << "the session ended before its time";
            expire();
            break;
        case WindowClosed::AgainAfterIt:
            ASSERT_NO_FATAL_FAILURE(takeOutOfReach(row.how, signature));
            ASSERT_NO_FATAL_FAILURE(bringBack(row.how, signature));
            ASSERT_NO_FATAL_FAILURE(expectShown(signature));
            // In sight again, the step holds the timer again.
            expire();
            letTimePass();
            EXPECT_TRUE(session->isOpen()) << "the session ended under the step";
            EXPECT_TRUE(hostResults.isEmpty()) << heard();
            ASSERT_NO_FATAL_FAILURE(takeOutOfReach(row.how, signature));
            break;
        }
        letTimePass();
        EXPECT_EQ(session->ended(), SessionEnd::Expiry)
            << "the session is still " << (session->isOpen() ? "open" : "closing");
        // The host hears of its sale once its step has ended; the kept step holds nothing of the
        // ended session: the application's login screen comes meanwhile.
        EXPECT_TRUE(hostResults.isEmpty()) << heard();
        EXPECT_TRUE(waitFor([&] { return root<LoginController>() != nullptr; })) << onScreen();

        // Back in sight: the step as it was left. The signature waits for the next session.
        ASSERT_NO_FATAL_FAILURE(bringBack(row.how, signature));
        ASSERT_NO_FATAL_FAILURE(expectShown(signature));
        if (row.end == StepEnd::Signed)
            signOn(signature);
        else
            ASSERT_NO_FATAL_FAILURE(closeTheHostSheet());
        ASSERT_TRUE(hostEnded()) << onScreen();
        letTimePass();
        ASSERT_EQ(hostResults.size(), 1) << heard();
        EXPECT_TRUE(hostResults.first().second) << heard();
        EXPECT_EQ(hostResults.first().first.value("operationId").toLongLong(), saleId);
        EXPECT_DOUBLE_EQ(hostResults.first().first.value("amount").toDouble(), kAboveTheLimit);
        EXPECT_EQ(saleStatus(saleId), "approved");
        EXPECT_EQ(requestsTo(signatureUpload()), uploads);
        EXPECT_TRUE(hostWindow->presentedViewControllers().isEmpty()) << onScreen();
        ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
        EXPECT_EQ(session->ended(), SessionEnd::Expiry);

        // Marta's next session takes the signature up, once, for her sale; none was given when
        // the sheet was closed instead.
        ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
        const int signatures = row.end == StepEnd::Signed ? 1 : 0;
        if (signatures > 0) {
            EXPECT_TRUE(waitFor([&] { return requestsTo(signatureUpload()) > uploads; }));
        }
        letTimePass();
        EXPECT_EQ(requestsTo(signatureUpload()), uploads + signatures);
        const SandboxSale* sale = sandbox.state().sale(saleId);
        ASSERT_NE(sale, nullptr);
        EXPECT_EQ(sale->data.contains("signature"), signatures > 0);
        EXPECT_EQ(hostResults.size(), 1) << heard();
        EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
    }
}

} // namespace
