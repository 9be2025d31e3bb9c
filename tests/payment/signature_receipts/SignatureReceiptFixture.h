#pragma once

#include "model/Buyers.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "payment/signature_receipts/SignController.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "platform/core/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "support/ClockTestSupport.h"
#include "support/LoadingCoverCheck.h"
#include "support/MouseStroke.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <gtest/gtest.h>

// The screen that presents the area's screens and takes the ends of the flow.
struct FlowHost : ViewController, FlowEndDelegate {
    QList<std::shared_ptr<Sale>> payments;
    QList<std::shared_ptr<Sale>> operations;
    void paymentDone(std::shared_ptr<Sale> sale) override { payments << sale; }
    void operationDone(std::shared_ptr<Sale> sale) override { operations << sale; }
    int ends() const { return int(payments.size() + operations.size()); }
};

// A sandbox back end, a user signed in to it, the manual clock, a Documents folder and a
// window whose root takes the ends of the flow.
class SignatureReceiptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startOnSandbox(sandbox));
        token = sandbox.merchantToken();
        userId = QString::number(sandbox.state().userForToken(token)->userId);
        User::instance().setIsLoggedIn(true);
        User::instance().setToken(token);
        User::instance().setUserId(userId);
        SignatureReceiptScreens::registerScreens();
        AccountSettings::instance().setTutorialAmount(true);
        Buyers::instance().setCountriesListCache({});
        host = new FlowHost();
        window.setRootViewController(host);
        window.widget()->resize(568, 320);
        window.makeKeyAndVisible();
        runEventLoopTurn();
    }
    void TearDown() override {
        leaveSandboxBackEnd();
        resetSession({.settings = false});
    }

    // Runs the event loop and the clock until the condition holds.
    bool settle(const std::function<bool()>& condition) {
        return waitUntil([&] {
            clock->advance(10);
            return condition();
        });
    }
    // Lets pending answers arrive without expecting anything.
    void drain(int rounds = 30) {
        for (int i = 0; i < rounds; ++i) {
            runEventLoopTurn(10);
            stepClock(clock.clock(), 10);
        }
    }
    SystemAlert* alertOver(ViewController* screen) {
        return qobject_cast<SystemAlert*>(screen->presentedViewController());
    }
    // A sale the sandbox knows, paid by card.
    std::shared_ptr<Sale> cardSale(double amount,
                                   const QString& holder = QStringLiteral("DIAZ/ANA")) {
        SandboxSale record;
        record.merchantId = sandbox.state().userForToken(token)->merchantId;
        record.amount = amount;
        record.paymentMethod = QStringLiteral("card");
        record.status = QStringLiteral("approved");
        const qint64 id = sandbox.state().addSale(record).id;
        auto sale = Sale::init();
        sale->setSaleId(QString::number(id));
        sale->setPaidWithCreditCard(true);
        sale->setSubtotal(Amount::initWithDouble(amount));
        auto card = std::make_shared<CreditCard>();
        card->setName(holder);
        card->setNumber(QStringLiteral("5555555555554444"));
        card->setNumberLast4(QStringLiteral("4444"));
        sale->setCreditCard(card);
        return sale;
    }
    // The signing screen for the sale over the host, laid out at the size, keeping its
    // signatures in the queue.
    SignController* presentSign(std::shared_ptr<Sale> sale, SignatureQueue* queue,
                                QSize size = {568, 320}) {
        auto* screen =
            qobject_cast<SignController*>(Storyboard::instantiate(SignatureReceiptScreens::sign));
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        screen->setSale(std::move(sale));
        screen->setSignatureQueue(queue);
        host->presentViewController(screen, false);
        clock->advance(0);
        screen->view()->resize(size);
        screen->layoutIfNeeded();
        return screen;
    }
    // The loading cover a screen shows as it asks for its data, growing then whole, pictured.
    void expectCoverGrows(QWidget* main, const QString& name) {
        ::expectCoverGrows(main, clock.clock(), QStringLiteral("signature_receipts"), name);
    }
    QList<SandboxRequest> requestsTo(const char* endpoint) {
        return sandbox->requestsTo(SandboxServer::apiPath(QLatin1String(endpoint)));
    }

    TemporaryDefaults defaults;
    TemporaryDocuments documents;
    SandboxFixture sandbox;
    ScopedManualClock clock;
    Window window;
    FlowHost* host = nullptr;
    QString token;
    QString userId;
};

// The number of pixels in the rectangle darker than mid grey.
inline int inkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 128 && qGray(pixel) < 128)
                ++count;
        }
    return count;
}
