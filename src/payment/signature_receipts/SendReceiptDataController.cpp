#include "payment/signature_receipts/SendReceiptDataController.h"

#include "api/APIController.h"
#include "model/Buyers.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/States.h"
#include "payment/FlowSale.h"
#include "payment/SaleEntryScreens.h"
#include "payment/signature_receipts/FlowSteps.h"
#include "payment/signature_receipts/ReceiptFormView.h"
#include "payment/signature_receipts/SignatureReceiptScreens.h"
#include "platform/camera/CameraDevices.h"
#include "platform/core/Worker.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "texts/Language.h"
#include "ui_kit/ImageDownloader.h"
#include "ui_kit/PhoneTextField.h"
#include "ui_kit/PictureSourceSheet.h"
#include "ui_kit/UIKitSupport.h"
#include "ui_kit/ViewAnimation.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace {

// Each word's first letter upper case, the rest lower case.
QString capitalised(const QString& text) {
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

// The id of the country list's entry at index, empty for none.
QString countryIdAt(int index) {
    if (index < 0)
        return {};
    return QString::number(
        Buyers::instance().countriesList()[index].toMap().value("countryId").toInt());
}

} // namespace

SendReceiptDataController::SendReceiptDataController(QObject* parent)
    : ViewController(parent) {}

SendReceiptDataController::~SendReceiptDataController() {
    if (tutorialNavBar_)
        tutorialNavBar_->setDelegate(nullptr);
}

QWidget* SendReceiptDataController::loadView() {
    auto* root = new QWidget();
    form_.build(root);

    connect(form_.previousButton, &QPushButton::clicked, this, [this] { previousField(); });
    connect(form_.nextButton, &QPushButton::clicked, this, [this] { nextField(); });
    form_.itemsView->installEventFilter(this);
    // The swipe down is seen over every part of the form, its fields and buttons included.
    for (QWidget* part : form_.itemsView->findChildren<QWidget*>())
        part->installEventFilter(this);
    form_.scrollViewport->installEventFilter(this);
    connect(form_.hideMoreInfoButton, &QPushButton::clicked, this, [this] { showMoreInfo(); });
    connect(form_.selectBuyerButton, &QPushButton::clicked, this, [this] { chooseBuyer(); });
    connect(form_.cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(form_.userPictureButton, &QPushButton::clicked, this, [this] { addPicture(); });
    connect(form_.datePicker, &DateWheelView::dateChanged, this,
            [this] { form_.birthdate->setText(form_.datePicker->text()); });
    for (TextField* f : {form_.emailAddress.data(), form_.firstName.data()})
        connect(f, &TextField::editingChanged, this, [this] { updateIcons(); });
    connect(form_.scrollView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { formScrolled(); });
    return root;
}

TextField* SendReceiptDataController::field(const QString& name) const {
    return const_cast<SendReceiptDataController*>(this)->view()->findChild<TextField*>(name);
}

void SendReceiptDataController::viewDidLoad() {
    if (!sale_)
        sale_ = FlowSale::workingSaleFor(this);
    for (TextField* f : form_.fields())
        f->setDelegate(this);
    form_.countryPicker->setDataSource(this);
    form_.countryPicker->setDelegate(this);
    form_.statePicker->setDataSource(this);
    form_.statePicker->setDelegate(this);
    setViewLocalization();
    prepareTextFields();
    prefill();
    if (receiptType_ == 1) {
        form_.selectBuyerButton->setVisible(false);
        form_.firstName->setVisible(false);
        form_.userIcon->setVisible(false);
        form_.moreFieldsView->setVisible(false);
        form_.hideMoreInfoView->setVisible(false);
    }
    if (!AccountSettings::instance().tutorialAmount())
        tutorialStart();
    else
        tutorialStep_ = 0;
    setScrollEnabled(false);
    buildOrderedFields();
}

void SendReceiptDataController::prepareTextFields() {
    form_.prepareInputs();
    connect(form_.numberToolbarDone, &QPushButton::clicked, this, [this] { doneWithField(); });
}

void SendReceiptDataController::buildOrderedFields() {
    orderedFields_.clear();
    for (TextField* f : form_.fields()) {
        // Left out: a field hidden on its own (the last name, the recharge form's name) and the
        // more-data fields of the recharge form, which never shows them.
        const bool hidden = f->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                            f->testAttribute(Qt::WA_WState_Hidden);
        if (!hidden && !(receiptType_ == 1 && f->parentWidget() == form_.moreFieldsView))
            orderedFields_ << f;
    }
}

QList<TextField*> SendReceiptDataController::orderedFields() const {
    QList<TextField*> fields;
    for (const QPointer<TextField>& f : orderedFields_)
        if (f)
            fields << f.data();
    return fields;
}

TextField* SendReceiptDataController::objectFirstResponder() const {
    return form_.editedField();
}

void SendReceiptDataController::nextField() {
    const QList<TextField*> fields = orderedFields();
    const qsizetype at = fields.indexOf(objectFirstResponder());
    if (at < 0)
        return;
    fields.at((at + 1) % fields.size())->becomeFirstResponder();
}

void SendReceiptDataController::previousField() {
    const QList<TextField*> fields = orderedFields();
    const qsizetype at = fields.indexOf(objectFirstResponder());
    if (at < 0)
        return;
    fields.at((at + fields.size() - 1) % fields.size())->becomeFirstResponder();
}

void SendReceiptDataController::doneWithField() {
    backgroundTouched();
}

void SendReceiptDataController::backgroundTouched() {
    if (TextField* active = objectFirstResponder()) {
        if (tutorialStep_ == 2 && active == form_.emailAddress && !showMoreInfo_)
            tutorialNextStep();
        active->resignFirstResponder();
    }
    setScrollEnabled(true);
}

void SendReceiptDataController::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    form_.scrollView->setVerticalScrollBarPolicy(enabled ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
}

bool SendReceiptDataController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        trackSwipe(watched, event);
    // A press that no control of the form took lands on its background.
    if (event->type() == QEvent::MouseButtonPress && watched == form_.itemsView.data())
        backgroundTouched();
    else if (event->type() == QEvent::Wheel && !scrollEnabled_ &&
             watched == form_.scrollViewport.data())
        return true;
    return ViewController::eventFilter(watched, event);
}

