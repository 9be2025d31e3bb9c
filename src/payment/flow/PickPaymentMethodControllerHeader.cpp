// The header's discount, tip and tax rows: their fields, the discount wheel and the total.
#include "payment/flow/PickPaymentMethodController.h"
#include "payment/flow/TypedAmount.h"

#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/values/Amount.h"
#include "model/values/Currency.h"
#include "model/values/DecimalNumber.h"
#include "model/values/Limits.h"
#include "model/values/Tax.h"
#include "platform/core/Clock.h"
#include "platform/core/Fonts.h"
#include "platform/core/Values.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "ui_kit/UIKitSupport.h"
#include "ui_kit/crossTotal.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using UIKitSupport::text;

// Each discount choice appears this many times on the wheel, so it can turn a long way either way.
// With 5 choices the wheel has 1000 rows, and zeroDiscountRow picks row 500, where 500 % 5 gives
// the first choice.
constexpr int kDiscountRepeats = 200;
// Milliseconds for each fade and each slide of the total labels in updateFinalAmount.
constexpr int kTotalFadeMs = 500;

// A whole number of currency units, halves away from zero.
qint64 wholeUnits(const DecimalNumber& value) {
    return qint64(value.roundedToPlaces(0).toDouble());
}

} // namespace

double PickPaymentMethodController::subtotal() const {
    return sale_->subtotal()->doubleValue();
}

double PickPaymentMethodController::maxTipAmount() const {
    // Formatting with two decimals and reading the text back rounds maxTip_ / 100 times the
    // subtotal to cents. A product of 9.074 gives 9.07.
    return QString::asprintf("%.02f", maxTip_ / 100 * subtotal()).toDouble();
}

int PickPaymentMethodController::zeroDiscountRow() const {
    // This is the middle copy's row count, a multiple of the list size, so the row maps back to
    // index 0, the first choice.
    return int(discountsArray_.size()) * kDiscountRepeats / 2;
}

QString PickPaymentMethodController::symbol() const {
    // The sale's own currency: a host's charge shows and sends the one it asked for.
    return sale_->shownCurrency()->format();
}

int PickPaymentMethodController::pickerViewNumberOfRowsInComponent(PickerView*, int) {
    // With no discount choices the wheel has zero rows.
    return int(discountsArray_.size()) * kDiscountRepeats;
}

QString PickPaymentMethodController::pickerViewTitleForRow(PickerView*, int row, int) {
    if (discountsArray_.isEmpty())
        return {};
    // The row modulo the list size maps any copy back to its choice. A string entry shows as it
    // stands, a plain number as percent text, and anything else as blank.
    const QVariant choice = discountsArray_.at(row % discountsArray_.size());
    if (choice.typeId() == QMetaType::QString)
        return choice.toString();
    if (Values::isPlainNumber(choice))
        return PaymentHeaderView::percentText(choice.toDouble());
    return {};
}

void PickPaymentMethodController::textFieldDidBeginEditing(TextField* field) {
    if (iPadNumericKeyboard::beginEditing(numericKeyBoard_, field))
        fitKeypad();
}

void PickPaymentMethodController::fitKeypad() {
    // A hidden header takes no room.
    const int header = header_.view->isHidden() ? 0 : header_.view->sizeHint().height();
    // The keypad gets what is left of the view's height after the header, the tip bar and the
    // table's minimum height. For example, 768 − 200 − 44 − 300 leaves 224.
    const int room = view()->height() - header - PaymentHeaderView::kTipBarHeight -
                     table_->minimumSizeHint().height();
    // Only an iPadNumericKeyboard is resized; any other input view keeps its size.
    if (auto* pad = qobject_cast<iPadNumericKeyboard*>(numericKeyBoard_))
        pad->fitInto(room);
}

void PickPaymentMethodController::textFieldDidEndEditing(TextField* field) {
    // A field using another input view leaves the keypad and both bars as they are.
    if (!numericKeyBoard_ || field->inputView() != numericKeyBoard_)
        return;
    // The bars go with the keypad they stand on; a row opened next shows its own.
    numericKeyBoard_->hide();
    header_.numberToolbar->hide();
    header_.tipToolBar->hide();
}

