#include "DeviceFixture.h"
#include "reader/simulated/SimulatedReaderService.h"
#include "reader/views/DSpreadPinpad.h"
#include "sandbox/routes/CardPaymentRoutes.h"
#include "support/CountingRoad.h"
#include "support/LayoutCheck.h"

#include "model/Buyers.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "ui_kit/MainNavigationController.h"
#include "ui_kit/ViewControllerNavigationSpecifier.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using SaleFactory = std::function<std::shared_ptr<Sale>()>;

std::shared_ptr<Sale> saleWithMethod(TrxType trxType, std::optional<QString> method) {
    auto sale = DeviceFixture::swipedSale(12.5, trxType);
    sale->setPaymentMethodName(method ? *method : QString());
    return sale;
}

// A step the overlay shows, named, as the card transaction brings it about.
using OverlayStep = QPair<const char*, std::function<void(DeviceController*)>>;

// The card in processing, then the PIN on the reader.
QList<OverlayStep> readingSteps() {
    return {
        {"processing", [](DeviceController* screen) { screen->processingCard(); }},
        {"PIN",
         [](DeviceController* screen) {
             screen->processingCard();
             screen->enteringPin();
         }},
    };
}

} // namespace

// ---------------------------------------------------------------- sale and amount line

TEST_F(DeviceFixture, AmountLineFollowsTheOperation) {
    struct Case {
        const char* name;
        TrxType trxType;
        std::optional<QString> method;
        bool minus;
        QString caption; // "-" : no caption line at all
    } cases[] = {
        {"sale with a method", TrxType::Sale, QStringLiteral("Visa 3 cuotas"), false,
         "Visa 3 cuotas"},
        {"sale with an empty method name", TrxType::Sale, QString(""), false, "-"},
        {"sale without a method name", TrxType::Sale, std::nullopt, false, ""},
        {"refund", TrxType::Refund, QString(""), true, sectionText("SaleDetails", "refund")},
        {"void", TrxType::Annulment, QString(""), true, sectionText("SaleDetails", "cancelSale")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceController* screen = open(saleWithMethod(c.trxType, c.method));
        const QString amount = label("total")->text();
        EXPECT_EQ(amount.startsWith('-'), c.minus) << amount.toStdString();
        EXPECT_TRUE(amount.contains("12.50")) << amount.toStdString();
        QLabel* line = screen->outlet<QLabel>("totalInstallments");
        if (c.caption == "-") {
            EXPECT_EQ(line, nullptr);
        } else {
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->text(), c.caption);
        }
        closeWindow();
    }
}

TEST_F(DeviceFixture, SaleComesFromTheRefundScreenBelowElseTheSharedSale) {
    auto* below = new RefundBelow();
    below->refund->setTrxType(TrxType::Refund);
    below->refund->setSubtotal(Amount::initWithDouble(30));
    DeviceController* screen = open(nullptr, {new ViewController(), below});
    EXPECT_EQ(screen->sale(), below->refund);
    EXPECT_TRUE(label("total")->styleSheet().contains("#e34a57"))
        << label("total")->styleSheet().toStdString();
    closeWindow();

    screen = open(nullptr, {new ViewController()});
    EXPECT_EQ(screen->sale().get(), &Sale::sharedSale());
}

// Leaving without a result: a refund, a void or any operation on a pad closes the whole sheet,
// even deep in a stack; a sale on a phone only steps back.
TEST_F(DeviceFixture, LeavingDismissesTheSheetForRefundsVoidsAndOnPad) {
    struct Case {
        const char* name;
        TrxType trxType;
        bool pad;
        bool dismissed;
        int orientations;
    } cases[] = {
        {"refund", TrxType::Refund, false, true, 2},
        {"void", TrxType::Annulment, false, true, 2},
        {"sale on a pad", TrxType::Sale, true, true, 30},
        {"sale on a phone", TrxType::Sale, false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device::current().setIdiom(c.pad ? Device::Idiom::Pad : Device::Idiom::Phone);
        window = new Window();
        window->setRootViewController(new ViewController());
        window->makeKeyAndVisible();
        auto* recorder = new FlowRecorder(new ViewController());
        navigation = recorder;
        flow = recorder;
        recorder->pushViewController(new ViewController(), false);
        window->rootViewController()->presentViewController(recorder, false);
        device = new DeviceController();
        device->setSale(swipedSale(5, c.trxType));
        recorder->pushViewController(device, false);
        settle();
        EXPECT_EQ(device->supportedInterfaceOrientations(), c.orientations);
        ASSERT_EQ(window->presentedViewControllers().size(), 1);
        device->backToSale();
        settle();
        EXPECT_EQ(window->presentedViewControllers().isEmpty(), c.dismissed);
        if (!c.dismissed) {
            EXPECT_EQ(navigation->viewControllers().size(), 2);
        }
        dismissAll();
        closeWindow();
    }
    Device::current().setIdiom(Device::Idiom::Phone);
}

TEST_F(DeviceFixture, RootOfItsStackGetsCancelAndTheReaderIsMadeOnce) {
    DeviceController* screen = openAsRoot(swipedSale(7));
    ASSERT_EQ(screen->navigationItem()->leftBarButtonItems().size(), 1);
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItems().first().title,
              sectionText("GlobalTexts", "cancel"));
    ASSERT_NE(screen->a19(), nullptr);
    QPointer<DSpreadViewController> reader = screen->a19();

    // Covered by another screen, then shown again: the same reader controller.
    navigation->pushViewController(new ViewController(), false);
    settle();
    EXPECT_FALSE(screen->active());
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(screen->active());
    EXPECT_EQ(screen->a19(), reader.data());
    EXPECT_EQ(screen->readerLoads(), 1);
}

// The gap above the amount goes on a 320-point-wide screen that shows the cancel button (the
// screen alone in its stack, or the demo), and only there.
TEST_F(DeviceFixture, TitleGapGoesOnANarrowScreenWithTheCancelButton) {
    struct Case {
        const char* name;
        int width;
        bool alone;
        bool demo;
        int gap;
    } cases[] = {
        {"narrow, alone", 320, true, false, 0},
        {"narrow, demo", 320, true, true, 0},
        {"narrow, pushed", 320, false, false, 12},
        {"usual, alone", 375, true, false, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device::current().setScreenSize(QSize(c.width, 568));
        if (c.alone) {
            auto* screen = new DeviceController();
            screen->setSale(swipedSale(7));
            screen->setDemoPresentation(c.demo);
            navigation = new FlowRecorder(screen);
            window = new Window();
            window->setRootViewController(navigation);
            window->makeKeyAndVisible();
            device = screen;
            settle();
        } else {
            open(swipedSale(7));
        }
        EXPECT_EQ(device->navigationItem()->leftBarButtonItems().size(), c.alone ? 1 : 0);
        EXPECT_EQ(device->navigationTitleConstraint(), c.gap);
        EXPECT_EQ(label("total")->geometry().top(), c.gap);
        closeWindow();
    }
    Device::current().setScreenSize(QSize());
}

// The reader button is a rounded box with a half-point border of the platform's light grey:
// its edge shows a thin grey line, lighter than the grey itself, over the white screen.
TEST_F(DeviceFixture, ReaderButtonIsRoundedWithAThinLightGreyBorder) {
    DeviceController* screen = open(swipedSale(7));
    window->widget()->resize(375, 667);
    settle();
    QWidget* button = screen->outlet<QWidget>("selectedDeviceView");
    EXPECT_EQ(View::cornerRadius(button), 16);
    EXPECT_EQ(button->property("borderWidth").toDouble(), 0.5);
    EXPECT_EQ(button->property("borderColor").value<QColor>(), QColor(170, 170, 170));
    const QImage picture = button->grab().toImage();
    const QColor edge = picture.pixelColor(0, picture.height() / 2);
    const QColor inside = picture.pixelColor(4, picture.height() / 2);
    EXPECT_EQ(edge.red(), edge.blue());
    EXPECT_GT(edge.red(), 170);
    EXPECT_LT(edge.red(), 250);
    EXPECT_EQ(inside, QColor(Qt::white));
    // The corners are round: the corner pixel is the screen's white.
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white));
}

