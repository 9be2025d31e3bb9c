#pragma once

#include "platform/core/Clock.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"

#include <QFont>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

class PickPaymentMethodController;
class QVBoxLayout;

// The header of the payment-method screen and the bars that edit it. The header holds rows of
// a caption and a value under a transparent button: discount, total without taxes, taxes, tip
// and total. The bars show under the list while a row is edited: the number bar (percentage /
// amount, "OK") and the tip bar (three fixed tips, "OK"). The discount wheel with its bar slides
// up over the bottom of the screen. Rows and bars call the screen's actions; the outlets carry
// their property names as objectName.
struct PaymentHeaderView {
    // Adds the header with its rows to the screen's column.
    void buildRows(QWidget* root, QVBoxLayout* column, PickPaymentMethodController* screen);
    // Adds the bars, hidden, to the screen's column, and the discount wheel over the screen.
    void buildBars(QWidget* root, QVBoxLayout* column, PickPaymentMethodController* screen);

    // The discount wheel slides up to the bottom of the screen, its chosen row in the middle;
    // closing slides it down and away.
    void openDiscountPicker();
    void closeDiscountPicker();
    // Shows which of percentage (0) and amount (1) the number bar edits.
    void selectSegment(int segment);

    // Shows the header only while a row other than the total shows.
    void stackRows();
    void setCaptions();
    // Fonts and colours; a fixed tax is shown in black and cannot be edited.
    void setStyle(bool fixedTax);
    // Highlights or lets go the row holding the sender (a row button); a sender in neither the
    // discount nor the tax row, or none, stands for the tip row.
    void highlightRow(QObject* sender, bool highlighted);
    // The fixed tips: the settings' tips (fractions or percentages), else thirds of the maximum
    // tip rounded up to a multiple of 5.
    void configureFixedTipButtons(double maxTip);

    // The total's frame in the total row.
    QRect totalFrame() const;
    // Puts the old total back at its place under the total (as wide as the gap it keeps).
    void placeOldTotalAtRest();
    // What a text needs on one line in the named font ("HelveticaNeue-Light") at 17 within the
    // width: it shrinks to fit, by whole pixels down to 12, and is cut past that. Its width and
    // line height (rounded up) and the pixel size it takes.
    struct Fit {
        double width = 0;
        double height = 0;
        int size = 0;
    };
    static Fit fitText(const QString& text, const QString& fontName, double width);

    static constexpr int kTotalWidth = 160;
    static constexpr int kOldTotalWidth = 100;
    // The discount wheel's bar and wheel, and how long it takes to slide in or out.
    static constexpr int kPickerBarHeight = 45;
    static constexpr int kPickerHeight = 216;
    static constexpr int kPickerSlideMs = 500;
    // The number bar's and the tip bar's heights, the fixed tips' height and their share of the
    // bar's width (less its margins).
    static constexpr int kNumberBarHeight = 45;
    static constexpr int kTipBarHeight = 48;
    static constexpr int kFixedTipHeight = 32;
    static constexpr double kFixedTipShare = 0.22;
    static constexpr int kBarMargin = 16;

    // The whole percentage typed into a percent field, 0 to 100: its digits only (no sign); an
    // edit that erased the last digit (a backspace over the "%" sign) takes the digit before the
    // sign along; more than two digits keep the first two, except 100 (and 1000, a digit typed
    // after 100, stays 100).
    static int typedWholePercent(const QString& current, bool erasesLastDigit);
    // "15%" for 0.15, rounded to a whole percent.
    static QString percentText(double fraction);
    // "7.50%" for 0.075.
    static QString taxText(double fraction);
    // The fraction a percent text stands for: "7.50%" is 0.075.
    static double percentValue(const QString& text);

    QPointer<QWidget> view;
    QPointer<QWidget> discountView, taxView, tipView, totalView, totalNoTaxView;
    QPointer<QLabel> discountLabel, taxLabel, tipLabel, totalLabel, totalNoTaxLabel;
    QPointer<QLabel> total, oldTotal, totalNoTax;
    QPointer<TextField> discount, tax, tip;
    QPointer<QPushButton> discountButton, taxButton, tipButton;
    QPointer<QWidget> discountViewBackground, taxViewBackground, tipViewBackground,
        totalViewBackground;
    QPointer<QWidget> discountLine, taxLine, tipLine, totalNoTaxLine;
    QPointer<QWidget> discountPickerView;
    QPointer<PickerView> discountPicker;
    QPointer<QWidget> numberToolbar;
    QPointer<QPushButton> percentageSegment, amountSegment;
    QPointer<QWidget> tipToolBar;
    QList<QPointer<QPushButton>> fixedTipButtons;

private:
    void slidePicker(int toY, bool hideAtEnd);
    Clock::Handle pickerSlide_ = 0;
};
