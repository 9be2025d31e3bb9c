/*
 * Runs the manual amount tab: the keypad builds the price of one custom-amount line, currentItem_,
 * and each change goes to childDelegate_, which is asked to add the line when its price first
 * rises above zero, delete it when erased to zero, and refresh the sale. The add button closes the
 * line and starts a new one behind a slide animation. With itemToModify_ set, the keys change a
 * copy that the done button writes back. The description field and the tax alert's field share the
 * TextFieldDelegate methods, which tell them apart by identity; while either is edited, the keypad
 * is covered and disabled.
 */
#include "payment/flow/ManualInputViewController.h"

#include "model/Product.h"
#include "payment/flow/TypedAmount.h"
#include "platform/core/Clock.h"
#include "platform/core/Fonts.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "ui_kit/NumericKeyboard.h"
#include "ui_kit/ScreenRoot.h"
#include "ui_kit/UIKitSupport.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Looks up display text by section and key.
QString manualText(const char* section, const char* key) {
    return UIKitSupport::text(QLatin1String(section), QLatin1String(key));
}

// Keeps only the ASCII digits, so "12.50%" gives "1250".
QString decimalDigits(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

// Digits with four implied decimals of a fraction: "1234" is 0.1234.
double rateOfDigits(const QString& digits) {
    // An empty string gives 0; "1500" reads as 0.15, which is shown as 15%.
    return digits.isEmpty() ? 0 : digits.toDouble() / 10000;
}

// Inside the 110-high cost container the field is centred vertically: (110 - 70) / 2 = 20.
constexpr int kAmountFieldHeight = 70;

} // namespace

ManualInputViewController::ManualInputViewController(QObject* parent)
    : ViewController(parent) {}

// Detaches this object from fields that may still call back into it after it is destroyed.
ManualInputViewController::~ManualInputViewController() {
    if (itemDescriptionField_)
        itemDescriptionField_->setDelegate(nullptr);
    // The tax alert may outlive the tab; its field no longer asks the tab.
    if (inputTaxesAlertController_)
        for (TextField* field : inputTaxesAlertController_->textFields())
            if (field && field->delegate() == this)
                field->setDelegate(nullptr);
}

