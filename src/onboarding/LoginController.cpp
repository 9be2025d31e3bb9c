/*
 * Runs the sign-in screen: it collects an email and a password, sends them with device details
 * through an APIController, and routes the reply to a forced-update alert, an error alert, account
 * activation or the main view. loadView builds a scrolling form plus a previous/next bar that both
 * fields share as their input accessory. viewDidLoad styles the form and subscribes to keyboard
 * notifications, which keyboardFrameWillChange turns into the bar's position and the form's bottom
 * padding. login validates the fields, disables navigation and sets requestInFlight_ until a reply
 * or failure clears it. A successful login stores the session and the email, and viewWillAppear
 * refills that email the next time the screen shows.
 */
#include "onboarding/LoginController.h"

#include "api/APIController.h"
#include "catalog/CatalogLook.h"
#include "login/LoginHelper.h"
#include "onboarding/ForgotPasswordController.h"
#include "onboarding/LoginTransitionCoordinator.h"
#include "onboarding/OnboardingScreens.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "platform/core/SafeDictionary.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/VersionDispatch.h"
#include "platform/ui/KeyboardNotifications.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Services.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "session/AccountSettings.h"
#include "session/CacheHelper.h"
#include "session/User.h"
#include "ui_kit/AlertController.h"
#include "ui_kit/AutoLayoutUtilities.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <sys/utsname.h>

namespace {

// Catalog text for a section and key given as Latin-1 literals.
QString loginText(const char* section, const char* key) {
    return CatalogLook::text(QString::fromLatin1(section), QString::fromLatin1(key));
}

// A value of the reply; JSON null and non-text values count as missing.
QString replyText(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    // Numbers come back as text; for example, an integer 5 gives "5", so numeric versions and
    // codes compare as strings.
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
        value.typeId() == QMetaType::Double)
        return value.toString();
    return QString();
}

// A nested object of the reply. A missing key, null or a non-object gives an empty map, so later
// lookups in it give empty strings.
QVariantMap replyMap(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// The machine field of uname, or empty text if the call fails; it is sent with the login and
// stored after a successful one.
QString machineName() {
    struct utsname name {};
    if (uname(&name) != 0)
        return QString();
    return QString::fromUtf8(name.machine);
}

// A key of the bundle's info dictionary as text; a missing key gives empty text.
QString infoString(const char* key) {
    return VersionDispatch::infoBundle().infoDictionary.value(QString::fromLatin1(key)).toString();
}

} // namespace

LoginController::LoginController(QObject* parent)
    : ViewController(parent) {}

LoginController::~LoginController() = default;

