// The host's view of the flows with screens, through the SDK's own payment-method screen and the
// sandbox: one flow at a time, a logout under a flow, and the host's widget going under one.
#include "PresenterFixture.h"
#include "support/CaseRequests.h"
#include "support/MouseStroke.h"
#include "support/Printers.h"

#include "api/SignatureQueue.h"
#include "model/values/Amount.h"
#include "model/values/Currency.h"
#include "payment/FlowSale.h"
#include "payment/PaymentScreens.h"
#include "payment/card_reading/CardReadingScreens.h"
#include "payment/card_reading/DeviceController.h"
#include "payment/flow/PaymentFlowScreens.h"
#include "payment/flow/PaymentMethodCell.h"
#include "payment/flow/PickPaymentMethodController.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/ui/Services.h"
#include "reader/CardSubmission.h"
#include "reader/simulated/SimulatedReader.h"
#include "sandbox/routes/CardPaymentRoutes.h"
#include "session/CacheHelper.h"
#include "session/SessionTimer.h"
#include "support/PaymentMethodRows.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>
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
                   paymentMethodRow(screen, "Efectivo") >= 0;
        });
        settle();
        return screen;
    }

    static PickPaymentMethodController* pickScreen(Window* in) {
        const auto stack = in ? in->presentedViewControllers() : QList<ViewController*>();
        auto* nav = stack.isEmpty() ? nullptr : qobject_cast<NavigationController*>(stack.first());
        return nav ? qobject_cast<PickPaymentMethodController*>(nav->topViewController()) : nullptr;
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
    EXPECT_DOUBLE_EQ(FlowSale::saleFor(screen)->total()->doubleValue(), 11);
    EXPECT_EQ(Currency::instance()->code(), currency);
    EXPECT_TRUE(sandbox->requestsTo(kLookup).isEmpty());
    EXPECT_EQ(first.count(), 0);
    EXPECT_TRUE(tapPaymentMethod(screen, "Efectivo"));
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

// The host's charge and an operation without screens check the host's token side by side. Both
// answers speak of one merchant: the later one goes on in the session the earlier one opened, and
// the host's logout ends the charge once, on its payment-method screen or still checking.
TEST_F(HostFlowTest, TheHostsLogoutEndsItsChargeWhicheverCheckOpenedTheSession) {
    enum class Order { ChargeFirst, OperationFirst, LogoutBeforeTheChargesCheck };
    for (const Order order :
         {Order::ChargeFirst, Order::OperationFirst, Order::LogoutBeforeTheChargesCheck}) {
        SCOPED_TRACE(int(order));
        completions.calls.clear();
        QList<QPointer<LoginHelper>> checks;
        SessionCheck::setStarter([&](LoginHelper* helper) { checks << helper; });
        TarvelloSDK::sharedSDK().chargeAmount(11, &host, completions.completion());
        HostCompletions& operation = another();
        TarvelloSDK::sharedSDK().retrieveBatchInformation(operation.completion());
        ASSERT_EQ(checks.size(), 2);
        const auto chargeChecked = [&] {
            checks[0]->validateLogin();
            ASSERT_TRUE(waitFor([&] {
                PickPaymentMethodController* methods = pickScreen(window);
                return methods && paymentMethodRow(methods, "Efectivo") >= 0;
            }));
        };
        const auto operationChecked = [&] {
            checks[1]->validateLogin();
            ASSERT_TRUE(waitFor([&] { return operation.count() == 1; }));
            EXPECT_TRUE(operation.calls[0].success) << operation.errorText().toStdString();
        };
        if (order == Order::ChargeFirst) {
            ASSERT_NO_FATAL_FAILURE(chargeChecked());
            ASSERT_NO_FATAL_FAILURE(operationChecked());
        } else {
            ASSERT_NO_FATAL_FAILURE(operationChecked());
            if (order == Order::OperationFirst) {
                ASSERT_NO_FATAL_FAILURE(chargeChecked());
            }
        }
        EXPECT_EQ(completions.count(), 0);
        TarvelloSDK::sharedSDK().logout();
        settle();
        ASSERT_EQ(completions.count(), 1);
        EXPECT_EQ(completions.errorCode(), 1003);
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_FALSE(SDKSheetFlow::isFlowOnScreen());
        EXPECT_FALSE(Session::openSession());
        // The charge's check still out went with its flow, so nothing of it answers; the host's
        // next charge is not refused.
        if (order == Order::LogoutBeforeTheChargesCheck) {
            EXPECT_TRUE(checks[0].isNull());
        }
        settle();
        EXPECT_EQ(completions.count(), 1);
        SessionCheck::setStarter(nullptr);
        HostCompletions& next = another();
        TarvelloSDK::sharedSDK().chargeAmount(12, &host, next.completion());
        ASSERT_TRUE(waitFor([&] { return pickScreen(window) != nullptr; }));
        EXPECT_EQ(next.count(), 0);
        sheet()->dismissViewControllerAnimated(false);
        ASSERT_TRUE(waitFor([&] { return next.count() == 1; }));
        EXPECT_EQ(next.errorCode(), 1000);
        TarvelloSDK::sharedSDK().logout();
        settle();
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
    EXPECT_TRUE(tapPaymentMethod(screen, "Efectivo"));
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

// The host logs out while the sheet of a cash sale the back end registered is closing: the host
// hears of the sale, with its result.
TEST_F(HostFlowTest, ALogoutWhileThePaidChargesSheetClosesReportsTheSale) {
    logIn();
    PickPaymentMethodController* screen = charge(30, &host, completions.completion());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(tapPaymentMethod(screen, "Efectivo"));
    ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->isBeingDismissed(); }));
    ASSERT_EQ(completions.count(), 0);
    TarvelloSDK::sharedSDK().logout();
    settle();
    ASSERT_EQ(completions.count(), 1);
    EXPECT_TRUE(completions.calls[0].success);
    ASSERT_FALSE(sandbox.state().sales().isEmpty());
    const SandboxSale& sale = sandbox.state().sales().last();
    EXPECT_EQ(completions.calls[0].result.value("operationId").toLongLong(), sale.id);
    EXPECT_DOUBLE_EQ(completions.calls[0].result.value("amount").toDouble(), 30);
    EXPECT_FALSE(User::instance().isLoggedIn());
}

