#pragma once

#include "SaleRoadFixture.h"
#include "support/CaseRequests.h"

#include "model/values/CBUStatus.h"
#include "onboarding/LoginTransitionCoordinator.h"
#include "session/Session.h"
#include "session/SessionTimer.h"
#include "settings/bank_account/CBUStatusController.h"
#include "settings/bank_account/TVLinkCBUViewController.h"
#include "settings/configuration/ConfigurationController.h"
#include "ui_kit/TVProgressButton.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sessionendtest {

using namespace onboardingtest;

// The merchant's session ends while something of it is under way: what the application's main
// view writes or where its sale stands, what it presents that writes, or a host's charge sheet
// over its window. Every way a session ends takes one road: what is under way keeps what it
// writes, shows what the back end registered (once) and is then left by the merchant; only then
// does the login screen come, with its expiry notice. A second end while the first waits joins
// it: it shows nothing early and takes nothing away.
enum class Write {
    Cash,           // the application's cash sale is with the back end
    Card,           // its chip card sale is with the back end
    SwipedCard,     // its swiped card sale is with the back end
    Signature,      // its approved card sale above the signature limit waits for the signature
    Receipt,        // its registered sale is on the receipt form
    ShopOrder,      // the reader shop's order is with the back end
    ShopRefusal,    // the reader shop's order is with the back end, which refuses it
    ShopFailure,    // the reader shop's order is with the back end, whose connection drops
    SettingRefusal, // a setting switched in the application's settings, which the back end refuses
    SettingFailure, // a setting switched in the application's settings, whose connection drops
    BankLink,       // a bank-account link presented over the main view is with the back end
    HostSheet,      // a host's cash sheet over the application's window is with the back end
};
enum class End {
    HostLogout,            // the host's logout
    SettingsRow,           // the logout row of the SDK's settings sheet, opened by the host
    HostRequest401,        // a 401 to a host's request without screens
    HostLookup401,         // a 401 to a host's request with screens (its charge's plans)
    ApplicationRequest401, // a 401 to a request of the application's own, without screens
    Card401,               // a 401 to the card's own registration (a request with screens)
    Status401,             // a 401 to the swiped card's status report: the sale is refused
    Timer,                 // the session's inactivity timer runs out
};

// The application's own logout is not in the table: its menu cannot be reached while anything of
// the table is under way (the loading overlay, or a screen presented over the main view). It is
// tested on its own below.
struct EndCase {
    Write write;
    End first;
    std::optional<End> second; // while the first waits
};

inline const char* named(Write write) {
    switch (write) {
    case Write::Cash:
        return "Cash";
    case Write::Card:
        return "Card";
    case Write::SwipedCard:
        return "SwipedCard";
    case Write::Signature:
        return "Signature";
    case Write::Receipt:
        return "Receipt";
    case Write::ShopOrder:
        return "ShopOrder";
    case Write::ShopRefusal:
        return "ShopRefusal";
    case Write::ShopFailure:
        return "ShopFailure";
    case Write::SettingRefusal:
        return "SettingRefusal";
    case Write::SettingFailure:
        return "SettingFailure";
    case Write::BankLink:
        return "BankLink";
    case Write::HostSheet:
        return "HostSheet";
    }
    return "";
}
inline const char* named(End end) {
    switch (end) {
    case End::HostLogout:
        return "HostLogout";
    case End::SettingsRow:
        return "SettingsRow";
    case End::HostRequest401:
        return "HostRequest401";
    case End::HostLookup401:
        return "HostLookup401";
    case End::ApplicationRequest401:
        return "ApplicationRequest401";
    case End::Card401:
        return "Card401";
    case End::Status401:
        return "Status401";
    case End::Timer:
        return "Timer";
    }
    return "";
}
// How gtest prints a write: by its name.
inline void PrintTo(Write write, std::ostream* os) {
    *os << named(write);
}
inline std::string describe(const EndCase& c) {
    std::string text = std::string(named(c.write)) + " x " + named(c.first);
    if (c.second)
        text += std::string(" then ") + named(*c.second);
    return text;
}