QWidget* LoginController::loadView() {
    auto* page = new QWidget();
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    scrollView_ = new QScrollArea(page);
    scrollView_->setObjectName(QStringLiteral("scrollView"));
    scrollView_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so only vertical scrolling remains.
    scrollView_->setWidgetResizable(true);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pageColumn->addWidget(scrollView_);
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("scrollContent"));
    scrollView_->setWidget(root);
    auto* column = new QVBoxLayout(root);
    // keyboardFrameWillChange adds the keyboard's height to these same margins, so both places
    // must use kContentMargins.
    column->setContentsMargins(kContentMargins);
    column->setSpacing(12);
    auto* bar = new QHBoxLayout();
    cancelButton_ = new QPushButton(root);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setFlat(true);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
    bar->addWidget(cancelButton_);
    bar->addStretch();
    column->addLayout(bar);
    logo_ = new QLabel(root);
    logo_->setObjectName(QStringLiteral("logo"));
    logo_->setAlignment(Qt::AlignCenter);
    column->addWidget(logo_);
    auto* container = new QWidget(root);
    container->setObjectName(QStringLiteral("loginContainer"));
    container->setStyleSheet(QStringLiteral(
        "#loginContainer { background: white; border: 1px solid rgb(200,200,200); }"));
    auto* fields = new QVBoxLayout(container);
    fields->setContentsMargins(8, 4, 8, 4);
    emailAddress_ = new TextField(container);
    emailAddress_->setObjectName(QStringLiteral("emailAddress"));
    emailAddress_->setKeyboardType(TextField::KeyboardType::EmailAddress);
    fields->addWidget(emailAddress_);
    auto* div = new QWidget(container);
    div->setObjectName(QStringLiteral("loginDiv"));
    div->setFixedHeight(1);
    View::setBackgroundColor(div, QColor(200, 200, 200));
    fields->addWidget(div);
    auto* passwordRow = new QHBoxLayout();
    password_ = new TextField(container);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    passwordRow->addWidget(password_);
    showPasswordButton_ = new QPushButton(container);
    showPasswordButton_->setObjectName(QStringLiteral("showPasswordButton"));
    showPasswordButton_->setCheckable(true);
    showPasswordButton_->setFlat(true);
    // Tapping the eye leaves focus, and the keyboard, on the password field.
    showPasswordButton_->setFocusPolicy(Qt::NoFocus);
    connect(showPasswordButton_, &QPushButton::clicked, this, [this] { toogleShowPassword(); });
    passwordRow->addWidget(showPasswordButton_);
    fields->addLayout(passwordRow);
    column->addWidget(container);
    loginButtonSquared_ = new QPushButton(root);
    loginButtonSquared_->setObjectName(QStringLiteral("loginButtonSquared"));
    loginButtonSquared_->setMinimumHeight(44);
    connect(loginButtonSquared_, &QPushButton::clicked, this, [this] { login(); });
    column->addWidget(loginButtonSquared_);
    forgotPasswordLabel_ = new QPushButton(root);
    forgotPasswordLabel_->setObjectName(QStringLiteral("forgotPasswordLabel"));
    forgotPasswordLabel_->setFlat(true);
    connect(forgotPasswordLabel_, &QPushButton::clicked, this, [this] { forgotPassword(); });
    column->addWidget(forgotPasswordLabel_);
    column->addStretch();
    versionLabel_ = new QLabel(root);
    versionLabel_->setObjectName(QStringLiteral("versionLabel"));
    versionLabel_->setAlignment(Qt::AlignCenter);
    column->addWidget(versionLabel_);
    // The previous and next bar: the fields' accessory, over the page just above the keyboard.
    numberToolbar_ = new QWidget(page);
    numberToolbar_->setObjectName(QStringLiteral("numberToolbar"));
    numberToolbar_->setAttribute(Qt::WA_StyledBackground);
    numberToolbar_->setStyleSheet(
        QStringLiteral("#numberToolbar { background: #f7f7f7; border-top: 1px solid #d2d2d2; }"));
    auto* tools = new QHBoxLayout(numberToolbar_);
    tools->setContentsMargins(8, 0, 8, 0);
    tools->setSpacing(8);
    previousButton_ = new QPushButton(numberToolbar_);
    previousButton_->setObjectName(QStringLiteral("previousButton"));
    connect(previousButton_, &QPushButton::clicked, this, [this] { previousField(); });
    nextButton_ = new QPushButton(numberToolbar_);
    nextButton_->setObjectName(QStringLiteral("nextButton"));
    connect(nextButton_, &QPushButton::clicked, this, [this] { nextField(); });
    for (QPushButton* button : {previousButton_, nextButton_}) {
        button->setFlat(true);
        // The bar leaves the focus on the field it serves.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(44, kToolbarHeight);
        tools->addWidget(button);
    }
    tools->addStretch();
    // Hidden until a keyboard shows for one of the form's fields; keyboardFrameWillChange toggles
    // it.
    numberToolbar_->hide();
    for (TextField* field : {emailAddress_, password_}) {
        field->setDelegate(this);
        // Both fields share one bar; keyboardFrameWillChange recognises a form field by comparing
        // its accessory with numberToolbar_.
        field->setInputAccessoryView(numberToolbar_);
        // Setting the delegate routes Return to textFieldShouldReturn, and each edit recomputes
        // whether the login button is enabled.
        connect(field, &TextField::editingChanged, this, [this] { checkCredentials(); });
    }
    return page;
}

