/*
 * Helpers that find and act on the screen in front the way a person would. front unwraps the
 * window's sliding and navigation controllers down to the visible screen, and nameOf turns that
 * screen into the road's name, naming a tab bar by its selected tab. Buttons are found by object
 * name or by shown text among visible, enabled children, then clicked; bar buttons are tried on
 * the navigation bar first and then on the screen's own bar items. Table helpers walk every
 * section and row, read each cell's visible labels, and still match a product name when a label
 * cuts it short with an ellipsis. Each lookup returns null, an empty string or false when its
 * widget is absent.
 */
#include "AppRoadScreens.h"

#include "AmountReadBack.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "texts/Language.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QTextDocumentFragment>
#include <cstdio>

namespace {

// Screens by class, as the road names them.
const QHash<QString, QString>& screenNames() {
    // Built once, on the first call. Several classes share a name: three map to "installments",
    // two to "signature" and two to "alert".
    static const QHash<QString, QString> names{
        {QStringLiteral("SplashScreenController"), QStringLiteral("splash")},
        {QStringLiteral("LoginController"), QStringLiteral("login")},
        {QStringLiteral("EditIndividualSaleController"), QStringLiteral("cart")},
        {QStringLiteral("CatalogSaleEditItemController"), QStringLiteral("quantity")},
        {QStringLiteral("CatalogSaleItemDiscountController"), QStringLiteral("discount")},
        {QStringLiteral("PickPaymentMethodController"), QStringLiteral("payment method")},
        {QStringLiteral("AvailableCreditCardsController"), QStringLiteral("issuer")},
        {QStringLiteral("InstallmentsPickerController"), QStringLiteral("installments")},
        {QStringLiteral("InstallmentsViewController"), QStringLiteral("installments")},
        {QStringLiteral("InstallmentsSelectionViewController"), QStringLiteral("installments")},
        {QStringLiteral("InstallmentsInputViewController"), QStringLiteral("installment count")},
        {QStringLiteral("DeviceController"), QStringLiteral("card reading")},
        {QStringLiteral("DeviceSelector"), QStringLiteral("reader picker")},
        {QStringLiteral("PinController"), QStringLiteral("cardholder check")},
        {QStringLiteral("BuyerAddressController"), QStringLiteral("buyer address")},
        {QStringLiteral("SignatureViewController"), QStringLiteral("signature")},
        {QStringLiteral("SignController"), QStringLiteral("signature")},
        {QStringLiteral("SendReceiptListController"), QStringLiteral("receipt buyers")},
        {QStringLiteral("SendReceiptDataController"), QStringLiteral("receipt form")},
        {QStringLiteral("PaymentDoneController"), QStringLiteral("result")},
        // Outside the tab bar the keypad edits a typed-in line of the cart.
        {QStringLiteral("ManualInputViewController"), QStringLiteral("typed-in line")},
        {QStringLiteral("SystemAlert"), QStringLiteral("alert")},
        {QStringLiteral("AlertController"), QStringLiteral("alert")},
    };
    return names;
}

// Whether a label shows the name, whole or cut short with "…" ("1 x Café am…").
bool showsName(const QString& shown, const QString& name) {
    if (shown.contains(name))
        return true;
    // Only a label ending in U+2026, the ellipsis, can show a shortened name.
    if (!shown.endsWith(QChar(0x2026)))
        return false;
    const QString stem = shown.chopped(1);
    // Tries each tail of the stem that starts a word and has at least three characters. For "1 x
    // Café am…" the stem is "1 x Café am", and the tail "Café am" (start 4) begins "Café
    // americano", so it matches; the tail "am" is never tried.
    for (qsizetype start = 0; start + 3 <= stem.size(); ++start)
        if ((start == 0 || stem.at(start - 1).isSpace()) && name.startsWith(stem.mid(start)))
            return true;
    return false;
}

} // namespace