// The host logs out while an operation of its flow is with the back end: the flow stays up,
// with the SDK's own screens and a simulated reader, until the back end answers, and the host
// hears of that answer once.
class LogoutUnderAnOperationTest : public HostFlowTest {
protected:
    // Card fields are encrypted with the session token: this one is long enough.
    static inline const QString kCardToken = QStringLiteral("tok_aurora_ana_card_reader_session");

    void SetUp() override {
        HostFlowTest::SetUp();
        Storyboard::removeViewController(PaymentScreens::device.storyboard,
                                         PaymentScreens::device.identifier);
        CardReadingScreens::registerScreens();
        // No one logged in: each flow checks the token with the sandbox, as for a host.
        ASSERT_TRUE(startOnSandbox(sandbox, kCardToken));
        reader = SimulatedReader::withDefaultReaders();
        Services::set<ReaderFactory>(reader);
    }
    void TearDown() override {
        HostFlowTest::TearDown();
        Services::set<ReaderFactory>(nullptr);
        reader.reset();
    }

    // Charges the amount in pesos and taps the payment method once the sheet lists it.
    void chargeWith(double amount, const char* method) {
        TarvelloSDK::sharedSDK().chargeAmountCurrency(amount, QStringLiteral("484"), &host,
                                                      completions.completion());
        EXPECT_TRUE(waitFor([&] {
            PickPaymentMethodController* screen = pickScreen(window);
            return screen && !screen->isDisplayingActivityIndicator() &&
                   tapPaymentMethod(screen, QString::fromUtf8(method));
        })) << "no payment method "
            << method;
    }