inline bool meets(Write write, End end) {
    const bool card = write == Write::Card || write == Write::SwipedCard;
    // A refused or failed order's message, under the ends that reach a shop's order.
    if (write == Write::ShopRefusal || write == Write::ShopFailure ||
        write == Write::SettingRefusal || write == Write::SettingFailure)
        return end == End::HostLogout || end == End::Timer;
    switch (end) {
    case End::Card401:
        return card;
    case End::Status401:
        return write == Write::SwipedCard;
    case End::SettingsRow:
    case End::HostLookup401:
        // One flow of the SDK's at a time: none other opens while the host's sheet writes.
        return write != Write::HostSheet && write != Write::SwipedCard;
    case End::HostRequest401:
    case End::ApplicationRequest401:
        return write != Write::SwipedCard;
    case End::Timer:
        // The timer waits for a signature step: it ends nothing under the cardholder.
        return write != Write::SwipedCard && write != Write::Signature;
    case End::HostLogout:
        return true;
    }
    return false;
}

// Once a session has ended, only these ends can come: the host's logout, a request of the ended
// session answered 401, the timer (stopped), or the card's own registration or status answered
// 401. The host's flows and requests of the table need an open session (their session check fails
// first).
inline std::vector<End> secondEnds(Write write, End first) {
    std::vector<End> ends;
    // A card being processed holds the timer's end off until its outcome: nothing waits yet.
    if (first == End::Timer && (write == Write::Card || write == Write::SwipedCard))
        return ends;
    if (first == End::HostLogout) {
        ends.push_back(End::Timer);
        if (write == Write::Card || write == Write::SwipedCard)
            ends.push_back(End::Card401);
        else if (write == Write::Cash || write == Write::Signature || write == Write::HostSheet)
            ends.push_back(End::ApplicationRequest401);
        if (write == Write::SwipedCard)
            ends.push_back(End::Status401);
        return ends;
    }
    ends.push_back(End::HostLogout);
    if (first == End::Timer)
        ends.push_back(End::ApplicationRequest401);
    return ends;
}

inline std::vector<EndCase> endCases() {
    std::vector<EndCase> cases;
    for (const Write write :
         {Write::Cash, Write::Card, Write::SwipedCard, Write::Signature, Write::Receipt,
          Write::ShopOrder, Write::ShopRefusal, Write::ShopFailure, Write::SettingRefusal,
          Write::SettingFailure, Write::BankLink, Write::HostSheet})
        for (const End first :
             {End::HostLogout, End::SettingsRow, End::HostRequest401, End::HostLookup401,
              End::ApplicationRequest401, End::Card401, End::Status401, End::Timer}) {
            if (!meets(write, first))
                continue;
            cases.push_back({write, first, std::nullopt});
            for (const End second : secondEnds(write, first))
                cases.push_back({write, first, second});
        }
    return cases;
}

// The writes of the table, each once, in its order.
inline std::vector<Write> writesOfTheTable() {
    std::vector<Write> writes;
    for (const EndCase& c : endCases())
        if (std::find(writes.begin(), writes.end(), c.write) == writes.end())
            writes.push_back(c.write);
    return writes;
}

// The inactivity time-out of the merchant's sessions in these tests: longer than any wait of a
// case, so only the timer's own end lets it run out.
inline constexpr int kTimeoutSeconds = 6 * 3600;

class SessionEndTest : public SaleRoadTest {
protected:
    void beforeLoggingIn() override {
        SandboxUser* merchant = sandbox.state().userByEmail("marta@cafeaurora.com");
        ASSERT_NE(merchant, nullptr);
        merchant->profile.insert("sessionTimeout", kTimeoutSeconds);
    }

    // The completions of the host's calls that end the session.
    using Completions = QList<QPair<QVariantMap, bool>>;
    const std::shared_ptr<Completions> endingCalls = std::make_shared<Completions>();
    TarvelloSDK::Completion recordEndingCall() {
        return [calls = endingCalls](const QVariantMap& result, bool success) {
            calls->append(qMakePair(result, success));
        };
    }
    static int codeOf(const QVariantMap& result) {
        return int(result.value("error").value<TarvelloError>().code);
    }
    QString savePayment() const { return SandboxServer::apiPath("/payments/savePayment.json"); }
    QString setOrder() const { return SandboxServer::apiPath("/sell/setOrderData.json"); }
    QString completion() const {
        return SandboxServer::apiPath("/payments/operationCompletion.json");
    }
    QString signatureUpload() const {
        return SandboxServer::apiPath("/payments/saveSignatureImage.json");
    }
    int requestsTo(const QString& path) { return int(sandbox->requestsTo(path).size()); }
    bool gotRequest(const QString& path, int before) {
        return waitFor([&] { return requestsTo(path) > before; });
    }

