#include "DemoCommand.h"

#include "AmountReadBack.h"
#include "AppCommand.h"
#include "ChargeAutopilot.h"
#include "DemoLog.h"
#include "LoggedAnswer.h"
#include "ReaderCommands.h"
#include "ReceiptStep.h"
#include "ResultJson.h"
#include "ScratchFolder.h"
#include "ScreenlessCommands.h"
#include "SettingsCommands.h"
#include "ShopCommands.h"
#include "WholeVoidCheck.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include "model/CatalogSource.h"
#include "platform/core/Assert.h"
#include "platform/core/ServiceRegistry.h"
#include "reader/service/ReaderFactory.h"
#include "reader/simulated/SimulatedReader.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

void printLine(const QByteArray& line) {
    std::fwrite(line.constData(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Plays the SDK's screens of a charge or refund as a person would, once started. When it gets
// stuck the run ends with a failed completion naming where. Null, with the reason printed, when
// it cannot play them.
ChargeAutopilot* prepareAutopilot(const DemoOptions& options, QWidget* host,
                                  const TarvelloSDK::Completion& completion) {
    auto* pilot = new ChargeAutopilot(
        host,
        {options.pay, options.institution, options.plan, options.card, options.screenshots,
         options.amount, options.receipt,
         options.command == QLatin1String("charge") ? options.arguments.value(0) : QString()},
        QCoreApplication::instance());
    QObject::connect(pilot, &ChargeAutopilot::failed, pilot, [completion](const QString& reason) {
        completion({{QStringLiteral("autopilot"), reason}}, false);
    });
    QString error;
    if (!pilot->prepareReader(&error)) {
        refuseCommandLine(options.command + QStringLiteral(": ") + error);
        delete pilot;
        return nullptr;
    }
    return pilot;
}

bool startAutopilot(const DemoOptions& options, QWidget* host,
                    const TarvelloSDK::Completion& completion) {
    ChargeAutopilot* pilot = prepareAutopilot(options, host, completion);
    if (pilot)
        pilot->start();
    return pilot != nullptr;
}

// A refund's --amount: a finite amount above zero, with a point.
bool refundAmountTaken(const QString& text) {
    bool number = false;
    const double value = QString(text).remove(QLatin1Char(',')).toDouble(&number);
    if (!number || !std::isfinite(value))
        return false;
    const std::optional<DecimalNumber> asked = AmountReadBack::asked(text);
    return asked && !asked->isZero();
}

// --card names a card the simulated reader presents: the reader in force must be that one.
QString cardReaderProblem(const DemoOptions& options) {
    if (options.card.isEmpty() ||
        readerKindInForce(options) == QLatin1String(ReaderFactory::kSimulated))
        return QString();
    return options.command + QStringLiteral(": --card needs --reader simulated");
}

// charge AMOUNT, with a point.
QString chargeProblem(const DemoOptions& options) {
    if (options.arguments.size() != 1)
        return QStringLiteral("charge takes one AMOUNT");
    const QString text = options.arguments.value(0);
    bool number = false;
    text.toDouble(&number);
    if (!number)
        return QStringLiteral("charge: not an amount: ") + text + amountHint(text);
    return cardReaderProblem(options);
}

// refund OPERATION_ID [--amount X], the amount with a point.
QString refundProblem(const DemoOptions& options) {
    if (options.arguments.size() != 1)
        return QStringLiteral("refund takes one OPERATION_ID");
    if (!options.amount.isEmpty() && !refundAmountTaken(options.amount))
        return QStringLiteral("refund: --amount is not a finite amount above zero: ") +
               options.amount + amountHint(options.amount);
    return cardReaderProblem(options);
}

QString unknownCommand(const QString& command) {
    return QStringLiteral("unknown command: ") + command;
}

// Passes the catalog's requests on to the source in force and, at the first, quits a moment
// later, while its answer still loads: a host quitting at that moment.
class QuittingCatalogSource : public CatalogSource {
public:
    QuittingCatalogSource(std::shared_ptr<CatalogSource> source, std::function<void()> quit)
        : source_(std::move(source))
        , quit_(std::move(quit)) {}

    void fetchCategories(const QString& userId, const QString& token,
                         Completion completion) override {
        source_->fetchCategories(userId, token, std::move(completion));
        quitSoon();
    }
    void fetchProducts(const QString& userId, const QString& token,
                       Completion completion) override {
        source_->fetchProducts(userId, token, std::move(completion));
        quitSoon();
    }

private:
    void quitSoon() {
        // Time for the request to reach the back end; sent or not, it is in flight then.
        constexpr int kQuitAfterMs = 500;
        if (!std::exchange(armed_, true))
            QTimer::singleShot(kQuitAfterMs, QCoreApplication::instance(), quit_);
    }

    std::shared_ptr<CatalogSource> source_;
    std::function<void()> quit_;
    bool armed_ = false;
};

} // namespace

QString commandLineProblem(const DemoOptions& options) {
    if (!options.error.isEmpty())
        return options.error;
    if (options.command.isEmpty() && headlessByEnvironment())
        return QStringLiteral(
            "without a display the demo's window takes no clicks: give a command");
    if (QString problem = readerOptionProblem(options); !problem.isEmpty())
        return problem;
    const QString& command = options.command;
    if (command.isEmpty())
        return QString();
    if (command == QLatin1String("charge"))
        return chargeProblem(options);
    if (command == QLatin1String("refund"))
        return refundProblem(options);
    if (command == QLatin1String("logout"))
        return options.arguments.isEmpty() ? QString()
                                           : QStringLiteral("logout takes no arguments");
    QString problem;
    if (checkReaderCommand(command, options.arguments, &problem))
        return problem.isEmpty() && command == QLatin1String("reader-sale")
                   ? cardReaderProblem(options)
                   : problem;
    if (checkScreenlessCommand(command, options.arguments, &problem) ||
        checkSettingsCommand(command, options.arguments, &problem) ||
        checkShopCommand(command, options.arguments, &problem) ||
        checkAppCommand(options, &problem))
        return problem;
    return unknownCommand(command);
}

int runDemoCommand(const DemoOptions& options, QWidget* host) {
    // Misuse of the SDK ends the command with its message instead of a bare abort.
    HostAssert::setHandler([](const QString& message) {
        printLine(
            QByteArray("{\"success\": false, \"result\": ") +
            QJsonDocument(QJsonObject{{"assertion", message}}).toJson(QJsonDocument::Compact) +
            "}");
        // No destructor runs on this way out: the temporary folder goes first.
        ScratchFolder::remove();
        std::_Exit(3);
    });

    TarvelloSDK& sdk = TarvelloSDK::sharedSDK();
    if (options.apiKey)
        sdk.startWithAPIKey(options.apiKey);
    if (options.token)
        sdk.setUserToken(options.token);

    bool finished = false;
    bool succeeded = false;
    // The sale of a charge with --receipt, once its receipt step is on.
    QString receiptOf;
    auto completion = [&](const QVariantMap& given, bool success) {
        if (finished)
            return;
        finished = true;
        succeeded = success;
        QVariantMap result = given;
        // The receipt step's end without the receipt, the autopilot's included, says why; the
        // back end keeps the sale.
        if (!success && !receiptOf.isEmpty()) {
            const QString why =
                given.value(QStringLiteral("reason"), given.value(QStringLiteral("autopilot")))
                    .toString();
            result = {{QStringLiteral("saleId"), receiptOf},
                      {QStringLiteral("receiptSent"), false},
                      {QStringLiteral("reason"), why}};
        }
        printLine(completionLine(result, success));
        // A charge's receipt step or the application's sale road: the sale is named as the back
        // end holds it. Any other failure names what the back end holds pending of the run (a
        // card read whose completion was not confirmed), and what it reversed of it.
        if (const QString unsent = success ? QString() : receiptNotSentLine(result);
            !unsent.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(unsent));
        } else if (!success) {
            for (const QString& held : notRegisteredTexts())
                std::fprintf(stderr, "%s\n", qPrintable(held));
        }
        // Whatever error the SDK gave, a back end it never reached is named, and so is a
        // credential the back end says it refused.
        if (const QString unreached = DemoLog::unreachedBackEnd(); !success && !unreached.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(unreached));
        if (const QString refused = refusedCredential(); !success && !refused.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(refused));
        // Ends through the event loop, also when the completion came before it ran, so the SDK
        // closes its connections when the application is about to quit.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    };

    if (auto source = Services::get<CatalogSource>(); source && options.quitWhileCatalogLoads) {
        auto quit = [completion] {
            completion({{QStringLiteral("quit"), QStringLiteral("catalog loading")}}, false);
        };
        Services::set<CatalogSource>(std::make_shared<QuittingCatalogSource>(source, quit));
    }

    if (options.command == "logout") {
        sdk.logout();
        completion({}, true);
    } else if (options.command == "charge") {
        const double amount = options.arguments.value(0).toDouble();
        // Headless, nobody picks the payment method: without --pay the autopilot ends the run
        // there, naming --pay, instead of a wait for a tap that never comes.
        if ((!options.pay.isEmpty() || runsHeadless()) &&
            !startAutopilot(options, host, completion))
            return 2;
        if (options.bins && options.currency)
            std::fprintf(stderr, "charge: --currency is not used with --bins\n");
        // With --receipt the approved charge's line is printed and its receipt step follows.
        TarvelloSDK::Completion charged = completion;
        if (!options.receipt.isEmpty())
            charged = [&](const QVariantMap& result, bool success) {
                if (!success) {
                    completion(result, success);
                    return;
                }
                printLine(completionLine(result, success));
                receiptOf = result.value(QStringLiteral("operationId")).toString();
                openReceiptStep(host, result, completion);
            };
        if (options.bins)
            sdk.chargeAmountReferenceDescriptionAcceptedBinsCommerceNumberInstallments(
                amount, std::nullopt, std::nullopt, options.bins, std::nullopt, std::nullopt, host,
                charged);
        else if (options.currency)
            sdk.chargeAmountCurrency(amount, options.currency, host, charged);
        else
            sdk.chargeAmount(amount, host, charged);
    } else if (options.command == "shop") {
        QString error;
        if (!runShopCommand(options.command, options.arguments, host,
                            options.screenshotFolder(QStringLiteral("shop")), completion, &error))
            return refuseCommandLine(error);
    } else if (options.command == "refund") {
        // A cash operation is voided at once; a card one goes on to the card-reading screen,
        // through the refund-amount screen when an amount is given.
        // On the simulated reader the autopilot always plays the refund: the reader reads only
        // the card it presents, so without --card the run ends at the card wait. Headless too:
        // nobody else answers the card-reading screen.
        const bool simulated =
            std::dynamic_pointer_cast<SimulatedReader>(ReaderFactory::current()) != nullptr;
        ChargeAutopilot* pilot = nullptr;
        if (simulated || runsHeadless() || !options.card.isEmpty() || !options.amount.isEmpty() ||
            !options.screenshots.isEmpty()) {
            pilot = prepareAutopilot(options, host, completion);
            if (!pilot)
                return 2;
        }
        const QString operationId = options.arguments.value(0);
        if (options.amount.isEmpty()) {
            if (pilot)
                pilot->start();
            sdk.refundOperationID(operationId, host, completion);
        } else {
            // An operation the SDK voids whole is not given the amount: nothing is voided.
            WholeVoidCheck::check(operationId, [=, &sdk](const QString& why) {
                if (!why.isEmpty()) {
                    completion({{QStringLiteral("refund"), why}}, false);
                    return;
                }
                if (pilot)
                    pilot->start();
                sdk.refundOperationIDEnablePartialAmount(operationId, true, host, completion);
            });
        }
    } else {
        QString error;
        if (!runScreenlessCommand(options.command, options.arguments, completion, &error) &&
            (!error.isEmpty() ||
             !runReaderCommand(options.command, options.arguments, completion, &error)) &&
            (!error.isEmpty() ||
             !runSettingsCommand(options.command, options.arguments, host,
                                 options.screenshotFolder(options.command), completion, &error)) &&
            (!error.isEmpty() || !runAppCommand(options, completion, &error)))
            return refuseCommandLine(error.isEmpty() ? unknownCommand(options.command) : error);
    }

    QCoreApplication::exec();
    return succeeded ? 0 : 1;
}
