#include "catalog/CatalogSaleEditItemController.h"

#include "catalog/CatalogLook.h"
#include "platform/core/Fonts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CatalogSaleEditItemController::CatalogSaleEditItemController(QObject* parent)
    : ViewController(parent) {}

QWidget* CatalogSaleEditItemController::loadView() {
    auto* root = new QWidget();
    View::setBackgroundColor(root, Qt::white);
    columnMargins_ = QMargins(20, 16, 20, 16);
    column_ = LineEditorScene::editorColumn(root, isIpad(), columnMargins_);
    auto* column = column_;
    picture_ = LineEditorScene::addCentredPicture(column, root, 76);

    itemPriceAndQuantity_ = new QLabel(root);
    itemPriceAndQuantity_->setObjectName(QStringLiteral("itemPriceAndQuantity"));
    itemPriceAndQuantity_->setAlignment(Qt::AlignCenter);
    totalPrice_ = new QLabel(root);
    totalPrice_->setObjectName(QStringLiteral("totalPrice"));
    totalPrice_->setAlignment(Qt::AlignCenter);
    totalPrice_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 20));
    column->addWidget(itemPriceAndQuantity_);
    column->addWidget(totalPrice_);

    auto* stepper = new QHBoxLayout();
    minusButton_ = new QPushButton(QStringLiteral("\u2212"), root);
    minusButton_->setObjectName(QStringLiteral("minusButton"));
    plusButton_ = new QPushButton(QStringLiteral("+"), root);
    plusButton_->setObjectName(QStringLiteral("plusButton"));
    amountLabel_ = new TextField(root);
    amountLabel_->setObjectName(QStringLiteral("amountLabel"));
    amountLabel_->setAlignment(Qt::AlignCenter);
    amountLabel_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), 28));
    for (QPushButton* step : {minusButton_.data(), plusButton_.data()}) {
        step->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), 28));
        step->setMinimumWidth(44);
    }
    stepper->addWidget(minusButton_);
    stepper->addWidget(amountLabel_, 1);
    stepper->addWidget(plusButton_);
    column->addLayout(stepper);
    connect(minusButton_, &QPushButton::clicked, this, [this] { substract(); });
    connect(plusButton_, &QPushButton::clicked, this, [this] { add(); });

    digitButtons_ = LineEditorScene::makeDigitButtons(
        root, [this](QPushButton* b) { addDigitButton(b); }, [this] { eraseLastDigit(); },
        [this] { resetNumber(); });
    column->addWidget(digitButtons_, 1);
    deleteButton_ = new QPushButton(CatalogLook::text("EditItem", "deleteItem"), root);
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteItem(); });
    column->addWidget(deleteButton_);
    column->addStretch(0);
    return root;
}

void CatalogSaleEditItemController::viewDidLoad() {
    prepareCustomInputView();

    BarButtonItem done =
        CatalogLook::barButton(CatalogLook::text("GlobalTexts", "done"),
                               QStringLiteral("doneButton"), [this] { acceptChanges(this); });
    done.titleFont = Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 17);
    done.titleColor = CatalogLook::mainColor();
    navigationItem()->setRightBarButtonItem(done);
    navigationItem()->setLeftBarButtonItem(
        CatalogLook::barButton(CatalogLook::text("GlobalTexts", "cancel"),
                               QStringLiteral("cancelButton"), [this] { undoChanges(); }));
    // Cancel takes the back button's place.
    navigationItem()->setHidesBackButton(true);
    if (!item_)
        return;
    const Product& product = *item_->product();
    navigationItem()->setTitle(product.name());
    setTitle(product.name());
    quantity_ = item_->quantity();
    amountLabel_->setText(QString::number(quantity_));
    pictureLoader_.show(product, picture_, false, 38);
    if (!picture_.itemPicture->isHidden()) {
        picture_.itemPicture->setCornerRadius(38);
        picture_.itemPicture->setBorder(QColor(200, 200, 200), 0.5);
    }
    updateItemInformationFields();
}