    // The session the application's screens belong to has started to close and still waits.
    bool applicationSessionWaits() {
        const std::shared_ptr<Session> session = Session::application();
        return session && session->state() == Session::State::Closing;
    }

    // The session ends as the end says. A host's call that ends it gets 1003.
    void endTheSession(End end) {
        TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
        const int calls = int(endingCalls->size());
        const auto answered401 = [&](const char* path) {
            sandbox->scriptOnce("POST", SandboxServer::apiPath(QString::fromLatin1(path)),
                                SandboxReply::unauthorized());
        };
        switch (end) {
        case End::HostLogout:
            sdk.logout();
            break;
        case End::SettingsRow: {
            sdk.presentSettingsFromViewControllerAllowPictureChangeAllowReaderChange(nullptr, false,
                                                                                     false);
            ConfigurationController* settings = nullptr;
            ASSERT_TRUE(waitFor([&] {
                settings = qobject_cast<ConfigurationController*>(shown());
                return settings != nullptr;
            })) << "no settings sheet";
            step();
            auto* row = settings->outlet<QAbstractButton>("logoutButton");
            ASSERT_NE(row, nullptr);
            row->click();
            break;
        }
        case End::HostRequest401:
            answered401("/batch/getPaymentMethods.json");
            sdk.retrieveBatchInformation(recordEndingCall());
            break;
        case End::HostLookup401:
            // No widget of the host's: the sheet comes over the application's window.
            answered401("/installments/getInstallments.json");
            sdk.chargeAmount(11, nullptr, recordEndingCall());
            break;
        case End::ApplicationRequest401: {
            // A lookup of the application's, as its buyer list sends it, the expiry left to the
            // session.
            answered401("/buyers/getBuyers.json");
            auto* lookup = new APIController(window->widget());
            lookup->getBuyersForUserId(User::instance().userId(), User::instance().token());
            ASSERT_TRUE(waitFor([&] { return !lookup->isWithBackEnd(); }));
            break;
        }
        case End::Card401:
            // The registration's answer, held until now.
            sandbox->releaseHeld();
            break;
        case End::Status401:
            // The registration's answer, held until now; the status that follows it is answered
            // 401.
            sandbox->releaseHeld();
            ASSERT_TRUE(waitFor([&] { return Session::application()->ended().has_value(); }));
            break;
        case End::Timer:
            clock->advance(kTimeoutSeconds * 1000);
            break;
        }
        if (end == End::HostRequest401 || end == End::HostLookup401) {
            ASSERT_TRUE(waitFor([&] { return endingCalls->size() > calls; }));
            EXPECT_EQ(codeOf(endingCalls->last().first), 1003);
        }
        step();
    }