QWidget* ManualInputViewController::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("ManualInputViewController"));
    auto* column = ScreenRoot::whiteColumn(root);

    costContainer_ = new QWidget(root);
    costContainer_->setObjectName(QStringLiteral("costContainer"));
    // placeAmountField centres the amount field within this fixed height.
    costContainer_->setFixedHeight(110);
    saleCostTotalField_ = new TextField(costContainer_);
    saleCostTotalField_->setObjectName(QStringLiteral("saleCostTotalField"));
    // The total is display-only: code writes it from the line's price, and it never takes focus.
    saleCostTotalField_->setReadOnly(true);
    saleCostTotalField_->setFrame(false);
    saleCostTotalField_->setAlignment(Qt::AlignCenter);
    saleCostTotalField_->setFocusPolicy(Qt::NoFocus);
    saleCostTotalField_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), 40));
    addButton_ = new QPushButton(QStringLiteral("+"), costContainer_);
    addButton_->setObjectName(QStringLiteral("addButton"));
    addButton_->setFlat(true);
    addButton_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), 30));
    column->addWidget(costContainer_);

    itemDescriptionField_ = new TextField(root);
    itemDescriptionField_->setObjectName(QStringLiteral("itemDescriptionField"));
    itemDescriptionField_->setFrame(false);
    itemDescriptionField_->setAlignment(Qt::AlignCenter);
    itemDescriptionField_->setMinimumHeight(44);
    // Editing starts with a tap on the field, not when the tab shows.
    itemDescriptionField_->setFocusPolicy(Qt::ClickFocus);
    itemDescriptionField_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 17));
    itemDescriptionField_->setPlaceholderText(manualText("Payment", "addDescription"));
    column->addWidget(itemDescriptionField_);
    descriptionDiv_ = new QWidget(root);
    descriptionDiv_->setObjectName(QStringLiteral("descriptionDiv"));
    View::setBackgroundColor(descriptionDiv_, QColor(200, 200, 200));
    column->addWidget(descriptionDiv_);

    numericKeyboardContainer_ = new QWidget(root);
    numericKeyboardContainer_->setObjectName(QStringLiteral("numericKeyboardContainer"));
    auto* grid = new QGridLayout(numericKeyboardContainer_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    View::setBackgroundColor(numericKeyboardContainer_, QColor(220, 220, 220));
    // Builds one keypad button, puts it in the grid and records it in numericKeyboardButtons_, so
    // text editing can disable the whole keypad.
    auto key = [this, grid](const QString& title, const QString& name, int row, int col) {
        auto* b = new QPushButton(title, numericKeyboardContainer_);
        b->setObjectName(name);
        b->setMinimumHeight(44);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), 26));
        b->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 0; color: "
                                        "rgb(51,51,51); } QPushButton:pressed { background: "
                                        "rgb(235,235,235); }"));
        grid->addWidget(b, row, col);
        numericKeyboardButtons_.append(b);
        return b;
    };
    // Digits fill three columns row by row: d = 5 lands at row 1, column 1, and d = 7 at row 2,
    // column 0.
    for (int d = 1; d <= 9; ++d) {
        QPushButton* b =
            key(QString::number(d), QStringLiteral("key%1").arg(d), (d - 1) / 3, (d - 1) % 3);
        // The button itself is passed, so keyTapped appends its title ("1"-"9", "00", "0") as the
        // typed digits.
        connect(b, &QPushButton::clicked, this, [this, b] { keyTapped(b); });
    }
    QPushButton* doubleZero = key(QStringLiteral("00"), QStringLiteral("key00"), 3, 0);
    connect(doubleZero, &QPushButton::clicked, this, [this, doubleZero] { keyTapped(doubleZero); });
    QPushButton* zero = key(QStringLiteral("0"), QStringLiteral("key0"), 3, 1);
    connect(zero, &QPushButton::clicked, this, [this, zero] { keyTapped(zero); });
    // The erase key has no title and its own handler, but it is still in numericKeyboardButtons_,
    // so editing disables it too.
    eraseButton_ = key(QString(), QStringLiteral("eraseButton"), 3, 2);
    eraseButton_->setIcon(QIcon(QPixmap::fromImage(UIKitSupport::tinted(
        UIKitSupport::bundleImage(QStringLiteral("backspace_white.png")), QColor(51, 51, 51)))));
    eraseButton_->setIconSize(QSize(33, 24));
    connect(eraseButton_, &QPushButton::clicked, this, [this] { eraseButtonTapped(); });
    column->addWidget(numericKeyboardContainer_, 1);

    processSaleContainer_ = new QWidget(root);
    processSaleContainer_->setObjectName(QStringLiteral("processSaleContainer"));
    auto* row = new QVBoxLayout(processSaleContainer_);
    row->setContentsMargins(16, 8, 16, 8);
    processSaleButton_ = new QPushButton(manualText("Payment", "collect"), processSaleContainer_);
    processSaleButton_->setObjectName(QStringLiteral("processSaleButton"));
    processSaleButton_->setMinimumHeight(50);
    processSaleButton_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 20));
    processSaleButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: 0; }")
            .arg(UIKitSupport::mainColor().name()));
    row->addWidget(processSaleButton_);
    column->addWidget(processSaleContainer_);

    connect(addButton_, &QPushButton::clicked, this, [this] { addButtonTapped(); });
    connect(processSaleButton_, &QPushButton::clicked, this,
            [this] { processSaleButtonTapped(processSaleButton_); });
    return root;
}

// Runs once the widgets exist: the amount field shows a formatted zero, the divider is collapsed
// to height 0, and a line given before loading is kept.
void ManualInputViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    itemDescriptionField_->setDelegate(this);
    minimumFractionDigits_ = 0;
    saleCostTotalField_->setText(Amount::initWithDouble(0)->getAmount());
    descriptionDiv_->setFixedHeight(0);
    // An item set through setCurrentItem or setItemToModify before loading is kept; only a missing
    // one is replaced.
    if (!currentItem_)
        createDefaultItem();
    enableAddButton(false);
    // setItemToModify called before loading could not touch the widgets, so the editing layout is
    // applied here.
    if (itemToModify_)
        prepareLineEditing();
}

void ManualInputViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // May start a new line when the sale no longer holds the typed one.
    updateSaleComponent();
    layoutIfNeeded();
}

void ManualInputViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Editing a line of the cart is no sale mode of its own.
    if (itemToModify_)
        return;
    // Written and synchronized on each appearance outside line editing.
    UserDefaults& store = UserDefaults::standardUserDefaults();
    store.setObject(QStringLiteral("Amount"), QStringLiteral("lastMode"));
    store.synchronize();
    if (childDelegate_)
        childDelegate_->inputTabBarChildWillChangeParentTitle(this,
                                                              manualText("Menu", "enterAmount"));
}

void ManualInputViewController::viewDidLayoutSubviews() {
    placeAmountField();
    // A 48x48 button 8 from the right and top edges: its left edge is at width - 56, so its right
    // edge is at width - 8.
    addButton_->setGeometry(costContainer_->width() - 56, 8, 48, 48);
    if (keyboardDisable_)
        keyboardDisable_->setGeometry(numericKeyboardContainer_->rect());
}

void ManualInputViewController::placeAmountField() {
    // The field spans the container between 56-pixel margins on both sides, so a width of 375
    // gives 263 pixels at x = 56 (clamped at 0). amountOffset_ shifts it sideways during the slide
    // animation.
    const int width = costContainer_->width() - 112;
    saleCostTotalField_->setGeometry(56 + int(amountOffset_),
                                     (costContainer_->height() - kAmountFieldHeight) / 2,
                                     std::max(0, width), kAmountFieldHeight);
}

double ManualInputViewController::currentPrice() const {
    // Zero when there is no line.
    return currentItem_ ? currentItem_->product()->price()->doubleValue() : 0;
}

// ---------------------------------------------------------------- keypad

void ManualInputViewController::keyTapped(QPushButton* key) {
    // Ignored without a key or a line.
    if (!key || !currentItem_)
        return;
    // Checked before the price changes: whether the parent already holds this line. After the
    // first add this is true, so later taps do not add it again.
    const bool duplicated =
        childDelegate_ && childDelegate_->inputTabBarChildIsItemDuplicated(this, currentItem_);
    // The field is written twice: first with addDigit's text, then with the stored price's own
    // formatting, so it ends up showing the value the line holds.
    auto typed = Amount::initWithDouble(currentPrice());
    saleCostTotalField_->setText(typed->addDigit(key->text()));
    currentItem_->product()->setPrice(Amount::initWithDecimal(typed->amountNumber()));
    saleCostTotalField_->setText(currentItem_->product()->price()->getAmount());
    // The line joins the sale with its first amount above zero: "0" and "00" alone add nothing.
    if (currentPrice() > 0 && !duplicated && childDelegate_)
        childDelegate_->inputTabBarChildWillAddItem(this, currentItem_);
    if (childDelegate_)
        childDelegate_->inputTabBarChildWillUpdateSaleComponentReloadingCatalog(this, false);
    // The add and tax states follow whether the amount is above zero.
    enableAddButton(currentPrice() > 0);
    enableTaxButton(currentPrice() > 0);
}

void ManualInputViewController::eraseButtonTapped() {
    // Ends any description editing first, which writes the typed name into the line.
    FirstResponder::endEditing(view());
    auto typed = Amount::initWithDouble(currentPrice());
    saleCostTotalField_->setText(typed->removeLastDigit());
    currentItem_->product()->setPrice(Amount::initWithDecimal(typed->amountNumber()));
    saleCostTotalField_->setText(currentItem_->product()->price()->getAmount());
    enableAddButton(currentPrice() > 0);
    enableTaxButton(currentPrice() > 0);
    // Erasing back to zero (for example "0.05" to "0.00") asks the parent to drop the line from
    // the sale.
    if (currentPrice() == 0 && childDelegate_)
        childDelegate_->inputTabBarChildWillDeleteItem(this, currentItem_);
    if (childDelegate_)
        childDelegate_->inputTabBarChildWillUpdateSaleComponentReloadingCatalog(this, false);
}

