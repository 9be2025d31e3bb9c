#include "payment/signature_receipts/ReceiptFormView.h"

#include "model/Buyers.h"
#include "model/States.h"
#include "platform/core/Fonts.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "session/User.h"
#include "ui_kit/AutoLayoutUtilities.h"
#include "ui_kit/PhoneTextField.h"
#include "ui_kit/ScreenRoot.h"
#include "ui_kit/UIKitSupport.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kVirtualRowsPerEntry = 100;
// The height of a phone's picker, which takes the keyboard's place.
constexpr int kWheelHeight = 216;
} // namespace

QString ReceiptFormView::recordText(const std::optional<QVariantMap>& record, const char* key) {
    if (!record)
        return {};
    const QVariant value = record->value(QLatin1String(key));
    return value.isNull() ? QString() : value.toString();
}

void ReceiptFormView::build(QWidget* root) {
    QVBoxLayout* rootColumn = ScreenRoot::whiteColumn(root);
    scrollView = new QScrollArea(root);
    scrollView->setObjectName(QStringLiteral("scrollView"));
    scrollView->setWidgetResizable(true);
    scrollView->setFrameShape(QFrame::NoFrame);
    // A tap on the form's background reaches it with the field still being edited.
    scrollView->setFocusPolicy(Qt::NoFocus);
    rootColumn->addWidget(scrollView, 1);
    itemsView = new QWidget();
    itemsView->setObjectName(QStringLiteral("itemsView"));
    scrollView->setWidget(itemsView);
    auto* column = new QVBoxLayout(itemsView);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    headerLabel = new QLabel(itemsView);
    headerLabel->setObjectName(QStringLiteral("headerLabel"));
    headerLabel->setAlignment(Qt::AlignCenter);
    headerLabel->setWordWrap(true);
    headerLabel->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 15));
    headerLabel->setStyleSheet(QStringLiteral("color: #444;"));
    column->addWidget(headerLabel);
    selectBuyerButton = new QPushButton(itemsView);
    selectBuyerButton->setObjectName(QStringLiteral("selectBuyerButton"));
    selectBuyerButton->setFlat(true);
    column->addWidget(selectBuyerButton, 0, Qt::AlignHCenter);

    auto makeField = [](QWidget* parent, const char* name) {
        auto* field = new TextField(parent);
        field->setObjectName(QLatin1String(name));
        field->setMinimumHeight(36);
        field->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 16));
        field->setStyleSheet(
            QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid #d8d8d8; }"));
        return field;
    };

    fieldsView = new QWidget(itemsView);
    fieldsView->setObjectName(QStringLiteral("fieldsView"));
    auto* fieldsRow = new QHBoxLayout(fieldsView);
    fieldsRow->setContentsMargins(0, 0, 0, 0);
    auto* pictureBox = new QWidget(fieldsView);
    pictureBox->setFixedSize(pictureFrame().size());
    userPicture = new ImageView(pictureBox);
    userPicture->setObjectName(QStringLiteral("userPicture"));
    userPicture->setGeometry(pictureFrame());
    userPicture->setContentMode(ImageView::ContentMode::ScaleAspectFill);
    View::setCornerRadius(userPicture, 39);
    userPictureFrame = new QLabel(pictureBox);
    userPictureFrame->setObjectName(QStringLiteral("userPictureFrame"));
    userPictureFrame->setGeometry(pictureFrame());
    userPictureFrame->setScaledContents(true);
    loading = new CustomActivitySpinnerView(QColor(150, 150, 150), 20, pictureBox);
    loading->setObjectName(QStringLiteral("loading"));
    loading->move(pictureFrame().center() - loading->rect().center());
    loading->hide();
    userPictureButton = new QPushButton(pictureBox);
    userPictureButton->setObjectName(QStringLiteral("userPictureButton"));
    userPictureButton->setGeometry(pictureFrame());
    userPictureButton->setIconSize(pictureFrame().size());
    userPictureButton->setFlat(true);
    fieldsRow->addWidget(pictureBox, 0, Qt::AlignTop);
    auto* nameColumn = new QVBoxLayout();
    auto iconRow = [&](ImageView*& icon, const char* iconName, TextField* field) {
        auto* row = new QHBoxLayout();
        icon = new ImageView(fieldsView);
        icon->setObjectName(QLatin1String(iconName));
        icon->setFixedSize(20, 20);
        row->addWidget(icon);
        row->addWidget(field, 1);
        nameColumn->addLayout(row);
    };
    firstName = makeField(fieldsView, "firstName");
    emailAddress = makeField(fieldsView, "emailAddress");
    ImageView* icon = nullptr;
    iconRow(icon, "userIcon", firstName);
    userIcon = icon;
    iconRow(icon, "emailIconImageView", emailAddress);
    emailIcon = icon;
    fieldsRow->addLayout(nameColumn, 1);
    column->addWidget(fieldsView);

    hideMoreInfoView = new QWidget(itemsView);
    hideMoreInfoView->setObjectName(QStringLiteral("hideMoreInfoView"));
    auto* moreRow = new QHBoxLayout(hideMoreInfoView);
    hideMoreInfoButton = new QPushButton(hideMoreInfoView);
    hideMoreInfoButton->setObjectName(QStringLiteral("hideMoreInfoButton"));
    hideMoreInfoButton->setFlat(true);
    // The arrow after the caption.
    hideMoreInfoButton->setLayoutDirection(Qt::RightToLeft);
    hideMoreInfoButton->setIconSize(QSize(16, 16));
    moreRow->addWidget(hideMoreInfoButton);
    column->addWidget(hideMoreInfoView);

    moreFieldsView = new QWidget(itemsView);
    moreFieldsView->setObjectName(QStringLiteral("moreFieldsView"));
    auto* moreColumn = new QVBoxLayout(moreFieldsView);
    moreColumn->setContentsMargins(0, 0, 0, 0);
    lastName = makeField(moreFieldsView, "lastName");
    lastName->setVisible(false);
    personalId = makeField(moreFieldsView, "personalId");
    birthdate = makeField(moreFieldsView, "birthdate");
    address = makeField(moreFieldsView, "address");
    city = makeField(moreFieldsView, "city");
    state = makeField(moreFieldsView, "state");
    zipCode = makeField(moreFieldsView, "zipCode");
    country = makeField(moreFieldsView, "country");
    phone = new PhoneTextField(moreFieldsView);
    phone->setObjectName(QStringLiteral("phone"));
    phone->setMinimumHeight(36);
    phone->setFont(firstName->font());
    phone->setStyleSheet(firstName->styleSheet());
    for (QWidget* w :
         {static_cast<QWidget*>(lastName), static_cast<QWidget*>(personalId),
          static_cast<QWidget*>(birthdate), static_cast<QWidget*>(address),
          static_cast<QWidget*>(city), static_cast<QWidget*>(state), static_cast<QWidget*>(zipCode),
          static_cast<QWidget*>(country), static_cast<QWidget*>(phone)})
        moreColumn->addWidget(w);
    moreFieldsView->setVisible(false);
    column->addWidget(moreFieldsView);
    column->addStretch(1);
    cancelButton = new QPushButton(itemsView);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setFlat(true);
    column->addWidget(cancelButton, 0, Qt::AlignHCenter);

    // Input views of the picker fields, shown under the form while their field is edited.
    inputArea = new QWidget(root);
    inputArea->setObjectName(QStringLiteral("inputArea"));
    auto* inputColumn = View::edgeColumn(inputArea);
    // The keyboard bar, above the input view of the field being edited.
    numberToolbar = new QWidget(inputArea);
    numberToolbar->setObjectName(QStringLiteral("numberToolbar"));
    numberToolbar->setFixedHeight(45);
    numberToolbar->setAttribute(Qt::WA_StyledBackground);
    numberToolbar->setStyleSheet(
        QStringLiteral("#numberToolbar { background: #f7f7f7; border-top: 1px solid #d2d2d2; }"));
    auto* tools = new QHBoxLayout(numberToolbar);
    tools->setContentsMargins(8, 0, 8, 0);
    previousButton = new QPushButton(numberToolbar);
    previousButton->setObjectName(QStringLiteral("previousButton"));
    nextButton = new QPushButton(numberToolbar);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    tools->addWidget(previousButton);
    tools->addWidget(nextButton);
    tools->addStretch(1);
    numberToolbar->setVisible(false);
    inputColumn->addWidget(numberToolbar);
    countryPicker = new PickerView(inputArea);
    countryPicker->setObjectName(QStringLiteral("countryPicker"));
    statePicker = new PickerView(inputArea);
    statePicker->setObjectName(QStringLiteral("statePicker"));
    datePicker = new DateWheelView(inputArea);
    datePicker->setObjectName(QStringLiteral("datePicker"));
    for (QWidget* w : {static_cast<QWidget*>(countryPicker), static_cast<QWidget*>(statePicker),
                       static_cast<QWidget*>(datePicker)}) {
        w->setFixedHeight(kWheelHeight);
        w->setVisible(false);
        inputColumn->addWidget(w);
    }
    rootColumn->addWidget(inputArea);
    scrollViewport = scrollView->viewport();
}

