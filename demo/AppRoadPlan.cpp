// The plan of a walk's steps: the login, the sale road or the cart road, and the end of the sale.
#include "AppRoadAutopilot.h"
#include "AppRoadScreens.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <QLineEdit>
#include <optional>
#include <utility>

using namespace AppRoadScreens;

namespace {

// The cart road's sale.
const QString kFirstProduct = QStringLiteral("Agua");
// Matched by rowShowing, which also accepts a label cut short such as "1 x Café am…", so this must
// be the whole name that the shown text starts.
const QString kSecondProduct = QStringLiteral("Café americano");
// Typed on the keypad, then checked by keypadShows before "+" closes the line.
const QString kTypedInAmount = QStringLiteral("12.50");
const QString kTypedInDescription = QStringLiteral("Envío a domicilio");
// Replaces the typed-in line's amount in its editor, and keypadShows checks for it before "Listo"
// is tapped.
const QString kTypedInNewAmount = QStringLiteral("15.00");
// Tapped one digit button at a time; the discount screen must then read these digits followed by
// "%", here "10%".
const QString kDiscountDigits = QStringLiteral("10"); // per cent

} // namespace

// Steps are kept in steps_ in the order added. screens lists the road names (as nameOf gives them)
// the step acts on, and act returns whether it did its part on that screen.
void AppRoadAutopilot::add(const QStringList& screens, const QString& what, Act act,
                           const QString& picture, bool optional) {
    steps_.append(Step{screens, what, std::move(act), picture, optional});
}

// A single step on the "login" screen. It fails without typing anything when either field outlet
// is missing.
void AppRoadAutopilot::planLogin() {
    add({QStringLiteral("login")}, QStringLiteral("log in as ") + script_.email,
        [this](ViewController* login) {
            auto* email = login->outlet<TextField>(QStringLiteral("emailAddress"));
            auto* password = login->outlet<TextField>(QStringLiteral("password"));
            if (!email || !password)
                return false;
            email->becomeFirstResponder();
            // The email field is emptied first so insertText does not add to text already there;
            // the password field is not emptied.
            email->setText(QString());
            email->insertText(script_.email);
            password->becomeFirstResponder();
            password->insertText(script_.password);
            say(QStringLiteral("types %1 and the password").arg(script_.email));
            // The step's result is whether a visible, enabled login button was found and clicked.
            return tapButton(login->view(), QStringLiteral("loginButtonSquared"));
        });
}

// Types the script's amount, taps the collect button and picks the payment row.
void AppRoadAutopilot::planSaleRoad() {
    add({kKeypad}, QStringLiteral("type ") + script_.amount + QStringLiteral(" on the keypad"),
        [this](ViewController* main) { return typeOnKeypad(main, script_.amount); });
    add(
        {kKeypad}, QStringLiteral("tap \"Cobrar\""),
        [this](ViewController* main) {
            // The && short-circuits, so the button is tapped only once the keypad shows both the
            // typed amount and the collect text.
            return keypadShows(main, script_.amount, tx("Payment", "collect")) &&
                   tapButton(viewOf(main), tx("Payment", "collect"));
        },
        QStringLiteral("keypad amount"));
    add({QStringLiteral("payment method")}, QStringLiteral("pick the ") + script_.pay + " row",
        [this](ViewController* screen) { return pickPaymentRow(screen); });
}

