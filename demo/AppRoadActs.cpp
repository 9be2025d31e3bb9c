// What the walk does on the screens of the sale: taps, typing, the card-reading screen's
// messages, the signature, the receipt and the alerts.
#include "AppRoadAutopilot.h"
#include "AppRoadScreens.h"

#include "AmountReadBack.h"
#include "PlanChoice.h"
#include "ReceiptStep.h"
#include "SigningAutopilot.h"
#include "WatchedClock.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "ui_kit/AlertController.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <utility>

using namespace AppRoadScreens;

namespace {

// A card-reading message shows this long, unchanged, before it is pictured.
constexpr int kSettleMs = 400;

const QString kBuyerName = QStringLiteral("Ana Compradora");

} // namespace

bool AppRoadAutopilot::tapTab(ViewController* tabs, const QString& title) {
    return tapButton(tabs->view(), title);
}

bool AppRoadAutopilot::typeOnKeypad(ViewController* main, const QString& amount) {
    QWidget* keypad = viewOf(main);
    const QString digits = centDigits(amount);
    for (QChar digit : digits)
        if (!buttonIn(keypad, QString(digit)))
            return false;
    say(QStringLiteral("types %1 on the keypad").arg(digits));
    for (QChar digit : digits)
        buttonIn(keypad, QString(digit))->click();
    return true;
}

// Before a typed amount is confirmed with the button: the keypad's field shows that amount, else
// the walk stops there, naming both, and nothing is confirmed.
bool AppRoadAutopilot::keypadShows(ViewController* screen, const QString& amount,
                                   const QString& button) {
    auto* field = viewOf(screen)->findChild<QLineEdit*>(QStringLiteral("saleCostTotalField"));
    const QString unlike = AmountReadBack::notAsked(QStringLiteral("the keypad"),
                                                    field ? field->text() : QString(), amount);
    if (field && unlike.isEmpty())
        return true;
    fail(unlike + QStringLiteral("; \"%1\" is not tapped").arg(button));
    return false;
}

bool AppRoadAutopilot::typeDescription(ViewController* main, const QString& text) {
    auto* field = viewOf(main)->findChild<TextField*>(QStringLiteral("itemDescriptionField"));
    if (!field || !field->isVisible())
        return false;
    say(QStringLiteral("types the description \"%1\"").arg(text));
    field->becomeFirstResponder();
    field->insertText(text);
    pressReturn(field);
    return true;
}

// On the payment-method screen: the cash row, the institution asked for, or the first card row.
bool AppRoadAutopilot::pickPaymentRow(ViewController* screen) {
    auto* table = screen->view()->findChild<TableView*>(QStringLiteral("paymentMethodsTable"));
    if (!table)
        return false;
    const QStringList cash{QStringLiteral("Efectivo"), QStringLiteral("Cash")};
    const QStringList notCard = cash + QStringList{QStringLiteral("Link de pago")};
    for (const IndexPath& path : rowsOf(table)) {
        QWidget* cell = table->cellForRowAtIndexPath(path);
        auto* label = cell ? cell->findChild<QLabel*>(QStringLiteral("creditCardTitle")) : nullptr;
        const QString title = label ? label->text() : rowText(table, path);
        const bool pick =
            script_.cart || script_.pay == QLatin1String("cash") ? cash.contains(title)
            : script_.institution.isEmpty()
                ? !title.isEmpty() && !notCard.contains(title) && !passedOver_.contains(title)
                : title == script_.institution;
        if (pick) {
            institution_ = title;
            tapRow(table, path);
            return true;
        }
    }
    // Every card row passed over: none charges the amount asked in one payment.
    if (!passedOver_.isEmpty())
        fail(PlanChoice::noneChargesWhole(script_.amount, passedOver_));
    return false;
}

// A card sale with neither --institution nor --plan: its plan charges the amount asked whole.
bool AppRoadAutopilot::wantsWholePayment() const {
    return !script_.cart && script_.pay == QLatin1String("card") && script_.institution.isEmpty() &&
           script_.plan == 0 && AmountReadBack::asked(script_.amount).has_value();
}

