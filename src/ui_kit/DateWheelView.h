#pragma once

#include "platform/ui/PickerView.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

// A date on three wheels, day, month and year, as a phone's date picker shows it; it takes the
// keyboard's place under the field it serves. The day and month wheels go round; a day past the
// chosen month's end turns back to its last day. The wheels never take the focus, so the field
// stays the one being edited while they turn.
class DateWheelView : public QWidget, public PickerViewDataSource, public PickerViewDelegate {
    Q_OBJECT
public:
    explicit DateWheelView(QWidget* parent = nullptr);

    static constexpr int kFirstYear = 1900;
    static constexpr int kLastYear = 2100;

    // Loads the wheels' rows (once the wheels are on their screen), in the application's
    // language, and turns them to the date.
    void reload();
    QDate date() const { return date_; }
    // Turns the wheels to the date (within the years shown); tells dateChanged when it changes.
    void setDate(const QDate& date);
    // The date as a field shows it: "dd/MM/yyyy".
    QString text() const;
    PickerView* wheels() const { return wheels_; }

    int numberOfComponentsInPickerView(PickerView* picker) override;
    int pickerViewNumberOfRowsInComponent(PickerView* picker, int component) override;
    QString pickerViewTitleForRow(PickerView* picker, int row, int component) override;
    void pickerViewDidSelectRow(PickerView* picker, int row, int component) override;

signals:
    void dateChanged(const QDate& date);

private:
    void showDate();

    PickerView* wheels_ = nullptr;
    // The months' names in the application's language, taken at each reload.
    QStringList monthNames_;
    QDate date_{2000, 1, 1};
};
