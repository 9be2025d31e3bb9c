/*
 * Drives LoginHelper against the sandbox back end. Each test chooses a user token, or scripts the
 * isValidToken reply, and then runs validateLogin through a recording delegate. It then checks
 * which single outcome arrived, what alert the delegate was offered, and which UserDefaults keys
 * are kept or cleared. The fixture starts the sandbox, resets the session and installs a recording
 * URLOpener in Services, and TearDown undoes all three. The remaining tests call deviceIdentifier,
 * logout and checkPermissions directly.
 */
#include "login/LoginHelper.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Services.h"
#include "session/AccountSettings.h"
#include "session/CacheHelper.h"
#include "session/User.h"
#include "support/SandboxFixture.h"
#include "support/TestSession.h"
#include "support/TestSupport.h"
#include "texts/Language.h"
#include "ui_kit/AlertController.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QSysInfo>

namespace {

// Claims it can open every URL and records each one it is asked to open. Tests use it to see which
// address an alert action tried to reach.
struct RecordingOpener : URLOpener {
    QList<QUrl> opened;
    bool canOpenURL(const QUrl&) override { return true; }
    bool openURL(const QUrl& url) override {
        opened << url;
        return true;
    }
};

// Counts each kind of result. Alerts it accepts are kept in alerts and deleted with the delegate.
struct RecordingLoginDelegate : LoginHelperDelegate {
    int finished = 0;
    int loginUI = 0;
    QList<QPair<QString, QString>> updates;
    QList<AlertController*> alerts;
    bool showsAlerts = true;
    ~RecordingLoginDelegate() override { qDeleteAll(alerts); }
    void loginHelperDidFinishLogin(LoginHelper*) override { ++finished; }
    void loginHelperShouldDisplayLoginUI(LoginHelper*) override { ++loginUI; }
    // The return value tells the helper whether the alert was taken. When showsAlerts is false,
    // the alert is neither recorded nor kept.
    bool loginHelper(LoginHelper*, AlertController* alert) override {
        if (showsAlerts)
            alerts << alert;
        return showsAlerts;
    }
    bool mustUpdateApp(const QString& url, const QString& message) override {
        updates << qMakePair(url, message);
        return true;
    }
    // Finished logins, login-screen requests and update requests together. validate expects
    // exactly one of them.
    int outcomes() const { return finished + loginUI + int(updates.size()); }
};

class LoginHelperSandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startOnSandbox(sandbox));
        resetSession();
        // Alert actions that open an address reach the recorder instead of the system.
        Services::set<URLOpener>(opener);
    }
    void TearDown() override {
        Services::set<URLOpener>(nullptr);
        resetSession();
        leaveSandboxBackEnd();
    }
    void validate() {
        LoginHelper helper(&delegate);
        helper.validateLogin();
        // Validation answers asynchronously, so this waits for the first outcome. The count is
        // then checked to make sure that only one outcome arrived.
        ASSERT_TRUE(waitUntil([&] { return delegate.outcomes() > 0; }));
        EXPECT_EQ(delegate.outcomes(), 1);
    }
    // The endpoint that scripted replies are bound to in these tests.
    const QString path = SandboxServer::apiPath("/users/isValidToken.json");
    // Members are built in declaration order and destroyed in reverse order. The temporary
    // defaults therefore exist before the sandbox starts and outlive it.
    TemporaryDefaults defaults;
    SandboxFixture sandbox;
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    RecordingLoginDelegate delegate;
};

TEST_F(LoginHelperSandboxTest, ForcedUpdateOffersTheStorePage) {
    // A sandbox token whose validation demands an update. The expected address and message come
    // from the sandbox's updateInfo, not from literals.
    TarvelloSDK::sharedSDK().setUserToken(QString("tok_aurora_ana_forced_update"));
    validate();
    const QVariantMap update = sandbox.state().updateInfo();
    ASSERT_EQ(delegate.updates.size(), 1);
    EXPECT_EQ(delegate.updates.first().first, update.value("urlAppStoreIOS").toString());
    EXPECT_EQ(delegate.updates.first().second, update.value("updateMessage").toString());
    // A forced update leaves no logged-in user and no saved lastUser.
    EXPECT_FALSE(User::instance().isLoggedIn());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey("lastUser"));

    ASSERT_EQ(delegate.alerts.size(), 1);
    AlertController* alert = delegate.alerts.first();
    EXPECT_EQ(alert->message(), update.value("updateMessage").toString());
    ASSERT_EQ(alert->actions().size(), 1);
    // Running the alert's only action should open the store address through the recording opener.
    alert->actions().first()->execute();
    EXPECT_EQ(opener->opened, QList<QUrl>{QUrl(update.value("urlAppStoreIOS").toString())});
}

