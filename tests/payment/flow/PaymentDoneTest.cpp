#include "AmountFixture.h"

#include "payment/flow/PaymentDoneController.h"
#include "payment/signature_receipts/SendReceiptListController.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "platform/core/MainThread.h"
#include "session/User.h"
#include "support/SandboxFixture.h"
#include "texts/Language.h"
#include "ui_kit/TutorialHint.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <atomic>

using namespace amounttest;

namespace donetest {

// The older signature screen, as the result screen tells it: by its class name.
class SignController : public ViewController, public FlowEndDelegate {
    Q_OBJECT
public:
    using ViewController::ViewController;
    void paymentDone(std::shared_ptr<Sale> sale) override { sales.append(sale); }
    QList<std::shared_ptr<Sale>> sales;
};

// The navigation of a charge, taking its end as the SDK's does.
class ChargeNavigation : public NavigationController, public FlowEndDelegate {
    Q_OBJECT
public:
    using NavigationController::NavigationController;
    void paymentDone(std::shared_ptr<Sale> sale) override { sales.append(sale); }
    QList<std::shared_ptr<Sale>> sales;
};

// A printer that keeps what it was given: the documents and their jobs. It notes a document
// read on the main thread.
class KeepingPrinter : public PrintService {
public:
    bool isPrintingAvailable() override { return available; }
    bool canPrintData(const QByteArray& data) override {
        if (MainThread::isCurrent())
            readOnMainThread = true;
        return PrintService::canPrintData(data);
    }
    void
    printPDF(const QByteArray& pdf, const PrintJob& job, QWidget*,
             std::function<void(bool, const std::optional<TarvelloError>&)> completion) override {
        printed.append(pdf);
        jobs.append(job);
        if (completion)
            completion(!jobError, jobError);
    }
    bool available = true;
    std::atomic<bool> readOnMainThread = false;
    std::optional<TarvelloError> jobError; // the job fails with it
    QList<QByteArray> printed;
    QList<PrintJob> jobs;
};

} // namespace donetest

namespace {

using donetest::KeepingPrinter;

// The lines a word-wrapped rich label shows, as a person reads them.
QStringList shownLines(const QLabel* label) {
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    document.setTextWidth(label->contentsRect().width());
    document.size(); // lays the lines out
    QStringList lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            lines << block.text()
                         .mid(line.textStart(), line.textLength())
                         .replace(QChar(QChar::Nbsp), QLatin1Char(' '))
                         .trimmed();
        }
    }
    return lines;
}

// The result screen against the sandbox, with a logged-in merchant and a printer.
class PaymentDone : public AmountTest {
protected:
    void SetUp() override {
        AmountTest::SetUp();
        ASSERT_TRUE(startOnSandbox(sandbox));
        ASSERT_TRUE(logInSandboxMerchant(sandbox));
        Services::set<PrintService>(printer);
        root = new SaleRoot();
        window.setRootViewController(root);
        window.makeKeyAndVisible();
        settle();
    }
    void TearDown() override {
        AmountTest::TearDown();
        Services::set<PrintService>(nullptr);
        leaveSandboxBackEnd();
    }

    // A finished card sale of two lines.
    static SalePtr finishedSale() {
        auto paid = Sale::init();
        for (double price : {12.5, 7.5}) {
            auto line = Item::init();
            line->product()->setPrice(Amount::initWithDouble(price));
            paid->addItem(line);
        }
        paid->setSaleId("4711");
        return paid;
    }

    PaymentDoneController* presentResult(ViewController* over, SalePtr given) {
        auto* result = qobject_cast<PaymentDoneController*>(
            Storyboard::instantiate(SignatureReceiptScreens::paymentDone));
        if (!result)
            return nullptr;
        if (given)
            result->setSale(given);
        over->presentViewController(result, false);
        settle();
        return result;
    }
    void waitForAnswer(PaymentDoneController* result) {
        ASSERT_TRUE(waitUntil([&] {
            clock->advance(50);
            return !result->isDisplayingActivityIndicator() || shownAlert(result);
        }));
        settle();
    }

    SandboxFixture sandbox;
    std::shared_ptr<KeepingPrinter> printer = std::make_shared<KeepingPrinter>();
    QPointer<SaleRoot> root;
};

} // namespace