// The reader demo opens in the application's navigation controller, whose chrome asks the
// screen for its bar; its cancel closes the whole presentation.
TEST_F(DeviceFixture, DemoOpensInTheApplicationsNavigationAndCancelClosesIt) {
    window = new Window();
    window->setRootViewController(new ViewController());
    window->makeKeyAndVisible();
    bool presented = false;
    DeviceController::presentForTarget(window->rootViewController(), true,
                                       [&] { presented = true; });
    settle();
    EXPECT_TRUE(presented);
    auto* chrome = qobject_cast<MainNavigationController*>(
        window->rootViewController()->presentedViewController());
    ASSERT_NE(chrome, nullptr);
    EXPECT_NE(chrome->navTransition(), nullptr);
    auto* screen = qobject_cast<DeviceController*>(chrome->topViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->demoPresentation());
    auto* bar = dynamic_cast<ViewControllerNavigationSpecifier*>(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->preferredNavigationType(), 1);
    ASSERT_EQ(screen->navigationItem()->leftBarButtonItems().size(), 1);
    screen->navigationItem()->leftBarButtonItems().first().action();
    settle();
    EXPECT_TRUE(window->presentedViewControllers().isEmpty());
}

TEST_F(DeviceFixture, DemoTextsAreClippedToTheirText) {
    DeviceController* screen = open(swipedSale(1));
    const QString initial = screen->readerDemoInitialMessage();
    EXPECT_TRUE(initial.contains("font-weight:300"));
    const QString error = screen->readerDemoReaderConnectionError();
    EXPECT_FALSE(error.isEmpty());
}

// ---------------------------------------------------------------- the back end's answers

TEST_F(DeviceFixture, ApprovedSwipedSaleIsConfirmedBeforeTheGreenOverlay) {
    scriptSave({{"success", "OK"}, {"id", 4711}, {"sdk", QVariantMap{{"operationId", 4711}}}});
    DeviceController* screen = open(swipedSale(20));
    swipe();
    ASSERT_TRUE(waitFor([&] { return !requests("/payments/operationCompletion.json").isEmpty(); }));
    const SandboxRequest status = requests("/payments/operationCompletion.json").first();
    EXPECT_EQ(status.field("operationId"), "4711");
    EXPECT_EQ(status.field("status"), "1");
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    EXPECT_EQ(flow->ends, QStringList{"paymentDone"});
    EXPECT_EQ(caption(), sectionText("Device", "paymentAccepted"));
    EXPECT_EQ(flow->endSale->customResponse()->value("operationId").toInt(), 4711);
    EXPECT_EQ(screen->sale()->saleId(), "4711");
    settle();
    EXPECT_EQ(flow->ends.size(), 1);
}

TEST_F(DeviceFixture, VoidAndCashAreApprovedWithoutAStatusStep) {
    scriptSave({{"success", "OK"}, {"refundId", 12}}, "/operations/makeAnnulation.json");
    open(swipedSale(20, TrxType::Annulment));
    swipe();
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    EXPECT_EQ(flow->ends, QStringList{"operationDone"});
    EXPECT_EQ(flow->endSale->saleId(), "12");
    EXPECT_TRUE(requests("/payments/operationCompletion.json").isEmpty());
    closeWindow();

    scriptSave({{"success", "OK"}, {"id", "A7"}, {"refundId", 3}});
    DeviceController* screen = open(swipedSale(20));
    screen->payInCash();
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    EXPECT_EQ(flow->ends, QStringList{"paymentDone"});
    EXPECT_EQ(screen->sale()->saleId(), "A7");
    EXPECT_TRUE(requests("/payments/operationCompletion.json").isEmpty());
}

