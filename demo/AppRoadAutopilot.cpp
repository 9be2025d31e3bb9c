#include "AppRoadAutopilot.h"
#include "AppRoadScreens.h"

#include "LoggedAnswer.h"
#include "PlanChoice.h"
#include "WatchedClock.h"
#include "WindowPicture.h"

#include "api/APIConfiguration.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "reader/service/ReaderFactory.h"
#include "reader/simulated/SimulatedReader.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <utility>

using namespace AppRoadScreens;

namespace {

constexpr int kWalkTickMs = 50;
// A screen shows this long, untouched, before the walk looks at it and acts: its transitions
// and the answers it waits for have ended by then.
constexpr int kDwellMs = 700;
// A screen that has not settled this long after its dwell is pictured as it is.
constexpr int kMovingMs = 5000;
// Waiting on one screen without anything to do, and the whole walk, the back end's answers not
// counted.
constexpr int kPatienceMs = 30000;
constexpr int kWalkGiveUpMs = 240000;
// A screen coming up more often, or asking for more acts in one visit, goes round in circles.
constexpr int kMaxVisits = 10;
constexpr int kMaxActsOnScreen = 16;

// What the back end answered to the last sale it was sent, as the request log holds it:
// approved once it holds it final; a card's sale whose completion was not confirmed is pending.
QVariantMap lastSaleRecord() {
    const std::optional<QVariantMap> answer =
        lastLoggedAnswer(QLatin1String("/payments/savePayment.json"));
    if (answer) {
        const QVariantMap& reply = *answer;
        const bool taken =
            reply.value(QStringLiteral("success")).toString().toUpper() == QLatin1String("OK");
        QVariantMap record;
        const QVariantMap sdk = reply.value(QStringLiteral("sdk")).toMap();
        std::optional<TakenOperation> sale;
        if (const QVariant id = saleIdOf(reply); id.isValid()) {
            record.insert(QStringLiteral("saleId"), id);
            sale = takenOperation(id.toString());
        }
        record.insert(QStringLiteral("approved"),
                      taken && (!sale || sale->standing == TakenOperation::Standing::Registered));
        if (taken && sale && sale->standing == TakenOperation::Standing::Pending)
            record.insert(QStringLiteral("pending"), true);
        if (sdk.contains(QStringLiteral("amount")))
            record.insert(QStringLiteral("amount"), sdk.value(QStringLiteral("amount")));
        if (!taken)
            record.insert(QStringLiteral("backEnd"), reply.value(QStringLiteral("response")));
        return record;
    }
    return {{QStringLiteral("approved"), false}, {QStringLiteral("saleSent"), false}};
}

} // namespace

AppRoadAutopilot::AppRoadAutopilot(Window* window, Script script, TarvelloSDK::Completion done,
                                   QObject* parent)
    : QObject(parent)
    , window_(window)
    , script_(std::move(script))
    , done_(std::move(done)) {
    planLogin();
    if (script_.cart)
        planCartRoad();
    else
        planSaleRoad();
    planEnd();
    if (script_.pay == QLatin1String("card"))
        cardholder_ = CardPresenter(
            std::dynamic_pointer_cast<SimulatedReader>(ReaderFactory::current()), script_.card);
    connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
}

AppRoadAutopilot::~AppRoadAutopilot() {
    WatchedClock::uninstall(watch_);
}

void AppRoadAutopilot::start() {
    makePictureFolder(script_.screenshots);
    watch_ = WatchedClock::install();
    time_.start(watch_->now());
    ticker_.start(kWalkTickMs);
}

// The step to take on this screen: the next one, or a later one when only optional steps lie
// between; -1 when none is for this screen.
int AppRoadAutopilot::stepFor(const QString& screen) const {
    for (qsizetype i = next_; i < steps_.size(); ++i) {
        if (steps_.at(i).screens.contains(screen))
            return int(i);
        if (!steps_.at(i).optional)
            break;
    }
    return -1;
}