void ReceiptFormView::setTexts() {
    hideMoreInfoButton->setText(UIKitSupport::text("SendReceiptList", "moreData"));
    const QColor theme = UIKitSupport::mainColor();
    hideMoreInfoButton->setIcon(
        UIKitSupport::templateIcon(QStringLiteral("chevron_down.png"), theme));
    hideMoreInfoButton->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 15));
    hideMoreInfoButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg(theme.name()));
    selectBuyerButton->setText(UIKitSupport::text("BuyerDetails", "selectBuyer"));
    // Air either side of a frameless button's text, as wide as a tap needs.
    selectBuyerButton->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 15));
    selectBuyerButton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 12px; }")
            .arg(theme.name()));
    cancelButton->setText(UIKitSupport::text("GlobalTexts", "cancel"));
    cancelButton->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 15));
    cancelButton->setStyleSheet(
        QStringLiteral("QPushButton { color: #888; border: none; padding: 6px 12px; }"));
    emailAddress->setPlaceholderText(UIKitSupport::text("SendReceiptData", "email"));
    firstName->setPlaceholderText(UIKitSupport::text("SendReceiptData", "fullName"));
    personalId->setPlaceholderText(UIKitSupport::text("BuyerDetails", "documentLabel"));
    birthdate->setPlaceholderText(UIKitSupport::text("SignupStep2", "birthdate"));
    address->setPlaceholderText(UIKitSupport::text("SignupStep2", "address"));
    city->setPlaceholderText(UIKitSupport::text("SignupStep2", "city"));
    state->setPlaceholderText(UIKitSupport::text("SignupStep2", "state"));
    zipCode->setPlaceholderText(UIKitSupport::text("SignupStep2", "zipCode"));
    country->setPlaceholderText(UIKitSupport::text("BuyerDetails", "country"));
    phone->setPlaceholderText(UIKitSupport::text("SignupStep2", "phone"));
    for (ImageView* icon : {userIcon.data(), emailIcon.data()})
        icon->setTintColor(theme);
    userIcon->setImageNamed(QStringLiteral("user_icon.png"));
    emailIcon->setImageNamed(QStringLiteral("email_icon.png"));
    userPictureFrame->setPixmap(
        QPixmap::fromImage(UIKitSupport::bundleImage(QStringLiteral("userPictureFrame.png"))));
    showAddPictureIcon();
}

