/*
 * Runs the demo's reader and reader-sale commands. Each run is a self-owning QObject that installs
 * a fresh UserDefaults store in its own temporary folder, drives a DSpreadViewController through a
 * screenless reader host, and reports one result map through the completion. ReaderSessionRun ends
 * at the reader's first card wait or at the give-up delay. ReaderSaleRun first runs a session
 * check, then starts the sale, and ends at the first outcome from its host, a second card wait, or
 * the delay. checkReaderCommand validates arguments without starting anything, and
 * runReaderCommand refuses to start when that check reports a problem.
 */
#include "ReaderCommands.h"
#include "ScratchFolder.h"

#include "DemoOptions.h"
#include "api/HostCredentials.h"
#include "login/LoginHelper.h"
#include "login/SessionCheck.h"
#include "model/CreditCard.h"
#include "model/Sale.h"
#include "model/values/Currency.h"
#include "platform/core/Clock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"
#include "reader/CardAttempt.h"
#include "reader/DSpreadViewController.h"
#include "reader/service/ReaderFactory.h"
#include "reader/simulated/SimulatedReader.h"
#include "reader/simulated/SimulatedReaderHost.h"
#include "reader/simulated/SimulatedReaderService.h"
#include "session/User.h"

#include <QTemporaryDir>

namespace {

// Both runs arm a timer for this delay when they are built. Whichever comes first, the timer or
// the real outcome, decides the result, because finish() ignores every later call.
constexpr int kReaderGiveUpMs = 25000; // beyond the 20 s a session waits for Bluetooth

// One reader session with a screenless host; reports once and then ends itself.
class ReaderSessionRun : public QObject {
public:
    explicit ReaderSessionRun(TarvelloSDK::Completion completion)
        : completion_(std::move(completion)) {
        // The remembered reader lives in a store of this run only.
        Services::set(std::make_shared<UserDefaults>(defaultsDir_.path()));
        factory_ = ReaderFactory::current();
        // A reader is stored as remembered only with the simulated reader. The last one it lists
        // is written under defaultPosBluetoothName before the controller starts looking.
        if (auto world = std::dynamic_pointer_cast<SimulatedReader>(factory_)) {
            const auto readers = world->readers();
            if (!readers.isEmpty())
                remembered_ = readers.last().name;
        }
        if (!remembered_.isEmpty())
            UserDefaults::standardUserDefaults().setObject(remembered_, "defaultPosBluetoothName");
        host_ = new SimulatedReaderHost(this);
        // Reported after the reader's callback has run to its end.
        host_->onCardWait = [this] {
            // The deferral matters because finish() deletes the host and the controller that this
            // callback belongs to.
            Clock::current().callAfter(0, this, [this] { finish(true); });
        };
        controller_ = new DSpreadViewController(host_, false, this);
        // The controller is made to appear as a shown screen would be, since a screenless host has
        // no presentation of its own.
        controller_->beginAppearanceTransition(true, false);
        controller_->endAppearanceTransition();
        Clock::current().callAfter(kReaderGiveUpMs, this, [this] { finish(false); });
    }

private:
    // Runs once; later calls return at once. Battery is rounded to two decimals, so 0.876 becomes
    // qRound(87.6)/100 = 0.88, and a negative battery gives a null entry. "remembered" is true
    // only when a reader was connected and its name equals the stored one.
    void finish(bool cardWait) {
        if (finished_)
            return;
        finished_ = true;
        const QString name = controller_->currentDeviceName();
        QVariantMap result{{"reader", name},
                           {"kind", factory_->kind()},
                           {"remembered", !name.isEmpty() && name == remembered_},
                           {"battery", host_->battery >= 0
                                           ? QVariant(qRound(host_->battery * 100) / 100.0)
                                           : QVariant()},
                           {"serial", host_->sale_->fullSerialNumber()},
                           {"cardWaitStarted", cardWait}};
        // The host's message is added only when the timer ended the run, to tell why no card wait
        // came.
        if (!cardWait)
            result.insert("message", host_->userMessageStr());
        // The session and the reader side end here, while the clock they run on is alive.
        controller_->setDelegate(nullptr);
        controller_->cleanup();
        delete controller_;
        delete host_;
        factory_.reset();
        // Clearing the registered factory and defaults leaves the services empty for the next run.
        // Removing the folder then drops this run's session store.
        Services::set<ReaderFactory>(nullptr);
        Services::set<UserDefaults>(nullptr);
        defaultsDir_.remove();
        // The completion is called from a local copy. deleteLater only queues the deletion for the
        // event loop, so the run is freed after this returns.
        const auto completion = completion_;
        deleteLater();
        completion(result, cardWait);
    }

