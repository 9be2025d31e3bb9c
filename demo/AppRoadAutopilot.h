#pragma once

#include "CardPresenter.h"
#include "WalkTime.h"

#include <TarvelloSDK/TarvelloSDK.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <memory>

class ViewController;
class WatchedClock;
class Window;

// Plays a merchant through a sale in the merchant application, from the login screen on. It
// looks at the screen in front and acts only on what a person sees there: visible texts and
// outlet names (taps on buttons, tabs and table rows, typing in fields, a stroke on the
// signature pad). It walks a plan of steps, each bound to a screen; on the screens in between
// (issuer and installment lists, the card-reading screen, the signature pad, alerts) it does
// what they ask. It saves a PNG of every screen it passes, once the screen has settled.
//
// The sale road types an amount on the keypad tab, reads it back, taps "Cobrar", pays cash or with
// the card on the simulated reader (presented once, when the reader first waits for a card; a wait
// for another card after its read, a refusal, stops the walk), signs when asked, sends the receipt
// to a typed address or skips it, taps "Nuevo cobro" on the result screen and reads the keypad
// again. The cart road adds two catalog products and a typed-in line, changes a quantity and a
// discount in the cart, edits the typed-in line and pays cash. Every amount it types (and the
// discount) is read back before it is confirmed: when the screen shows another, the walk stops.
//
// The completion gets {"road", "screens", "saleId", "approved" (the back end holds the sale
// final; "pending" true instead while its card's completion is not confirmed), "collected",
// "receiptSent", "keypadAfter", ...} and success true when the keypad shows zero again; when the
// walk gets stuck or runs out of time, {"autopilot": why, "stoppedAt", "screens", ...} and success
// false. A receipt asked for and not sent fails the walk too, with "receiptSent" false and
// "reason": why (the receipt form's refusal of the address, which ends the walk at once, or the
// back end's). While a screen writes to the back end (a card's report, its reversal, its look-up)
// the walk waits as long as the client's own waits allow: its time limit counts only the time
// with nothing out to the back end.
class AppRoadAutopilot : public QObject {
public:
    struct Script {
        bool cart = false; // the cart road, else the sale road
        QString email;     // the merchant who logs in
        QString password;
        QString amount; // sale: the amount typed on the keypad ("300" or "12.50")
        QString pay;    // sale: "cash" or "card"
        QString card;   // card: the simulated card profile presented at the reader
        // card: the payment-method row to pick; without it and the plan, the first card row whose
        // plans offer one payment of the amount whole (or that has one plan only)
        QString institution;
        int plan = 0;        // card: the installment count to pick (0: the first offered)
        QString receipt;     // the receipt's address; empty: the receipt is skipped
        QString screenshots; // folder of the PNGs
    };

    AppRoadAutopilot(Window* window, Script script, TarvelloSDK::Completion done,
                     QObject* parent = nullptr);
    ~AppRoadAutopilot() override;

    void start();

private:
    using Act = std::function<bool(ViewController*)>;
    struct Step {
        QStringList screens; // the screens it acts on
        QString what;        // for the narration and a stop
        Act act;             // false: not possible yet on this screen
        QString picture;     // a picture of the screen before acting, named so (empty: none)
        bool optional = false;
    };

    void add(const QStringList& screens, const QString& what, Act act, const QString& picture = {},
             bool optional = false);
    void planLogin();
    void planSaleRoad();
    void planCartRoad();
    void planEnd();

    void tick();
    // The cardholder at the simulated reader; true when the walk stopped there.
    bool presentCardWhenAsked();
    // A screen of the window, the one in front or another, writes to the back end.
    bool writesToBackEnd() const;
    // Whether the screen in front writes to the back end (a card's report out, or its lost
    // answer being settled): the walk waits, as long as the client's own waits allow, and fails
    // beyond.
    bool waitsForTheBackEnd(ViewController* screen, qint64 now);
    int stepFor(const QString& screen) const;
    bool onTheWay(const QString& name, ViewController* screen);
    void picture(const QString& name);
    void fail(const QString& why);
    void finish();
    void end(QVariantMap result, bool success);
    bool sendReceipt(ViewController* screen);
    QVariantMap outcome() const;

    // What a person does on the screens.
    bool tapTab(ViewController* tabs, const QString& title);
    bool typeOnKeypad(ViewController* screen, const QString& amount);
    bool keypadShows(ViewController* screen, const QString& amount, const QString& button);
    bool typeDescription(ViewController* screen, const QString& text);
    bool pickPaymentRow(ViewController* screen);
    bool pickInstallments(ViewController* screen);
    bool wantsWholePayment() const;
    bool typeCount(ViewController* screen);
    bool sign(ViewController* screen);
    void followReader(ViewController* screen);
    bool fillReceipt(ViewController* screen);
    bool readResult(ViewController* screen);
    bool checkRow(ViewController* screen, const QString& text);
    bool editTypedInLine(ViewController* screen, const QString& amount);
    bool answerAlert(ViewController* screen);

    QPointer<Window> window_;
    Script script_;
    TarvelloSDK::Completion done_;
    QList<Step> steps_;
    qsizetype next_ = 0;
    qsizetype picturedStep_ = -1;

    QTimer ticker_;
    // The clock in force, which the walk's times are read from; it tells when nothing on the
    // screens moves.
    std::shared_ptr<WatchedClock> watch_;
    // The walk's own time and its waits for the back end: no screen's idleness, and no part of
    // the time its limit counts.
    WalkTime time_;
    QPointer<ViewController> visit_;
    QString visitName_;
    qint64 visitSinceMs_ = 0;
    qint64 lastActMs_ = 0;
    qint64 waitingSinceMs_ = 0;
    int actsOnVisit_ = 0;
    bool pictured_ = false;
    bool settled_ = false; // the screen had settled at the last tick
    QHash<QString, int> visits_;
    QHash<QString, int> alertsSeen_;
    int shots_ = 0;

    QStringList screens_;
    QStringList alerts_;
    QVariantMap seen_; // what the screens showed on the way (result texts, cart lines, ...)
    // The card-reading screen's message: the one last pictured, the one shown and since when.
    QString readerMessage_, readerShowing_;
    qint64 readerShowingSinceMs_ = 0;
    bool signatureSent_ = false;
    qint64 receiptSentAtMs_ = 0; // when "Enviar" was tapped on the receipt form, since the epoch
    QString receiptUnsent_;      // why the receipt asked for was not sent
    QString institution_;        // the card row tapped last
    QStringList passedOver_;     // card rows whose plans offer no one payment of the amount asked
    bool planSaid_ = false;      // the plan taken is said
    bool finished_ = false;
    CardPresenter cardholder_; // card: the cardholder at the simulated reader
};