void AppRoadAutopilot::tick() {
    if (finished_)
        return;
    const qint64 now = watch_->now();
    // The walk waits for the back end as long as the client's own waits allow: its limit counts
    // only the time with nothing out to it.
    if (time_.note(now, writesToBackEnd()))
        waitingSinceMs_ = now; // the screen's patience counts from the answer on
    if (time_.ownMs(now) > kWalkGiveUpMs) {
        fail(QStringLiteral("the walk did not end in %1 s").arg(kWalkGiveUpMs / 1000));
        return;
    }
    if (presentCardWhenAsked())
        return;
    ViewController* screen = front(window_);
    if (!screen || waitsForTheBackEnd(screen, now))
        return;
    const QString name = nameOf(screen);
    if (screen != visit_ || name != visitName_) {
        visit_ = screen;
        visitName_ = name;
        visitSinceMs_ = now;
        waitingSinceMs_ = now;
        actsOnVisit_ = 0;
        pictured_ = false;
        settled_ = false;
        if (name != QLatin1String("alert")) {
            if (screens_.isEmpty() || screens_.constLast() != name)
                screens_.append(name);
            if (++visits_[name] > kMaxVisits)
                fail(QStringLiteral("%1 came up %2 times; the walk goes round in circles")
                         .arg(name)
                         .arg(visits_[name]));
        }
        return;
    }
    // Still for the dwell time, shown and not waiting on its loading overlay.
    if (now - std::max(visitSinceMs_, lastActMs_) < kDwellMs || !screen->isVisible() ||
        screen->isDisplayingActivityIndicator()) {
        if (now - waitingSinceMs_ > kPatienceMs)
            fail(QStringLiteral("%1 keeps loading for %2 s").arg(name).arg(kPatienceMs / 1000));
        return;
    }
    if (!pictured_) {
        // Settled at this tick and the one before: what its last change left to the event loop
        // (a widget shown, a layout redone) has been done.
        const bool before = std::exchange(settled_, screenSettled(screen, window_, *watch_));
        if (!(settled_ && before)) {
            if (now - std::max(visitSinceMs_, lastActMs_) < kDwellMs + kMovingMs)
                return;
            say(QStringLiteral("%1 does not keep still; pictured as it is").arg(name));
        }
        pictured_ = true;
        picture(name);
    }

    const int index = stepFor(name);
    bool acted = false;
    if (index >= 0) {
        const Step& step = steps_.at(index);
        if (!step.picture.isEmpty() && picturedStep_ != index) {
            picturedStep_ = index;
            picture(step.picture);
        }
        if (step.act(screen)) {
            say(QStringLiteral("done on %1: %2").arg(name, step.what));
            next_ = index + 1;
            acted = true;
        }
    } else {
        acted = onTheWay(name, screen);
    }
    if (finished_)
        return;
    if (acted) {
        lastActMs_ = watch_->now();
        waitingSinceMs_ = lastActMs_;
        if (++actsOnVisit_ > kMaxActsOnScreen) {
            fail(QStringLiteral("%1 does not move on after %2 acts").arg(name).arg(actsOnVisit_));
            return;
        }
        if (next_ >= steps_.size())
            finish();
        return;
    }
    if (now - waitingSinceMs_ > kPatienceMs)
        fail(QStringLiteral("nothing happens on %1 for %2 s while the walk waits to %3 (on %4)")
                 .arg(name)
                 .arg(kPatienceMs / 1000)
                 .arg(steps_.at(next_).what, steps_.at(next_).screens.join(QLatin1String(" or "))));
}

bool AppRoadAutopilot::writesToBackEnd() const {
    ViewController* screen = front(window_);
    return (screen && screen->isWaitingForBackEnd()) || (window_ && window_->writesToBackEnd());
}

bool AppRoadAutopilot::waitsForTheBackEnd(ViewController* screen, qint64 now) {
    if (!screen->isWaitingForBackEnd())
        return false;
    // A card's report, its reversal and its look-up, each as long as the client waits.
    const qint64 bound = 3 * qint64(APIConfiguration::current()->requestTimeout()) + 30000;
    if (time_.waitingMs(now) > bound)
        fail(QStringLiteral("the back end has not answered on %1 after %2 s")
                 .arg(nameOf(screen))
                 .arg(time_.waitingMs(now) / 1000));
    return true;
}

// The walk stops at a card wait when the cardholder has no card for it (see CardPresenter).
bool AppRoadAutopilot::presentCardWhenAsked() {
    const QString reason = cardholder_.answerCardWait(
        front(window_), alerts_.isEmpty() ? QString() : alerts_.constLast());
    if (reason.isEmpty())
        return false;
    fail(reason);
    return true;
}

