#include "SessionEndFixture.h"

using namespace sessionendtest;

namespace {

// A merchant who sells in dollars, the first of the merchant's currencies.
class DollarMerchantTest : public SaleRoadTest {
protected:
    void beforeLoggingIn() override {
        SandboxMerchant* merchant = sandbox.state().merchant(501);
        ASSERT_NE(merchant, nullptr);
        QVariantList currencies = merchant->settings.value("currencies").toList();
        ASSERT_EQ(currencies.size(), 2);
        std::swap(currencies[0], currencies[1]);
        merchant->settings.insert("currencies", currencies);
    }
    void TearDown() override {
        SaleRoadTest::TearDown();
        // The shared sale keeps the currency code in force when it was made, across sessions:
        // the next test starts in the default one.
        Sale::sharedSale().setCurrencyCode(Currency::instance()->code());
    }
};

// The cash sale kept over the host's logout shows in dollars on its payment screen and its
// result, not in the pesos the logout leaves in force.
TEST_F(DollarMerchantTest, ASaleKeptOverTheSessionsEndKeepsItsCurrency) {
    PickPaymentMethodController* methods = chargeOnTheKeypad({"3", "3", "0", "0"});
    ASSERT_NE(methods, nullptr);
    const QPointer<QLabel> total = methods->outlet<QLabel>("total");
    EXPECT_EQ(total->text(), "USD 33.00");
    const QString savePayment = SandboxServer::apiPath("/payments/savePayment.json");
    QString totalAfterTheEnd;
    const auto whileWritten = logOutOnRequest(savePayment, [&] {
        step();
        totalAfterTheEnd = total ? total->text() : QStringLiteral("(gone)");
    });
    tapMethod(methods, cash());
    auto* result = waitForScreen<PaymentDoneController>();
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(User::instance().isLoggedIn());
    EXPECT_EQ(totalAfterTheEnd.toStdString(), "USD 33.00");
    if (total) {
        EXPECT_EQ(total->text().toStdString(), "USD 33.00");
    }
    EXPECT_EQ(amountShownOn(result).toStdString(), "Has cobrado USD 33.00");
    shoot("session_end_kept_result.png");
    EXPECT_EQ(sandbox.state().sales().size(), salesBefore + 1);
}

// The host's cash sheet over the application's window, its sale with the back end as the host
// logs out: from the completion of that sale the host charges again over the same window. The
// application's way to its login screen waits for that sheet too, so the new flow ends by its own
// session check, never dismissed under it.
TEST_F(SaleRoadTest, AHostsNextChargeFromTheCompletionIsNotTakenByTheWayToTheLogin) {
    PickPaymentMethodController* methods = hostCharges(33, {}, true);
    ASSERT_NE(methods, nullptr);
    const QString savePayment = SandboxServer::apiPath("/payments/savePayment.json");
    bool loggedOut = false;
    const auto whileWritten = logOutOnRequest(savePayment, [&] { loggedOut = true; });
    QList<QPair<int, bool>> next;
    TarvelloSDK::Completion nextCompletion = [&](const QVariantMap& result, bool success) {
        next << qMakePair(int(result.value("error").value<TarvelloError>().code), success);
    };
    tapMethod(methods, cash());
    ASSERT_TRUE(hostEnded());
    ASSERT_EQ(hostResults.size(), 1);
    EXPECT_TRUE(hostResults.first().second);
    EXPECT_TRUE(loggedOut);
    // As a host does it: the next charge from the first one's completion. Its session check is
    // still out as the first sheet goes, and then refused.
    sandbox->scriptOnce("POST", SandboxServer::apiPath("/users/isValidToken.json"),
                        SandboxReply::unauthorized().withDelay(1500));
    TarvelloSDK::sharedSDK().chargeAmountCurrency(12, std::nullopt, nullptr, nextCompletion);
    ASSERT_TRUE(waitFor([&] { return !next.isEmpty(); }));
    step();
    // Its own end, not a dismissal by the application's way to its login screen.
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next.first().first, 1003);
    const QString notice = Language::textForFile("GlobalTexts", "sessionExpired");
    ASSERT_TRUE(waitFor([&] { return shownMessage() == notice; })) << shownMessage().toStdString();
    step();
    EXPECT_NE(root<LoginController>(), nullptr);
    EXPECT_TRUE(tap("OK"));
    step();
    EXPECT_EQ(sandbox.state().sales().size(), salesBefore + 1);
}

