/*
 * Tests what the settings screen shows for a given account: which optional rows appear, the header
 * with and without a picture, how rows are packed and the content height worked out, how far the
 * wheel scrolls the footer, and the texts and rectangles of the value labels. The
 * ConfigurationRows fixture empties the account with blank() before each case. show() builds the
 * screen from the storyboard inside a navigation controller in a fresh window. reappear() pushes
 * and pops a plain controller so the screen appears a second time. Cases write to the user and
 * account singletons before show() or between appearances. The first test uses the plain
 * SettingsTest fixture and opens the screen through openSettings() instead.
 */
#include "SettingsFixture.h"
#include "model/values/QRSettings.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "settings/SettingsScreens.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

using namespace settingstest;

namespace {

// The settings screen shown directly in a navigation stack, with the user and settings a case
// sets by hand.
class ConfigurationRows : public SettingsTest {
protected:
    // The base SetUp runs first, then blank(), so every case starts from an account that offers no
    // optional row.
    void SetUp() override {
        SettingsTest::SetUp();
        blank();
    }
    // No optional row offered.
    static void blank() {
        // blank() is static so the table-driven test can call it again inside its loop, between
        // one case and the next.
        resetSession();
        AccountSettings& account = AccountSettings::instance();
        account.setFeedbackSwitchEnabled(false);
        account.setBankInfo({});
        account.setAccountType(nullptr);
        account.setSettingsQR(nullptr);
        account.setIsSubUser(false);
        account.setMidSouth(QString());
        account.setHasVirtualAccount(false);
    }
    // The allowPictureChange property is set before the controller goes into the navigation
    // controller and the window is shown. The default 375 x 667 size is the one the packing and
    // help-card numbers are measured against.
    ConfigurationController* show(bool allowPicture = true, QSize size = QSize(375, 667)) {
        // Each call makes a new window, and the unique_ptr destroys the previous one with its
        // screen. A controller returned by an earlier call should not be used after a later call.
        screenWindow = std::make_unique<Window>();
        auto* shown = qobject_cast<ConfigurationController*>(
            Storyboard::instantiate(SettingsScreens::configurationMain));
        shown->setProperty("allowPictureChange", allowPicture);
        nav = new NavigationController(shown);
        screenWindow->setRootViewController(nav);
        screenWindow->widget()->resize(size);
        screenWindow->makeKeyAndVisible();
        // The fake clock is moved past the presentation so anything timed on it has run.
        // processEvents then delivers whatever that posted before the screen is inspected.
        clock->advance(600);
        QCoreApplication::processEvents();
        return shown;
    }
    // Leaves the screen for a plain one and comes back, so it appears again.
    void reappear() {
        // The push and the pop are both unanimated, and each is followed by a clock advance. The
        // pop is what makes the settings screen appear again, so cases change the settings before
        // calling this.
        nav->pushViewController(new ViewController(), false);
        clock->advance(600);
        nav->popViewControllerAnimated(false);
        clock->advance(600);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The window, and the screen in it, is released before the base class tears down what it
        // set up.
        screenWindow.reset();
        SettingsTest::TearDown();
    }
    std::unique_ptr<Window> screenWindow;
    // QPointer because the window owns the navigation controller; when the window goes, the
    // pointer reads null instead of dangling.
    QPointer<NavigationController> nav;
};

// The two rows every case expects, always last; cases put their optional rows in front of them.
QStringList always() {
    return {"changePassword", "logout"};
}

} // namespace