void CatalogSaleEditItemController::prepareCustomInputView() {
    // On a pad the pad keypad is the field's input view, with a Done bar above it; both show
    // at the bottom while the field is edited. A phone types with the system number pad.
    if (isIpad()) {
        numericKeyboard_ = iPadNumericKeyboard::instance();
        numericKeyboard_->setParent(view());
        numericKeyboard_->setObjectName(QStringLiteral("numericKeyboard"));
        numericKeyboard_->hide();
        amountLabel_->setInputView(numericKeyboard_);

        keypadAccessory_ = new QWidget(view());
        keypadAccessory_->setObjectName(QStringLiteral("keypadAccessory"));
        keypadAccessory_->setAutoFillBackground(true);
        View::setBackgroundColor(keypadAccessory_, QColor(247, 247, 247));
        auto* bar = new QHBoxLayout(keypadAccessory_);
        bar->setContentsMargins(0, 0, 4, 0);
        bar->addStretch(1);
        auto* done = new QPushButton(CatalogLook::text("GlobalTexts", "done"), keypadAccessory_);
        done->setObjectName(QStringLiteral("keypadDoneButton"));
        done->setFlat(true);
        done->setFocusPolicy(Qt::NoFocus); // the field keeps editing until Done acts
        done->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 17));
        connect(done, &QPushButton::clicked, this, [this] { doneWithNumberPad(); });
        bar->addWidget(done);
        for (QPointer<QWidget>& hairline : accessoryLines_) {
            hairline = new QWidget(keypadAccessory_);
            hairline->setAutoFillBackground(true);
            View::setBackgroundColor(hairline, QColor(200, 200, 200));
        }
        keypadAccessory_->hide();
        amountLabel_->setInputAccessoryView(keypadAccessory_);
    } else {
        amountLabel_->setKeyboardType(TextField::KeyboardType::NumberPad);
    }
    const QColor grey(100, 100, 100);
    for (QPushButton* b : {minusButton_.data(), plusButton_.data(), deleteButton_.data()})
        b->setStyleSheet(QStringLiteral("color: %1;").arg(grey.name()));
    amountLabel_->setDelegate(this);
    connect(amountLabel_, &TextField::editingChanged, this, [this] { textFieldDidChange(); });
}

void CatalogSaleEditItemController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    if (numericKeyboard_ && !numericKeyboard_->isHidden())
        placeKeypad();
}

void CatalogSaleEditItemController::placeKeypad() {
    const int w = view()->width();
    const int keypadTop = view()->height() - iPadNumericKeyboard::kHeight;
    numericKeyboard_->setGeometry(0, keypadTop, w, iPadNumericKeyboard::kHeight);
    keypadAccessory_->setGeometry(0, keypadTop - kAccessoryHeight, w, kAccessoryHeight);
    accessoryLines_[0]->setGeometry(0, 0, w, 1);
    accessoryLines_[1]->setGeometry(0, kAccessoryHeight - 1, w, 1);
}

void CatalogSaleEditItemController::showKeypad(bool shown) {
    if (!numericKeyboard_ || !keypadAccessory_)
        return;
    // The scene's digits and remove button lie where the keypad comes up: they give way, and
    // the rest of the scene keeps to the room above the keypad.
    digitButtons_->setVisible(!shown);
    deleteButton_->setVisible(!shown);
    QMargins margins = columnMargins_;
    if (shown)
        margins.setBottom(margins.bottom() + iPadNumericKeyboard::kHeight + kAccessoryHeight);
    column_->setContentsMargins(margins);
    // While the digits are away the rest keeps to the top.
    column_->setStretch(column_->count() - 1, shown ? 1 : 0);
    column_->activate();
    numericKeyboard_->setVisible(shown);
    keypadAccessory_->setVisible(shown);
    if (shown) {
        placeKeypad();
        keypadAccessory_->raise();
        numericKeyboard_->raise();
    }
}

void CatalogSaleEditItemController::textFieldDidBeginEditing(TextField* field) {
    if (numericKeyboard_ && field->inputView() == numericKeyboard_) {
        numericKeyboard_->setTextField(field);
        showKeypad(true);
    }
}

void CatalogSaleEditItemController::textFieldDidEndEditing(TextField* field) {
    if (numericKeyboard_ && field->inputView() == numericKeyboard_)
        showKeypad(false);
}

bool CatalogSaleEditItemController::textFieldShouldReturn(TextField*) {
    doneWithNumberPad();
    return true;
}

void CatalogSaleEditItemController::doneWithNumberPad() {
    FirstResponder::endEditing(view());
}

void CatalogSaleEditItemController::applyTypedText(const QString& text) {
    quantity_ = text.isEmpty() ? 0 : CatalogLook::integerValue(text);
    if (quantity_ < 0)
        quantity_ = 0;
    if (quantity_ > kMaximumQuantity) {
        quantity_ = kMaximumQuantity;
        showMaximumAlert();
    }
    amountLabel_->setText(QString::number(quantity_));
    updateItemInformationFields();
}

