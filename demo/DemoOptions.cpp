/*
 * Turns the demo's command line into DemoOptions and holds the helpers the command runner shares:
 * the usage text, an amount hint, refusal printing, headless checks, and applying the back-end and
 * reader options. parse() swaps each value after "--" for a placeholder before QCommandLineParser
 * reads the line, then puts it back in option values and positional arguments. It reports mistakes
 * in options.error instead of stopping, and it folds some options into the command's own
 * arguments. applyBackEndOptions registers an APIConfiguration with Services. readerOptionProblem
 * and readerKindInForce both accept the same reader names through readerKindNamed.
 */
#include "DemoOptions.h"

#include "AppCommand.h"
#include "ReaderCommands.h"
#include "ScreenlessCommands.h"
#include "SettingsCommands.h"
#include "ShopCommands.h"
#include "api/APIConfiguration.h"
#include "platform/core/ServiceRegistry.h"
#include "reader/service/ReaderFactory.h"
#include "reader/simulated/CardProfile.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <cstdio>

DemoOptions DemoOptions::parse(const QStringList& commandLine) {
    DemoOptions options;
    QCommandLineParser parser;
    // Options may come after positional values, as in "charge 5 --pay cash", so the order of the
    // line does not matter.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption apiKey("api-key", "API key of the host.", "K");
    const QCommandLineOption token("token", "Token of the merchant user.", "T");
    const QCommandLineOption baseUrl("base-url", "Back-end base address.", "URL");
    const QCommandLineOption caFile("ca-file", "CA certificate file to trust.", "FILE");
    const QCommandLineOption currency("currency", "Numeric currency code of a charge.", "C");
    const QCommandLineOption bins("bins", "Accepted card BINs of a charge, comma-separated.",
                                  "LIST");
    const QCommandLineOption reference("reference", "External reference of payment-info.", "R");
    const QCommandLineOption reader("reader", "Card reader: bluetooth or simulated.", "KIND");
    const QCommandLineOption log("log", "The log lines go to this file.", "FILE");
    const QCommandLineOption backEndState("back-end-state", "The sandbox back end's state file.",
                                          "FILE");
    parser.addOptions(
        {apiKey, token, baseUrl, caFile, currency, bins, reference, reader, log, backEndState});
    const QCommandLineOption pay("pay", "Charge: pay cash or card on the SDK's screens.", "HOW");
    const QCommandLineOption institution("institution", "Charge: the card row to pick.", "NAME");
    const QCommandLineOption plan("plan", "Charge: the installment count to pick.", "N");
    const QCommandLineOption card("card", "Charge or reader-sale: the simulated card profile.",
                                  "PROFILE");
    const QCommandLineOption shots("screenshots", "A PNG of each screen shown here.", "DIR");
    const QCommandLineOption amount("amount", "Refund: the amount to give back.", "X");
    const QCommandLineOption receipt("receipt", "Charge: then e-mail its receipt here.", "ADDR");
    parser.addOptions({pay, institution, plan, card, shots, amount, receipt});
    const QCommandLineOption saleButton("from-sale-button", "Shop: begun at the charge button.");
    const QCommandLineOption wallet("wallet", "Shop: pay with the favourite wallet card.");
    parser.addOptions({saleButton, wallet});
    const QCommandLineOption pad("pad", "App: plays the merchant application on a pad.");
    parser.addOption(pad);
    const QCommandLineOption quitInCatalog("quit-while-catalog-loads",
                                           "Quits while the first catalog list loads.");
    parser.addOption(quitInCatalog);
    const QCommandLineOption help({"h", "help"}, "Prints the usage.");
    parser.addOption(help);
    // "--" takes the one value after it as it is (a negative amount), and options may follow
    // that value: it stands in the line as a placeholder no option reads, put back below.
    QStringList line;
    QStringList verbatim;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        // Index 0 is the program name and is always kept. A "--" at the very end has no value
        // after it and is dropped.
        if (i == 0 || commandLine.at(i) != QLatin1String("--")) {
            line << commandLine.at(i);
        } else if (++i < commandLine.size()) {
            // The placeholder is "\x01" plus an index into verbatim. For example, "charge -- -5
            // --pay cash" becomes "charge \x010 --pay cash" with verbatim ["-5"]. It does not
            // start with '-', so the parser takes it as a positional value.
            line << QStringLiteral("\x01%1").arg(verbatim.size());
            verbatim << commandLine.at(i);
        }
    }
    // Asked for help, the rest of the line does not matter.
    if (!parser.parse(line) && !parser.isSet(help)) {
        // The parser's own text is the default. The loop below replaces it only when the cause
        // looks like a negative amount.
        options.error = parser.errorText();
        // "charge -5" reads as the short option 5: a negative amount goes after "--".
        const QStringList unknown = parser.unknownOptionNames();
        // Matches "-5" and "-.5". With compacted short options, "-12" makes the parser report "1"
        // as unknown, and argument.mid(1, 1) gives that "1".
        static const QRegularExpression negative(QStringLiteral("^-\\.?[0-9]"));
        for (const QString& argument : line.mid(1)) {
            if (negative.match(argument).hasMatch() && unknown.contains(argument.mid(1, 1))) {
                options.error = QStringLiteral("%1 is no option: a negative amount goes after -- "
                                               "(as in charge -- %1)")
                                    .arg(argument);
                break;
            }
        }
        return options;
    }
    if (parser.isSet(help)) {
        options.help = true;
        return options;
    }
    // Turns a placeholder back into its verbatim value. Any other argument passes unchanged. A bad
    // index gives an empty string through QStringList::value.
    const auto restored = [&verbatim](const QString& argument) {
        return argument.startsWith(QLatin1Char('\x01')) ? verbatim.value(argument.mid(1).toInt())
                                                        : argument;
    };
    const auto value = [&](const QCommandLineOption& option) {
        return restored(parser.value(option));
    };
    // The API key and token stay unset when not given. runDemoCommand then skips startWithAPIKey
    // and setUserToken.
    if (parser.isSet(apiKey))
        options.apiKey = value(apiKey);
    if (parser.isSet(token))
        options.token = value(token);
    options.baseUrl = value(baseUrl);
    options.caFile = value(caFile);
    options.log = value(log);
    options.backEndState = value(backEndState);
    if (parser.isSet(currency))
        options.currency = value(currency);
    if (parser.isSet(bins))
        options.bins = value(bins).split(',', Qt::SkipEmptyParts);
    if (parser.isSet(reader))
        options.readerKind = value(reader);
    options.pay = value(pay);
    options.institution = value(institution);
    // A value that is not a number converts to 0. The check below then reports it, so "--plan
    // three" and "--plan 0" are both refused.
    options.plan = value(plan).toInt();
    options.card = value(card);
    options.screenshots = value(shots);
    options.amount = value(amount);
    options.receipt = value(receipt);
    options.pad = parser.isSet(pad);
    options.quitWhileCatalogLoads = parser.isSet(quitInCatalog);
    // Only the first of these three mistakes is recorded. The --receipt check further down can
    // still overwrite it.
    if (parser.isSet(plan) && options.plan < 1) // not a count at all reads as 0
        options.error = "--plan takes an installment count (1, 3, ...): " + value(plan);
    else if (!options.pay.isEmpty() && options.pay != "cash" && options.pay != "card")
        options.error = "--pay takes cash or card";
    else if (parser.isSet(card) && !CardProfile::named(options.card))
        options.error = "unknown card profile: " + options.card +
                        " (the profiles: " + CardProfile::names().join(", ") + ")";

    // Positional values get their "--" values restored too, so "charge -- -5" carries the AMOUNT
    // "-5".
    QStringList positional = parser.positionalArguments();
    for (QString& argument : positional)
        argument = restored(argument);
    // The first positional value is the command; the rest are its arguments.
    if (!positional.isEmpty())
        options.command = positional.takeFirst();
    options.arguments = positional;
    // payment-info --reference R looks the payment up by its external reference.
    if (parser.isSet(reference))
        options.arguments = QStringList{"--reference", value(reference)} + positional;
    // The shop flags are appended as plain arguments, so runShopCommand reads them from the
    // arguments alone. An empty list appends nothing.
    if (options.command == "shop")
        options.arguments << (parser.isSet(saleButton) ? QStringList{"--from-sale-button"}
                                                       : QStringList{})
                          << (parser.isSet(wallet) ? QStringList{"--wallet"} : QStringList{});
    // reader-sale reads its card from its arguments, so --card goes in front of them. charge and
    // refund read options.card directly instead.
    if (options.command == "reader-sale" && parser.isSet(card))
        options.arguments = QStringList{"--card", value(card)} + options.arguments;
    // The application's receipt form follows cash sales too; the SDK's charge has it for cards.
    if (!options.receipt.isEmpty() && options.pay != "card" && options.command != "app")
        options.error = "--receipt goes with --pay card";
    return options;
}