bool PickPaymentMethodController::textFieldShouldChangeCharactersInRange(
    TextField* field, int start, int length, const QString& replacement) {
    // The edit is recorded for erasesLastDigit, and the change is always allowed. The set*Format
    // methods rewrite the text afterwards.
    edit_.note(field, start, length, replacement);
    return true;
}

bool PickPaymentMethodController::erasesLastDigit(const TextField* field) {
    // The mark checked against depends on segment_. Percent mode (0) uses "%", and amount mode
    // uses the sale's currency symbol.
    return edit_.takeErasesLastDigit(field, segment_ == 0 ? QStringLiteral("%") : symbol());
}

double PickPaymentMethodController::stringAmountToFloat(const QString& text,
                                                        bool isCurrency) const {
    return typedAmount(text, symbol(), isCurrency);
}

void PickPaymentMethodController::makeDiscount() {
    // Any other row still open loses its highlight before this row opens.
    if (!header_.tipView->isHidden())
        headerCellUntouch(header_.tipButton);
    if (!header_.taxView->isHidden())
        headerCellUntouch(header_.taxButton);
    // An enabled discount field holds a typed custom discount, so typing resumes at once.
    // Otherwise the wheel of preset choices opens.
    if (header_.discount->isEnabled()) {
        header_.discount->becomeFirstResponder();
        header_.numberToolbar->show();
        return;
    }
    header_.openDiscountPicker();
}

void PickPaymentMethodController::addTip() {
    if (!header_.taxView->isHidden())
        headerCellUntouch(header_.taxButton);
    if (!header_.discountView->isHidden())
        headerCellUntouch(header_.discountButton);
    // The mode follows the current text. A tip ending in "%" opens in percent mode (0), anything
    // else in amount mode (1).
    segment_ = header_.tip->text().endsWith(u'%') ? 0 : 1;
    header_.selectSegment(segment_);
    header_.tip->setEnabled(true);
    header_.tip->becomeFirstResponder();
    header_.tipToolBar->show();
}

void PickPaymentMethodController::addTaxes() {
    if (!header_.tipView->isHidden())
        headerCellUntouch(header_.tipButton);
    if (!header_.discountView->isHidden())
        headerCellUntouch(header_.discountButton);
    // Same rule as the tip: a trailing "%" means percent mode.
    segment_ = header_.tax->text().endsWith(u'%') ? 0 : 1;
    header_.selectSegment(segment_);
    header_.tax->setEnabled(true);
    header_.tax->becomeFirstResponder();
    header_.numberToolbar->show();
}

void PickPaymentMethodController::headerCellTouch(QObject* sender) {
    header_.highlightRow(sender, true);
}

void PickPaymentMethodController::headerCellUntouch(QObject* sender) {
    header_.highlightRow(sender, false);
}

void PickPaymentMethodController::changeNumberType(int segment) {
    segment_ = segment;
    header_.selectSegment(segment);
    const double sub = subtotal();
    const double total = sale_->total()->doubleValue();
    // Segment 1 turns the open row's percentage into an amount of equal value. Otherwise an amount
    // is turned into a percentage.
    if (segment == 1) {
        if (header_.discount->isFirstResponder()) {
            // The discount is computed in decimal from subtotal times the fraction, then rounded
            // to whole units. 15% of 45.60 is 6.84, shown as the symbol followed by 7.
            const qint64 n = wholeUnits(
                DecimalNumber::fromDouble(PaymentHeaderView::percentValue(header_.discount->text()))
                    .times(sale_->subtotal()->amountNumber()));
            header_.discount->setText(QStringLiteral("%1%2").arg(symbol()).arg(n));
        } else if (header_.tax->isFirstResponder()) {
            // The tax's base is the subtotal. The product passes through float before it is
            // formatted.
            header_.tax->setText(
                Amount::initWithDouble(
                    double(float(PaymentHeaderView::percentValue(header_.tax->text()) * sub)))
                    ->getAmountwithCurrencyFormat(symbol()));
        } else if (header_.tip->isFirstResponder()) {
            // The tip's base is the sale total, not the subtotal used for discount and tax.
            header_.tip->setText(
                Amount::initWithDouble(PaymentHeaderView::percentValue(header_.tip->text()) * total)
                    ->getAmountwithCurrencyFormat(symbol()));
        }
        return;
    }
    // A zero base gives 0%, not a division by zero.
    auto ratio = [](double part, double whole) { return whole > 0 ? part / whole : 0.0; };
    if (header_.discount->isFirstResponder()) {
        // A discount amount is whole units after the symbol is removed. Text toInt cannot read
        // gives 0. For example, 7 over a subtotal of 45.60 is about 0.1535.
        QString digits = header_.discount->text();
        digits.remove(symbol());
        header_.discount->setText(
            PaymentHeaderView::percentText(ratio(digits.trimmed().toInt(), sub)));
    } else if (header_.tax->isFirstResponder()) {
        header_.tax->setText(
            PaymentHeaderView::taxText(ratio(stringAmountToFloat(header_.tax->text(), true), sub)));
    } else if (header_.tip->isFirstResponder()) {
        // As in the amount direction, the tip's percentage is taken of the total.
        header_.tip->setText(PaymentHeaderView::percentText(
            ratio(stringAmountToFloat(header_.tip->text(), true), total)));
    }
}

