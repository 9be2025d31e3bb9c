#include "payment/flow/RefundController.h"

#include "model/Sale.h"
#include "model/values/Amount.h"
#include "model/values/DecimalNumber.h"
#include "payment/PaymentScreens.h"
#include "platform/core/Fonts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlowEnd.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "texts/Language.h"
#include "ui_kit/AutoLayoutUtilities.h"
#include "ui_kit/UIKitSupport.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <QVBoxLayout>

namespace {

using UIKitSupport::text;

// Amounts differing by less than single precision's epsilon are equal here.
constexpr double kEpsilon = 1.0 / (1 << 23);

} // namespace

RefundController::RefundController(QObject* parent)
    : ViewController(parent) {}

RefundController::~RefundController() = default;

QWidget* RefundController::loadView() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("Refund"));
    root->setAutoFillBackground(true);
    QPalette grey = root->palette();
    grey.setColor(QPalette::Window, QColor::fromRgbF(0.9607843f, 0.9607843f, 0.9607843f));
    root->setPalette(grey);
    // The amounts, and on a pad the keypad across the whole width under them.
    column_ = new QVBoxLayout(root);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    auto* column = new QVBoxLayout();
    amounts_ = column;
    column->setContentsMargins(20, 24, 20, 20);
    column->setSpacing(8);
    column_->addLayout(column, 1);
    auto label = [root](const char* name, int size) {
        auto* l = new QLabel(root);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        l->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), size));
        return l;
    };
    refundAmountLabel_ = label("refundAmountLabel", 15);
    column->addWidget(refundAmountLabel_);
    refundAmount_ = new TextField(root);
    refundAmount_->setObjectName(QStringLiteral("refundAmount"));
    refundAmount_->setAlignment(Qt::AlignCenter);
    refundAmount_->setFrame(false);
    refundAmount_->setKeyboardType(TextField::KeyboardType::NumberPad);
    refundAmount_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 34));
    QPalette ink = refundAmount_->palette();
    ink.setColor(QPalette::Text, QColor::fromRgbF(0, 0, 0, 0.8f));
    refundAmount_->setPalette(ink);
    refundAmount_->setDelegate(this);
    column->addWidget(refundAmount_);
    column->addSpacing(16);
    totalAmountLabel_ = label("totalAmountLabel", 15);
    column->addWidget(totalAmountLabel_);
    totalAmount_ = label("totalAmount", 20);
    column->addWidget(totalAmount_);
    column->addStretch(1);
    connect(refundAmount_, &TextField::editingChanged, this, [this] { checkRefundAmount(); });
    return root;
}

QString RefundController::amountText(double amount) const {
    return Amount::initWithDouble(amount)->getAmountwithCurrencyFormat(currencyFormat_);
}

QString RefundController::refundText(double amount) const {
    return QStringLiteral("-") + amountText(amount);
}

void RefundController::viewDidLoad() {
    ViewController::viewDidLoad();
    totalAmount_->setText(amountText(maxRefund_));
    refundAmount_->setText(refundText(maxRefund_));
    numericKeyboard_ = AutoLayoutUtilities::instanceNumericKeyboardWithDoubleZero();
    iPadNumericKeyboard::placeInColumn(numericKeyboard_, QStringLiteral("numericKeyboard"), column_,
                                       view(), [this] { fitKeypad(); });
    AutoLayoutUtilities::useNumericKeyboard(numericKeyboard_, refundAmount_);
    refundAmount_->becomeFirstResponder();
}