// --screenshots applies to every run. Otherwise the folder is ../screenshots/demo/RUN beside the
// executable. For example, a binary in /x/bin running "shop" gets /x/screenshots/demo/shop.
QString DemoOptions::screenshotFolder(const QString& run) const {
    if (!screenshots.isEmpty())
        return screenshots;
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                               .filePath(QStringLiteral("../screenshots/demo/") + run));
}

// The usage text joins the usage of each command group and ends with the simulated reader's card
// profile names.
QString DemoOptions::usage() {
    return "usage: tarvello-demo [--api-key K] [--token T] [--base-url URL] [--ca-file FILE] "
           "[--log FILE]\n"
           "                     [--back-end-state FILE] [COMMAND]\n"
           "  charge AMOUNT [--currency C] [--bins 123456,654321]\n"
           "  charge AMOUNT --pay cash|card [--institution NAME --plan N] [--card PROFILE]\n"
           "         [--receipt ADDRESS] [--screenshots DIR]\n"
           "      plays the SDK's screens; --receipt then fills the receipt form for the sale\n"
           "  refund ID [--amount X] [--card PROFILE] [--screenshots DIR]\n"
           "  logout\n" +
           screenlessCommandsUsage() + readerCommandsUsage() + settingsCommandsUsage() +
           shopCommandsUsage() + appCommandUsage() +
           "--quit-while-catalog-loads ends a command (app) by quitting the application as the\n"
           "first catalog list is asked of the back end, its answer still loading.\n"
           "--log FILE writes the SDK's log lines to FILE, which is named at the end; standard\n"
           "error then shows only the warnings among them.\n"
           "--back-end-state FILE names the sandbox back end's state file (tarvello-sandbox\n"
           "--state FILE): a run that ends naming how the back end holds its operations says what\n"
           "the file holds of them; without it, or when the file cannot tell, what the SDK's\n"
           "request log shows.\n"
           "An AMOUNT takes a point (12.50); a negative one goes after -- (charge -- -5 --pay\n"
           "cash: -- takes the one value after it as it is). Without a command the demo opens its\n"
           "window, which needs a display. -h, --help prints this.\n"
           "--check-args ARGS..., first, reads ARGS as a run would and starts nothing: the usage\n"
           "for --help, a mistake with status 2, else the command and its arguments, one a line.\n"
           "--card PROFILE names a card of the simulated reader:\n  " +
           CardProfile::names().join(", ") + "\n";
}