TEST_F(LoginHelperSandboxTest, UpdateAlertOpensOnlyWebAddresses) {
    QVariantMap answer = sandbox.state().sessionAnswer(
        *sandbox.state().userForToken(sandbox.merchantToken()), sandbox.merchantToken());
    // The raised minSDKVersion makes the reply demand an update. The store address is a file URL
    // rather than a web one.
    answer.insert("minSDKVersion", "99");
    answer.insert("updateMessage", "Actualiza");
    answer.insert("urlAppStoreIOS", "file:///etc/passwd");
    sandbox->script("POST", path, SandboxReply::json(answer));
    validate();
    ASSERT_EQ(delegate.alerts.size(), 1);
    delegate.alerts.first()->actions().first()->execute();
    // The action runs, but the non-web address is not opened.
    EXPECT_TRUE(opener->opened.isEmpty());
}

TEST_F(LoginHelperSandboxTest, UpdateVersionRefusalOffersTheAlertAndTheLoginScreen) {
    // lastMode is set first so the test can show that the refusal clears it.
    UserDefaults::standardUserDefaults().setObject(QString("catalog"), "lastMode");
    TarvelloSDK::sharedSDK().setUserToken(QString("tok_aurora_ana_update_version"));
    validate();
    EXPECT_EQ(delegate.loginUI, 1);
    ASSERT_EQ(delegate.alerts.size(), 1);
    EXPECT_EQ(delegate.alerts.first()->message(),
              sandbox.state().updateInfo().value("updateMessage").toString());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasKey("lastMode"));
}

TEST_F(LoginHelperSandboxTest, DeviceIdentifierFollowsTheDeviceName) {
    UserDefaults& store = UserDefaults::standardUserDefaults();
    const QString name = QSysInfo::machineHostName();
    const QString kept = name + "_KEPT";
    store.setObject(kept, "activationCode");
    // A stored code that starts with this machine's host name and an underscore is sent unchanged
    // as deviceId.
    validate();
    EXPECT_EQ(sandbox->lastRequest().field("deviceId"), kept);

    // Two stale codes: one with another host's prefix, and one that is the host name minus its
    // last character with no underscore. Each must be replaced.
    for (const QString& stale : {QString("another-device_ABC"), name.left(name.size() - 1)}) {
        store.setObject(stale, "activationCode");
        const QString made = LoginHelper::deviceIdentifier();
        EXPECT_NE(made, stale);
        EXPECT_TRUE(made.startsWith(name + "_"));
        // The new identifier is the host name, an underscore, and a 36-character suffix.
        EXPECT_EQ(made.size(), name.size() + 1 + 36);
        // Upper-casing everything and then restoring the host name leaves the identifier
        // unchanged. So the suffix has no lower-case letters, while the host name keeps its own
        // case.
        EXPECT_EQ(made, made.toUpper().replace(name.toUpper(), name));
        EXPECT_EQ(store.stringForKey("activationCode"), made);
    }
}

TEST_F(LoginHelperSandboxTest, LogoutKeepsTheDeviceAndTheExpiryMarker) {
    validate();
    ASSERT_EQ(delegate.finished, 1);
    UserDefaults& store = UserDefaults::standardUserDefaults();
    const QString device = store.stringForKey("activationCode");
    // The expiry flag and a currency are stored before logout, so the test can see what logout
    // keeps and what it clears.
    CacheHelper().setSessionExpired();
    store.setObject(QVariantMap{{"code", "840"}}, "defaultCurrency");

    LoginHelper().logout();
    EXPECT_FALSE(User::instance().isLoggedIn());
    for (const char* key : {"lastUser", "lastUserSettings", "lastMode", "defaultCurrency"})
        EXPECT_FALSE(store.hasKey(key)) << key;
    EXPECT_EQ(store.stringForKey("activationCode"), device);
    EXPECT_TRUE(CacheHelper().isSessionExpired());

    // Without the back end the next validation shows the login screen and keeps the device.
    sandbox->script("POST", path, SandboxReply::dropped());
    // A fresh delegate starts the counts at zero for the second validation.
    delegate = RecordingLoginDelegate();
    validate();
    EXPECT_EQ(delegate.loginUI, 1);
    EXPECT_EQ(store.stringForKey("activationCode"), device);
}

TEST_F(LoginHelperSandboxTest, LocationCheck) {
    LoginHelper helper(&delegate);
    helper.checkPermissions();
    // While locationServicesRequested is unset, checkPermissions offers no alert.
    EXPECT_TRUE(delegate.alerts.isEmpty());

    UserDefaults::standardUserDefaults().setObject(QString("Y"), "locationServicesRequested");
    // A machine with a location source would raise no alert, so the remaining checks cannot run
    // there.
    if (LoginHelper::locationServicesAvailable())
        GTEST_SKIP() << "this machine has a location source";
    helper.checkPermissions();
    ASSERT_EQ(delegate.alerts.size(), 1);
    EXPECT_EQ(delegate.alerts.first()->message(),
              Language::textForFile("GlobalTexts", "geolocationDisabled"));

    // A delegate that does not show message boxes never sees one.
    delegate.showsAlerts = false;
    helper.checkPermissions();
    // The count stays at one, because the refusing delegate does not record the alert.
    EXPECT_EQ(delegate.alerts.size(), 1);
}

} // namespace