void CatalogSaleEditItemController::textFieldDidChange() {
    applyTypedText(amountLabel_->text());
}

void CatalogSaleEditItemController::addDigitButton(QPushButton* sender) {
    applyTypedText(amountLabel_->text() + sender->text());
}

void CatalogSaleEditItemController::eraseLastDigit() {
    const QString text = amountLabel_->text();
    if (text.size() <= 1) {
        amountLabel_->setText(QStringLiteral("0"));
        quantity_ = 0;
    } else {
        amountLabel_->setText(text.left(text.size() - 1));
        quantity_ = std::max(0, CatalogLook::integerValue(amountLabel_->text()));
    }
    updateItemInformationFields();
}

void CatalogSaleEditItemController::resetNumber() {
    quantity_ = 0;
    amountLabel_->setText(QStringLiteral("0"));
    updateItemInformationFields();
}

void CatalogSaleEditItemController::add() {
    if (quantity_ < kMaximumQuantity) {
        ++quantity_;
        amountLabel_->setText(QString::number(quantity_));
        updateItemInformationFields();
    } else {
        quantity_ = kMaximumQuantity;
        showMaximumAlert();
    }
}

void CatalogSaleEditItemController::substract() {
    if (quantity_ <= 0)
        return;
    --quantity_;
    amountLabel_->setText(QString::number(quantity_));
    updateItemInformationFields();
}

void CatalogSaleEditItemController::showMaximumAlert() {
    auto* alert = SystemAlert::alertControllerWithTitle(
        QString(""), CatalogLook::text("CatalogSaleEditItem", "maximumQuantity"));
    alert->setObjectName(QStringLiteral("maximumQuantityAlert"));
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel);
    presentViewController(alert, true);
}

void CatalogSaleEditItemController::updateItemInformationFields() {
    if (!item_)
        return;
    const double price = item_->product()->price()->doubleValue();
    const int n = quantity_;
    // The line at the units chosen, as it will count.
    const ItemPtr line = Item::initWithItem(*item_);
    line->setQuantity(n);
    const double total = line->lineAmount().toDouble();
    const double unit = n > 0 ? total / n : price;
    itemPriceAndQuantity_->setText(
        CatalogLook::text("CatalogSaleEditItem", "units", {CatalogLook::money(unit), n}));
    totalPrice_->setText(CatalogLook::money(total));
}

void CatalogSaleEditItemController::acceptChanges(QObject* sender) {
    if (quantity_ <= 0 && (!zeroQuantity_ || sender != zeroQuantity_.data())) {
        auto* alert = SystemAlert::alertControllerWithTitle(
            QString(""), CatalogLook::text("CatalogSaleEditItem", "deleteItemConfirmation"));
        alert->setObjectName(QStringLiteral("zeroQuantityAlert"));
        zeroQuantity_ = alert;
        QPointer<CatalogSaleEditItemController> self(this);
        alert->addAction(CatalogLook::text("GlobalTexts", "cancel"), SystemAlertAction::Cancel);
        alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default,
                         [self, alert](SystemAlertAction*) {
                             if (!self)
                                 return;
                             self->quantity_ = 0;
                             self->acceptChanges(alert);
                         });
        presentViewController(alert, true);
        return;
    }
    writeAndPop();
}

void CatalogSaleEditItemController::writeAndPop() {
    if (item_)
        item_->setQuantity(quantity_);
    if (delegate_ && item_)
        delegate_->catalogSaleEditUpdateItem(item_);
    if (NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void CatalogSaleEditItemController::deleteItem() {
    auto* sheet = SystemAlert::alertControllerWithTitle(QString(), QString(),
                                                        SystemAlert::Style::ActionSheet);
    sheet->setObjectName(QStringLiteral("deleteItemSheet"));
    QPointer<CatalogSaleEditItemController> self(this);
    sheet->addAction(CatalogLook::text("EditItem", "deleteItem"), SystemAlertAction::Destructive,
                     [self](SystemAlertAction*) {
                         if (!self)
                             return;
                         self->quantity_ = 0;
                         // Confirmed here: written without asking again.
                         self->writeAndPop();
                     });
    sheet->addAction(CatalogLook::text("GlobalTexts", "cancel"), SystemAlertAction::Cancel);
    presentViewController(sheet, true);
}

void CatalogSaleEditItemController::undoChanges() {
    if (NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
