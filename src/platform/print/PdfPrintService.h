#pragma once

#include "platform/ui/Services.h"

#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;

// Prints PDF documents on the system's printers. Printing is available while the system lists a
// printer, and a document is printable when Poppler opens it and it has pages. A job asks for
// its printer with the print dialog (opened window-modal, the event loop running), then draws
// the chosen pages as they are, each at its own size (shrunk only to fit the paper), from
// Poppler's rendering on a worker; the completion comes on the main thread.
class PdfPrintService : public PrintService {
public:
    // How a job that did not print failed, as the error's code (domain errorDomain).
    enum Failure { Unreadable = 1, PrinterNotOpened = 2, PageNotDrawn = 3, JobFailed = 4 };
    static inline const QString errorDomain = QStringLiteral("Printing");

    bool isPrintingAvailable() override;
    bool canPrintData(const QByteArray& data) override;
    void printPDF(const QByteArray& pdf, const PrintJob& job, QWidget* parent,
                  std::function<void(bool printed, const std::optional<TarvelloError>& error)>
                      completion) override;

    // In place of the system, for tests: the printers it lists; and the print dialog, as the
    // printer the person chose there (null: they cancelled), which the job is then set up on.
    // Null: the system again.
    void setPrinterNames(std::function<QStringList()> names) { printerNames_ = std::move(names); }
    void setChosenPrinter(std::function<std::shared_ptr<QPrinter>()> choose) {
        chosenPrinter_ = std::move(choose);
    }

private:
    std::function<QStringList()> printerNames_;
    std::function<std::shared_ptr<QPrinter>()> chosenPrinter_;
};
