/*
 * Collects the buyer's address, pre-filled from buyerDic_, checks it, writes it into the sale's
 * custom data and sends the sale for registration. An approved answer presents the signature
 * screen. The province field is edited through a picker wheel fed by the States list, and its rows
 * repeat that list so the wheel seems endless. The keyboard gap starts and stops with the screen's
 * appearance. Failures and rejections end in alerts, except code 723, which offers a forced
 * transaction.
 */
#include "payment/card_reading/BuyerAddressController.h"

#include "model/Client.h"
#include "model/Sale.h"
#include "model/States.h"
#include "payment/card_reading/KeyboardGap.h"
#include "payment/card_reading/ScreenRequest.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "session/User.h"
#include "texts/Language.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Choosing this province value locks the city field and fills it with the same text.
const QString kCaba = QStringLiteral("CABA");

} // namespace

BuyerAddressController::BuyerAddressController(QObject* parent)
    : CardholderStep(parent) {
    setStoryboardInfo(QStringLiteral("Payment"), QStringLiteral("BuyerAddressController"));
}

BuyerAddressController::~BuyerAddressController() = default;

QWidget* BuyerAddressController::loadView() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("BuyerAddressControllerView"));
    View::setBackgroundColor(root, Qt::white);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(20, 16, 20, 0);
    column->setSpacing(12);
    makeKeyboardGap(column, 16);
    // Each field has this controller as its delegate, so textFieldShouldChangeCharactersInRange
    // filters input for every one of them.
    auto field = [&](const char* name, const QString& placeholder) {
        auto* f = new TextField(root);
        f->setObjectName(QString::fromLatin1(name));
        f->setPlaceholderText(placeholder);
        f->setMinimumHeight(36);
        f->setDelegate(this);
        column->addWidget(f);
        return f;
    };
    streetTextField_ = field("streetTextField", QStringLiteral("Calle y altura"));
    floorTextField_ = field("floorTextField", QStringLiteral("Piso / Depto."));
    zipCodeTextField_ = field("zipCodeTextField", QStringLiteral("Código postal"));
    // The number pad only eases entry; digits-only is enforced when characters change.
    zipCodeTextField_->setKeyboardType(TextField::KeyboardType::NumberPad);
    cityTextField_ = field("cityTextField", QStringLiteral("Localidad"));
    provinceTextField_ = field("provinceTextField", QStringLiteral("Provincia"));
    statePicker_ = new PickerView(root);
    statePicker_->setObjectName(QStringLiteral("statePicker"));
    statePicker_->setDataSource(this);
    statePicker_->setDelegate(this);
    column->addWidget(statePicker_);
    column->addStretch(1);
    return root;
}

void BuyerAddressController::viewDidLoad() {
    ViewController::viewDidLoad();
    tooltip_ = new PopoverTip(view());
    tooltip_->setObjectName(QStringLiteral("tooltip"));
    tooltip_->hide();
    // A field is filled only when its key is present, so a missing key leaves the placeholder
    // showing.
    auto prefill = [this](const char* key, TextField* field) {
        if (SafeDictionary::hasKey(buyerDic_, QString::fromLatin1(key)))
            field->setText(Values::toText(buyerDic_.value(QString::fromLatin1(key))));
    };
    prefill("address", streetTextField_);
    prefill("addressLine2", floorTextField_);
    prefill("zipCode", zipCodeTextField_);
    prefill("province", provinceTextField_);
    prefill("city", cityTextField_);
    // The country is set on the shared States before the wheel reads its list when the screen
    // appears.
    States::instance().pickCountry(countryCode_);
    // The province field is edited through the wheel rather than a keyboard.
    provinceTextField_->setInputView(statePicker_);
    BarButtonItem next;
    next.title = Language::textForFile(QStringLiteral("GlobalTexts"), QStringLiteral("continue"));
    next.objectName = QStringLiteral("continueButton");
    // The button action holds a guarded pointer, so a tap after the controller is gone does
    // nothing.
    next.action = [self = QPointer<BuyerAddressController>(this)] {
        if (self)
            self->continueTapped();
    };
    navigationItem()->setRightBarButtonItem(next);
}

void BuyerAddressController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    keyboardGap()->start();
}

void BuyerAddressController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // This runs on every appearance, so coming back to the screen re-selects the buyer's or the
    // default province over an earlier pick.
    selectDefaultRowInPicker(statePicker_);
}

void BuyerAddressController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    FirstResponder::endEditing(view());
    keyboardGap()->stop();
}

