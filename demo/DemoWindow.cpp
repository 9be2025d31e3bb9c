/*
 * Builds the demo host's window: a form of fields, a grid of buttons that each call the shared
 * TarvelloSDK, and a read-only log where each outcome lands as one line through showCompletion.
 * All buttons but Start and Merchant app run their call through guarded(), which turns a
 * HostAssert failure into a Misuse exception for the call's duration and logs it. closeEvent ties
 * this window to the application's quit: a close is refused while a screen of this window or of
 * the merchant application writes to the back end, and otherwise starts the quit. With a simulated
 * reader, a separate card panel follows the window and is shown whenever the reader waits for a
 * card.
 */
#include "DemoWindow.h"

#include "AppCommand.h"
#include "ResultJson.h"
#include "ShopCommands.h"
#include "SimulatedCardPanel.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include "platform/core/AppQuit.h"
#include "platform/core/Assert.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace {

// Thrown by the assertion handler guarded() installs, so a failed SDK assertion unwinds back to
// guarded(), where only this type is caught and logged.
struct Misuse : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Trimmed text of the field, or none when it is empty or only whitespace: "  032 " gives "032", "
// " gives none.
std::optional<QString> optionalText(const QLineEdit* field) {
    const QString text = field->text().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The screen, or a screen it shows (a navigation controller's top, an embedded child), has a
// write with the back end.
bool writes(ViewController* screen) {
    // A screen whose view is not loaded counts as not writing, and neither do its children.
    if (!screen || !screen->isViewLoaded())
        return false;
    if (screen->isWaitingForBackEnd())
        return true;
    // Recursion reaches children shown for appearance at any depth, such as a navigation
    // controller's top screen holding an embedded child.
    const QList<ViewController*> shown = screen->childViewControllersForAppearance();
    return std::any_of(shown.begin(), shown.end(), writes);
}

// A screen of the window, its root or one presented over it, writes to the back end.
bool writesToBackEnd(const Window* window) {
    if (!window)
        return false;
    // The root is checked first, then each presented controller; one writing screen anywhere is
    // enough.
    QList<ViewController*> screens = window->presentedViewControllers();
    screens.prepend(window->rootViewController());
    return std::any_of(screens.begin(), screens.end(), writes);
}

} // namespace

// The fields are created without a parent and become children of this widget when the layout built
// on it takes the form; the amount starts at "10.00".
DemoWindow::DemoWindow(QWidget* parent)
    : QWidget(parent)
    , apiKey_(new QLineEdit)
    , token_(new QLineEdit)
    , amount_(new QLineEdit("10.00"))
    , currency_(new QLineEdit)
    , bins_(new QLineEdit)
    , reference_(new QLineEdit)
    , operationId_(new QLineEdit)
    , email_(new QLineEdit)
    , log_(new QPlainTextEdit) {
    setWindowTitle("Tarvello demo host");
    currency_->setPlaceholderText("numeric code, e.g. 032");
    bins_->setPlaceholderText("123456,654321");

    auto* form = new QFormLayout;
    form->addRow("API key", apiKey_);
    form->addRow("User token", token_);
    form->addRow("Amount", amount_);
    form->addRow("Currency", currency_);
    form->addRow("Accepted BINs", bins_);
    form->addRow("Reference", reference_);
    form->addRow("Operation id", operationId_);
    form->addRow("Receipt e-mail", email_);

    auto* buttons = new QGridLayout;
    // Places a button at the given grid cell and connects its click with this window as context,
    // so the connection ends when the window is destroyed.
    auto add = [&](const QString& title, int row, int column, auto action) {
        auto* button = new QPushButton(title);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button, row, column);
    };
    // Captured by value in the button lambdas below.
    TarvelloSDK* sdk = &TarvelloSDK::sharedSDK();
    // Builds a completion callback that logs the result under the given operation name.
    auto done = [this](const QString& name) {
        return [this, name](const QVariantMap& result, bool success) {
            showCompletion(name, result, success);
        };
    };
    add("Start", 0, 0, [this] { start(); });
    add("Charge", 0, 1, [this] { charge(); });
    add("Refund", 0, 2, [this] { refund(); });
    add("Settings", 0, 3, [this] { settings(); });
    add("Send receipt", 1, 0, [=, this] {
        guarded("sendReceipt", [=, this] {
            sdk->sendReceiptForOperationID(operationId_->text(), email_->text(),
                                           done("sendReceipt"));
        });
    });
    add("Payment info", 1, 1, [=, this] {
        guarded("paymentInfo", [=, this] {
            // A typed reference takes precedence; otherwise the look-up goes by the operation id
            // field, even when that is empty too.
            if (optionalText(reference_))
                sdk->retrievePaymentInfoForReference(reference_->text(), done("paymentInfo"));
            else
                sdk->retrievePaymentInfoForOperationID(operationId_->text(), done("paymentInfo"));
        });
    });
    add("Batches", 1, 2,
        [=, this] { guarded("batches", [=] { sdk->retrieveBatchInformation(done("batches")); }); });
    add("Close all batches", 1, 3, [=, this] {
        guarded("closeAllBatches", [=] { sdk->closeAllBatches(done("closeAllBatches")); });
    });
    add("Agreement numbers", 2, 0, [=, this] {
        guarded("agreements",
                [=] { sdk->retrieveAgreementNumbersWithCompletion(done("agreements")); });
    });
    add("PDF receipt", 2, 1, [=, this] {
        guarded("pdfReceipt", [=, this] {
            sdk->getPDFReceiptForOperationID(operationId_->text(), done("pdfReceipt"));
        });
    });
    add("Logout", 2, 2, [=, this] {
        guarded("logout", [=, this] {
            // logout takes no completion, so success is logged as soon as the call returns.
            sdk->logout();
            showCompletion("logout", {}, true);
        });
    });

    add("Reader shop", 2, 3, [=, this] {
        guarded("shop", [=, this] {
            // The shop for the merchant to go through; a session refused is logged.
            openReaderShop(this, done("shop"));
        });
    });
    add("Merchant app", 3, 0, [this] { openMerchantApplication(apiKey_->text()); });

    log_->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(log_, 1);
    // The panel exists only when a simulated reader does; with a real reader cardPanel_ stays
    // null, and each use checks it.
    if (auto reader = SimulatedCardPanel::simulatedReader()) {
        cardPanel_ = std::make_unique<SimulatedCardPanel>(reader);
        connect(cardPanel_.get(), &SimulatedCardPanel::cardWaitStarted, this,
                &DemoWindow::showCardPanel);
    }
    // Tall enough for the settings sheet's rows and footer with nothing scrolled.
    resize(640, 600);
    // A quit's closes are told apart from the merchant's.
    AppQuit::watch();
}