// The hint is empty when there is no comma. If a point is present, commas are removed; otherwise
// the comma becomes a point. So "12,50" gives " (amounts take a point: 12.50)" and "1,234.5" gives
// "1234.5".
QString amountHint(const QString& text) {
    if (!text.contains(QLatin1Char(',')))
        return QString();
    QString pointed = text;
    if (text.contains(QLatin1Char('.')))
        pointed.remove(QLatin1Char(','));
    else
        pointed.replace(QLatin1Char(','), QLatin1Char('.'));
    return QStringLiteral(" (amounts take a point: %1)").arg(pointed);
}

// The program is named by TARVELLO_DEMO_CALLED_AS when it is set and not empty, otherwise by
// "tarvello-demo".
QString helpPointer() {
    const QString calledAs = qEnvironmentVariableIsEmpty("TARVELLO_DEMO_CALLED_AS")
                                 ? QStringLiteral("tarvello-demo")
                                 : qEnvironmentVariable("TARVELLO_DEMO_CALLED_AS");
    return QStringLiteral("Run %1 --help for its commands.").arg(calledAs);
}

// Returns exit status 2, so callers can end with "return refuseCommandLine(...)".
int refuseCommandLine(const QString& message) {
    std::fprintf(stderr, "%s\n%s\n", qPrintable(message), qPrintable(helpPointer()));
    std::fflush(stderr);
    return 2;
}