    TarvelloSDK::Completion completion_;
    QTemporaryDir defaultsDir_{ScratchFolder::folderTemplate(QStringLiteral("store"))};
    std::shared_ptr<ReaderFactory> factory_;
    QString remembered_;
    SimulatedReaderHost* host_ = nullptr;
    DSpreadViewController* controller_ = nullptr;
    bool finished_ = false;
};

// The card-reading screen of a sale: goes on to the signature rule on approval and ends the run
// at the first outcome.
class SaleHost : public SimulatedReaderHost {
public:
    using SimulatedReaderHost::SimulatedReaderHost;
    // Set by ReaderSaleRun; it is called with "signatureRequired", "approved" or "backToSale".
    std::function<void(const QString& outcome)> onOutcome;
    // A QPointer, so it reads null once the controller is deleted, and paymentApproved then does
    // nothing.
    QPointer<DSpreadViewController> controller;
    // The bare run has no signature screen: a sale the rule wants signed ends the run there,
    // approved by the back end and not signed.
    void paymentApproved() override {
        if (!controller)
            return;
        if (controller->signatureRequired())
            onOutcome("signatureRequired");
        else
            controller->DSpread_CardAccepted();
    }
    void goSendReceipt() override { onOutcome("approved"); }
    void refundDone() override { onOutcome("approved"); }
    void backToSale() override { onOutcome("backToSale"); }
};

// One card sale on the reader: checks the merchant's session, whose settings name the currency
// in force, then connects, reads the card, submits the sale in that currency, answers the reader
// and reports what happened once.
class ReaderSaleRun : public QObject, public LoginHelperDelegate {
public:
    // The store is installed before the check starts, so the session check works in this run's
    // store.
    ReaderSaleRun(double amount, const QString& card, TarvelloSDK::Completion completion)
        : completion_(std::move(completion))
        , amount_(amount)
        , card_(card)
        , check_(this) {
        Services::set(std::make_shared<UserDefaults>(defaultsDir_.path()));
        check_.start();
        Clock::current().callAfter(kReaderGiveUpMs, this, [this] { finish("timedOut"); });
    }

    // Both go on once the check's helper has returned.
    void loginHelperDidFinishLogin(LoginHelper*) override {
        // startSale drops the check, which happens here only after the helper's own call has
        // returned.
        Clock::current().callAfter(0, this, [this] { startSale(); });
    }
    void loginHelperShouldDisplayLoginUI(LoginHelper*) override {
        Clock::current().callAfter(0, this, [this] { finish("sessionRefused"); });
    }

private:
    void startSale() {
        // The check is dropped even when the timer has already finished the run; after that,
        // nothing more is started.
        check_.drop();
        if (finished_)
            return;
        factory_ = ReaderFactory::current();
        world_ = std::dynamic_pointer_cast<SimulatedReader>(factory_);
        if (world_) {
            // The simulated reader is told which card profile to present, and its first listed
            // reader is remembered so the session connects to that one.
            world_->presentCardNamed(card_);
            const auto readers = world_->readers();
            if (!readers.isEmpty())
                UserDefaults::standardUserDefaults().setObject(readers.first().name,
                                                               "defaultPosBluetoothName");
        }
        // An empty token is set when the host credentials hold none.
        User::instance().setToken(HostCredentials::userToken().value_or(QString()));
        host_ = new SaleHost(this);
        host_->sale_->setSubtotal(Amount::initWithDouble(amount_));
        // The currency is read after the session check has finished, so it is the one the
        // merchant's settings put in force.
        host_->sale_->setCurrencyCode(Currency::instance()->code());
        host_->onOutcome = [this](const QString& outcome) {
            Clock::current().callAfter(0, this, [this, outcome] { finish(outcome); });
        };
        // A card wait after the card was read: the transaction ended without approval.
        host_->onCardWait = [this] {
            // The first wait is the reader waiting for the card; only a second one ends the run.
            // Wait 1 is ignored, wait 2 gives "declined".
            if (++cardWaits_ > 1)
                Clock::current().callAfter(0, this, [this] { finish("declined"); });
        };
        controller_ = new DSpreadViewController(host_, false, this);
        host_->controller = controller_;
        controller_->beginAppearanceTransition(true, false);
        controller_->endAppearanceTransition();
    }

