#include "shop/ShopAddressForm.h"

#include "model/States.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyboardNotifications.h"

#include <QCoreApplication>
#include <QLayout>
#include <QScrollBar>
#include <utility>

ShopAddressForm::ShopAddressForm(QObject* parent)
    : ShopScreen(parent) {}

void ShopAddressForm::addAddressRows(ShopForm::Builder& form,
                                     TextField::KeyboardType numberKeyboard) {
    form.required("streetName", "Calle");
    form.required("streetNumber", "Número", numberKeyboard);
    form.required("zipCode", "Código postal");
    form.optional("floor", "Piso / Depto (opcional)");
    QPushButton* stateButton = nullptr;
    PickerView* statePicker = nullptr;
    form.addProvinceChooser(&stateButton, &statePicker);
    stateButton_ = stateButton;
    statePicker_ = statePicker;
    form.required("city", "Ciudad");
    cityView_ = form.row("city");
    scrollView_ = form.scrollArea();
    connect(stateButton_, &QPushButton::clicked, this, [this] { selectState(); });
}

void ShopAddressForm::loadProvinces() {
    States::instance().pickCountry(QStringLiteral("AR"));
    statePicker_->setDataSource(this);
    statePicker_->setDelegate(this);
    statePicker_->reloadAllComponents();
}

int ShopAddressForm::defaultStateRow() {
    return States::instance().defaultSelected() + 1;
}

QStringList ShopAddressForm::provinces() {
    return States::instance().statesList().value_or(QStringList());
}

TextField* ShopAddressForm::field(const QString& name) const {
    return const_cast<ShopAddressForm*>(this)->outlet<TextField>(name);
}

QString ShopAddressForm::titleForStateIndex(int index) const {
    return index <= 0 ? QStringLiteral("Seleccionar provincia") : provinces().value(index - 1);
}

int ShopAddressForm::pickerViewNumberOfRowsInComponent(PickerView*, int) {
    return int(provinces().size()) + 1;
}

QString ShopAddressForm::pickerViewTitleForRow(PickerView*, int row, int) {
    return titleForStateIndex(row);
}

void ShopAddressForm::pickerViewDidSelectRow(PickerView*, int row, int) {
    chooseState(row);
}

void ShopAddressForm::chooseState(int row) {
    selectedState_ = row;
    stateButton_->setText(titleForStateIndex(row));
    if (row == 0 || row == defaultStateRow()) {
        cityView_->setVisible(false);
        field(QStringLiteral("city"))->setText(QString(""));
    } else {
        cityView_->setVisible(true);
    }
    checkRequirements(nullptr, QString());
}

void ShopAddressForm::selectState() {
    if (!statePicker_->isHidden()) {
        closeStatePicker();
        return;
    }
    statePicker_->setVisible(true);
    // Over the keyboard the picker has no room yet: the keyboard's going makes it.
    if (keyboardIsUp())
        FirstResponder::endEditing(view());
    else
        setStateSpacing(kStateRoom, kPickerMs);
}

void ShopAddressForm::closeStatePicker() {
    statePicker_->setVisible(false);
    setStateSpacing(0, 0);
}

bool ShopAddressForm::keyboardIsUp() {
    auto* field = qobject_cast<TextField*>(FirstResponder::current());
    return field && isViewLoaded() && view()->isAncestorOf(field);
}

void ShopAddressForm::observeKeyboard() {
    stopObservingKeyboard();
    KeyboardNotifications& keyboard = KeyboardNotifications::instance();
    keyboardObservers_ << connect(&keyboard, &KeyboardNotifications::keyboardDidShow, this,
                                  [this](const QRect&, const QRect&, int) { keyboardDidAppear(); });
    keyboardObservers_ << connect(
        &keyboard, &KeyboardNotifications::keyboardWillHide, this,
        [this](const QRect&, const QRect&, int durationMs) { keyboardWillDisappear(durationMs); });
}

void ShopAddressForm::stopObservingKeyboard() {
    for (const QMetaObject::Connection& observer : std::as_const(keyboardObservers_))
        disconnect(observer);
    keyboardObservers_.clear();
}

void ShopAddressForm::keyboardDidAppear() {
    closeStatePicker();
}

void ShopAddressForm::keyboardWillDisappear(int durationMs) {
    if (!statePicker_->isHidden() && stateSpacing_ == 0)
        setStateSpacing(kStateRoom, durationMs);
}

void ShopAddressForm::setStateSpacing(int spacing, int durationMs) {
    Clock& clock = Clock::current();
    if (roomSlide_)
        clock.cancel(std::exchange(roomSlide_, 0));
    const int from = statePicker_->minimumHeight();
    stateSpacing_ = spacing;
    if (spacing == 0 || durationMs <= 0 || from == spacing) {
        statePicker_->setFixedHeight(spacing);
        if (spacing > 0)
            scrollToBottom();
        return;
    }
    QPointer<ShopAddressForm> self(this);
    roomSlide_ = clock.animate(
        durationMs, statePicker_,
        [self, from, spacing](double progress) {
            if (!self)
                return;
            self->statePicker_->setFixedHeight(from + qRound((spacing - from) * progress));
            self->scrollToBottom();
        },
        [self](bool finished) {
            if (self && finished)
                self->roomSlide_ = 0;
        });
}

void ShopAddressForm::scrollToBottom() {
    if (!scrollView_)
        return;
    // The form's rows and the scroll range follow the picker's room now, not on a later turn.
    if (QLayout* screen = view()->layout())
        screen->activate();
    if (QWidget* body = scrollView_->widget(); body && body->layout())
        body->layout()->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scrollView_, &request);
    QScrollBar* bar = scrollView_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

bool ShopAddressForm::requiredFilled(TextField* changing, const QString& newText) const {
    if (selectedState_ == 0)
        return false;
    const int defaultRow = defaultStateRow();
    for (const auto& required : requiredFields_) {
        if (!required)
            continue;
        if (required->objectName() == QLatin1String("city") && selectedState_ == defaultRow)
            continue;
        if ((required == changing ? newText : required->text()).isEmpty())
            return false;
    }
    return true;
}
