#include "ChargeAutopilot.h"
#include "AmountReadBack.h"
#include "PlanChoice.h"
#include "SigningAutopilot.h"
#include "WatchedClock.h"
#include "WindowPicture.h"

#include "SDK/presenters/SDKSheetFlow.h"
#include "api/APIConfiguration.h"
#include "payment/card_reading/DeviceController.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "reader/simulated/CardProfile.h"
#include "reader/simulated/SimulatedReader.h"
#include "ui_kit/CustomActivityView/ActivityIndicator.h"

#include "platform/ui/TextField.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdio>
#include <utility>

namespace {

constexpr int kChargeStepMs = 100;
constexpr int kPatienceSteps = 150; // 15 s on one screen without progress
constexpr int kMaxSteps = 1800;     // 3 min for the whole run
constexpr int kMaxVisits = 4;       // a screen (other than an alert) coming up more often loops
constexpr int kMovingSteps = 50;    // 5 s: a screen that never keeps still is pictured as it is

QString titleOfRow(TableView* table, int row) {
    QWidget* cell = table->cellForRowAtIndexPath({0, row});
    auto* label = cell ? cell->findChild<QLabel*>(QStringLiteral("creditCardTitle")) : nullptr;
    return label ? label->text() : QString();
}

void say(const QString& line) {
    std::fprintf(stderr, "autopilot: %s\n", qPrintable(line));
}

} // namespace

ChargeAutopilot::ChargeAutopilot(QWidget* host, Script script, QObject* parent)
    : QObject(parent)
    , host_(host)
    , script_(std::move(script)) {}

ChargeAutopilot::~ChargeAutopilot() {
    if (clock_) {
        clock_->cancel(ticker_);
        WatchedClock::uninstall(clock_);
    }
}

bool ChargeAutopilot::prepareReader(QString* error) {
    auto reader = std::dynamic_pointer_cast<SimulatedReader>(ReaderFactory::current());
    if (!script_.card.isEmpty()) {
        if (!reader) {
            *error = QStringLiteral("--card needs --reader simulated");
            return false;
        }
        if (!CardProfile::named(script_.card)) {
            *error = QStringLiteral("unknown card profile: ") + script_.card;
            return false;
        }
    }
    cardholder_ = CardPresenter(std::move(reader), script_.card);
    return true;
}

void ChargeAutopilot::start() {
    if (!script_.screenshots.isEmpty())
        makePictureFolder(script_.screenshots);
    clock_ = WatchedClock::install();
    ticker_ = clock_->repeatEvery(kChargeStepMs, this, [this] { step(); });
}

void ChargeAutopilot::step() {
    Window* window = host_ ? Window::forWidget(host_) : nullptr;
    if (!window)
        return;
    ViewController* top = window->topViewController();
    if (auto* nav = qobject_cast<NavigationController*>(top))
        top = nav->topViewController();
    if (!top)
        return;
    const bool waiting = waitsForTheBackEnd(window, top);
    if (!ticker_)
        return;
    if (!waiting) {
        if (++steps_ > kMaxSteps) {
            fail(QStringLiteral("the run did not end after %1 steps; on %2")
                     .arg(kMaxSteps)
                     .arg(nameOf(top)));
            return;
        }
        if (presentCardWhenAsked(top))
            return;
    }
    if (top != lastScreen_) {
        if (qobject_cast<SystemAlert*>(top) && !sawAlert_)
            alertOver_ = lastScreen_;
        lastScreen_ = top;
        idleSteps_ = 0;
        tapped_ = false;
        typedAmount_ = false;
        movingSteps_ = 0;
        settled_ = false;
        pictured_ = false;
        picturedLoad_ = false;
        const QString name = nameOf(top);
        if (!qobject_cast<SystemAlert*>(top) && ++visits_[name] > kMaxVisits) {
            fail(QStringLiteral("%1 came up %2 times; the run goes round in circles")
                     .arg(name)
                     .arg(visits_[name]));
            return;
        }
        backFromAlert_ = sawAlert_ && !qobject_cast<SystemAlert*>(top);
    }
    // A screen that writes to the back end is pictured as it shows (its loading overlay), and
    // nothing on it is tapped until its answer has come.
    if (waiting) {
        if (top != window->rootViewController())
            pictureWhenShown(top);
        return;
    }
    // Back from an answered alert: the same step would fail again. On the card-reading screen
    // after the card was read, the reader tells what follows (presentCardWhenAsked). Back on the
    // screen the alert came over, what was asked there was refused: the run ends with what the
    // merchant was told, and nothing is asked again.
    if (std::exchange(backFromAlert_, false)) {
        sawAlert_ = false;
        if (!(qobject_cast<DeviceController*>(top) && cardholder_.cardRead())) {
            if (top == alertOver_) {
                fail(QStringLiteral("the merchant was shown \"%1\" on %2, and the run ends there")
                         .arg(lastAlert_, nameOf(top)));
                return;
            }
            giveUp(top);
            return;
        }
    }
    // The host's own window, once the sheet has gone, is no screen of the run's.
    act(top, top == window->rootViewController() || pictureWhenShown(top));
}