void ManualInputViewController::addButtonTapped() {
    // A line with a zero amount cannot be closed.
    if (currentPrice() == 0)
        return;
    // A description still being typed goes with the line it describes.
    if (itemDescriptionField_->isFirstResponder())
        textFieldShouldReturn(itemDescriptionField_);
    // Holds the line being closed before createDefaultItem replaces currentItem_.
    const ItemPtr closed = currentItem_;
    // A closed line the parent no longer holds goes back into the sale.
    if (childDelegate_ && !childDelegate_->inputTabBarChildIsItemDuplicated(this, closed))
        childDelegate_->inputTabBarChildWillAddItem(this, closed);
    // The animation runs asynchronously, so the resets below happen at once and the field fades
    // back in already showing zero.
    animateNewItem();
    createDefaultItem();
    resetTaxesButton();
    saleCostTotalField_->setText(Amount::initWithDouble(0)->getAmount());
    itemDescriptionField_->setText(QString());
    if (childDelegate_)
        childDelegate_->inputTabBarChildWillUpdateSaleComponent(this);
    enableAddButton(false);
}

// Two slides of kSlideMs each: the field moves right by kSlideDistance while fading out, jumps to
// -kSlideDistance, then slides back to 0 while fading in. The QPointer guards stop each step if
// the controller is destroyed mid-animation.
void ManualInputViewController::animateNewItem() {
    QPointer<ManualInputViewController> self(this);
    auto slide = [self](double from, double to, double fromAlpha, double toAlpha,
                        std::function<void(bool)> done) {
        Clock::current().animate(
            kSlideMs, self.data(),
            [self, from, to, fromAlpha, toAlpha](double t) {
                if (!self)
                    return;
                // Linear interpolation: halfway through the first slide the offset is 40 and the
                // alpha is 0.5.
                self->amountOffset_ = from + (to - from) * t;
                View::setAlpha(self->saleCostTotalField_, fromAlpha + (toAlpha - fromAlpha) * t);
                self->placeAmountField();
            },
            std::move(done));
    };
    slide(0, kSlideDistance, 1, 0, [self, slide](bool) {
        if (!self)
            return;
        // The field restarts off to the left, still invisible, before sliding in.
        self->amountOffset_ = -kSlideDistance;
        self->placeAmountField();
        slide(-kSlideDistance, 0, 0, 1, [self](bool) {
            if (!self)
                return;
            // The final state is set exactly, without relying on the last animation frame.
            self->amountOffset_ = 0;
            View::setAlpha(self->saleCostTotalField_, 1);
            self->placeAmountField();
        });
    });
}

void ManualInputViewController::processSaleButtonTapped(QObject* sender) {
    // The tapped sender is handed on, so the parent knows which control started the payment.
    if (childDelegate_)
        childDelegate_->inputTabBarChildWillProcessSaleWithAction(this, sender);
}

// ---------------------------------------------------------------- the line

void ManualInputViewController::createDefaultItem() {
    // Starts a fresh custom-amount line: empty product id, zero price, tax included in the price,
    // and the tax button off.
    enableTaxButton(false);
    currentItem_ = Item::init();
    currentItem_->product()->setProductId(QString());
    currentItem_->setIsCustomAmount(true);
    currentItem_->product()->setPrice(Amount::initWithDouble(0));
    // Also callable before the view exists; then only the line is reset and the fields are filled
    // later.
    if (isViewLoaded()) {
        itemDescriptionField_->setText(currentItem_->product()->name());
        saleCostTotalField_->setText(currentItem_->product()->price()->getAmount());
    }
    currentItem_->product()->setTaxIncludedInPrice(true);
}

// The fields are cleared first; createDefaultItem then refills them with the new line's name and
// zero amount when the view is loaded.
void ManualInputViewController::cleanSale() {
    if (isViewLoaded()) {
        saleCostTotalField_->setText(QString());
        itemDescriptionField_->setText(QString());
    }
    createDefaultItem();
    resetTaxesButton();
    enableAddButton(false);
}