void ReceiptFormView::showAddPictureIcon() {
    if (std::shared_ptr<ImageProvider> images = Services::images())
        userPictureButton->setIcon(QIcon(QPixmap::fromImage(
            images->imageNamed(QStringLiteral("avatar_add_midsize.png"), false))));
}

void ReceiptFormView::prepareInputs() {
    previousButton->setText(UIKitSupport::text("GlobalTexts", "previous"));
    nextButton->setText(UIKitSupport::text("GlobalTexts", "next"));
    numberToolbarDone = new QPushButton(UIKitSupport::text("GlobalTexts", "done"), numberToolbar);
    numberToolbarDone->setObjectName(QStringLiteral("numberToolbarDone"));
    numberToolbar->layout()->addWidget(numberToolbarDone);
    const QString item = QStringLiteral("QPushButton { color: %1; border: none; padding: 0 8px; }"
                                        " QPushButton:disabled { color: #c4c4c4; }")
                             .arg(UIKitSupport::mainColor().name());
    for (QPushButton* button :
         {previousButton.data(), nextButton.data(), numberToolbarDone.data()}) {
        button->setFont(Fonts::named(button == numberToolbarDone
                                         ? QStringLiteral("HelveticaNeue-Bold")
                                         : QStringLiteral("HelveticaNeue"),
                                     16));
        button->setStyleSheet(item);
    }

    for (TextField* f :
         {firstName.data(), emailAddress.data(), static_cast<TextField*>(phone.data()),
          address.data(), city.data(), zipCode.data(), state.data(), country.data(),
          birthdate.data(), personalId.data()})
        f->setInputAccessoryView(numberToolbar);
    birthdate->setInputView(datePicker);
    state->setInputView(statePicker);
    country->setInputView(countryPicker);
    // The bar and the input views leave the focus on the field they serve.
    countryPicker->reloadAllComponents();
    statePicker->reloadAllComponents();
    datePicker->reload();
    for (QWidget* w : inputArea->findChildren<QWidget*>())
        w->setFocusPolicy(Qt::NoFocus);
}

