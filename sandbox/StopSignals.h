#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP as an event of the main thread, so a program stopped by one ends
// its event loop and unwinds as on any other exit: its destructors remove its temporary folders.
// The handler only writes the signal's number to a pipe; the rest happens here, on the event
// loop. A signal the program was started with ignored (nohup, a background job) stays ignored.
// One at a time; the signals' earlier handling comes back when it goes.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // The signal that came, 0 while none has.
    int received() const { return received_; }
    // The exit status of a program a signal stopped: 128 and its number, as a shell shows it.
    int exitStatus() const { return 128 + received_; }
    // Once this has gone, while the program ends, the signals are ignored instead of getting
    // their earlier handling back, which would stop it before its last destructors ran.
    void catchUntilExit() { restoresEarlier_ = false; }

signals:
    // The first signal came; later ones add nothing.
    void stopped(int signal);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
    int received_ = 0;
    bool restoresEarlier_ = true;
};

// Holds SIGTERM, SIGINT and SIGHUP back while it lives, for the start of a program that makes
// folders before it can make its StopSignals (which needs the application object): a stop that
// comes meanwhile waits, and reaches the StopSignals made before the hold ends, so the folders go
// on the way out as after any stop. Made first thing in main(), before any thread.
class HeldStops {
public:
    HeldStops();
    ~HeldStops();
    HeldStops(const HeldStops&) = delete;
    HeldStops& operator=(const HeldStops&) = delete;

private:
    sigset_t earlier_;
};
