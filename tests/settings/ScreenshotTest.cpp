/*
 * Captures screenshots of the settings screen, the picture sheet, the crop editor, the help card
 * and the bank link flow, and saves each as a PNG that must read back as an image.
 * SettingsScreenshots extends the shared settings fixture in two ways: a window of its own for a
 * screen shown alone, and a save helper that paints any presented controllers over the captured
 * widget. Each test first sets the account on the User and AccountSettings singletons. It then
 * drives a screen through its states with the manual clock and saves a picture at each step.
 */
#include "SettingsFixture.h"
#include "model/values/CBUStatus.h"
#include "model/values/QRSettings.h"
#include "settings/SettingsScreens.h"
#include "settings/bank_account/CBUStatusController.h"
#include "settings/bank_account/TVLinkCBUViewController.h"
#include "settings/configuration/PhotoCropController.h"

#include <QPainter>

using namespace settingstest;

namespace {

// Owns shotWindow for screens shown outside the host. TearDown drops it before the base teardown
// runs, so that window is gone before the host's stack is dismissed and the session is reset.
class SettingsScreenshots : public SettingsTest {
protected:
    // The widget with the presentations shown over it, each where it stands on the screen.
    void save(QWidget* widget, const QString& name, Window* over = nullptr) {
        // Settling first lets animations and deferred deletions finish, so the grab shows the
        // final layout.
        settle();
        // A grab paints only the widget and its children. Presented controllers live in their own
        // containers, so they are painted over it below.
        QPixmap shot = widget->grab();
        QPainter painter(&shot);
        // Each container's global position minus this origin gives where it lands in the pixmap.
        // For example, a widget at (100,50) and a container at (120,80) draws the container at
        // (20,30).
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        // Without a window only the widget is captured. Invisible containers are skipped, so a
        // presentation on its way out does not appear.
        if (over)
            for (ViewController* presented : over->presentedViewControllers())
                if (QWidget* container = over->presentationContainer(presented);
                    container && container->isVisible())
                    painter.drawPixmap(container->mapToGlobal(QPoint(0, 0)) - origin,
                                       container->grab());
        // The painter has to end before the pixmap is saved.
        painter.end();
        const QString file = screenshotPath(name);
        // Reading the file back checks that it decodes as an image, not only that the write
        // succeeded.
        ASSERT_TRUE(shot.save(file)) << file.toStdString();
        EXPECT_FALSE(QImage(file).isNull());
    }
    // The screen alone in a navigation stack of its own window, with the account as set.
    ConfigurationController* showScreen(const QSize& size) {
        // Assigning a new window destroys any earlier one, so the second call in SettingsScreen
        // starts from a fresh window.
        shotWindow = std::make_unique<Window>();
        auto* shown = qobject_cast<ConfigurationController*>(
            Storyboard::instantiate(SettingsScreens::configurationMain));
        // The screen becomes the root of a navigation controller, which becomes the window's root.
        // The window is then sized, made visible and settled.
        shotWindow->setRootViewController(new NavigationController(shown));
        shotWindow->widget()->resize(size);
        shotWindow->makeKeyAndVisible();
        settle();
        return shown;
    }
    // The settings screen in the host with its picture sheet up, the merchant having a
    // picture; nullptr when the screen or the sheet does not come.
    ConfigurationController* openPictureSheet() {
        // openSettings returns nullptr when the screen does not show within the wait. The EXPECT
        // records the failure, and the early return lets the caller's ASSERT stop the test.
        ConfigurationController* settings = openSettings();
        EXPECT_NE(settings, nullptr);
        if (!settings)
            return nullptr;
        // Gives the user a picture before asking to change it, as this helper's contract requires.
        User::instance().setImage(QImage(8, 8, QImage::Format_RGB32));
        settings->changePicture(nullptr);
        // The sheet counts as shown once an alert is the last controller presented on the host
        // window.
        const bool shown = waitFor([this] { return alert() != nullptr; });
        EXPECT_TRUE(shown) << "no picture sheet";
        if (!shown)
            return nullptr;
        settle();
        return settings;
    }
    void TearDown() override {
        // The shot window goes first, then the base teardown dismisses the host's presentations
        // and resets the session.
        shotWindow.reset();
        SettingsTest::TearDown();
    }
    std::unique_ptr<Window> shotWindow;
};

// Fills every account field the settings rows depend on. SettingsScreen asserts that this yields
// the seven-row list.
void fullAccount() {
    User& user = User::instance();
    user.setBranches({QVariantMap{{"id", 1}}, QVariantMap{{"id", 2}}});
    user.setBranchName("Aurora Centro");
    user.setEmailAddress("ana@cafe-aurora.com");
    AccountSettings& account = AccountSettings::instance();
    account.setMidSouth("MID-0501-AURORA");
    account.setFeedbackSwitchEnabled(true);
    account.setFeedbackEnabled(true);
    account.setBankInfo({{"cbu", "0170"}});
    account.setAccountType(UserAccountType::withDictionary({{"accountType", "PROFESSIONAL"}}));
    account.setSettingsQR(QRSettings::withDictionary({{"type", "STATIC"}}));
    account.setCanUploadPicture(true);
}

} // namespace

