#pragma once

#include "platform/core/AppQuit.h"
#include "platform/core/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <type_traits>
#include <utility>

// Work off the main thread, beside MainThread's hop back to it: the work runs on a thread of
// Qt's global pool; its result is handed to resultOnMain on the main thread, but only while the
// context object lives (no context: always). The work must not read state the main thread
// changes: take what it needs by value when the work is made.
// When the application quits (AppQuit) work not yet begun is dropped, and a result of work that
// was going on is handed to nobody: work that waits on something must end when its
// AppQuit::Cancellation says so.
namespace Worker {

template <class Work, class ResultOnMain>
void run(Work work, ResultOnMain resultOnMain, QObject* context = nullptr) {
    using Result = std::invoke_result_t<Work&>;
    const bool watched = context != nullptr;
    QPointer<QObject> guard(context);
    AppQuit::watch();
    const quint64 generation = AppQuit::generation();
    QThreadPool::globalInstance()->start([work = std::move(work),
                                          resultOnMain = std::move(resultOnMain), watched, guard,
                                          generation]() mutable {
        if (AppQuit::generation() != generation)
            return;
        Result result = work();
        AppQuit::unlessQuitSince(generation, [&] {
            MainThread::post([resultOnMain = std::move(resultOnMain), result = std::move(result),
                              watched, guard]() mutable {
                if (!watched || guard)
                    resultOnMain(std::move(result));
            });
        });
    });
}

} // namespace Worker