bool ChargeAutopilot::waitsForTheBackEnd(Window* window, ViewController* top) {
    const bool waiting =
        top->isWaitingForBackEnd() ||
        (top == window->rootViewController() && window->presentedViewControllers().isEmpty() &&
         SDKSheetFlow::isFlowOnScreen());
    if (!waiting) {
        waiting_.invalidate();
        return false;
    }
    if (!waiting_.isValid()) {
        waiting_.start();
        return true;
    }
    // The card's report, its reversal and its look-up, each as long as the client waits.
    const qint64 bound = 3 * qint64(APIConfiguration::current()->requestTimeout()) + 30000;
    if (waiting_.elapsed() > bound) {
        fail(QStringLiteral("the back end has not answered on %1 after %2 s")
                 .arg(nameOf(top))
                 .arg(waiting_.elapsed() / 1000));
        return true;
    }
    return true;
}

// The run ends at a card wait when the cardholder has no card for it (see CardPresenter), and at
// the card-reading screen of any other reader than the simulated one, which never reads a card.
bool ChargeAutopilot::presentCardWhenAsked(ViewController* screen) {
    // A card row with one plan only goes to the card reading without the plan picker.
    if (qobject_cast<DeviceController*>(screen) && wantsWholePayment() &&
        !std::exchange(planSaid_, true))
        say(PlanChoice::onlyPlanTaken(institution_));
    if (qobject_cast<DeviceController*>(screen) && !cardholder_.hasReader()) {
        fail(QStringLiteral("the card-reading screen waits for a card reader; only the simulated "
                            "one reads cards here (--reader simulated --card PROFILE)"));
        return true;
    }
    const QString reason = cardholder_.answerCardWait(screen, lastAlert_);
    if (reason.isEmpty())
        return false;
    fail(reason);
    return true;
}

bool ChargeAutopilot::settled(ViewController* screen) const {
    return screenSettled(screen, host_ ? Window::forWidget(host_) : nullptr, *clock_);
}

// A screen is pictured as a person sees it once it has settled, and was settled at the step
// before too: what the last change left to the event loop (a widget shown, a layout redone)
// has then been done. While its loading overlay covers it, that overlay, and its content once
// the overlay is gone. True once the content is pictured, or when no pictures are asked.
bool ChargeAutopilot::pictureWhenShown(ViewController* screen) {
    if (script_.screenshots.isEmpty() || pictured_)
        return true;
    const bool settledBefore = std::exchange(settled_, settled(screen));
    if (!(settled_ && settledBefore)) {
        if (++movingSteps_ < kMovingSteps)
            return false;
        if (movingSteps_ == kMovingSteps)
            say(QStringLiteral("%1 does not keep still; pictured as it is").arg(nameOf(screen)));
    }
    if (ActivityIndicator::isDisplayingActivityIndicator(screen->mainView())) {
        if (!std::exchange(picturedLoad_, true)) {
            saveScreen(screen, QStringLiteral("-loading"));
            movingSteps_ = 0; // the overlay's fade-out is still to come
        }
        return false;
    }
    pictured_ = true;
    saveScreen(screen, QString());
    return true;
}