DemoWindow::~DemoWindow() = default;

void DemoWindow::showEvent(QShowEvent* event) {
    // Calling showCardPanel after the base class lets the isVisible() test pass, so the panel
    // appears together with the window.
    QWidget::showEvent(event);
    showCardPanel();
}

// The demo's main window: closing it quits the demo, and the quit closes the other windows first,
// the merchant application's among them. Not while a screen writes to the back end: the close
// is refused, as on the screens themselves, and the flow goes on.
void DemoWindow::closeEvent(QCloseEvent* event) {
    // During a quit the close goes through unchecked; only a close begun outside AppQuit is
    // checked and turned into a quit.
    if (!AppQuit::quitting()) {
        // Only this window's direct child Window and the merchant application's window are
        // searched for a writing screen.
        if (writesToBackEnd(findChild<Window*>(QString(), Qt::FindDirectChildrenOnly)) ||
            writesToBackEnd(merchantApplicationWindow())) {
            event->ignore();
            log_->appendPlainText("quit: refused while a screen writes to the back end");
            return;
        }
        QCoreApplication::quit();
    }
    QWidget::closeEvent(event);
    // The panel is a window of its own, so it is closed with this one only when the close was
    // accepted.
    if (cardPanel_ && event->isAccepted())
        cardPanel_->close();
}

// The card is presented on the panel while the sheet covers this window: it is shown, and brought
// to the front, whenever the reader waits for a card, closed by hand or not.
void DemoWindow::showCardPanel() {
    // While this window is hidden nothing happens; showEvent calls this again once the window is
    // shown.
    if (cardPanel_ && isVisible())
        cardPanel_->showBeside(this);
}

void DemoWindow::setApiKey(const QString& apiKey) {
    apiKey_->setText(apiKey);
}

void DemoWindow::setToken(const QString& token) {
    token_->setText(token);
}

void DemoWindow::start() {
    // Key and token go to the SDK as typed, untrimmed, and success is logged at once because
    // neither call takes a completion.
    TarvelloSDK::sharedSDK().startWithAPIKey(apiKey_->text());
    TarvelloSDK::sharedSDK().setUserToken(token_->text());
    showCompletion("start", {}, true);
}

void DemoWindow::charge() {
    // Text that is no number reads as 0, and it is read before the guarded call runs.
    const double amount = amount_->text().toDouble();
    const std::optional<QString> binsText = optionalText(bins_);
    guarded("charge", [=, this] {
        auto completion = [this](const QVariantMap& r, bool s) { showCompletion("charge", r, s); };
        TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
        // With accepted BINs typed, the BIN-restricted charge is made and the currency field is
        // not passed; "123456,,654321" gives two BINs because empty parts are skipped.
        if (binsText)
            sdk.chargeAmountReferenceDescriptionAcceptedBinsCommerceNumberInstallments(
                amount, optionalText(reference_), std::nullopt,
                binsText->split(',', Qt::SkipEmptyParts), std::nullopt, std::nullopt, this,
                completion);
        else
            sdk.chargeAmountReferenceDescriptionCurrency(amount, optionalText(reference_),
                                                         std::nullopt, optionalText(currency_),
                                                         this, completion);
    });
}

void DemoWindow::refund() {
    guarded("refund", [this] {
        TarvelloSDK::sharedSDK().refundOperationIDEnablePartialAmount(
            operationId_->text(), true, this,
            [this](const QVariantMap& r, bool s) { showCompletion("refund", r, s); });
    });
}

void DemoWindow::settings() {
    guarded("settings", [this] {
        TarvelloSDK::sharedSDK()
            .presentSettingsFromViewControllerAllowPictureChangeAllowReaderChange(this, true, true);
    });
}

// Each line reads "operation: " followed by what completionLine makes of the result and the
// success flag.
void DemoWindow::showCompletion(const QString& operation, const QVariantMap& result, bool success) {
    log_->appendPlainText(operation + ": " + QString::fromUtf8(completionLine(result, success)));
}

// The handler is installed only around the synchronous call and then reset with an empty handler,
// so completions that arrive later run without it.
void DemoWindow::guarded(const QString& operation, const std::function<void()>& call) {
    HostAssert::setHandler([](const QString& message) { throw Misuse(message.toStdString()); });
    try {
        call();
    } catch (const Misuse& misuse) {
        log_->appendPlainText(operation + ": assertion: " + QString::fromStdString(misuse.what()));
    }
    HostAssert::setHandler({});
}
