/*
 * Builds the password-reset screen and asks the back end to mail reset instructions to the typed
 * address. loadView creates the widgets and connects the buttons and the field to
 * cancelForgotPassword, resetPassword and checkCredentials; viewDidLoad, viewWillAppear and
 * viewDidAppear then fill in texts, pictures, the preset address and the focus, so loadView has to
 * run before them. resetPassword starts one APIController request at a time, guarded by sending_.
 * The reply comes back through apiDidFinishDownloadingWithDictionary or apiDidFailWithError, which
 * clear that flag and show a confirmation or error alert.
 */
#include "onboarding/ForgotPasswordController.h"

#include "api/APIController.h"
#include "catalog/CatalogLook.h"
#include "platform/core/Fonts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/View.h"
#include "session/User.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// viewDidLoad subtracts this margin and kSpacing from the short-screen height of topArea_, so
// changing them here still leaves the header at the same place.
constexpr int kTopMargin = 10;
constexpr int kSpacing = 14;
// On a screen 480 points tall the header stands this far above the screen's bottom.
constexpr int kHeaderAboveBottom = 310;

// Catalog text for a section and key given as Latin-1 literals.
QString resetText(const char* section, const char* key) {
    return CatalogLook::text(QString::fromLatin1(section), QString::fromLatin1(key));
}

} // namespace

ForgotPasswordController::ForgotPasswordController(QObject* parent)
    : ViewController(parent) {}

QWidget* ForgotPasswordController::loadView() {
    auto* root = new QWidget();
    View::setBackgroundColor(root, Qt::white);
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(20, kTopMargin, 20, 16);
    column->setSpacing(kSpacing);
    // The bar and the picture stand in one area, so that a short screen can set the header's
    // top through the area's height.
    topArea_ = new QWidget(root);
    topArea_->setObjectName(QStringLiteral("topArea"));
    auto* top = new QVBoxLayout(topArea_);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(kSpacing);
    auto* bar = new QHBoxLayout();
    cancelButton_ = new QPushButton(topArea_);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setFlat(true);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelForgotPassword(); });
    navTitle_ = new ElidingLabel(topArea_);
    navTitle_->setObjectName(QStringLiteral("navTitle"));
    navTitle_->setAlignment(Qt::AlignCenter);
    navTitle_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 17));
    sendButton_ = new QPushButton(topArea_);
    sendButton_->setObjectName(QStringLiteral("sendButton"));
    sendButton_->setFlat(true);
    connect(sendButton_, &QPushButton::clicked, this, [this] { resetPassword(); });
    bar->addWidget(cancelButton_);
    // Stretch factor 1 gives the title all the room between the two buttons.
    bar->addWidget(navTitle_, 1);
    bar->addWidget(sendButton_);
    top->addLayout(bar);
    background_ = new QLabel(topArea_);
    background_->setObjectName(QStringLiteral("background"));
    background_->setAlignment(Qt::AlignCenter);
    // The screen's title text stands over the top of the background picture, under the bar.
    auto* overPicture = new QVBoxLayout(background_);
    overPicture->setContentsMargins(0, 0, 0, 0);
    passTitle_ = new QLabel(background_);
    passTitle_->setObjectName(QStringLiteral("passTitle"));
    passTitle_->setAlignment(Qt::AlignCenter);
    passTitle_->setWordWrap(true);
    passTitle_->setFont(Fonts::named(QStringLiteral("HelveticaNeue-Medium"), 20));
    overPicture->addWidget(passTitle_);
    overPicture->addStretch(1);
    top->addWidget(background_);
    // When topArea_ gets a fixed height taller than the bar plus the picture, this stretch takes
    // the extra space below the picture.
    top->addStretch(1);
    column->addWidget(topArea_);
    headerLabel_ = new QLabel(root);
    headerLabel_->setObjectName(QStringLiteral("headerLabel"));
    headerLabel_->setWordWrap(true);
    headerLabel_->setAlignment(Qt::AlignCenter);
    column->addWidget(headerLabel_);
    auto* fieldBack = new QWidget(root);
    fieldBack->setObjectName(QStringLiteral("fieldBack"));
    fieldBack->setStyleSheet(QStringLiteral("#fieldBack { border: 1px solid rgb(200,200,200); }"));
    auto* fieldRow = new QVBoxLayout(fieldBack);
    emailAddress_ = new TextField(fieldBack);
    emailAddress_->setObjectName(QStringLiteral("emailAddress"));
    emailAddress_->setKeyboardType(TextField::KeyboardType::EmailAddress);
    // Makes this controller the field's TextFieldDelegate, whose textFieldShouldReturn sends the
    // request.
    emailAddress_->setDelegate(this);
    fieldRow->addWidget(emailAddress_);
    column->addWidget(fieldBack);
    column->addStretch();
    connect(emailAddress_, &TextField::editingChanged, this, [this] { checkCredentials(); });
    // textChanged also fires on programmatic setText, so a prefilled address enables Send as well
    // as typed text does.
    connect(emailAddress_, &QLineEdit::textChanged, this, [this] { checkCredentials(); });
    return root;
}