// Taps two catalog products, adds a described typed-in line, then opens the cart. There it raises
// the first product's quantity by two, gives the second a 10% discount and changes the typed-in
// line to 15.00, records the cart, confirms it and picks the payment row.
void AppRoadAutopilot::planCartRoad() {
    // Builds one act per product name; name is captured by value, so each step keeps its own.
    const auto tapProduct = [](const QString& name) {
        return [name](ViewController* main) {
            auto* table = viewOf(main)->findChild<TableView*>(QStringLiteral("catalogTable"));
            // A missing table and a missing row both give nullopt, and the step returns false.
            const std::optional<IndexPath> row = table ? rowShowing(table, name) : std::nullopt;
            if (!row)
                return false; // the catalog is still loading
            tapRow(table, *row);
            return true;
        };
    };
    add({kCatalog}, QStringLiteral("tap ") + kFirstProduct, tapProduct(kFirstProduct));
    add({kCatalog}, QStringLiteral("tap ") + kSecondProduct, tapProduct(kSecondProduct));
    add({kKeypad}, QStringLiteral("type ") + kTypedInAmount + QStringLiteral(" on the keypad"),
        [this](ViewController* main) { return typeOnKeypad(main, kTypedInAmount); });
    add({kKeypad}, QStringLiteral("describe the typed-in line"),
        [this](ViewController* main) { return typeDescription(main, kTypedInDescription); });
    add(
        {kKeypad}, QStringLiteral("close the typed-in line with \"+\""),
        [this](ViewController* main) {
            // addButton is tapped only after keypadShows sees kTypedInAmount together with the "+"
            // text.
            return keypadShows(main, kTypedInAmount, QStringLiteral("+")) &&
                   tapButton(viewOf(main), QStringLiteral("addButton"));
        },
        QStringLiteral("keypad line"));
    add({kKeypad}, QStringLiteral("open the cart"), [this](ViewController* main) {
        // The summary is recorded before the cart opens; planEnd records "summaryAfter" from the
        // same label after the sale.
        seen_.insert(QStringLiteral("summary"), labelText(main->view(), "summaryLabel"));
        return tapButton(main->view(), QStringLiteral("cartButton"));
    });

    // One line edit: edit mode, the line checked, its editor opened.
    const auto edit = [this](const QString& line, const QString& button) {
        // Back from an editor, the cart may still be in edit mode.
        add({QStringLiteral("cart")}, QStringLiteral("turn on edit mode"), editModeOn);
        // checkRow finds the line by name, so the typed-in line is found by its description.
        add({QStringLiteral("cart")}, QStringLiteral("check the line ") + line,
            [this, line](ViewController* cart) { return checkRow(cart, line); });
        add(
            {QStringLiteral("cart")}, QStringLiteral("tap ") + button,
            [button](ViewController* cart) { return tapButton(cart->view(), button); },
            QStringLiteral("cart checked"));
    };
    // The first product's editor is reached through modifyItemButton.
    edit(kFirstProduct, QStringLiteral("modifyItemButton"));
    // Two separate steps, one "+" tap each, so the quantity rises by two.
    for (int i = 0; i < 2; ++i)
        add({QStringLiteral("quantity")}, QStringLiteral("tap \"+\""), [](ViewController* editor) {
            return tapButton(editor->view(), QStringLiteral("plusButton"));
        });
    add(
        {QStringLiteral("quantity")}, QStringLiteral("tap \"Listo\""),
        [](ViewController* editor) { return tapBarButton(editor, tx("GlobalTexts", "done")); },
        QStringLiteral("quantity changed"));
    // The second product goes to the discount editor instead.
    edit(kSecondProduct, QStringLiteral("discountItemButton"));
    add({QStringLiteral("discount")}, QStringLiteral("type a discount of ") + kDiscountDigits + "%",
        [](ViewController* editor) {
            // When the pad is missing, tapButton gets a null root and returns false, so the step
            // fails without tapping anything.
            QWidget* pad = editor->view()->findChild<QWidget*>(QStringLiteral("digitButtons"));
            for (QChar digit : kDiscountDigits)
                if (!tapButton(pad, QString(digit)))
                    return false;
            return true;
        });
    add(
        {QStringLiteral("discount")}, QStringLiteral("tap \"Listo\""),
        [this](ViewController* editor) {
            // The discount as typed, read back before it is confirmed.
            const QString shown = labelText(editor->view(), "amountLabel");
            // The label must read the digits plus "%", for example "10%". Otherwise the step
            // reports the mismatch through fail() and does not confirm.
            if (shown != kDiscountDigits + QLatin1Char('%')) {
                fail(QStringLiteral("the discount shows \"%1\", not the %2% typed; \"%3\" is not "
                                    "tapped")
                         .arg(shown, kDiscountDigits, tx("GlobalTexts", "done")));
                return false;
            }
            return tapBarButton(editor, tx("GlobalTexts", "done"));
        },
        QStringLiteral("discount typed"));
    // The typed-in line is opened by its description, kTypedInDescription.
    edit(kTypedInDescription, QStringLiteral("modifyItemButton"));
    add({QStringLiteral("typed-in line")},
        QStringLiteral("change the amount to ") + kTypedInNewAmount,
        [this](ViewController* editor) { return editTypedInLine(editor, kTypedInNewAmount); });
    add(
        {QStringLiteral("typed-in line")}, QStringLiteral("tap \"Listo\""),
        [this](ViewController* editor) {
            // After the amount check, the bar button is tried first; if it is absent, a button
            // with the same text in the editor's own view is tapped.
            return keypadShows(editor, kTypedInNewAmount, tx("GlobalTexts", "done")) &&
                   (tapBarButton(editor, tx("GlobalTexts", "done")) ||
                    tapButton(editor->view(), tx("GlobalTexts", "done")));
        },
        QStringLiteral("typed-in line changed"));
    add(
        {QStringLiteral("cart")}, QStringLiteral("tap \"Cobrar\" in the cart"),
        [this](ViewController* cart) {
            // Every row's visible text is stored as "cartLines" and the total label as
            // "cartTotal", both before confirmButton leaves the cart.
            auto* table = cart->view()->findChild<TableView*>(QStringLiteral("salesTable"));
            if (!table)
                return false;
            QStringList lines;
            for (const IndexPath& path : rowsOf(table))
                lines << rowText(table, path);
            seen_.insert(QStringLiteral("cartLines"), lines);
            seen_.insert(QStringLiteral("cartTotal"), labelText(cart->view(), "total"));
            return tapButton(cart->view(), QStringLiteral("confirmButton"));
        },
        QStringLiteral("cart edited"));
    // Uses the same pickPaymentRow as the sale road.
    add({QStringLiteral("payment method")}, QStringLiteral("pick the cash row"),
        [this](ViewController* screen) { return pickPaymentRow(screen); });
}