void SendReceiptDataController::trackSwipe(QObject* watched, QEvent* event) {
    if (watched == form_.scrollViewport.data())
        return;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return;
    // A press or release passed on from a part of the form to its container comes by again.
    if (event->type() == QEvent::MouseButtonPress) {
        swipeFrom_ = mouse->globalPosition();
        return;
    }
    if (!swipeFrom_)
        return;
    const QPointF moved = mouse->globalPosition() - *swipeFrom_;
    swipeFrom_.reset();
    if (moved.y() >= kSwipeDistance && moved.y() > std::abs(moved.x()))
        showMoreInfo();
}

void SendReceiptDataController::setViewLocalization() {
    setTitle(UIKitSupport::text("SendReceiptList", "sendReceipt"));
    navigationItem()->setTitle(title());
    navigationItem()->setRightBarButtonItem(BarButtonItem{UIKitSupport::text("GlobalTexts", "send"),
                                                          QStringLiteral("sendButton"),
                                                          [this] { sendReceipt(); },
                                                          {},
                                                          true});
    navigationItem()->setLeftBarButtonItem(
        BarButtonItem{UIKitSupport::text("SendReceiptList", "ommit"),
                      QStringLiteral("ommitButton"),
                      [this] { ommit(); },
                      {},
                      true});
    navigationItem()->setHidesBackButton(true);
    form_.setTexts();
    tooltip_ = new PopoverTip(view());
    tooltip_->setObjectName(QStringLiteral("invalidEmailTip"));
}

