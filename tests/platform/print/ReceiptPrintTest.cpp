#include "model/Sale.h"
#include "payment/flow/PaymentDoneController.h"
#include "payment/flow/PaymentFlowScreens.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "platform/core/Clock.h"
#include "platform/print/PdfPrintService.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "support/ClockTestSupport.h"
#include "support/Printers.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryDir>
#include <poppler-qt6.h>

namespace {

const QString kPrintError = "Hubo un error al intentar imprimir, por favor intentelo nuevamente";

// A PDF document of square pages, each filled with one colour.
QByteArray colouredPages(const QList<QColor>& colours) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(
        QPageSize(QSizeF(200, 200), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF());
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < colours.size(); ++page) {
        if (page > 0)
            writer.newPage();
        painter.fillRect(QRect(0, 0, 200, 200), colours.at(page));
    }
    painter.end();
    return buffer.data();
}

// The colour nearest the centre of a 200-point page drawn from the sheet's corner.
QColor pageColour(const Poppler::Page& page) {
    const QImage picture = page.renderToImage(36, 36);
    return picture.pixelColor(50, 50);
}

bool sameColour(const QColor& printed, const QColor& expected) {
    return qAbs(printed.red() - expected.red()) < 40 &&
           qAbs(printed.green() - expected.green()) < 40 &&
           qAbs(printed.blue() - expected.blue()) < 40;
}

// A printer writing a PDF file through Qt's PDF print engine, which ignores two-sided
// printing; this one keeps the setting, as a two-sided printer does.
class DuplexEngine : public QPrintEngine {
public:
    explicit DuplexEngine(QPrintEngine* pdf)
        : pdf_(pdf) {}
    void setProperty(PrintEnginePropertyKey key, const QVariant& value) override {
        if (key == PPK_Duplex)
            duplex_ = value;
        else
            pdf_->setProperty(key, value);
    }
    QVariant property(PrintEnginePropertyKey key) const override {
        return key == PPK_Duplex ? duplex_ : pdf_->property(key);
    }
    bool newPage() override { return pdf_->newPage(); }
    bool abort() override { return pdf_->abort(); }
    int metric(QPaintDevice::PaintDeviceMetric metric) const override {
        return pdf_->metric(metric);
    }
    QPrinter::PrinterState printerState() const override { return pdf_->printerState(); }

private:
    QPrintEngine* pdf_;
    QVariant duplex_ = int(QPrinter::DuplexNone);
};
struct PdfEngines {
    explicit PdfEngines(const QString& file) {
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(file);
        pdf.setResolution(150);
    }
    QPrinter pdf{QPrinter::HighResolution};
    DuplexEngine engine{pdf.printEngine()};
};
class PdfFilePrinter : private PdfEngines, public QPrinter {
public:
    explicit PdfFilePrinter(const QString& file)
        : PdfEngines(file)
        , QPrinter(QPrinter::HighResolution) {
        setEngines(&engine, pdf.paintEngine());
    }
};

// The result screen of a finished card sale, in the charge's navigation, against the sandbox,
// with a logged-in merchant and the library's print service: the system lists one printer, and
// the test answers its print dialog with a printer writing a PDF file.
class ReceiptPrint : public ::testing::Test {
protected:
    void SetUp() override {
        resetSession({.sale = true, .currency = true});
        AccountSettings::instance().setTutorialAmount(true);
        Device::current().setIdiom(Device::Idiom::Phone);
        PaymentFlowScreens::registerScreens();
        ASSERT_TRUE(startOnSandbox(sandbox));
        ASSERT_TRUE(logInSandboxMerchant(sandbox));

        service = std::dynamic_pointer_cast<PdfPrintService>(Services::printing());
        ASSERT_TRUE(service) << "the library prints with its own service";
        service->setPrinterNames([this] { return printers; });
        service->setChosenPrinter([this]() -> std::shared_ptr<QPrinter> {
            ++dialogs;
            if (!answerPrint)
                return nullptr;
            chosen = pdfPrinter(output);
            if (!pageRange.isEmpty()) {
                chosen->setPrintRange(QPrinter::PageRange);
                chosen->setPageRanges(pageRange);
            }
            return chosen;
        });
    }
    void TearDown() override {
        if (service) {
            service->setPrinterNames({});
            service->setChosenPrinter({});
        }
        window.setRootViewController(nullptr);
        settleClock(clock.clock(), 6);
        resetSession({.sale = true, .currency = true});
        leaveSandboxBackEnd();
    }

