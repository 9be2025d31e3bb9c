/*
 * Implements the settings and bank-link commands. Each one starts a QObject run that deletes
 * itself: it polls the UI every 50 ms, acts on each screen once that screen is ready, and hands
 * one result map to the completion. SettingsRun moves a stage counter through the configuration
 * screen, the reset alert and Done. BankLinkRun first primes the user and the bank-account status,
 * then presents a blank controller to ask from and has the status controller try to pay. It then
 * types into the link screen. checkSettingsCommand validates the arguments, and runSettingsCommand
 * creates a run only when they pass.
 */
#include "SettingsCommands.h"
#include "WatchedClock.h"
#include "WindowPicture.h"

#include "model/values/CBUStatus.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "session/AccountSettings.h"
#include "session/User.h"
#include "settings/bank_account/CBUStatusController.h"
#include "settings/bank_account/TVLinkCBUViewController.h"
#include "settings/configuration/ConfigurationController.h"
#include "ui_kit/AlertController.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"

#include <QAbstractButton>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace {

// Time is counted in these steps rather than measured, so a slow event loop stretches every wait
// that is built on them.
constexpr int kSettingsStepMs = 50;
// With 50 ms steps this gives up on the 601st tick, the first at which elapsed_ exceeds 30000.
constexpr int kSettingsGiveUpMs = 30000;

// Drives the settings screen as a merchant would, one step whenever the screen is ready for
// it, then reports once.
class SettingsRun : public QObject {
public:
    // The folder is made before any picture is taken, and the ticker starts before the SDK
    // presents the settings. If the first ticks find no screen yet, stage 0 just waits. The run
    // owns itself: runSettingsCommand keeps no pointer, and finish() schedules the deletion.
    SettingsRun(QWidget* host, const QString& folder, TarvelloSDK::Completion completion)
        : host_(host)
        , folder_(folder)
        , completion_(std::move(completion))
        , clock_(WatchedClock::install()) {
        makePictureFolder(folder_);
        connect(&ticker_, &QTimer::timeout, this, [this] { step(); });
        ticker_.start(kSettingsStepMs);
        TarvelloSDK::sharedSDK()
            .presentSettingsFromViewControllerAllowPictureChangeAllowReaderChange(host, true, true);
    }

private:
    Window* window() const { return Window::forWidget(host_); }
    // The settings screen counts only as the root of a navigation controller that is the window's
    // first presented controller. Any other arrangement gives null, and the current stage waits.
    ConfigurationController* screen() const {
        const auto stack = window()->presentedViewControllers();
        auto* nav = stack.isEmpty() ? nullptr : qobject_cast<NavigationController*>(stack.first());
        return nav && !nav->viewControllers().isEmpty()
                   ? qobject_cast<ConfigurationController*>(nav->viewControllers().first())
                   : nullptr;
    }
    // Only the last presented controller is checked, so an alert counts only while it is on top of
    // the stack.
    SystemAlert* alert() const {
        const auto stack = window()->presentedViewControllers();
        return stack.isEmpty() ? nullptr : qobject_cast<SystemAlert*>(stack.last());
    }
    bool busy(ConfigurationController* settings) const {
        return ActivityIndicator::isDisplayingActivityIndicator(settings->view());
    }
    // The window as the merchant sees it, with what is presented over it.
    void shoot(const QString& name) {
        const QString file = saveWindowPicture(window(), QDir(folder_).filePath(name));
        if (!file.isEmpty())
            screenshots_.append(file);
    }

