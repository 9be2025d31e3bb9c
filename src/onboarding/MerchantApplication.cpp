#include "onboarding/MerchantApplication.h"

#include "onboarding/OnboardingScreens.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Window.h"
#include "session/CacheHelper.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QCoreApplication>
#include <QList>
#include <utility>

namespace {

// The applications alive, for the application object's teardown.
QList<QPointer<MerchantApplication>>& liveApplications() {
    static QList<QPointer<MerchantApplication>> live;
    return live;
}

// First thing in the application object's teardown, while widgets can still go: the windows of
// the applications still alive go. One held by the application object itself (its child) would
// otherwise go only after that teardown, with its screens' widgets.
void closeApplicationWindows() {
    for (const QPointer<MerchantApplication>& app : std::exchange(liveApplications(), {}))
        if (app)
            delete app->window();
}

} // namespace

MerchantApplication::MerchantApplication(QObject* parent)
    : QObject(parent) {
    static QPointer<QCoreApplication> watched;
    if (QCoreApplication* application = QCoreApplication::instance();
        application && watched != application) {
        watched = application;
        qAddPostRoutine(&closeApplicationWindows);
    }
    liveApplications().removeAll(nullptr);
    liveApplications().append(this);
}

MerchantApplication::~MerchantApplication() {
    delete window_.data();
}

QString MerchantApplication::storedSessionToken() {
    UserDefaults& store = UserDefaults::standardUserDefaults();
    if (!store.hasKey(QStringLiteral("lastUser")))
        return QString();
    const QVariantMap answer =
        CacheHelper::decodeAnswer(store.objectForKey(QStringLiteral("lastUser")).toByteArray());
    const QVariant token = answer.value(QStringLiteral("token"));
    return token.typeId() == QMetaType::QString ? token.toString() : QString();
}

void MerchantApplication::startWithAPIKey(const QString& apiKey) {
    if (window_) {
        window_->makeKeyAndVisible();
        if (QWidget* shown = window_->widget()) {
            shown->raise();
            shown->activateWindow();
        }
        return;
    }
    TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
    sdk.startWithAPIKey(apiKey);
    // Without a stored session the check has no token and leads to the login screen.
    sdk.setUserToken(storedSessionToken());
    window_ = new Window();
    ViewController* splash = Storyboard::instantiateInitial(OnboardingScreens::loginStoryboard);
    window_->setRootViewController(splash);
    window_->makeKeyAndVisible();
}