// Goes through the facade, which must send the token check exactly once before the screen is
// returned.
TEST_F(SettingsTest, OpensThroughTheFacadeAfterTheTokenCheck) {
    ConfigurationController* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(sent("/users/isValidToken.json").size(), 1);
    EXPECT_EQ(label("userName"), "Aurora Centro");
    EXPECT_EQ(label("userEmail"), "ana@cafe-aurora.com\nMID MID-0501-AURORA");
    EXPECT_EQ(label("branchUsed"), "Aurora Centro");
    EXPECT_EQ(settings->title(), "Cuenta Tarvello");
    EXPECT_EQ(settings->visibleRows(),
              QStringList({"branch", "feedback", "accountType", "changePassword", "logout"}));
    EXPECT_EQ(label("accountTypeCurrent"), "Profesional");
    EXPECT_EQ(label("changePasswordLabel"), "Cambiar contraseña");
    EXPECT_EQ(label("branchLabel"), "Sucursal");
    EXPECT_TRUE(settings->outlet<QAbstractButton>("feedbackSwitch")->isChecked());
    EXPECT_TRUE(label("versionNumber").startsWith("Tarvello SDK V"));
    // No side-menu container holds the sheet: its bar has no side-menu button, only "Listo".
    QWidget* bar = sheet()->navigationBar();
    auto* menu = bar->findChild<QAbstractButton*>("menuButton");
    EXPECT_TRUE(!menu || !menu->isVisible());
    auto* done = bar->findChild<QAbstractButton*>("doneButton");
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->isVisible());
    EXPECT_EQ(done->text(), "Listo");
    // The screenshot of the sheet is kept for inspection; a failed save fails the test.
    EXPECT_TRUE(sheet()->view()->grab().save(screenshotPath("settings_sheet_bar.png")));
}

// Each case runs blank(), then its own setUp, then shows a fresh screen. One branch does not earn
// the branch row but two do. A sub-user gets no feedback row even with the switch enabled. Every
// case expects exactly one right bar button.
TEST_F(ConfigurationRows, RowsFollowTheAccount) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        QStringList rows;
    };
    const Case cases[] = {
        {"no branch", [] {}, always()},
        {"one branch",
         [] {
             User::instance().setBranches({QVariantMap{{"id", 1}}});
         },
         always()},
        {"two branches",
         [] {
             User::instance().setBranches({QVariantMap{{"id", 1}}, QVariantMap{{"id", 2}}});
             User::instance().setBranchName("Centro");
         },
         QStringList{"branch"} + always()},
        {"feedback offered", [] { AccountSettings::instance().setFeedbackSwitchEnabled(true); },
         QStringList{"feedback"} + always()},
        {"feedback offered to a sub-user",
         [] {
             AccountSettings::instance().setFeedbackSwitchEnabled(true);
             AccountSettings::instance().setIsSubUser(true);
         },
         always()},
        {"bank data",
         [] {
             AccountSettings::instance().setBankInfo({{"cbu", "0170"}});
         },
         QStringList{"bank"} + always()},
        {"account type",
         [] {
             AccountSettings::instance().setAccountType(
                 UserAccountType::withDictionary({{"accountType", "OCCASIONAL"}}));
         },
         QStringList{"accountType"} + always()},
        {"QR settings",
         [] {
             AccountSettings::instance().setSettingsQR(
                 QRSettings::withDictionary({{"type", "STATIC"}}));
         },
         QStringList{"myQr"} + always()},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to every failure raised in this iteration.
        SCOPED_TRACE(c.name);
        blank();
        c.setUp();
        ConfigurationController* settings = show();
        EXPECT_EQ(settings->visibleRows(), c.rows);
        EXPECT_EQ(settings->navigationItem()->rightBarButtonItems().size(), 1);
    }
}

// Rows are worked out again on each appearance, but unevenly. Bank data added after load makes its
// row appear. An account type added after load does not.
TEST_F(ConfigurationRows, RowsChangingBetweenAppearances) {
    ConfigurationController* settings = show();
    EXPECT_FALSE(settings->visibleRows().contains("bank"));
    AccountSettings::instance().setBankInfo({{"cbu", "0170"}});
    AccountSettings::instance().setAccountType(
        UserAccountType::withDictionary({{"accountType", "PROFESSIONAL"}}));
    reappear();
    // The bank row comes back, between the PIN and bill places; the account type stays away.
    EXPECT_EQ(settings->visibleRows(), QStringList({"bank", "changePassword", "logout"}));
    // The change-password row is pushed down by exactly the height of the bank row that now sits
    // above it.
    EXPECT_EQ(settings->constraint("changePasswordViewConstraint")->constant(),
              settings->rowView("bank")->property("rowHeight").toDouble());

    // Present at load, gone later: the row stays with no description and an empty value.
    ConfigurationController* second = show();
    ASSERT_TRUE(second->visibleRows().contains("accountType"));
    EXPECT_EQ(second->outlet<QLabel>("accountTypeCurrent")->text(), "Profesional");
    AccountSettings::instance().setAccountType(nullptr);
    reappear();
    EXPECT_TRUE(second->visibleRows().contains("accountType"));
    EXPECT_EQ(second->outlet<QLabel>("accountTypeCurrent")->text(), "");
    // The description label is gone only after settle(), which runs the pending work; the empty
    // value text is already there right after reappear().
    settle();
    EXPECT_EQ(second->outlet<QLabel>("accountTypeDescription"), nullptr);
}