// The issuer list, the plan picker, the plain list and the choice after the read: the row
// naming the count asked for ("3 pagos", "6 cuotas"), else the first row.
bool AppRoadAutopilot::pickInstallments(ViewController* screen) {
    auto* table = screen->view()->findChild<TableView*>(QStringLiteral("tableView"));
    if (!table)
        return false;
    const QRegularExpression asked(
        QStringLiteral("^%1 (pago|pagos|cuota|cuotas)\\b").arg(std::max(1, script_.plan)));
    const std::optional<DecimalNumber> whole =
        wantsWholePayment() ? AmountReadBack::asked(script_.amount) : std::nullopt;
    std::optional<IndexPath> first;
    for (const IndexPath& path : rowsOf(table)) {
        const QString text = rowText(table, path);
        if (text.isEmpty())
            continue;
        if (!first)
            first = path;
        if (whole && AmountReadBack::onePaymentOf(text, *whole)) {
            if (!std::exchange(planSaid_, true))
                say(PlanChoice::wholePaymentTaken(text, institution_));
            table->tapRowAtIndexPath(path);
            return true;
        }
        if (!whole && script_.plan > 0 && asked.match(text).hasMatch()) {
            tapRow(table, path);
            return true;
        }
    }
    if (!first)
        return false;
    // None of this card row's plans charges the amount whole: back to the payment methods.
    if (whole) {
        passedOver_ << institution_;
        say(PlanChoice::passedOver(institution_, script_.amount));
        return tapBarButton(screen, QStringLiteral("cancelButton")) ||
               tapBarButton(screen, QStringLiteral("backButton"));
    }
    tapRow(table, *first);
    return true;
}

bool AppRoadAutopilot::typeCount(ViewController* screen) {
    auto* field = screen->view()->findChild<TextField*>(QStringLiteral("textField"));
    if (!field)
        return false;
    const QString count = QString::number(std::max(1, script_.plan));
    say(QStringLiteral("types the count %1").arg(count));
    field->becomeFirstResponder();
    field->insertText(count);
    return tapButton(screen->view(), QStringLiteral("continueButton"));
}

// A wavy stroke across the pad, one sample every 12 ms; on the next look, "Continuar" once.
bool AppRoadAutopilot::sign(ViewController* screen) {
    // The pad of the signature screen, or of the tip-and-signature screen.
    QWidget* pad = nullptr;
    for (const char* name : {"signatureContainerView", "signatureView"})
        if (auto* view = screen->view()->findChild<QWidget*>(QString::fromLatin1(name));
            view && view->isVisible())
            pad = view;
    if (!pad)
        return false;
    // Signed and sent once: the screen moves on by itself.
    if (signatureSent_)
        return false;
    if (seen_.value(QStringLiteral("signed")).toBool()) {
        picture(QStringLiteral("signature signed"));
        signatureSent_ = tapButton(screen->view(), QStringLiteral("continueButton"));
        return signatureSent_;
    }
    say(QStringLiteral("signs on the pad"));
    drawSignature(pad);
    seen_.insert(QStringLiteral("signed"), true);
    return true;
}

bool AppRoadAutopilot::fillReceipt(ViewController* screen) {
    auto* email = screen->view()->findChild<TextField*>(QStringLiteral("emailAddress"));
    auto* name = screen->view()->findChild<TextField*>(QStringLiteral("firstName"));
    if (!email)
        return false;
    if (name && name->isVisible() && name->text().trimmed().isEmpty()) {
        say(QStringLiteral("types the buyer's name %1").arg(kBuyerName));
        name->becomeFirstResponder();
        name->insertText(kBuyerName);
    }
    say(QStringLiteral("types the receipt address %1").arg(script_.receipt));
    email->becomeFirstResponder();
    email->setText(QString());
    email->insertText(script_.receipt);
    return true;
}

// The card-reading screen tells how the read goes (reader found, card in, approved): a picture
// of each message it shows, once the message and its overlay have faded in.
void AppRoadAutopilot::followReader(ViewController* screen) {
    QStringList shown;
    for (const char* name : {"userMessage", "overlayCaption"}) {
        auto* label = screen->view()->findChild<QLabel*>(QString::fromLatin1(name));
        if (fullyShown(label, screen->view()) && !label->text().trimmed().isEmpty())
            shown << plain(label->text()).simplified();
    }
    // Nothing readable while a message or the overlay fades.
    const QString message =
        shown.isEmpty() ? QString() : shown.join(QLatin1String(" | ")) + QLatin1Char('.');
    const qint64 now = watch_->now();
    if (message != readerShowing_) {
        readerShowing_ = message;
        readerShowingSinceMs_ = now;
        return;
    }
    // Pictured once the message and its overlay have settled; the first message is in the
    // screen's own picture.
    if (message.isEmpty() || message == readerMessage_ || now - readerShowingSinceMs_ < kSettleMs)
        return;
    say(QStringLiteral("the card-reading screen shows \"%1\"").arg(message.chopped(1)));
    if (!readerMessage_.isEmpty())
        picture(QStringLiteral("card reading"));
    readerMessage_ = message;
}