void LoginController::viewDidLoad() {
    const QString version = infoString("CFBundleVersion");
    Logging::info(tarvelloSdk, version);
    versionLabel_->setText(
        QStringLiteral("%1 %2").arg(loginText("GlobalTexts", "version"), version));
    KeyboardNotifications& keyboard = KeyboardNotifications::instance();
    // Both the show and the hide notification pass their end frame; on hide that frame lies below
    // the window, which removes the bar and the bottom padding.
    connect(&keyboard, &KeyboardNotifications::keyboardDidShow, this,
            [this](const QRect&, const QRect& end, int) { keyboardFrameWillChange(end); });
    connect(&keyboard, &KeyboardNotifications::keyboardWillHide, this,
            [this](const QRect&, const QRect& end, int) { keyboardFrameWillChange(end); });
    hardware_ = machineName();
    const QColor theme = CatalogLook::mainColor();
    for (TextField* field : {emailAddress_, password_}) {
        QPalette palette = field->palette();
        // Field text is a dark grey, RGB 0.2 in each channel.
        palette.setColor(QPalette::Text, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
        field->setPalette(palette);
        // The container's border and the divider are the fields' lines.
        field->setFrame(false);
    }
    // One picture for every state of the button, tinted in the theme colour.
    const QImage eye = CatalogLook::image(QStringLiteral("btn_show_password.svg"), theme);
    showPasswordButton_->setIcon(QIcon(QPixmap::fromImage(eye)));
    showPasswordButton_->setIconSize(eye.size());
    const QColor darker = darkerColorForColor(theme);
    // The pressed state uses the theme colour darkened by darkerColorForColor.
    loginButtonSquared_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; }"
                       "QPushButton:pressed { background: %2; }")
            .arg(theme.name(), darker.name()));
    forgotPasswordLabel_->setStyleSheet(QStringLiteral("color: rgb(51,51,51); border: none;"));
    loginButtonSquared_->setEnabled(true);
    for (auto [button, name] :
         {std::pair{previousButton_, "back.png"}, {nextButton_, "next.png"}}) {
        const QImage arrow = CatalogLook::image(QString::fromLatin1(name), theme);
        button->setIcon(QIcon(QPixmap::fromImage(arrow)));
        button->setIconSize(arrow.size());
    }
    // The email field comes first, so there is nothing before it to go back to.
    previousButton_->setEnabled(false);
    logo_->setPixmap(
        QPixmap::fromImage(CatalogLook::image(QStringLiteral("loginLogoTarvello.png"))));
    View::setBackgroundColor(view(), Qt::white);
    View::setBackgroundColor(scrollView_->widget(), Qt::white);
}

// Example: in a 320 by 568 window, an end frame at top 352 with height 216 while a form field is
// edited gives a keyboard area starting at 352 - kToolbarHeight and a bottom padding of 216 +
// kToolbarHeight. An end frame starting at 600 gives no bar and no padding.
void LoginController::keyboardFrameWillChange(const QRect& endFrame) {
    QWidget* shown = view();
    if (!shown)
        return;
    // The part of the keyboard over the window: nothing once it has slid out below it, nor where
    // no keyboard shows (a desktop). While a field of the form is edited the bar above it counts
    // as the keyboard's; with no keyboard it stands at the window's foot.
    const QRect window(QPoint(0, 0), shown->window()->size());
    QRect keyboard = endFrame.intersected(window);
    auto* edited = qobject_cast<TextField*>(FirstResponder::current());
    const bool bar = endFrame.top() <= window.height() && edited &&
                     edited->inputAccessoryView() == numberToolbar_;
    if (bar)
        keyboard = QRect(window.left(), endFrame.top() - kToolbarHeight, window.width(),
                         keyboard.height() + kToolbarHeight);
    // Only kept while the bar shows; placeNumberToolbar reads its top.
    keyboardFrame_ = bar ? keyboard : QRect();
    numberToolbar_->setVisible(bar);
    placeNumberToolbar();
    const int bottom = keyboard.height();
    // The top inset is kept; only the bottom follows the keyboard.
    contentInset_ = QMargins(0, contentInset_.top(), 0, bottom);
    // The extra bottom margin lets the form scroll its lower fields out from under the keyboard
    // and the bar.
    scrollView_->widget()->layout()->setContentsMargins(kContentMargins +
                                                        QMargins(0, 0, 0, bottom));
    // The logo leaves only on 480-tall screens and only once, since logoLeaving_ is never reset.
    if (Device::current().screenSize().height() != 480 || !logo_ || logo_->isHidden() ||
        logoLeaving_)
        return;
    // A short screen gives the logo's room to the form for the life of the screen.
    logoLeaving_ = true;
    // The maximum height shrinks linearly with progress p; for example, a 120-pixel logo is 60 at
    // p = 0.5 and 0 at the end, when it is hidden.
    const int from = logo_->sizeHint().height();
    // Guarded copies let the animation callbacks do nothing if the logo or the scroll area is
    // destroyed first.
    QPointer<QLabel> logo = logo_;
    QPointer<QScrollArea> scroll = scrollView_;
    const int top = contentInset_.top();
    Clock::current().animate(
        kLogoRemovalMs, logo_,
        [logo, from](double p) {
            if (logo)
                logo->setMaximumHeight(int(from * (1 - p)));
        },
        [logo, scroll, top](bool) {
            if (logo)
                logo->hide();
            if (scroll)
                scroll->verticalScrollBar()->setValue(-top);
        });
}

