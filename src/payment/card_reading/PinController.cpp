/*
 * Collects the cardholder's identity number, and a security code when the flow's card list asks
 * for one, after a card is read for a sale, refund or void, then decides where the flow goes.
 * viewDidLoad reads the first card entry's flags and works out once whether a signature is needed.
 * continue (done) then sends a forced registration, presents the signature or uploads the id and
 * segues on. Back-end answers arrive through apiDidFinishDownloadingWithDictionary. An approved
 * registration is reported through the card attempt and finishSale picks signature, delegate or
 * receipt. Refusals show the message, offer forcing or end the flow. registering_ and
 * forcedRegistration_ tie a continue to its answer.
 */
#include "payment/card_reading/PinController.h"

#include "model/AvailableCreditCards.h"
#include "model/Client.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "payment/FlowSale.h"
#include "payment/SaleEntryScreens.h"
#include "payment/card_reading/KeyboardGap.h"
#include "payment/card_reading/ScreenRequest.h"
#include "payment/signature_receipts/SendReceiptDataController.h"
#include "payment/signature_receipts/SignatureViewController.h"
#include "platform/core/Fonts.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/Values.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyboardNotifications.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "reader/CardAttempt.h"
#include "reader/DSpreadViewController.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "texts/Language.h"
#include "texts/TextFormatter.h"
#include "ui_kit/AutoLayoutUtilities.h"
#include "ui_kit/Markup.h"
#include "ui_kit/NumericKeyboard.h"
#include "ui_kit/iPadNumericKeyboard.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The width the pin boxes' places are measured in.
constexpr int kPinRowWidth = 320;
// The gap between the navigation bar's title and the header; less on a 320-point-wide screen.
constexpr int kTitleGap = 16;
// Used in place of kTitleGap when the screen is exactly 320 wide.
constexpr int kNarrowTitleGap = 8;
// The gap between continue and the bottom (or the keyboard), where cancel lies.
constexpr int kCancelBandHeight = 30;

// A null or invalid value is false. A string is true for "true" or a nonzero integer, so "1" is
// true and "yes" or "TRUE" is false. Other types use QVariant::toBool.
bool pinBool(const QVariant& value) {
    if (value.typeId() == QMetaType::Nullptr || !value.isValid())
        return false;
    if (value.typeId() == QMetaType::QString)
        return value.toString() == QLatin1String("true") || value.toString().toInt() != 0;
    return value.toBool();
}

QString initialCapital(const QString& word) {
    // "YES" becomes "Yes". An empty word stays empty.
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1).toLower();
}

// Integer value of a currency code, as text or number.
int codeValue(const QVariant& code) {
    // " 032" gives 32. Text that is not a number gives 0.
    return code.toString().trimmed().toInt();
}

} // namespace

PinController::PinController(QObject* parent)
    : CardholderStep(parent) {
    setStoryboardInfo(QStringLiteral("Payment"), QStringLiteral("PinController"));
}

PinController::~PinController() = default;

QString PinController::text(const char* section, const char* key) const {
    return Language::textForFile(QString::fromLatin1(section), QString::fromLatin1(key));
}