void PickPaymentMethodController::setDiscountFormat() {
    const QString current = header_.discount->text();
    const bool erased = erasesLastDigit(header_.discount);
    if (segment_ == 0) {
        header_.discount->setText(
            QStringLiteral("%1%").arg(PaymentHeaderView::typedWholePercent(current, erased)));
        return;
    }
    // The whole number the text leads with once the symbol is gone ("15." and "20.50" read 15
    // and 20); a sign typed before it never makes the discount raise the total. Too many digits
    // to count are above the subtotal.
    QString rest = current;
    rest.remove(symbol());
    qsizetype from = 0;
    while (from < rest.size() &&
           (rest.at(from).isSpace() || rest.at(from) == u'-' || rest.at(from) == u'+'))
        ++from;
    qsizetype to = from;
    while (to < rest.size() && rest.at(to) >= u'0' && rest.at(to) <= u'9')
        ++to;
    const QString digits = rest.mid(from, to - from);
    // No digits reads as 0.
    qint64 n = digits.isEmpty()
                   ? 0
                   : Values::digitsValue(digits).value_or(std::numeric_limits<qint64>::max());
    // Above the subtotal it is the subtotal to the nearest unit.
    if (double(n) > subtotal())
        n = wholeUnits(sale_->subtotal()->amountNumber());
    // The field is rebuilt as the symbol followed by the whole number, so a typed fraction or sign
    // disappears from it.
    header_.discount->setText(QStringLiteral("%1%2").arg(symbol()).arg(n));
}

void PickPaymentMethodController::setTipFormat() {
    const QString current = header_.tip->text();
    const bool erased = erasesLastDigit(header_.tip);
    if (segment_ == 0) {
        header_.tip->setText(
            QStringLiteral("%1%").arg(PaymentHeaderView::typedWholePercent(current, erased)));
        return;
    }
    double a = double(float(stringAmountToFloat(current, erased)));
    const double max = maxTipAmount();
    // A typed tip over the cap shows the cap. With a maximum of 9.07, typing 12.00 shows 9.07.
    if (a > max)
        a = max;
    header_.tip->setText(Amount::initWithDouble(a)->getAmountwithCurrencyFormat(symbol()));
}

void PickPaymentMethodController::setTaxFormat() {
    const QString current = header_.tax->text();
    const bool erased = erasesLastDigit(header_.tax);
    if (segment_ == 0) {
        QString t = current;
        if (erased)
            t.chop(1);
        else
            t.remove(u'%');
        // The typed number is a percentage, so 8.5 becomes 0.085.
        const float v = float(stringAmountToFloat(t, false) / 100);
        // Only rates up to 100% are kept and remembered in oldTax_. Typing 105 gives 1.05, and the
        // field goes back to the last accepted text.
        if (v <= 1) {
            header_.tax->setText(PaymentHeaderView::taxText(double(v)));
            oldTax_ = header_.tax->text();
        } else {
            header_.tax->setText(oldTax_);
        }
        return;
    }
    QString t = current;
    t.remove(u'%');
    header_.tax->setText(Amount::initWithDouble(stringAmountToFloat(t, erased))
                             ->getAmountwithCurrencyFormat(symbol()));
}

void PickPaymentMethodController::doneWithNumericTextField() {
    confirmEditedField();
}