    // Works at any stage. host_, controller_ and world_ stay null when a refused session or the
    // timer ends the run before startSale has built them.
    void finish(const QString& outcome) {
        if (finished_)
            return;
        finished_ = true;
        check_.drop();
        QStringList responses;
        // Each sendOnlineProcessResult call the simulated reader recorded contributes the first 8
        // characters of its first argument, in call order.
        if (world_)
            for (const SimulatedReaderCall& call : world_->calls())
                if (call.name == "sendOnlineProcessResult")
                    responses << call.arguments.value(0).toString().left(8);
        const auto attempt = controller_ ? controller_->attempt() : nullptr;
        const auto sdk = host_ ? host_->sale_->customResponse() : std::nullopt;
        QVariantMap result{{"outcome", outcome},
                           {"authorisationResponses", responses},
                           {"operationId", attempt && attempt->acceptedId()
                                               ? QVariant(QString::number(*attempt->acceptedId()))
                                               : QVariant()},
                           {"statusReported", attempt && attempt->reported()},
                           {"message", host_ ? host_->userMessageStr() : QString()},
                           {"sdk", sdk ? QVariant(*sdk) : QVariant()}};
        // The currency is added only when a sale was built.
        if (host_)
            result.insert("currency", host_->sale_->currencyCode());
        if (controller_) {
            controller_->setDelegate(nullptr);
            controller_->cleanup();
        }
        delete controller_;
        delete host_;
        world_.reset();
        factory_.reset();
        Services::set<ReaderFactory>(nullptr);
        Services::set<UserDefaults>(nullptr);
        defaultsDir_.remove();
        const auto completion = completion_;
        deleteLater();
        // Success is true only for the "approved" outcome; "signatureRequired", "declined" and the
        // rest report false.
        completion(result, outcome == "approved");
    }

    TarvelloSDK::Completion completion_;
    double amount_;
    QString card_;
    QTemporaryDir defaultsDir_{ScratchFolder::folderTemplate(QStringLiteral("store"))};
    SessionCheck check_;
    std::shared_ptr<ReaderFactory> factory_;
    std::shared_ptr<SimulatedReader> world_;
    SaleHost* host_ = nullptr;
    DSpreadViewController* controller_ = nullptr;
    int cardWaits_ = 0;
    bool finished_ = false;
};

// reader-sale's arguments, [--card PROFILE] AMOUNT: false, with *error, when they are not.
bool readReaderSale(const QStringList& arguments, double* amount, QString* card, QString* error) {
    // --card counts only as the first two arguments, and what remains must be exactly one positive
    // number. ["--card","x","12.5"] gives card x and 12.5; ["12.5","--card","x"] fails on the
    // count.
    QStringList rest = arguments;
    *card = QStringLiteral("chip-pin");
    if (rest.size() >= 2 && rest.first() == "--card") {
        *card = rest.at(1);
        rest = rest.mid(2);
    }
    bool ok = false;
    *amount = rest.value(0).toDouble(&ok);
    if (rest.size() != 1 || !ok || *amount <= 0) {
        *error = "reader-sale takes one AMOUNT" + amountHint(rest.value(0));
        return false;
    }
    // The card profile is checked only after the amount has passed.
    if (!CardProfile::named(*card)) {
        *error = "unknown card: " + *card + " (" + CardProfile::names().join(", ") + ")";
        return false;
    }
    return true;
}

} // namespace

// reader-sale is recognised even with bad arguments. The return tells only whether the command
// belongs here, and any problem goes into *error.
bool checkReaderCommand(const QString& command, const QStringList& arguments, QString* error) {
    error->clear();
    if (command == "reader-sale") {
        double amount = 0;
        QString card;
        // The result is ignored because any failure is already in *error.
        readReaderSale(arguments, &amount, &card, error);
        return true;
    }
    if (command != "reader")
        return false;
    if (!arguments.isEmpty())
        *error = "reader takes no arguments";
    return true;
}

bool runReaderCommand(const QString& command, const QStringList& arguments,
                      const TarvelloSDK::Completion& completion, QString* error) {
    // A known command with a non-empty error is refused here, so the runs below only ever see
    // valid arguments.
    if (!checkReaderCommand(command, arguments, error) || !error->isEmpty())
        return false;
    if (command == "reader-sale") {
        double amount = 0;
        QString card;
        readReaderSale(arguments, &amount, &card, error);
        // No pointer is kept: the run deletes itself through deleteLater in its finish().
        new ReaderSaleRun(amount, card, completion);
        return true;
    }
    // Only "reader" can reach this point.
    new ReaderSessionRun(completion);
    return true;
}

QString readerCommandsUsage() {
    return "  [--reader bluetooth|simulated] reader\n"
           "  --reader simulated [--card PROFILE] reader-sale AMOUNT\n";
}