    // The application's window, from its main view, up to where the write stands. Writes that
    // go to the back end are held there, their answer on the way (SandboxReply::routedHeld).
    void standAt(const EndCase& c) {
        const bool card401 = c.first == End::Card401 || c.second == End::Card401;
        switch (c.write) {
        case Write::Cash:
        case Write::Card:
        case Write::SwipedCard:
        case Write::HostSheet: {
            const bool card = c.write == Write::Card || c.write == Write::SwipedCard;
            if (card) {
                ASSERT_TRUE(
                    reader->presentCardNamed(c.write == Write::Card ? "chip-pin" : "swipe"));
            }
            // A first end by the card's registration is its answer; a second one is held.
            SandboxReply answer =
                card401 ? SandboxReply::unauthorized() : SandboxReply::routedHeld();
            answer.held = c.first != End::Card401;
            sandbox->scriptOnce("POST", savePayment(), answer);
            if (c.first == End::Status401 || c.second == End::Status401)
                sandbox->scriptOnce("POST", completion(), SandboxReply::unauthorized(),
                                    reportOfCase(sandbox.state()));
            const int before = requestsTo(savePayment());
            PickPaymentMethodController* methods =
                c.write == Write::HostSheet
                    ? hostCharges(33, {}, true)
                    : chargeOnTheKeypad(card ? QStringList{"4", "4", "0", "0"}
                                             : QStringList{"3", "3", "0", "0"});
            ASSERT_NE(methods, nullptr);
            tapMethod(methods, card ? QStringLiteral("Visa Crédito") : cash());
            ASSERT_TRUE(gotRequest(savePayment(), before));
            step();
            break;
        }
        case Write::Signature: {
            ASSERT_TRUE(reader->presentCardNamed("chip-signature"));
            PickPaymentMethodController* methods = chargeOnTheKeypad({"3", "0", "0", "0", "0"});
            ASSERT_NE(methods, nullptr);
            tapMethod(methods, QStringLiteral("Visa Crédito"));
            ASSERT_NE(signature = waitForScreen<SignatureViewController>(), nullptr);
            break;
        }
        case Write::Receipt: {
            PickPaymentMethodController* methods = chargeOnTheKeypad({"3", "3", "0", "0"});
            ASSERT_NE(methods, nullptr);
            tapMethod(methods, cash());
            ASSERT_NE(waitForScreen<SendReceiptDataController>(), nullptr);
            break;
        }
        case Write::ShopOrder:
        case Write::ShopRefusal:
        case Write::ShopFailure: {
            BuyReaderPaymentsController* plans = shopPlans();
            ASSERT_NE(plans, nullptr);
            SandboxReply answer = c.write == Write::ShopRefusal
                                      ? SandboxReply::failure(400, shopRefusal())
                                  : c.write == Write::ShopFailure ? SandboxReply::dropped()
                                                                  : SandboxReply::routedHeld();
            answer.held = true;
            sandbox->scriptOnce("POST", setOrder(), answer);
            const int before = requestsTo(setOrder());
            plans->view()->findChild<QPushButton*>("continueButton")->click();
            ASSERT_TRUE(gotRequest(setOrder(), before));
            step();
            break;
        }
        case Write::SettingRefusal:
        case Write::SettingFailure: {
            tapBarButton(tabBar(), "menuButton");
            auto* menu = qobject_cast<MainMenuController*>(
                root<SlidingViewController>()->underLeftViewController());
            ASSERT_NE(menu, nullptr);
            menu->outlet<QPushButton>("settingsRow")->click();
            step();
            auto* settings = waitForScreen<ConfigurationController>();
            ASSERT_NE(settings, nullptr);
            auto* tips = settings->outlet<QAbstractButton>("tipsSwitch");
            ASSERT_NE(tips, nullptr);
            settingPath =
                SandboxServer::apiPath(tips->isChecked() ? "/settings/setNotAvailableTip.json"
                                                         : "/settings/setAvailableTip.json");
            SandboxReply answer = c.write == Write::SettingRefusal
                                      ? SandboxReply::failure(400, settingRefusal())
                                      : SandboxReply::dropped();
            answer.held = true;
            sandbox->scriptOnce("POST", settingPath, answer);
            settingsBefore = requestsTo(settingPath);
            tips->click();
            ASSERT_TRUE(gotRequest(settingPath, settingsBefore));
            step();
            break;
        }
        case Write::BankLink: {
            // The account must be linked before it is paid: the check opens the link screen over
            // the main view.
            auto status = std::make_shared<CBUStatus>();
            status->setCbuNeeded(true);
            AccountSettings::instance().setCbuStatus(status);
            CBUStatusController::fromController(mainNavigation())->tryToPay([](bool) {});
            ASSERT_TRUE(
                waitFor([&] { return link = qobject_cast<TVLinkCBUViewController*>(top()); }));
            step();
            sandbox->scriptOnce("PUT", linkPath(), SandboxReply::routedHeld());
            const int before = requestsTo(linkPath());
            for (const QChar ch : QStringLiteral("marta.pagos"))
                link->textField()->insertText(QString(ch));
            link->progressButton()->click();
            ASSERT_TRUE(gotRequest(linkPath(), before));
            step();
            break;
        }
        }
    }
    QString linkPath() const { return SandboxServer::apiPath("/account/bank-account"); }
    static QString shopRefusal() { return QStringLiteral("La tarjeta fue rechazada"); }
    static QString settingRefusal() { return QStringLiteral("No se pudo cambiar la propina"); }

