#pragma once

#include "onboarding/SaleRoadFixture.h"

#include "SDK/presenters/SDKRefundPresenter.h"
#include "api/APIConfiguration.h"
#include "platform/core/Values.h"
#include "session/Session.h"
#include "session/SessionTimer.h"

#include <QMap>
#include <string>

namespace cardoutcome {

// The inactivity time-out of the merchant's sessions in these tests: longer than anything a test
// waits, so only the test's own advance of the clock runs it out.
inline constexpr int kTimeoutSeconds = 6 * 3600;

// How the card is read.
enum class Reading { Chip, Tap, Swipe };
// The back end's answer to the card operation's status report.
enum class Answer {
    Accepted,
    Unauthorized,
    Forbidden,
    ServerError,
    None, // the connection drops before the back end reads the report
    // The back end takes the report (the operation is approved) and its answer is lost:
    TakenLate,    // it comes later than the client waits
    TakenDropped, // the connection drops after the back end read it
    // As TakenDropped, then the reversal ("0") is refused (500): the look-up finds the operation.
    ReversalRefused,
    // As TakenDropped, then neither the reversal nor the look-up is answered.
    NothingAnswers,
};

inline const char* cardOf(Reading reading) {
    switch (reading) {
    case Reading::Chip:
        return "chip-pin";
    case Reading::Tap:
        return "contactless";
    case Reading::Swipe:
        return "swipe";
    }
    return "";
}
inline const char* named(Reading reading) {
    switch (reading) {
    case Reading::Chip:
        return "chip";
    case Reading::Tap:
        return "tap";
    case Reading::Swipe:
        return "swipe";
    }
    return "";
}
inline const char* named(Answer answer) {
    switch (answer) {
    case Answer::Accepted:
        return "accepted";
    case Answer::Unauthorized:
        return "401";
    case Answer::Forbidden:
        return "403";
    case Answer::ServerError:
        return "500";
    case Answer::None:
        return "no answer";
    case Answer::TakenLate:
        return "taken, answered after the client's wait";
    case Answer::TakenDropped:
        return "taken, its connection dropped";
    case Answer::ReversalRefused:
        return "taken and lost, its reversal refused";
    case Answer::NothingAnswers:
        return "taken and lost, its reversal and look-up unanswered";
    }
    return "";
}

// The message of the 500 the back end answers the report with.
inline QString serverRefusal() {
    return QStringLiteral("El servicio no está disponible");
}

// The status report's reply as the sandbox gives it; accepted is the route's own answer.
inline std::optional<SandboxReply> scriptedReply(Answer answer) {
    switch (answer) {
    case Answer::Accepted:
        return std::nullopt;
    case Answer::Unauthorized:
        return SandboxReply::unauthorized(QStringLiteral("Sesión vencida"));
    case Answer::Forbidden:
        return SandboxReply::failure(403, QStringLiteral("Acceso denegado"),
                                     QStringLiteral("FORBIDDEN"), 403);
    case Answer::ServerError:
        return SandboxReply::failure(500, serverRefusal(), QStringLiteral("INTERNAL_ERROR"), 500);
    case Answer::None:
        return SandboxReply::dropped();
    case Answer::TakenLate:
        return SandboxReply::routedHeld();
    case Answer::TakenDropped:
    case Answer::ReversalRefused:
    case Answer::NothingAnswers:
        return SandboxReply::routedDropped();
    }
    return std::nullopt;
}

// The message the merchant reads of a refused report: the back end's own when it gave one; a
// report never answered says so in words of the SDK's (empty: any).
inline QString refusalOf(Answer answer) {
    switch (answer) {
    case Answer::Unauthorized:
        return QStringLiteral("Sesión vencida");
    case Answer::Forbidden:
        return QStringLiteral("Acceso denegado");
    case Answer::ServerError:
        return serverRefusal();
    default:
        break;
    }
    return QString();
}

// A batch's figures as the sandbox counts them.
struct Figures {
    qint64 cents = 0;
    int operations = 0;
    bool operator==(const Figures&) const = default;
};
using BatchFigures = QMap<qint64, Figures>;

inline std::string describe(const BatchFigures& figures) {
    std::string text;
    for (auto it = figures.constBegin(); it != figures.constEnd(); ++it)
        text += "batch " + std::to_string(it.key()) + ": " + std::to_string(it->cents) +
                " cents in " + std::to_string(it->operations) + " operations; ";
    return text;
}

// Every batch's figures are as expected (a batch missing from one side has none).
inline void expectFigures(const BatchFigures& expected, const BatchFigures& actual) {
    bool same = true;
    for (const qint64 id : expected.keys() + actual.keys())
        same = same && expected.value(id) == actual.value(id);
    EXPECT_TRUE(same) << "expected " << describe(expected) << "\nactual " << describe(actual);
}

// The application's window against the sandbox, logged in, with the host's window beside it and
// the simulated reader: what a card operation's status report answer makes of the host's
// completion, the application's screens and the back end's records.
class CardOutcomeTest : public onboardingtest::SaleRoadTest {
protected:
    void beforeLoggingIn() override {
        SandboxUser* merchant = sandbox.state().userByEmail("marta@cafeaurora.com");
        ASSERT_NE(merchant, nullptr);
        merchant->profile.insert("sessionTimeout", kTimeoutSeconds);
    }
    void TearDown() override {
        QObject::disconnect(shortWait);
        QObject::disconnect(afterReversal);
        APIConfiguration::current()->setRequestTimeout(kClientWait);
        sandbox->releaseHeld();
        reader->removeCard();
        SaleRoadTest::TearDown();
        User::instance().setSessionTimeout(0);
        SessionTimer::instance().resetTimer();
    }