// With picture changes off, the picture container and its description are absent and the name and
// email move in to a leading of 19. The email line is the address alone while there is no MID.
TEST_F(ConfigurationRows, HeaderVariants) {
    User::instance().setEmailAddress("ana@cafe-aurora.com");
    ConfigurationController* settings = show(false);
    settle();
    EXPECT_EQ(settings->outlet<QWidget>("userPictureContainerView"), nullptr);
    EXPECT_EQ(settings->outlet<QWidget>("pictureDescription"), nullptr);
    EXPECT_EQ(settings->constraint("userNameLeadingConstraint")->constant(), 19.0);
    EXPECT_EQ(settings->constraint("userEmailLeadingConstraint")->constant(), 19.0);
    EXPECT_EQ(settings->constraint("userEmailBottomConstraint")->constant(), 36.0);
    EXPECT_TRUE(settings->outlet<QLabel>("userName")->alignment() & Qt::AlignLeft);
    EXPECT_EQ(settings->outlet<QLabel>("userEmail")->text(), "ana@cafe-aurora.com");

    // With a virtual account and a MID, the email label gains a second "MID" line. The right bar
    // then has no buttons, against the one the row cases expect.
    AccountSettings::instance().setHasVirtualAccount(true);
    AccountSettings::instance().setMidSouth("M-77");
    ConfigurationController* withPicture = show(true);
    EXPECT_NE(withPicture->outlet<QWidget>("userPicture"), nullptr);
    EXPECT_TRUE(withPicture->navigationItem()->rightBarButtonItems().isEmpty());
    EXPECT_EQ(withPicture->outlet<QLabel>("userEmail")->text(), "ana@cafe-aurora.com\nMID M-77");
}

// The expected offsets come out as follows. Change-password is first, at 0. Logout sits one row
// height below it. The footer top is both row heights plus 9, for example 60.25 * 2 + 9 = 129.5.
// The content height is the root height less 64 (667 gives 603, 2000 gives 1936), but never under
// 550: at 480, 416 rises to 550.
TEST_F(ConfigurationRows, PackingOfTheShownRows) {
    struct Case {
        int rootHeight;
        double rowHeight;
        double logoutOffset;
        double footerTop;
        double contentHeight;
    };
    const Case cases[] = {
        {667, 60, 60, 129, 603},
        {480, 60, 60, 129, 550},
        {480, 60.25, 60.25, 129.5, 550},
        {2000, 60.3, 60.3, 129.6, 1936},
    };
    ConfigurationController* settings = show();
    // The same screen is reused for every case, so each one sets both row heights and the root
    // height again before calling packRows().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rootHeight);
        settings->rowView("changePassword")->setProperty("rowHeight", c.rowHeight);
        settings->rowView("logout")->setProperty("rowHeight", c.rowHeight);
        settings->view()->resize(375, c.rootHeight);
        settings->packRows();
        EXPECT_EQ(settings->constraint("changePasswordViewConstraint")->constant(), 0);
        EXPECT_NEAR(settings->constraint("logoutViewConstraint")->constant(), c.logoutOffset, 1e-4);
        EXPECT_NEAR(settings->constraint("versionNumberTopConstraint")->constant(), c.footerTop,
                    1e-4);
        EXPECT_EQ(settings->constraint("viewHeightConstraint")->constant(), c.contentHeight);
    }
    // With more rows than fit, the content is taller than the screen: offset + 430.
    settings->rowView("changePassword")->setProperty("rowHeight", 300.7);
    settings->view()->resize(375, 667);
    settings->packRows();
    EXPECT_EQ(settings->constraint("viewHeightConstraint")->constant(), int(300.7 + 60.3 + 430));
}