// Maps the keyboard area's top-left corner from window coordinates into the page, then lays the
// bar across the page's full width there and raises it above the scroll area.
void LoginController::placeNumberToolbar() {
    QWidget* page = view();
    if (!numberToolbar_ || numberToolbar_->isHidden() || !page)
        return;
    const int top = page->mapFrom(page->window(), keyboardFrame_.topLeft()).y();
    numberToolbar_->setGeometry(0, top, page->width(), kToolbarHeight);
    numberToolbar_->raise();
}

void LoginController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    // Re-places the bar after each layout pass, so a resized page keeps it on the keyboard's edge.
    placeNumberToolbar();
}

void LoginController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The password never survives a re-show. The email comes from lastUserEmail, which a
    // successful login writes, or is empty.
    password_->setText(QString());
    UserDefaults& store = UserDefaults::standardUserDefaults();
    emailAddress_->setText(store.hasKey(QStringLiteral("lastUserEmail"))
                               ? store.stringForKey(QStringLiteral("lastUserEmail"))
                               : QString());
    emailAddress_->setPlaceholderText(loginText("Login", "emailAddress"));
    password_->setPlaceholderText(loginText("Login", "password"));
    forgotPasswordLabel_->setText(loginText("Login", "forgotPasswordLabel"));
    loginButtonSquared_->setText(loginText("Login", "loginButton"));
    cancelButton_->setText(loginText("GlobalTexts", "cancel"));
    // An enforced account overrides the stored email, locks the field and disables both arrows, so
    // editing stays on the password.
    if (!enforcedUserAccount_.isEmpty()) {
        emailAddress_->setText(enforcedUserAccount_);
        emailAddress_->setEnabled(false);
        nextButton_->setEnabled(false);
        previousButton_->setEnabled(false);
    }
}

void LoginController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Focus moves automatically only on screens taller than 600. With an email already present it
    // goes to the password, with the arrows set as nextField sets them.
    if (Device::current().screenSize().height() > 600) {
        if (!emailAddress_->text().isEmpty()) {
            password_->becomeFirstResponder();
            previousButton_->setEnabled(true);
            nextButton_->setEnabled(false);
        } else {
            emailAddress_->becomeFirstResponder();
        }
    }
    // The expired flag is removed before the alert, so the alert shows once per expiry.
    CacheHelper cache;
    if (cache.isSessionExpired()) {
        cache.removeSessionExpire();
        AlertController* alert = AlertController::alertControllerWithTitle(
            QString(""), loginText("GlobalTexts", "sessionExpired"));
        alert->addAction(AlertAction::actionWithTitle(QStringLiteral("OK"), 1));
        presentViewController(alert, true);
    }
}

// Validation failures show their own alerts and focus. Editing ends before the indicator shows, so
// the keyboard and the bar go away.
void LoginController::login() {
    if (requestInFlight_)
        return;
    const QString email = emailAddress_->text();
    const QString password = password_->text();
    if (!isValidEmail(email) || !isValidPassword(password))
        return;
    FirstResponder::endEditing(view());
    setNavigationButtonsEnabled(false);
    displayLoadingIndicator();
    loginWithEmailAndPassword(email, password);
}