    static QString completion() {
        return SandboxServer::apiPath("/payments/operationCompletion.json");
    }
    static QString operationInfo() {
        return SandboxServer::apiPath("/operations/getOperationInfo.json");
    }

    // How long the client waits for an answer: its own wait, and the short one a case's report
    // gets when its answer is to come later than that.
    static constexpr int kClientWait = 120000;
    static constexpr int kShortWait = 2500;

    // Scripts the answer for the case's own requests only: the status reports of the operations
    // registered from `from` on (the state's next id as the case begins), and the look-up of the
    // case's sale (a refund's: refundedSale). A report answered later than the
    // client waits is held, and the client waits kShortWait for it alone: the wait in force from
    // the case's registration until its report reaches the back end.
    void scriptReport(Answer answer, qint64 from, std::optional<qint64> refundedSale = {}) {
        const SandboxServer::RequestMatch ofCase = SandboxServer::withIdFrom("operationId", from);
        const auto withStatus = [ofCase](const char* status) {
            return [ofCase, status = QString::fromLatin1(status)](const SandboxRequest& request) {
                return ofCase(request) && request.field("status") == status;
            };
        };
        if (const std::optional<SandboxReply> reply = scriptedReply(answer))
            sandbox->scriptOnce("POST", completion(), *reply, withStatus("1"));
        if (answer == Answer::TakenLate) {
            QObject::disconnect(shortWait);
            shortWait = QObject::connect(
                &sandbox.server(), &SandboxServer::requestReceived,
                [this](const SandboxRequest& r) {
                    if (r.path == savePayment() || r.path == makeRefund())
                        APIConfiguration::current()->setRequestTimeout(kShortWait);
                    else if (r.path == completion() && r.field("status") == QLatin1String("1"))
                        APIConfiguration::current()->setRequestTimeout(kClientWait);
                });
        }
        if (answer == Answer::ReversalRefused)
            sandbox->scriptOnce("POST", completion(), *scriptedReply(Answer::ServerError),
                                withStatus("0"));
        if (answer == Answer::NothingAnswers) {
            sandbox->scriptOnce("POST", completion(), SandboxReply::dropped(), withStatus("0"));
            // The look-up that follows the reversal: a refund's flow looks its sale up before.
            const SandboxServer::RequestMatch lookUp =
                refundedSale
                    ? SandboxServer::withField("operationId", QString::number(*refundedSale))
                    : ofCase;
            const auto reversal = withStatus("0");
            QObject::disconnect(afterReversal);
            afterReversal = QObject::connect(
                &sandbox.server(), &SandboxServer::requestReceived,
                [this, reversal, lookUp](const SandboxRequest& request) {
                    if (request.path != completion() || !reversal(request))
                        return;
                    QObject::disconnect(afterReversal);
                    sandbox->scriptOnce("POST", operationInfo(), SandboxReply::dropped(), lookUp);
                });
        }
    }
    // The back end takes the report, whatever becomes of its answer.
    static bool taken(Answer answer) {
        return answer == Answer::TakenLate || answer == Answer::TakenDropped ||
               answer == Answer::ReversalRefused || answer == Answer::NothingAnswers;
    }
    static QString savePayment() { return SandboxServer::apiPath("/payments/savePayment.json"); }
    static QString makeRefund() { return SandboxServer::apiPath("/refunds/makeRefund.json"); }
    static QString signatureUpload() {
        return SandboxServer::apiPath("/payments/saveSignatureImage.json");
    }
    static QString visa() { return QStringLiteral("Visa Crédito"); }
    int requestsTo(const QString& path) { return int(sandbox->requestsTo(path).size()); }
    QList<SandboxRequest> requestsSince(const QString& path, int before) {
        return sandbox->requestsTo(path).mid(before);
    }
    static int codeOf(const QVariantMap& result) {
        return int(result.value("error").value<TarvelloError>().code);
    }
    static QString descriptionOf(const QVariantMap& result) {
        return result.value("error").value<TarvelloError>().description;
    }