void ChargeAutopilot::saveScreen(ViewController* screen, const QString& suffix) {
    if (script_.screenshots.isEmpty())
        return;
    // The topmost presented screen's own window when there is one, else the host's.
    QWidget* shown = host_->window();
    Window* window = Window::forWidget(host_);
    if (window) {
        const auto presented = window->presentedViewControllers();
        for (auto it = presented.crbegin(); it != presented.crend(); ++it)
            if (QWidget* container = window->presentationContainer(*it)) {
                shown = container;
                break;
            }
    }
    const QString file = QDir(script_.screenshots)
                             .filePath(QStringLiteral("%1-%2%3.png")
                                           .arg(++shots_, 2, 10, QChar('0'))
                                           .arg(nameOf(screen), suffix));
    saveWidgetPicture(shown, file, window);
}

QString ChargeAutopilot::nameOf(ViewController* screen) {
    return screen->storyboardIdentifier().isEmpty()
               ? QString::fromLatin1(screen->metaObject()->className())
               : screen->storyboardIdentifier();
}

void ChargeAutopilot::fail(const QString& reason) {
    if (clock_)
        clock_->cancel(std::exchange(ticker_, 0));
    say(QStringLiteral("gives up: ") + reason);
    emit failed(reason);
}

void ChargeAutopilot::giveUp(ViewController* screen) {
    // Closing once did not end the run: closing again will not either.
    if (++giveUps_ > 1) {
        fail(QStringLiteral("nothing more to do on %1 and closing did not end the run")
                 .arg(nameOf(screen)));
        return;
    }
    say(QStringLiteral("nothing more to do on this screen"));
    closeSheet(screen);
}

// As a person leaving the flow: the left bar button of the sheet's first screen ("Salir",
// "Cancelar"), else the sheet is dismissed.
void ChargeAutopilot::closeSheet(ViewController* screen) {
    // The screen on its way out is not acted on again.
    tapped_ = true;
    NavigationController* nav = screen->navigationController();
    ViewController* root =
        nav && !nav->viewControllers().isEmpty() ? nav->viewControllers().first() : screen;
    for (const BarButtonItem& item : root->navigationItem()->leftBarButtonItems())
        if (item.action) {
            say(QStringLiteral("taps \"%1\"").arg(item.title));
            item.action();
            return;
        }
    say(QStringLiteral("no way out; closing the sheet"));
    screen->dismissViewControllerAnimated(true);
}

void ChargeAutopilot::act(ViewController* screen, bool pictured) {
    if (auto* alert = qobject_cast<SystemAlert*>(screen)) {
        if (!pictured)
            return;
        // A person reads the message and answers with its last (cancel-style) button.
        if (alert->message() != lastAlert_) {
            lastAlert_ = alert->message();
            say(QStringLiteral("alert: ") + alert->message());
        }
        sawAlert_ = true;
        const auto actions = alert->actions();
        if (!actions.isEmpty())
            alert->tapButtonWithTitle(actions.last()->title());
        return;
    }
    if (++idleSteps_ > kPatienceSteps) {
        idleSteps_ = 0;
        giveUp(screen);
        return;
    }
    if (!pictured || tapped_ ||
        ActivityIndicator::isDisplayingActivityIndicator(screen->mainView()))
        return;
    const QString address =
        script_.receipt.isEmpty() ? QStringLiteral("comprador@ejemplo.com") : script_.receipt;
    if (signOrSendReceipt(screen, address)) {
        tapped_ = true;
        // An address the form refuses is not sent: the form says so at once, and nothing else
        // comes to wait for.
        if (const QString refusal = receiptAddressRefusal(screen, address); !refusal.isEmpty())
            fail(refusal);
        return;
    }
    if (pickPaymentMethod(screen) || pickInstallments(screen) || typeCount(screen) ||
        typeRefundAmount(screen))
        tapped_ = true;
}