QWidget* PinController::loadView() {
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("PinControllerView"));
    View::setBackgroundColor(root, Qt::white);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(20, kTitleGap, 20, 0);
    column_ = column;
    column->setSpacing(10);
    // The bottom margin of the column holds the keyboard's height plus the 30-point band, which
    // keeps continue above the keyboard and leaves room for cancel under it.
    makeKeyboardGap(column, kCancelBandHeight);

    header_ = new QLabel(root);
    header_->setObjectName(QStringLiteral("header"));
    header_->setWordWrap(true);
    header_->setAlignment(Qt::AlignCenter);
    column->addWidget(header_);

    pinBoxes_ = new QWidget(root);
    pinBoxes_->setObjectName(QStringLiteral("pinBoxes"));
    // The boxes are placed for a 320 wide row, centred in less where the screen is narrower.
    pinBoxes_->setFixedSize(std::min(kPinRowWidth, Device::current().screenSize().width() - 40),
                            52);
    // All four boxes are always created. layoutPinBoxes shows three or four of them according to
    // pinLength_.
    for (int i = 0; i < 4; ++i) {
        auto* box = new QWidget(pinBoxes_);
        box->setObjectName(QStringLiteral("pinView%1").arg(i + 1));
        box->setStyleSheet(QStringLiteral("border: 1px solid #b4b4b4; border-radius: 4px;"));
        box->setAttribute(Qt::WA_StyledBackground);
        pinViews_ << box;
    }
    column->addWidget(pinBoxes_, 0, Qt::AlignHCenter);
    instructions_ = new QLabel(root);
    instructions_->setObjectName(QStringLiteral("instructions"));
    instructions_->setWordWrap(true);
    instructions_->setAlignment(Qt::AlignCenter);
    column->addWidget(instructions_);

    // Each row widget is created and added to the column in call order, and returned through the
    // reference. The layout order here is the order on screen.
    auto row = [&](QWidget*& holder) {
        holder = new QWidget(root);
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(holder);
        return layout;
    };
    QWidget* cvvRow = nullptr;
    QHBoxLayout* cvvLayout = row(cvvRow);
    // The icon member is the whole security-code row, so hiding it hides the field along with it.
    cvvIcon_ = cvvRow;
    cvvIcon_->setObjectName(QStringLiteral("cvvIcon"));
    cvv_ = new TextField(cvvRow);
    cvv_->setObjectName(QStringLiteral("cvv"));
    cvv_->setEchoMode(QLineEdit::Password);
    cvvLayout->addWidget(cvv_);
    // Each edit runs checkCVV2, which cuts pasted or typed text to the code length.
    connect(cvv_, &QLineEdit::textChanged, this, [this] { checkCVV2(); });
    line1_ = new QWidget(root);
    line1_->setObjectName(QStringLiteral("line1"));
    line1_->setFixedHeight(1);
    View::setBackgroundColor(line1_, QColor(220, 220, 220));
    column->addWidget(line1_);

    QWidget* idRow = nullptr;
    QHBoxLayout* idLayout = row(idRow);
    documentTypeButton_ = new QPushButton(idRow);
    documentTypeButton_->setObjectName(QStringLiteral("documentTypeButton"));
    connect(documentTypeButton_, &QPushButton::clicked, this, [this] { changeDocumentType(); });
    idNumber_ = new TextField(idRow);
    idNumber_->setObjectName(QStringLiteral("idNumber"));
    idLayout->addWidget(documentTypeButton_);
    idLayout->addWidget(idNumber_, 1);
    connect(idNumber_, &QLineEdit::textChanged, this, [this] { checkLength(); });

    // The stretch pushes the toolbar, the type picker and continue to the bottom of the column.
    column->addStretch(1);
    numberToolbar2_ = new QWidget(root);
    numberToolbar2_->setObjectName(QStringLiteral("numberToolbar2"));
    numberToolbar2_->setFixedHeight(45);
    // The toolbar and the document-type picker stay hidden until changeDocumentType shows them.
    numberToolbar2_->hide();
    column->addWidget(numberToolbar2_);
    documentTypePicker_ = new PickerView(root);
    documentTypePicker_->setObjectName(QStringLiteral("documentTypePicker"));
    documentTypePicker_->hide();
    column->addWidget(documentTypePicker_);

    continueButtonBig_ = new QPushButton(root);
    continueButtonBig_->setObjectName(QStringLiteral("continueButtonBig"));
    continueButtonBig_->setMinimumHeight(48);
    connect(continueButtonBig_, &QPushButton::clicked, this, [this] { done(); });
    column->addWidget(continueButtonBig_);
    // Cancel lies in the band under continue that keeps continue clear of the keyboard, so it
    // takes no room from the fields (placeCancelButton()).
    cancelButton_ = new QPushButton(root);
    cancelButton_->setObjectName(QStringLiteral("cancelButtonBig"));
    cancelButton_->setFlat(true);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
    // The order matters: textFieldShouldReturn moves from a field to the next one in this list.
    textFields_ = {cvv_, idNumber_};
    return root;
}

// ---------------------------------------------------------------- set-up

bool PinController::signatureRuleFor(const Sale& sale, const AccountSettings& settings) {
    // A card that carries a PIN block, or a refund, never asks for a signature, whatever the
    // amount.
    if (sale.creditCard() && sale.creditCard()->pinBlock())
        return false;
    if (sale.trxType() == TrxType::Refund)
        return false;
    // A sale without a total counts as 0, which is under any positive limit.
    const double total = sale.total() ? sale.total()->doubleValue() : 0.0;
    const float limit = float(settings.signatureLimitAmount());
    const int limitCode = codeValue(settings.signatureLimitCurrencyCode());
    // In the limit's own currency, a total at or above the limit needs a signature: with limit 50,
    // a total of 50 signs and 49.99 does not.
    if (codeValue(sale.currencyCode()) == limitCode)
        return !(total < double(limit));
    // Without a usable rate the amounts cannot be compared: the cardholder signs.
    const QVariantList currencies = settings.currencies();
    if (currencies.isEmpty())
        return true;
    const QVariantMap first = currencies.first().toMap();
    bool ok = false;
    const float exchangeRate =
        Values::toText(first.value(QStringLiteral("exchangeRate"))).toFloat(&ok);
    if (!ok || exchangeRate == 0.0f || !std::isfinite(exchangeRate))
        return true;
    // Only the first listed currency's rate is used. If that currency's code is the limit's code,
    // the rate is inverted; otherwise it is used as is. With limit 50 and rate 40 the threshold is
    // 1.25 in the first case and 2000 in the second.
    const float rate = codeValue(first.value(QStringLiteral("code"))) == limitCode
                           ? 1.0f / exchangeRate
                           : exchangeRate;
    return !(total < double(limit * rate));
}