    qint64 merchantId() {
        const SandboxUser* merchant = sandbox.state().userByEmail("marta@cafeaurora.com");
        return merchant ? merchant->merchantId : 0;
    }
    QString saleStatus(qint64 id) {
        const SandboxSale* sale = sandbox.state().sale(id);
        return sale ? sale->status : QStringLiteral("(none)");
    }
    QString refundStatus(qint64 id) {
        const SandboxRefund* refund = sandbox.state().refund(id);
        return refund ? refund->status : QStringLiteral("(none)");
    }
    // Waits for the operation's status to become the one expected (a report may still be on its
    // way); the status it ends on.
    QString statusAfterWaiting(const std::function<QString()>& status, const QString& expected) {
        waitFor([&] { return status() == expected; });
        return status();
    }
    // Every batch of the merchant's, with its figures.
    BatchFigures batchFigures() {
        BatchFigures figures;
        for (const SandboxBatch& batch : sandbox.state().batches(merchantId())) {
            const QVariantMap entry = sandbox.state().batchEntry(batch);
            figures.insert(batch.id,
                           {qRound64(entry.value("totalAmount").toString().toDouble() * 100),
                            entry.value("operations").toInt()});
        }
        return figures;
    }

    // What the host heard so far, for messages.
    std::string heard() const {
        if (hostResults.isEmpty())
            return "nothing";
        std::string text;
        for (const auto& [result, success] : hostResults)
            text += success
                        ? std::string("success ") + Values::compactJson(result).toStdString() + "; "
                        : "failure " + std::to_string(codeOf(result)) + " \"" +
                              descriptionOf(result).toStdString() + "\"; ";
        return text;
    }
    // What the host's window and the application's window show, for messages.
    std::string onScreen() {
        ViewController* host = hostWindow ? hostWindow->topViewController() : nullptr;
        if (auto* navigation = qobject_cast<NavigationController*>(host))
            host = navigation->topViewController();
        return std::string("host: ") + (host ? host->metaObject()->className() : "nothing") +
               " \"" + hostMessage().toStdString() +
               "\"; application: " + (shown() ? shown()->metaObject()->className() : "nothing") +
               " \"" + shownMessage().toStdString() + "\"";
    }