TEST_F(DeviceFixture, RefusalsShowTheMessageAndResetTheReader) {
    struct Case {
        const char* name;
        QVariantMap answer;
        QString shown;
        bool readerReset = true; // a connection failure keeps the overlay until OK pops
    } cases[] = {
        {"lower-case ok is a refusal",
         {{"success", "ok"}, {"response", QVariantMap{{"code", 5}, {"message", "Rechazada"}}}},
         "Rechazada"},
        {"plain refusal",
         {{"success", "NO"}, {"response", QVariantMap{{"code", 51}, {"message", "Sin fondos"}}}},
         "Sin fondos"},
        {"no response: connection alert",
         {{"success", "NO"}},
         sectionText("GlobalTexts", "connError"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptSave(c.answer);
        DeviceController* screen = open(swipedSale(9));
        swipe();
        ASSERT_TRUE(waitFor([&] { return shownAlert() != nullptr; }));
        EXPECT_EQ(shownAlert()->message(), c.shown);
        settle();
        EXPECT_TRUE(flow->ends.isEmpty());
        if (c.readerReset) {
            EXPECT_FALSE(screen->isProcessingCard());
            EXPECT_EQ(overlay(), nullptr);
        }
        EXPECT_TRUE(requests("/payments/operationCompletion.json").isEmpty());
        EXPECT_TRUE(shownAlert()->tapButtonWithTitle("OK"));
        settle();
        dismissAll();
        closeWindow();
    }
}

// A connection lost before any answer: the merchant reads the text table's connection message,
// not the client's own (English) account of it.
TEST_F(DeviceFixture, ALostConnectionShowsTheTablesConnectionText) {
    sandbox->script("POST", SandboxServer::apiPath("/payments/savePayment.json"),
                    SandboxReply::dropped());
    open(swipedSale(9));
    swipe();
    ASSERT_TRUE(waitFor([&] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->message(), sectionText("GlobalTexts", "connError"));
    EXPECT_TRUE(flow->ends.isEmpty());
}

TEST_F(DeviceFixture, ConnectionAlertOKPopsTheScreen) {
    scriptSave({{"success", "NO"}});
    open(swipedSale(9), {new ViewController()});
    swipe();
    ASSERT_TRUE(waitFor([&] { return shownAlert() != nullptr; }));
    shownAlert()->tapButtonWithTitle("OK");
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1);
}

TEST_F(DeviceFixture, RefusedStatusGivesNoApproval) {
    scriptSave({{"success", "OK"}, {"id", 5}});
    sandbox->script("POST", "/developers/api/payments/operationCompletion.json",
                    SandboxReply::json(QVariantMap{
                        {"success", "NO"},
                        {"response", QVariantMap{{"code", 9}, {"message", "No confirmada"}}}}));
    open(swipedSale(9));
    swipe();
    ASSERT_TRUE(waitFor([&] { return shownAlert() != nullptr; }));
    EXPECT_EQ(shownAlert()->message(), "No confirmada");
    settle();
    EXPECT_TRUE(flow->ends.isEmpty());
    EXPECT_NE(caption(), sectionText("Device", "paymentAccepted"));
}

TEST_F(DeviceFixture, ForcedSaleIsResentWithForceAndTheExpiryEncryptedOnce) {
    sandbox->scriptOnce(
        "POST", "/developers/api/payments/savePayment.json",
        SandboxReply::json(QVariantMap{
            {"success", "NO"},
            {"response", QVariantMap{{"code", 723}, {"message", "Supera el límite"}}}}));
    scriptSave({{"success", "OK"}, {"id", 8}});
    DeviceController* screen = open(swipedSale(9));
    swipe();
    ASSERT_TRUE(waitFor([&] { return screen->forceTransaction() != nullptr; }));
    const QString encrypted = screen->sale()->creditCard()->expiration();
    EXPECT_NE(encrypted, "2712");
    EXPECT_EQ(shownAlert()->message(), "Supera el límite");
    EXPECT_NE(overlay(), nullptr);
    shownAlert()->tapButtonWithTitle(sectionText("GlobalTexts", "forceTransaction"));
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    const auto saves = requests("/payments/savePayment.json");
    ASSERT_EQ(saves.size(), 2);
    EXPECT_EQ(screen->sale()->creditCard()->expiration(), encrypted);
    EXPECT_TRUE(screen->sale()->force());
    EXPECT_EQ(flow->ends, QStringList{"paymentDone"});
}

TEST_F(DeviceFixture, DecliningForceEndsTheSDKFlowAsCanceled) {
    scriptSave({{"success", "NO"},
                {"response", QVariantMap{{"code", 723}, {"message", "Supera el límite"}}}});
    DeviceController* screen = open(swipedSale(9));
    swipe();
    ASSERT_TRUE(waitFor([&] { return screen->forceTransaction() != nullptr; }));
    shownAlert()->tapButtonWithTitle(sectionText("GlobalTexts", "cancel"));
    settle();
    ASSERT_EQ(flow->ends, QStringList{"canceled"});
    EXPECT_EQ(flow->error->code, 1000);
}

TEST_F(DeviceFixture, ForcedCodeOnARefundIsAPlainRefusal) {
    scriptSave(
        {{"success", "NO"}, {"response", QVariantMap{{"code", 723}, {"message", "No se puede"}}}},
        "/refunds/makeRefund.json");
    DeviceController* screen = open(swipedSale(9, TrxType::Refund));
    swipe();
    ASSERT_TRUE(waitFor([&] { return shownAlert() != nullptr; }));
    EXPECT_EQ(screen->forceTransaction(), nullptr);
    EXPECT_EQ(shownAlert()->message(), "No se puede");
}

TEST_F(DeviceFixture, RetryOnDeniedOffEndsWith1004AndTheMessage) {
    TarvelloSDK::sharedSDK().setRetryOnDenied(false);
    scriptSave(
        {{"success", "NO"}, {"response", QVariantMap{{"code", 51}, {"message", "Sin fondos"}}}});
    open(swipedSale(9));
    swipe();
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    EXPECT_EQ(flow->ends, QStringList{"canceled"});
    EXPECT_EQ(flow->error->code, 1004);
    EXPECT_EQ(flow->error->description, "Sin fondos");
    EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(DeviceFixture, AccountLimitInAnSDKChargeEndsWith1004) {
    scriptSave(
        {{"success", "NO"}, {"response", QVariantMap{{"code", 806}, {"message", "Límite"}}}});
    open(swipedSale(9));
    swipe();
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    EXPECT_EQ(flow->ends, QStringList{"canceled"});
    EXPECT_EQ(flow->error->code, 1004);
    EXPECT_EQ(flow->error->description, "Límite");
}

TEST_F(DeviceFixture, ApprovedAnswerKeysAreReadOnlyWhenUsable) {
    auto sale = swipedSale(9, TrxType::Annulment);
    scriptSave({{"success", "OK"},
                {"refundId", 12},
                {"totalAmount", QVariant::fromValue(nullptr)},
                {"payment", QVariantMap{{"last4Numbers", 1234}, {"cardHolderName", "ANA"}}}},
               "/operations/makeAnnulation.json");
    open(sale);
    swipe();
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    EXPECT_EQ(sale->creditCard()->numberLast4(), "4242");
    EXPECT_EQ(sale->creditCard()->name(), "ANA");
    EXPECT_DOUBLE_EQ(sale->subtotal()->doubleValue(), 9);
    EXPECT_EQ(sale->saleId(), "12");
}

TEST_F(DeviceFixture, ApprovalWhileCoveredIsHandedOverOnReturn) {
    scriptSave({{"success", "OK"}, {"refundId", 2}}, "/operations/makeAnnulation.json");
    sandbox->script(
        "POST", "/developers/api/operations/makeAnnulation.json",
        SandboxReply::json(QVariantMap{{"success", "OK"}, {"refundId", 2}}).withDelay(300));
    DeviceController* screen = open(swipedSale(9, TrxType::Annulment));
    swipe();
    navigation->pushViewController(new ViewController(), false);
    settle();
    ASSERT_TRUE(waitFor([&] { return screen->hasPendingApproval(); }));
    EXPECT_TRUE(flow->ends.isEmpty());
    navigation->popViewControllerAnimated(false);
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    EXPECT_EQ(flow->ends, QStringList{"operationDone"});
}

// The session's timer runs out while a swiped sale's approval waits for its screen, covered, to
// show again: the expiry waits for the hand-over. The screens go before it shows again: the
// session still ends, once.
TEST_F(DeviceFixture, AnExpiryWaitingForACoveredApprovalEndsTheSessionWhenTheScreenGoes) {
    sandbox->script("POST", "/developers/api/payments/savePayment.json",
                    SandboxReply::json(QVariantMap{{"success", "OK"}, {"id", 5}}).withDelay(300));
    const CountingRoad road;
    const std::shared_ptr<Session> session = Session::current();
    User::instance().setSessionTimeout(30);
    SessionTimer::instance().resetTimer();
    DeviceController* screen = open(swipedSale(9));
    swipe();
    navigation->pushViewController(new ViewController(), false);
    settle();
    ASSERT_TRUE(waitFor([&] { return screen->hasPendingApproval(); }));
    clock->advance(30000);
    settle();
    EXPECT_TRUE(session->isOpen()) << "the expiry took the approval before its hand-over";
    EXPECT_TRUE(flow->ends.isEmpty());
    closeWindow();
    EXPECT_EQ(session->ended(), SessionEnd::Expiry);
    EXPECT_EQ(road.ended(), 1);
}

TEST_F(DeviceFixture, SessionExpiryWaitsForTheOverlayToComeDown) {
    DeviceController* screen = open(swipedSale(9));
    screen->processingCard();
    screen->sessionExpiredFromTimer();
    settle();
    EXPECT_TRUE(flow->ends.isEmpty());
    screen->cancelProcessing({});
    settle();
    ASSERT_EQ(flow->ends, QStringList{"canceled"});
    EXPECT_EQ(flow->error->code, 1003);
}

TEST_F(DeviceFixture, ClockAndTapsGoOnWhileTheSandboxHoldsTheAnswer) {
    sandbox->script("POST", "/developers/api/payments/savePayment.json",
                    SandboxReply::json(QVariantMap{{"success", "OK"}, {"id", 3}}).withDelay(400));
    DeviceController* screen = open(swipedSale(9));
    swipe();
    screen->changeUserMessage("while waiting");
    EXPECT_EQ(screen->userMessageStr(), "while waiting");
    clock->advance(2000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(flow->ends.isEmpty());
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
}

// A slow card read on the simulated reader: the screen answers taps and the clock runs until
// the read ends and the sale goes to the back end.
TEST_F(DeviceFixture, TapsAndClockGoOnWhileTheReaderReads) {
    scriptSave({{"success", "OK"}, {"id", 5}});
    world->delays().cardMs = 4000;
    ASSERT_TRUE(world->presentCardNamed(QStringLiteral("swipe")));
    DeviceController* screen = open(swipedSale(9));
    for (int step = 0; step < 20; ++step) {
        screen->changeUserMessage(QStringLiteral("step %1").arg(step));
        EXPECT_EQ(screen->userMessageStr(), QStringLiteral("step %1").arg(step));
        clock->advance(100);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(requests("/payments/savePayment.json").isEmpty());
    ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
    EXPECT_EQ(requests("/payments/savePayment.json").size(), 1);
    EXPECT_EQ(flow->ends, QStringList{"paymentDone"});
}

// ---------------------------------------------------------------- overlays and battery

TEST_F(DeviceFixture, TwoCardEventsMakeOneOverlayAndTextsAreOnlyKept) {
    Services::set<ImageProvider>(std::make_shared<BundleAndBatteryImages>());
    DeviceController* screen = open(swipedSale(9));
    screen->processingCard();
    screen->processingCard();
    int containers = 0;
    for (QWidget* w : screen->view()->findChildren<QWidget*>())
        if (View::tag(w) == DeviceController::kOverlayTag)
            ++containers;
    EXPECT_EQ(containers, 1);
    EXPECT_EQ(caption(), sectionText("Device", "processingCard"));
    const QString before = label("userMessage")->text();
    screen->changeUserMessage("kept");
    EXPECT_EQ(screen->userMessageStr(), "kept");
    clock->advance(1000);
    EXPECT_EQ(label("userMessage")->text(), before);
    settle();
    shoot("processing");
}

TEST_F(DeviceFixture, RefundAndVoidCaptions) {
    DeviceController* screen = open(swipedSale(9, TrxType::Refund));
    screen->processingCard();
    EXPECT_EQ(caption(), sectionText("SaleDetails", "processingRefund"));
    closeWindow();
    screen = open(swipedSale(9, TrxType::Annulment));
    screen->processingCard();
    EXPECT_EQ(caption(), sectionText("SaleDetails", "processingCancelation"));
}

TEST_F(DeviceFixture, PanelHeightMakesRoomForTheContactlessButton) {
    DeviceController* screen = open(swipedSale(9));
    QWidget* button = screen->enableNFCButton();
    button->hide();
    View::setAlpha(button, 0);
    screen->changeUserMessage("Deslice la tarjeta");
    const double without = screen->translucentHeight();
    button->show();
    View::setAlpha(button, 1);
    screen->changeUserMessage("Deslice la tarjeta");
    EXPECT_DOUBLE_EQ(screen->translucentHeight() - without, 44);
    EXPECT_GE(without, 34);
}

TEST_F(DeviceFixture, TipAtTheLimitPasses) {
    auto sale = swipedSale(100);
    sale->setMaxTipAllowed(0.1);
    DeviceController* screen = open(sale);
    const float limit = float(sale->total()->doubleValue() * 0.1);
    struct Case {
        float tip;
        bool allowed;
    } cases[] = {{limit, true}, {limit + 0.01f, false}, {0, true}};
    for (const Case& c : cases) {
        std::optional<bool> answer;
        screen->processingTipWithBlock(c.tip, [&](bool allowed) { answer = allowed; });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.allowed) << c.tip;
    }
    sale->setMaxTipAllowed(0);
    std::optional<bool> answer;
    screen->processingTipWithBlock(1e6f, [&](bool allowed) { answer = allowed; });
    EXPECT_TRUE(*answer);
}

// The tip typed on the reader before the card: checked against the sale's limit, kept in the
// sale, and charged with the card read after it. The back button stays while it is typed.
TEST_F(DeviceFixture, TipOnTheReaderIsCheckedKeptAndCharged) {
    Services::set<ImageProvider>(std::make_shared<BundleAndBatteryImages>());
    struct Case {
        const char* name;
        double maxTip;
        std::optional<double> earlierTip;
        const char* entry; // what the cardholder does on the keypad
        const char* typed; // cents
        std::optional<double> tip;
        bool refused;
    } cases[] = {
        {"no limit", 0, {}, "typed", "150", 1.50, false},
        {"at the limit", 0.2, {}, "typed", "2000", 20.00, false},
        {"over the limit keeps the earlier tip", 0.2, 5.0, "typed", "2101", 5.0, true},
        {"cancelled clears an earlier tip", 0.2, 5.0, "cancelled", "0", {}, false},
        {"timed out", 0, {}, "timedOut", "0", {}, false},
    };
    world->delays().cardMs = 3000;
    bool shot = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptSave({{"success", "OK"}, {"id", 77}});
        auto sale = swipedSale(100);
        sale->setMaxTipAllowed(c.maxTip);
        if (c.earlierTip)
            sale->setTipAmount(Amount::initWithDouble(*c.earlierTip));
        const QString largest =
            Amount::initWithDouble(sale->total()->doubleValue() * c.maxTip)->getAmount();
        DeviceController* screen = open(sale);
        ASSERT_TRUE(
            waitFor([&] { return world->service() && world->service()->isWaitingForCard(); }));
        ASSERT_TRUE(world->presentCardJson(
            QStringLiteral(R"({"kind": "swipe", "tipEntry": "%1", "tip": "%2"})")
                .arg(c.entry, c.typed)
                .toUtf8()));
        const int waits = world->countOf("checkCard");

        screen->enteringTip();
        clock->advance(3 * 500);
        EXPECT_EQ(caption(), sectionText("Device", "waitingForTip"));
        EXPECT_FALSE(screen->navigationItem()->hidesBackButton());
        EXPECT_EQ(world->lastArguments("inputAmount"),
                  (QVariantList{"$", 6, "INGRESE PROPINA", 5}));
        if (!shot) {
            QCoreApplication::processEvents(); // the layout of the panel's hiding
            shoot("tip_prompt");
            shot = true;
        }

        ASSERT_TRUE(waitFor([&] { return world->countOf("checkCard") > waits || shownAlert(); }));
        EXPECT_EQ(sale->tipAmount() ? std::optional<double>(sale->tipAmount()->doubleValue())
                                    : std::nullopt,
                  c.tip);
        ASSERT_TRUE(screen->a19());
        EXPECT_EQ(screen->a19()->askedForTip(), !c.refused);
        if (c.refused) {
            ASSERT_TRUE(shownAlert());
            EXPECT_EQ(shownAlert()->message(), "El máximo de propina permitido es " + largest);
            settle();
            EXPECT_EQ(world->countOf("checkCard"), waits) << "no card wait before the OK";
            EXPECT_TRUE(shownAlert()->tapButtonWithTitle("OK"));
        }
        EXPECT_EQ(overlay(), nullptr);
        EXPECT_TRUE(label("total")->text().contains(sale->total()->getAmount()));

        // The card read after the tip charges it.
        ASSERT_TRUE(waitFor([&] { return !flow->ends.isEmpty(); }));
        const SandboxRequest payment = requests("/payments/savePayment.json").last();
        const QJsonObject information =
            QJsonDocument::fromJson(payment.field("saleInformationJson").toUtf8()).object();
        EXPECT_EQ(information.value("tipAmount").toString().toDouble(), c.tip.value_or(0));
        EXPECT_EQ(payment.field("totalAmount").toDouble(), 100 + c.tip.value_or(0));
        dismissAll();
        closeWindow();
    }
}

// Where each overlay puts its tick, caption and bar, in the container that covers the screen's
// view, on the small phone, the phone, the tall phone and the pad. Processing: the tick's top at
// (main screen height - 110) / 3, 67 high and as wide as the view, the caption 8 points below
// it, the bar 12 points below the caption's 20-point line. The PIN and tip overlays: the caption
// at y 150, the bar at y 185. The caption's frame starts on its line and may be taller where its
// face needs it. The PIN after processing keeps the processing overlay's places.
TEST_F(DeviceFixture, OverlayPlacesFollowTheMainScreen) {
    const QList<OverlayStep> steps = {
        {"processing", [](DeviceController* screen) { screen->processingCard(); }},
        {"PIN", [](DeviceController* screen) { screen->enteringPin(); }},
        {"tip", [](DeviceController* screen) { screen->enteringTip(); }},
        {"PIN after processing",
         [](DeviceController* screen) {
             screen->processingCard();
             screen->enteringPin();
         }},
    };
    struct Size {
        QSize size;
        bool pad;
        int tickY; // (height - 110) / 3, rounded
    } sizes[] = {
        {QSize(320, 568), false, 153},
        {QSize(375, 667), false, 186},
        {QSize(414, 896), false, 262},
        {QSize(1024, 768), true, 219},
    };
    for (const Size& size : sizes) {
        for (const auto& [step, run] : steps) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3")
                             .arg(size.size.width())
                             .arg(size.size.height())
                             .arg(QLatin1String(step))
                             .toStdString());
            Device::current().setIdiom(size.pad ? Device::Idiom::Pad : Device::Idiom::Phone);
            Device::current().setScreenSize(size.size);
            DeviceController* screen = open(swipedSale(9));
            window->widget()->resize(size.size);
            window->rootViewController()->view()->resize(size.size);
            settle();
            run(screen);
            // Read while the overlay fades in: the tip overlay asks the reader once it is up,
            // and the simulated reader answers at once.
            clock->advance(1400);
            runEventLoopTurn();
            const auto frame = [&](int tag) -> std::optional<QRect> {
                QWidget* view = View::viewWithTag(screen->view(), tag);
                return view ? std::optional<QRect>(View::frame(view)) : std::nullopt;
            };
            const int width = screen->view()->width();
            EXPECT_EQ(frame(DeviceController::kOverlayTag), screen->view()->rect());
            const bool processing = QLatin1String(step) == QLatin1String("processing") ||
                                    QLatin1String(step) == QLatin1String("PIN after processing");
            const int captionY = processing ? size.tickY + 67 + 8 : 150;
            const int barY = processing ? captionY + 20 + 12 : 185;
            if (processing) {
                EXPECT_EQ(frame(DeviceController::kTickTag), QRect(0, size.tickY, width, 67));
            } else {
                EXPECT_EQ(frame(DeviceController::kTickTag), std::nullopt);
            }
            const std::optional<QRect> caption = frame(DeviceController::kCaptionTag);
            ASSERT_TRUE(caption);
            EXPECT_EQ(caption->topLeft(), QPoint(0, captionY));
            EXPECT_EQ(caption->width(), width);
            EXPECT_GE(caption->height(), 20);
            EXPECT_LT(caption->bottom(), barY); // the bar stays below the caption's text
            EXPECT_EQ(frame(DeviceController::kProgressTag), QRect(width / 2 - 120, barY, 240, 3));
            dismissAll();
            closeWindow();
        }
    }
    // The layout values themselves.
    Device::current().setIdiom(Device::Idiom::Phone);
    Device::current().setScreenSize(QSize(375, 667));
    DeviceController* screen = open(swipedSale(9));
    EXPECT_NEAR(screen->centeredTickY(), 185.667, 0.001);
    EXPECT_NEAR(screen->centeredLabelY(), 260.667, 0.001);
    EXPECT_NEAR(screen->centeredImagebarY(), 292.667, 0.001);
    closeWindow();
    Device::current().setScreenSize(QSize());
}

// Each caption of the overlay is in HelveticaNeue-Medium 18: processing the card, the PIN on
// the reader, the approval and the payment step.
TEST_F(DeviceFixture, OverlayCaptionsAreHelveticaNeueMedium18) {
    QList<OverlayStep> steps = readingSteps();
    steps << OverlayStep{"approved",
                         [](DeviceController* screen) {
                             screen->processingCard();
                             screen->paymentApproved();
                         }}
          << OverlayStep{"payment", [](DeviceController* screen) {
                             screen->setCurrentCreditCard(screen->sale()->creditCard());
                             screen->processingCard();
                             screen->processingPayment();
                         }};
    for (const auto& [step, run] : steps) {
        SCOPED_TRACE(step);
        DeviceController* screen = open(swipedSale(9, TrxType::Annulment));
        run(screen);
        clock->advance(1500 + 175 + 175);
        auto* label =
            qobject_cast<QLabel*>(View::viewWithTag(screen->view(), DeviceController::kCaptionTag));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->font().family(), "Helvetica Neue");
        EXPECT_EQ(label->font().pixelSize(), 18);
        EXPECT_EQ(label->font().weight(), QFont::Medium);
        if (QLatin1String(step) == QLatin1String("approved")) {
            EXPECT_EQ(label->text(), sectionText("Device", "transactionAccepted"));
        }
        dismissAll();
        closeWindow();
    }
}