void SendReceiptDataController::prefill() {
    std::shared_ptr<CreditCard> card = sale_ ? sale_->creditCard() : nullptr;
    const bool byCard = sale_ && sale_->paidWithCreditCard() && card;
    if (buyerDic_) {
        form_.headerLabel->setText(UIKitSupport::text("SendReceiptData", "headerConfirmData"));
        form_.firstName->setText(ReceiptFormView::recordText(buyerDic_, "fullName")
                                     .trimmed()
                                     .replace(QLatin1Char('/'), QLatin1Char(' ')));
        form_.emailAddress->setText(ReceiptFormView::recordText(buyerDic_, "email"));
        form_.phone->setFormattedText(ReceiptFormView::recordText(buyerDic_, "phone"));
        form_.address->setText(ReceiptFormView::recordText(buyerDic_, "address"));
        form_.city->setText(ReceiptFormView::recordText(buyerDic_, "city"));
        form_.zipCode->setText(ReceiptFormView::recordText(buyerDic_, "zipCode"));
        const QString document = ReceiptFormView::recordText(buyerDic_, "document");
        form_.personalId->setText(!document.isEmpty() ? document
                                                      : (byCard ? card->IdNumber() : QString()));
        form_.state->setText(ReceiptFormView::recordText(buyerDic_, "province"));
        View::setHidden(form_.userPictureFrame, true);
        form_.userPicture->setVisible(false);
        const QString imageUrl = ReceiptFormView::recordText(buyerDic_, "buyerImageUrl");
        if (!imageUrl.isEmpty())
            downloadBuyerPicture(imageUrl);
        const QDate born = QDate::fromString(ReceiptFormView::recordText(buyerDic_, "birthdate"),
                                             QStringLiteral("yyyy-MM-dd"));
        if (born.isValid()) {
            form_.datePicker->setDate(born);
            form_.birthdate->setText(born.toString(QStringLiteral("dd/MM/yyyy")));
        } else {
            form_.birthdate->setText(QString());
        }
    } else {
        form_.headerLabel->setText(UIKitSupport::text("SendReceiptData", "header"));
        buyerDic_ = QVariantMap{{"buyerId", "0"}, {"buyerImageUrl", ""}};
        View::setHidden(form_.userPictureFrame, true);
        form_.userPicture->setVisible(false);
        if (byCard) {
            QString name = capitalised(card->name().replace(QLatin1Char('/'), QLatin1Char(' ')));
            static const QRegularExpression runs(QStringLiteral("\\s\\s+"),
                                                 QRegularExpression::CaseInsensitiveOption);
            name.replace(runs, QStringLiteral(" "));
            form_.firstName->setText(name.trimmed());
            // The merchant types the e-mail first and moves on with the return key.
            form_.emailAddress->setInputAccessoryView(nullptr);
            form_.personalId->setText(card->IdNumber());
        } else if (sale_ && sale_->paidWithPhoneNumber()) {
            form_.phone->setFormattedText(*sale_->paidWithPhoneNumber());
        }
    }
}

void SendReceiptDataController::chooseBuyer() {
    if (movedOn_)
        return;
    FirstResponder::endEditing(view());
    performSegueWithIdentifier(SignatureReceiptScreens::buyerListSegue, this);
}

std::optional<QVariantMap>
SendReceiptDataController::buyerRecord(const std::optional<QVariantMap>& record) {
    if (ReceiptFormView::recordText(record, "buyerId").trimmed().isEmpty())
        return std::nullopt;
    return record;
}

void SendReceiptDataController::takeBuyer(const std::optional<QVariantMap>& record) {
    buyerDic_ = buyerRecord(record);
    if (!isViewLoaded())
        return;
    // The form shows the chosen buyer alone: nothing typed for another one stays.
    for (TextField* f : form_.fields())
        if (f != form_.country)
            f->setText(QString());
    buyerImageChanged_ = false;
    dropPictureDownload();
    form_.userPicture->setImage(QImage());
    form_.showAddPictureIcon();
    prefill();
    updateIcons();
}