    // The message of the box on top of the host's window, or the empty text.
    QString hostMessage() {
        ViewController* top = hostWindow ? hostWindow->topViewController() : nullptr;
        if (auto* alert = qobject_cast<SystemAlert*>(top))
            return alert->message();
        if (auto* alert = qobject_cast<AlertController*>(top))
            return alert->message();
        return QString();
    }
    bool tapOnHost(const QString& title) {
        ViewController* top = hostWindow ? hostWindow->topViewController() : nullptr;
        if (auto* alert = qobject_cast<SystemAlert*>(top))
            return alert->tapButtonWithTitle(title);
        if (auto* alert = qobject_cast<AlertController*>(top))
            return alert->tapActionWithTitle(title);
        return false;
    }
    // The host's window as the merchant sees it, into build/screenshots/card_outcome/.
    void shootHost(const char* file) {
        shootWindow(hostWindow, areaScreenshotPath(QStringLiteral("card_outcome"), file));
    }
    // The host closes its sheet, as a person swipes it away.
    void closeTheHostSheet() {
        ASSERT_NE(hostWindow, nullptr);
        ASSERT_FALSE(hostWindow->presentedViewControllers().isEmpty()) << "no sheet to close";
        hostWindow->rootViewController()->dismissViewControllerAnimated(true);
        step();
    }
    // Time passes: anything more the host would hear, it hears.
    void letTimePass() {
        clock->advance(3000);
        step();
        settle();
    }
    void showTheHost() {
        host.resize(320, 568);
        host.show();
        hostWindow = Window::forWidget(&host);
    }
    // The host refunds part of an operation through the SDK's refund flow.
    void hostRefunds(qint64 saleId, double amount) {
        showTheHost();
        auto presenter = SDKRefundPresenter::initWithSaleIdAmount(
            saleId, amount, [this](const QVariantMap& result, bool success) {
                hostResults << qMakePair(result, success);
            });
        presenter->startInViewController(&host);
    }

    // The host charges the amount: its payment-method screen once it lists the methods; none
    // when the sheet went meanwhile.
    QPointer<PickPaymentMethodController> hostChargesByCard(double amount) {
        if (!hostCharges(amount))
            return nullptr;
        return qobject_cast<PickPaymentMethodController*>(hostShown());
    }
    // The keypad tab: the amount typed key by key, then "Cobrar": the payment-method screen.
    QPointer<PickPaymentMethodController> chargeTyped(const QStringList& keys) {
        ManualInputViewController* keypad = typeOnTheKeypad(keys);
        if (!keypad)
            return nullptr;
        keypad->outlet<QPushButton>("processSaleButton")->click();
        PickPaymentMethodController* methods = nullptr;
        if (!waitFor([&] {
                methods = qobject_cast<PickPaymentMethodController*>(shown());
                return methods && paymentMethodRow(methods, visa()) >= 0;
            })) {
            ADD_FAILURE() << "no payment-method screen: " << onScreen();
            return nullptr;
        }
        step();
        return qobject_cast<PickPaymentMethodController*>(shown());
    }
    // Signs across the pad and accepts.
    void signOn(SignatureViewController* screen) {
        scribbleAcross(screen->signatureContainerView());
        step();
        screen->continueButton()->click();
        step();
    }
    // The sale goes on as approved: its receipt form, sent, then its result screen showing the
    // amount charged, left by its continue button.
    void sendTheReceiptAndLeaveTheResult(const std::string& amount) {
        SendReceiptDataController* form = nullptr;
        ASSERT_TRUE(waitFor([&] {
            form = qobject_cast<SendReceiptDataController*>(shown());
            return form != nullptr || !shownMessage().isEmpty();
        })) << onScreen();
        ASSERT_NE(form, nullptr) << onScreen();
        const QPointer<SendReceiptDataController> kept = form;
        step();
        ASSERT_NE(kept, nullptr) << onScreen();
        auto* name = form->outlet<TextField>("firstName");
        if (name->text().isEmpty())
            name->insertText("Lucía Ferrer");
        form->outlet<TextField>("emailAddress")->insertText("lucia@correo.com");
        step();
        ASSERT_NE(kept, nullptr) << onScreen();
        ASSERT_NO_FATAL_FAILURE(tapBarButton(form, "sendButton"));
        const QPointer<PaymentDoneController> result = waitForScreen<PaymentDoneController>();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(amountShownOn(result).toStdString(), "Has cobrado $ " + amount);
        result->outlet<QPushButton>("continueButton")->click();
        step();
    }
    // The application's screens back to the sale's keypad tab by their back buttons.
    void backToTheTabBar() { backTo(tabBar()); }
    // The merchant taps the navigation bar's back button until `entry` shows.
    void backTo(ViewController* entry) {
        for (int i = 0; i < 5 && shown() != entry; ++i) {
            ViewController* screen = shown();
            NavigationController* navigation = screen ? screen->navigationController() : nullptr;
            ASSERT_NE(navigation, nullptr) << onScreen();
            auto* back = navigation->navigationBar()->findChild<QAbstractButton*>("backButton");
            ASSERT_TRUE(back && back->isVisible() && back->isEnabled()) << onScreen();
            back->click();
            waitFor([&] { return shown() != screen; });
            step();
        }
        ASSERT_EQ(shown(), entry) << onScreen();
    }