// The footer lies under the rows, below the fold on a short window: turning the wheel to the end
// brings it whole into view, whatever the window's size, and no further than a little below it.
TEST_F(ConfigurationRows, TheWheelBringsTheFooterWholeIntoView) {
    // Two branches, the feedback switch and an account type add three rows, which pushes the
    // footer below the fold on the smaller windows.
    User::instance().setBranches({QVariantMap{{"id", 1}}, QVariantMap{{"id", 2}}});
    User::instance().setBranchName("Centro");
    AccountSettings::instance().setFeedbackSwitchEnabled(true);
    AccountSettings::instance().setAccountType(
        UserAccountType::withDictionary({{"accountType", "PROFESSIONAL"}}));
    for (const QSize size : {QSize(640, 560), QSize(375, 667), QSize(320, 480)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        ConfigurationController* settings = show(true, size);
        settle();
        auto* area = settings->outlet<QScrollArea>("scrollView");
        QWidget* footer = settings->outlet("versionNumberBorder");
        ASSERT_TRUE(area && footer);
        QWidget* viewport = area->viewport();
        // The wheel is aimed at the middle of the viewport so the scroll area, not one of the rows
        // around it, receives it.
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // 40 notches, each a standard 120-unit step with a negative y (downward), are more than
        // enough to reach the end at any of the three sizes.
        for (int notch = 0; notch < 40; ++notch) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
        }
        settle();
        EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
        // The footer's rectangle is mapped into viewport coordinates so it can be compared with
        // viewport->rect().
        const QRect shown(footer->mapTo(viewport, QPoint(0, 0)), footer->size());
        EXPECT_TRUE(viewport->rect().contains(shown))
            << "footer " << shown.y() << ".." << shown.bottom() << " in a viewport of "
            << viewport->height();
        // Scrolled to its end, the screen shows no band of blank space under the footer.
        if (area->verticalScrollBar()->maximum() > 0) {
            EXPECT_LE(viewport->height() - shown.bottom(), 24)
                << "footer ends at " << shown.bottom() << " in a viewport of "
                << viewport->height();
        }
        EXPECT_EQ(footer->findChild<QLabel*>("versionNumber")->text(), "Tarvello SDK V1.0.0");
        EXPECT_TRUE(settings->view()->grab().save(screenshotPath(
            QStringLiteral("settings_footer_%1x%2.png").arg(size.width()).arg(size.height()))));
    }
}

// Tips are on and discounts were never set, so the labels read "SI" and "NO". The exchange rate
// string "1234.5" is shown with its symbol, a thousands separator and two decimals.
TEST_F(ConfigurationRows, ValueLabelsFromTheSettings) {
    AccountSettings& account = AccountSettings::instance();
    account.setTipsEnabled(true);
    account.setAppLanguage("es");
    account.setCurrencies(
        {QVariantMap{{"code", "032"}, {"symbol", "$"}, {"exchangeRate", "1234.5"}}});
    ConfigurationController* settings = show();
    EXPECT_EQ(settings->outlet<QLabel>("tipsEnabled")->text(), "SI");
    EXPECT_EQ(settings->outlet<QLabel>("discountsEnabled")->text(), "NO");
    EXPECT_EQ(settings->outlet<QLabel>("languageUsed")->text(), "Español");
    EXPECT_EQ(settings->outlet<QLabel>("exchangeUsed")->text(), "$ 1,234.50");
    EXPECT_TRUE(settings->outlet<QAbstractButton>("tipsSwitch")->isChecked());
    auto* clientsMore = settings->outlet<QAbstractButton>("clientsButton");
    EXPECT_EQ(clientsMore->text(), "Más información");
    // In Spanish this button's rectangle comes from the Spanish table, and the tips more-info
    // button is hidden.
    EXPECT_EQ(clientsMore->geometry(), QRect(130, 68, 125, 30));
    EXPECT_TRUE(settings->outlet<QWidget>("tipsMoreInfoButton")->isHidden());

    // In English every text and rectangle comes from the English table.
    account.setAppLanguage("en");
    // The language is only read again when the screen appears, so the change needs reappear().
    reappear();
    EXPECT_EQ(settings->outlet<QLabel>("languageUsed")->text(), "English");
    EXPECT_EQ(clientsMore->geometry(), QRect(126, 90, 90, 30));
    EXPECT_EQ(settings->outlet<QAbstractButton>("catalogButton")->geometry(),
              QRect(177, 68, 90, 30));
    // Set back to Spanish, since the account singleton keeps the language.
    account.setAppLanguage("es");
}