    // Shows the result of a sale the back end knows, pushed onto the charge's navigation.
    PaymentDoneController* showResult() {
        auto paid = Sale::init();
        paid->setSaleId(sandbox.addApprovedCardSale());
        auto* result = qobject_cast<PaymentDoneController*>(
            Storyboard::instantiate(SignatureReceiptScreens::paymentDone));
        if (!result)
            return nullptr;
        result->setSale(paid);
        if (navigation) {
            window.setRootViewController(nullptr);
            navigation->deleteLater();
        }
        navigation = new NavigationController(result);
        window.setRootViewController(navigation);
        window.makeKeyAndVisible();
        settleClock(clock.clock(), 6);
        return result;
    }

    // Taps the print button of the bar and waits for the back end's answer.
    void tapPrint(PaymentDoneController* result) {
        auto* print = navigation->navigationBar()->findChild<QAbstractButton*>("printItem");
        ASSERT_TRUE(print);
        print->click();
        EXPECT_TRUE(result->isDisplayingActivityIndicator());
        ASSERT_TRUE(waitOnClock(clock.clock(), [&] {
            return !result->isDisplayingActivityIndicator() || shownAlert();
        }));
        settleClock(clock.clock(), 6);
    }

    // Has the back end answer the receipt with the document (empty: the sandbox's receipt),
    // shows the result screen and taps print; the result screen, nullptr when it is missing.
    PaymentDoneController* printAnswered(const QByteArray& document) {
        sandbox->clearScripts();
        if (!document.isEmpty())
            sandbox->script("POST", SandboxServer::apiPath("/invoices/getToPrint.json"),
                            SandboxReply::raw(document, "application/pdf"));
        dialogs = 0;
        PaymentDoneController* result = showResult();
        EXPECT_NE(result, nullptr);
        if (result)
            tapPrint(result);
        return result;
    }

    static std::shared_ptr<QPrinter> pdfPrinter(const QString& file) {
        return std::make_shared<PdfFilePrinter>(file);
    }

    // Waits for the job to end (the chosen printer is the test's alone again) and opens what
    // it printed.
    std::unique_ptr<Poppler::Document> printedDocument() {
        EXPECT_TRUE(waitUntil([&] { return chosen.use_count() == 1; }));
        settleClock(clock.clock(), 2);
        return Poppler::Document::load(output);
    }

    SystemAlert* shownAlert() const {
        return qobject_cast<SystemAlert*>(window.topViewController());
    }

    TemporaryDefaults defaults;
    ScopedManualClock clock;
    SandboxFixture sandbox;
    Window window;
    QPointer<NavigationController> navigation;
    QTemporaryDir folder;
    const QString output = folder.filePath("receipt.pdf");
    std::shared_ptr<PdfPrintService> service;

    QStringList printers{"Mostrador"};
    bool answerPrint = true;
    QPageRanges pageRange;
    int dialogs = 0;
    std::shared_ptr<QPrinter> chosen;
};

} // namespace

