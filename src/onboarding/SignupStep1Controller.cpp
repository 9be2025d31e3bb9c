#include "onboarding/SignupStep1Controller.h"

#include "catalog/CatalogLook.h"
#include "onboarding/OnboardingScreens.h"
#include "platform/camera/CameraDevices.h"
#include "platform/core/Fonts.h"
#include "platform/core/Worker.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Services.h"
#include "platform/ui/View.h"
#include "session/User.h"
#include "ui_kit/PictureSourceSheet.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The picture view is 78 points wide: this radius shows the picture as a circle.
constexpr double kPictureCornerRadius = 39;
} // namespace

SignupStep1Controller::SignupStep1Controller(QObject* parent)
    : SignupFormController(Constants{Form::Frame, 64, false, Qt::black, false}, parent) {}

QWidget* SignupStep1Controller::loadView() {
    QWidget* root = buildForm(QStringLiteral("continueButton"));
    headerLabel_ = new QLabel(itemsView_);
    headerLabel_->setObjectName(QStringLiteral("headerLabel"));
    headerLabel_->setAlignment(Qt::AlignCenter);
    formLayout()->addWidget(headerLabel_);
    userPictureButton_ = new QPushButton(itemsView_);
    userPictureButton_->setObjectName(QStringLiteral("userPictureButton"));
    userPictureButton_->setFixedSize(78, 78);
    userPictureButton_->setFont(
        Fonts::named(QStringLiteral("HelveticaNeue"), 11)); // fits the 78-point button
    userPictureButton_->setText(CatalogLook::text("SignupStep1", "addPicture"));
    connect(userPictureButton_, &QPushButton::clicked, this, [this] { addPicture(); });
    userPictureImageView_ = new QLabel(userPictureButton_);
    userPictureImageView_->setObjectName(QStringLiteral("userPictureImageView"));
    userPictureImageView_->setGeometry(0, 0, 78, 78);
    userPictureImageView_->setScaledContents(true);
    userPictureImageView_->hide();
    // A ring round the picture, shown with it.
    userPictureFrame_ = new QLabel(userPictureButton_);
    userPictureFrame_->setObjectName(QStringLiteral("userPictureFrame"));
    userPictureFrame_->setGeometry(0, 0, 78, 78);
    userPictureFrame_->setStyleSheet(
        QStringLiteral("#userPictureFrame { border: 2px solid rgb(220, 220, 220);"
                       " border-radius: 39px; background: transparent; }"));
    userPictureFrame_->hide();
    formLayout()->addWidget(userPictureButton_, 0, Qt::AlignHCenter);
    firstName_ = addField(QStringLiteral("firstName"));
    lastName_ = addField(QStringLiteral("lastName"));
    emailAddress_ = addField(QStringLiteral("emailAddress"));
    emailAddress_->setKeyboardType(TextField::KeyboardType::EmailAddress);
    password_ = addField(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    confirmPassword_ = addField(QStringLiteral("confirmPassword"));
    confirmPassword_->setEchoMode(QLineEdit::Password);
    formLayout()->addStretch();
    return root;
}

void SignupStep1Controller::viewWillAppear(bool animated) {
    SignupFormController::viewWillAppear(animated);
    setTexts(CatalogLook::text("SignupStep1", "titleBar"),
             CatalogLook::text("GlobalTexts", "continue"));
    headerLabel_->setText(CatalogLook::text("SignupStep1", "header"));
    firstName_->setPlaceholderText(CatalogLook::text("SignupStep1", "name"));
    lastName_->setPlaceholderText(CatalogLook::text("SignupStep1", "lastname"));
    emailAddress_->setPlaceholderText(CatalogLook::text("SignupStep1", "email"));
    password_->setPlaceholderText(CatalogLook::text("SignupStep1", "password"));
    confirmPassword_->setPlaceholderText(CatalogLook::text("SignupStep1", "confirmPassword"));
}

int SignupStep1Controller::offsetForField(TextField* field) const {
    if (field == firstName_)
        return 64;
    if (field == lastName_)
        return 14;
    if (field == emailAddress_)
        return -50;
    return -100;
}

bool SignupStep1Controller::submitsOnReturn(TextField* field) const {
    return field != firstName_ && field != lastName_ && field != emailAddress_ &&
           field != password_;
}

void SignupStep1Controller::nextStep() {
    backgroundTouched();
    const QString email = emailAddress_->text();
    const QString password = password_->text();
    const bool emailValid = User::isValidEmail(email);
    const bool passwordValid = User::isValidPassword(password);
    if (!firstName_->text().isEmpty() && !lastName_->text().isEmpty() && emailValid &&
        passwordValid && password == confirmPassword_->text()) {
        User::instance().setFirstName(firstName_->text());
        User::instance().setLastName(lastName_->text());
        performSegueWithIdentifier(OnboardingScreens::signupContinueSegue, this);
        return;
    }
    if (!emailValid && !email.isEmpty()) {
        showAlertMessage(CatalogLook::text("GlobalTexts", "wrongEmailFormat"));
        setFieldColor(emailAddress_, kErrorColor);
    } else if (!passwordValid && !password.isEmpty()) {
        showAlertMessage(CatalogLook::text("SignupStep1", "wrongPassword"));
        setFieldColor(password_, kErrorColor);
    } else if (password != confirmPassword_->text()) {
        showAlertMessage(CatalogLook::text("SignupStep1", "wrongConfirmation"));
        setFieldColor(password_, kErrorColor);
        setFieldColor(confirmPassword_, kErrorColor);
    } else {
        showAlertMessage(CatalogLook::text("SignupStep1", "fieldsEmpty"));
    }
}

void SignupStep1Controller::addPicture() {
    // Whether there is a camera is asked off the main thread; the choice follows the answer.
    CameraQuery::whenKnown(this, [this](bool hasCamera) { offerPicture(hasCamera); });
}

void SignupStep1Controller::offerPicture(bool hasCamera) {
    QPointer<SignupStep1Controller> self(this);
    SystemAlert* sheet = PictureSourceSheet::offer(this, Services::imageSource(), hasCamera,
                                                   [self](const QImage& image) {
                                                       if (self && !image.isNull())
                                                           self->pictureChosen(image);
                                                   });
    if (!sheet)
        return;
    sheet->setObjectName(QStringLiteral("cameraActionSheet"));
    sheet->addAction(CatalogLook::text("GlobalTexts", "cancel"), SystemAlertAction::Cancel);
    cameraActionSheet_ = sheet;
    presentViewController(sheet, true);
}

// Redrawn at 400 x 400 whatever its proportions (off the main thread: a photo may be large),
// and shown through the view's round corners.
void SignupStep1Controller::pictureChosen(const QImage& image) {
    Worker::run(
        [image] {
            return image.scaled(400, 400, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        },
        [this](const QImage& scaled) { showPicture(scaled); }, this);
}

void SignupStep1Controller::showPicture(const QImage& scaled) {
    userPicture_ = scaled;
    View::setCornerRadius(userPictureImageView_, kPictureCornerRadius);
    const double radius =
        kPictureCornerRadius * userPicture_.width() / qMax(1, userPictureImageView_->width());
    QImage rounded(userPicture_.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    {
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rounded.rect()), radius, radius);
        painter.setClipPath(clip);
        painter.drawImage(0, 0, userPicture_);
    }
    userPictureImageView_->setPixmap(QPixmap::fromImage(rounded));
    // The button's own look gives way to the picture and its frame.
    userPictureButton_->setText(QString());
    userPictureButton_->setFlat(true);
    userPictureImageView_->show();
    userPictureFrame_->show();
    userPictureFrame_->raise();
}