void PinController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The list of this screen's flow: a host's charge never reads the application's.
    const std::optional<QVariantList> cards = FlowSale::cardsFor(this)->list();
    // Only the first card entry's flags count. A missing or empty list leaves every flag false.
    const QVariantMap first = cards && !cards->isEmpty() ? cards->first().toMap() : QVariantMap();
    requireSecurityCodeOnPei_ = pinBool(first.value(QStringLiteral("requireSecurityCodeOnPei")));
    // Without an explicit "requireSecurityCode" flag, the code is required when the sale expects a
    // security code longer than 0.
    if (first.contains(QStringLiteral("requireSecurityCode")))
        requireSecurityCode_ = pinBool(first.value(QStringLiteral("requireSecurityCode")));
    else
        requireSecurityCode_ = sale_ && sale_->securityCodeLength() > 0;

    setTitle(sale_ && sale_->trxType() == TrxType::Sale ? text("Pin", "completeSale")
                                                        : text("Pin", "completeTransaction"));
    // The way out while the back button is hidden: the sheet of its choices.
    navigationItem()->setLeftBarButtonItem(BarButtonItem{text("GlobalTexts", "cancel"),
                                                         QStringLiteral("cancelButton"),
                                                         [this] { showActionSheet(); },
                                                         {},
                                                         true});
    // The back button stays hidden until showBackButton brings it back after a failed answer.
    navigationItem()->setHidesBackButton(true);
    continueButtonBig_->setText(text("GlobalTexts", "continue"));
    cancelButton_->setText(sale_ && sale_->trxType() == TrxType::Refund
                               ? text("SaleDetails", "cancelRefundAlertTitle")
                               : text("SaleDetails", "cancelSaleAlertTitle"));

    header_->setText(text("Pin", "requestId"));
    idNumber_->setPlaceholderText(text("Pin", "number"));
    cvv_->setPlaceholderText(text("Pin", "cvv"));
    // Only an exactly 320-wide screen gets the smaller top gap. navigationTitleConstraint reads it
    // back from the column.
    if (Device::current().screenSize().width() == 320) {
        QMargins margins = column_->contentsMargins();
        margins.setTop(kNarrowTitleGap);
        column_->setContentsMargins(margins);
    }
    const QColor tint = VersionDispatch::mainColor().value_or(QColor(0, 65, 101));
    cancelButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
            .arg(tint.name()));
    for (TextField* field : textFields_)
        field->setStyleSheet(QStringLiteral("selection-background-color: %1").arg(tint.name()));
    // The code row starts hidden. applySecurityCodeVisibility in viewWillAppear decides what
    // shows.
    cvv_->hide();
    cvvIcon_->hide();
    line1_->hide();
    settings_ = &AccountSettings::instance();

    // The device's digit keypad, shared by the number fields; a phone's gives way to the system
    // number pad.
    numericKeyboard_ = AutoLayoutUtilities::instanceNumericKeyboard();
    if (numericKeyboard_) {
        numericKeyboard_->setObjectName(QStringLiteral("numericKeyboard"));
        numericKeyboard_->setParent(view());
        numericKeyboard_->hide();
    }
    // Each number field is set to use the keypad, which may be null, and has this screen as its
    // delegate, which drives textFieldDidBeginEditing and textFieldShouldReturn.
    for (TextField* field : textFields_) {
        AutoLayoutUtilities::useNumericKeyboard(numericKeyboard_, field);
        field->setDelegate(this);
    }
    documentTypes_ = Language::listForFile(QStringLiteral("Pin"), QStringLiteral("docTypes"))
                         .value_or(QStringList());
    // The first type is the default. An empty list leaves the button blank.
    documentTypeButton_->setText(documentTypes_.value(0));
    // As wide as the longest type needs, so the number field keeps the rest of the row.
    const QFontMetrics typeMetrics(documentTypeButton_->font());
    int typeWidth = 0;
    for (const QString& type : std::as_const(documentTypes_))
        typeWidth = std::max(typeWidth, typeMetrics.horizontalAdvance(type));
    // The button gets the widest type's text width plus 24 points of padding.
    documentTypeButton_->setFixedWidth(typeWidth + 24);
    documentTypePicker_->setDataSource(this);
    documentTypePicker_->setDelegate(this);
    documentTypePicker_->reloadAllComponents();
    if (!documentTypes_.isEmpty())
        documentTypePicker_->selectRow(int(documentTypes_.size()) * 500, 0, true);

    // Worked out once here. done and finishSale read this value later, so a later change to the
    // sale's total does not change it.
    signatureRequired_ = sale_ && settings_ && signatureRuleFor(*sale_, *settings_);

    idNumber_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 17));
    header_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 15));
    continueButtonBig_->setStyleSheet(
        QStringLiteral("background-color: rgb(0,65,101); color: white; border: none;"));
    navigationItem()->setRightBarButtonItems({});
    idNumber_->becomeFirstResponder();
}