void SendReceiptDataController::viewDidAppear(bool) {
    appeared();
}

void SendReceiptDataController::appeared() {
    // A field the tour has disabled takes no focus.
    if (!movedOn_ && form_.emailAddress->isEnabled())
        form_.emailAddress->becomeFirstResponder();
    updateIcons();
    if (!Buyers::instance().countriesList().isEmpty())
        form_.selectDefaultCountry(buyerDic_);
    else
        requestCountries();
}

void SendReceiptDataController::viewWillDisappear(bool) {
    FirstResponder::endEditing(view());
}

void SendReceiptDataController::requestCountries() {
    displayLoadingIndicator();
    auto* client = new APIController(this);
    client->setDelegate(this);
    client->getCountriesWithUserId(User::instance().userId(), User::instance().token());
}

void SendReceiptDataController::updateIcons() {
    form_.emailIcon->setTemplate(validEmail().has_value());
    form_.userIcon->setTemplate(!form_.firstName->text().isEmpty());
}

std::optional<QString> SendReceiptDataController::validEmail() const {
    return form_.validEmail();
}

bool SendReceiptDataController::isInvalidEmailTipShown() const {
    return tooltip_ && tooltip_->isVisible();
}

void SendReceiptDataController::showInvalidEmailTip() {
    if (!tooltip_)
        return;
    const QRect row(form_.emailAddress->mapTo(view(), QPoint(0, 0)), form_.emailAddress->size());
    tooltip_->showText(UIKitSupport::text("SendReceiptData", "invalidEmail"), row, view(), 200,
                       false);
}

void SendReceiptDataController::textFieldDidBeginEditing(TextField* field) {
    if (tutorialStep_ == 2 && tutorialHint_)
        tutorialHint_->hideHint();
    form_.previousButton->setEnabled(field != form_.emailAddress);
    // The phone ends the form; the name ends it while the more-data fields are not shown.
    form_.nextButton->setEnabled(field != form_.phone &&
                                 !(field == form_.firstName && !showMoreInfo_));
    if (field == form_.birthdate)
        form_.birthdate->setText(form_.datePicker->text());
    if (field == form_.emailAddress && tooltip_)
        tooltip_->hideTip();
    showInputViews(field);
}

void SendReceiptDataController::textFieldDidEndEditing(TextField* field) {
    if (field == form_.emailAddress && !validEmail())
        showInvalidEmailTip();
    // Moving on to another field shows that field's bar and input view.
    if (!objectFirstResponder())
        showInputViews(nullptr);
}

bool SendReceiptDataController::textFieldShouldReturn(TextField* field) {
    const bool last = (field == form_.firstName && !showMoreInfo_) || field == form_.birthdate;
    if (!last) {
        nextField();
        return true;
    }
    field->resignFirstResponder();
    if (tutorialStep_ == 2)
        tutorialNextStep();
    else
        sendReceipt();
    return true;
}

void SendReceiptDataController::showInputViews(TextField* field) {
    QWidget* input = field ? field->inputView() : nullptr;
    for (QWidget* w :
         {static_cast<QWidget*>(form_.countryPicker), static_cast<QWidget*>(form_.statePicker),
          static_cast<QWidget*>(form_.datePicker)})
        w->setVisible(w == input);
    form_.numberToolbar->setVisible(field && field->inputAccessoryView() == form_.numberToolbar);
}

