/*
 * Runs work on a pool thread while the caller waits in a local event loop, so that events are
 * still handled. start() wraps the work to catch its exception, and finish() waits and throws it
 * again in the caller. run() does both in turn; pause() waits for a time alone and can be
 * cancelled.
 */
#include "common/BackgroundWait.h"

#include "common/AppError.h"
#include "common/EventPump.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace BackgroundWait {

namespace {

std::function<void()> keepingFailure(std::function<void()> work, const std::shared_ptr<std::exception_ptr> &failure)
{
    return [work = std::move(work), failure] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
    };
}

} // namespace

Started start(std::function<void()> work, QThreadPool *pool)
{
    auto failure = std::make_shared<std::exception_ptr>();
    std::function<void()> keeping = keepingFailure(std::move(work), failure);
    // The failure slot is shared with the work, so it lives until both sides are done with it.
    return {pool ? QtConcurrent::run(pool, std::move(keeping)) : QtConcurrent::run(std::move(keeping)), failure};
}

void finish(const Started &started, const std::function<void()> &abort)
{
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(started.future);
    if (!watcher.isFinished())
        loop.exec();
    else
        letWaitingEventsThrough(); // work done ahead: the window still gets its turn now and then
    if (!watcher.isFinished()) {
        // The loop ended early: the application is quitting.
        if (abort)
            abort();
        // After the abort the work is still waited for, since it may use objects that belong to
        // the caller.
        watcher.waitForFinished();
        throw OperationCancelled();
    }
    if (*started.failure)
        std::rethrow_exception(*started.failure);
}

void run(const std::function<void()> &work, const std::function<void()> &abort)
{
    finish(start(work), abort);
}

void pause(int milliseconds, const CancelToken &cancel)
{
    if (cancel.cancelled())
        throw OperationCancelled();
    QEventLoop loop;
    bool elapsed = false;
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
    // The loop also ends on a cancel or when the application quits; elapsed tells these from the
    // full wait.
    if (!elapsed)
        throw OperationCancelled();
}

} // namespace BackgroundWait
