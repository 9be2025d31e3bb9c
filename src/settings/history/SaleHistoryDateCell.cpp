/*
 * A table cell with a title, the chosen date as text, and an inline calendar below that shows only
 * while the cell is opened. The controller sets the date and its upper bound. A day picked on the
 * calendar keeps the time of day already held and is clamped to the bound. It is then shown and
 * reported to the delegate as a from or to date, according to isFrom_. Programmatic changes block
 * the calendar's signals, so they are never reported back.
 */
#include "settings/history/SaleHistoryDateCell.h"

#include "platform/ui/View.h"
#include "settings/history/SaleHistoryFilterController.h"
#include "texts/Language.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QTimeZone>
#include <QVBoxLayout>

SaleHistoryDateCell::SaleHistoryDateCell(QWidget* parent)
    : TableViewCell(parent) {
    setObjectName(QString::fromLatin1(kReuseIdentifier));
    setSelectionStyle(SelectionStyle::None);
    View::setBackgroundColor(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    header->setFixedHeight(kClosedHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    titleLabel_ = new QLabel(header);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    dateLabel_ = new QLabel(header);
    dateLabel_->setObjectName(QStringLiteral("dateLabel"));
    dateLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(titleLabel_);
    row->addWidget(dateLabel_, 1);
    column->addWidget(header);
    datePicker_ = new QCalendarWidget(this);
    datePicker_->setObjectName(QStringLiteral("datePicker"));
    datePicker_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Month and day names in the language of the texts.
    datePicker_->setLocale(QLocale(Language::applicationLanguage()));
    // The header and calendar stack with no spacing or vertical margins, so an opened cell is
    // exactly kOpenedHeight tall; the cell's own height is set by whoever opens it.
    datePicker_->setFixedHeight(kOpenedHeight - kClosedHeight);
    datePicker_->setHidden(true);
    column->addWidget(datePicker_);
    column->addStretch(1);
    connect(datePicker_, &QCalendarWidget::selectionChanged, this, [this] { dateChanged(); });
}

void SaleHistoryDateCell::setOpened(bool opened) {
    opened_ = opened;
    datePicker_->setHidden(!opened_);
}

void SaleHistoryDateCell::setMaximumDate(const QDateTime& maximum) {
    maximum_ = maximum;
    // Lowering the maximum can move the selection, which would otherwise run dateChanged and
    // report a date nobody picked.
    const QSignalBlocker quiet(datePicker_);
    datePicker_->setMaximumDate(maximum.date());
}

void SaleHistoryDateCell::setDate(const QDateTime& date) {
    date_ = date;
    dateLabel_->setText(prettyDate(date));
    const QSignalBlocker quiet(datePicker_);
    datePicker_->setSelectedDate(date.date());
}

void SaleHistoryDateCell::dateChanged() {
    const QDate day = datePicker_->selectedDate();
    // E.g. holding day 10 at 00:00 and picking day 3 gives day 3 at 00:00; a time that does not
    // exist on the picked day makes the moment invalid and falls back to that day's start.
    QDateTime picked(day, date_.isValid() ? date_.time() : QTime(0, 0), date_.timeZone());
    if (!picked.isValid())
        picked = day.startOfDay(date_.timeZone());
    if (maximum_.isValid() && picked > maximum_)
        picked = maximum_;
    date_ = picked;
    dateLabel_->setText(prettyDate(picked));
    if (!delegate_)
        return;
    if (isFrom_)
        delegate_->changedFromDate(picked);
    else
        delegate_->changedToDate(picked);
}

void SaleHistoryDateCell::toogleOpenClose() {
    setOpened(!opened_);
}

void SaleHistoryDateCell::close() {
    if (opened_)
        toogleOpenClose();
}

QString SaleHistoryDateCell::prettyDate(const QDateTime& date) {
    if (!date.isValid())
        return QString();
    const QLocale c = QLocale::c();
    // The month number is read through the C locale so it parses as plain digits; a number outside
    // the month list, or no list at all, leaves the name empty, giving e.g. "05 , 2024".
    const int month = c.toString(date, QStringLiteral("MM")).toInt();
    const QStringList months =
        Language::listForFile(QStringLiteral("GlobalTexts"), QStringLiteral("monthsArray"))
            .value_or(QStringList());
    const QString name = month >= 1 && month <= months.size() ? months.at(month - 1) : QString();
    return c.toString(date, QStringLiteral("dd")) + QLatin1Char(' ') + name.toLower() +
           QStringLiteral(", ") + c.toString(date, QStringLiteral("yyyy"));
}
