/*
 * Runs the demo's app command. checkAppCommand vets its arguments, and runAppCommand either starts
 * AppWalk or hands a sale to AppRoadAutopilot inside an AppSession. AppWalk drives the merchant
 * application from its splash through login, logout, signup, activation and setup. It polls a
 * fixed list of Steps on a timer: each step waits until its screen is ready and settled on two
 * ticks in a row, prints one JSON line with a picture of the window, then acts. Both paths give
 * the application its own temporary settings store, report through the completion and then delete
 * themselves.
 */
#include "AppCommand.h"

#include "AppRoadAutopilot.h"
#include "DemoOptions.h"
#include "ScratchFolder.h"
#include "WatchedClock.h"
#include "WindowPicture.h"

#include "onboarding/ActivationScreenController.h"
#include "onboarding/LoginController.h"
#include "onboarding/LogoutController.h"
#include "onboarding/MainMenuController.h"
#include "onboarding/MerchantApplication.h"
#include "onboarding/SetupController.h"
#include "onboarding/SignupCompletedController.h"
#include "onboarding/SignupStep1Controller.h"
#include "onboarding/SingupStep2Controller.h"
#include "onboarding/SingupStep3Controller.h"
#include "onboarding/SplashScreenController.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Services.h"
#include "platform/ui/SlidingViewController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "reader/service/ReaderFactory.h"
#include "session/User.h"
#include "texts/Language.h"
#include "ui_kit/AlertController.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

// The walk's poll interval. Since a step needs two settled ticks in a row, no screen is reported
// sooner than one interval after it first settles.
constexpr int kTickMs = 50;
// How long the walk waits for the next step's screen before it gives up: only a walk that waits
// for what never comes gets there, however busy the machine.
constexpr int kGiveUpMs = 30000;

// The walk first refuses this account with a wrong password, then logs it in with
// kMerchantPassword. After logging in with kInactive, the walk waits for the activation screen and
// the signup steps that follow it.
const QString kMerchant = QStringLiteral("marta@cafeaurora.com");
const QString kMerchantPassword = QStringLiteral("Aurora2024");
const QString kInactive = QStringLiteral("nuevo@cafeaurora.com");
const QString kInactivePassword = QStringLiteral("Nuevo2024");
// Both are typed on the third signup step: the account number into accountUniqueNumber and the tax
// id into accountPersonalID.
const QString kBankAccount = QStringLiteral("2850590940090418135201");
const QString kTaxId = QStringLiteral("27333444556");