// Taking the overlay down puts the status panel where the backdrop was, until the screen lays
// itself out again: then the panel is back in its place, under the reader.
TEST_F(DeviceFixture, CancellingProcessingGivesThePanelTheBackdropsFrame) {
    DeviceController* screen = open(swipedSale(9));
    QWidget* panel = screen->view()->findChild<QWidget*>(QStringLiteral("translucent"));
    settle();
    const QRect place = View::frame(panel);
    screen->processingCard();
    settle();
    QWidget* backdrop = View::viewWithTag(screen->view(), DeviceController::kBackdropTag);
    ASSERT_TRUE(backdrop);
    const QRect backdropFrame = View::frame(backdrop);
    bool ran = false;
    std::optional<QRect> atBlock;
    screen->cancelProcessing([&] {
        ran = true;
        atBlock = View::frame(panel);
    });
    clock->advance(500);
    ASSERT_TRUE(ran);
    EXPECT_EQ(atBlock, backdropFrame);
    EXPECT_FALSE(screen->isProcessingCard());
    EXPECT_FALSE(panel->isHidden());
    settle();
    EXPECT_EQ(View::viewWithTag(screen->view(), DeviceController::kBackdropTag), nullptr);
    EXPECT_EQ(View::frame(panel), place);
}

namespace {

// The rectangle of a widget in the window's coordinates.
QRect inWindow(const QWidget* widget) {
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}
// How light the window looks at a point (0 black, 255 white).
int lightness(QWidget* window, QPoint point) {
    return qGray(window->grab().toImage().pixel(point));
}

} // namespace

