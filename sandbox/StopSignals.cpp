/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the event loop through a pipe: the handler
 * writes the signal's number into it, and a socket notifier on its read end calls readPipe, which
 * emits stopped for the first one only. The destructor puts back each earlier handler or ignores
 * the signal, then closes the pipe. HeldStops blocks the same signals on its thread while it
 * lives.
 */
#include "sandbox/StopSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe's ends, and what each signal did before; only the handler reads them meanwhile.
int pipeEnds[2] = {-1, -1};
struct sigaction earlier[kSignals.size()];
bool caught[kSignals.size()] = {};

// Only write(2) is called here, and errno is put back so the interrupted code sees its own.
void onSignal(int signal) {
    const int saved = errno;
    const char number = char(signal);
    // A full pipe already holds a signal: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent) {
    // The pipe is shared at file scope, so only one instance may exist at a time.
    Q_ASSERT(pipeEnds[0] < 0);
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("StopSignals: no pipe (%s); signals stop the program at once", strerror(errno));
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StopSignals::readPipe);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        // A signal ignored at start stays ignored, and is not reset on destruction.
        if (::sigaction(kSignals[i], nullptr, &earlier[i]) != 0 || earlier[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        caught[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

StopSignals::~StopSignals() {
    struct sigaction ignored = {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i)
        if (std::exchange(caught[i], false))
            ::sigaction(kSignals[i], restoresEarlier_ ? &earlier[i] : &ignored, nullptr);
    // The notifier goes before the descriptor it watches is closed.
    delete notifier_;
    for (int& end : pipeEnds)
        if (end >= 0)
            ::close(std::exchange(end, -1));
}

void StopSignals::readPipe() {
    char number = 0;
    // Drains every byte until the nonblocking read fails; later signals are read and dropped.
    while (::read(pipeEnds[0], &number, 1) == 1) {
        if (received_ != 0)
            continue;
        received_ = number;
        emit stopped(received_);
    }
}

HeldStops::HeldStops() {
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : kSignals)
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &earlier_);
}

HeldStops::~HeldStops() {
    pthread_sigmask(SIG_SETMASK, &earlier_, nullptr);
}