    // One tick performs at most one action. A stage that finds its screen not ready returns
    // without advancing, and the next tick tries again.
    void step() {
        elapsed_ += kSettingsStepMs;
        if (elapsed_ > kSettingsGiveUpMs) {
            finish(false);
            return;
        }
        ConfigurationController* settings = screen();
        switch (stage_) {
        case 0: // the screen shows: picture of it, then the feedback switch
            // The clock must be still and no activity indicator shown, so the picture does not
            // catch a transition. The switch is clicked only if its outlet exists and "feedback"
            // is among the visible rows, but the stage advances either way.
            if (!settings || !settings->isVisible() || busy(settings) || !clock_->isStill())
                return;
            rows_ = settings->visibleRows();
            shoot(QStringLiteral("settings.png"));
            if (auto* toggle = settings->outlet<QAbstractButton>(QStringLiteral("feedbackSwitch"));
                toggle && rows_.contains(QStringLiteral("feedback")))
                toggle->click();
            stage_ = 1;
            return;
        case 1: // the switch's answer is in: ask for the reset
            // Waiting until the screen is no longer busy lets the switch's request finish. The
            // value is then read back from AccountSettings, so the report holds what the account
            // ended with, not what was tapped.
            if (!settings || busy(settings) || alert())
                return;
            feedback_ = AccountSettings::instance().feedbackEnabled();
            settings->outlet<QAbstractButton>(QStringLiteral("changePasswordButton"))->click();
            stage_ = 2;
            return;
        case 2: // the reset's message, over the settings
            // The message is read and pictured while the alert is visible and still. Tapping OK is
            // what lets stage 3 proceed, because that stage waits for no alert.
            if (!alert() || !alert()->isVisible() || !clock_->isStill())
                return;
            message_ = alert()->message();
            shoot(QStringLiteral("settings-message.png"));
            alert()->tapButtonWithTitle(QStringLiteral("OK"));
            stage_ = 3;
            return;
        case 3: // Done
            // Done is taken to be the first right bar button item. When there is none, the stage
            // still moves on, and the run ends only when the window empties or the time runs out.
            if (alert() || !settings || !settings->isVisible())
                return;
            if (!settings->navigationItem()->rightBarButtonItems().isEmpty())
                settings->navigationItem()->rightBarButtonItems().first().action();
            stage_ = 4;
            return;
        default:
            // Stage 4 reports success only once the window shows no presented controller at all.
            if (window()->presentedViewControllers().isEmpty())
                finish(true);
            return;
        }
    }

    // Success needs both a closed screen and a captured reset message. A timeout, or a run whose
    // alert had no text, reports false with whatever was gathered. The completion is copied out
    // first so the call does not go through a member of an object already scheduled for deletion.
    void finish(bool closed) {
        ticker_.stop();
        QVariantMap result{{"rows", rows_},
                           {"feedback", feedback_},
                           {"message", message_},
                           {"closed", closed},
                           {"screenshots", screenshots_}};
        const auto completion = completion_;
        deleteLater();
        completion(result, closed && !message_.isEmpty());
    }

    QPointer<QWidget> host_;
    QString folder_;
    TarvelloSDK::Completion completion_;
    std::shared_ptr<WatchedClock> clock_;
    QTimer ticker_;
    int elapsed_ = 0;
    int stage_ = 0;
    QStringList rows_;
    bool feedback_ = false;
    QString message_;
    QStringList screenshots_;
};