namespace {

// Both platform names draw nothing a person could click.
bool headlessPlatform(const QString& platform) {
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

// Reads the platform actually in use. headlessByEnvironment, by contrast, looks only at
// environment variables.
bool runsHeadless() {
    return headlessPlatform(QGuiApplication::platformName());
}

// True only when QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY are all empty.
bool noDisplayGiven() {
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Only the first platform in the list counts, and its options are cut off. For example,
// "offscreen;xcb" reads as "offscreen".
bool headlessByEnvironment() {
    // "offscreen:fontengine=freetype", or the first of "offscreen;xcb", is the offscreen platform.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM")
                                 .section(QLatin1Char(';'), 0, 0)
                                 .section(QLatin1Char(':'), 0, 0)
                                 .trimmed();
    return headlessPlatform(platform) || noDisplayGiven();
}

// The configuration is registered only after the CA file has been accepted. On failure nothing is
// registered and *problem is filled, so problem must not be null.
bool applyBackEndOptions(const DemoOptions& options, QString* problem) {
    auto configuration = std::make_shared<APIConfiguration>();
    if (!options.baseUrl.isEmpty())
        configuration->setBaseURL(options.baseUrl);
    if (QString why;
        !options.caFile.isEmpty() && !configuration->addTrustedCAFile(options.caFile, &why)) {
        *problem = "the CA file " + options.caFile + " " + why;
        return false;
    }
    Services::set<APIConfiguration>(configuration);
    return true;
}

// True when --reader is absent; otherwise the SDK's answer to the kind it was given.
bool applyReaderOption(const DemoOptions& options) {
    return !options.readerKind || TarvelloSDK::sharedSDK().setCardReaderKind(*options.readerKind);
}

namespace {

// The reader kind a name gives, in any case as the SDK takes it; empty for another name.
QString readerKindNamed(const QString& name) {
    // Surrounding spaces and case are ignored, so " Simulated " is read as "simulated".
    const QString kind = name.trimmed().toLower();
    return kind == QLatin1String(ReaderFactory::kBluetooth) ||
                   kind == QLatin1String(ReaderFactory::kSimulated)
               ? kind
               : QString();
}

} // namespace

// Empty when --reader is absent or names a known reader.
QString readerOptionProblem(const DemoOptions& options) {
    if (!options.readerKind || !readerKindNamed(*options.readerKind).isEmpty())
        return QString();
    return QStringLiteral("unknown reader: %1 (the readers: %2, %3)")
        .arg(*options.readerKind, QLatin1String(ReaderFactory::kBluetooth),
             QLatin1String(ReaderFactory::kSimulated));
}

// --reader wins, normalized, and an unknown name gives an empty string. Without it, the factory's
// configured kind is used.
QString readerKindInForce(const DemoOptions& options) {
    return options.readerKind ? readerKindNamed(*options.readerKind)
                              : ReaderFactory::configuredKind();
}