void PinController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    setRightButtonEnabled(true);
    const bool amex =
        sale_ && sale_->creditCard() && sale_->creditCard()->cardIssuer() == CARD_AMERICAN_EXPRESS;
    // An American Express card gets four boxes and any other card gets three. layoutPinBoxes
    // depends on this value being set first.
    pinLength_ = amex ? 4 : 3;
    layoutPinBoxes();
    // Started here and stopped in viewWillDisappear, so the margin follows the keyboard only while
    // the screen is shown.
    keyboardGap()->start();
    applySecurityCodeVisibility();
    if (cvv_->isHidden())
        idNumber_->becomeFirstResponder();
}

void PinController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    idNumber_->resignFirstResponder();
    cvv_->resignFirstResponder();
    keyboardGap()->stop();
}

// The continue button's distance from the bottom is the keyboard gap's current margin.
int PinController::buttonBottomGap() const {
    return keyboardGap()->gap();
}

int PinController::navigationTitleConstraint() const {
    return column_ ? column_->contentsMargins().top() : kTitleGap;
}

void PinController::layoutPinBoxes() {
    // The box row is at most 320 wide, so shift is 0 or negative. A 320-wide screen gives a
    // 280-wide row and shift -20, so the first of four boxes lands at x = 21.
    const int shift = (pinBoxes_->width() - kPinRowWidth) / 2;
    if (pinLength_ == 4) {
        instructions_->setText(text("Pin", "search4Digits"));
        const int xs[] = {41, 104, 167, 230};
        for (int i = 0; i < 4; ++i) {
            View::setFrame(pinViews_[i], QRect(xs[i] + shift, 2, 49, 48));
            pinViews_[i]->show();
        }
        return;
    }
    instructions_->setText(text("Pin", "search3Digits"));
    const double xs[] = {72.5, 135.5, 198.5};
    for (int i = 0; i < 3; ++i) {
        View::setFrame(pinViews_[i], QRect(int(xs[i]) + shift, 2, 49, 48));
        pinViews_[i]->show();
    }
    // The fourth box is hidden for a three-digit code, so a switch from four digits to three
    // leaves no extra box showing.
    pinViews_[3]->hide();
}

void PinController::applySecurityCodeVisibility() {
    // The PEI switch is not offered, so it reads as off unless told otherwise.
    const bool show = requireSecurityCodeOnPei_ ? peiOn_ : requireSecurityCode_;
    cvv_->setVisible(show);
    cvvIcon_->setVisible(show);
    line1_->setVisible(show);
}

// ---------------------------------------------------------------- fields

void PinController::checkLength() {
    // Anything beyond kIdNumberLimit characters is cut off after each edit.
    if (idNumber_->text().size() > kIdNumberLimit)
        idNumber_->setText(idNumber_->text().left(kIdNumberLimit));
}

void PinController::checkCVV2() {
    const QString number = sale_ && sale_->creditCard() ? sale_->creditCard()->number() : QString();
    // The length comes from the issuer of the card number, not from pinLength_: four characters
    // for American Express, three for any other card.
    const int length = CreditCard::getIssuer(number) == CARD_AMERICAN_EXPRESS ? 4 : 3;
    if (cvv_->text().size() > length)
        cvv_->setText(cvv_->text().left(length));
}

void PinController::changeDocumentType() {
    // The number field gives up focus, so its keyboard leaves room for the type picker.
    if (idNumber_->isFirstResponder())
        idNumber_->resignFirstResponder();
    documentTypePicker_->show();
    numberToolbar2_->show();
}

void PinController::enablePEI(bool on) {
    // The previous state is kept so a repeated "on" can be told apart from the first.
    const bool wasOn = peiOn_;
    peiOn_ = on;
    if (requireSecurityCodeOnPei_)
        applySecurityCodeVisibility();
    std::shared_ptr<CreditCard> card = sale_ ? sale_->creditCard() : nullptr;
    if (on) {
        const bool small = Device::current().screenSize().height() <= 480;
        const QFont font = Fonts::named(QStringLiteral("HelveticaNeue-Light"), small ? 10 : 14);
        header_->setTextFormat(Qt::RichText);
        header_->setAlignment(Qt::AlignJustify | Qt::AlignVCenter);
        header_->setText(
            Markup::styledRichText(text("Pin", "peiDescription"), font, QColor(81, 81, 81)));
        // A second "on" keeps the mode the card had before the first.
        if (card && !wasOn)
            oldTransactionType_ = card->transactionType();
        if (card)
            card->setTransactionType(QStringLiteral("pei"));
    } else {
        header_->setTextFormat(Qt::PlainText);
        header_->setAlignment(Qt::AlignCenter);
        header_->setFont(Fonts::named(QStringLiteral("HelveticaNeue"), 15));
        header_->setText(text("Pin", "requestId"));
        // Only a mode kept by "on" comes back; an "off" alone leaves the card as it is.
        if (card && oldTransactionType_)
            card->setTransactionType(*oldTransactionType_);
        oldTransactionType_.reset();
    }
    // The header switches between plain and justified rich text, so the layout is invalidated to
    // take its new height.
    if (QLayout* layout = view()->layout())
        layout->invalidate();
}