int BuyerAddressController::bottomGap() const {
    return keyboardGap()->gap();
}

// ---------------------------------------------------------------- provinces

QStringList BuyerAddressController::provinces() const {
    return States::instance().statesList().value_or(QStringList());
}

int BuyerAddressController::pickerViewNumberOfRowsInComponent(PickerView* picker, int component) {
    (void)picker;
    (void)component;
    // The province list is repeated 100 times. For example, 24 provinces give 2400 rows, and an
    // empty list gives 0.
    return int(provinces().size()) * 100;
}

QString BuyerAddressController::pickerViewTitleForRow(PickerView* picker, int row, int component) {
    (void)picker;
    (void)component;
    const QStringList list = provinces();
    // Modulo maps any repeated row back to its province: with 24 provinces, row 1234 shows
    // province 1234 % 24 = 10. The empty check keeps the modulo from dividing by zero.
    return list.isEmpty() ? QString() : list.at(row % list.size());
}

void BuyerAddressController::pickerViewDidSelectRow(PickerView* picker, int row, int component) {
    (void)picker;
    (void)component;
    const QStringList list = provinces();
    if (list.isEmpty())
        return;
    showProvince(list.at(row % list.size()), true);
}

void BuyerAddressController::showProvince(const QString& province, bool clearCaba) {
    provinceTextField_->setText(province);
    if (province == kCaba) {
        cityTextField_->setEnabled(false);
        cityTextField_->setText(kCaba);
        return;
    }
    cityTextField_->setEnabled(true);
    // Leaving this province clears the city it had filled only when the user picked on the wheel
    // (clearCaba true). The default selection keeps whatever city was pre-filled.
    if (clearCaba && cityTextField_->text() == kCaba)
        cityTextField_->setText(QString());
}

void BuyerAddressController::selectDefaultRowInPicker(PickerView* picker) {
    if (!picker)
        return;
    const QStringList list = provinces();
    if (list.isEmpty()) {
        // The wheel has no rows: no row is selected and the province field shows none, a
        // pre-filled province included; the city keeps its text and is free.
        picker->reloadAllComponents();
        showProvince(QString(), false);
        return;
    }
    const QString wanted = Values::toText(buyerDic_.value(QStringLiteral("province")));
    int index = States::instance().defaultSelected();
    // A pre-filled province missing from the list gives indexOf −1, which is raised to 0, the
    // first province. With no pre-filled province, States' default is used.
    if (!wanted.isEmpty())
        index = std::max(0, int(list.indexOf(wanted)));
    // Clamping keeps a default index outside the list from reading past it.
    index = std::clamp(index, 0, int(list.size()) - 1);
    picker->reloadAllComponents();
    // The wheel starts in block 50 of its 100 copies. With 24 provinces and index 3 it lands on
    // row 1203, so it can be scrolled far either way.
    picker->selectRow(int(list.size()) * 50 + index, 0, true);
    showProvince(list.at(index), false);
}

// ---------------------------------------------------------------- input and continue

bool BuyerAddressController::textFieldShouldChangeCharactersInRange(TextField* field, int start,
                                                                    int length,
                                                                    const QString& replacement) {
    // Any keystroke hides the hint shown by a failed continue.
    if (tooltip_)
        tooltip_->hideTip();
    // The check is made on the text as it would be after the edit, built on a copy, so a rejected
    // edit leaves the field untouched.
    const QString result = field->text().replace(start, length, replacement);
    if (field == streetTextField_ || field == floorTextField_ || field == cityTextField_)
        return result.size() <= kTextLimit;
    if (field == zipCodeTextField_) {
        // An edit that would leave any non-digit, such as a pasted one, is refused whole; the
        // length cap is checked after that.
        for (QChar c : result)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return result.size() <= kZipCodeLength;
    }
    // The province field and any other field accept every edit.
    return true;
}

void BuyerAddressController::hint(TextField* field, const QString& message, int offset,
                                  bool above) {
    tooltip_->showText(message, field->geometry(), field->parentWidget(), 200, above, offset);
    field->becomeFirstResponder();
}

QString BuyerAddressController::shownHint() const {
    return tooltip_ && tooltip_->isVisible() ? tooltip_->text() : QString();
}