// Each report is one compact JSON object on its own stdout line, flushed at once so a reader of
// the pipe sees each screen as it is reached.
void printJsonLine(const QVariantMap& line) {
    const QByteArray text =
        QJsonDocument(QJsonObject::fromVariantMap(line)).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One step of the walk: once `ready` holds and the screen in front has settled, the screen is
// reported (when named) and `act` runs.
struct Step {
    QString screen; // empty: nothing to report
    // Polled on every tick until it holds. It must return false, not fail, while its screen is
    // absent.
    std::function<bool()> ready;
    std::function<void()> act;
    // Extra keys for the printed line. It is called at report time, before act, so it reads the
    // screen before the action changes it.
    std::function<QVariantMap()> details;
    // A screen that leaves by itself: the screen that follows it shows. It stood, however briefly;
    // the step is done with the picture taken when it was seen, if it was.
    std::function<bool()> gone;
};

// Created with new and owned by no one. finish ends it with deleteLater after handing the result
// to the completion.
class AppWalk : public QObject {
public:
    AppWalk(const DemoOptions& options, TarvelloSDK::Completion completion)
        : completion_(std::move(completion)) {
        folder_ = options.screenshotFolder(options.pad ? QStringLiteral("app-pad")
                                                       : QStringLiteral("app"));
        makePictureFolder(folder_);
        // A store of its own: the walk starts without a stored session.
        Services::set(std::make_shared<UserDefaults>(store_.path()));
        if (options.pad)
            Device::current().setIdiom(Device::Idiom::Pad);
        // Before any screen: the animations they start are watched.
        watch_ = WatchedClock::install();
        buildSteps();
        // The store and the watched clock are in place before the application is created, and the
        // steps exist before the ticker starts, so the first tick already has a step to wait for.
        app_ = new MerchantApplication(this);
        app_->startWithAPIKey(options.apiKey.value_or(QString()));
        connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
        ticker_.start(kTickMs);
        elapsed_.start();
    }
    // Undoes the constructor's clock and settings-store registrations.
    ~AppWalk() override {
        WatchedClock::uninstall(watch_);
        Services::set<UserDefaults>(nullptr);
    }

private:
    Window* window() const { return app_ ? app_->window() : nullptr; }
    ViewController* top() const { return window() ? window()->topViewController() : nullptr; }
    // Null unless the top view controller is a visible T, so ready tests stay false while another
    // screen or an alert is in front.
    template <class T> T* shown() const {
        auto* screen = qobject_cast<T*>(top());
        return screen && screen->isVisible() ? screen : nullptr;
    }
    // The root screen with nothing presented over it.
    template <class T> T* alone() const {
        // Any presented controller, such as an alert over the login screen, makes this null.
        if (!window() || !window()->presentedViewControllers().isEmpty())
            return nullptr;
        auto* screen = qobject_cast<T*>(window()->rootViewController());
        return screen && screen->isVisible() ? screen : nullptr;
    }
    // Covers both alert kinds. It is empty when neither is on top, which the alert steps use as
    // their ready test.
    QString shownMessage() const {
        if (auto* alert = qobject_cast<AlertController*>(top()))
            return alert->message();
        if (auto* alert = qobject_cast<SystemAlert*>(top()))
            return alert->message();
        return QString();
    }
    // Returns false when no alert is on top or no button has that title; the steps ignore the
    // result.
    bool tap(const QString& title) const {
        if (auto* alert = qobject_cast<AlertController*>(top()))
            return alert->tapActionWithTitle(title);
        if (auto* alert = qobject_cast<SystemAlert*>(top()))
            return alert->tapButtonWithTitle(title);
        return false;
    }
    // Clears the field and then inserts, so the field ends holding exactly the given text; an
    // absent outlet types nothing. The screen must not be null: callers run from act, after ready
    // found the screen.
    static void type(ViewController* screen, const char* field, const QString& text) {
        if (auto* input = screen->outlet<TextField>(QString::fromLatin1(field))) {
            input->setText(QString());
            input->insertText(text);
        }
    }
    static void press(ViewController* screen, const char* button) {
        if (auto* control = screen->outlet<QPushButton>(QString::fromLatin1(button)))
            control->click();
    }
    void logIn(const QString& email, const QString& password) const {
        auto* login = alone<LoginController>();
        type(login, "emailAddress", email);
        type(login, "password", password);
        press(login, "loginButtonSquared");
    }
    // The login screen counts only when it stands alone with no activity indicator, so once a
    // login is sent the step waits until the request has ended.
    bool loginUsable() const {
        auto* login = alone<LoginController>();
        return login && !login->isDisplayingActivityIndicator();
    }

    // Pictures are numbered in order with two digits, and spaces become underscores: the third
    // picture, for "signup step 1", is "03-signup_step_1.png".
    QString shoot(const Step& step) {
        QString name = step.screen;
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return saveWindowPicture(
            window(),
            QDir(folder_).filePath(
                QStringLiteral("%1-%2.png").arg(++shots_, 2, 10, QLatin1Char('0')).arg(name)));
    }

    // standing: the screen is in front, settled; else it has gone (Step::gone).
    void report(const Step& step, bool standing) {
        // A picture taken as the screen was seen is taken again once it has settled.
        QString picture = std::exchange(sighting_, QString());
        // A standing screen with a sighting overwrites that same file with the settled picture. A
        // screen that has gone keeps its sighting, or has no picture if it was never seen.
        if (standing)
            picture = picture.isEmpty() ? shoot(step) : saveWindowPicture(window(), picture);
        QVariantMap line{{"screen", step.screen}, {"screenshot", picture}};
        if (step.details) {
            const QVariantMap more = step.details();
            for (auto it = more.constBegin(); it != more.constEnd(); ++it)
                line.insert(it.key(), it.value());
        }
        printJsonLine(line);
        // Repeats are kept: screens_ lists every named step reported, in order.
        screens_.append(step.screen);
    }

    void tick() {
        // The limit counts from the last finished step. On reaching it, the walk ends unwalked and
        // names the step it was waiting for.
        if (elapsed_.elapsed() > kGiveUpMs) {
            finish(false);
            return;
        }
        if (next_ >= steps_.size()) {
            finish(true);
            return;
        }
        const Step& step = steps_.at(next_);
        // Checked before readiness, so a screen that has already gone is done without a settled
        // picture.
        if (step.gone && step.gone()) {
            done(step, false);
            return;
        }
        // Ready and settled at this tick and the one before: the screen has come in whole,
        // nothing on it moves and what its last change left to the event loop has been done.
        const bool ready = step.ready();
        const bool settled = ready && screenSettled(top(), window(), *watch_);
        // A screen that leaves by itself is pictured as soon as it is seen: it may be gone by
        // the time it has settled.
        if (ready && step.gone && sighting_.isEmpty())
            sighting_ = shoot(step);
        // The step completes only when settled also held at the previous tick: the sequence false,
        // true, true completes on the third tick.
        if (!std::exchange(settledBefore_, settled) || !settled)
            return;
        done(step, true);
    }

    void done(const Step& step, bool standing) {
        // Reset so the next step needs two settled ticks of its own. The timer restarts so each
        // step gets the full kGiveUpMs.
        settledBefore_ = false;
        ++next_;
        elapsed_.restart();
        // The report comes before act, so the picture and details show the screen as it was
        // reached, not as the action leaves it.
        if (!step.screen.isEmpty())
            report(step, standing);
        if (step.act)
            step.act();
    }

    void finish(bool walked) {
        // Stopped first so that no tick runs after the result is out. stoppedAt is empty when
        // walked, and also when the step waited for has no name.
        ticker_.stop();
        const QVariantMap result{{"screens", screens_},
                                 {"walked", walked},
                                 {"stoppedAt", walked ? QString() : steps_.at(next_).screen},
                                 {"setup", setup_}};
        // The completion runs from a local copy. deleteLater deletes the walk only once control is
        // back in the event loop.
        const auto completion = completion_;
        deleteLater();
        completion(result, walked);
    }

    void fillStepTwo() {
        auto* step = shown<SingupStep2Controller>();
        type(step, "phone", QStringLiteral("1145678901"));
        type(step, "birthdate", QStringLiteral("14/03/1990"));
        type(step, "occupation", QStringLiteral("Comerciante"));
        type(step, "address", QStringLiteral("Av. Corrientes 1234"));
        type(step, "city", QStringLiteral("Buenos Aires"));
        step->statePicker()->pickRow(24, 0);
        type(step, "zipCode", QStringLiteral("1043"));
        press(step, "continueButton");
    }
    // Step three is reported only once its bank label has text, which the walk waits for after the
    // unnamed step types the account number.
    bool bankFound() const {
        auto* step = shown<SingupStep3Controller>();
        auto* bank = step ? step->outlet<QLabel>(QStringLiteral("bankName")) : nullptr;
        return bank && !bank->text().isEmpty();
    }
    QVariantMap bankDetails() const {
        auto* step = shown<SingupStep3Controller>();
        // Assumes the screen and the label exist, since it is called at report time, right after
        // bankFound held.
        return {{"bank", step->outlet<QLabel>(QStringLiteral("bankName"))->text()}};
    }
    void finishStepThree() {
        auto* step = shown<SingupStep3Controller>();
        type(step, "accountPersonalID", kTaxId);
        press(step, "finishButton");
    }

    // Steps are added with no gone test; the one step that needs one sets it on steps_.last()
    // after it is added.
    void add(const char* screen, std::function<bool()> ready, std::function<void()> act = {},
             std::function<QVariantMap()> details = {}) {
        steps_.append(Step{
            QString::fromLatin1(screen), std::move(ready), std::move(act), std::move(details), {}});
    }

    // Lists the screens in the order the walk expects them: a refused and an accepted login, the
    // menu and logout, a signup for a new person, then a login with kInactive through activation
    // and signup steps two and three again, then setup and the main view.
    void buildSteps() {
        const auto stepTwo = [this] { return shown<SingupStep2Controller>() != nullptr; };
        const auto stepThree = [this] { return shown<SingupStep3Controller>() != nullptr; };
        const auto typeAccount = [this] {
            type(shown<SingupStep3Controller>(), "accountUniqueNumber", kBankAccount);
        };
        const auto names = [this] {
            auto* step = shown<SingupStep2Controller>();
            return QVariantMap{
                {"firstName", step->outlet<TextField>(QStringLiteral("firstName"))->text()}};
        };
        // Whether the application holds a stored session token; reported with the login screens.
        const auto stored = [] { return !MerchantApplication::storedSessionToken().isEmpty(); };
        const auto mainView = [this] { return alone<SlidingViewController>() != nullptr; };
        const auto completed = [this] { return shown<SignupCompletedController>() != nullptr; };
        const auto leaveCompleted = [this] {
            press(shown<SignupCompletedController>(), "continueButton");
        };

        add("splash", [this] { return shown<SplashScreenController>() != nullptr; });
        add(
            "login", [this] { return loginUsable(); },
            [this] { logIn(kMerchant, QStringLiteral("wrong-password")); },
            [stored] {
                return QVariantMap{{"storedSession", stored()}};
            });
        add(
            "login refused", [this] { return !shownMessage().isEmpty(); },
            [this] { tap(QStringLiteral("OK")); },
            [this] {
                return QVariantMap{{"message", shownMessage()}};
            });
        // Unnamed, because the login screen was already reported: this step only retries with the
        // right password once the refusal alert is gone.
        add(
            "", [this] { return loginUsable(); }, [this] { logIn(kMerchant, kMerchantPassword); });
        add(
            "main view", mainView,
            [this] { alone<SlidingViewController>()->topViewController()->showSlidingMenu(); },
            [] {
                return QVariantMap{{"user", User::instance().emailAddress()}};
            });
        add(
            "menu",
            [this] {
                auto* main = alone<SlidingViewController>();
                return main && main->underLeftViewController() &&
                       main->underLeftViewController()->isVisible();
            },
            [this] {
                press(alone<SlidingViewController>()->underLeftViewController(), "closeSession");
            });
        add(
            "logout question", [this] { return !shownMessage().isEmpty(); },
            [this] { tap(Language::textForFile("Menu", "closeSession")); },
            [this] {
                return QVariantMap{{"message", shownMessage()}};
            });
        // The logout screen stands about a second, its loading overlay up, before the login
        // screen replaces it: on a busy machine it may be gone before it has settled, and the
        // login screen without a stored session shows it stood.
        add("logout", [this] {
            auto* logout = shown<LogoutController>();
            return logout && logout->isDisplayingActivityIndicator();
        });
        // Gone when the login screen is usable and no session is stored: logout has finished even
        // if its own screen never settled in front.
        steps_.last().gone = [this, stored] { return loginUsable() && !stored(); };
        add(
            "login", [this] { return loginUsable(); },
            [this] { alone<LoginController>()->signup(); },
            [this, stored] {
                auto* login = alone<LoginController>();
                return QVariantMap{
                    {"storedSession", stored()},
                    {"email", login->outlet<TextField>(QStringLiteral("emailAddress"))->text()}};
            });
        add(
            "signup step 1", [this] { return shown<SignupStep1Controller>() != nullptr; },
            [this] {
                auto* step = shown<SignupStep1Controller>();
                type(step, "firstName", QStringLiteral("Ana"));
                type(step, "lastName", QStringLiteral("Paz"));
                type(step, "emailAddress", QStringLiteral("ana.paz@example.com"));
                type(step, "password", QStringLiteral("abc12345"));
                type(step, "confirmPassword", QStringLiteral("abc12345"));
                press(step, "continueButton");
            });
        add(
            "signup step 2", stepTwo, [this] { fillStepTwo(); }, names);
        // Unnamed: it types the account number as soon as step three shows, and the named step
        // after it waits for the bank name to appear.
        add("", stepThree, typeAccount);
        add(
            "signup step 3", [this] { return bankFound(); }, [this] { finishStepThree(); },
            [this] { return bankDetails(); });
        add("signup completed", completed, leaveCompleted);
        add(
            "login", [this] { return loginUsable(); },
            [this] { logIn(kInactive, kInactivePassword); });
        add(
            "activation", [this] { return shown<ActivationScreenController>() != nullptr; },
            [this] { press(shown<ActivationScreenController>(), "continueWithActivation"); },
            [] {
                return QVariantMap{{"user", User::instance().emailAddress()}};
            });
        // The inactive account resumes signup at step two, and the same steps as before finish it.
        add(
            "signup step 2", stepTwo, [this] { fillStepTwo(); }, names);
        add("", stepThree, typeAccount);
        add(
            "signup step 3", [this] { return bankFound(); }, [this] { finishStepThree(); },
            [this] { return bankDetails(); });
        add("signup completed", completed, leaveCompleted);
        add(
            "setup", [this] { return shown<SetupController>() != nullptr; },
            [this] {
                auto* setup = shown<SetupController>();
                // Turns on clients and tips, then records all four switches as they stand. setup_
                // goes into the final line and into the result.
                for (const char* name : {"clientsSwitch", "tipsSwitch"})
                    setup->outlet<QCheckBox>(QString::fromLatin1(name))->setChecked(true);
                for (const char* name :
                     {"clientsSwitch", "catalogSwitch", "tipsSwitch", "subusersSwitch"})
                    setup_.insert(QString::fromLatin1(name),
                                  setup->outlet<QCheckBox>(QString::fromLatin1(name))->isChecked());
                press(setup, "doneButton");
            });
        // The last step, with no action: the tick after it finds no step left and finishes walked.
        add("main view", mainView, {}, [this] {
            return QVariantMap{{"user", User::instance().emailAddress()}, {"setup", setup_}};
        });
    }

    TarvelloSDK::Completion completion_;
    // Member initialisers run before the constructor body, so this folder exists when its path is
    // registered as the settings store.
    QTemporaryDir store_{ScratchFolder::folderTemplate(QStringLiteral("store"))};
    QString folder_;
    QPointer<MerchantApplication> app_;
    QList<Step> steps_;
    // Index of the step being waited for; it equals steps_.size() once all steps are done.
    qsizetype next_ = 0;
    bool settledBefore_ = false;
    std::shared_ptr<WatchedClock> watch_;
    QTimer ticker_;
    // Measures time since the last finished step, or since the start, against kGiveUpMs.
    QElapsedTimer elapsed_;
    int shots_ = 0;
    // The picture of the next step's screen taken as it was seen, before it settled.
    QString sighting_;
    QStringList screens_;
    QVariantMap setup_;
};

// The merchant application for a sale's walk: a store of its own, so the walk starts without a
// stored session, and the window on the splash. Goes with the walk.
class AppSession : public QObject {
public:
    // simulatedReader: the session installed the simulated reader and takes it away at the end.
    AppSession(const DemoOptions& options, bool simulatedReader)
        : simulatedReader_(simulatedReader) {
        Services::set(std::make_shared<UserDefaults>(store_.path()));
        if (options.pad)
            Device::current().setIdiom(Device::Idiom::Pad);
        app_ = new MerchantApplication(this);
        app_->startWithAPIKey(options.apiKey.value_or(QString()));
    }
    ~AppSession() override {
        // The screens go first, then the reader they may still be waiting on: its timers end
        // while the clock that runs them is there.
        delete app_.data();
        if (simulatedReader_)
            Services::set<ReaderFactory>(nullptr);
        Services::set<UserDefaults>(nullptr);
    }
    Window* window() const { return app_ ? app_->window() : nullptr; }

private:
    bool simulatedReader_;
    QTemporaryDir store_{ScratchFolder::folderTemplate(QStringLiteral("store"))};
    QPointer<MerchantApplication> app_;
};

// The simulated reader in force for the walk's card sale (without --reader the walk puts it in
// force; another --reader is refused with the line); the card's profile.
QString prepareSimulatedCard(const DemoOptions& options) {
    // The simulated kind is set on the shared SDK only when no --reader was given; for card
    // payments, checkAppCommand has already refused any other --reader. Without --card, the
    // profile is "chip-pin".
    if (!options.readerKind)
        TarvelloSDK::sharedSDK().setCardReaderKind(QLatin1String(ReaderFactory::kSimulated));
    return options.card.isEmpty() ? QStringLiteral("chip-pin") : options.card;
}

// app sale AMOUNT --pay cash|card ... and app cart, their line checked: the walk through a sale.
void startAppRoad(const DemoOptions& options, const TarvelloSDK::Completion& completion) {
    // The first argument picks the road. A cart sale always pays cash, and a typed sale passes its
    // amount text and --pay through as given.
    const QString road = options.arguments.value(0);
    AppRoadAutopilot::Script script;
    script.cart = road == QLatin1String("cart");
    if (script.cart) {
        script.pay = QStringLiteral("cash");
    } else {
        script.amount = options.arguments.value(1);
        script.pay = options.pay;
        if (options.pay == QLatin1String("card"))
            script.card = prepareSimulatedCard(options);
    }
    script.email = kMerchant;
    script.password = kMerchantPassword;
    script.institution = options.institution;
    script.plan = options.plan;
    script.receipt = options.receipt;
    script.screenshots = options.screenshotFolder(QStringLiteral("app-") + road);
    // The session removes the reader factory at its end when paying by card. It also parents the
    // pilot, so deleting the session after the result ends the pilot too.
    auto* session = new AppSession(options, script.pay == QLatin1String("card"));
    auto* pilot = new AppRoadAutopilot(
        session->window(), script,
        [session, completion](const QVariantMap& result, bool success) {
            // deleteLater, not delete, because the session owns the pilot that is running this
            // callback.
            session->deleteLater();
            completion(result, success);
        },
        session);
    pilot->start();
}

} // namespace