// Checks run in order: an empty address gets an alert; a bad format only refocuses; with an
// enforced domain, the text after the first '@' must equal it exactly. For example, with "corp",
// "a@corp" passes while "a@Corp" and "a@x@corp" fail.
bool LoginController::isValidEmail(const QString& email) {
    if (isEmpty(email)) {
        emailAddress_->becomeFirstResponder();
        presentGenericAlertControllerWithMessage(loginText("Login", "emptyEmailField"),
                                                 loginText("TaxAmounts", "accept"));
        return false;
    }
    if (!AutoLayoutUtilities::IsValidLoginEmail(email)) {
        emailAddress_->becomeFirstResponder();
        return false;
    }
    if (!enforcedDomain_.isEmpty()) {
        const QStringList parts = email.split(QLatin1Char('@'));
        if (parts.size() < 2 || parts.at(1) != enforcedDomain_) {
            emailAddress_->becomeFirstResponder();
            presentGenericAlertControllerWithMessage(loginText("Login", "errorMessage"),
                                                     loginText("TaxAmounts", "accept"));
            return false;
        }
    }
    return true;
}

// Only emptiness is checked; the alert is presented before focus returns to the field.
bool LoginController::isValidPassword(const QString& password) {
    if (isEmpty(password)) {
        presentGenericAlertControllerWithMessage(loginText("Login", "emptyPasswordField"),
                                                 loginText("TaxAmounts", "accept"));
        password_->becomeFirstResponder();
        return false;
    }
    return true;
}

void LoginController::loginWithEmailAndPassword(const QString& email, const QString& password) {
    // The session check stores the device identifier first; without it the login makes it.
    const QString uuid = LoginHelper::deviceIdentifier();
    auto* client = new APIController(this);
    client->setDelegate(this);
    requestInFlight_ = true;
    // Sends the OS type and version joined without a separator, the uname machine name, an empty
    // field and the bundle version.
    client->loadUser(email, password, uuid, QSysInfo::productType() + QSysInfo::productVersion(),
                     hardware_, QString(""), infoString("CFBundleVersion"));
}

void LoginController::presentGenericAlertControllerWithMessage(const QString& message,
                                                               const QString& actionTitle) {
    AlertController* alert = AlertController::alertControllerWithTitle(QString(), message);
    // An empty action title falls back to "OK"; the action then refocuses a field through
    // alertControllerDefaultAction unless the controller is gone.
    const QString title = actionTitle.isEmpty() ? QStringLiteral("OK") : actionTitle;
    QPointer<LoginController> self(this);
    alert->addAction(AlertAction::actionWithTitle(title, 0, [self](AlertAction*) {
        if (self)
            self->alertControllerDefaultAction();
    }));
    presentViewController(alert, true);
}

void LoginController::presentResponseAlertControllerWithMessage(const QString& message) {
    // A reply without a message shows the generic connection-error text.
    presentGenericAlertControllerWithMessage(
        message.isEmpty() ? loginText("GlobalTexts", "connError") : message, QStringLiteral("OK"));
}

void LoginController::alertControllerDefaultAction() {
    // With a locked email, focus goes to the password; otherwise it goes to the email.
    if (!enforcedUserAccount_.isEmpty())
        password_->becomeFirstResponder();
    else
        emailAddress_->becomeFirstResponder();
}

// While a request runs Cancel stays in place, disabled; only a back button leaves the bar.
void LoginController::setNavigationButtonsEnabled(bool enabled) {
    NavigationController* navigation = navigationController();
    // The navigation controller's item is used when there is one, and this controller's own item
    // otherwise.
    NavigationItem* item = navigation ? navigation->navigationItem() : navigationItem();
    QList<BarButtonItem> left = item->leftBarButtonItems();
    QList<BarButtonItem> right = item->rightBarButtonItems();
    for (QList<BarButtonItem>* items : {&left, &right})
        for (BarButtonItem& button : *items)
            button.enabled = enabled;
    // The lists are local copies, so they must be written back for the change to take effect.
    item->setLeftBarButtonItems(left);
    item->setRightBarButtonItems(right);
    item->setHidesBackButton(!enabled);
    cancelButton_->setEnabled(enabled);
}