void SendReceiptDataController::showMoreInfo() {
    FirstResponder::endEditing(view());
    if (tutorialStep_ == 3 && tutorialHint_)
        tutorialHint_->hideHint();
    if (showMoreInfo_)
        return;
    form_.emailAddress->setInputAccessoryView(form_.numberToolbar);
    showMoreInfo_ = true;
    View::setAlpha(form_.moreFieldsView, 0);
    // The recharge form keeps only the e-mail.
    form_.moreFieldsView->setVisible(receiptType_ != 1);
    form_.hideMoreInfoView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QPointer<SendReceiptDataController> self(this);
    ViewAnimation()
        .alpha(form_.moreFieldsView, 1)
        .alpha(form_.hideMoreInfoButton, 0)
        .start(this, kRevealMs, [self](bool) {
            if (!self)
                return;
            self->form_.hideMoreInfoView->setVisible(false);
            self->setScrollEnabled(true);
            if (self->tutorialStep_ == 3)
                Clock::current().callAfter(kScrollAfterRevealMs, self,
                                           [self] { self->scrollToBottom(); });
        });
}

void SendReceiptDataController::scrollToBottom() {
    QScrollBar* bar = form_.scrollView->verticalScrollBar();
    bar->setValue(bar->maximum());
    // A form that fits shows its end already.
    formScrolled();
}

void SendReceiptDataController::formScrolled() {
    QScrollBar* bar = form_.scrollView->verticalScrollBar();
    if (tutorialStep_ == 3 && bar->value() >= bar->maximum() && showMoreInfo_)
        tutorialNextStep();
}

// ---------------------------------------------------------------- tutorial

void SendReceiptDataController::tutorialStart() {
    tutorialStep_ = 0;
    tutorialNextStep();
    // Over the navigation bar, leaving the form in sight.
    QWidget* barHost = navigationController() ? navigationController()->view() : view();
    tutorialNavBar_ = TutorialNavBar::initWithStep(4, UIKitSupport::text("Tutorial", "sendReceipt"),
                                                   barHost, 0, false);
    tutorialNavBar_->setDelegate(this);
}

void SendReceiptDataController::tutorialNextStep() {
    if (tutorialHint_)
        tutorialHint_->hideHint();
    ++tutorialStep_;
    // The recharge form has no more-data bar to point at: on to sending.
    if (tutorialStep_ == 3 && receiptType_ == 1)
        ++tutorialStep_;
    QWidget* items = form_.itemsView;
    QWidget* pictureBox = form_.userPicture->parentWidget();
    switch (tutorialStep_) {
    case 1:
        tutorialHint_ = TutorialHint::initHint(
            TutorialHint::ArrowLeftUp, UIKitSupport::text("Tutorial", "takePicture"),
            QPoint(30, form_.fieldsView->y() + pictureBox->height() + 10), items,
            {form_.fieldsView.data(), form_.headerLabel.data()});
        tutorialHint_->reduceAlphasInView(form_.fieldsView, {pictureBox});
        break;
    case 2:
        tutorialHint_ = TutorialHint::initHint(
            TutorialHint::ArrowUp, UIKitSupport::text("Tutorial", "completeData"),
            QPoint(30, form_.fieldsView->y() +
                           form_.emailAddress->mapTo(form_.fieldsView, QPoint()).y() +
                           form_.emailAddress->height() + 10),
            items, {form_.fieldsView.data(), form_.headerLabel.data()});
        form_.userPictureButton->setEnabled(false);
        break;
    case 3:
        tutorialHint_ = TutorialHint::initHint(
            TutorialHint::ArrowDown, UIKitSupport::text("Tutorial", "moreData"),
            QPoint(30, form_.hideMoreInfoView->y() - 10), items, {form_.hideMoreInfoView.data()});
        // In the bar only the way to the more-data fields stays bright.
        tutorialHint_->reduceAlphasInView(form_.hideMoreInfoView,
                                          {form_.hideMoreInfoButton.data()});
        break;
    case 4:
        // The send button stands in the navigation bar, so the bubble points up at it.
        tutorialHint_ = TutorialHint::initHint(TutorialHint::ArrowRightUp,
                                               UIKitSupport::text("Tutorial", "sendTheReceipt"),
                                               QPoint(30, 10), items, {form_.fieldsView.data()});
        break;
    default:
        break;
    }
}

