#include "ui_kit/DateWheelView.h"

#include "platform/ui/View.h"
#include "texts/Language.h"

#include <QBoxLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Days and months repeat this many times, so the wheel turns either way for long.
constexpr int kRounds = 100;
} // namespace

DateWheelView::DateWheelView(QWidget* parent)
    : QWidget(parent)
    , wheels_(new PickerView(this)) {
    wheels_->setObjectName(QStringLiteral("dateWheels"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(wheels_);
    wheels_->setDataSource(this);
    wheels_->setDelegate(this);
    View::setBackgroundColor(this, Qt::white);
}

void DateWheelView::reload() {
    // Named once here, not for every row the wheels draw.
    const QLocale locale(Language::applicationLanguage());
    monthNames_.clear();
    for (int month = 1; month <= 12; ++month)
        monthNames_.append(locale.standaloneMonthName(month, QLocale::LongFormat));
    wheels_->reloadAllComponents();
    // The month takes half the width, so that its longest name shows whole on a small phone.
    if (auto* row = qobject_cast<QBoxLayout*>(wheels_->layout())) {
        for (int c = 0; c < row->count(); ++c) {
            if (QWidget* wheel = row->itemAt(c)->widget())
                wheel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
            row->setStretch(c, c == 1 ? 2 : 1);
        }
    }
    showDate();
}

void DateWheelView::setDate(const QDate& date) {
    if (!date.isValid())
        return;
    const QDate within = std::clamp(date, QDate(kFirstYear, 1, 1), QDate(kLastYear, 12, 31));
    const bool changed = within != date_;
    date_ = within;
    showDate();
    if (changed)
        emit dateChanged(date_);
}

QString DateWheelView::text() const {
    return date_.toString(QStringLiteral("dd/MM/yyyy"));
}

void DateWheelView::showDate() {
    // Days and months from the middle of their rounds.
    wheels_->selectRow(31 * kRounds / 2 + date_.day() - 1, 0, false);
    wheels_->selectRow(12 * kRounds / 2 + date_.month() - 1, 1, false);
    wheels_->selectRow(date_.year() - kFirstYear, 2, false);
}

int DateWheelView::numberOfComponentsInPickerView(PickerView*) {
    return 3;
}

int DateWheelView::pickerViewNumberOfRowsInComponent(PickerView*, int component) {
    switch (component) {
    case 0:
        return 31 * kRounds;
    case 1:
        return 12 * kRounds;
    default:
        return kLastYear - kFirstYear + 1;
    }
}

QString DateWheelView::pickerViewTitleForRow(PickerView*, int row, int component) {
    switch (component) {
    case 0:
        return QString::number(row % 31 + 1);
    case 1:
        return monthNames_.value(row % 12);
    default:
        return QString::number(kFirstYear + row);
    }
}

void DateWheelView::pickerViewDidSelectRow(PickerView*, int row, int component) {
    int day = date_.day();
    int month = date_.month();
    int year = date_.year();
    if (component == 0)
        day = row % 31 + 1;
    else if (component == 1)
        month = row % 12 + 1;
    else
        year = kFirstYear + row;
    day = std::min(day, QDate(year, month, 1).daysInMonth());
    setDate(QDate(year, month, day));
}