void RefundController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    QPointer<RefundController> self(this);
    BarButtonItem cancelItem;
    cancelItem.title = text("GlobalTexts", "cancel");
    cancelItem.objectName = QStringLiteral("cancelButton");
    cancelItem.action = [self] {
        if (self)
            self->cancel();
    };
    navigationItem()->setLeftBarButtonItem(cancelItem);
    BarButtonItem continueItem;
    continueItem.title = text("GlobalTexts", "continue");
    continueItem.objectName = QStringLiteral("continueButton");
    continueItem.action = [self] {
        if (self)
            self->makeRefund();
    };
    navigationItem()->setRightBarButtonItem(continueItem);
    navigationItem()->setTitle(text("SaleDetails", "refund"));
    refundAmountLabel_->setText(text("Refund", "refundAmount"));
    totalAmountLabel_->setText(text("Refund", "maxAmount"));
}

double RefundController::amountStringToDouble(const QString& value) const {
    return typedAmount(value, currencyFormat_, true);
}

bool RefundController::withinMaximum(double amount) const {
    return amount - maxRefund_ < kEpsilon && DecimalNumber::holdsExactly(amount);
}

bool RefundController::textFieldShouldChangeCharactersInRange(TextField* field, int start,
                                                              int length,
                                                              const QString& replacement) {
    edit_.note(field, start, length, replacement);
    return true;
}

void RefundController::checkRefundAmount() {
    const double x = typedAmount(refundAmount_->text(), currencyFormat_,
                                 edit_.takeErasesLastDigit(refundAmount_, currencyFormat_));
    if (withinMaximum(x)) {
        refundAmount_->setText(refundText(x));
        oldRefund_ = refundAmount_->text();
    } else {
        refundAmount_->setText(oldRefund_.value_or(QString()));
    }
}

void RefundController::makeRefund() {
    const double amount = amountStringToDouble(refundAmount_->text());
    if (withinMaximum(amount) && amount > 0) {
        readCard();
        return;
    }
    auto* alert = SystemAlert::alertControllerWithTitle(QString(), text("Refund", "invalidRefund"));
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Cancel);
    presentViewController(alert, true);
}

void RefundController::readCard() {
    refundSale_ = Sale::init();
    refundSale_->setSaleId(QString::number(saleDic_.value(QStringLiteral("saleId")).toLongLong()));
    refundSale_->setRefundedOperationId(refundSale_->saleId());
    const QVariant email = saleDic_.value(QStringLiteral("email"));
    refundSale_->setEmail(email.typeId() == QMetaType::QString
                              ? std::optional<QString>(email.toString())
                              : std::nullopt);
    refundSale_->setSubtotal(Amount::initWithDouble(amountStringToDouble(refundAmount_->text())));
    refundSale_->setTrxType(TrxType::Refund);
    // The refund goes and shows in the refunded sale's currency; the merchant's current
    // currency stays as it is.
    refundSale_->setOwnCurrency(currencyFormat_, currencyCode_);

    ViewController* device = Storyboard::instantiate(PaymentScreens::device);
    if (!device)
        return;
    if (auto* receiver = dynamic_cast<SaleReceiver*>(device))
        receiver->setSale(refundSale_);
    if (NavigationController* nav = navigationController())
        nav->pushViewController(device, true);
    else
        presentViewController(device, true);
}

void RefundController::cancel() {
    refundAmount_->resignFirstResponder();
    dismissViewControllerAnimated(true);
}

void RefundController::textFieldDidBeginEditing(TextField* field) {
    if (iPadNumericKeyboard::beginEditing(numericKeyboard_, field))
        fitKeypad();
}

void RefundController::fitKeypad() {
    const int room = view()->height() - amounts_->minimumSize().height();
    if (auto* pad = qobject_cast<iPadNumericKeyboard*>(numericKeyboard_))
        pad->fitInto(room);
}

void RefundController::textFieldDidEndEditing(TextField* field) {
    if (numericKeyboard_ && field->inputView() == numericKeyboard_)
        numericKeyboard_->hide();
}

bool RefundController::textFieldShouldReturn(TextField*) {
    makeRefund();
    return false;
}

bool RefundController::leaveByOwnWayOut() {
    return tapBarButtonItem(QStringLiteral("cancelButton"));
}