// All the receipt steps are added with their last argument true; the result and keypad steps after
// them are added without it.
void AppRoadAutopilot::planEnd() {
    const QString form = QStringLiteral("receipt form");
    // With no receipt address in the script, the form is skipped through its "ommit" bar button;
    // otherwise the address is filled in and sent.
    if (script_.receipt.isEmpty()) {
        add(
            {form}, QStringLiteral("skip the receipt"),
            [](ViewController* screen) {
                return tapBarButton(screen, tx("SendReceiptList", "ommit"));
            },
            {}, true);
    } else {
        add(
            {form}, QStringLiteral("type the receipt address ") + script_.receipt,
            [this](ViewController* screen) { return fillReceipt(screen); }, {}, true);
        add(
            {form}, QStringLiteral("tap \"Enviar\""),
            [this](ViewController* screen) { return sendReceipt(screen); },
            QStringLiteral("receipt form filled"), true);
    }
    add({QStringLiteral("result")}, QStringLiteral("tap \"Nuevo cobro\""),
        [this](ViewController* screen) { return readResult(screen); });
    // After the new sale starts, the keypad's total field and summary are recorded as
    // "keypadAfter" and "summaryAfter". A missing field fails the step.
    add({kKeypad}, QStringLiteral("read the keypad"), [this](ViewController* main) {
        auto* field = viewOf(main)->findChild<QLineEdit*>(QStringLiteral("saleCostTotalField"));
        if (!field)
            return false;
        seen_.insert(QStringLiteral("keypadAfter"), field->text());
        seen_.insert(QStringLiteral("summaryAfter"), labelText(main->view(), "summaryLabel"));
        return true;
    });
}