// On the small phone, the phone, the demo host's window and the pad, with a chip card in the
// reader: the reader picture stays put when the overlay comes up; the overlay dims the
// navigation bar with the screen, and its tick, caption and band stand at their places over the
// dimmed picture, whole inside the window.
TEST_F(DeviceFixture, OverlayDimsTheBarAndTheReaderPicture) {
    Services::set<ImageProvider>(std::make_shared<BundleAndBatteryImages>());
    for (const QSize size : {QSize(320, 568), QSize(375, 667), QSize(640, 560), QSize(1024, 768)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        Device::current().setIdiom(size.width() == 1024 ? Device::Idiom::Pad
                                                        : Device::Idiom::Phone);
        Device::current().setScreenSize(size);
        auto sale = swipedSale(300);
        sale->setPaymentMethodName(QStringLiteral("Banco Sur"));
        DeviceController* screen = open(sale);
        window->widget()->resize(size);
        window->rootViewController()->view()->resize(size);
        screen->changeUserMessage(QStringLiteral("Inserte o deslice la tarjeta en el lector"));
        settle();
        auto* picture = qobject_cast<DSpreadPinpad*>(screen->a19()->view());
        ASSERT_TRUE(picture);
        picture->deviceConnected();
        picture->startAnimations();
        picture->cardPresented(true);
        for (int i = 0; i < 10; ++i)
            settle(1), clock->advance(500);
        QWidget* shown = window->widget();
        const QRect reader = inWindow(picture->reader());
        QWidget* bar = navigation->navigationBar();
        const QPoint barPoint = inWindow(bar).topLeft() + QPoint(bar->width() / 2, 4);
        EXPECT_GT(lightness(shown, barPoint), 200);

        screen->processingCard();
        settle();
        EXPECT_EQ(inWindow(picture->reader()), reader);
        EXPECT_LT(lightness(shown, barPoint), 100);
        screen->paymentApproved();
        clock->advance(350);
        settle(1);
        for (const int tag : {DeviceController::kTickTag, DeviceController::kCaptionTag}) {
            QWidget* part = View::viewWithTag(screen->view(), tag);
            ASSERT_TRUE(part);
            EXPECT_TRUE(shown->rect().contains(inWindow(part))) << tag;
        }
        auto* band = screen->view()->findChild<QWidget*>(QStringLiteral("approvedBand"));
        ASSERT_TRUE(band);
        EXPECT_TRUE(shown->rect().contains(inWindow(band)));
        EXPECT_LT(lightness(shown, barPoint), 100);
        shoot(QStringLiteral("approved_chip_%1x%2").arg(size.width()).arg(size.height()));
        dismissAll();
        closeWindow();
    }
    Device::current().setScreenSize(QSize());
    Device::current().setIdiom(Device::Idiom::Phone);
}

// The bar's shade goes with the overlay, and with the screen while another covers it.
TEST_F(DeviceFixture, BarShadeLeavesWithTheOverlayAndTheScreen) {
    DeviceController* screen = open(swipedSale(9));
    QWidget* bar = navigation->navigationBar();
    const QPoint barPoint(bar->width() / 2, 4);
    screen->enteringPin();
    settle();
    EXPECT_LT(lightness(window->widget(), barPoint), 100);
    navigation->pushViewController(new ViewController(), false);
    settle();
    EXPECT_GT(lightness(window->widget(), barPoint), 200);
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_LT(lightness(window->widget(), barPoint), 100);
    screen->cancelProcessing({});
    settle();
    EXPECT_GT(lightness(window->widget(), barPoint), 200);
    EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("navigationBarShade")), nullptr);
}