void ForgotPasswordController::viewDidLoad() {
    const int screenHeight = Device::current().screenSize().height();
    // Only an exact height of 480 counts as short; any other height keeps the default picture and
    // a free-sized top area.
    const bool shortScreen = screenHeight == 480;
    const QString picture =
        shortScreen ? QStringLiteral("splash_iphone4.png") : QStringLiteral("splash.png");
    // The header's top at the screen's height less 310; its other measures stay.
    if (shortScreen)
        topArea_->setFixedHeight(screenHeight - kHeaderAboveBottom - kTopMargin - kSpacing);
    background_->setPixmap(QPixmap::fromImage(CatalogLook::image(picture, Qt::white)));
    passTitle_->setText(resetText("Login", "forgotPasswordLabel"));
    setTitle(resetText("ForgotPassword", "title"));
    // The same title goes to the navigation item and to the in-view bar label.
    navigationItem()->setTitle(title());
    navTitle_->setText(title());
    cancelButton_->setText(resetText("ForgotPassword", "cancel"));
    sendButton_->setText(resetText("GlobalTexts", "send"));
    sendButton_->setStyleSheet(QStringLiteral("color: %1; border: none; padding: 0 4px;")
                                   .arg(CatalogLook::mainColor().name()));
    headerLabel_->setStyleSheet(QStringLiteral("color: rgb(51,51,51);"));
    // Prefills any address set through setTmpEmail before the view loaded; the next line sets Send
    // to match.
    emailAddress_->setText(tmpEmail_);
    checkCredentials();
    if (isIpad()) {
        emailAddress_->setAutocorrection(false);
        emailAddress_->setEnablesReturnKeyAutomatically(true);
    }
}

void ForgotPasswordController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    headerLabel_->setText(
        resetText("ForgotPassword", isIpad() ? "header2lineas" : "header").replace("\r\n", "\n"));
    emailAddress_->setPlaceholderText(resetText("ForgotPassword", "email"));
}

void ForgotPasswordController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The address field takes focus each time the screen appears.
    emailAddress_->becomeFirstResponder();
}

void ForgotPasswordController::checkCredentials() {
    sendButton_->setEnabled(!emailAddress_->text().isEmpty());
}

void ForgotPasswordController::resetPassword() {
    // Repeated taps on Send, or Return in the field, are dropped while a request is running.
    if (sending_)
        return;
    // A badly formed address gets an alert and no request; the alert's OK puts focus back in the
    // field.
    if (!User::isValidEmail(emailAddress_->text())) {
        showAlertMessage(resetText("GlobalTexts", "wrongEmailFormat"));
        return;
    }
    emailAddress_->resignFirstResponder();
    displayLoadingIndicator();
    sending_ = true;
    // The client is parented to this controller, so it goes away with it; each send makes a new
    // one.
    auto* client = new APIController(this);
    client->setDelegate(this);
    client->recoverPasswordWithEmail(emailAddress_->text(), QString());
}

void ForgotPasswordController::cancelForgotPassword() {
    dismissViewControllerAnimated(true);
}

void ForgotPasswordController::showAlertMessage(const QString& message) {
    auto* alert = SystemAlert::alertControllerWithTitle(QString(""), message);
    // The alert's action may run after this controller is destroyed; the guarded pointer is then
    // null and the action does nothing.
    QPointer<ForgotPasswordController> self(this);
    alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default, [self](SystemAlertAction*) {
        if (self)
            self->emailAddress_->becomeFirstResponder();
    });
    presentViewController(alert, true);
}

// Any failure clears sending_, removes the indicator and shows the generic connection-error alert;
// the error and the request code are not inspected.
void ForgotPasswordController::apiDidFailWithError(const TarvelloError& error, int functionName) {
    Q_UNUSED(error);
    Q_UNUSED(functionName);
    sending_ = false;
    hideLoadingIndicator();
    showAlertMessage(resetText("GlobalTexts", "connError"));
}

bool ForgotPasswordController::apiDidFinishDownloadingWithDictionary(
    int functionName, const std::optional<QVariantMap>& dictionary) {
    hideLoadingIndicator();
    // Replies to other requests leave sending_ and the screen as they are.
    if (functionName != FunctionCode::ResetPassword)
        return true;
    sending_ = false;
    // A missing dictionary is read as an empty map, which ends in the generic failure branch.
    const QVariantMap reply = dictionary.value_or(QVariantMap());
    const QVariant success = reply.value(QStringLiteral("success"));
    const QVariant error = reply.value(QStringLiteral("error"));
    // Only "OK" confirms the reset; any other "success" value is not one.
    if (success.typeId() == QMetaType::QString && success.toString() == QLatin1String("OK")) {
        auto* alert = SystemAlert::alertControllerWithTitle(
            QString(""), resetText("ForgotPassword", "passwordResetSent"));
        QPointer<ForgotPasswordController> self(this);
        alert->addAction(QStringLiteral("OK"), SystemAlertAction::Default,
                         [self](SystemAlertAction*) {
                             if (self)
                                 self->dismissViewControllerAnimated(true);
                         });
        // Kept through a QPointer so the getter returns the alert while it exists and null once it
        // is destroyed.
        passwordResetSuccess_ = alert;
        presentViewController(alert, true);
    } else if (error.isValid() && !error.isNull() && error.typeId() != QMetaType::Nullptr &&
               !success.isValid()) {
        showAlertMessage(resetText("ForgotPassword", "emailDoesntExist"));
    } else {
        // Takes the same path as a transport failure: sending_ is cleared, the indicator is hidden
        // and connError is shown.
        apiDidFailWithError(TarvelloError(), functionName);
    }
    return true;
}

bool ForgotPasswordController::textFieldShouldReturn(TextField* field) {
    Q_UNUSED(field);
    // Return in the address field acts like the Send button, including the sending_ guard and the
    // format check.
    resetPassword();
    return true;
}

bool ForgotPasswordController::leaveByOwnWayOut() {
    return tapShownControl(cancelButton_);
}