bool PickPaymentMethodController::confirmEditedField() {
    // The check runs first because it reads only rows whose field is still first responder.
    // Resigning first would make it see no open row.
    const bool taken = checkNumericTextFields();
    header_.discount->resignFirstResponder();
    headerCellUntouch(header_.discountButton);
    header_.tip->resignFirstResponder();
    headerCellUntouch(header_.tipButton);
    header_.tip->setEnabled(false);
    header_.tax->resignFirstResponder();
    headerCellUntouch(header_.taxButton);
    header_.tax->setEnabled(false);
    header_.numberToolbar->hide();
    header_.tipToolBar->hide();
    return taken;
}

void PickPaymentMethodController::reopenTaxRow() {
    // Used from the refusal dialogs to put the tax row back into editing, highlighted and with its
    // bar shown.
    headerCellTouch(header_.taxButton);
    header_.tax->setEnabled(true);
    header_.tax->becomeFirstResponder();
    header_.numberToolbar->show();
}

bool PickPaymentMethodController::checkNumericTextFields() {
    Sale& sale = *sale_;
    const double sub = subtotal();
    bool taken = false;
    // Only a row that is visible and being edited is read and applied to the sale.
    if (!header_.discountView->isHidden() && header_.discount->isFirstResponder()) {
        const QString t = header_.discount->text();
        if (t.endsWith(u'%')) {
            // Each form clears the other, so the sale holds either a percentage or a fixed amount.
            sale.setDiscountAmount(nullptr);
            // A percentage holds 0 to 100 %.
            sale.setDiscountPercentage(std::clamp(PaymentHeaderView::percentValue(t), 0.0, 1.0));
        } else {
            QString digits = t;
            digits.remove(symbol());
            sale.setDiscountPercentage(0);
            // A whole amount rounded up past the subtotal takes off the subtotal, so what is
            // sent adds up.
            const DecimalNumber typed = DecimalNumber::fromString(digits.trimmed());
            const DecimalNumber whole = sale.subtotal()->amountNumber();
            sale.setDiscountAmount(Amount::initWithDecimal(whole < typed ? whole : typed));
        }
        taken = true;
        const double fixed = sale.discountAmount() ? sale.discountAmount()->doubleValue() : 0;
        // A discount of zero in both forms disables the field and turns the wheel back to its zero
        // row, so the next edit starts from the wheel.
        if (fixed == 0 && sale.discountPercentage() == 0) {
            header_.discount->setEnabled(false);
            header_.discountPicker->selectRow(zeroDiscountRow(), 0, false);
        }
    }
    if (!header_.taxView->isHidden() && header_.tax->isFirstResponder()) {
        const QString t = header_.tax->text();
        float rate = 0;
        float amount = 0;
        if (t.endsWith(u'%')) {
            rate = float(PaymentHeaderView::percentValue(t));
            // A percent tax becomes an amount at the current subtotal: 8% of 50 is 4.
            amount = float(rate * sub);
        } else {
            amount = float(stringAmountToFloat(t, true));
            // An amount becomes a rate against the subtotal. With a zero subtotal, any positive
            // amount counts as a rate of 2 for the checks below, and zero stays 0.
            rate = sub > 0 ? float(amount / sub) : (amount > 0 ? 2.0f : 0.0f);
        }
        // A zero rate asks for confirmation and adds no tax, and taken is not set here. Cancel
        // reopens the row, while Continue only closes the alert.
        if (rate == 0) {
            auto* alert = SystemAlert::alertControllerWithTitle(
                QString(), text("PickPaymentMethod", "zeroTaxConfirmation"));
            // The callbacks hold a QPointer, so they do nothing once the controller is gone.
            QPointer<PickPaymentMethodController> self(this);
            alert->addAction(text("GlobalTexts", "cancel"), SystemAlertAction::Cancel,
                             [self](SystemAlertAction*) {
                                 if (self)
                                     self->reopenTaxRow();
                             });
            alert->addAction(text("GlobalTexts", "continue"), SystemAlertAction::Default);
            presentViewController(alert, true);
        } else if (double(rate) > AccountSettings::instance().taxPercentage()) {
            // A rate above the account's tax percentage is refused, and OK puts the row back into
            // editing.
            QPointer<PickPaymentMethodController> self(this);
            showMessage(text("PickPaymentMethod", "taxNotAllowed"), QStringLiteral("OK"), [self] {
                if (self)
                    self->reopenTaxRow();
            });
        } else {
            // Only the amount goes into the Tax, so a tax typed as a percentage is stored as its
            // amount at today's subtotal.
            sale.addOrRemoveTax(
                Tax::initWithAmount(double(amount), Limits::init(), std::nullopt, QString()));
            taken = true;
        }
    }
    if (!header_.tipView->isHidden() && header_.tip->isFirstResponder()) {
        const QString t = header_.tip->text();
        // A refused tip leaves the sale's tip, both its forms, as it was.
        bool refused = false;
        if (t.endsWith(u'%')) {
            const double p = PaymentHeaderView::percentValue(t);
            // A tip percentage must be within 0 to 100%.
            refused = p > 1.0 || p < 0;
            if (!refused) {
                sale.setTipAmount(Amount::initWithDouble(0));
                sale.setTipPercentage(p);
            }
        } else {
            const float a = float(stringAmountToFloat(t, true));
            const float max = float(maxTipAmount());
            // An amount tip may not exceed maxTipAmount. The comparison is done in float.
            refused = a > max;
            if (!refused) {
                sale.setTipPercentage(0);
                sale.setTipAmount(Amount::initWithDouble(double(a)));
            }
        }
        // When the tip row is open, its result alone decides the returned value.
        taken = !refused;
        if (refused) {
            QPointer<PickPaymentMethodController> self(this);
            // The field then shows the tip the sale kept.
            showMessage(text("PickPaymentMethod", "tipNotAllowed"), QStringLiteral("OK"), [self] {
                if (self)
                    self->header_.tip->setText(
                        self->sale_->amountOf(self->sale_->chargedTip())->getAmount());
            });
        }
    }
    // The total label is refreshed on every call, even when nothing was taken.
    updateFinalAmount(sale.total()->getAmount());
    return taken;
}