TEST_F(SettingsScreenshots, SettingsScreen) {
    fullAccount();
    // A 375x760 window, taller than the fixture's 375x667 host.
    ConfigurationController* most = showScreen(QSize(375, 760));
    // The rows are checked before the shot, so a picture of the wrong state fails the test instead
    // of being saved.
    ASSERT_EQ(most->visibleRows(), QStringList({"branch", "feedback", "bank", "accountType", "myQr",
                                                "changePassword", "logout"}));
    save(shotWindow->widget(), "settings_most_rows.png");

    // After the reset, feedback, account type, QR, bank info and MID are cleared explicitly. This
    // leaves only changePassword and logout, as the next assertion requires.
    resetSession();
    User::instance().setEmailAddress("caja@kiosco.example");
    User::instance().setBranchName("Kiosco Sur");
    AccountSettings::instance().setFeedbackSwitchEnabled(false);
    AccountSettings::instance().setAccountType(nullptr);
    AccountSettings::instance().setSettingsQR(nullptr);
    AccountSettings::instance().setBankInfo({});
    AccountSettings::instance().setMidSouth(QString());
    ConfigurationController* fewest = showScreen(QSize(375, 667));
    ASSERT_EQ(fewest->visibleRows(), QStringList({"changePassword", "logout"}));
    save(shotWindow->widget(), "settings_fewest_rows.png");
}

TEST_F(SettingsScreenshots, PictureSheetCropAndHelpCard) {
    ConfigurationController* settings = openPictureSheet();
    ASSERT_NE(settings, nullptr);
    // The host is captured together with the fixture window, so the sheet is painted over the
    // settings screen.
    save(&host, "settings_picture_sheet.png", window);
    // Cancelling removes the sheet before the crop editor is presented from the same screen.
    alert()->tapButtonWithTitle("Cancelar");
    settle();

    // A 640x360 blue photo with a 240x240 yellow square at x 200..439 and y 60..299, so the editor
    // has visible content to frame.
    QImage photo(640, 360, QImage::Format_RGB32);
    photo.fill(QColor(70, 130, 180));
    for (int x = 200; x < 440; ++x)
        for (int y = 60; y < 300; ++y)
            photo.setPixel(x, y, qRgb(240, 200, 80));
    // The crop callback ignores the result; only the editor's appearance matters here.
    auto* crop = new PhotoCropController(photo, [](const QImage&) {});
    settings->presentViewController(crop, false);
    // Waits until the editor reports its photo is shown before capturing.
    ASSERT_TRUE(waitFor([crop] { return crop->isPhotoShown(); }));
    save(&host, "settings_crop_editor.png", window);
    crop->dismissViewControllerAnimated(false);
    settle();

    // The help card opens from the clientsButton outlet. Each page change is followed by a manual
    // clock advance so its animation runs before the shot.
    settings->moreInfo(settings->outlet<QAbstractButton>("clientsButton"));
    clock->advance(800);
    save(&host, "settings_help_card.png", window);
    settings->nextPageHelp();
    clock->advance(500);
    save(&host, "settings_help_card_page2.png", window);
    // Closing and advancing 200 ms lets the card go before teardown.
    settings->closeMoreInfo(nullptr);
    clock->advance(200);
}