// The screens between the plan's steps: the walk does what they ask, or waits on them.
bool AppRoadAutopilot::onTheWay(const QString& name, ViewController* screen) {
    const QStringList wanted = next_ < steps_.size() ? steps_.at(next_).screens : QStringList();
    if (name == QLatin1String("alert"))
        return answerAlert(screen);
    if (name == kCatalog && wanted.contains(kKeypad))
        return tapTab(screen, tx("GlobalTexts", "keyboard"));
    if (name == kKeypad && wanted.contains(kCatalog))
        return tapTab(screen, tx("GlobalTexts", "catalog"));
    if (name == QLatin1String("issuer") || name == QLatin1String("installments"))
        return pickInstallments(screen);
    // Back from the plans of a card row passed over: the next card row.
    if (name == QLatin1String("payment method") && !passedOver_.isEmpty())
        return pickPaymentRow(screen);
    // A card row with one plan only goes to the card reading without the plan picker.
    if (name == QLatin1String("card reading") && wantsWholePayment() &&
        !std::exchange(planSaid_, true))
        say(PlanChoice::onlyPlanTaken(institution_));
    if (name == QLatin1String("installment count"))
        return typeCount(screen);
    if (name == QLatin1String("signature"))
        return sign(screen);
    if (name == QLatin1String("card reading"))
        followReader(screen);
    // The splash, the card-reading screen and the screens waiting on the back end: wait.
    return false;
}

void AppRoadAutopilot::picture(const QString& name) {
    if (script_.screenshots.isEmpty())
        return;
    QString file = name;
    file.replace(QLatin1Char(' '), QLatin1Char('-'));
    saveWindowPicture(
        window_,
        QDir(script_.screenshots)
            .filePath(
                QStringLiteral("%1-%2.png").arg(++shots_, 2, 10, QLatin1Char('0')).arg(file)));
}

QVariantMap AppRoadAutopilot::outcome() const {
    QVariantMap result = seen_;
    result.insert(QStringLiteral("road"),
                  script_.cart ? QStringLiteral("cart") : QStringLiteral("sale"));
    result.insert(QStringLiteral("screens"), screens_);
    result.insert(QStringLiteral("screenshots"), script_.screenshots);
    if (!alerts_.isEmpty())
        result.insert(QStringLiteral("alerts"), alerts_);
    const QVariantMap record = lastSaleRecord();
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

void AppRoadAutopilot::fail(const QString& why) {
    if (finished_)
        return;
    finished_ = true;
    ticker_.stop();
    say(QStringLiteral("gives up: ") + why);
    if (visit_)
        picture(QStringLiteral("stuck ") + visitName_);
    QVariantMap result = outcome();
    result.insert(QStringLiteral("autopilot"), why);
    result.insert(QStringLiteral("stoppedAt"), visitName_);
    if (next_ < steps_.size())
        result.insert(QStringLiteral("nextStep"), steps_.at(next_).what);
    end(result, false);
}

void AppRoadAutopilot::finish() {
    finished_ = true;
    ticker_.stop();
    QVariantMap result = outcome();
    // The next sale starts from nothing: the keypad shows zero.
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    const QString keypad = seen_.value(QStringLiteral("keypadAfter")).toString();
    const bool zero = !keypad.isEmpty() && !keypad.contains(nonZero);
    if (!zero)
        result.insert(QStringLiteral("autopilot"),
                      QStringLiteral("the keypad shows \"%1\" after \"Nuevo cobro\"").arg(keypad));
    say(zero ? QStringLiteral("the keypad shows %1 again; the walk ends").arg(keypad)
             : result.value(QStringLiteral("autopilot")).toString());
    end(result, zero);
}

// The sale is with the back end by then: a receipt asked for and not sent fails the walk, saying
// why.
void AppRoadAutopilot::end(QVariantMap result, bool success) {
    finished_ = true;
    ticker_.stop();
    if (!receiptUnsent_.isEmpty()) {
        result.insert(QStringLiteral("receiptSent"), false);
        result.insert(QStringLiteral("reason"), receiptUnsent_);
        success = false;
    }
    const auto done = done_;
    deleteLater();
    done(result, success);
}