    // What shows once the answer comes: what the back end registered, once, and the merchant
    // leaves it.
    void seeTheOutcome(const EndCase& c) {
        const bool refused = c.first == End::Card401 || c.second == End::Card401;
        if (c.first == End::Status401 || c.second == End::Status401) {
            // The back end never had the sale's completion: the merchant reads the refusal, never
            // a result.
            const QString why = QStringLiteral("Invalid token");
            ASSERT_TRUE(waitFor([&] { return shownMessage() == why; }))
                << "shown: " << shownMessage().toStdString();
            step();
            EXPECT_EQ(root<LoginController>(), nullptr) << "the login screen came early";
            EXPECT_TRUE(tap("OK"));
            step();
            return;
        }
        switch (c.write) {
        case Write::Cash:
        case Write::Card:
        case Write::SwipedCard:
        case Write::Receipt: {
            if (refused)
                return; // nothing registered: the login screen comes
            auto* result = waitForScreen<PaymentDoneController>();
            ASSERT_NE(result, nullptr);
            const bool card = c.write == Write::Card || c.write == Write::SwipedCard;
            EXPECT_EQ(amountShownOn(result).toStdString(),
                      card ? "Has cobrado $ 44.00" : "Has cobrado $ 33.00");
            // Nothing takes the result away before the merchant leaves it.
            step();
            EXPECT_EQ(shown(), result);
            result->outlet<QPushButton>("continueButton")->click();
            break;
        }
        case Write::Signature: {
            // The cardholder still signs; the signature waits for the merchant's next session.
            ASSERT_NE(signature, nullptr) << "the signature screen went";
            EXPECT_EQ(shown(), signature.data());
            sign(signature);
            auto* result = waitForScreen<PaymentDoneController>();
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(amountShownOn(result).toStdString(), "Has cobrado $ 300.00");
            result->outlet<QPushButton>("continueButton")->click();
            break;
        }
        case Write::ShopOrder: {
            auto* done = waitForScreen<BuyReaderDoneController>();
            ASSERT_NE(done, nullptr);
            step();
            EXPECT_EQ(shown(), done);
            done->outlet<QPushButton>("continueButton")->click();
            break;
        }
        case Write::ShopRefusal:
        case Write::ShopFailure:
        case Write::SettingRefusal:
        case Write::SettingFailure: {
            // Why the write did not go through stays until the merchant has read it.
            const QString why = c.write == Write::ShopRefusal      ? shopRefusal()
                                : c.write == Write::SettingRefusal ? settingRefusal()
                                : c.write == Write::SettingFailure
                                    ? Language::textForFile("GlobalTexts", "connError")
                                    : ShopLook::connError();
            ASSERT_TRUE(waitFor([&] { return shownMessage() == why; }))
                << "shown: " << shownMessage().toStdString();
            step();
            clock->advance(2000);
            step();
            EXPECT_EQ(shownMessage(), why);
            EXPECT_EQ(root<LoginController>(), nullptr) << "the login screen came early";
            EXPECT_TRUE(tap("OK"));
            break;
        }
        case Write::BankLink:
            // Filled, the link screen closes itself once the merchant has seen it.
            ASSERT_TRUE(waitFor([&] { return !link; })) << "the link screen stays";
            break;
        case Write::HostSheet:
            ASSERT_TRUE(hostEnded());
            ASSERT_EQ(hostResults.size(), 1);
            EXPECT_TRUE(hostResults.first().second) << codeOf(hostResults.first().first);
            ASSERT_FALSE(sandbox.state().sales().isEmpty());
            EXPECT_EQ(hostResults.first().first.value("operationId").toLongLong(),
                      sandbox.state().sales().last().id);
            break;
        }
        step();
    }