namespace AppRoadScreens {

// A null window gives null. At most eight controllers are unwrapped, and the loop stops at the
// first screen that is neither sliding nor navigation.
ViewController* front(Window* window) {
    ViewController* screen = window ? window->topViewController() : nullptr;
    for (int depth = 0; screen && depth < 8; ++depth) {
        if (auto* sliding = qobject_cast<SlidingViewController*>(screen))
            screen = sliding->topViewController();
        else if (auto* navigation = qobject_cast<NavigationController*>(screen))
            screen = navigation->topViewController();
        else
            break;
    }
    return screen;
}

QString nameOf(ViewController* screen) {
    // A tab bar is named by its selected tab's class; with no selected tab the class name is empty
    // and the result is "main view".
    if (auto* tabs = qobject_cast<TabBarController*>(screen)) {
        ViewController* tab = tabs->selectedViewController();
        const QLatin1StringView kind(tab ? tab->metaObject()->className() : "");
        if (kind == QLatin1StringView("ManualInputViewController"))
            return kKeypad;
        if (kind == QLatin1StringView("CatalogInputBigController"))
            return kCatalog;
        return QStringLiteral("main view");
    }
    // Checked before the class table, so this storyboard identifier wins over whatever its class
    // maps to. Past the tab-bar case, screen must be non-null.
    if (screen->storyboardIdentifier() == QLatin1String("EditFreeItem"))
        return QStringLiteral("typed-in line");
    const QString kind = QString::fromLatin1(screen->metaObject()->className());
    if (const auto it = screenNames().constFind(kind); it != screenNames().constEnd())
        return *it;
    // Unknown classes fall back to their storyboard identifier, or to the class name when the
    // identifier is empty.
    return screen->storyboardIdentifier().isEmpty() ? kind : screen->storyboardIdentifier();
}

QString tx(const char* section, const char* key) {
    return Language::textForFile(QString::fromLatin1(section), QString::fromLatin1(key));
}

void say(const QString& line) {
    // Every line carries the "autopilot: " prefix that CardPresenter also writes.
    std::fprintf(stderr, "autopilot: %s\n", qPrintable(line));
}

QString plain(const QString& text) {
    // Only text that Qt's heuristic takes for rich text is converted from HTML; any other text is
    // returned unchanged.
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The digits typed on a keypad with two implied decimals: "12.50" and "12.5" give "1250".
QString centDigits(const QString& amount) {
    // An amount that AmountReadBack cannot parse gives an empty string.
    const std::optional<DecimalNumber> asked = AmountReadBack::asked(amount);
    return asked ? AmountReadBack::keys(*asked) : QString();
}

// The widget a screen shows: on a tab bar, its selected tab's.
QWidget* viewOf(ViewController* screen) {
    // A tab bar with no selected tab falls back to its own view; a null screen gives null.
    if (auto* tabs = qobject_cast<TabBarController*>(screen))
        if (ViewController* tab = tabs->selectedViewController())
            return tab->view();
    return screen ? screen->view() : nullptr;
}

// The visible, enabled button under root named so, or showing the text.
QAbstractButton* buttonIn(QWidget* root, const QString& nameOrText) {
    if (!root)
        return nullptr;
    // findChildren searches recursively, and the first match in its order wins, whether by object
    // name or by text.
    const auto buttons = root->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons)
        if ((button->objectName() == nameOrText || button->text() == nameOrText) &&
            button->isVisible() && button->isEnabled())
            return button;
    return nullptr;
}

bool tapButton(QWidget* root, const QString& nameOrText) {
    QAbstractButton* button = buttonIn(root, nameOrText);
    if (!button)
        return false;
    // Buttons with blank text, such as icon buttons, are narrated by the name they were asked for.
    say(QStringLiteral("taps \"%1\"")
            .arg(button->text().trimmed().isEmpty() ? nameOrText : button->text()));
    button->click();
    return true;
}

// A button of the navigation bar over the screen, or of the screen's own bar.
bool tapBarButton(ViewController* screen, const QString& nameOrText) {
    // The navigation bar's buttons come first, then the screen's right bar items, then its left
    // ones. An item needs to be enabled and to carry an action.
    if (NavigationController* navigation = screen->navigationController())
        if (tapButton(navigation->navigationBar(), nameOrText))
            return true;
    for (const auto& items : {screen->navigationItem()->rightBarButtonItems(),
                              screen->navigationItem()->leftBarButtonItems()})
        for (const BarButtonItem& item : items)
            if ((item.title == nameOrText || item.objectName == nameOrText) && item.enabled &&
                item.action) {
                say(QStringLiteral("taps \"%1\" on the bar").arg(item.title));
                item.action();
                return true;
            }
    return false;
}

QString labelText(QWidget* root, const char* name) {
    // A null root or no label with that object name gives an empty string.
    auto* label = root ? root->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? plain(label->text()) : QString();
}

// The texts of a row's visible labels, in order, joined by single spaces.
QString rowText(TableView* table, IndexPath path) {
    // A row without a cell gives an empty string.
    QWidget* cell = table->cellForRowAtIndexPath(path);
    if (!cell)
        return QString();
    QStringList texts;
    for (QLabel* label : cell->findChildren<QLabel*>())
        if (label->isVisibleTo(cell) && !label->text().trimmed().isEmpty())
            texts << plain(label->text()).simplified();
    return texts.join(QLatin1Char(' '));
}

QList<IndexPath> rowsOf(TableView* table) {
    QList<IndexPath> rows;
    // Rows come section by section, each in row order, so the first match in rowShowing is the
    // topmost row.
    for (int section = 0; section < table->numberOfSections(); ++section)
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
            rows.append({section, row});
    return rows;
}

std::optional<IndexPath> rowShowing(TableView* table, const QString& name) {
    for (const IndexPath& path : rowsOf(table)) {
        QWidget* cell = table->cellForRowAtIndexPath(path);
        // Rows without a cell are skipped.
        for (QLabel* label : cell ? cell->findChildren<QLabel*>() : QList<QLabel*>())
            if (label->isVisibleTo(cell) && showsName(plain(label->text()).simplified(), name))
                return path;
    }
    return std::nullopt;
}

void tapRow(TableView* table, IndexPath path) {
    // The row's text is read before the tap acts on it.
    say(QStringLiteral("taps the row \"%1\"").arg(rowText(table, path)));
    table->tapRowAtIndexPath(path);
}

// A cart row's check box: shown while the cart is in edit mode, a check mark once the row is
// checked.
QLabel* checkBoxOf(TableView* table, IndexPath path) {
    QWidget* cell = table->cellForRowAtIndexPath(path);
    auto* box = cell ? cell->findChild<QLabel*>(QStringLiteral("checkMark")) : nullptr;
    // A check box hidden within its cell counts as absent.
    return box && box->isVisibleTo(cell) ? box : nullptr;
}

// Turns the cart's edit mode on: taps "Editar" when its bar shows it. True once the rows show
// their check boxes: the switch has ended, and only then does a row's tap check it.
bool editModeOn(ViewController* cart) {
    auto* table = cart->view()->findChild<TableView*>(QStringLiteral("salesTable"));
    // Only the first row of section 0 is checked, so an empty cart never reports edit mode as on.
    if (table && table->numberOfRowsInSection(0) > 0 && checkBoxOf(table, {0, 0}))
        return true;
    // The tap's result is ignored and false is returned even after tapping; the switch is reported
    // only on a later call, once the check boxes show.
    tapBarButton(cart, QStringLiteral("editButton"));
    return false;
}

void pressReturn(QWidget* field) {
    // The press and the release are sent synchronously, one after the other, to the field itself.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &release);
}

bool fullyShown(const QWidget* widget, const QWidget* screen) {
    if (!widget || !widget->isVisible())
        return false;
    // Walks up through the parents, stopping after screen. A current or target alpha below 1 at
    // any level counts as fading. When screen is not an ancestor, the walk goes up to the
    // top-level widget.
    for (const QWidget* view = widget; view; view = view->parentWidget()) {
        if (View::alpha(view) < 1 || View::targetAlpha(view) < 1)
            return false;
        if (view == screen)
            break;
    }
    return true;
}

} // namespace AppRoadScreens