// Returns false only for another command. True means this is the app command, with error left
// empty when its arguments are usable.
bool checkAppCommand(const DemoOptions& options, QString* error) {
    error->clear();
    if (options.command != QLatin1String("app"))
        return false;
    if (options.arguments.isEmpty())
        return true;
    const QString road = options.arguments.value(0);
    if (road == QLatin1String("sale")) {
        bool number = false;
        const double amount = options.arguments.value(1).toDouble(&number);
        // Exactly one amount that parses as a number above zero: "600" passes, while "0" and "abc"
        // fail with amountHint's help.
        if (options.arguments.size() != 2 || !number || amount <= 0)
            *error = QStringLiteral("app sale takes one AMOUNT above zero") +
                     amountHint(options.arguments.value(1));
        else if (options.pay.isEmpty())
            *error = QStringLiteral("app sale needs --pay cash or --pay card");
        else if (options.pay == QLatin1String("card") && options.readerKind &&
                 readerKindInForce(options) != QLatin1String(ReaderFactory::kSimulated))
            *error = QStringLiteral("app sale: --pay card needs the simulated reader");
    } else if (road == QLatin1String("cart")) {
        // Only --pay card is refused; the cart road pays cash whatever else is given.
        if (options.arguments.size() != 1 || options.pay == QLatin1String("card"))
            *error = QStringLiteral("app cart takes no arguments and pays cash");
    } else {
        *error = QStringLiteral("app: sale AMOUNT, cart, or nothing");
    }
    return true;
}