// A sale the back end refuses once the host has logged out under it, in cash or by card: no
// result; the merchant reads the refusal, then meets the login screen and its notice.
TEST_F(SaleRoadTest, ASaleRefusedAfterAHostsLogoutLeavesForTheLoginScreen) {
    const QString savePayment = SandboxServer::apiPath("/payments/savePayment.json");
    for (const bool card : {false, true}) {
        SCOPED_TRACE(card ? "card" : "cash");
        if (card) {
            ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
            ASSERT_TRUE(reader->presentCardNamed("chip-pin"));
        }
        PickPaymentMethodController* methods = chargeOnTheKeypad({"3", "3", "0", "0"});
        ASSERT_NE(methods, nullptr);
        sandbox->scriptOnce("POST", savePayment,
                            SandboxReply::failure(51, QStringLiteral("Fondos insuficientes")));
        bool loggedOut = false;
        const auto whileWritten = logOutOnRequest(savePayment, [&] { loggedOut = true; });
        tapMethod(methods, card ? QStringLiteral("Visa Crédito") : cash());
        // The refusal shows as it would without the logout; the login screen waits for it.
        const QString refusal = QStringLiteral("Fondos insuficientes");
        ASSERT_TRUE(waitFor([&] { return shownMessage() == refusal; }))
            << shownMessage().toStdString();
        step();
        EXPECT_EQ(root<LoginController>(), nullptr);
        EXPECT_TRUE(tap("OK"));
        const QString notice = Language::textForFile("GlobalTexts", "sessionExpired");
        ASSERT_TRUE(waitFor([&] { return shownMessage() == notice; }))
            << shownMessage().toStdString();
        step();
        EXPECT_TRUE(loggedOut);
        EXPECT_NE(root<LoginController>(), nullptr);
        EXPECT_EQ(sandbox.state().sales().size(), salesBefore);
        EXPECT_TRUE(tap("OK"));
        step();
    }
}