void SendReceiptDataController::pictureStepDone() {
    if (tutorialStep_ == 1)
        tutorialNextStep();
}

void SendReceiptDataController::removeTutorialViews() {
    if (tutorialHint_)
        tutorialHint_->hideHint();
    if (tutorialNavBar_) {
        tutorialNavBar_->setDelegate(nullptr);
        tutorialNavBar_->close(true);
    }
    form_.userPictureButton->setEnabled(true);
    tutorialStep_ = 0;
}

void SendReceiptDataController::cancelTutorial() {
    FlowSteps::askToSkipTutorial(this, [this] { removeTutorialViews(); });
}

// ---------------------------------------------------------------- countries and provinces

int SendReceiptDataController::pickerViewNumberOfRowsInComponent(PickerView* picker, int) {
    return form_.pickerRows(picker);
}

QString SendReceiptDataController::pickerViewTitleForRow(PickerView* picker, int row, int) {
    return form_.pickerTitle(picker, row);
}

void SendReceiptDataController::pickerViewDidSelectRow(PickerView* picker, int row, int) {
    form_.pickerSelected(picker, row, buyerDic_);
}

// ---------------------------------------------------------------- picture

// The spinner shows in the picture while it loads; the frame shows once the picture is there.
void SendReceiptDataController::downloadBuyerPicture(const QString& url) {
    form_.userPictureButton->setIcon(QIcon());
    View::setHidden(form_.userPictureFrame, false);
    form_.userPicture->setVisible(true);
    auto* downloader = new ImageDownloader(this);
    downloader->setUrlString(url);
    downloader->setImageIndex(ReceiptFormView::recordText(buyerDic_, "buyerId"));
    downloader->setImageView(form_.userPicture);
    downloader->setActivityView(form_.loading);
    downloader->setBorderView(form_.userPictureFrame);
    pictureDownload_ = downloader;
    downloader->downloadTheImage();
}

// A picture still loading gives way to the one the merchant puts on the form: it would replace
// it, and be sent as the buyer's new picture.
void SendReceiptDataController::dropPictureDownload() {
    delete pictureDownload_.data();
}

void SendReceiptDataController::addPicture() {
    FirstResponder::endEditing(view());
    // Whether there is a camera is asked off the main thread; the choice follows the answer.
    CameraQuery::whenKnown(this, [this](bool hasCamera) { offerPicture(hasCamera); });
}

void SendReceiptDataController::offerPicture(bool hasCamera) {
    std::shared_ptr<ImageSource> source = Services::imageSource();
    if (!source)
        return;
    QPointer<SendReceiptDataController> self(this);
    SystemAlert* sheet =
        PictureSourceSheet::offer(this, source, hasCamera, [self](const QImage& image) {
            if (!self)
                return;
            if (!image.isNull()) {
                self->pictureChosen(image); // the form shows again once the picture shows
                return;
            }
            // The form shows again once the picker has closed.
            if (self->isVisible())
                self->appeared();
            self->pictureStepDone();
        });
    if (!sheet)
        return;
    if (!form_.userPicture->image().isNull())
        sheet->addAction(UIKitSupport::text("GlobalTexts", "deletePicture"),
                         SystemAlertAction::Default, [self](SystemAlertAction*) {
                             if (!self)
                                 return;
                             self->dropPictureDownload();
                             self->form_.userPicture->setImage(QImage());
                             self->form_.userPicture->setVisible(false);
                             self->form_.showAddPictureIcon();
                         });
    sheet->addAction(UIKitSupport::text("GlobalTexts", "cancel"), SystemAlertAction::Cancel,
                     [self](SystemAlertAction*) {
                         if (self)
                             self->pictureStepDone();
                     });
    presentViewController(sheet, true);
}

