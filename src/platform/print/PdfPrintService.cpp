#include "platform/print/PdfPrintService.h"

#include "platform/core/Logging.h"
#include "platform/core/Worker.h"

#include <QPageRanges>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <mutex>
#include <poppler-qt6.h>

namespace {

// Pages are drawn from pictures of this resolution at most: sharp on paper, and one A4 page
// is about 35 MB while it is drawn.
constexpr double kMaxRenderDpi = 300;

struct Outcome {
    bool printed = false;
    std::optional<TarvelloError> error;
};

Outcome failure(PdfPrintService::Failure code, const QString& description) {
    return {false, TarvelloError{PdfPrintService::errorDomain, code, description, nullptr}};
}

// Poppler's complaints about a document go to the log, not to the console.
void popplerMessage(const QString& message, const QVariant&) {
    Logging::debug(tarvelloUi, QStringLiteral("PDF: %1").arg(message));
}

std::unique_ptr<Poppler::Document> openDocument(const QByteArray& pdf) {
    static std::once_flag routed;
    std::call_once(routed, [] { Poppler::setDebugErrorFunction(popplerMessage, QVariant()); });
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document || document->isLocked() || document->numPages() <= 0)
        return nullptr;
    return document;
}

QPrinter::DuplexMode duplexMode(PrintJob::Duplex duplex) {
    switch (duplex) {
    case PrintJob::Duplex::LongEdge:
        return QPrinter::DuplexLongSide;
    case PrintJob::Duplex::ShortEdge:
        return QPrinter::DuplexShortSide;
    case PrintJob::Duplex::None:
        break;
    }
    return QPrinter::DuplexNone;
}

// The 0-based pages the printer was set to print, in printing order, copies included where
// the printer does not make them itself.
QList<int> pagesToPrint(const QPrinter& printer, int pageCount) {
    const QPageRanges ranges =
        printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    QList<int> pages;
    for (int page = 0; page < pageCount; ++page)
        if (ranges.isEmpty() || ranges.contains(page + 1))
            pages.append(page);
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QList<int> job;
    for (int copy = 0; copy < copies; ++copy)
        job.append(pages);
    return job;
}

// Draws the pages on the printer, each from the paper's corner at its own size, shrunk to fit
// the paper when larger. Runs on a worker: the printer and the document are its own meanwhile.
Outcome printPages(const QByteArray& pdf, QPrinter& printer) {
    std::unique_ptr<Poppler::Document> document = openDocument(pdf);
    if (!document)
        return failure(PdfPrintService::Unreadable, QStringLiteral("The document is not a PDF"));
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    document->setPaperColor(Qt::white);

    const QList<int> pages = pagesToPrint(printer, document->numPages());
    if (pages.isEmpty())
        return {};
    QPainter painter;
    if (!painter.begin(&printer))
        return failure(PdfPrintService::PrinterNotOpened,
                       QStringLiteral("The printer could not be opened"));
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Point).size();
    const double dotsPerPoint = printer.resolution() / 72.0;
    bool first = true;
    for (int index : pages) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        const QSizeF size = page ? page->pageSizeF() : QSizeF();
        if (size.isEmpty() || paper.isEmpty()) {
            painter.end();
            return failure(PdfPrintService::PageNotDrawn,
                           QStringLiteral("Page %1 could not be drawn").arg(index + 1));
        }
        const double fit =
            std::min({1.0, paper.width() / size.width(), paper.height() / size.height()});
        const double dpi = std::min(72.0 * fit * dotsPerPoint, kMaxRenderDpi);
        QImage picture = page->renderToImage(dpi, dpi);
        if (picture.isNull() || (!first && !printer.newPage())) {
            painter.end();
            return failure(PdfPrintService::PageNotDrawn,
                           QStringLiteral("Page %1 could not be drawn").arg(index + 1));
        }
        first = false;
        picture.convertTo(QImage::Format_RGB32);
        painter.drawImage(QRectF(QPointF(0, 0), size * fit * dotsPerPoint), picture);
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return failure(PdfPrintService::JobFailed, QStringLiteral("The print job failed"));
    return {true, std::nullopt};
}

} // namespace

bool PdfPrintService::isPrintingAvailable() {
    const QStringList printers =
        printerNames_ ? printerNames_() : QPrinterInfo::availablePrinterNames();
    return !printers.isEmpty();
}

bool PdfPrintService::canPrintData(const QByteArray& data) {
    return openDocument(data) != nullptr;
}

void PdfPrintService::printPDF(
    const QByteArray& pdf, const PrintJob& job, QWidget* parent,
    std::function<void(bool printed, const std::optional<TarvelloError>& error)> completion) {
    auto finish = [completion](const Outcome& outcome) {
        if (completion)
            completion(outcome.printed, outcome.error);
    };
    const std::unique_ptr<Poppler::Document> document = openDocument(pdf);
    if (!document) {
        finish(failure(Unreadable, QStringLiteral("The document is not a PDF")));
        return;
    }
    const int pageCount = document->numPages();

    // The job's name in the print queue, two-sided printing (where the printer offers it), the
    // pages drawn from the paper's corner.
    auto setUp = [job](QPrinter& printer) {
        printer.setDocName(job.name);
        printer.setDuplex(duplexMode(job.duplex));
        printer.setFullPage(true);
    };
    // The chosen pages are drawn on a worker; the printer goes with them.
    auto print = [pdf, finish](std::shared_ptr<QPrinter> chosen) {
        Worker::run(
            [pdf, chosen = std::move(chosen)]() mutable {
                const Outcome outcome = printPages(pdf, *chosen);
                chosen.reset();
                return outcome;
            },
            finish);
    };

    if (chosenPrinter_) {
        std::shared_ptr<QPrinter> chosen = chosenPrinter_();
        if (!chosen) {
            finish({});
            return;
        }
        setUp(*chosen);
        print(std::move(chosen));
        return;
    }
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    setUp(*printer);
    printer->setPrintRange(QPrinter::AllPages);
    auto* dialog = new QPrintDialog(printer.get(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QAbstractPrintDialog::PrintDialogOptions options = dialog->options();
    options.setFlag(QAbstractPrintDialog::PrintPageRange, job.showsPageRange);
    options.setFlag(QAbstractPrintDialog::PrintSelection, false);
    options.setFlag(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog->setOptions(options);
    dialog->setMinMax(1, pageCount);
    // The job starts once the dialog is gone (deleted after it closes): the printer is the
    // job's alone from then on. A dialog closed otherwise, or taken down with its screen,
    // prints nothing.
    auto accepted = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [accepted](int result) { *accepted = result == QDialog::Accepted; });
    QObject::connect(dialog, &QObject::destroyed, [accepted, printer, print, finish] {
        if (*accepted)
            print(printer);
        else
            finish({});
    });
    dialog->open();
}
