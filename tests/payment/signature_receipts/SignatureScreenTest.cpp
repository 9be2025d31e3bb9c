#include "SignatureReceiptFixture.h"
#include "api/SignatureQueue.h"
#include "model/values/Currency.h"
#include "payment/signature_receipts/SignController.h"
#include "payment/signature_receipts/SignatureView.h"
#include "payment/signature_receipts/SignatureViewController.h"

#include "support/LayoutCheck.h"
#include "support/Printers.h"
#include "support/SandboxBackEnd.h"

#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace {

// A refund receipt screen: none is registered; this one takes what the segue hands on.
struct RefundReceiptStandIn : ViewController, SaleReceiver {
    std::shared_ptr<Sale> received;
    void setSale(std::shared_ptr<Sale> sale) override { received = std::move(sale); }
};

QList<QWidget*> subviews(ViewController* screen) {
    return screen->view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

class SignatureScreenTest : public SignatureReceiptTest {
protected:
    SignatureViewController* present(std::shared_ptr<Sale> sale) {
        auto* screen = SignatureViewController::instanceWithSale(sale, nullptr);
        screen->setSignatureQueue(&queue);
        host->presentViewController(screen, false);
        clock->advance(0);
        screen->view()->resize(568, 320);
        screen->layoutIfNeeded();
        return screen;
    }
    void sign(SignatureViewController* screen) {
        drawStroke(screen->signatureContainerView(), {{40, 40}, {80, 50}, {120, 45}, {160, 60}},
                   1000, 40);
    }
    QList<SandboxRequest> uploads() { return requestsTo("/payments/saveSignatureImage.json"); }

    SignatureQueue queue;
};

// Signed, on a phone held upright (the window does not turn) and on the landscape phone the
// screen is meant for: the bottom row fits, "Continuar" whole inside the screen, and the
// authorisation reads in a few lines rather than a word a line; upright, the buttons go under
// the authorisation, with the pad above them as tall as the screen allows.
TEST_F(SignatureScreenTest, SignedBottomRowFitsUprightAndLandscape) {
    struct Case {
        QSize size;
        bool oneRow;
    } cases[] = {{{375, 667}, false}, {{320, 568}, false}, {{568, 320}, true}, {{667, 375}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        window.widget()->resize(c.size);
        auto* screen = present(cardSale(300, "GOMEZ/ANA"));
        screen->view()->resize(c.size);
        screen->layoutIfNeeded();
        sign(screen);
        QCoreApplication::processEvents();
        screen->layoutIfNeeded();
        EXPECT_EQ(screen->footerInOneRow(), c.oneRow);
        QPushButton* next = screen->continueButton();
        ASSERT_TRUE(next->isVisible() && screen->eraseButton()->isVisible());
        const QRect view = screen->view()->rect();
        const auto place = [&](QWidget* widget) {
            return QRect(widget->mapTo(screen->view(), QPoint(0, 0)), widget->size());
        };
        EXPECT_TRUE(view.contains(place(next)));
        EXPECT_GE(next->width(), next->sizeHint().width());
        EXPECT_FALSE(place(next).intersects(place(screen->eraseButton())));
        auto* disclaimer = screen->view()->findChild<QLabel*>(QStringLiteral("disclaimerLabel"));
        ASSERT_TRUE(disclaimer);
        EXPECT_TRUE(view.contains(place(disclaimer)));
        EXPECT_FALSE(place(disclaimer).intersects(place(next)));
        const int lines = disclaimer->heightForWidth(disclaimer->width()) /
                          QFontMetrics(disclaimer->font()).lineSpacing();
        EXPECT_LE(lines, 3);
        EXPECT_LE(disclaimer->heightForWidth(disclaimer->width()), disclaimer->height());
        if (!c.oneRow) {
            EXPECT_GT(place(next).top(), place(disclaimer).bottom());
            EXPECT_GE(next->width(), view.width() / 2);
        }
        const QString offences =
            describeLayoutOffences("Signature", c.size, layoutOffences(screen->view()));
        EXPECT_TRUE(offences.isEmpty()) << offences.toStdString();
        screen->dismissViewControllerAnimated(false);
        clock->advance(0);
    }
}

TEST_F(SignatureScreenTest, PaymentLineAndCardPicture) {
    struct Case {
        const char* method;
        double tax;
        TrxType trxType;
        QString line;
    };
    const Case cases[] = {
        {"Mastercard", 0, TrxType::Sale, "Mastercard"},
        {"", 0, TrxType::Sale, ""},
        {"", 0, TrxType::Annulment, "Monto a anular"},
        {"", 0, TrxType::Refund, "Monto a devolver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        auto sale = cardSale(300);
        sale->setPaymentMethodName(QString::fromUtf8(c.method));
        sale->setTrxType(c.trxType);
        auto* screen = present(sale);
        EXPECT_EQ(screen->paymentMethodLabel()->text(), c.line);
        if (c.trxType == TrxType::Refund) {
            EXPECT_TRUE(screen->amountLabel()->text().startsWith("- "));
        }
        // No bank picture, no brand: the brand worked out from the number.
        EXPECT_EQ(screen->cardIssuerImageView()->imageName(),
                  CreditCard::issuerPictureName(CARD_MASTER_CARD));
        EXPECT_TRUE(screen->eraseButton()->isHidden());
        screen->dismissViewControllerAnimated(false);
    }
}

// A refund or void of an operation made in another currency shows the operation's symbol, as
// the card-reading screen before it did; the current currency stays as it is.
TEST_F(SignatureScreenTest, ARefundOrVoidInItsOwnCurrencyShowsItsSymbol) {
    struct Case {
        TrxType trxType;
        QString shown;
    } cases[] = {{TrxType::Refund, "- US$ 300.00"}, {TrxType::Annulment, "US$ 300.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.trxType));
        auto sale = cardSale(300);
        sale->setTrxType(c.trxType);
        sale->setOwnCurrency("US$", "840");
        auto* screen = present(Sale::initWithSale(*sale));
        EXPECT_EQ(screen->amountLabel()->text(), c.shown);
        EXPECT_EQ(Currency::instance()->code(), "484");
        EXPECT_EQ(Currency::instance()->format(), "$");
        screen->dismissViewControllerAnimated(false);
    }
}

TEST_F(SignatureScreenTest, ContinueWithoutSigningAsksForTheSignature) {
    auto* screen = present(cardSale(300));
    screen->continueButton()->click();
    SystemAlert* alert = alertOver(screen);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Por favor firme con su dedo para poder continuar");
    alert->tapButtonWithTitle("OK");
    drain(3);
    // Signed, then erased: the same question again.
    sign(screen);
    EXPECT_FALSE(screen->eraseButton()->isHidden());
    EXPECT_TRUE(screen->eraseButton()->text().isEmpty()); // the bundle's cross instead
    EXPECT_FALSE(screen->eraseButton()->icon().isNull());
    screen->eraseButton()->click();
    screen->continueButton()->click();
    ASSERT_TRUE(alertOver(screen));
    drain(5);
    EXPECT_TRUE(uploads().isEmpty());
}

TEST_F(SignatureScreenTest, OneUploadEndsTheFlowOnceWithItsKind) {
    struct Case {
        TrxType trxType;
        int payments;
        int operations;
    };
    for (const Case c :
         {Case{TrxType::Sale, 1, 0}, Case{TrxType::Annulment, 0, 1}, Case{TrxType::Refund, 0, 1}}) {
        SCOPED_TRACE(int(c.trxType));
        host->payments.clear();
        host->operations.clear();
        sandbox->clearRequests();
        auto sale = cardSale(300);
        sale->setTrxType(c.trxType);
        auto* screen = present(sale);
        sign(screen);
        screen->continueButton()->click();
        screen->continueButton()->click(); // a second tap while the upload runs
        EXPECT_FALSE(screen->continueButton()->isEnabled());
        EXPECT_FALSE(screen->eraseButton()->isEnabled());
        ASSERT_TRUE(settle([&] { return host->ends() > 0; }));
        drain();
        EXPECT_EQ(host->payments.size(), c.payments);
        EXPECT_EQ(host->operations.size(), c.operations);
        ASSERT_EQ(uploads().size(), 1);
        EXPECT_EQ(uploads().first().field("saleId"), sale->saleId());
        const QVariantMap recorded =
            sandbox.state().sale(sale->saleId().toLongLong())->data.value("signature").toMap();
        EXPECT_EQ(recorded.value("width").toInt(), screen->signatureContainerView()->width());
        EXPECT_FALSE(queue.hasSignatureForSaleId(sale->saleId())); // accepted: gone
        screen->dismissViewControllerAnimated(false);
    }
}

// A refusal shows the back end's message when it gave one; a broken connection or an answer
// that is not one shows the connection text, the connection's own wording going to the log.
TEST_F(SignatureScreenTest, ARefusalKeepsTheSignatureAndContinueTriesAgain) {
    const QString connError =
        "Hubo un problema con la conexión. Por favor asegúrate que tu conexión a internet "
        "funciona correctamente e intenta nuevamente.";
    auto sale = cardSale(300);
    auto* screen = present(sale);
    sign(screen);
    struct Case {
        const char* name;
        SandboxReply reply;
        QString message;
        bool connectionFailed;
    };
    const Case refusals[] = {
        {"refused", SandboxReply::json(QVariantMap{{"success", "NO"}}), connError, false},
        {"refused with a message", SandboxReply::failure(12, "Firma ilegible"), "Firma ilegible",
         false},
        {"connection dropped", SandboxReply::dropped(), connError, true},
        {"answer cut short", SandboxReply::ok().truncatedAt(4), connError, true},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        ConsoleLines console;
        sandbox->scriptOnce("POST", SandboxServer::apiPath("/payments/saveSignatureImage.json"),
                            c.reply);
        screen->continueButton()->click();
        ASSERT_TRUE(settle([&] { return alertOver(screen) != nullptr; }));
        EXPECT_EQ(alertOver(screen)->message(), c.message);
        if (c.connectionFailed) {
            EXPECT_TRUE(ConsoleLines::contains(
                QStringLiteral("[SignatureQueue] upload of %1 failed (Network")
                    .arg(sale->saleId())));
        }
        EXPECT_EQ(host->ends(), 0);
        EXPECT_TRUE(queue.hasSignatureForSaleId(sale->saleId())); // kept until accepted
        EXPECT_EQ(queue.signatures().size(), 1);                  // replaced, not added
        EXPECT_TRUE(screen->continueButton()->isEnabled());
        alertOver(screen)->tapButtonWithTitle("OK");
        drain(40);
    }

    screen->continueButton()->click();
    ASSERT_TRUE(settle([&] { return host->ends() == 1; }));
    drain();
    EXPECT_EQ(host->payments.size(), 1);
    EXPECT_FALSE(queue.hasSignatureForSaleId(sale->saleId()));
    EXPECT_TRUE(QDir(documents.path()).entryList(QDir::Files).isEmpty());
}

// The screen waits for its own upload only: behind another user's run it goes once that run
// ends, and a run stopped before reaching it gives the buttons back with the alert.
TEST_F(SignatureScreenTest, AnUploadWaitingInTheQueueNeverHoldsTheScreen) {
    QImage other(40, 20, QImage::Format_RGB32);
    other.fill(Qt::white);
    queue.registerSignatureForSaleId("4001", other, "18", sandbox.state().issueToken(18));
    ASSERT_TRUE(queue.sending());
    auto sale = cardSale(300);
    auto* screen = present(sale);
    sign(screen);
    screen->continueButton()->click();
    EXPECT_FALSE(screen->continueButton()->isEnabled());
    ASSERT_TRUE(settle([&] { return host->ends() == 1; }));
    EXPECT_EQ(host->payments.size(), 1);
    ASSERT_EQ(uploads().size(), 2);
    EXPECT_EQ(uploads().last().field("saleId"), sale->saleId());
    screen->dismissViewControllerAnimated(false);
    drain();

    // The same user's run, stopped while an earlier signature is in flight.
    queue.registerSignatureForSaleId("4002", other, userId, token);
    auto second = cardSale(300);
    screen = present(second);
    sign(screen);
    screen->continueButton()->click();
    queue.stop();
    ASSERT_TRUE(alertOver(screen));
    EXPECT_EQ(alertOver(screen)->message(),
              "Hubo un problema con la conexión. Por favor asegúrate que tu conexión a internet "
              "funciona correctamente e intenta nuevamente.");
    EXPECT_TRUE(screen->continueButton()->isEnabled());
    EXPECT_TRUE(screen->eraseButton()->isEnabled());
    alertOver(screen)->tapButtonWithTitle("OK");
    drain();
    screen->continueButton()->click();
    ASSERT_TRUE(settle([&] { return host->ends() == 2; }));
    EXPECT_FALSE(queue.hasSignatureForSaleId(second->saleId()));
}

// The session ended under the step and the signature cannot be kept for the next one (the
// Documents folder lies under a file): the merchant is told so, and the OK leads on to the
// result as a kept signature would.
TEST_F(SignatureScreenTest, ASignatureThatCannotBeKeptIsToldThenTheResultFollows) {
    auto sale = cardSale(300);
    auto* screen = present(sale);
    int results = 0;
    ASSERT_TRUE(screen->goOnWithoutSession(userId, [&] { ++results; }));
    sign(screen);
    QFile blocker(documents.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Services::set(std::make_shared<DocumentsFolder>(documents.filePath("blocker/Documents")));
    screen->continueButton()->click();
    SystemAlert* alert = alertOver(screen);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(),
              "No se pudo guardar la firma en este dispositivo, por lo que no se enviará.");
    QWidget* box = window.presentationContainer(alert);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->grab().save(areaScreenshotPath(QStringLiteral("signature_receipts"),
                                                    QStringLiteral("signature_not_kept.png"))));
    EXPECT_EQ(results, 0);
    EXPECT_FALSE(queue.hasSignatureForSaleId(sale->saleId()));
    ASSERT_TRUE(alert->tapButtonWithTitle("OK"));
    ASSERT_TRUE(settle([&] { return results > 0; }));
    drain(5);
    EXPECT_EQ(results, 1);
    EXPECT_TRUE(screen->isDone());
    EXPECT_EQ(host->ends(), 0); // the closing session's result, not the flow's own end
    EXPECT_TRUE(uploads().isEmpty());
}

// The layout keeps the traits of the first appearance, whatever the device says later.
TEST_F(SignatureScreenTest, TheFirstAppearancesTraitsStay) {
    const TraitCollection phone{1, 2};
    const TraitCollection pad{2, 2};
    auto* screen = present(cardSale(300));
    EXPECT_TRUE(screen->traitCollection() == phone);
    Device::current().setIdiom(Device::Idiom::Pad);
    EXPECT_TRUE(screen->traitCollection() == phone);
    // A screen that has not appeared yet has the device's.
    std::unique_ptr<SignatureViewController> unseen(
        SignatureViewController::instanceWithSale(cardSale(50), nullptr));
    EXPECT_TRUE(unseen->traitCollection() == pad);
    Device::current().setIdiom(Device::Idiom::Phone);
}

// Going off after the flow ended here empties the view and allows portrait; going off
// before leaves the screen as it was.
TEST_F(SignatureScreenTest, OnceEndedGoingOffEmptiesTheViewAndAllowsPortrait) {
    QPointer<SignatureViewController> closed = present(cardSale(300));
    closed->dismissViewControllerAnimated(false);
    ASSERT_TRUE(closed);
    EXPECT_FALSE(subviews(closed).isEmpty());
    EXPECT_EQ(closed->supportedInterfaceOrientations(), 24);
    EXPECT_FALSE(closed->shouldAutorotate());

    QPointer<SignatureViewController> screen = present(cardSale(300));
    sign(screen);
    screen->continueButton()->click();
    ASSERT_TRUE(settle([&] { return host->ends() == 1; }));
    EXPECT_FALSE(subviews(screen).isEmpty());
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 24);
    screen->dismissViewControllerAnimated(false);
    ASSERT_TRUE(screen);
    EXPECT_TRUE(subviews(screen).isEmpty());
    EXPECT_EQ(screen->supportedInterfaceOrientations(), 2);
    EXPECT_TRUE(screen->shouldAutorotate());
    screen->eraseButtonTapped(); // nothing left to erase
    EXPECT_EQ(host->ends(), 1);
}

// "refundReceiptSegue" hands the refund receipt screen the operation; the signature screen
// hands on the total, the tip-and-signature screen the subtotal. Either then counts as done.
TEST_F(SignatureScreenTest, TheRefundReceiptSegueHandsOnTheRefund) {
    const QString standIn = QStringLiteral("RefundReceiptStandIn");
    QPointer<RefundReceiptStandIn> destination;
    struct Registered {
        QString name;
        ~Registered() {
            Storyboard::removeViewController(QString(SignatureReceiptScreens::signatureStoryboard),
                                             name);
            for (ScreenName from :
                 {SignatureReceiptScreens::signature, SignatureReceiptScreens::sign})
                Storyboard::removeSegue(QString(from.storyboard), QString(from.identifier),
                                        SignatureReceiptScreens::refundReceiptSegue);
        }
    } registered{standIn};
    Storyboard::registerViewController(QString(SignatureReceiptScreens::signatureStoryboard),
                                       standIn, [&] {
                                           destination = new RefundReceiptStandIn();
                                           return destination.data();
                                       });
    struct Case {
        ScreenName screen;
        double refund;
    };
    for (const Case& c : {Case{SignatureReceiptScreens::signature, 330},
                          Case{SignatureReceiptScreens::sign, 300}}) {
        SCOPED_TRACE(QString(c.screen.identifier).toStdString());
        Storyboard::registerSegue(
            QString(c.screen.storyboard), QString(c.screen.identifier),
            SignatureReceiptScreens::refundReceiptSegue,
            {QString(SignatureReceiptScreens::signatureStoryboard), standIn, SegueKind::Modal, {}});
        auto sale = cardSale(300);
        sale->setTrxType(TrxType::Refund);
        sale->setTipPercentage(0.1);
        sale->setEmail(QStringLiteral("ana@correo.com"));
        sale->setReferenceNumber(QStringLiteral("REF-7"));
        QPointer<ViewController> screen = Storyboard::instantiate(c.screen);
        dynamic_cast<SaleReceiver*>(screen.data())->setSale(sale);
        host->presentViewController(screen, false);
        clock->advance(0);
        ASSERT_TRUE(screen->performSegueWithIdentifier(SignatureReceiptScreens::refundReceiptSegue,
                                                       screen));
        clock->advance(ViewController::kTransitionMs);
        ASSERT_TRUE(destination);
        EXPECT_EQ(destination->property("refundId").toString(), sale->saleId());
        EXPECT_EQ(destination->property("emailAddress").toString(), "ana@correo.com");
        EXPECT_EQ(destination->property("referenceNumber").toString(), "REF-7");
        EXPECT_DOUBLE_EQ(destination->property("refund").toDouble(), c.refund);
        EXPECT_EQ(destination->property("transactionType").toInt(), int(TrxType::Refund));
        EXPECT_EQ(destination->received, sale);
        auto* signature = qobject_cast<SignatureViewController*>(screen);
        auto* sign = qobject_cast<SignController*>(screen);
        EXPECT_TRUE(signature ? signature->isDone() : sign->isDone());
        EXPECT_EQ(host->ends(), 0);
        host->dismissViewControllerAnimated(false);
        drain(3);
    }
}

} // namespace