    // The back end has what was written once, whole.
    void expectRegisteredOnce(const EndCase& c) {
        const bool refused = c.first == End::Card401 || c.second == End::Card401;
        const QList<SandboxSale>& sales = sandbox.state().sales();
        if (c.write == Write::SettingRefusal || c.write == Write::SettingFailure) {
            EXPECT_EQ(requestsTo(settingPath), settingsBefore + 1);
            EXPECT_EQ(sales.size(), salesBefore);
            return;
        }
        if (c.write == Write::ShopRefusal || c.write == Write::ShopFailure) {
            EXPECT_EQ(requestsTo(setOrder()), ordersBefore + 1);
            EXPECT_EQ(sales.size(), salesBefore);
            return;
        }
        if (c.write == Write::BankLink) {
            EXPECT_EQ(requestsTo(linkPath()), linksBefore + 1);
            EXPECT_EQ(sales.size(), salesBefore);
            return;
        }
        ASSERT_EQ(sales.size(), salesBefore + (refused ? 0 : 1));
        if (refused)
            return;
        if (c.first == End::Status401 || c.second == End::Status401) {
            // Registered, never completed: it counts nowhere.
            EXPECT_EQ(sales.last().status, "pending");
            return;
        }
        const bool card =
            c.write == Write::Card || c.write == Write::SwipedCard || c.write == Write::Signature;
        EXPECT_EQ(sales.last().paymentMethod.toStdString(), c.write == Write::ShopOrder
                                                                ? "readerOrder"
                                                            : card ? "card"
                                                                   : "cash");
        EXPECT_EQ(requestsTo(c.write == Write::ShopOrder ? setOrder() : savePayment()),
                  (c.write == Write::ShopOrder ? ordersBefore : paymentsBefore) + 1);
        if (c.write != Write::ShopOrder) {
            EXPECT_TRUE(
                waitFor([&] { return sandbox.state().sales().last().status == "approved"; }));
        }
        if (c.write == Write::Signature) {
            const QString saleId = QString::number(sales.last().id);
            const QVariantList kept = SignatureQueue().signatures();
            EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const QVariant& entry) {
                return entry.toMap().value("saleId") == saleId;
            })) << QJsonDocument::fromVariant(kept).toJson().toStdString();
        }
    }

    // The merchant meets the login screen and its notice, nothing of the session over it.
    void meetTheLoginScreen() {
        const QString notice = Language::textForFile("GlobalTexts", "sessionExpired");
        ASSERT_TRUE(waitFor([&] { return shownMessage() == notice; }))
            << "shown: " << (shown() ? shown()->metaObject()->className() : "nothing") << " "
            << shownMessage().toStdString();
        step();
        EXPECT_NE(root<LoginController>(), nullptr);
        EXPECT_EQ(window->presentedViewControllers().size(), 1); // the notice alone
        EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
        // Pictured once the login screen has faded in over the main view it replaced.
        clock->advance(ViewController::kTransitionMs + 100);
        step();
        shoot("session_end_login_notice.png");
        EXPECT_TRUE(tap("OK"));
        step();
    }

    // Logged in again: a kept signature goes up once and the next sale is registered.
    void sellAgain(const EndCase& c) {
        ASSERT_NO_FATAL_FAILURE(logInToTheMainView());
        if (c.write == Write::Signature) {
            EXPECT_TRUE(waitFor([&] { return requestsTo(signatureUpload()) > uploadsBefore; }));
            step();
            EXPECT_EQ(requestsTo(signatureUpload()), uploadsBefore + 1);
        }
        const qsizetype before = sandbox.state().sales().size();
        PickPaymentMethodController* methods = chargeOnTheKeypad({"5", "0", "0"});
        ASSERT_NE(methods, nullptr);
        tapMethod(methods, cash());
        ASSERT_NE(waitForScreen<SendReceiptDataController>(), nullptr);
        EXPECT_EQ(sandbox.state().sales().size(), before + 1);
    }

    void runCase(const EndCase& c) {
        endingCalls->clear();
        hostResults.clear();
        salesBefore = sandbox.state().sales().size();
        paymentsBefore = requestsTo(savePayment());
        ordersBefore = requestsTo(setOrder());
        linksBefore = requestsTo(linkPath());
        uploadsBefore = requestsTo(signatureUpload());
        receiptsBefore = requestsTo(SandboxServer::apiPath("/buyers/saveBuyer.json"));
        signature = nullptr;
        link = nullptr;

        ASSERT_NO_FATAL_FAILURE(standAt(c));
        if (c.first != End::Card401) {
            ASSERT_NO_FATAL_FAILURE(endTheSession(c.first));
        }
        if (c.second) {
            // The first end waits for what is under way (the card's own refusal only for the
            // card's processing to end).
            if (c.first != End::Card401) {
                ASSERT_TRUE(applicationSessionWaits()) << "nothing waits for the first end";
            }
            ASSERT_NO_FATAL_FAILURE(endTheSession(*c.second));
            if (c.first != End::Card401 && c.second != End::Card401) {
                // Joined: nothing shows early, nothing is taken away.
                EXPECT_TRUE(applicationSessionWaits());
                EXPECT_EQ(root<LoginController>(), nullptr) << "the login screen came early";
            }
        }
        sandbox->releaseHeld();
        ASSERT_NO_FATAL_FAILURE(seeTheOutcome(c));
        ASSERT_NO_FATAL_FAILURE(expectRegisteredOnce(c));
        // The receipt step needs the session: no receipt went.
        EXPECT_EQ(requestsTo(SandboxServer::apiPath("/buyers/saveBuyer.json")), receiptsBefore);
        ASSERT_NO_FATAL_FAILURE(meetTheLoginScreen());
        // The host heard of each of its calls once, and of its sheet once.
        const int hostCalls = (c.first == End::HostRequest401 || c.first == End::HostLookup401) +
                              (c.second == End::HostRequest401 || c.second == End::HostLookup401);
        EXPECT_EQ(endingCalls->size(), hostCalls);
        EXPECT_EQ(hostResults.size(), c.write == Write::HostSheet ? 1 : 0);
        ASSERT_NO_FATAL_FAILURE(sellAgain(c));
    }

    // The reader shop from the main menu, up to the card's plans, ready to order.
    BuyReaderPaymentsController* shopPlans();

    int paymentsBefore = 0;
    int ordersBefore = 0;
    int settingsBefore = 0;
    QString settingPath;
    int linksBefore = 0;
    int uploadsBefore = 0;
    int receiptsBefore = 0;
    QPointer<SignatureViewController> signature;
    QPointer<TVLinkCBUViewController> link;
};

