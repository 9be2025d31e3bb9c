#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "ui_kit/CustomActivityView/CustomActivitySpinnerView.h"
#include "ui_kit/DateWheelView.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class PhoneTextField;

// The widgets of the receipt form and what they hold. The form scrolls: a header, the buyer
// list's button, the picture beside the name and the e-mail, the "more data" button and the
// more-data fields (hidden until it is tapped), and at its end the cancel button. Under it the
// input area shows, while a field is edited, the keyboard bar (previous, next, done) and the
// field's picker: country, province or birth date. The outlets carry their property names as
// objectName.
struct ReceiptFormView {
    // Builds the form in the screen's root.
    void build(QWidget* root);
    // Captions, placeholders, icons and the picture button's icon.
    void setTexts();
    // The keyboard bar's buttons (done is added here), and the bar and input view of each
    // field; the pickers load their rows.
    void prepareInputs();
    // The picture button shows the "add a picture" icon.
    void showAddPictureIcon();
    // Every field, in the form's order: e-mail, name, last name, document, birth date, address,
    // city, province, zip code, country, phone.
    QList<TextField*> fields() const;
    // The field being edited, or none.
    TextField* editedField() const;
    // The e-mail, spaces collapsed, when it is one valid address; none otherwise.
    std::optional<QString> validEmail() const;
    // The birth date as the back end takes it ("yyyy-MM-dd"), empty when none is set.
    QString birthdateForSending() const;

    // The country and province pickers show their lists' entries over and over. A province is
    // typed by hand where the country has no list of them. A country or province is chosen by
    // the buyer's record ("countryId", "province") when it has one, else by the user's country
    // and the list's default province.
    int pickerRows(PickerView* picker) const;
    QString pickerTitle(PickerView* picker, int row) const;
    // A row turned by hand: a country (a province typed by hand then starts empty) or a
    // province.
    void pickerSelected(PickerView* picker, int row, const std::optional<QVariantMap>& buyer);
    // The index of the chosen country in the country list, -1 while the list is empty.
    int selectedCountryIndex() const;
    void selectDefaultCountry(const std::optional<QVariantMap>& buyer);
    void selectCountryEntry(int index, bool byHand, const std::optional<QVariantMap>& buyer);
    void selectDefaultProvince(const std::optional<QVariantMap>& buyer);

    // The picture's place in its box, the frame's too.
    static QRect pictureFrame() { return QRect(0, 0, 78, 78); }

    // A text of the buyer's record; empty without a record or for a missing or null value.
    static QString recordText(const std::optional<QVariantMap>& record, const char* key);

    QPointer<QScrollArea> scrollView;
    QPointer<QWidget> scrollViewport;
    QPointer<QWidget> itemsView;
    QPointer<QLabel> headerLabel;
    QPointer<QPushButton> selectBuyerButton;
    QPointer<QWidget> fieldsView;
    QPointer<QWidget> moreFieldsView;
    QPointer<QWidget> hideMoreInfoView;
    QPointer<QPushButton> hideMoreInfoButton;
    QPointer<QPushButton> cancelButton;
    // The round picture, its frame over it (hidden while the picture loads), the picture
    // button on top, and the spinner handed to the picture's download (stopped and hidden).
    QPointer<ImageView> userPicture;
    QPointer<QLabel> userPictureFrame;
    QPointer<CustomActivitySpinnerView> loading;
    QPointer<QPushButton> userPictureButton;
    QPointer<ImageView> userIcon;
    QPointer<ImageView> emailIcon;
    QPointer<TextField> emailAddress, firstName, lastName, personalId, birthdate, address, city,
        state, zipCode, country;
    QPointer<PhoneTextField> phone;
    QPointer<PickerView> countryPicker;
    QPointer<PickerView> statePicker;
    QPointer<DateWheelView> datePicker;
    QPointer<QWidget> inputArea;
    QPointer<QWidget> numberToolbar;
    QPointer<QPushButton> previousButton, nextButton, numberToolbarDone;
};