    // A sale of the merchant the back end approved; cash or card.
    SandboxSale* approvedSale(const char* method) {
        SandboxSale* sale = sandbox.state().sale(sandbox.addApprovedCardSale().toLongLong());
        if (sale)
            sale->paymentMethod = QString::fromLatin1(method);
        return sale;
    }

    // The signature step shows over the card-reading screen.
    bool signatureOnScreen() const {
        for (ViewController* shown : window->presentedViewControllers()) {
            auto* navigation = qobject_cast<NavigationController*>(shown);
            if (qobject_cast<SignatureViewController*>(shown) ||
                (navigation &&
                 qobject_cast<SignatureViewController*>(navigation->topViewController())))
                return true;
        }
        return false;
    }

    std::shared_ptr<SimulatedReader> reader;
};

// Each operation in flight when the host logs out: the session goes at once, the sheet stays
// up (a second logout changes nothing) until the back end answers; then the flow ends once, with
// the operation's result when it was registered (without the signature step: its session is
// gone) and 1003 when it was refused, the reader answered as for that outcome.
TEST_F(LogoutUnderAnOperationTest, TheFlowEndsOnceByTheAnswerOfTheOperationInFlight) {
    const QString completion = SandboxServer::apiPath("/payments/operationCompletion.json");
    qint64 voided = 0;
    const struct {
        const char* name;
        const char* card; // presented on the reader; none for cash
        QString path;     // the request the host logs out on
        std::function<void()> start;
        std::function<void(const HostCompletions::Call&)> check;
    } rows[] = {
        {"a chip sale the back end approves, above the signature limit", "chip-signature",
         kSavePayment, [&] { chargeWith(300, "Visa Crédito"); },
         [&](const HostCompletions::Call& call) {
             ASSERT_TRUE(call.success);
             const SandboxSale& sale = sandbox.state().sales().last();
             EXPECT_EQ(call.result.value("operationId").toLongLong(), sale.id);
             EXPECT_EQ(call.result.value("entry"), "emv");
             // The card's completion was reported, in the name the sale went in.
             EXPECT_EQ(CardPaymentRoutes::reportsFor(sandbox.state(), sale.id), QStringList{"1"});
             EXPECT_EQ(sandbox->requestsTo(completion).last().field("token"), kCardToken);
             EXPECT_EQ(reader->lastArguments("sendOnlineProcessResult").value(0),
                       CardSubmission::kApproved);
         }},
        {"a chip sale the back end refuses", "chip-pin", kSavePayment,
         [&] {
             CardPaymentRoutes::Script refused;
             refused.refusal = QVariantMap{
                 {"code", 51}, {"message", "Fondos insuficientes"}, {"customCode", "05"}};
             CardPaymentRoutes::scriptNext(sandbox.state(), refused);
             chargeWith(30, "Visa Crédito");
         },
         [&](const HostCompletions::Call& call) {
             EXPECT_FALSE(call.success);
             EXPECT_EQ(call.result.value("error").value<TarvelloError>().code, 1003);
             // The reader got the refusal's authorisation response.
             EXPECT_EQ(reader->lastArguments("sendOnlineProcessResult").value(0),
                       CardSubmission::kDeclined);
         }},
        {"a swiped sale, confirmed after its registration", "swipe", kSavePayment,
         [&] { chargeWith(40, "Visa Crédito"); },
         [&](const HostCompletions::Call& call) {
             ASSERT_TRUE(call.success);
             const SandboxSale& sale = sandbox.state().sales().last();
             EXPECT_EQ(call.result.value("operationId").toLongLong(), sale.id);
             EXPECT_EQ(CardPaymentRoutes::reportsFor(sandbox.state(), sale.id), QStringList{"1"});
             EXPECT_EQ(sandbox->requestsTo(completion).last().field("token"), kCardToken);
         }},
        {"a cash sale", nullptr, kSavePayment, [&] { chargeWith(15, "Efectivo"); },
         [&](const HostCompletions::Call& call) {
             ASSERT_TRUE(call.success);
             EXPECT_EQ(call.result.value("operationId").toLongLong(),
                       sandbox.state().sales().last().id);
             EXPECT_DOUBLE_EQ(call.result.value("amount").toDouble(), 15);
         }},
        {"a card void", "chip-pin", SandboxServer::apiPath("/operations/makeAnnulation.json"),
         [&] {
             SandboxSale* sale = approvedSale("card");
             ASSERT_NE(sale, nullptr);
             voided = sale->id;
             TarvelloSDK::sharedSDK().refundOperationID(QString::number(voided), &host,
                                                        completions.completion());
         },
         [&](const HostCompletions::Call& call) {
             ASSERT_TRUE(call.success);
             EXPECT_EQ(call.result.value("operationId").toLongLong(), voided);
             EXPECT_EQ(call.result.value("status"), "voided");
         }},
        {"a cash void", nullptr, SandboxServer::apiPath("/payments/annulation.json"),
         [&] {
             SandboxSale* sale = approvedSale("cash");
             ASSERT_NE(sale, nullptr);
             voided = sale->id;
             TarvelloSDK::sharedSDK().refundOperationID(QString::number(voided), &host,
                                                        completions.completion());
         },
         [&](const HostCompletions::Call& call) {
             EXPECT_TRUE(call.success);
             EXPECT_EQ(sandbox.state().sale(voided)->status, "voided");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        completions.calls.clear();
        sandbox->clearRequests();
        reader->clearCalls();
        if (row.card) {
            ASSERT_TRUE(reader->presentCardNamed(QString::fromLatin1(row.card)));
        }
        bool loggedOut = false;
        const QMetaObject::Connection moment =
            QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &host,
                             [&](const SandboxRequest& request) {
                                 if (loggedOut || request.path != row.path)
                                     return;
                                 // The back end has the operation and has not answered.
                                 loggedOut = true;
                                 TarvelloSDK::sharedSDK().logout();
                                 EXPECT_FALSE(User::instance().isLoggedIn());
                                 TarvelloSDK::sharedSDK().logout();
                                 EXPECT_NE(sheet(), nullptr);
                                 EXPECT_EQ(completions.count(), 0);
                             });
        row.start();
        bool signatureShown = false;
        EXPECT_TRUE(waitFor([&] {
            signatureShown = signatureShown || signatureOnScreen();
            return completions.count() > 0;
        }));
        settle();
        QObject::disconnect(moment);
        EXPECT_TRUE(loggedOut);
        ASSERT_EQ(completions.count(), 1);
        EXPECT_TRUE(completions.calls[0].sheetGone);
        row.check(completions.calls[0]);
        EXPECT_FALSE(signatureShown);
        EXPECT_TRUE(sandbox->requestsTo(SandboxServer::apiPath("/payments/saveSignatureImage.json"))
                        .isEmpty());
        // Later logouts reach no flow.
        TarvelloSDK::sharedSDK().logout();
        settle();
        EXPECT_EQ(completions.count(), 1);
        reader->removeCard();
    }
}

// The host closes the sheet while the cash sale waits for the back end after a logout: the flow
// ends there, once; the sale registered meanwhile reports nothing more.
TEST_F(LogoutUnderAnOperationTest, TheSheetClosedWhileWaitingEndsTheFlowOnce) {
    bool closed = false;
    QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &host,
                     [&](const SandboxRequest& request) {
                         if (closed || request.path != kSavePayment)
                             return;
                         closed = true;
                         TarvelloSDK::sharedSDK().logout();
                         window->rootViewController()->dismissViewControllerAnimated(false);
                     });
    chargeWith(15, "Efectivo");
    ASSERT_TRUE(waitFor([&] { return completions.count() > 0; }));
    ASSERT_TRUE(waitFor([&] { return !sandbox.state().sales().isEmpty(); }));
    settle();
    ASSERT_EQ(completions.count(), 1);
    EXPECT_EQ(completions.errorCode(), 1000);
    EXPECT_EQ(sheet(), nullptr);
}

} // namespace host_flow_test