void PickPaymentMethodController::doneWithDiscountPicker() {
    const int count = int(discountsArray_.size());
    if (count == 0)
        return;
    // The modulo turns the wheel row into a choice index. The last choice opens the field for a
    // typed percentage, and index 0 means no discount.
    const int c = header_.discountPicker->selectedRowInComponent(0) % count;
    if (c == count - 1) {
        segment_ = 0;
        header_.selectSegment(0);
        header_.discount->setEnabled(true);
        header_.discount->becomeFirstResponder();
        header_.numberToolbar->show();
    } else {
        headerCellUntouch(nullptr);
        // Other choices hold their discount as a fraction, such as 0.1 for 10%.
        const double fraction = c == 0 ? 0.0 : double(discountsArray_.at(c).toFloat());
        header_.discount->setText(c == 0 ? QStringLiteral("0%")
                                         : PaymentHeaderView::percentText(fraction));
        sale_->setDiscountPercentage(fraction);
        updateFinalAmount(sale_->total()->getAmount());
        const auto card = sale_->creditCard();
        // The card's instalment price follows the new total. A total of 120 with discount 0,
        // interest 0.05 and 3 instalments gives 120 × 1 × 1.05 / 3 = 42.
        if (card && !card->bankName().isEmpty() && card->installments() > 0)
            card->setInstallmentsPrice(
                float(sale_->total()->doubleValue() * (1 - double(card->discount())) *
                      (1 + double(card->interest())) / card->installments()));
    }
    // The wheel closes in both branches.
    header_.closeDiscountPicker();
}

void PickPaymentMethodController::configureFixedTipButtons() {
    header_.configureFixedTipButtons(maxTip_);
}

void PickPaymentMethodController::fixedTipButtonTapped(QPushButton* button) {
    QString title = button->text();
    title.remove(u'%');
    // A button titled "15%" gives 0.15, and on a subtotal of 40 the tip is 6.
    const double p = title.toDouble() / 100;
    const double a = p * subtotal();
    header_.tip->setText(sale_->amountOf(a)->getAmount());
    // Amount mode is set before formatting, so setTipFormat shows a currency amount capped at
    // maxTipAmount.
    segment_ = 1;
    setTipFormat();
    sale_->setTipAmount(Amount::initWithDouble(a));
    doneWithNumericTextField();
}

void PickPaymentMethodController::tipDoneBarButtonTapped() {
    const QString t = header_.tip->text();
    // Both values are read before confirmEditedField resigns the field and the check may rewrite
    // its text.
    const bool tipEdited = !header_.tipView->isHidden() && header_.tip->isFirstResponder();
    // Only a tip the check took is set, to the exact amount typed.
    if (confirmEditedField() && tipEdited && !t.endsWith(u'%'))
        sale_->setTipAmount(Amount::initWithDouble(stringAmountToFloat(t, true)));
}