// The host's cash sheet over the application's window; the host logs out while its sale is with
// the back end, and from that sale's completion sets the token of another merchant's user and
// charges: the check of that token opens the other user's session for the host. The
// application's screens belong to the session that ended: once the host's sheet has gone they
// give way to the login screen with its notice, and never sell under the other user's session.
TEST_F(SessionEndTest, TheApplicationNeverSellsUnderASessionOpenedAfterItsOwnEnded) {
    for (const bool sameUser : {false, true}) {
        SCOPED_TRACE(sameUser ? "the same user's token" : "another user's token");
        if (sameUser) {
            ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
        }
        hostResults.clear();
        const qsizetype before = sandbox.state().sales().size();
        const std::shared_ptr<Session> application = Session::application();
        ASSERT_NE(application, nullptr);
        PickPaymentMethodController* methods = hostCharges(33, {}, true);
        ASSERT_NE(methods, nullptr);
        sandbox->scriptOnce("POST", savePayment(), SandboxReply::routedHeld());
        const int sent = requestsTo(savePayment());
        tapMethod(methods, cash());
        ASSERT_TRUE(gotRequest(savePayment(), sent));
        TarvelloSDK::sharedSDK().logout();
        step();
        // From the completion, as a host does it: the other token, and the next charge.
        const SandboxUser* other =
            sandbox.state().userByEmail(sameUser ? "marta@cafeaurora.com" : "luis@cafe-aurora.com");
        ASSERT_NE(other, nullptr);
        const QString token = sandbox.state().issueToken(other->userId);
        QList<int> next;
        hostResultsHook = [&, token] {
            TarvelloSDK::sharedSDK().setUserToken(token);
            TarvelloSDK::sharedSDK().chargeAmountCurrency(
                6, std::nullopt, nullptr,
                [&](const QVariantMap& result, bool) { next << codeOf(result); });
        };
        sandbox->releaseHeld();
        ASSERT_TRUE(hostEnded());
        EXPECT_TRUE(hostResults.first().second);
        // The host's next sheet runs under its new session, over the application's window.
        ASSERT_TRUE(waitFor([&] { return qobject_cast<PickPaymentMethodController*>(shown()); }));
        step();
        EXPECT_TRUE(Session::openSession() && Session::openSession() != application);
        EXPECT_FALSE(Session::applicationIsOpen());
        // The host closes its sheet: the application shows its login screen, not its keypad.
        auto* sheet = qobject_cast<NavigationController*>(top());
        ASSERT_NE(sheet, nullptr);
        sheet->presentingViewController()->dismissViewControllerAnimated(true);
        ASSERT_TRUE(waitFor([&] { return !next.isEmpty(); }));
        EXPECT_EQ(next.first(), 1000);
        const QString notice = Language::textForFile("GlobalTexts", "sessionExpired");
        ASSERT_TRUE(waitFor([&] { return shownMessage() == notice; }))
            << (shown() ? shown()->metaObject()->className() : "nothing");
        step();
        EXPECT_NE(root<LoginController>(), nullptr);
        EXPECT_EQ(tabBar(), nullptr);
        EXPECT_TRUE(tap("OK"));
        step();
        // Only the host's sale was registered, under the user who logged in.
        ASSERT_EQ(sandbox.state().sales().size(), before + 1);
        EXPECT_EQ(sandbox.state().sales().last().userId,
                  sandbox.state().userByEmail("marta@cafeaurora.com")->userId);
        // The host's session is its own: the host logs it out.
        TarvelloSDK::sharedSDK().logout();
        TarvelloSDK::sharedSDK().setUserToken(QString(""));
        step();
    }
}

// A 401 to a chip card's registration is the session's end, as a swipe's is: the host's charge
// ends with 1003 once, nothing is registered, and the application meets its login notice.
TEST_F(SessionEndTest, AChipRegistrationAnswered401EndsTheSession) {
    // No timer here: only the card's answer may end the session.
    User::instance().setSessionTimeout(0);
    SessionTimer::instance().resetTimer();
    ASSERT_TRUE(reader->presentCardNamed("chip-pin"));
    PickPaymentMethodController* methods = hostCharges(44, {}, true);
    ASSERT_NE(methods, nullptr);
    sandbox->scriptOnce("POST", savePayment(), SandboxReply::unauthorized());
    const qsizetype before = sandbox.state().sales().size();
    tapMethod(methods, QStringLiteral("Visa Crédito"));
    ASSERT_TRUE(hostEnded());
    ASSERT_EQ(hostResults.size(), 1);
    EXPECT_FALSE(hostResults.first().second);
    EXPECT_EQ(codeOf(hostResults.first().first), 1003);
    EXPECT_FALSE(User::instance().isLoggedIn());
    ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
    EXPECT_EQ(sandbox.state().sales().size(), before);
    EXPECT_EQ(hostResults.size(), 1);
}