// An address the form refuses is not sent: the form says so at once, nothing else comes and the
// walk ends there.
bool AppRoadAutopilot::sendReceipt(ViewController* screen) {
    receiptSentAtMs_ = QDateTime::currentMSecsSinceEpoch();
    if (!tapBarButton(screen, tx("GlobalTexts", "send")))
        return false;
    receiptUnsent_ = receiptAddressRefusal(screen, script_.receipt);
    if (!receiptUnsent_.isEmpty()) {
        say(receiptUnsent_);
        end(outcome(), false);
    }
    return true;
}

bool AppRoadAutopilot::readResult(ViewController* screen) {
    QWidget* view = screen->view();
    seen_.insert(QStringLiteral("collected"), labelText(view, "paymentAmount"));
    auto* sent = view->findChild<QLabel*>(QStringLiteral("receiptSent"));
    seen_.insert(QStringLiteral("receiptSent"), sent && sent->isVisible());
    // The form goes on to this screen whatever the back end answered it.
    if (!script_.receipt.isEmpty() && !(sent && sent->isVisible())) {
        receiptUnsent_ = receiptNotSentReason(receiptSentAtMs_);
        say(QStringLiteral("the receipt was not sent: ") + receiptUnsent_);
    }
    return tapButton(view, tx("PaymentDone", "newPayment")) ||
           tapButton(view, QStringLiteral("continueButton"));
}

// The cart's row of the line checked, in edit mode: the cart may have left it since the mode
// was turned on (an editor's return ends it a while after the editor opened).
bool AppRoadAutopilot::checkRow(ViewController* cart, const QString& text) {
    if (!editModeOn(cart))
        return false;
    auto* table = cart->view()->findChild<TableView*>(QStringLiteral("salesTable"));
    const std::optional<IndexPath> row = table ? rowShowing(table, text) : std::nullopt;
    if (!row)
        return false;
    tapRow(table, *row);
    const QLabel* box = checkBoxOf(table, *row);
    if (!box || box->text().isEmpty()) {
        fail(QStringLiteral("the row of %1 shows no check after its tap").arg(text));
        return false;
    }
    return true;
}

// The typed-in line's editor: its amount cleared and the new one typed on its digit keys.
bool AppRoadAutopilot::editTypedInLine(ViewController* editor, const QString& amount) {
    QWidget* view = editor->view();
    const QString digits = centDigits(amount);
    for (QChar digit : digits)
        if (!buttonIn(view, QString(digit)))
            return false;
    if (!tapButton(view, QStringLiteral("C")))
        for (int i = 0; i < 12 && buttonIn(view, QStringLiteral("eraseButton")); ++i)
            buttonIn(view, QStringLiteral("eraseButton"))->click();
    say(QStringLiteral("types %1").arg(digits));
    for (QChar digit : digits)
        buttonIn(view, QString(digit))->click();
    return true;
}

// A person reads the message and answers with the last button (the cancel-style one).
bool AppRoadAutopilot::answerAlert(ViewController* screen) {
    const QString message = CardPresenter::alertMessage(screen);
    QString button;
    if (auto* alert = qobject_cast<SystemAlert*>(screen)) {
        if (!alert->actions().isEmpty())
            button = alert->actions().constLast()->title();
    } else if (auto* alert = qobject_cast<AlertController*>(screen)) {
        if (!alert->actions().isEmpty())
            button = alert->actions().constLast()->title();
    }
    if (++alertsSeen_[message] == 1) {
        say(QStringLiteral("alert: ") + message);
        alerts_.append(message);
    } else if (alertsSeen_[message] > 3) {
        fail(QStringLiteral("the alert \"%1\" keeps coming back").arg(message));
        return false;
    }
    if (button.isEmpty())
        return false;
    say(QStringLiteral("answers \"%1\"").arg(button));
    if (auto* alert = qobject_cast<SystemAlert*>(screen))
        return alert->tapButtonWithTitle(button);
    return qobject_cast<AlertController*>(screen)->tapActionWithTitle(button);
}
