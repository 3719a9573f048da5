/*
 * Waits for work or for a time while a local event loop keeps handling the caller's events. run()
 * does the work on a pool thread and throws its exception again in the caller; both functions
 * throw OperationCancelled when their loop ends early.
 */
#include "app/BackgroundWait.h"

#include "common/AppError.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace BackgroundWait {

void run(const std::function<void()> &work, const std::function<void()> &abort)
{
    std::exception_ptr failure;
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&work, &failure] {
        try {
            work();
        } catch (...) {
            // Kept by hand, because QtConcurrent would replace an exception that is not a
            // QException with its own type.
            failure = std::current_exception();
        }
    }));
    if (!watcher.isFinished())
        loop.exec();
    if (!watcher.isFinished()) {
        // The loop ended early: the application is quitting.
        if (abort)
            abort();
        // The work holds references to this function's locals, so it must have ended before the
        // throw unwinds them.
        watcher.waitForFinished();
        throw OperationCancelled();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void pause(int milliseconds, const CancelToken &cancel)
{
    if (cancel.cancelled())
        throw OperationCancelled();
    QEventLoop loop;
    bool elapsed = false;
    // With the loop as its context, the timer cannot fire into these locals once the loop is gone.
    QTimer::singleShot(milliseconds, &loop, [&] {
        elapsed = true;
        loop.quit();
    });
    // A cancel is set from a handler that runs inside this loop; look for it now and then.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (cancel.cancelled())
            loop.quit();
    });
    watch.start(20);
    loop.exec();
    // The loop also ends on a cancel, seen within about 20 ms, or when the application quits; only
    // the timer sets elapsed.
    if (!elapsed)
        throw OperationCancelled();
}

} // namespace BackgroundWait