// Every caption the overlay puts up fits its line, descenders included, on the small phone and
// the usual one, for a sale, a void and a refund: the card in processing, then the PIN on the
// reader.
TEST_F(DeviceFixture, OverlayCaptionsFitTheirLine) {
    const QList<OverlayStep> steps = readingSteps();
    for (const QSize size : {QSize(320, 568), QSize(375, 667)}) {
        for (const TrxType trxType : {TrxType::Sale, TrxType::Annulment, TrxType::Refund}) {
            for (const auto& [step, run] : steps) {
                SCOPED_TRACE(QStringLiteral("%1 wide, kind %2, %3")
                                 .arg(size.width())
                                 .arg(int(trxType))
                                 .arg(QLatin1String(step))
                                 .toStdString());
                Device::current().setScreenSize(size);
                DeviceController* screen = open(swipedSale(9, trxType));
                window->widget()->resize(size);
                window->rootViewController()->view()->resize(size);
                run(screen);
                settle();
                ASSERT_FALSE(caption().isEmpty());
                QList<LayoutOffence> found = layoutOffences(overlay());
                // The bar's moving segment runs past its track by design.
                found.removeIf([](const LayoutOffence& offence) {
                    return offence.widget.contains("IndeterminateProgressBarView");
                });
                const QString offences =
                    describeLayoutOffences("Payment/Device overlay", size, found);
                EXPECT_TRUE(offences.isEmpty()) << offences.toStdString();
                closeWindow();
            }
        }
    }
    Device::current().setScreenSize(QSize());
}

// The payment step slides its caption out to the right and in from the left with its text.
TEST_F(DeviceFixture, ProcessingPaymentSlidesItsCaption) {
    struct Case {
        TrxType trxType;
        QString text;
    } cases[] = {
        {TrxType::Sale, sectionText("Device", "processingPayment")},
        {TrxType::Refund, sectionText("SaleDetails", "processingRefund")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.trxType));
        auto sale = swipedSale(9, c.trxType);
        DeviceController* screen = open(sale);
        screen->setCurrentCreditCard(sale->creditCard());
        screen->processingCard();
        settle();
        auto* label =
            qobject_cast<QLabel*>(View::viewWithTag(screen->view(), DeviceController::kCaptionTag));
        ASSERT_TRUE(label);
        const QString before = label->text();
        const int width = screen->view()->width();
        screen->processingPayment();
        clock->advance(100);
        EXPECT_GT(View::frame(label).x(), 0);
        EXPECT_EQ(label->text(), before);
        clock->advance(75);
        EXPECT_EQ(label->text(), c.text);
        EXPECT_LE(View::frame(label).x(), -width / 2);
        clock->advance(175);
        EXPECT_EQ(View::frame(label).x(), 0);
        dismissAll();
        closeWindow();
    }
}

TEST_F(DeviceFixture, HandOverComesHalfASecondAfterTheSlides) {
    Services::set<ImageProvider>(std::make_shared<BundleAndBatteryImages>());
    DeviceController* screen = open(swipedSale(9, TrxType::Annulment));
    screen->processingCard();
    settle();
    screen->paymentApproved();
    clock->advance(175 + 175 + 499);
    EXPECT_TRUE(flow->ends.isEmpty());
    clock->advance(2);
    EXPECT_EQ(flow->ends, QStringList{"operationDone"});
    EXPECT_EQ(caption(), sectionText("Device", "transactionAccepted"));
    shoot("approved");
}