// The application's card sale (chip, tap or swipe), accepted at its registration, whose
// completion is turned away as from an expired session (401 or 403): the session ends, and the sale
// is not approved, since the back end never had its completion. The merchant reads the refusal,
// never a result, then meets the login screen with its notice.
TEST_F(SessionEndTest, ACardSalesCompletionRefusedAsExpiredShowsTheRefusalThenTheLoginScreen) {
    const struct {
        const char* card;
        SandboxReply answer;
        QString refusal;
    } cases[] = {
        {"chip-pin", SandboxReply::unauthorized("Sesión vencida"), "Sesión vencida"},
        {"chip-pin", SandboxReply::failure(403, "Acceso denegado", "FORBIDDEN", 403),
         "Acceso denegado"},
        {"contactless", SandboxReply::unauthorized("Sesión vencida"), "Sesión vencida"},
        {"contactless", SandboxReply::failure(403, "Acceso denegado", "FORBIDDEN", 403),
         "Acceso denegado"},
        {"swipe", SandboxReply::unauthorized("Sesión vencida"), "Sesión vencida"},
        {"swipe", SandboxReply::failure(403, "Acceso denegado", "FORBIDDEN", 403),
         "Acceso denegado"},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " " + std::to_string(c.answer.status));
        if (!first) {
            ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
        }
        first = false;
        // No timer here: only the report's answer may end the session.
        User::instance().setSessionTimeout(0);
        SessionTimer::instance().resetTimer();
        const std::shared_ptr<Session> application = Session::application();
        const qsizetype before = sandbox.state().sales().size();
        ASSERT_TRUE(reader->presentCardNamed(QString::fromLatin1(c.card)));
        sandbox->scriptOnce("POST", completion(), c.answer, reportOfCase(sandbox.state()));
        PickPaymentMethodController* methods = chargeOnTheKeypad({"4", "4", "0", "0"});
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, QStringLiteral("Visa Crédito"));
        ASSERT_TRUE(waitFor([&] { return shownMessage() == c.refusal; }))
            << "shown: " << (shown() ? shown()->metaObject()->className() : "nothing") << " "
            << shownMessage().toStdString();
        EXPECT_EQ(application->ended(), SessionEnd::Expiry);
        // The refusal stays until the merchant has read it.
        step();
        if (&c == &cases[0]) {
            // Pictured once the processing overlay has come down under it.
            clock->advance(1000);
            step();
            shoot("session_end_card_refusal.png");
        }
        EXPECT_EQ(root<LoginController>(), nullptr) << "the login screen came early";
        EXPECT_TRUE(tap("OK"));
        step();
        ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
        ASSERT_EQ(sandbox.state().sales().size(), before + 1);
        EXPECT_EQ(sandbox.state().sales().last().status, "pending");
        reader->removeCard();
    }
}

