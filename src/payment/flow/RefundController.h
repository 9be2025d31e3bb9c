#pragma once

#include "payment/card_reading/RefundSaleSource.h"
#include "payment/flow/TypedAmount.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <QLabel>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

class QVBoxLayout;
class Sale;

// The amount of an earlier card sale to give back: at most maxRefund, typed with two implied
// decimals; an accepted amount builds the refund sale and opens card reading for it. The opener
// sets the four properties by name before the view loads.
class RefundController : public ViewController, public TextFieldDelegate, public RefundSaleSource {
    Q_OBJECT
    Q_PROPERTY(QVariantMap saleDic READ saleDic WRITE setSaleDic)
    Q_PROPERTY(double maxRefund READ maxRefund WRITE setMaxRefund)
    Q_PROPERTY(QString currencyCode READ currencyCode WRITE setCurrencyCode)
    Q_PROPERTY(QString currencyFormat READ currencyFormat WRITE setCurrencyFormat)
public:
    explicit RefundController(QObject* parent = nullptr);
    ~RefundController() override;

    QVariantMap saleDic() const { return saleDic_; }
    void setSaleDic(const QVariantMap& value) { saleDic_ = value; }
    double maxRefund() const { return maxRefund_; }
    void setMaxRefund(double value) { maxRefund_ = value; }
    QString currencyCode() const { return currencyCode_; }
    void setCurrencyCode(const QString& value) { currencyCode_ = value; }
    QString currencyFormat() const { return currencyFormat_; }
    void setCurrencyFormat(const QString& value) { currencyFormat_ = value; }
    // The refund sale of the last accepted amount; none before.
    std::shared_ptr<Sale> refundSale() const override { return refundSale_; }
    std::optional<QString> oldRefund() const { return oldRefund_; }
    // The pad keypad of the amount field; none on a phone (the system number pad).
    QWidget* numericKeyboard() const { return numericKeyboard_; }

    void viewDidLoad() override;
    // Its cancel control.
    bool leaveByOwnWayOut() override;
    void viewWillAppear(bool animated) override;
    int supportedInterfaceOrientations() const override { return 2; }

    // The amount a field text stands for: its digits with two implied decimals; a text that lost
    // the currency symbol loses its last digit too.
    double amountStringToDouble(const QString& text) const;
    void checkRefundAmount();
    void makeRefund();
    void readCard();
    void cancel();
    // Notes the edit, for checkRefundAmount to tell a backspace over the symbol from typing.
    bool textFieldShouldChangeCharactersInRange(TextField* field, int start, int length,
                                                const QString& replacement) override;
    // The keypad types into the field and shows at the foot of the screen while it is edited.
    void textFieldDidBeginEditing(TextField* field) override;
    void textFieldDidEndEditing(TextField* field) override;
    bool textFieldShouldReturn(TextField* field) override;

protected:
    QWidget* loadView() override;

private:
    // At most maxRefund, and an amount the decimal model holds as it is.
    bool withinMaximum(double amount) const;
    QString refundText(double amount) const;
    QString amountText(double amount) const;
    // The pad keypad as high as a pad keyboard where there is the room, else what the amounts
    // leave.
    void fitKeypad();

    QVariantMap saleDic_;
    double maxRefund_ = 0;
    QString currencyCode_;
    QString currencyFormat_;
    std::shared_ptr<Sale> refundSale_;
    std::optional<QString> oldRefund_;
    AmountEdit edit_;
    QPointer<QLabel> refundAmountLabel_, totalAmountLabel_, totalAmount_;
    QPointer<TextField> refundAmount_;
    QPointer<QVBoxLayout> column_;
    QPointer<QVBoxLayout> amounts_;
    QPointer<QWidget> numericKeyboard_;
};