// The check before a charge for a merchant without a linked account: the link screen opens,
// the text is typed and sent, and the outcome is reported once the screen has its answer.
class BankLinkRun : public QObject {
public:
    // The user is marked as logged in with the SDK's token, and the account is given a status that
    // needs a CBU, before tryToPay is called. asking_ is a bare controller presented without
    // animation, so the status controller has a screen to work from.
    BankLinkRun(QWidget* host, const QString& text, const QString& folder,
                TarvelloSDK::Completion completion)
        : host_(host)
        , text_(text)
        , folder_(folder)
        , completion_(std::move(completion)) {
        makePictureFolder(folder_);
        User::instance().setIsLoggedIn(true);
        User::instance().setToken(TarvelloSDK::sharedSDK().userToken());
        auto status = std::make_shared<CBUStatus>();
        status->setCbuNeeded(true);
        AccountSettings::instance().setCbuStatus(status);
        asking_ = new ViewController();
        Window::forWidget(host)->rootViewController()->presentViewController(asking_, false);
        checker_ = CBUStatusController::fromController(asking_);
        // Every answer is counted and the last value is kept. Any answer in stage 1 ends the run
        // as "linked", whatever its value; the value itself is reported as "tryToPay".
        checker_->tryToPay([this](bool ok) {
            answers_ += 1;
            answer_ = ok;
        });
        connect(&ticker_, &QTimer::timeout, this, [this] { step(); });
        ticker_.start(kSettingsStepMs);
    }

private:
    // The branch order matters: a timeout wins first. In stage 1, an answer is checked before the
    // failure alert, so if both are present the run is reported as linked.
    void step() {
        elapsed_ += kSettingsStepMs;
        TVLinkCBUViewController* link = checker_ ? checker_->tvLinkCBUViewController() : nullptr;
        if (elapsed_ > kSettingsGiveUpMs) {
            finish(QStringLiteral("timeout"));
        } else if (stage_ == 0 && link && link->isVisible()) {
            // The whole text goes in with one insertText, and the picture is taken afterwards so
            // it shows what was typed. A progress button still disabled after typing ends the run
            // as "invalid", and nothing is sent.
            link->textField()->insertText(text_);
            const QString shot =
                saveWidgetPicture(link->view(), QDir(folder_).filePath("bank-link.png"));
            if (!shot.isEmpty())
                screenshots_.append(shot);
            if (!link->progressButton()->isEnabled()) {
                finish(QStringLiteral("invalid"));
                return;
            }
            link->progressButton()->click();
            stage_ = 1;
        } else if (stage_ == 1 && answers_ > 0) {
            finish(QStringLiteral("linked"));
        } else if (stage_ == 1 && link && link->alertController() &&
                   link->alertController()->isVisible()) {
            failure_ = link->alertController()->title();
            finish(QStringLiteral("failed"));
        }
    }
    // Only the outcome "linked" counts as success. "timeout", "invalid" and "failed" all report
    // false.
    void finish(const QString& outcome) {
        ticker_.stop();
        const QVariantMap result{{"outcome", outcome},
                                 {"answers", answers_},
                                 {"tryToPay", answer_},
                                 {"message", failure_},
                                 {"screenshots", screenshots_}};
        const auto completion = completion_;
        deleteLater();
        completion(result, outcome == QLatin1String("linked"));
    }

    QPointer<QWidget> host_;
    QString text_;
    QString folder_;
    TarvelloSDK::Completion completion_;
    QPointer<ViewController> asking_;
    QPointer<CBUStatusController> checker_;
    QTimer ticker_;
    int elapsed_ = 0;
    int stage_ = 0;
    int answers_ = 0;
    bool answer_ = false;
    QString failure_;
    QStringList screenshots_;
};

} // namespace

// The error is cleared first, so an empty *error after a true answer means the arguments are
// valid. For example, "bank-link a b" answers true with an error, and "settings x" does the same.
bool checkSettingsCommand(const QString& command, const QStringList& arguments, QString* error) {
    error->clear();
    if (command == QLatin1String("bank-link")) {
        if (arguments.size() != 1)
            *error = QStringLiteral("bank-link: takes the CBU or alias to link");
        return true;
    }
    if (command != QLatin1String("settings"))
        return false;
    if (!arguments.isEmpty())
        *error = QStringLiteral("settings: takes no arguments");
    return true;
}

// An unknown command fails the check with an empty error; bad arguments leave the error set. In
// both cases nothing is created. A passing command creates a run that owns itself.
bool runSettingsCommand(const QString& command, const QStringList& arguments, QWidget* host,
                        const QString& screenshots, const TarvelloSDK::Completion& completion,
                        QString* error) {
    if (!checkSettingsCommand(command, arguments, error) || !error->isEmpty())
        return false;
    if (command == QLatin1String("bank-link"))
        new BankLinkRun(host, arguments.first(), screenshots, completion);
    else
        new SettingsRun(host, screenshots, completion);
    return true;
}

QString settingsCommandsUsage() {
    return QStringLiteral(
        "  settings [--screenshots DIR]\n"
        "      opens the settings, turns the feedback switch, asks for a password reset, "
        "taps Done\n"
        "  bank-link TEXT [--screenshots DIR]\n"
        "      checks before a charge for an account without a bank account, links TEXT\n");
}