// Subtracts 0.2 from each channel, clamped at 0, and keeps the alpha; for example, (0.5, 0.1, 0.9)
// becomes (0.3, 0.0, 0.7). An invalid colour gives an invalid colour.
QColor LoginController::darkerColorForColor(const QColor& color) {
    if (!color.isValid())
        return QColor();
    const QColor rgb = color.toRgb();
    return QColor::fromRgbF(std::max(0.0f, rgb.redF() - 0.2f), std::max(0.0f, rgb.greenF() - 0.2f),
                            std::max(0.0f, rgb.blueF() - 0.2f), rgb.alphaF());
}

void LoginController::checkCredentials() {
    // Login is enabled only while both fields hold text.
    const bool enabled = !emailAddress_->text().isEmpty() && !password_->text().isEmpty();
    loginButtonSquared_->setEnabled(enabled);
}

void LoginController::toogleShowPassword() {
    // The button's checked state mirrors whether the password is shown in plain text.
    const bool shown = password_->echoMode() == QLineEdit::Normal;
    password_->setEchoMode(shown ? QLineEdit::Password : QLineEdit::Normal);
    showPasswordButton_->setChecked(!shown);
}

void LoginController::cancel() {
    // The delegate, if any, hears of the cancel before the dismissal starts.
    if (delegate_)
        delegate_->loginCanceledInLoginController(this);
    dismissViewControllerAnimated(true);
}

void LoginController::nextField() {
    // The arrows mirror which field has focus: previous is usable only on the password, next only
    // on the email.
    password_->becomeFirstResponder();
    previousButton_->setEnabled(true);
    nextButton_->setEnabled(false);
}

void LoginController::previousField() {
    emailAddress_->becomeFirstResponder();
    previousButton_->setEnabled(false);
    nextButton_->setEnabled(true);
}

void LoginController::forgotPassword() {
    performSegueWithIdentifier(OnboardingScreens::forgotPassSegue, this);
}

void LoginController::signup() {
    performSegueWithIdentifier(OnboardingScreens::signupSegue, this);
}

bool LoginController::textFieldShouldReturn(TextField* field) {
    if (field == emailAddress_)
        password_->becomeFirstResponder();
    else if (field == password_)
        login();
    return true;
}

void LoginController::prepareForSegue(StoryboardSegue& segue, QObject* sender) {
    Q_UNUSED(sender);
    if (segue.identifier() == OnboardingScreens::forgotPassSegue) {
        // The reset screen gets the typed address only if User::isValidEmail accepts it, and empty
        // text otherwise.
        if (auto* reset =
                qobject_cast<ForgotPasswordController*>(segue.destinationViewController()))
            reset->setTmpEmail(User::isValidEmail(emailAddress_->text()) ? emailAddress_->text()
                                                                         : QString(""));
    }
}

// Restores the idle state: requests allowed again, navigation enabled, indicator hidden, then the
// connection-error alert.
void LoginController::apiDidFailWithError(const TarvelloError& error, int functionName) {
    Q_UNUSED(error);
    Q_UNUSED(functionName);
    requestInFlight_ = false;
    setNavigationButtonsEnabled(true);
    hideLoadingIndicator();
    presentGenericAlertControllerWithMessage(loginText("GlobalTexts", "connError"),
                                             QStringLiteral("OK"));
}