bool ChargeAutopilot::pickPaymentMethod(ViewController* screen) {
    auto* table = screen->view()->findChild<TableView*>(QStringLiteral("paymentMethodsTable"));
    if (!table || table->numberOfRowsInSection(0) == 0)
        return false;
    // A charge's total as the screen shows it: another amount than the one asked (one with more
    // than two decimals, which the SDK rounds) ends the run there, naming both, and the sheet is
    // closed, so nothing is charged.
    if (!script_.charge.isEmpty()) {
        auto* total = screen->view()->findChild<QLabel*>(QStringLiteral("total"));
        const QString unlike =
            AmountReadBack::notAsked(QStringLiteral("the payment-method screen"),
                                     total ? total->text() : QString(), script_.charge);
        if (!unlike.isEmpty()) {
            fail(unlike);
            closeSheet(screen);
            return true;
        }
    }
    // Nothing to pick (a headless charge without --pay): the run ends there, as below.
    if (script_.pay.isEmpty()) {
        fail(QStringLiteral("the payment-method screen waits for a choice and none was given "
                            "(--pay cash|card)"));
        closeSheet(screen);
        return true;
    }
    int pick = -1;
    for (int row = 0; row < table->numberOfRowsInSection(0) && pick < 0; ++row) {
        const QString title = titleOfRow(table, row);
        if (script_.pay == QLatin1String("cash")) {
            if (title == QLatin1String("Efectivo") || title == QLatin1String("Cash"))
                pick = row;
        } else if (script_.institution.isEmpty()
                       ? title != QLatin1String("Efectivo") &&
                             title != QLatin1String("Link de pago") && !passedOver_.contains(title)
                       : title == script_.institution) {
            pick = row;
        }
    }
    // Every card row passed over: none charges the amount asked in one payment.
    if (pick < 0 && !passedOver_.isEmpty()) {
        fail(PlanChoice::noneChargesWhole(script_.charge, passedOver_));
        closeSheet(screen);
        return true;
    }
    // No row for what was asked: the run ends there, naming it and the rows there are, and the
    // sheet is closed, so the SDK ends its flow.
    if (pick < 0) {
        QStringList rows;
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            rows << QStringLiteral("\"%1\"").arg(titleOfRow(table, row));
        const QString asked = script_.pay == QLatin1String("cash") ? QStringLiteral("\"Efectivo\"")
                              : script_.institution.isEmpty()
                                  ? QStringLiteral("for a card")
                                  : QStringLiteral("\"%1\"").arg(script_.institution);
        fail(QStringLiteral("no row %1 on the payment-method list; its rows: %2")
                 .arg(asked, rows.join(QStringLiteral(", "))));
        closeSheet(screen);
        return true;
    }
    institution_ = titleOfRow(table, pick);
    say(QStringLiteral("taps \"%1\"").arg(institution_));
    table->tapRowAtIndexPath({0, pick});
    return true;
}

// A card charge with neither --institution nor --plan: its plan charges the amount asked whole.
bool ChargeAutopilot::wantsWholePayment() const {
    return script_.pay == QLatin1String("card") && script_.institution.isEmpty() &&
           script_.plan == 0 && AmountReadBack::asked(script_.charge).has_value();
}

// The plan picker of a card row without one payment of the amount asked: back to the payment
// methods, where the next card row is taken.
bool ChargeAutopilot::passOver(ViewController* screen) {
    passedOver_ << institution_;
    say(PlanChoice::passedOver(institution_, script_.charge));
    for (const BarButtonItem& item : screen->navigationItem()->leftBarButtonItems())
        if (item.action) {
            say(QStringLiteral("taps \"%1\"").arg(item.title));
            item.action();
            return true;
        }
    if (NavigationController* nav = screen->navigationController()) {
        say(QStringLiteral("taps the back button"));
        nav->popViewControllerAnimated(true);
        return true;
    }
    return false;
}