void ManualInputViewController::updateSaleComponent() {
    // Does nothing until there is both a line and a view.
    if (!currentItem_ || !isViewLoaded())
        return;
    // A line with an amount joined the sale: one the sale no longer holds was taken out of it
    // (charged already, or removed), and the keys start a new line.
    if (!itemToModify_ && currentPrice() > 0 && childDelegate_ &&
        !childDelegate_->inputTabBarChildIsItemDuplicated(this, currentItem_)) {
        cleanSale();
        return;
    }
    saleCostTotalField_->setText(Amount::initWithDouble(currentPrice())->getAmount());
    // An empty name leaves whatever the description field already shows.
    if (!currentItem_->product()->name().isEmpty())
        itemDescriptionField_->setText(currentItem_->product()->name());
}

void ManualInputViewController::enableAddButton(bool on) {
    // While a line is edited, the done button mirrors the add button's state.
    if (itemToModify_ && isViewLoaded())
        enableDoneButton(on);
    if (!addButton_)
        return;
    addButton_->setEnabled(on);
    // Black when enabled and light grey (#b4b4b4) when disabled.
    addButton_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 0; }")
                                  .arg(on ? QStringLiteral("black") : QStringLiteral("#b4b4b4")));
}

// ---------------------------------------------------------------- editing a line of the sale

void ManualInputViewController::enableDoneButton(bool on) {
    // Confirming takes the add button's place: a line keeps an amount above zero. The bar is
    // rebuilt only when the state changes.
    const QList<BarButtonItem> shown = navigationItem()->rightBarButtonItems();
    // Compared against the first right bar button item.
    if (!shown.isEmpty() && shown.first().enabled == on)
        return;
    BarButtonItem done;
    done.title = manualText("GlobalTexts", "done");
    done.objectName = QStringLiteral("doneButton");
    // The new done button's action writes the copy back through acceptLineChanges.
    done.action = [this] { acceptLineChanges(); };
    done.enabled = on;
    navigationItem()->setRightBarButtonItem(done);
}

void ManualInputViewController::setItemToModify(const ItemPtr& item) {
    itemToModify_ = item;
    // A null item only clears editing mode; currentItem_ stays as it was.
    if (!item)
        return;
    // The keys and the field change a copy; the line itself changes only on confirm.
    currentItem_ = Item::initWithItem(*item);
    // Before the view loads, viewDidLoad applies the editing layout instead.
    if (isViewLoaded())
        prepareLineEditing();
}

void ManualInputViewController::prepareLineEditing() {
    // Hides the add button, so the done button in the bar takes its role.
    addButton_->hide();
    processSaleContainer_->hide();
    const QString title = manualText("SaleDetails", "manualEntry");
    setTitle(title);
    navigationItem()->setTitle(title);
    BarButtonItem cancel;
    cancel.title = manualText("GlobalTexts", "cancel");
    cancel.objectName = QStringLiteral("cancelButton");
    cancel.action = [this] { undoLineChanges(); };
    navigationItem()->setLeftBarButtonItem(cancel);
    // With the back button hidden, leaving takes either cancel or done.
    navigationItem()->setHidesBackButton(true);
    saleCostTotalField_->setText(Amount::initWithDouble(currentPrice())->getAmount());
    itemDescriptionField_->setText(currentItem_->product()->name());
    enableAddButton(currentPrice() > 0);
}