bool LoginController::apiDidFinishDownloadingWithDictionary(
    int functionName, const std::optional<QVariantMap>& dictionary) {
    const QVariantMap reply = dictionary.value_or(QVariantMap());
    const QVariantMap response = replyMap(reply, QStringLiteral("response"));
    // An "error" key decides the outcome before "success" is read, and every branch here leaves
    // the screen idle again.
    if (SafeDictionary::hasKey(reply, QStringLiteral("error"))) {
        requestInFlight_ = false;
        hideLoadingIndicator();
        setNavigationButtonsEnabled(true);
        const QString error = replyText(reply, QStringLiteral("error"));
        const QString message = replyText(response, QStringLiteral("message"));
        // The server's message and url drive the forced-update alert.
        if (error == QLatin1String("update_version")) {
            showForcedUpdate(message, replyText(response, QStringLiteral("url")));
        } else if (error == QLatin1String("inexistent_user")) {
            presentResponseAlertControllerWithMessage(loginText("Login", "errorMessage"));
        } else if (error == QLatin1String("unauthorized")) {
            presentResponseAlertControllerWithMessage(
                message.isEmpty() ? loginText("Login", "unauthorized") : message);
        } else if (error == QLatin1String("invalid_activation_key")) {
            presentResponseAlertControllerWithMessage(message);
            // The key is written with empty text and flushed to storage straight away.
            UserDefaults& store = UserDefaults::standardUserDefaults();
            store.setObject(QString(""), QStringLiteral("reactivationRequired"));
            store.synchronize();
        } else {
            presentResponseAlertControllerWithMessage(message);
        }
        return true;
    }
    // Anything but the text "OK", including an empty or missing reply, takes the failure path.
    if (replyText(reply, QStringLiteral("success")) != QLatin1String("OK")) {
        apiDidFailWithError(TarvelloError(), functionName);
        return true;
    }
    const QString minVersion = replyText(reply, QStringLiteral("minSDKVersion"));
    const QString updateMessage = replyText(reply, QStringLiteral("updateMessage"));
    const QString storeAddress = replyText(response, QStringLiteral("urlAppStoreIOS"));
    // A forced update needs all three values and a minimum version that compareVersions ranks
    // above the app's short version. requestInFlight_ and the indicator stay as they are, so
    // login() ignores further taps.
    if (!minVersion.isEmpty() && !updateMessage.isEmpty() && !storeAddress.isEmpty() &&
        LoginHelper::compareVersions(minVersion, infoString("CFBundleShortVersionString")) > 0) {
        // Blocked behind the overlay: nothing of the session is kept.
        showForcedUpdate(updateMessage, storeAddress);
        return true;
    }
    requestInFlight_ = false;
    // The session is loaded and claimed before the email and the hardware name are stored for the
    // next visit.
    LoginHelper::loadSessionAnswer(reply);
    LoginTransitionCoordinator::claimSession();
    User& user = User::instance();
    settings_ = &AccountSettings::instance();
    UserDefaults& store = UserDefaults::standardUserDefaults();
    store.setObject(user.emailAddress(), QStringLiteral("lastUserEmail"));
    store.setObject(hardware_, QStringLiteral("hardware"));
    store.synchronize();
    // An active account goes on to loginSuccessful; an inactive one hides the indicator and segues
    // to activation.
    if (user.isAccountActive()) {
        loginSuccessful();
    } else {
        hideLoadingIndicator();
        performSegueWithIdentifier(OnboardingScreens::gotoActivateAccountSegue, this);
    }
    return true;
}

void LoginController::showForcedUpdate(const QString& message, const QString& address) {
    AlertController* alert = AlertController::alertControllerWithTitle(QString(""), message);
    // The action captures only the address, so it still works if the controller is gone.
    alert->addAction(
        AlertAction::actionWithTitle(loginText("GlobalTexts", "update"), 0,
                                     [address](AlertAction*) { openStoreLink(address); }));
    presentViewController(alert, true);
}

// Example: "é" decomposes to "e" plus a combining accent, which is dropped, giving "e"; a
// character with no ASCII base becomes "?". The result must pass isOpenableUpdateURL and is
// trimmed before it opens.
void LoginController::openStoreLink(const QString& address) {
    if (address.isEmpty())
        return;
    // Lossy ASCII: a letter keeps its base without the accent; what has no ASCII base is "?".
    QString ascii;
    for (const QChar c : address.normalized(QString::NormalizationForm_D)) {
        if (c.unicode() < 128)
            ascii += c;
        else if (c.category() != QChar::Mark_NonSpacing)
            ascii += QLatin1Char('?');
    }
    if (!LoginHelper::isOpenableUpdateURL(ascii)) {
        Logging::warning(tarvelloSdk, QStringLiteral("Update address refused: not a web address"));
        return;
    }
    Services::urlOpener()->openURL(QUrl(ascii.trimmed()));
}

void LoginController::loginSuccessful() {
    // A delegate that returns false makes this screen dismiss itself instead; with no delegate,
    // the transition to the main view runs.
    if (delegate_ && !delegate_->loginSuccessfulInLoginController(this)) {
        dismissViewControllerAnimated(true);
        return;
    }
    LoginTransitionCoordinator().transitionToMainView();
}