void PinController::keypadTypesInto(TextField* field) {
    // The keypad may be either kind. It is cast to each in turn, and a null or other kind is
    // ignored.
    if (auto* pad = qobject_cast<iPadNumericKeyboard*>(numericKeyboard_))
        pad->setTextField(field);
    else if (auto* phone = qobject_cast<NumericKeyboard*>(numericKeyboard_))
        phone->setTextField(field);
}

void PinController::placeKeypad() {
    // Where the keyboard would be.
    const int height = KeyboardNotifications::kKeyboardHeight;
    // The keypad fills the full width at the bottom, at the fixed keyboard height.
    numericKeyboard_->setGeometry(0, view()->height() - height, view()->width(), height);
}

void PinController::placeCancelButton() {
    const QRect under = continueButtonBig_->geometry();
    // Cancel takes the full band under continue, 30 high, starting one pixel below it. The
    // keyboard gap's base keeps this band empty.
    View::setFrame(cancelButton_,
                   QRect(under.left(), under.bottom() + 1, under.width(), kCancelBandHeight));
    cancelButton_->raise();
}

void PinController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    placeCancelButton();
    // After each layout cancel is placed again, and the keypad too but only while it is shown.
    if (numericKeyboard_ && !numericKeyboard_->isHidden())
        placeKeypad();
}

void PinController::textFieldDidBeginEditing(TextField* field) {
    // Fields whose input view is not the shared keypad are left to the system keyboard.
    if (!numericKeyboard_ || field->inputView() != numericKeyboard_)
        return;
    keypadTypesInto(field);
    placeKeypad();
    numericKeyboard_->show();
    numericKeyboard_->raise();
}

void PinController::textFieldDidEndEditing(TextField* field) {
    if (!numericKeyboard_ || field->inputView() != numericKeyboard_)
        return;
    keypadTypesInto(field);
    numericKeyboard_->hide();
}

int PinController::pickerViewNumberOfRowsInComponent(PickerView* picker, int component) {
    (void)picker;
    (void)component;
    // Types × 1000 rows give the looping picker. An empty list gives 0 rows.
    return int(documentTypes_.size()) * 1000;
}

QString PinController::pickerViewTitleForRow(PickerView* picker, int row, int component) {
    (void)picker;
    (void)component;
    // A row maps to a type by modulo: with three types, row 1501 is the second.
    return documentTypes_.isEmpty() ? QString() : documentTypes_.at(row % documentTypes_.size());
}

void PinController::pickerViewDidSelectRow(PickerView* picker, int row, int component) {
    (void)picker;
    (void)component;
    if (!documentTypes_.isEmpty())
        documentTypeButton_->setText(documentTypes_.at(row % documentTypes_.size()));
}