// The plan picker, the plain list and the choice after the read: the row naming the count
// asked for ("1 pago", "3 pagos", "6 cuotas"), else a free-count row ("Manual", "Ingresar
// manualmente"), else the first row.
bool ChargeAutopilot::pickInstallments(ViewController* screen) {
    auto* table = screen->view()->findChild<TableView*>(QStringLiteral("tableView"));
    if (!table)
        return false;
    const QString count = QString::number(std::max(1, script_.plan));
    const QRegularExpression asked(QStringLiteral("^%1 (pago|pagos|cuota|cuotas)\\b").arg(count));
    // What a row shows: its visible texts in order.
    const auto shownOn = [table](IndexPath path) {
        QWidget* cell = table->cellForRowAtIndexPath(path);
        QString shown;
        for (QLabel* label : cell->findChildren<QLabel*>())
            if (label->isVisibleTo(cell) && !label->text().isEmpty())
                shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + label->text();
        return shown;
    };
    const bool whole = wantsWholePayment();
    const std::optional<DecimalNumber> charged = AmountReadBack::asked(script_.charge);
    std::optional<IndexPath> pick, manual, first;
    for (int section = 0; section < table->numberOfSections(); ++section) {
        for (int row = 0; row < table->numberOfRowsInSection(section); ++row) {
            QWidget* cell = table->cellForRowAtIndexPath({section, row});
            if (!cell)
                continue;
            QString text;
            for (const char* name : {"installmentsDetail", "titleLabel", "nameLabel"})
                if (auto* label = cell->findChild<QLabel*>(QString::fromLatin1(name)))
                    text = label->text();
            if (text.isEmpty())
                continue;
            if (!first)
                first = IndexPath{section, row};
            if (!pick && (whole ? AmountReadBack::onePaymentOf(shownOn({section, row}), *charged)
                                : asked.match(text).hasMatch()))
                pick = IndexPath{section, row};
            if (!manual &&
                (text == QLatin1String("Manual") || text == QLatin1String("Ingresar manualmente")))
                manual = IndexPath{section, row};
        }
    }
    if (whole && !pick)
        return first && passOver(screen);
    const std::optional<IndexPath> chosen =
        pick ? pick : (script_.plan > 0 && manual ? manual : first);
    if (!chosen)
        return false;
    const QString shown = shownOn(*chosen);
    if (whole && !std::exchange(planSaid_, true))
        say(PlanChoice::wholePaymentTaken(shown, institution_));
    else
        say(QStringLiteral("taps \"%1\"").arg(shown));
    table->tapRowAtIndexPath(*chosen);
    return true;
}

bool ChargeAutopilot::typeCount(ViewController* screen) {
    auto* field = screen->view()->findChild<TextField*>(QStringLiteral("textField"));
    auto* next = screen->view()->findChild<QPushButton*>(QStringLiteral("continueButton"));
    if (!field || !next)
        return false;
    const QString count = QString::number(std::max(1, script_.plan));
    say(QStringLiteral("types %1 and taps \"%2\"").arg(count, next->text()));
    field->insertText(count);
    next->click();
    return true;
}

// The asked amount is typed at one step and read back at the next, before "Continuar": when the
// field shows another amount (the screen refused a digit past its maximum, or anything else),
// the run ends there with both and the sheet is closed, so nothing goes to the back end.
bool ChargeAutopilot::typeRefundAmount(ViewController* screen) {
    auto* field = screen->view()->findChild<TextField*>(QStringLiteral("refundAmount"));
    if (!field)
        return false;
    BarButtonItem next;
    for (const BarButtonItem& item : screen->navigationItem()->rightBarButtonItems())
        if (item.objectName == QLatin1String("continueButton"))
            next = item;
    if (!next.action)
        return false;
    if (!script_.amount.isEmpty()) {
        const std::optional<DecimalNumber> asked = AmountReadBack::asked(script_.amount);
        if (!asked) {
            fail(QStringLiteral("the refund amount asked, \"%1\", is no amount")
                     .arg(script_.amount));
            closeSheet(screen);
            return true;
        }
        if (!std::exchange(typedAmount_, true)) {
            // The digits as a person types them on the keypad: two implied decimals.
            const QString digits = AmountReadBack::keys(*asked);
            field->becomeFirstResponder();
            for (int i = 0; i < 16 && !field->text().isEmpty(); ++i) {
                field->end(false);
                field->deleteBackward();
            }
            for (QChar key : digits) {
                field->end(false);
                field->insertText(QString(key));
            }
            say(QStringLiteral("types %1 for %2").arg(digits, script_.amount));
            return false;
        }
        const QString shows = field->text();
        if (QString reason = AmountReadBack::notAsked(QStringLiteral("the refund amount"), shows,
                                                      script_.amount);
            !reason.isEmpty()) {
            auto* most = screen->view()->findChild<QLabel*>(QStringLiteral("totalAmount"));
            if (most && !most->text().isEmpty() && AmountReadBack::shown(most->text()) < *asked)
                reason += QStringLiteral(": %1 is above the %2 that remains to refund")
                              .arg(AmountReadBack::written(*asked), most->text());
            fail(reason);
            closeSheet(screen);
            return true;
        }
        say(QStringLiteral("reads %1").arg(shows));
    }
    say(QStringLiteral("taps \"%1\"").arg(next.title));
    next.action();
    return true;
}