// On a pad the picture sheet is a popover at the picture button.
TEST_F(SettingsScreenshots, PictureSheetOnPad) {
    // Idiom and screen size are global device state. The end of the test puts back the phone idiom
    // and an empty size.
    Device::current().setIdiom(Device::Idiom::Pad);
    Device::current().setScreenSize(QSize(1024, 768));
    host.resize(1024, 768);
    // One event loop turn applies the resize before the settings are opened.
    runEventLoopTurn();
    ConfigurationController* settings = openPictureSheet();
    ASSERT_NE(settings, nullptr);
    save(&host, "settings_picture_sheet_pad.png", window);
    // Dismisses the popover from the root before the device state is restored.
    window->rootViewController()->dismissViewControllerAnimated(false);
    settle();
    Device::current().setIdiom(Device::Idiom::Phone);
    Device::current().setScreenSize(QSize());
}

TEST_F(SettingsScreenshots, BankLinkScreens) {
    // Logs in as the sandbox merchant behind the facade's token, so the bank link request goes out
    // as that user.
    SandboxUser* merchant = sandbox.state().userForToken(sandbox.merchantToken());
    User::instance().setIsLoggedIn(true);
    User::instance().setUserId(QString::number(merchant->userId));
    User::instance().setToken(sandbox.merchantToken());
    // An empty controller is presented in a navigation controller to act as the one the status
    // checker is taken from.
    auto* asking = new ViewController();
    window->rootViewController()->presentViewController(new NavigationController(asking), false);
    settle();
    // The QPointer turns null if the checker is destroyed.
    QPointer<CBUStatusController> checker = CBUStatusController::fromController(asking);
    auto status = std::make_shared<CBUStatus>();
    // A status that needs a CBU makes tryToPay present the link screen, which is then found as the
    // last presented controller.
    status->setCbuNeeded(true);
    AccountSettings::instance().setCbuStatus(status);
    checker->tryToPay([](bool) {});
    settle();
    auto* link = qobject_cast<TVLinkCBUViewController*>(window->presentedViewControllers().last());
    ASSERT_NE(link, nullptr);
    save(&host, "bank_link_empty.png", window);
    link->textField()->insertText("2850590940090418135201");
    save(&host, "bank_link_valid.png", window);
    // Only the next PUT to the bank-account path fails with 400, so this send ends in an error
    // alert.
    sandbox->scriptOnce("PUT", SandboxServer::apiPath("/account/bank-account"),
                        SandboxReply::failure(400, "CBU inexistente", "UNKNOWN_CBU"));
    link->progressButton()->click();
    // Advancing 300 ms captures the screen while the request is still pending.
    clock->advance(300);
    save(&host, "bank_link_sending.png", window);
    // More than two presentations means the failure alert is on top of the navigation controller
    // and the link screen.
    ASSERT_TRUE(waitFor([this] { return window->presentedViewControllers().size() > 2; }));
    save(&host, "bank_link_failed.png", window);
    // The alert is dismissed before the link screen is closed through its close button.
    window->presentedViewControllers().last()->dismissViewControllerAnimated(false);
    link->outlet<QAbstractButton>("closeButton")->click();
    settle();

    // The same status object, now not needing a CBU but blocked, drives a second tryToPay. Its
    // result is left for TearDown to dismiss.
    status->setCbuNeeded(false);
    status->setBlocked(true);
    checker->tryToPay([](bool) {});
    save(&host, "bank_link_blocked_alert.png", window);
}