TEST_F(PaymentDone, ShowsTheAmountCollectedAndWhetherTheReceiptWent) {
    struct Case {
        bool receiptSent;
        QString realAmount;
        QString amount;
    } cases[] = {{true, "", "$ 20.00"}, {false, "", "$ 20.00"}, {false, "12.5", "$ 12.50"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        SalePtr paid = finishedSale();
        paid->setReceiptSent(c.receiptSent);
        paid->setRealAmount(c.realAmount);
        PaymentDoneController* result = presentResult(root, paid);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(shownLines(result->outlet<QLabel>("paymentAmount")).join(' '),
                  "Has cobrado " + c.amount);
        EXPECT_EQ(result->outlet<QLabel>("receiptSent")->isVisibleTo(result->view()),
                  c.receiptSent);
        EXPECT_EQ(result->outlet<QWidget>("sendReceiptUnderline")->isVisibleTo(result->view()),
                  c.receiptSent);
        EXPECT_EQ(result->navigationItem()->title(), "¡Transacción realizada!");
        if (c.receiptSent) {
            ASSERT_TRUE(result->view()->grab().save(amountScreenshotPath("result.png")));
        }
        result->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(PaymentDone, TheReceiptNoteSitsAnEighthOfTheScreenBelowTheAmount) {
    struct ScreenBack {
        ~ScreenBack() { Device::current().setScreenSize(QSize()); }
    } back;
    for (const QSize& screen : {QSize(375, 667), QSize(320, 480)}) {
        SCOPED_TRACE(screen.height());
        Device::current().setScreenSize(screen);
        window.widget()->resize(screen);
        SalePtr paid = finishedSale();
        paid->setReceiptSent(true);
        PaymentDoneController* result = presentResult(root, paid);
        ASSERT_NE(result, nullptr);
        const QRect amount = result->outlet<QLabel>("paymentAmount")->geometry();
        const QRect note = result->outlet<QLabel>("receiptSent")->geometry();
        EXPECT_EQ(note.top() - amount.bottom() - 1, qRound(screen.height() * 0.125));
        result->dismissViewControllerAnimated(false);
        settle();
    }
}

// On a narrow screen the text wraps before the amount, never between its symbol and its number.
TEST_F(PaymentDone, TheAmountKeepsItsSymbolOnItsLine) {
    struct ScreenBack {
        ~ScreenBack() { Device::current().setScreenSize(QSize()); }
    } back;
    for (const QSize& screen : {QSize(320, 568), QSize(375, 667)}) {
        for (const double price : {45.0, 1234.56}) {
            SCOPED_TRACE(
                QStringLiteral("%1 wide, %2").arg(screen.width()).arg(price).toStdString());
            Device::current().setScreenSize(screen);
            window.widget()->resize(screen);
            auto paid = Sale::init();
            auto line = Item::init();
            line->product()->setPrice(Amount::initWithDouble(price));
            paid->addItem(line);
            PaymentDoneController* result = presentResult(root, paid);
            ASSERT_NE(result, nullptr);
            const QStringList lines = shownLines(result->outlet<QLabel>("paymentAmount"));
            const QString amount = price == 45.0 ? "$ 45.00" : "$ 1,234.56";
            EXPECT_EQ(lines.join(' '), "Has cobrado " + amount);
            for (const QString& shown : lines) {
                EXPECT_FALSE(shown.endsWith('$')) << lines.join(" | ").toStdString();
            }
            if (screen.width() == 320 && price == 45.0) {
                ASSERT_TRUE(result->view()->grab().save(amountScreenshotPath("result_320.png")));
            }
            result->dismissViewControllerAnimated(false);
            settle();
        }
    }
}

TEST_F(PaymentDone, WithoutASaleItTakesTheSharedOne) {
    sale().addItem(Item::init());
    sale().items().front()->product()->setPrice(Amount::initWithDouble(3));
    sale().recalculateTotalAmount();
    PaymentDoneController* result = presentResult(root, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->sale().get(), &sale());
    ASSERT_TRUE(result->uncleanedSale());
    EXPECT_NE(result->uncleanedSale().get(), &sale());
    EXPECT_EQ(result->uncleanedSale()->items().size(), 1u);
}

TEST_F(PaymentDone, TheNewSaleHandsTheUncleanedCopyBackOnce) {
    SalePtr paid = finishedSale();
    sale().addItem(Item::init());
    PaymentDoneController* result = presentResult(root, paid);
    ASSERT_NE(result, nullptr);
    result->outlet<QPushButton>("continueButton")->click();
    result->outlet<QPushButton>("continueButton")->click();
    result->sessionExpired();
    settle();
    ASSERT_EQ(root->sales.size(), 1);
    const SalePtr handed = root->sales.first();
    EXPECT_NE(handed, paid);
    EXPECT_EQ(handed->items().size(), 2u);
    EXPECT_DOUBLE_EQ(handed->total()->doubleValue(), 20);
    EXPECT_EQ(handed->saleId(), "4711");
    EXPECT_TRUE(paid->items().empty()) << "the given sale is reset";
    EXPECT_TRUE(sale().items().empty()) << "and so is the shared one";
}

TEST_F(PaymentDone, ThePaymentReachesTheModalRootUpEveryChain) {
    // Each chain from the root: "L" the receipt list, "S" the older signature screen, "X" any
    // screen. Screens in between that could take the payment must not get it.
    const QStringList chains[] = {{"L"}, {"L", "X"}, {"S", "L"}, {"S", "L", "X"}};
    for (const QStringList& chain : chains) {
        SCOPED_TRACE(chain.join('>').toStdString());
        root->sales.clear();
        ViewController* top = root;
        QList<QPointer<donetest::SignController>> signatures;
        QList<QPointer<SaleRoot>> others;
        for (const QString& kind : chain) {
            ViewController* next = nullptr;
            if (kind == "L") {
                next = new SendReceiptListController();
            } else if (kind == "S") {
                signatures.append(new donetest::SignController());
                next = signatures.last();
            } else {
                others.append(new SaleRoot());
                next = others.last();
            }
            top->presentViewController(next, false);
            settle();
            top = next;
        }
        PaymentDoneController* result = presentResult(top, finishedSale());
        ASSERT_NE(result, nullptr);
        result->newPayment();
        settle();
        EXPECT_EQ(root->sales.size(), 1);
        for (const auto& signature : signatures)
            EXPECT_TRUE(!signature || signature->sales.isEmpty());
        for (const auto& other : others)
            EXPECT_TRUE(!other || other->sales.isEmpty());
        root->dismissViewControllerAnimated(false);
        settle();
    }
}

TEST_F(PaymentDone, PushedOntoTheChargeNavigationItEndsThatCharge) {
    auto* navigation = new donetest::ChargeNavigation(new NextScreen());
    root->presentViewController(navigation, false);
    settle();
    auto* result = qobject_cast<PaymentDoneController*>(
        Storyboard::instantiate(SignatureReceiptScreens::paymentDone));
    ASSERT_NE(result, nullptr);
    result->setSale(finishedSale());
    navigation->pushViewController(result, false);
    settle();
    EXPECT_EQ(result->navigationItem()->title(), "¡Transacción realizada!");
    ASSERT_TRUE(
        navigation->view()->window()->grab().save(amountScreenshotPath("result_in_charge.png")));
    result->outlet<QPushButton>("continueButton")->click();
    settle();
    EXPECT_EQ(navigation->sales.size(), 1);
    EXPECT_TRUE(root->sales.isEmpty());
}

TEST_F(PaymentDone, OnlyAPdfAnswerIsPrinted) {
    const QString id = sandbox.addApprovedCardSale();
    struct Case {
        QString saleId;
        bool printerAvailable;
        bool printed;
    } cases[] = {{id, true, true},
                 {"999999", true, false}, // the back end answers an error, not a document
                 {id, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saleId.toStdString());
        printer->printed.clear();
        printer->jobs.clear();
        printer->available = c.printerAvailable;
        SalePtr paid = finishedSale();
        paid->setSaleId(c.saleId);
        PaymentDoneController* result = presentResult(root, paid);
        ASSERT_NE(result, nullptr);
        ASSERT_FALSE(result->navigationItem()->rightBarButtonItems().isEmpty());
        result->navigationItem()->rightBarButtonItems().first().action();
        EXPECT_TRUE(result->isDisplayingActivityIndicator());
        waitForAnswer(result);
        EXPECT_FALSE(result->isDisplayingActivityIndicator());
        EXPECT_FALSE(printer->readOnMainThread) << "the document is read off the main thread";
        if (c.printed) {
            ASSERT_EQ(printer->printed.size(), 1);
            EXPECT_TRUE(printer->printed.first().startsWith("%PDF-"));
            // The job is named for the print queue and printed on both sides, turned on the
            // long edge, with the page range offered.
            ASSERT_EQ(printer->jobs.size(), 1);
            EXPECT_EQ(printer->jobs.first().name, "Receipt");
            EXPECT_EQ(printer->jobs.first().duplex, PrintJob::Duplex::LongEdge);
            EXPECT_TRUE(printer->jobs.first().showsPageRange);
            EXPECT_EQ(shownAlert(result), nullptr);
        } else {
            EXPECT_TRUE(printer->printed.isEmpty());
            ASSERT_NE(shownAlert(result), nullptr);
            EXPECT_EQ(shownAlert(result)->message(),
                      "Hubo un error al intentar imprimir, por favor intentelo nuevamente");
            shownAlert(result)->tapButtonWithTitle("OK");
            settle();
        }
        result->dismissViewControllerAnimated(false);
        settle();
    }
}

// The result of a sale kept after the merchant's session ended: printing needs the session, and
// the merchant is told so, with nothing asked of the back end.
TEST_F(PaymentDone, PrintingAfterTheSessionEndedSaysItNeedsTheSession) {
    const QString id = sandbox.addApprovedCardSale();
    SalePtr paid = finishedSale();
    paid->setSaleId(id);
    PaymentDoneController* result = presentResult(root, paid);
    ASSERT_NE(result, nullptr);
    // The merchant's session ends with the merchant's data.
    resetSession({.settings = false});
    const int requestsBefore = sandbox->requests().size();
    result->navigationItem()->rightBarButtonItems().first().action();
    settle();
    EXPECT_FALSE(result->isDisplayingActivityIndicator());
    ASSERT_NE(shownAlert(result), nullptr);
    EXPECT_EQ(shownAlert(result)->message(),
              Language::textForFile("GlobalTexts", "sessionExpired"));
    EXPECT_EQ(sandbox->requests().size(), requestsBefore);
    EXPECT_TRUE(printer->printed.isEmpty());
    shownAlert(result)->tapButtonWithTitle("OK");
    settle();
    result->dismissViewControllerAnimated(false);
    settle();
}

TEST_F(PaymentDone, AFailedPrintJobIsLoggedWithoutAnAlert) {
    ConsoleLines console;
    printer->jobError = TarvelloError{"PrintingErrorDomain", 4, "Sin papel", nullptr};
    SalePtr paid = finishedSale();
    paid->setSaleId(sandbox.addApprovedCardSale());
    PaymentDoneController* result = presentResult(root, paid);
    ASSERT_NE(result, nullptr);
    result->navigationItem()->rightBarButtonItems().first().action();
    waitForAnswer(result);
    EXPECT_EQ(printer->printed.size(), 1);
    EXPECT_EQ(shownAlert(result), nullptr);
    EXPECT_TRUE(ConsoleLines::contains(
        "FAILED! due to error in domain PrintingErrorDomain with error code 4"));
}

TEST_F(PaymentDone, TheLastGuideBubbleShowsOnce) {
    AccountSettings::instance().setTutorialAmount(false);
    AccountSettings::instance().setTutorialCatalog(false);
    PaymentDoneController* result = presentResult(root, finishedSale());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->tutorialStep(), 1);
    ASSERT_TRUE(result->tutorialHint());
    EXPECT_EQ(result->tutorialHint()->label()->text(),
              "Feliciationes! Haz completado la guía de usuario exitosamente");
    EXPECT_TRUE(AccountSettings::instance().tutorialAmount());
    EXPECT_FALSE(AccountSettings::instance().tutorialCatalog());
    result->newPayment();
    settle();
    EXPECT_TRUE(!result || !result->tutorialHint() || !result->tutorialHint()->isVisible());
}

#include "PaymentDoneTest.moc"
