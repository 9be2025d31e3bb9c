#pragma once

#include "onboarding/SignupFormController.h"
#include "platform/ui/PickerView.h"
#include "ui_kit/DateWheelView.h"

class QLabel;

// Signup, second step: personal data and address; all nine fields must be filled. The birth date
// is turned on day, month and year wheels and the province on its wheel: each shows in the
// keyboard's place, under the toolbar, while its field is edited.
class SingupStep2Controller : public SignupFormController,
                              public PickerViewDataSource,
                              public PickerViewDelegate {
    Q_OBJECT
public:
    explicit SingupStep2Controller(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void nextStep() override;
    void datePickerValueChange();
    PickerView* statePicker() const { return statePicker_; }
    DateWheelView* datePicker() const { return datePicker_; }

    void textFieldDidBeginEditing(TextField* field) override;
    void textFieldDidEndEditing(TextField* field) override;

    int numberOfComponentsInPickerView(PickerView* picker) override;
    int pickerViewNumberOfRowsInComponent(PickerView* picker, int component) override;
    QString pickerViewTitleForRow(PickerView* picker, int row, int component) override;
    void pickerViewDidSelectRow(PickerView* picker, int row, int component) override;

protected:
    QWidget* loadView() override;
    int offsetForField(TextField* field) const override;
    bool submitsOnReturn(TextField* field) const override;

private:
    QStringList provinces() const;
    // Shows the field's wheels in the keyboard's place with the toolbar above them; none, the
    // toolbar alone at the bottom.
    void showInputView(TextField* field);

    TextField* firstName_ = nullptr;
    TextField* lastName_ = nullptr;
    TextField* phone_ = nullptr;
    TextField* birthdate_ = nullptr;
    TextField* occupation_ = nullptr;
    TextField* address_ = nullptr;
    TextField* city_ = nullptr;
    TextField* state_ = nullptr;
    TextField* zipCode_ = nullptr;
    DateWheelView* datePicker_ = nullptr;
    PickerView* statePicker_ = nullptr;
    QLabel* headerText_ = nullptr;
    QLabel* personalDataLabel_ = nullptr;
    QLabel* addressLabel_ = nullptr;
    QLabel* acceptTermsLabel_ = nullptr;
};