// A chip approval can come back while the overlay is still fading in: the approved state waits
// for the overlay, so before the hand-over the merchant reads it on the whole dark layer.
TEST_F(DeviceFixture, AnApprovalDuringTheEntryShowsOnTheFadedInOverlay) {
    Services::set<ImageProvider>(std::make_shared<BundleAndBatteryImages>());
    for (const int approvedAtMs : {300, 1200}) {
        SCOPED_TRACE(approvedAtMs);
        DeviceController* screen = open(swipedSale(9));
        screen->processingCard();
        clock->advance(approvedAtMs);
        screen->paymentApproved();
        // The hand-over comes 0.5 s after the slides that start once the overlay is up.
        clock->advance(1500 - approvedAtMs + 175 + 175 + 499);
        ASSERT_TRUE(flow->ends.isEmpty());
        QWidget* backdrop = View::viewWithTag(screen->view(), DeviceController::kBackdropTag);
        QWidget* tick = View::viewWithTag(screen->view(), DeviceController::kTickTag);
        auto* band = screen->view()->findChild<QWidget*>(QStringLiteral("approvedBand"));
        ASSERT_TRUE(backdrop && tick && band && overlay());
        EXPECT_GE(View::frame(backdrop).height(), screen->view()->height());
        EXPECT_EQ(View::alpha(overlay()), 1);
        EXPECT_EQ(View::alpha(tick), 1);
        EXPECT_EQ(View::alpha(band), 1);
        EXPECT_EQ(caption(), sectionText("Device", "paymentAccepted"));
        auto* label =
            qobject_cast<QLabel*>(View::viewWithTag(screen->view(), DeviceController::kCaptionTag));
        EXPECT_EQ(View::frame(label).x(), 0);
        if (approvedAtMs == 300)
            shoot("approved_during_entry");
        clock->advance(2);
        EXPECT_EQ(flow->ends, QStringList{"paymentDone"});
        dismissAll();
        closeWindow();
    }
}

// In the application no flow takes the end: an approved sale goes on to the receipt form with a
// copy of the sale, and with the buyer of the buyers' list whose id the screen holds.
TEST_F(DeviceFixture, InTheApplicationTheApprovalOpensTheReceiptFormWithTheKnownBuyer) {
    Buyers buyers;
    buyers.setBuyersList(QVariantList{QVariantMap{{"buyerId", 501}, {"fullName", "Juan Rios"}},
                                      QVariantMap{{"buyerId", "502"}, {"fullName", "Ana Zapata"}}});
    const struct Case {
        int buyerId;
        const char* handed; // the form's buyer id once loaded; "0" is a new buyer
    } cases[] = {{0, "0"}, {502, "502"}, {9, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buyerId);
        auto sale = swipedSale(9);
        DeviceController* screen = open(sale, {}, false);
        screen->setBuyerId(c.buyerId);
        screen->setBuyers(&buyers);
        screen->goSendReceipt();
        screen->goSendReceipt();
        settle();
        auto* form = qobject_cast<SendReceiptDataController*>(navigation->topViewController());
        ASSERT_TRUE(form);
        EXPECT_EQ(navigation->viewControllers().size(), 3);
        EXPECT_NE(form->sale(), sale);
        EXPECT_DOUBLE_EQ(form->sale()->total()->doubleValue(), 9);
        ASSERT_TRUE(form->buyerDic());
        EXPECT_EQ(form->buyerDic()->value("buyerId").toString(), c.handed);
        closeWindow();
    }
}

// The PIN typed on the reader and the sale with the back end, which takes its time: the overlay
// no longer asks for the PIN, it tells that the payment is being processed, until the approval.
TEST_F(DeviceFixture, AfterThePinTheOverlayTellsThePaymentIsBeingProcessed) {
    CardPaymentRoutes::Script slow;
    slow.delayMs = 1500;
    CardPaymentRoutes::scriptNext(sandbox.state(), slow);
    open(swipedSale(20), {}, false);
    ASSERT_TRUE(world->presentCardNamed("chip-pin"));
    const QString pin = Language::textForFile("Device", "waitingForPin");
    ASSERT_TRUE(waitFor([&] { return caption() == pin; }));
    shoot("pin_typed");
    ASSERT_TRUE(waitFor([&] { return caption() != pin; }));
    EXPECT_EQ(caption(), Language::textForFile("Device", "processingPayment"));
    EXPECT_TRUE(requests("/payments/operationCompletion.json").isEmpty());
    // The caption slides in whole to its place.
    auto* line =
        qobject_cast<QLabel*>(View::viewWithTag(device->view(), DeviceController::kCaptionTag));
    ASSERT_TRUE(waitFor([&] { return line->x() == 0; }));
    shoot("pin_accepted_sending");
    ASSERT_TRUE(
        waitFor([&] { return caption() == Language::textForFile("Device", "paymentAccepted"); }));
    ASSERT_TRUE(waitFor([&] { return line->x() == 0; }));
    shoot("pin_accepted_approved");
}

// A card read on the reader and approved: when the screen goes on to the receipt form the reader
// session ends, and the sale keeps its payment method's name and installments, whichever road
// the card took.
TEST_F(DeviceFixture, ApprovedSaleKeepsItsMethodAndInstallmentsPastTheReaderSession) {
    for (const char* card : {"swipe", "chip-pin"}) {
        SCOPED_TRACE(card);
        auto sale = swipedSale(20);
        sale->setPaymentMethodName(QStringLiteral("Visa 3 cuotas"));
        sale->creditCard()->setInstallments(3);
        DeviceController* screen = open(sale, {}, false);
        ASSERT_TRUE(world->presentCardNamed(card));
        ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != screen; }));
        settle();
        auto* form = qobject_cast<SendReceiptDataController*>(navigation->topViewController());
        ASSERT_TRUE(form);
        for (const std::shared_ptr<Sale>& kept : {screen->sale(), form->sale()}) {
            EXPECT_EQ(kept->paymentMethodName(), "Visa 3 cuotas");
            ASSERT_TRUE(kept->creditCard());
            EXPECT_EQ(kept->creditCard()->installments(), 3);
        }
        closeWindow();
        world->removeCard();
        sandbox->clearRequests();
    }
}

// The application offers no refund or void: one that gets here ends as a cancel would, back to
// the first screen.
TEST_F(DeviceFixture, InTheApplicationARefundEndsAsACancel) {
    auto* first = new ViewController();
    DeviceController* screen = open(swipedSale(9, TrxType::Refund), {first}, false);
    screen->refundDone();
    settle();
    EXPECT_EQ(navigation->viewControllers(), QList<ViewController*>{first});
    EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(DeviceFixture, BatteryIconsFollowTheLevel) {
    DeviceController* screen = open(swipedSale(9));
    struct Case {
        float level;
        bool charging;
        const char* image;
        bool blinking;
    } cases[] = {
        {0.25f, false, "battery_low_icn", true},
        {0.75f, false, "battery_medium_icn", false},
        {0.76f, false, "battery_full_icn", false},
        {0.1f, true, "battery_charging_icn", false},
    };
    auto* icon = screen->outlet<QWidget>("batteryIndicator");
    auto* low = screen->outlet<QWidget>("batteryLowIndicator");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        screen->showBatteryCharging(c.level, c.charging);
        EXPECT_EQ(icon->property("imageName").toString(), c.image);
        EXPECT_EQ(screen->isBlinking(), c.blinking);
        EXPECT_EQ(!low->isHidden(), c.blinking);
    }
    screen->showBatteryCharging(0.2f, false);
    clock->advance(700);
    EXPECT_DOUBLE_EQ(View::alpha(low), 0);
    clock->advance(700);
    EXPECT_DOUBLE_EQ(View::alpha(low), 1);
    screen->hideBatteryIndicator();
    EXPECT_FALSE(screen->isBlinking());
    EXPECT_TRUE(low->isHidden());
}

