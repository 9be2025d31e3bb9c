#pragma once

#include "platform/core/Assert.h"
#include "platform/core/DocumentsFolder.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

// A host-misuse assertion raised while a ThrowingAsserts is alive.
struct HostAssertionFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Makes host-misuse assertions throw HostAssertionFailure for the scope's lifetime.
class ThrowingAsserts {
public:
    ThrowingAsserts() {
        HostAssert::setHandler(
            [](const QString& message) { throw HostAssertionFailure(message.toStdString()); });
    }
    ~ThrowingAsserts() { HostAssert::setHandler({}); }
};

// The message of the assertion the call raises, or the empty text when it raises none.
inline std::string assertionMessage(const std::function<void()>& call) {
    ThrowingAsserts guard;
    try {
        call();
    } catch (const HostAssertionFailure& failure) {
        return failure.what();
    }
    return {};
}

// How long a wait for a state lasts by default: a limit that only tells a state that never comes,
// which a machine busy with other work does not reach.
inline constexpr int kStateWaitMs = 60000;

// Installs a user-defaults store in a fresh folder for the scope's lifetime.
class TemporaryDefaults {
public:
    TemporaryDefaults() { Services::set(std::make_shared<UserDefaults>(dir_.path())); }
    ~TemporaryDefaults() { Services::set<UserDefaults>(nullptr); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// The permission bits of a file or folder (as 0600), 0 when there is none.
inline unsigned permissionBits(const QString& path) {
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Installs a documents folder in a fresh folder for the scope's lifetime. A picture downloaded
// before the scope ends may still be stored off the main thread: the folder waits for that work
// before it goes, so nothing is written into it while it is removed.
class TemporaryDocuments {
public:
    TemporaryDocuments() { Services::set(std::make_shared<DocumentsFolder>(dir_.path())); }
    ~TemporaryDocuments() {
        Services::set<DocumentsFolder>(nullptr);
        QThreadPool::globalInstance()->waitForDone(kLongestStoreMs);
    }
    TemporaryDocuments(const TemporaryDocuments&) = delete;
    TemporaryDocuments& operator=(const TemporaryDocuments&) = delete;
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    static constexpr int kLongestStoreMs = kStateWaitMs;
    QTemporaryDir dir_;
};

// One turn of the event loop as a running application has it: the posted events, then the
// deletions asked for with deleteLater. processEvents alone keeps a deletion asked for outside
// any event handler (by a test step, or by a manual-clock callback the test runs) for an event
// loop the test never enters, so a pointer kept to a deleted widget would not show as the crash
// it is. maxMs bounds the time spent on the posted events (0: until none is left).
inline void runEventLoopTurn(int maxMs = 0) {
    if (maxMs > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, maxMs);
    else
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The turns of the event loop of a wait for a state: each runs what is pending, deferred
// deletions included, as runEventLoopTurn does, and when nothing is pending sleeps until something
// comes, a tick at most. The wait leaves the processor to the rest of the machine while nothing
// happens, and still sees within a tick a state another thread sets without an event.
class WaitingTurns {
public:
    static constexpr int kTickMs = 2;
    WaitingTurns() { tick_.start(kTickMs); }
    void turn() {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    QTimer tick_;
};

// Runs the event loop, deferred deletions included, until the condition holds or the time runs
// out; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kStateWaitMs) {
    QElapsedTimer timer;
    timer.start();
    WaitingTurns turns;
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        turns.turn();
    }
    return true;
}

// Every console line of the SDK while it lives, all its categories on (off again after). Lines
// come from any thread (workers log too), so they are kept under a lock.
class ConsoleLines {
public:
    ConsoleLines() {
        {
            const QMutexLocker lock(&mutex());
            captured().clear();
        }
        QLoggingCategory::setFilterRules(QStringLiteral("tarvello.*=true"));
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
                const QMutexLocker lock(&mutex());
                captured() << line;
            });
    }
    ~ConsoleLines() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QStringLiteral("tarvello.*=false"));
    }
    // The lines so far.
    static QStringList lines() {
        const QMutexLocker lock(&mutex());
        return captured();
    }
    static bool contains(const QString& text) {
        const QStringList all = lines();
        return std::any_of(all.cbegin(), all.cend(),
                           [&](const QString& line) { return line.contains(text); });
    }

private:
    static QStringList& captured() {
        static QStringList lines;
        return lines;
    }
    static QMutex& mutex() {
        static QMutex lock;
        return lock;
    }

    QtMessageHandler previous_ = nullptr;
};
