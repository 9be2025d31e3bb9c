#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the demo was asked to do on its command line.
struct DemoOptions {
    std::optional<QString> apiKey;
    std::optional<QString> token;
    // --base-url and --ca-file; without them the SDK goes by TARVELLO_BASE_URL and
    // TARVELLO_CA_FILE, as in any host (the CA file adds to TARVELLO_CA_FILE's).
    QString baseUrl;
    QString caFile;
    QString log;          // --log FILE: the log lines go to FILE instead of standard error
    QString backEndState; // --back-end-state FILE: the sandbox back end's state file
    QString command;      // empty: open the window
    QStringList arguments;
    std::optional<QString> currency;
    std::optional<QStringList> bins;
    std::optional<QString> readerKind; // --reader bluetooth|simulated
    // charge --pay cash|card [--institution NAME --plan N] [--card PROFILE] [--screenshots DIR]
    QString pay, institution, card, screenshots;
    QString amount;  // refund ID --amount X: a partial refund typed on the refund-amount screen
    QString receipt; // charge ... --receipt ADDRESS: the receipt step after it, typed on the form
    int plan = 0;
    bool pad = false;  // app --pad: the merchant application on a pad
    bool help = false; // --help or -h: print the usage and end
    QString error;     // set when the options cannot be used (see commandLineProblem())
    // --quit-while-catalog-loads: the run ends by quitting while the first catalog list loads.
    bool quitWhileCatalogLoads = false;

    // Reads the options; `error` tells what is wrong.
    static DemoOptions parse(const QStringList& commandLine);
    // Where a run's pictures go: --screenshots DIR, else screenshots/demo/RUN in the build
    // folder the demo was built in (next to its bin/).
    QString screenshotFolder(const QString& run) const;
    // The command line's forms, with the simulated reader's card profiles.
    static QString usage();
};

// The line after every refusal of the command line (status 2): "Run tarvello-demo --help for its
// commands.", the program named as TARVELLO_DEMO_CALLED_AS says it was called (./run demo).
QString helpPointer();
// Says the refusal and then the help pointer on standard error; returns 2, the status of a
// refused command line.
int refuseCommandLine(const QString& message);

// For the message about an AMOUNT that is no number: " (amounts take a point: 12.50)" when it
// has a comma ("12,50", "1,234.50"), else empty.
QString amountHint(const QString& text);
// No display: nobody clicks the screens, so a run that waits for a click would wait forever.
bool runsHeadless();
// Neither QT_QPA_PLATFORM nor DISPLAY nor WAYLAND_DISPLAY is set: the demo then runs offscreen.
bool noDisplayGiven();
// runsHeadless() as the environment tells it before Qt starts: QT_QPA_PLATFORM offscreen or
// minimal, or no display given.
bool headlessByEnvironment();
// Hands the back-end address and trusted CA file to the SDK's API client; false, with *problem
// naming the file and what is wrong with it, when the CA file cannot be used.
bool applyBackEndOptions(const DemoOptions& options, QString* problem);
// Puts the reader --reader names in force (without it, TARVELLO_READER names it), before the
// window or a command is made; false when the kind is unknown.
bool applyReaderOption(const DemoOptions& options);
// What is wrong with --reader, by its name alone: "unknown reader: ..."; empty when it names a
// reader or is not given.
QString readerOptionProblem(const DemoOptions& options);
// The kind of the reader a run has in force, by name: --reader's, else TARVELLO_READER's.
QString readerKindInForce(const DemoOptions& options);