// The reader picture is placed for the size the screen lays it out at, not the size it was made
// with, and stays whole and shown through its animation loop, on the small phone, the phone and
// the pad.
TEST_F(DeviceFixture, ReaderPictureStaysWholeWhileItAnimates) {
    for (const QSize size : {QSize(320, 568), QSize(375, 667), QSize(768, 1024)}) {
        SCOPED_TRACE(size.width());
        DeviceController* screen = open(swipedSale(20));
        window->widget()->resize(size);
        window->rootViewController()->view()->resize(size);
        screen->changeUserMessage(QStringLiteral("Deslice o inserte la tarjeta"));
        settle();
        auto* picture = screen->view()->findChild<DSpreadPinpad*>();
        ASSERT_TRUE(picture);
        for (int step = 0; step < 100; ++step) {
            const QRect reader = View::frame(picture->reader());
            ASSERT_TRUE(picture->rect().contains(reader))
                << step * 100 << " ms: " << reader.x() << "," << reader.y() << " in "
                << picture->width() << "x" << picture->height();
            ASSERT_TRUE(picture->reader()->isVisible());
            ASSERT_EQ(View::alpha(picture->reader()), 1.0);
            clock->advance(100);
            QCoreApplication::processEvents();
        }
        dismissAll();
        closeWindow();
    }
}

// Pushed in a window of the demo host's size, the screen gets its first status text before the
// label in the panel is laid out: the panel is sized for the text at the width it shows at,
// from the start, and never stands over the reader picture.
TEST_F(DeviceFixture, FirstStatusTextSizesThePanelForTheShownWidth) {
    const QSize size(640, 560);
    Device::current().setScreenSize(size);
    navigation = new FlowRecorder(new ViewController());
    flow = static_cast<FlowRecorder*>(navigation.data());
    window = new Window();
    window->widget()->resize(size);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    runEventLoopTurn();
    auto* screen = new DeviceController();
    screen->setSale(swipedSale(30));
    device = screen;
    navigation->pushViewController(screen, false);
    QWidget* panel = screen->translucent();
    int tallest = 0;
    for (int step = 0; step < 60; ++step) {
        stepClock(clock.clock(), 25);
        tallest = std::max(tallest, panel->height());
    }
    ASSERT_FALSE(screen->userMessageStr().isEmpty());
    QLabel* message = screen->userMessage();
    EXPECT_EQ(message->width(), size.width() - 32);
    EXPECT_LE(tallest, message->heightForWidth(message->width()) + 34 + 44 + 8);
    auto* picture = qobject_cast<DSpreadPinpad*>(screen->a19()->view());
    ASSERT_TRUE(picture);
    const QRect reader(picture->reader()->mapTo(screen->view(), QPoint(0, 0)),
                       picture->reader()->size());
    EXPECT_LE(reader.bottom(), View::frame(panel).top());
    closeWindow();
    Device::current().setScreenSize(QSize());
}

// The status panel is sized for its text at the width the screen is laid out at: a text set
// before a narrower or wider layout gets the panel's height for the new width, and the reader
// picture keeps to the room left on the small phone.
TEST_F(DeviceFixture, StatusPanelFollowsTheLaidOutWidth) {
    DeviceController* screen = open(swipedSale(20));
    // Set while the screen is narrow, as before its first layout.
    window->widget()->resize(200, 568);
    window->rootViewController()->view()->resize(200, 568);
    screen->changeUserMessage(
        QStringLiteral("Por favor, enciende el lector y aguarda unos instantes..."));
    settle();
    for (const QSize size : {QSize(320, 568), QSize(375, 667), QSize(320, 568)}) {
        SCOPED_TRACE(size.width());
        Device::current().setScreenSize(size);
        window->widget()->resize(size);
        window->rootViewController()->view()->resize(size);
        clock->advance(300); // the panel's change of height
        runEventLoopTurn();
        QLabel* message = screen->userMessage();
        const int needed = message->heightForWidth(message->width());
        EXPECT_GE(message->height(), needed);
        EXPECT_LE(screen->translucent()->height(), needed + 34 + 44 + 8);
        // The cards wait off the picture's edges between their passes: not an offence.
        QList<LayoutOffence> found = layoutOffences(window->widget());
        found.removeIf([](const LayoutOffence& offence) {
            return offence.widget.endsWith("/cardSwipe") || offence.widget.endsWith("/cardChip");
        });
        const QString offences = describeLayoutOffences("Payment/Device", size, found);
        EXPECT_TRUE(offences.isEmpty()) << offences.toStdString();
    }
    Device::current().setScreenSize(QSize());
}

// ---------------------------------------------------------------- screenshots

// The waiting screen (phone and pad), a refund, the PIN overlay and processing.
TEST_F(DeviceFixture, Screenshots) {
    struct Shot {
        const char* name;
        QSize size;
        TrxType trxType;
        const char* overlays; // the processing and PIN overlays' names, none when null
    } shots[] = {{"waiting", QSize(375, 667), TrxType::Sale, nullptr},
                 {"waiting_320", QSize(320, 568), TrxType::Sale, "320"},
                 {"waiting_640x560", QSize(640, 560), TrxType::Sale, nullptr},
                 {"waiting_pad", QSize(1024, 768), TrxType::Sale, "pad"},
                 {"refund", QSize(375, 667), TrxType::Refund, "refund"}};
    Services::set<ImageProvider>(std::make_shared<BundleAndBatteryImages>());
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        const bool pad = shot.size.width() >= 1024;
        Device::current().setIdiom(pad ? Device::Idiom::Pad : Device::Idiom::Phone);
        Device::current().setScreenSize(shot.size);
        auto sale = swipedSale(shot.trxType == TrxType::Sale ? 1250.75 : 300, shot.trxType);
        sale->setPaymentMethodName(QStringLiteral("Visa 3 cuotas"));
        DeviceController* screen = open(sale);
        window->widget()->resize(shot.size);
        window->rootViewController()->view()->resize(shot.size);
        screen->changeUserMessage(QStringLiteral("Deslice o inserte la tarjeta"));
        screen->showBatteryCharging(0.5f, false);
        settle();
        shoot(shot.name);
        if (shot.overlays) {
            // As the reader has it: the card in processing, then its PIN.
            screen->processingCard();
            settle();
            shoot(QStringLiteral("processing_%1").arg(QLatin1String(shot.overlays)));
            screen->enteringPin();
            settle();
            shoot(QStringLiteral("pin_after_processing_%1").arg(QLatin1String(shot.overlays)));
            // The PIN overlay alone, its caption and bar at their own places.
            screen->cancelProcessing({});
            settle();
            screen->enteringPin();
            settle();
            shoot(QStringLiteral("pin_%1").arg(QLatin1String(shot.overlays)));
        }
        dismissAll();
        closeWindow();
    }
    Device::current().setScreenSize(QSize());
    Device::current().setIdiom(Device::Idiom::Phone);
}