bool runAppCommand(const DemoOptions& options, const TarvelloSDK::Completion& completion,
                   QString* error) {
    // Runs the same check again, so a rejected command or one that is not app starts nothing.
    if (!checkAppCommand(options, error) || !error->isEmpty())
        return false;
    // The walk owns itself and ends with deleteLater; the road's session is freed from the pilot's
    // completion.
    if (options.arguments.isEmpty())
        new AppWalk(options, completion);
    else
        startAppRoad(options, completion);
    return true;
}

QString appCommandUsage() {
    return QStringLiteral(
        "  app [--pad] [--screenshots DIR]\n"
        "      starts the merchant application at its splash and walks login, logout, signup,\n"
        "      activation and setup\n"
        "  app sale AMOUNT --pay cash|card [--card PROFILE] [--receipt ADDRESS]\n"
        "           [--screenshots DIR]\n"
        "      logs in and sells AMOUNT typed on the keypad through \"Nuevo cobro\"\n"
        "  app cart [--receipt ADDRESS] [--screenshots DIR]\n"
        "      logs in and sells two catalog products and a typed-in line, edited in the cart,\n"
        "      for cash\n");
}

namespace {

// The one application of the demo window's button: opened again, its window comes back as it
// was left.
QPointer<MerchantApplication>& windowsApplication() {
    // The pointer turns null if the application is deleted, and the next open then creates a new
    // one.
    static QPointer<MerchantApplication> app;
    return app;
}

} // namespace

void openMerchantApplication(const QString& apiKey) {
    QPointer<MerchantApplication>& app = windowsApplication();
    // Parented to the application object, so it lives until the program ends. Later opens reuse it
    // and only start it again with the key.
    if (!app)
        app = new MerchantApplication(QCoreApplication::instance());
    app->startWithAPIKey(apiKey);
}

Window* merchantApplicationWindow() {
    const QPointer<MerchantApplication>& app = windowsApplication();
    return app ? app->window() : nullptr;
}