void ManualInputViewController::acceptLineChanges() {
    // Ignored outside line editing and while the amount is zero, which matches the disabled done
    // button.
    if (!itemToModify_ || currentPrice() <= 0)
        return;
    // Read before endEditing, whose end-of-editing callback writes the same text into the copy
    // rather than into the line.
    const QString description = itemDescriptionField_->text();
    FirstResponder::endEditing(view());
    // Only the amount and the description change: the line keeps its discount.
    const ProductPtr product = itemToModify_->product();
    product->setPrice(Amount::initWithDecimal(currentItem_->product()->price()->amountNumber()));
    product->setName(description);
    if (NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void ManualInputViewController::undoLineChanges() {
    // The copy is simply dropped; itemToModify_ is left untouched.
    FirstResponder::endEditing(view());
    if (NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

// ---------------------------------------------------------------- tax

QString ManualInputViewController::formattedPercentage(double rate) const {
    // Formats with two decimals, then drops trailing zeros while more than minimumFractionDigits_
    // decimals remain. With 0: 0.105 gives "10.50" then "10.5%", and 0.1 gives "10.00", "10." and
    // finally "10%". With 1, 0.1 gives "10.0%"; with 2, "10.00%".
    QString text = QString::number(rate * 100, 'f', 2);
    if (minimumFractionDigits_ < 2) {
        while (text.endsWith(QLatin1Char('0')) &&
               text.indexOf(QLatin1Char('.')) < text.size() - 1 - minimumFractionDigits_)
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text + QLatin1Char('%');
}

QString ManualInputViewController::taxTitle() const {
    QString title = manualText("CatalogSale", "tax");
    // The looked-up text carries a "%@" placeholder that receives the formatted rate.
    return title.replace(QStringLiteral("%@"),
                         formattedPercentage(currentItem_->product()->getTotalTaxRate()));
}

// Opens an OK/Cancel alert with one number field. This controller becomes that field's delegate,
// so typing goes through textFieldShouldChangeCharactersInRange, and the alert is kept so
// taxAccepted can read the field back.
void ManualInputViewController::changeTaxButtonTapped() {
    FirstResponder::endEditing(view());
    auto* alert = SystemAlert::alertControllerWithTitle(manualText("Payment", "editTaxTitle"),
                                                        manualText("Payment", "editTaxText"));
    QPointer<ManualInputViewController> self(this);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default, [self](SystemAlertAction*) {
        if (self)
            self->taxAccepted();
    });
    alert->addAction(QStringLiteral("Cancel"), SystemAlertAction::Cancel);
    alert->addTextFieldWithConfigurationHandler([self](TextField* field) {
        if (!self)
            return;
        // With two decimals fixed, each typed digit shifts in from the right, and the field starts
        // as text like "16.00%".
        self->minimumFractionDigits_ = 2;
        field->setText(self->formattedPercentage(self->currentItem_->product()->getTotalTaxRate()));
        field->setKeyboardType(TextField::KeyboardType::NumberPad);
        field->setDelegate(self.data());
    });
    inputTaxesAlertController_ = alert;
    presentViewController(alert, true);
}

void ManualInputViewController::taxAccepted() {
    const ProductPtr product = currentItem_->product();
    // Only the first tax of the product is removed before the new rate is set.
    if (!product->taxes().empty())
        product->removeTax(product->taxes().front());
    QString text;
    if (inputTaxesAlertController_ && !inputTaxesAlertController_->textFields().isEmpty())
        text = inputTaxesAlertController_->textFields().first()->text();
    // The field's digits become the rate: "16.50%" gives "1650" and then 0.165.
    product->setTaxRate(rateOfDigits(decimalDigits(text)));
    // Back to trimmed formatting for the button title.
    minimumFractionDigits_ = 0;
    updateTaxButtonTitle(taxTitle());
}

void ManualInputViewController::enableTaxButton(bool on) {
    // Only stored; the state is read through isTaxButtonEnabled.
    taxButtonEnabled_ = on;
}

void ManualInputViewController::updateTaxButtonTitle(const QString& title) {
    taxButtonTitle_ = title;
}

void ManualInputViewController::resetTaxesButton() {
    // Without custom taxes, the title is left as it is.
    if (AccountSettings::instance().customTaxes().isEmpty())
        return;
    updateTaxButtonTitle(taxTitle());
}

void ManualInputViewController::resetTaxes() {
    // Removes each of the account's custom taxes from the line's product.
    for (const auto& tax : AccountSettings::instance().customTaxes())
        currentItem_->product()->removeTax(tax);
    resetTaxesButton();
}

// ---------------------------------------------------------------- text fields

void ManualInputViewController::textFieldDidBeginEditing(TextField* field) {
    // A field whose input view is numericKeyboard_ is tied to that keyboard and gets no cover.
    if (numericKeyboard_ && field->inputView() == numericKeyboard_) {
        numericKeyboard_->setTextField(field);
        return;
    }
    // The keypad rests under a pale cover while a text field is edited.
    if (!keyboardDisable_) {
        // The cover is made once per editing session and fades in to 0.8 opacity over kFadeMs.
        keyboardDisable_ = new QWidget(numericKeyboardContainer_);
        keyboardDisable_->setObjectName(QStringLiteral("keyboardDisable"));
        keyboardDisable_->setGeometry(numericKeyboardContainer_->rect());
        View::setBackgroundColor(keyboardDisable_, QColor(250, 250, 250));
        View::setAlpha(keyboardDisable_, 0);
        keyboardDisable_->show();
        keyboardDisable_->raise();
        View::animateAlpha(keyboardDisable_, 0.8, kFadeMs);
    }
    // Disabling the keys blocks any tap that might get past the cover.
    for (QPushButton* key : numericKeyboardButtons_)
        key->setEnabled(false);
    // A 1-pixel divider appears under the description while it is edited.
    descriptionDiv_->setFixedHeight(1);
}

void ManualInputViewController::textFieldDidEndEditing(TextField* field) {
    descriptionDiv_->setFixedHeight(0);
    for (QPushButton* key : numericKeyboardButtons_)
        key->setEnabled(true);
    if (keyboardDisable_) {
        // The member is cleared at once, so a new edit builds a fresh cover while this one fades;
        // removal is skipped if the cover was already destroyed.
        QPointer<QWidget> cover(keyboardDisable_);
        keyboardDisable_ = nullptr;
        View::animateAlpha(cover, 0, kFadeMs, [cover](bool) {
            if (cover)
                View::removeFromSuperview(cover);
        });
    }
    // Ending the edit commits the description into the line.
    textFieldShouldReturn(field);
}

bool ManualInputViewController::textFieldShouldReturn(TextField* field) {
    // endEditing can end this field's editing and re-enter through textFieldDidEndEditing; the
    // inner call returns early, and the outer call then stores the name once.
    if (returning_)
        return true;
    returning_ = true;
    FirstResponder::endEditing(view());
    returning_ = false;
    // Only the description field writes the line's name; the tax field is read in taxAccepted.
    if (field == itemDescriptionField_ && currentItem_) {
        currentItem_->product()->setName(field->text());
        if (childDelegate_)
            childDelegate_->inputTabBarChildWillUpdateSaleComponent(this);
    }
    return true;
}

bool ManualInputViewController::textFieldShouldChangeCharactersInRange(TextField* field, int start,
                                                                       int length,
                                                                       const QString& replacement) {
    // The tax alert's first field is told apart by identity; any other field is treated as the
    // description.
    const bool taxField = inputTaxesAlertController_ &&
                          !inputTaxesAlertController_->textFields().isEmpty() &&
                          inputTaxesAlertController_->textFields().first() == field;
    if (!taxField) {
        // The text length after the edit: 28 characters plus 3 inserted gives 31, which is over
        // the limit and refused. An edit containing a newline is always allowed.
        const qsizetype resulting = field->text().size() - length + replacement.size();
        return resulting <= kMaxDescriptionLength || replacement.contains(QLatin1Char('\n'));
    }
    QString text = field->text();
    // Decided on the text before the replacement is applied.
    const bool erased = editErasesLastDigit(text, start, length, replacement, QStringLiteral("%"));
    text.replace(start, length, replacement);
    // A backspace over the percent sign takes the last digit with it.
    if (erased)
        text.chop(1);
    else
        text.remove(QLatin1Char('%'));
    // The digits read as four implied decimals, so typing shifts them left: "0.00%" with "5" typed
    // before the sign gives "0005" and 0.0005, shown as "0.05%"; a further "1" gives 0.0051, shown
    // as "0.51%".
    const double rate = rateOfDigits(decimalDigits(text));
    // A rate above the account's taxPercentage leaves the field unchanged, so that keystroke is
    // lost.
    if (rate >= 0 && rate <= AccountSettings::instance().taxPercentage()) {
        // Two decimals are forced only for this text and then restored, so the field's format
        // stays fixed.
        const int kept = minimumFractionDigits_;
        minimumFractionDigits_ = 2;
        field->setText(formattedPercentage(rate));
        minimumFractionDigits_ = kept;
    }
    // The edit itself is always refused; the field changes only through the setText above.
    return false;
}