void BuyerAddressController::continueTapped() {
    // Checks run in order, and the first failure shows its hint, focuses that field and stops
    // there.
    if (streetTextField_->text().size() < 3) {
        hint(streetTextField_,
             QStringLiteral("Ingresá una dirección completa, incluyendo calle y altura. (Ej: Av. "
                            "Libertad 1200)"),
             0, false);
        return;
    }
    // Since typing is capped at kZipCodeLength, a zip code passes only at exactly that length.
    if (zipCodeTextField_->text().size() < kZipCodeLength) {
        hint(zipCodeTextField_, QStringLiteral("Ingresá un código postal válido"), 0, false);
        return;
    }
    if (cityTextField_->text().size() < 3) {
        hint(cityTextField_, QStringLiteral("Ingresá una localidad válida"), -10, true);
        return;
    }
    // Without a sale, valid input is simply not sent.
    if (!sale_)
        return;
    sale_->setCustomDataValue(QStringLiteral("address"), streetTextField_->text());
    // The floor field is stored under the department key.
    sale_->setCustomDataValue(QStringLiteral("department"), floorTextField_->text());
    sale_->setCustomDataValue(QStringLiteral("zipCode"), zipCodeTextField_->text());
    sale_->setCustomDataValue(QStringLiteral("city"), cityTextField_->text());
    sale_->setCustomDataValue(QStringLiteral("province"), provinceTextField_->text());
    // The disabled button and the loading overlay prevent a second send; both answer methods below
    // enable the button and hide the overlay again.
    setRightButtonEnabled(false);
    displayLoadingIndicatorWithText(
        Language::textForFile(QStringLiteral("Device"), QStringLiteral("processingPayment")));
    const User& user = User::instance();
    ScreenRequest::sendOperation(this, this, ScreenRequest::Operation::Registration, sale_,
                                 user.userId(), user.token());
}

// ---------------------------------------------------------------- answers

bool BuyerAddressController::apiDidFinishDownloadingWithDictionary(
    int code, const std::optional<QVariantMap>& dictionary) {
    setRightButtonEnabled(true);
    hideLoadingIndicator();
    // A missing dictionary is treated as empty. It then has no response key and goes down the
    // failure path.
    const QVariantMap reply = dictionary.value_or(QVariantMap());
    if (isApproved(reply) && sale_) {
        applyApprovedReply(reply);
        auto* signature = SignatureViewController::instanceWithSale(
            sale_, Client::instanceWithDictionary(buyerDic_));
        // The reply is stored on the sale before the signature screen is presented.
        sale_->setJson(reply);
        presentViewController(signature, true);
        return true;
    }
    if (!reply.contains(QStringLiteral("response"))) {
        // A reply that is neither approved nor carries a response is handled as a connection
        // failure.
        apiDidFailWithError(TarvelloError(), code);
        return true;
    }
    const QVariantMap response = reply.value(QStringLiteral("response")).toMap();
    const QString message = Values::toText(response.value(QStringLiteral("message")));
    if (response.value(QStringLiteral("code")).toInt() == 723) {
        // Code 723 leads to the forced-transaction offer instead of an alert.
        offerForcedTransaction(message);
        return true;
    }
    // After a rejection the back button shows again, so the merchant can go back and change the
    // sale.
    navigationItem()->setHidesBackButton(false);
    auto* alert = new SystemAlert(QString(), message);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
    presentViewController(alert, true);
    return true;
}

void BuyerAddressController::apiDidFailWithError(const TarvelloError& error, int code) {
    (void)error;
    (void)code;
    setRightButtonEnabled(true);
    hideLoadingIndicator();
    if (NavigationController* navigation = navigationController()) {
        const auto stack = navigation->viewControllers();
        // A failure reveals the back button of the screen below this one. For example, with a
        // stack of A, B and this screen, it is B's button.
        if (stack.size() >= 2)
            stack.at(stack.size() - 2)->navigationItem()->setHidesBackButton(false);
    }
    auto* alert = new SystemAlert(QString(), Language::textForFile(QStringLiteral("GlobalTexts"),
                                                                   QStringLiteral("connError")));
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
    presentViewController(alert, true);
}

void BuyerAddressController::prepareForSegue(StoryboardSegue& segue, QObject* sender) {
    (void)sender;
    // Only the goSignSegue with a destination is prepared; any other segue is left untouched.
    if (segue.identifier() != QLatin1String("goSignSegue") || !segue.destinationViewController())
        return;
    ViewController* destination = segue.destinationViewController();
    destination->setProperty("buyerDic", buyerDic_);
    if (auto* receiver = dynamic_cast<SaleReceiver*>(destination); receiver && sale_)
        receiver->setSale(Sale::initWithSale(*sale_));
}