// Types as a person would, a character at a time.
inline void typeInto(QWidget* in, const char* field, const QString& text) {
    auto* typed = in->findChild<TextField*>(QString::fromLatin1(field));
    ASSERT_NE(typed, nullptr) << field;
    for (const QChar c : text)
        typed->insertText(QString(c));
}

template <class Screen> inline bool ready(Screen* screen) {
    return !screen->isWaitingForBackEnd();
}

inline BuyReaderPaymentsController* SessionEndTest::shopPlans() {
    tapBarButton(tabBar(), "menuButton");
    auto* menu =
        qobject_cast<MainMenuController*>(root<SlidingViewController>()->underLeftViewController());
    if (!menu) {
        ADD_FAILURE() << "no main menu";
        return nullptr;
    }
    menu->outlet<QPushButton>("shopRow")->click();
    step();
    auto* offer = waitForScreen<BuyReader>();
    if (!offer)
        return nullptr;
    offer->outlet<QPushButton>("buyNow")->click();
    auto* catalogue = waitForScreen<BuyReaderStartController>(
        [](BuyReaderStartController* screen) { return screen->readers().has_value(); });
    if (!catalogue)
        return nullptr;
    catalogue->view()->findChild<TableView*>("tableView")->tapRowAtIndexPath({0, 0});
    catalogue->view()->findChild<QPushButton*>("buyButton")->click();
    auto* data = waitForScreen<BuyReaderEnterDataController>(ready<BuyReaderEnterDataController>);
    if (!data)
        return nullptr;
    QWidget* v = data->view();
    for (const auto& [field, text] : {std::pair{"firstName", "Marta"},
                                      {"lastName", "Ibáñez"},
                                      {"personalId", "12345678"},
                                      {"phone", "01144445555"},
                                      {"streetName", "Mitre"},
                                      {"streetNumber", "350"},
                                      {"zipCode", "5000"}})
        typeInto(v, field, QString::fromUtf8(text));
    v->findChild<PickerView*>("statePicker")->pickRow(6, 0); // Córdoba
    typeInto(v, "city", QStringLiteral("Río Cuarto"));
    v->findChild<QPushButton*>("continueButton")->click();
    auto* shipping =
        waitForScreen<BuyReaderSelectShippingController>(ready<BuyReaderSelectShippingController>);
    if (!shipping)
        return nullptr;
    shipping->view()->findChild<QPushButton*>("continueButton")->click();
    auto* choice = waitForScreen<BuyReaderPaymentController>(ready<BuyReaderPaymentController>);
    if (!choice)
        return nullptr;
    choice->view()->findChild<QPushButton*>("cardButton")->click();
    auto* card = waitForScreen<BuyReaderWithCardController>(ready<BuyReaderWithCardController>);
    if (!card)
        return nullptr;
    typeInto(card->view(), "cardNumber", QStringLiteral("5105105105105100"));
    typeInto(card->view(), "expirationDate", QStringLiteral("1230"));
    typeInto(card->view(), "securityCode", QStringLiteral("739"));
    typeInto(card->view(), "nameOnCard", QStringLiteral("MARTA IBANEZ"));
    card->view()->findChild<QPushButton*>("continueButton")->click();
    return waitForScreen<BuyReaderPaymentsController>([](BuyReaderPaymentsController* plans) {
        return !plans->isWaitingForBackEnd() && !plans->installments().isEmpty();
    });
}

} // namespace sessionendtest