bool PinController::textFieldShouldReturn(TextField* field) {
    // For the fields [cvv, idNumber]: return in cvv moves to idNumber when that field is shown.
    // Any other return runs continue, because the loop reaches the last index without moving
    // focus.
    for (int i = 0; i < textFields_.size(); ++i) {
        if (i == textFields_.size() - 1) {
            done();
            break;
        }
        if (textFields_[i] == field && !textFields_[i + 1]->isHidden()) {
            textFields_[i + 1]->becomeFirstResponder();
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------- continue and cancel

void PinController::done() {
    // While a registration is in flight, continue does nothing, so the operation cannot be sent
    // twice.
    if (!sale_ || registering_)
        return;
    const QString number = idNumber_->text();
    // An empty number stops only a sale. A refund or void goes on with an empty id.
    if (number.isEmpty() && sale_->trxType() == TrxType::Sale) {
        auto* alert = new SystemAlert(QString(), text("Pin", "completeIdNumber"));
        alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
        presentViewController(alert, true);
        return;
    }
    // A sale without a card gets a new one so the id number has somewhere to go.
    if (!sale_->creditCard())
        sale_->setCreditCard(std::make_shared<CreditCard>());
    sale_->creditCard()->setIdNumber(number);
    if (forcedRegistration_) {
        // The refused operation is not registered yet: it goes, forced, and its approval leads
        // on (finishSale).
        registering_ = true;
        setRightButtonEnabled(false);
        // registering_ stays set until the answer: apiDidFinishDownloadingWithDictionary or
        // apiDidFailWithError clears it.
        displayLoadingIndicator();
        const User& user = User::instance();
        ScreenRequest::sendOperation(this, this, ScreenRequest::Operation::ForTrxType, sale_,
                                     user.userId(), user.token());
        return;
    }
    if (signatureRequired_) {
        presentViewController(SignatureViewController::instanceWithSale(
                                  sale_, Client::instanceWithDictionary(buyerDic_)),
                              true);
        return;
    }
    // Neither forced nor signing: the id is sent and the flow goes on to the receipt.
    uploadPersonalIdAndGoOn();
}

void PinController::uploadPersonalIdAndGoOn() {
    // The upload's answer is not awaited.
    auto* upload = new ScreenRequest(this, nullptr);
    const User& user = User::instance();
    upload->client().registerPersonalIdForSaleId(
        sale_->saleId(), sale_->creditCard() ? sale_->creditCard()->IdType() : QString(),
        sale_->creditCard() ? sale_->creditCard()->IdNumber() : QString(), user.userId(),
        user.token());
    // The segue runs right after the upload is sent.
    performSegueWithIdentifier(QStringLiteral("clientIdentifiedSegue"), this);
}

void PinController::cancel() {
    const bool refund = sale_ && sale_->trxType() == TrxType::Refund;
    auto* alert = new SystemAlert(refund ? text("SaleDetails", "cancelRefundAlertTitle")
                                         : text("SaleDetails", "cancelSaleAlertTitle"),
                                  refund ? text("SaleDetails", "cancelRefundAlertMessage")
                                         : text("SaleDetails", "cancelSaleAlertMessage"));
    QPointer<PinController> self(this);
    alert->addAction(initialCapital(text("GlobalTexts", "YES")), SystemAlertAction::Default,
                     [self](auto*) {
                         // An approved operation is finished through the delegate instead. Only an
                         // unapproved one is cancelled as the user's cancel.
                         if (!self || self->endApprovedOperation())
                             return;
                         FlowEndDelegate* end = self->flowEndDelegate();
                         // The flow's sale is cleaned before the delegate hears of the cancel.
                         // With no delegate, the screen dismisses itself.
                         FlowSale::cleanSaleFor(self);
                         if (end) {
                             end->canceled(TarvelloError::sdk(TarvelloErrorCode::UserCanceled,
                                                              QStringLiteral("User canceled")));
                             return;
                         }
                         self->dismissView();
                     });
    alert->addAction(initialCapital(text("GlobalTexts", "NO")), SystemAlertAction::Default);
    // "YES", the first action, is the preferred one.
    alert->setPreferredAction(0);
    presentViewController(alert, true);
}

bool PinController::endApprovedOperation() {
    FlowEndDelegate* end = flowEndDelegate();
    // The operation counts as finished here only when both a flow-end delegate and an approval
    // exist. Otherwise the caller goes on with its own cancel path.
    if (!end || !operationApproved())
        return false;
    // The copy is made before FlowSale::cleanSaleFor runs, so the delegate gets the sale as it
    // stood. A sale goes to paymentDone and anything else to operationDone.
    const std::shared_ptr<Sale> done = Sale::initWithSale(*sale_);
    FlowSale::cleanSaleFor(this);
    if (done->trxType() == TrxType::Sale)
        end->paymentDone(done);
    else
        end->operationDone(done);
    return true;
}

void PinController::dismissView() {
    NavigationController* navigation = navigationController();
    // The navigation controller, or this screen when it has none, is what was presented. Its
    // presenter dismisses it.
    ViewController* presented = navigation ? static_cast<ViewController*>(navigation) : this;
    if (ViewController* presenter = presented->presentingViewController())
        presenter->dismissViewControllerAnimated(true);
}

void PinController::showActionSheet() {
    const bool refund = sale_ && sale_->trxType() == TrxType::Refund;
    auto* sheet = new SystemAlert(QString(), QString(), SystemAlert::Style::ActionSheet);
    QPointer<PinController> self(this);
    // Each action calls back with its index through a guarded pointer, so a tap after the screen
    // is gone does nothing.
    const auto choice = [self](int index) {
        return [self, index](auto*) {
            if (self)
                self->actionSheetClickedButtonAtIndex(index);
        };
    };
    sheet->addAction(refund ? text("Pin", "cancelRefund") : text("GlobalTexts", "cancelSale"),
                     SystemAlertAction::Destructive, choice(0));
    sheet->addAction(text("Pin", "changeCard"), SystemAlertAction::Default, choice(1));
    sheet->addAction(text("GlobalTexts", "cancel"), SystemAlertAction::Cancel);
    presentViewController(sheet, true);
}

void PinController::actionSheetClickedButtonAtIndex(int index) {
    NavigationController* navigation = navigationController();
    // Only index 0 (cancel the sale or refund) and index 1 (change card) act. Any other index, or
    // a missing navigation controller, does nothing.
    if (!navigation || index < 0 || index > 1)
        return;
    if (index == 1) {
        // Changing the card goes back one screen, to the reading step.
        navigation->popViewControllerAnimated(true);
        return;
    }
    if (endApprovedOperation())
        return;
    if (sale_ && sale_->trxType() == TrxType::Refund) {
        // A refund goes back to the second screen in the stack. With one screen or fewer nothing
        // moves.
        const QList<ViewController*> stack = navigation->viewControllers();
        if (stack.size() > 1)
            navigation->popToViewController(stack.at(1), true);
        return;
    }
    // A sale is cleaned and the sale-entry screen reset before going back to the root, so the next
    // sale starts empty.
    if (sale_)
        sale_->cleanSale();
    resetSaleEntryScreen(saleEntryScreenFor(this));
    navigation->popToRootViewControllerAnimated(true);
}

// ---------------------------------------------------------------- answers

void PinController::showBackButton() {
    navigationItem()->setHidesBackButton(false);
}

bool PinController::apiDidFinishDownloadingWithDictionary(
    int code, const std::optional<QVariantMap>& dictionary) {
    // A missing dictionary is read as an empty map, so each lookup below gives an empty value.
    const QVariantMap reply = dictionary.value_or(QVariantMap());
    // Payment, refund and void answers are registrations. Clearing registering_ first lets
    // continue work again whatever the outcome.
    if (code == FunctionCode::SavePayment || code == FunctionCode::MakeRefund ||
        code == FunctionCode::MakeAnnulation) {
        registering_ = false;
        handleRegistration(code, reply);
        return true;
    }
    // Only a non-null "success" equal to exactly "OK" counts as success.
    const bool exactOK = reply.value(QStringLiteral("success")).typeId() != QMetaType::Nullptr &&
                         reply.value(QStringLiteral("success")).toString() == QLatin1String("OK");
    if (code == FunctionCode::FindBuyer) {
        setRightButtonEnabled(true);
        hideLoadingIndicator();
        // A buyer found is kept. The address step follows whether or not one was found.
        if (exactOK)
            buyerDic_ = reply;
        performSegueWithIdentifier(QStringLiteral("getAddressSegue"), this);
        return true;
    }
    if (code == FunctionCode::OperationCompletion) {
        setRightButtonEnabled(true);
        hideLoadingIndicator();
        if (exactOK) {
            finishSale();
            return true;
        }
        // The back end did not take the report: nothing was charged.
        if (sale_)
            sale_->dropUnchargedOperation();
        showBackButton();
        showResponseError(Values::toText(
            reply.value(QStringLiteral("response")).toMap().value(QStringLiteral("message"))));
    }
    return true;
}

void PinController::handleRegistration(int code, const QVariantMap& reply) {
    if (!sale_)
        return;
    // On approval the forced flag is cleared, the reply is applied, and the reply becomes the
    // sale's JSON.
    if (isApproved(reply)) {
        forcedRegistration_ = false;
        Sale& sale = *sale_;
        applyApprovedReply(reply);
        // A refund's id replaces the sale id.
        if (SafeDictionary::hasKey(reply, QStringLiteral("refundId")))
            sale.setSaleId(QString::number(reply.value(QStringLiteral("refundId")).toInt()));
        if (SafeDictionary::hasKey(reply, QStringLiteral("potentialBuyers")))
            potentialBuyers_ = reply.value(QStringLiteral("potentialBuyers")).toList();
        sale.setJson(reply);
        // A sale or refund is final at the back end once its status is confirmed; a void at once.
        if (code != FunctionCode::MakeAnnulation)
            reportCompleted();
        else
            finishSale();
        return;
    }
    // A reply with neither approval nor "response" is treated as a connection failure.
    if (!reply.contains(QStringLiteral("response"))) {
        apiDidFailWithError(TarvelloError::sdk(0, text("GlobalTexts", "connError")), code);
        return;
    }
    setRightButtonEnabled(true);
    hideLoadingIndicator();
    const QVariantMap response = reply.value(QStringLiteral("response")).toMap();
    const int reason = response.value(QStringLiteral("code")).toInt();
    const QString message = Values::toText(response.value(QStringLiteral("message")));
    // A response code of 723 leads to the offer to send the operation forced, not to an error.
    if (reason == 723) {
        offerForcedTransaction(message);
        return;
    }
    // When denials are final and a flow-end delegate exists, the flow ends with kDenied, which
    // carries the back end's code and message as the underlying error. Otherwise the message shows
    // and the user can go back.
    if (!DSpreadViewController::retryOnDenied()) {
        if (FlowEndDelegate* end = flowEndDelegate()) {
            TarvelloError error = TarvelloError::sdk(kDenied, message);
            error.underlying = std::make_shared<const TarvelloError>(
                TarvelloError{QStringLiteral("NSURLErrorDomain"), reason, message, nullptr});
            end->canceled(error);
            return;
        }
    }
    showBackButton();
    showResponseError(message);
}

void PinController::showResponseError(const QString& message) {
    auto* alert = new SystemAlert(QString(), message);
    QPointer<PinController> self(this);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default, [self](auto*) {
        if (!self || !self->sale_)
            return;
        // Acknowledging the error clears the sale's security token only for a card in "pei" mode.
        if (self->sale_->creditCard() &&
            self->sale_->creditCard()->transactionType() == QLatin1String("pei"))
            self->sale_->setSecurityToken(std::nullopt);
    });
    // The alert is kept in responseError_ as well as presented.
    responseError_ = alert;
    presentViewController(alert, true);
}

void PinController::resendForced() {
    // Force runs continue, which registers the refused operation, forced, once.
    forcedRegistration_ = true;
    done();
}

void PinController::reportCompleted() {
    bool numeric = false;
    // A non-numeric sale id is not accepted on the attempt. The report may then fail, which shows
    // the connection error.
    const qint64 id = sale_->saleId().toLongLong(&numeric);
    // The card's attempt reports it: a "1" whose answer is lost is settled before it is shown.
    const auto attempt = CardAttempt::ofSale(CardAttempt::Entry::Swipe, sale_.get());
    if (numeric)
        attempt->accept(id);
    if (!attempt->reportCompletedTo(this)) {
        // An answer without a numeric id: nothing could be reported.
        apiDidFailWithError(TarvelloError::sdk(0, text("GlobalTexts", "connError")),
                            FunctionCode::OperationCompletion);
    }
}

void PinController::operationStateUnknown(qint64 operationId) {
    setRightButtonEnabled(true);
    hideLoadingIndicator();
    // It may have gone through: the operation is not sent again from here.
    if (FlowEndDelegate* end = flowEndDelegate()) {
        end->canceled(TarvelloError::operationStateUnknown(operationId));
        return;
    }
    // The application's sale is not charged again before the back end tells where it stands.
    if (sale_ && sale_->trxType() == TrxType::Sale)
        sale_->putInDoubt(operationId);
    showBackButton();
    auto* alert = new SystemAlert(
        QString(), TextFormatter::format(text("Device", "MESSAGE_OPERATION_STATE_UNKNOWN"),
                                         {QString::number(operationId)}));
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
    presentViewController(alert, true);
}

void PinController::finishSale() {
    setRightButtonEnabled(true);
    hideLoadingIndicator();
    if (!sale_)
        return;
    // A signature is shown full screen only when the account has signing enabled and this sale
    // needed one.
    if (settings_ && settings_->signEnabled() && signatureRequired_) {
        auto* signature = SignatureViewController::instanceWithSale(
            sale_, Client::instanceWithDictionary(buyerDic_));
        signature->setModalPresentationStyle(ViewController::ModalPresentationStyle::FullScreen);
        presentViewController(signature, true);
        return;
    }
    // A void or refund ends at the delegate with the same sale object. Without a delegate, nothing
    // further happens here.
    if (sale_->trxType() == TrxType::Annulment || sale_->trxType() == TrxType::Refund) {
        if (FlowEndDelegate* end = flowEndDelegate())
            end->operationDone(sale_);
        return;
    }
    // An approved sale without signature goes on to the receipt step, as continue does.
    uploadPersonalIdAndGoOn();
}

void PinController::apiDidFailWithError(const TarvelloError& error, int code) {
    (void)error;
    // A failed registration frees continue again, as an answered one does.
    if (code == FunctionCode::SavePayment || code == FunctionCode::MakeRefund ||
        code == FunctionCode::MakeAnnulation)
        registering_ = false;
    // A report that failed was reversed: nothing was charged.
    if (code == FunctionCode::OperationCompletion && sale_)
        sale_->dropUnchargedOperation();
    setRightButtonEnabled(true);
    hideLoadingIndicator();
    showBackButton();
    auto* alert = new SystemAlert(QString(), text("GlobalTexts", "connError"));
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
    presentViewController(alert, true);
}

// ---------------------------------------------------------------- segues

void PinController::prepareForSegue(StoryboardSegue& segue, QObject* sender) {
    (void)sender;
    const QString number =
        sale_ && sale_->creditCard() ? sale_->creditCard()->IdNumber() : QString();
    for (const QVariant& entry : std::as_const(potentialBuyers_)) {
        const QVariantMap buyer = entry.toMap();
        if (Values::toText(buyer.value(QStringLiteral("identificationNumber"))) == number) {
            buyerDic_ = buyer;
            break;
        }
    }
    ViewController* destination = segue.destinationViewController();
    if (!destination)
        return;
    auto* receiver = dynamic_cast<SaleReceiver*>(destination);
    const QString id = segue.identifier();
    if (id == QLatin1String("clientIdentifiedSegue")) {
        if (auto* receipt = qobject_cast<SendReceiptDataController*>(destination))
            receipt->setBuyerDic(buyerDic_);
        else
            destination->setProperty("buyerDic", buyerDic_);
        if (receiver && sale_)
            receiver->setSale(sale_);
    } else if (id == QLatin1String("goSignSegue")) {
        destination->setProperty("buyerDic", buyerDic_);
        if (receiver && sale_)
            receiver->setSale(Sale::initWithSale(*sale_));
    } else if (id == QLatin1String("refundReceiptSegue") && sale_) {
        destination->setProperty("refundId", sale_->saleId());
        destination->setProperty("emailAddress", sale_->email().value_or(QString()));
        destination->setProperty("referenceNumber", sale_->referenceNumber());
        // The refund amount is the sale's subtotal, or 0 when there is none.
        destination->setProperty("refund",
                                 sale_->subtotal() ? sale_->subtotal()->doubleValue() : 0.0);
        destination->setProperty("transactionType", int(sale_->trxType()));
        if (receiver)
            receiver->setSale(sale_);
    } else if (id == QLatin1String("getAddressSegue")) {
        destination->setProperty("buyerDic", buyerDic_);
        if (receiver && sale_)
            receiver->setSale(sale_);
    }
}

bool PinController::leaveByOwnWayOut() {
    // Taps the left "cancelButton" item, which opens the action sheet, and returns whether the tap
    // happened.
    return tapBarButtonItem(QStringLiteral("cancelButton"));
}