QList<TextField*> ReceiptFormView::fields() const {
    return {emailAddress.data(),
            firstName.data(),
            lastName.data(),
            personalId.data(),
            birthdate.data(),
            address.data(),
            city.data(),
            state.data(),
            zipCode.data(),
            country.data(),
            static_cast<TextField*>(phone.data())};
}

TextField* ReceiptFormView::editedField() const {
    for (TextField* f : fields())
        if (f && f->isFirstResponder())
            return f;
    return nullptr;
}

std::optional<QString> ReceiptFormView::validEmail() const {
    QString text = emailAddress->text();
    while (text.contains(QStringLiteral("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    if (!AutoLayoutUtilities::IsValidEmailSilent(text, true))
        return std::nullopt;
    return text;
}

QString ReceiptFormView::birthdateForSending() const {
    const QDate date = QDate::fromString(birthdate->text(), QStringLiteral("dd/MM/yyyy"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

int ReceiptFormView::pickerRows(PickerView* picker) const {
    if (picker == countryPicker)
        return int(Buyers::instance().countriesList().size()) * kVirtualRowsPerEntry;
    const auto& states = States::instance().statesList();
    return states ? int(states->size()) * kVirtualRowsPerEntry : 0;
}

QString ReceiptFormView::pickerTitle(PickerView* picker, int row) const {
    if (picker == countryPicker) {
        const QVariantList countries = Buyers::instance().countriesList();
        return countries.isEmpty()
                   ? QString()
                   : countries[row % countries.size()].toMap().value("countryName").toString();
    }
    const auto& states = States::instance().statesList();
    return states && !states->isEmpty() ? states->at(row % states->size()) : QString();
}

void ReceiptFormView::pickerSelected(PickerView* picker, int row,
                                     const std::optional<QVariantMap>& buyer) {
    if (picker == countryPicker) {
        const qsizetype n = Buyers::instance().countriesList().size();
        if (n > 0)
            selectCountryEntry(int(row % n), true, buyer);
        return;
    }
    const auto& states = States::instance().statesList();
    if (states && !states->isEmpty())
        state->setText(states->at(row % states->size()));
}

int ReceiptFormView::selectedCountryIndex() const {
    const qsizetype n = Buyers::instance().countriesList().size();
    return n > 0 ? int(countryPicker->selectedRowInComponent(0) % n) : -1;
}

void ReceiptFormView::selectDefaultCountry(const std::optional<QVariantMap>& buyer) {
    const QVariantList countries = Buyers::instance().countriesList();
    if (countries.isEmpty())
        return;
    countryPicker->reloadAllComponents();
    int index = -1;
    const QString recordCountry = recordText(buyer, "countryId");
    for (qsizetype i = 0; i < countries.size() && index < 0; ++i) {
        const QVariantMap entry = countries[i].toMap();
        if (!recordCountry.isEmpty()
                ? entry.value("countryId").toInt() == recordCountry.toInt()
                : entry.value("countryCode").toString() == User::instance().countryCode())
            index = int(i);
    }
    selectCountryEntry(index < 0 ? 0 : index, false, buyer);
}

void ReceiptFormView::selectCountryEntry(int index, bool byHand,
                                         const std::optional<QVariantMap>& buyer) {
    const QVariantList countries = Buyers::instance().countriesList();
    const QVariantMap entry = countries.value(index).toMap();
    if (!byHand)
        countryPicker->selectRow(int(countries.size()) * 50 + index, 0, false);
    country->setText(entry.value("countryName").toString());
    const QString code = entry.value("countryCode").toString();
    phone->setRegionCode(code.isEmpty() ? QStringLiteral("MX") : code);
    States::instance().pickCountry(code);
    if (!States::instance().statesList()) {
        state->setInputView(nullptr);
        state->setText(byHand ? QString() : recordText(buyer, "province"));
    } else {
        state->setInputView(statePicker);
        selectDefaultProvince(buyer);
    }
}

void ReceiptFormView::selectDefaultProvince(const std::optional<QVariantMap>& buyer) {
    const auto& states = States::instance().statesList();
    if (!states || states->isEmpty())
        return;
    const QString province = recordText(buyer, "province");
    int index = States::instance().defaultSelected();
    if (!province.isEmpty())
        index = std::max(0, int(states->indexOf(province)));
    statePicker->reloadAllComponents();
    statePicker->selectRow(int(states->size()) * 50 + index, 0, false);
    state->setText(states->value(index));
}
