/*
 * Splash screen that validates the stored session and then routes either to the login screen or,
 * once the catalog has loaded, to the main view. viewDidAppear starts a kSplashMs timer and a
 * validation through loginHelper_, or through the installed starter, and the helper's callbacks
 * choose the route. A request for the login UI that comes while the timer runs is only flagged in
 * shouldShowLoginUI_ and is carried out by splashTimerDone; after the timer it runs at once.
 * leaving_ makes the first route taken final for the current appearance.
 */
#include "onboarding/SplashScreenController.h"

#include "catalog/CatalogLook.h"
#include "model/Catalog.h"
#include "onboarding/LoginTransitionCoordinator.h"
#include "onboarding/MerchantApplication.h"
#include "platform/ui/View.h"
#include "ui_kit/AlertController.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Function-local static: one starter shared by every splash controller, empty until
// setValidationStarter installs one.
SplashScreenController::ValidationStarter& splashStarter() {
    static SplashScreenController::ValidationStarter starter;
    return starter;
}

} // namespace

void SplashScreenController::setValidationStarter(ValidationStarter starter) {
    splashStarter() = std::move(starter);
}

SplashScreenController::SplashScreenController(QObject* parent)
    : ViewController(parent) {}

SplashScreenController::~SplashScreenController() {
    // Cancels a pending timer so its callback cannot reach a destroyed controller.
    Clock::current().cancel(splashTimer_);
    if (loginHelper_)
        loginHelper_->setDelegate(nullptr);
}

QWidget* SplashScreenController::loadView() {
    auto* root = new QWidget();
    auto* column = new QVBoxLayout(root);
    column->addStretch(3);
    applicationLogoImageView_ = new QLabel(root);
    applicationLogoImageView_->setObjectName(QStringLiteral("applicationLogoImageView"));
    applicationLogoImageView_->setAlignment(Qt::AlignCenter);
    column->addWidget(applicationLogoImageView_);
    column->addStretch(2);
    login_ = new QPushButton(root);
    login_->setObjectName(QStringLiteral("login"));
    signup_ = new QPushButton(root);
    signup_->setObjectName(QStringLiteral("signup"));
    column->addWidget(login_);
    column->addWidget(signup_);
    column->addStretch(1);
    return root;
}

// Example: a view 1000 high gives 60 for the container and 24 for the padding. Any name other than
// the container's gets the padding factor.
double SplashScreenController::proportionalValue(const QString& constraint, double viewHeight) {
    const double factor =
        constraint == QLatin1String("imagesContainerVerticalConstraint") ? 60 : 24;
    return viewHeight * factor / 1000;
}

void SplashScreenController::layoutImages() {
    const double height = view()->height();
    containerConstant_ =
        proportionalValue(QStringLiteral("imagesContainerVerticalConstraint"), height);
    paddingConstant_ = proportionalValue(QStringLiteral("imagesPaddingConstraint"), height);
    // Applies only while the root layout is the column from loadView; values are truncated to
    // whole pixels.
    if (auto* column = qobject_cast<QVBoxLayout*>(view()->layout())) {
        column->setContentsMargins(0, int(containerConstant_), 0, int(paddingConstant_));
        column->setSpacing(int(paddingConstant_));
    }
}

void SplashScreenController::viewDidLoad() {
    layoutImages();
    // Created here, and the appearance methods use it, so viewDidLoad must run before them.
    loginHelper_ = std::make_unique<LoginHelper>(this);
}

void SplashScreenController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    Application::setStatusBarHidden(true);
    login_->setText(CatalogLook::text("Login", "loginButton"));
    signup_->setText(CatalogLook::text("Login", "signupButton"));
    View::setBackgroundColor(view(), Qt::white);
    const QImage logo = CatalogLook::image(QStringLiteral("logoTarvello.png"));
    applicationLogoImageView_->setPixmap(QPixmap::fromImage(logo));
    // Both buttons start fully transparent.
    View::setAlpha(signup_, 0);
    View::setAlpha(login_, 0);
    loginHelper_->checkPermissions();
}

void SplashScreenController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Each appearance resets the route flags and restarts the timer, cancelling any timer left
    // from an earlier appearance.
    shouldShowLoginUI_ = false;
    leaving_ = false;
    Clock::current().cancel(splashTimer_);
    splashTimer_ = Clock::current().callAfter(kSplashMs, this, [this] { splashTimerDone(); });
    // The application's session is the one stored with the last login.
    TarvelloSDK::sharedSDK().setUserToken(MerchantApplication::storedSessionToken());
    // An installed starter replaces validateLogin entirely.
    if (splashStarter())
        splashStarter()(loginHelper_.get());
    else
        loginHelper_->validateLogin();
}

void SplashScreenController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    Application::setStatusBarHidden(false);
    Clock::current().cancel(splashTimer_);
    // A zero handle marks the timer as stopped for splashTimerRunning and
    // loginHelperShouldDisplayLoginUI.
    splashTimer_ = 0;
}

void SplashScreenController::splashTimerDone() {
    // Cleared before startSegue, so a later login-UI request goes straight through.
    splashTimer_ = 0;
    if (shouldShowLoginUI_) {
        shouldShowLoginUI_ = false;
        startSegue();
    }
}

void SplashScreenController::loginHelperShouldDisplayLoginUI(LoginHelper* helper) {
    Q_UNUSED(helper);
    if (leaving_)
        return;
    // Example: a request at 0.4 s waits for the timer at 1.5 s, while a request at 2 s starts the
    // segue now.
    if (splashTimer_ == 0)
        startSegue();
    else
        shouldShowLoginUI_ = true;
}

void SplashScreenController::loginHelperDidFinishLogin(LoginHelper* helper) {
    Q_UNUSED(helper);
    if (leaving_)
        return;
    // Set before loading, so a repeat finish or a later login-UI request is ignored.
    leaving_ = true;
    LoginTransitionCoordinator::claimSession();
    // Both lists load off the main thread; the main view waits for both answers, and a list
    // that failed does not hold it back.
    pendingCatalogLists_ = 2;
    // The QPointer drops answers that arrive after the controller is destroyed.
    QPointer<SplashScreenController> self(this);
    Catalog::instance().loadCategories([self](const std::optional<CategoryList>&) {
        if (self)
            self->catalogAnswered();
    });
    Catalog::instance().loadProducts([self](const std::optional<ProductList>&) {
        if (self)
            self->catalogAnswered();
    });
}

void SplashScreenController::catalogAnswered() {
    // Only the second answer goes on, whether it succeeded or not; the first one just decrements.
    if (--pendingCatalogLists_ != 0)
        return;
    // A session that ended meanwhile has the login screen take the splash's place instead.
    if (!Session::applicationIsOpen())
        return;
    LoginTransitionCoordinator().transitionToMainView();
}

// Presents the helper's alert over the splash and returns true.
bool SplashScreenController::loginHelper(LoginHelper* helper, AlertController* alert) {
    Q_UNUSED(helper);
    presentViewController(alert, true);
    return true;
}

void SplashScreenController::startSegue() {
    // Marks leaving, so later helper callbacks do nothing.
    leaving_ = true;
    LoginTransitionCoordinator().transitionToLoginScreen();
}