TEST_F(ReceiptPrint, TheReceiptIsPrintedTwoSidedAsReceipt) {
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
    struct Case {
        const char* name;
        QByteArray document; // scripted as the back end's answer; empty: the sandbox's receipt
        QPageRanges range;
        QList<QColor> printed; // the pages expected, by colour; empty: not checked
        int pages;
    } cases[] = {
        {"the sandbox's receipt", {}, {}, {}, 1},
        {"every page", colouredPages(colours), {}, colours, 3},
        {"pages 2 to 3", colouredPages(colours), {}, {Qt::green, Qt::blue}, 2},
    };
    cases[2].range.addRange(2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(output);
        pageRange = c.range;
        PaymentDoneController* result = printAnswered(c.document);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(shownAlert(), nullptr);
        EXPECT_EQ(dialogs, 1);
        const std::unique_ptr<Poppler::Document> printed = printedDocument();
        // The job is named for the print queue and printed on both sides, turned on the long
        // edge.
        EXPECT_EQ(chosen->docName(), "Receipt");
        EXPECT_EQ(chosen->duplex(), QPrinter::DuplexLongSide);
        ASSERT_TRUE(printed) << "no PDF printed";
        EXPECT_EQ(printed->info("Title"), "Receipt");
        ASSERT_EQ(printed->numPages(), c.pages);
        for (int page = 0; page < c.printed.size(); ++page) {
            SCOPED_TRACE(page);
            const QColor shown = pageColour(*printed->page(page));
            EXPECT_TRUE(sameColour(shown, c.printed.at(page))) << shown.name().toStdString();
        }
        EXPECT_EQ(shownAlert(), nullptr);
    }
}

TEST_F(ReceiptPrint, WithoutAPrinterOrADocumentTheErrorShows) {
    struct Case {
        const char* name;
        QStringList printers;
        QByteArray answer; // the back end's answer; empty: the sandbox's receipt
    } cases[] = {
        {"no printer listed", {}, {}},
        {"a broken PDF", {"Mostrador"}, "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\n%%EOF\n"},
        {"not a PDF", {"Mostrador"}, "<html>Error</html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printers = c.printers;
        PaymentDoneController* result = printAnswered(c.answer);
        ASSERT_NE(result, nullptr);
        EXPECT_FALSE(result->isDisplayingActivityIndicator());
        EXPECT_EQ(dialogs, 0);
        ASSERT_NE(shownAlert(), nullptr);
        EXPECT_EQ(shownAlert()->message(), kPrintError);
        shownAlert()->tapButtonWithTitle("OK");
        settleClock(clock.clock(), 6);
        EXPECT_EQ(shownAlert(), nullptr);
    }
}

TEST_F(ReceiptPrint, ACancelledDialogPrintsNothingAndAFailedJobIsLogged) {
    ConsoleLines console;
    answerPrint = false;
    PaymentDoneController* result = printAnswered({});
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(dialogs, 1);
    settleClock(clock.clock(), 2);
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_FALSE(ConsoleLines::contains("FAILED!"));

    // A printer that cannot be opened: the job fails, logged without an alert.
    answerPrint = true;
    const QString unwritable = folder.filePath("missing/receipt.pdf");
    service->setChosenPrinter([&] { return pdfPrinter(unwritable); });
    tapPrint(result);
    ASSERT_TRUE(waitUntil([] {
        return ConsoleLines::contains("FAILED! due to error in domain Printing with error code 2");
    }));
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_FALSE(result->isDisplayingActivityIndicator());
}

TEST_F(ReceiptPrint, TheSystemDialogOffersThePageRange) {
    QPointer<QPrintDialog> dialog;
    service->setChosenPrinter({});
    PaymentDoneController* result = printAnswered(colouredPages({Qt::red, Qt::green}));
    ASSERT_NE(result, nullptr);
    dialog = result->view()->findChild<QPrintDialog*>();
    ASSERT_TRUE(dialog);
    // Open over the screen while the event loop runs.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_EQ(dialog->minPage(), 1);
    EXPECT_EQ(dialog->maxPage(), 2);
    EXPECT_EQ(dialog->printer()->docName(), "Receipt");
    dialog->reject();
    settleClock(clock.clock(), 2);
    EXPECT_FALSE(dialog) << "the dialog is deleted once closed";
    EXPECT_EQ(shownAlert(), nullptr);
}