namespace host_flow_test {

// The session closes under a flow whose operation the back end has approved: during the
// approval, on the signature screen of a chip sale above the signature limit, or on the receipt
// form. The host hears of the
// registered operation, once, with its result; a signature on its way up is not lost.
class SessionClosedAfterApprovalTest : public LogoutUnderAnOperationTest {
protected:
    void TearDown() override {
        User::instance().setSessionTimeout(0);
        SessionTimer::instance().resetTimer();
        LogoutUnderAnOperationTest::TearDown();
    }

    SignatureViewController* shownSignature() const {
        for (ViewController* shown : window->presentedViewControllers())
            if (auto* signature = qobject_cast<SignatureViewController*>(shown))
                return signature;
        return nullptr;
    }
    // Charges 300.00 on the chip card that signs; the sandbox approves it.
    SignatureViewController* signatureOfAChipSale() {
        EXPECT_TRUE(reader->presentCardNamed(QStringLiteral("chip-signature")));
        chargeWith(300, "Visa Crédito");
        EXPECT_TRUE(waitFor([&] { return shownSignature() != nullptr; }));
        settle();
        return shownSignature();
    }
    static void sign(SignatureViewController* signature) {
        scribbleAcross(signature->signatureContainerView());
        signature->continueButton()->click();
    }
    // The charge's sheet on its payment-method screen, then the receipt form of a card sale the
    // back end approved, as the step before it opens the form.
    SendReceiptDataController* receiptFormOfAnApprovedSale() {
        chargeWith(20, "Visa Crédito");
        auto* navigation = qobject_cast<NavigationController*>(sheet());
        const QString id = sandbox.addApprovedCardSale();
        auto sale = Sale::init();
        sale->setSaleId(id);
        sale->setSubtotal(Amount::initWithDouble(20));
        sale->setJson(QVariantMap{{"success", "OK"}, {"id", id.toLongLong()}});
        sale->setCustomResponse(
            QVariantMap{{"operationId", id.toLongLong()}, {"amount", 20}, {"entry", "swipe"}});
        auto* form = qobject_cast<SendReceiptDataController*>(
            Storyboard::instantiate(SignatureReceiptScreens::receiptData));
        if (!navigation || !form)
            return nullptr;
        form->setSale(sale);
        navigation->pushViewController(form, true);
        settle();
        return form;
    }
    static void sendReceipt(SendReceiptDataController* form) {
        form->field("firstName")->setText(QStringLiteral("Ana Diaz"));
        form->field("emailAddress")->setText(QStringLiteral("ana@correo.com"));
        form->navigationController()
            ->navigationBar()
            ->findChild<QToolButton*>("sendButton")
            ->click();
    }
    // The sale the operation's result names.
    const SandboxSale* resultSale() {
        return completions.calls.isEmpty()
                   ? nullptr
                   : sandbox.state().sale(
                         completions.calls[0].result.value("operationId").toLongLong());
    }
};

TEST_F(SessionClosedAfterApprovalTest, TheFlowEndsOnceWithTheApprovedOperation) {
    const QString upload = SandboxServer::apiPath("/payments/saveSignatureImage.json");
    const QString receipt = SandboxServer::apiPath("/buyers/saveBuyer.json");
    SignatureQueue& queue = SignatureQueue::sharedQueue();
    // Logs the host out once the back end has the request on the path, before it answers.
    QString logoutOn;
    bool signatureSeen = false;
    QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &host,
                     [&](const SandboxRequest& request) {
                         if (logoutOn.isEmpty() || request.path != logoutOn)
                             return;
                         logoutOn.clear();
                         TarvelloSDK::sharedSDK().logout();
                     });
    const struct {
        const char* name;
        std::function<void()> run;
        bool expired; // the session expired, rather than the host logging out
        // The approved sale's own checks; none for the row before any approval, which fails.
        std::function<void(const SandboxSale&)> check;
    } rows[] = {
        {"a logout while the signature goes up",
         [&] {
             SignatureViewController* signature = signatureOfAChipSale();
             ASSERT_NE(signature, nullptr);
             logoutOn = upload;
             sign(signature);
         },
         false,
         [&](const SandboxSale& sale) {
             EXPECT_DOUBLE_EQ(completions.calls[0].result.value("amount").toDouble(), 300);
             EXPECT_EQ(completions.calls[0].result.value("entry"), "emv");
             // Uploaded in the name it went in, or still queued for the merchant's next session.
             EXPECT_TRUE(waitFor([&] {
                 return sale.data.contains("signature") ||
                        queue.hasSignatureForSaleId(QString::number(sale.id));
             }));
         }},
        {"the session timer on the signature screen",
         [&] {
             QPointer<SignatureViewController> signature = signatureOfAChipSale();
             ASSERT_NE(signature, nullptr);
             User::instance().setSessionTimeout(60);
             SessionTimer::instance().resetTimer();
             clock.clock().advance(60 * 1000);
             settle();
             // The timer never closes the step under the cardholder: the session waits for it.
             ASSERT_EQ(shownSignature(), signature.data());
             EXPECT_TRUE(User::instance().isLoggedIn());
             EXPECT_EQ(completions.count(), 0);
             sign(signature);
         },
         true,
         [&](const SandboxSale& sale) {
             EXPECT_EQ(completions.calls[0].result.value("entry"), "emv");
             EXPECT_EQ(sandbox->requestsTo(upload).size(), 1);
             EXPECT_TRUE(sale.data.contains("signature"));
         }},
        {"the session timer during the approval, before the signature step",
         [&] {
             ASSERT_TRUE(reader->presentCardNamed(QStringLiteral("chip-signature")));
             chargeWith(300, "Visa Crédito");
             // The timer runs out while the approval's green band is on the card-reading screen:
             // the signature step still comes, and the session ends once its signature is up.
             ASSERT_TRUE(waitFor(
                 [&] { return sheet() && sheet()->view()->findChild<QWidget*>("approvedBand"); }));
             User::instance().setSessionTimeout(60);
             SessionTimer::instance().sessionExpired();
             ASSERT_TRUE(waitFor([&] { return shownSignature() != nullptr; }));
             settle();
             sign(shownSignature());
         },
         true,
         [&](const SandboxSale& sale) {
             EXPECT_TRUE(signatureSeen);
             EXPECT_EQ(sandbox->requestsTo(upload).size(), 1);
             EXPECT_TRUE(sale.data.contains("signature"));
         }},
        {"a logout during the approval, another screen over the card-reading screen",
         [&] {
             ASSERT_TRUE(reader->presentCardNamed(QStringLiteral("swipe")));
             // Another screen covers the card-reading screen while the back end has the sale:
             // the approval waits for the screen to show again.
             QPointer<DeviceController> device;
             const QMetaObject::Connection cover = QObject::connect(
                 &sandbox.server(), &SandboxServer::requestReceived, &host,
                 [&](const SandboxRequest& request) {
                     auto* navigation = qobject_cast<NavigationController*>(sheet());
                     if (device || request.path != kSavePayment || !navigation)
                         return;
                     device = qobject_cast<DeviceController*>(navigation->topViewController());
                     if (device)
                         navigation->pushViewController(new ViewController(), false);
                 });
             chargeWith(40, "Visa Crédito");
             const bool waiting = waitFor([&] { return device && device->hasPendingApproval(); });
             QObject::disconnect(cover);
             ASSERT_TRUE(waiting);
             TarvelloSDK::sharedSDK().logout();
         },
         false,
         [&](const SandboxSale& sale) {
             EXPECT_DOUBLE_EQ(completions.calls[0].result.value("amount").toDouble(), 40);
             // The card's completion was reported all the same.
             EXPECT_TRUE(waitFor([&] {
                 return CardPaymentRoutes::reportsFor(sandbox.state(), sale.id) == QStringList{"1"};
             }));
         }},
        {"a 401 to the signature upload",
         [&] {
             SignatureViewController* signature = signatureOfAChipSale();
             ASSERT_NE(signature, nullptr);
             // This sale's upload: a signature an earlier row left queued goes up as it will.
             sandbox->scriptOnce("POST", upload, SandboxReply::unauthorized(),
                                 aboutSale(sandbox.state().sales().last().id));
             sign(signature);
         },
         true,
         [&](const SandboxSale& sale) {
             EXPECT_FALSE(sale.data.contains("signature"));
             EXPECT_TRUE(queue.hasSignatureForSaleId(QString::number(sale.id)));
         }},
        {"a logout on the receipt form",
         [&] {
             ASSERT_NE(receiptFormOfAnApprovedSale(), nullptr);
             TarvelloSDK::sharedSDK().logout();
         },
         false, [](const SandboxSale&) {}},
        {"a 401 to the receipt request",
         [&] {
             SendReceiptDataController* form = receiptFormOfAnApprovedSale();
             ASSERT_NE(form, nullptr);
             sandbox->scriptOnce("POST", receipt, SandboxReply::unauthorized(),
                                 aboutSale(sandbox.state().sales().last().id));
             sendReceipt(form);
         },
         true, [&](const SandboxSale&) { EXPECT_EQ(sandbox->requestsTo(receipt).size(), 1); }},
        {"a logout on the payment-method screen, before anything is sent",
         [&] {
             ASSERT_NE(charge(20, &host, completions.completion()), nullptr);
             TarvelloSDK::sharedSDK().logout();
         },
         false, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        completions.calls.clear();
        sandbox->clearRequests();
        CacheHelper().removeSessionExpire();
        const qsizetype sales = sandbox.state().sales().size();
        signatureSeen = false;
        row.run();
        const bool ended = waitFor([&] {
            signatureSeen = signatureSeen || shownSignature();
            return completions.count() > 0;
        });
        settle();
        signatureSeen = signatureSeen || shownSignature();
        if (!ended) {
            ADD_FAILURE() << "the flow did not end";
            while (!window->presentedViewControllers().isEmpty())
                window->rootViewController()->dismissViewControllerAnimated(false);
            settle();
            reader->removeCard();
            continue;
        }
        EXPECT_EQ(completions.count(), 1);
        EXPECT_TRUE(completions.calls[0].sheetGone);
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_FALSE(User::instance().isLoggedIn());
        EXPECT_EQ(CacheHelper().isSessionExpired(), row.expired);
        if (row.check) {
            EXPECT_TRUE(completions.calls[0].success);
            if (const SandboxSale* sale = resultSale()) {
                EXPECT_EQ(sale->status, "approved");
                row.check(*sale);
            } else {
                ADD_FAILURE() << "no registered sale in the result";
            }
        } else {
            EXPECT_FALSE(completions.calls[0].success);
            EXPECT_EQ(completions.errorCode(), 1003);
            EXPECT_EQ(sandbox.state().sales().size(), sales);
        }
        // Nothing more reaches the host.
        TarvelloSDK::sharedSDK().logout();
        settle();
        EXPECT_EQ(completions.count(), 1);
        reader->removeCard();
    }
}

// A request without screens finds the session expired while a charge shows: the charge ends as
// under the host's logout (1003; held while its sale is with the back end, then its result; its
// result once the back end approved it), and the request's completion gets 1003 with the back
// end's message.
TEST_F(SessionClosedAfterApprovalTest, AnExpiredSessionOfARequestWithoutScreensEndsTheCharge) {
    const QString batches = SandboxServer::apiPath("/batch/getPaymentMethods.json");
    HostCompletions screenless;
    const auto askForBatches = [&] {
        sandbox->scriptOnce("POST", batches, SandboxReply::unauthorized("Sesión vencida"));
        TarvelloSDK::sharedSDK().retrieveBatchInformation(screenless.completion());
    };
    // While the back end has the cash sale, the batches are asked for and refused, before the
    // sale is answered.
    bool cashPending = false;
    QObject::connect(&sandbox.server(), &SandboxServer::requestReceived, &host,
                     [&](const SandboxRequest& request) {
                         if (!cashPending || request.path != kSavePayment)
                             return;
                         cashPending = false;
                         askForBatches();
                         EXPECT_TRUE(waitFor([&] { return screenless.count() > 0; }));
                         EXPECT_FALSE(User::instance().isLoggedIn());
                         EXPECT_NE(sheet(), nullptr);
                         EXPECT_EQ(completions.count(), 0);
                     });
    const struct {
        const char* name;
        std::function<void()> run;
        bool registered; // the charge ends with its sale, else with 1003
    } rows[] = {
        {"a charge on its payment-method screen",
         [&] {
             ASSERT_NE(charge(20, &host, completions.completion()), nullptr);
             askForBatches();
         },
         false},
        {"a cash sale with the back end",
         [&] {
             cashPending = true;
             chargeWith(15, "Efectivo");
         },
         true},
        {"a card sale the back end approved, on its receipt form",
         [&] {
             ASSERT_NE(receiptFormOfAnApprovedSale(), nullptr);
             askForBatches();
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        completions.calls.clear();
        screenless.calls.clear();
        row.run();
        ASSERT_TRUE(waitFor([&] { return completions.count() > 0 && screenless.count() > 0; }));
        settle();
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_FALSE(User::instance().isLoggedIn());
        ASSERT_EQ(completions.count(), 1);
        EXPECT_TRUE(completions.calls[0].sheetGone);
        if (row.registered) {
            EXPECT_TRUE(completions.calls[0].success);
            const SandboxSale* sale = resultSale();
            ASSERT_NE(sale, nullptr);
            EXPECT_EQ(sale->status, "approved");
        } else {
            EXPECT_EQ(completions.errorCode(), 1003);
            EXPECT_EQ(completions.errorText(), "Invalid User Token");
        }
        ASSERT_EQ(screenless.count(), 1);
        EXPECT_FALSE(screenless.calls[0].success);
        EXPECT_EQ(screenless.errorCode(), 1003);
        EXPECT_EQ(screenless.errorText(), "Sesión vencida");
    }
}

// The sheet closed (by the host) over an operation the back end approved ends the flow with the
// operation; closed before any approval, with 1000.
TEST_F(SessionClosedAfterApprovalTest, TheSheetClosedOverAnApprovedOperationEndsWithIt) {
    for (const bool approved : {true, false}) {
        SCOPED_TRACE(approved ? "on the signature screen of an approved sale"
                              : "on the payment-method screen");
        completions.calls.clear();
        if (approved)
            ASSERT_NE(signatureOfAChipSale(), nullptr);
        else
            ASSERT_NE(charge(20, &host, completions.completion()), nullptr);
        while (!window->presentedViewControllers().isEmpty())
            window->rootViewController()->dismissViewControllerAnimated(false);
        ASSERT_TRUE(waitFor([&] { return completions.count() > 0; }));
        settle();
        ASSERT_EQ(completions.count(), 1);
        EXPECT_EQ(completions.calls[0].success, approved);
        if (approved) {
            const SandboxSale* sale = resultSale();
            ASSERT_NE(sale, nullptr);
            EXPECT_EQ(sale->status, "approved");
        } else {
            EXPECT_EQ(completions.errorCode(), 1000);
        }
        reader->removeCard();
    }
}

} // namespace host_flow_test