void PickPaymentMethodController::updateFinalAmount(const QString& amount) {
    // Either a fixed amount or a percentage above zero counts as a discount.
    const bool discounted =
        (sale_->discountAmount() && sale_->discountAmount()->doubleValue() > 0) ||
        sale_->discountPercentage() > 0;
    QPointer<QLabel> total = header_.total;
    QPointer<QLabel> oldTotal = header_.oldTotal;
    // The new amount fades in where the old one faded out.
    auto showAmount = [total, amount](bool) {
        if (!total)
            return;
        total->setText(amount);
        View::animateAlpha(total, 1, kTotalFadeMs);
    };
    // Without a discount, the old total and the cross fade out and the cross is removed. Then the
    // new amount fades in.
    if (!discounted) {
        QPointer<QWidget> cross = crossView_;
        View::animateAlpha(oldTotal, 0, kTotalFadeMs);
        if (cross)
            View::animateAlpha(cross, 0, kTotalFadeMs);
        View::animateAlpha(total, 0, kTotalFadeMs, [showAmount, cross](bool finished) {
            View::removeFromSuperview(cross);
            showAmount(finished);
        });
        return;
    }
    // A fully visible old total means a discount is already shown, so only the amount is swapped
    // and the struck-out total stays.
    if (View::alpha(oldTotal) == 1.0) {
        View::animateAlpha(total, 0, kTotalFadeMs, showAmount);
        return;
    }
    // The old total moves out from under the total, left of where the new amount begins, and
    // is struck out once the new amount shows.
    oldTotal->setText(total->text());
    const QRect under = header_.totalFrame();
    const PaymentHeaderView::Fit fresh =
        PaymentHeaderView::fitText(amount, QStringLiteral("HelveticaNeue-Medium"), under.width());
    oldTotal->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Light"), fresh.size));
    header_.placeOldTotalAtRest();
    const QRect from = oldTotal->geometry();
    // The old total's target x is the frame's right edge, minus the new amount's width, minus 105.
    // With x 20, width 300 and a 90-wide amount, that gives 125.
    const QRect target(int(under.x() + under.width() - fresh.width - 105), from.y() - 1,
                       from.width(), from.height());
    const PaymentHeaderView::Fit old = PaymentHeaderView::fitText(
        oldTotal->text(), QStringLiteral("HelveticaNeue-Light"), under.width());
    // The cross is 2 px larger than the old text's size in each direction, rounded up.
    const QSize crossSize(int(std::ceil(old.width)) + 2, int(std::ceil(old.height)) + 2);
    // Any earlier cross is removed before a new one is made, so no second cross is left behind.
    View::removeFromSuperview(crossView_);
    crossView_ = new crossTotal(header_.totalView);
    crossView_->setObjectName(QStringLiteral("crossView"));
    crossView_->setGeometry(target.x() + target.width() - crossSize.width(),
                            (target.y() + target.height()) / 2 - crossSize.height() / 2,
                            crossSize.width(), crossSize.height());
    // The cross starts invisible and fades in only after the new amount shows.
    View::setAlpha(crossView_, 0);
    crossView_->show();
    crossView_->raise();
    QPointer<QWidget> cross = crossView_;

    View::animateAlpha(oldTotal, 1, kTotalFadeMs);
    // The old total's position is interpolated linearly over t from 0 to 1. At t = 0.5 it is
    // halfway between from and target.
    Clock::current().animate(
        kTotalFadeMs, oldTotal,
        [oldTotal, from, target](double t) {
            if (oldTotal)
                oldTotal->setGeometry(
                    QRect(int(std::lround(from.x() + (target.x() - from.x()) * t)),
                          int(std::lround(from.y() + (target.y() - from.y()) * t)), target.width(),
                          target.height()));
        },
        [total, cross, showAmount](bool) {
            if (!total)
                return;
            // After the slide, the total fades out. The new amount and the cross then fade in
            // together.
            View::animateAlpha(total, 0, kTotalFadeMs, [showAmount, cross](bool finished) {
                showAmount(finished);
                if (cross)
                    View::animateAlpha(cross, 1, kTotalFadeMs);
            });
        });
}