// Redrawn at 400 x 400 off the main thread (a photo may be large), then shown.
void SendReceiptDataController::pictureChosen(const QImage& image) {
    Worker::run(
        [image] { return image.scaled(400, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); },
        [this](const QImage& scaled) {
            showPicture(scaled);
            if (isVisible())
                appeared();
            pictureStepDone();
        },
        this);
}

void SendReceiptDataController::showPicture(const QImage& scaled) {
    dropPictureDownload();
    form_.userPicture->setImage(scaled);
    form_.userPicture->setVisible(true);
    View::setHidden(form_.userPictureFrame, false);
    form_.userPictureButton->setIcon(QIcon());
    buyerImageChanged_ = true;
}

// ---------------------------------------------------------------- sending

void SendReceiptDataController::sendReceipt() {
    if (movedOn_)
        return;
    if (tooltip_)
        tooltip_->hideTip();
    FirstResponder::endEditing(view());
    const std::optional<QString> email = validEmail();
    const bool missing =
        (form_.firstName->text().isEmpty() && form_.firstName->isVisibleTo(view())) ||
        form_.emailAddress->text().isEmpty();
    if (missing) {
        if (!form_.emailAddress->text().isEmpty() && email) {
            auto* alert = SystemAlert::alertControllerWithTitle(
                QString(), UIKitSupport::text("SendReceiptData", "infoMissing"));
            alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default);
            presentViewController(alert, true);
        } else {
            showInvalidEmailTip();
        }
        return;
    }
    if (!email) {
        showInvalidEmailTip();
        return;
    }
    const QString birthdate = form_.birthdateForSending();
    const QImage picture = buyerImageChanged_ ? form_.userPicture->image() : QImage();
    const QString deleteImage =
        buyerImageChanged_ ? QStringLiteral("false") : QStringLiteral("true");
    std::shared_ptr<CreditCard> card = sale_ ? sale_->creditCard() : nullptr;
    QString document, documentType;
    if (sale_ && sale_->paidWithCreditCard() && card) {
        document = card->IdNumber();
        documentType = card->IdType();
    }
    const QString saleId = sale_ ? sale_->saleId() : QString();
    if (!form_.personalId->text().isEmpty())
        document = form_.personalId->text().remove(QRegularExpression(QStringLiteral("[^0-9]")));
    const int countryIndex = form_.selectedCountryIndex();
    const QString countryId = countryIdAt(countryIndex);
    // Blanks around the address are not part of it; one between addresses becomes a comma.
    const QString address = email->trimmed().replace(QLatin1Char(' '), QLatin1Char(','));

    auto* client = new APIController(this);
    client->setDelegate(this);
    User& user = User::instance();
    if (receiptType_ == 1) {
        client->sendRechargeReceiptToEmail(address, rechargeId_, user.token());
    } else {
        client->saveBuyerWithId(ReceiptFormView::recordText(buyerDic_, "buyerId"), address,
                                form_.firstName->text(), picture, form_.address->text(),
                                form_.state->text(), form_.city->text(), form_.zipCode->text(),
                                countryId, birthdate, form_.phone->phoneNumber(), document,
                                documentType, saleId, user.userId(), user.token(), deleteImage);
    }
    if (tutorialStep_ == 4)
        tutorialNextStep();
    if (tutorialStep_ != 0)
        removeTutorialViews();
}

void SendReceiptDataController::ommit() {
    FirstResponder::endEditing(view());
    if (tooltip_) {
        tooltip_->hideTip();
        tooltip_->deleteLater();
        tooltip_ = nullptr;
    }
    goToNextView();
}

void SendReceiptDataController::cancel() {
    FirstResponder::endEditing(view());
    if (movedOn_)
        return;
    // The operation is approved: a flow reports it done, never as cancelled.
    if (FlowEndDelegate* end = flowEndDelegate()) {
        movedOn_ = true;
        FlowSteps::endWithSale(end, sale_);
        return;
    }
    if (saleEntryScreenFor(this)) {
        movedOn_ = true;
        startSaleOver(this);
        return;
    }
    if (presentingViewController()) {
        movedOn_ = true;
        dismissViewControllerAnimated(true);
    }
}