// The application's approved card sale waits for the cardholder's signature as the host logs
// out, and the host then opens another user's session. The result after the signature belongs to
// the sale's own session: its print says that session has expired and asks nothing of the back
// end, never printing as the other user.
TEST_F(SessionEndTest, AKeptSignaturesResultNeverPrintsUnderAnotherUsersSession) {
    ASSERT_TRUE(reader->presentCardNamed("chip-signature"));
    PickPaymentMethodController* methods = chargeOnTheKeypad({"3", "0", "0", "0", "0"});
    ASSERT_NE(methods, nullptr);
    tapMethod(methods, QStringLiteral("Visa Crédito"));
    signature = waitForScreen<SignatureViewController>();
    ASSERT_NE(signature, nullptr);
    TarvelloSDK::sharedSDK().logout();
    step();
    // The host's next call, with another user's token, opens that user's session.
    const SandboxUser* other = sandbox.state().userByEmail("luis@cafe-aurora.com");
    ASSERT_NE(other, nullptr);
    TarvelloSDK::sharedSDK().setUserToken(sandbox.state().issueToken(other->userId));
    bool answered = false;
    TarvelloSDK::sharedSDK().retrieveBatchInformation(
        [&](const QVariantMap&, bool) { answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    step();
    ASSERT_NE(Session::openSession(), nullptr);
    EXPECT_NE(Session::openSession(), Session::application());
    ASSERT_EQ(shown(), signature.data());
    sign(signature);
    auto* result = waitForScreen<PaymentDoneController>();
    ASSERT_NE(result, nullptr);
    tapBarButton(result, "printItem");
    const QString notice = Language::textForFile("GlobalTexts", "sessionExpired");
    ASSERT_TRUE(waitFor([&] { return shownMessage() == notice; }))
        << "shown: " << shownMessage().toStdString();
    EXPECT_EQ(requestsTo(SandboxServer::apiPath("/invoices/getToPrint.json")), 0);
    EXPECT_TRUE(tap("OK"));
    step();
    result->outlet<QPushButton>("continueButton")->click();
    step();
    ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
    // The host's session is its own: the host logs it out.
    TarvelloSDK::sharedSDK().logout();
    TarvelloSDK::sharedSDK().setUserToken(QString(""));
    step();
}

// A kept write that fails says so, as it would without a logout: the application's 7.00 cash
// sale, the host logs out, the back end goes away. The merchant reads that the sale was not
// registered, then meets the login screen.
TEST_F(SessionEndTest, AKeptWriteThatFailsSaysSoBeforeTheLoginScreen) {
    PickPaymentMethodController* methods = chargeOnTheKeypad({"7", "0", "0"});
    ASSERT_NE(methods, nullptr);
    SandboxReply gone = SandboxReply::dropped();
    gone.held = true;
    sandbox->scriptOnce("POST", savePayment(), gone);
    const int sent = requestsTo(savePayment());
    const qsizetype before = sandbox.state().sales().size();
    tapMethod(methods, cash());
    ASSERT_TRUE(gotRequest(savePayment(), sent));
    TarvelloSDK::sharedSDK().logout();
    step();
    sandbox->releaseHeld();
    const QString failed = Language::textForFile("GlobalTexts", "connError");
    ASSERT_TRUE(waitFor([&] { return shownMessage() == failed; }))
        << "shown: " << shownMessage().toStdString();
    step();
    shoot("session_end_kept_failure.png");
    // The login screen waits for the merchant to have read it.
    EXPECT_EQ(root<LoginController>(), nullptr);
    EXPECT_TRUE(tap("OK"));
    ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
    EXPECT_EQ(sandbox.state().sales().size(), before);
}

// The merchant's own logout from the main menu: the login screen without the expiry notice. A
// host's logout meanwhile, while the logout screen waits, takes nothing further: one login screen.
TEST_F(SessionEndTest, TheApplicationsOwnLogoutThenAHostsLogoutShowOneLoginScreen) {
    for (const bool hostAfter : {false, true}) {
        SCOPED_TRACE(hostAfter ? "a host's logout after it" : "alone");
        if (hostAfter) {
            ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
        }
        tapBarButton(tabBar(), "menuButton");
        auto* menu = qobject_cast<MainMenuController*>(
            root<SlidingViewController>()->underLeftViewController());
        ASSERT_NE(menu, nullptr);
        menu->outlet<QPushButton>("closeSession")->click();
        step();
        EXPECT_TRUE(tap(Language::textForFile("Menu", "closeSession")));
        step();
        if (hostAfter) {
            clock->advance(1100);
            runEventLoopTurn();
            TarvelloSDK::sharedSDK().logout();
        }
        ASSERT_TRUE(waitFor([&] { return root<LoginController>() != nullptr; }));
        settle();
        EXPECT_TRUE(window->presentedViewControllers().isEmpty()) << shownMessage().toStdString();
        EXPECT_FALSE(User::instance().isLoggedIn());
        const std::shared_ptr<Session> ended = Session::application();
        ASSERT_NE(ended, nullptr);
        EXPECT_EQ(ended->state(), Session::State::Closed);
        EXPECT_EQ(ended->ended(), SessionEnd::ApplicationLogout);
    }
}

// The application on its login screen, no one logged in: the host's logout, its notice read.
class SessionOfOthersTest : public SessionEndTest {
protected:
    void SetUp() override {
        SessionEndTest::SetUp();
        if (HasFatalFailure())
            return;
        TarvelloSDK::sharedSDK().logout();
        ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
        luis = sandbox.state().userByEmail("luis@cafe-aurora.com")->userId;
        marta = sandbox.state().userByEmail("marta@cafeaurora.com")->userId;
        TarvelloSDK::sharedSDK().setUserToken(sandbox.state().issueToken(luis));
    }
    void TearDown() override {
        SessionCheck::setStarter(nullptr);
        TarvelloSDK::sharedSDK().setUserToken(QString(""));
        SessionEndTest::TearDown();
    }
    // Sells 5.00 in cash on the keypad, up to the receipt form.
    void sellFiveInCash() {
        PickPaymentMethodController* methods = chargeOnTheKeypad({"5", "0", "0"});
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, cash());
        ASSERT_NE(waitForScreen<SendReceiptDataController>(), nullptr);
    }
    // Every sale since the test began was made by Marta, the one user who logged in here.
    void expectOnlyMartasSales(qsizetype count) {
        const QList<SandboxSale>& sales = sandbox.state().sales();
        ASSERT_EQ(sales.size(), salesBefore + count);
        for (qsizetype i = salesBefore; i < sales.size(); ++i)
            EXPECT_EQ(sales[i].userId, marta) << "sale " << sales[i].id;
    }

    qint64 luis = 0;
    qint64 marta = 0;
};

// A host's check of another user's token, sent while no one was logged in, answers once the
// merchant has logged in on the application and sold: it ends the application's session by its
// road. The registered sale goes to its result, whose "Nuevo cobro" leads to the login screen;
// nothing of the application is sold as the host's user, and the host's operation is answered.
TEST_F(SessionOfOthersTest, AHostsCheckAnsweredAfterTheApplicationsLoginEndsItsSessionByItsRoad) {
    QList<QPointer<LoginHelper>> checks;
    SessionCheck::setStarter([&](LoginHelper* helper) { checks << helper; });
    TarvelloSDK::sharedSDK().retrieveBatchInformation(recordEndingCall());
    ASSERT_EQ(checks.size(), 1);
    SessionCheck::setStarter(nullptr);
    ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
    const std::shared_ptr<Session> application = Session::application();
    ASSERT_NO_FATAL_FAILURE(sellFiveInCash());
    checks.first()->validateLogin();
    ASSERT_TRUE(waitFor([&] { return !endingCalls->isEmpty(); }));
    EXPECT_TRUE(endingCalls->first().second);
    EXPECT_NE(application->state(), Session::State::Open);
    EXPECT_EQ(User::instance().userId(), QString::number(luis));
    auto* result = waitForScreen<PaymentDoneController>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(amountShownOn(result).toStdString(), "Has cobrado $ 5.00");
    result->outlet<QPushButton>("continueButton")->click();
    ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
    ASSERT_NO_FATAL_FAILURE(expectOnlyMartasSales(1));
    TarvelloSDK::sharedSDK().logout();
    step();
}

// The host's charge waits for a card under its user's session when the merchant logs in on the
// application: that login ends the host's session, and the charge with it, once (1003). The host
// may charge again at once, and the application sells as the merchant who logged in.
TEST_F(SessionOfOthersTest, TheApplicationsLoginEndsAHostsChargeOfAnotherSessionOnce) {
    PickPaymentMethodController* methods = hostCharges(25);
    ASSERT_NE(methods, nullptr);
    tapMethod(methods, QStringLiteral("Visa Crédito"));
    ASSERT_TRUE(waitFor([&] { return qobject_cast<DeviceController*>(hostShown()) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
    ASSERT_TRUE(hostEnded());
    settle();
    ASSERT_EQ(hostResults.size(), 1);
    EXPECT_EQ(codeOf(hostResults.first().first), 1003);
    EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
    EXPECT_TRUE(hostWindow->presentedViewControllers().isEmpty());
    ASSERT_NO_FATAL_FAILURE(sellFiveInCash());
    ASSERT_NO_FATAL_FAILURE(expectOnlyMartasSales(1));
    EXPECT_EQ(hostResults.size(), 1);
}

// The host's check opens Marta's session while the application shows its login screen; then she
// logs in on the application. Answered with the host's token, her login goes on in that session;
// with a new one, it ends that session by its road, which closes at once: the login holds nothing
// of it, nor does the main view it leads to. Either way the host's logout then brings the login
// screen with its notice, and the session closes.
TEST_F(SessionOfOthersTest,
       AHostsLogoutAfterTheApplicationsLoginOfItsOwnMerchantBringsTheLoginScreen) {
    for (const bool sameToken : {true, false}) {
        SCOPED_TRACE(sameToken ? "the host's token" : "a new token");
        const QString token = sandbox.state().issueToken(marta);
        TarvelloSDK::sharedSDK().setUserToken(token);
        bool answered = false;
        TarvelloSDK::sharedSDK().retrieveBatchInformation(
            [&](const QVariantMap&, bool) { answered = true; });
        ASSERT_TRUE(waitFor([&] { return answered; }));
        const std::shared_ptr<Session> hosts = Session::openSession();
        ASSERT_NE(hosts, nullptr);
        if (sameToken) {
            const SandboxUser* user = sandbox.state().userByEmail("marta@cafeaurora.com");
            ASSERT_NE(user, nullptr);
            sandbox->scriptOnce("POST", SandboxServer::apiPath("/users/login.json"),
                                SandboxReply::json(sandbox.state().sessionAnswer(*user, token)));
        }
        ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
        settle();
        if (sameToken) {
            EXPECT_EQ(Session::openSession(), hosts);
        } else {
            EXPECT_EQ(hosts->state(), Session::State::Closed);
            EXPECT_NE(Session::openSession(), nullptr);
        }
        EXPECT_EQ(Session::application(), Session::openSession());
        TarvelloSDK::sharedSDK().logout();
        ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
        EXPECT_EQ(Session::application()->state(), Session::State::Closed);
    }
}

// The host's card sale of 300.00, above the signature limit, by chip, tap or swipe: the session's
// timer runs out while the back end has the sale. The card-reading screen holds the expiry off:
// the cardholder signs, the signature goes up, and only then does the session end, the host
// hearing of its sale once.
TEST_F(SessionEndTest, AHostsSaleAboveTheLimitKeepsItsSignatureStepWhenTheTimerRunsOut) {
    bool first = true;
    for (const char* card : {"chip-signature", "contactless", "swipe"}) {
        SCOPED_TRACE(card);
        if (!first) {
            ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
        }
        first = false;
        hostResults.clear();
        ASSERT_TRUE(reader->presentCardNamed(QString::fromLatin1(card)));
        PickPaymentMethodController* methods = hostCharges(300);
        ASSERT_NE(methods, nullptr);
        sandbox->scriptOnce("POST", savePayment(), SandboxReply::routedHeld());
        const int sent = requestsTo(savePayment());
        const int uploads = requestsTo(signatureUpload());
        tapMethod(methods, QStringLiteral("Visa Crédito"));
        ASSERT_TRUE(gotRequest(savePayment(), sent));
        step();
        clock->advance(kTimeoutSeconds * 1000);
        step();
        EXPECT_TRUE(hostResults.isEmpty());
        sandbox->releaseHeld();
        QPointer<SignatureViewController> signature;
        ASSERT_TRUE(waitFor([&] {
            signature = qobject_cast<SignatureViewController*>(hostWindow->topViewController());
            return signature != nullptr || !hostResults.isEmpty();
        }));
        ASSERT_NE(signature, nullptr) << "no signature step";
        EXPECT_TRUE(hostResults.isEmpty());
        sign(signature);
        EXPECT_TRUE(gotRequest(signatureUpload(), uploads));
        ASSERT_TRUE(hostEnded());
        settle();
        ASSERT_EQ(hostResults.size(), 1);
        EXPECT_TRUE(hostResults.first().second) << codeOf(hostResults.first().first);
        EXPECT_EQ(hostResults.first().first.value("operationId").toLongLong(),
                  sandbox.state().sales().last().id);
        EXPECT_EQ(requestsTo(signatureUpload()), uploads + 1);
        ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
        reader->removeCard();
    }
}

} // namespace