    // The merchant meets the login screen and its notice, once, nothing of the session over it.
    void meetTheLoginScreen() {
        const QString notice = Language::textForFile("GlobalTexts", "sessionExpired");
        ASSERT_TRUE(waitFor([&] { return shownMessage() == notice; })) << onScreen();
        step();
        EXPECT_NE(root<LoginController>(), nullptr);
        EXPECT_EQ(window->presentedViewControllers().size(), 1); // the notice alone
        EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
        EXPECT_TRUE(tap("OK"));
        step();
        letTimePass();
        EXPECT_TRUE(window->presentedViewControllers().isEmpty()) << onScreen();
    }

    // Before a row: no card, no sheet, no script left; the merchant logged in on the sale's tab
    // bar (again, after a session's end), with no sale in progress. A row that broke off
    // half-way is left by the host's logout.
    void startClean() {
        QObject::disconnect(shortWait);
        QObject::disconnect(afterReversal);
        APIConfiguration::current()->setRequestTimeout(kClientWait);
        sandbox->releaseHeld();
        sandbox->clearScripts();
        reader->removeCard();
        if (hostWindow) {
            for (int i = 0; i < 20 && !hostWindow->presentedViewControllers().isEmpty(); ++i) {
                hostWindow->rootViewController()->dismissViewControllerAnimated(false);
                settle();
            }
        }
        // What a row that broke off left under way comes to its end: nothing holds the session.
        waitFor([] {
            const std::shared_ptr<Session> live = Session::live();
            return !live || live->holdCount() == 0;
        });
        letTimePass();
        hostResults.clear();
        hostResultsHook = {};
        if (Session::applicationIsOpen() &&
            (shown() != tabBar() || !window->presentedViewControllers().isEmpty() ||
             !Sale::sharedSale().items().empty() || Sale::sharedSale().unsettledOperation()))
            TarvelloSDK::sharedSDK().logout();
        if (!Session::applicationIsOpen()) {
            waitFor([&] {
                tap("OK");
                return root<LoginController>() && window->presentedViewControllers().isEmpty();
            });
            step();
            ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
        }
        ASSERT_TRUE(Session::applicationIsOpen());
        ASSERT_EQ(shown(), tabBar()) << onScreen();
        settle();
    }
    QMetaObject::Connection shortWait;
    QMetaObject::Connection afterReversal;

    // No timer: only the report's answer may end the session.
    static void withoutTimer() {
        User::instance().setSessionTimeout(0);
        SessionTimer::instance().resetTimer();
    }
};

} // namespace cardoutcome