bool SendReceiptDataController::sessionExpired() {
    // Not taken here: the client ends the session by its one road, which ends the flow, or takes
    // the application's registered sale on to its result.
    return false;
}

bool SendReceiptDataController::apiDidFinishDownloadingWithDictionary(
    int functionName, const std::optional<QVariantMap>& answer) {
    if (!answer || answer->value(QStringLiteral("success")).toString() != QLatin1String("OK")) {
        apiDidFailWithError(TarvelloError{}, functionName);
        return true;
    }
    if (functionName == FunctionCode::GetCountries) {
        hideLoadingIndicator();
        Buyers::instance().setCountriesList(answer->value(QStringLiteral("data")).toList());
        form_.countryPicker->reloadAllComponents();
        form_.selectDefaultCountry(buyerDic_);
        return true;
    }
    if (sale_)
        sale_->setReceiptSent(true);
    if (functionName == FunctionCode::SaveBuyer) {
        const int countryIndex = form_.selectedCountryIndex();
        QVariantMap record{
            {"buyerId", answer->value(QStringLiteral("buyerId"),
                                      ReceiptFormView::recordText(buyerDic_, "buyerId"))},
            {"fullName", form_.firstName->text()},
            {"email", form_.emailAddress->text()},
            {"phone", form_.phone->phoneNumber()},
            {"address", form_.address->text()},
            {"city", form_.city->text()},
            {"province", form_.state->text()},
            {"zipCode", form_.zipCode->text()},
            {"countryId", countryIdAt(countryIndex)},
            {"birthdate", form_.birthdateForSending()},
        };
        QString imageUrl = answer->value(QStringLiteral("buyerImageUrl")).toString();
        if (imageUrl.isEmpty())
            imageUrl = ReceiptFormView::recordText(buyerDic_, "buyerImageUrl");
        record.insert("buyerImageUrl", imageUrl);
        buyerDic_ = record;
    }
    goToNextView();
    return true;
}

void SendReceiptDataController::apiDidFailWithError(const TarvelloError&, int functionName) {
    if (functionName == FunctionCode::GetCountries) {
        // The overlay goes whatever happened; a later appearance asks again.
        hideLoadingIndicator();
        return;
    }
    if (functionName == FunctionCode::SaveBuyer || receiptType_ == 1)
        goToNextView();
}

void SendReceiptDataController::prepareForSegue(StoryboardSegue& segue, QObject*) {
    if (auto* receiver = dynamic_cast<SaleReceiver*>(segue.destinationViewController()))
        receiver->setSale(sale_);
}

void SendReceiptDataController::goToNextView() {
    if (movedOn_)
        return;
    movedOn_ = true;
    if (receiptType_ == 1) {
        if (ViewController* success = Storyboard::instantiate(QStringLiteral("Prepaid"),
                                                              QStringLiteral("PrepaidSuccess"))) {
            if (rechargeAmount_)
                success->setProperty("amount", rechargeAmount_->doubleValue());
            presentViewController(success, true);
            return;
        }
    }
    Storyboard::SegueTarget target;
    const bool resultScreen =
        Storyboard::findSegue(this, SignatureReceiptScreens::continueSegue, &target) &&
        Storyboard::hasViewController(target.storyboard, target.identifier);
    // No result screen to show: a flow above the screen ends here with the sale.
    if (FlowEndDelegate* end = flowEndDelegate(); end && !resultScreen) {
        FlowSteps::endWithSale(end, sale_);
        return;
    }
    performSegueWithIdentifier(SignatureReceiptScreens::continueSegue, this);
}

bool SendReceiptDataController::leaveByOwnWayOut() {
    return tapShownControl(form_.cancelButton);
}
