#pragma once

#include "common/CancelToken.h"

#include <QFuture>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>

// Waits without freezing the window: the event loop keeps running (repaints, the log) while the
// wait lasts. Throws OperationCancelled when the application quits meanwhile.
namespace BackgroundWait {

// Runs work on a worker thread and returns when it has finished, rethrowing what it threw.
// abort is called when the application quits, and should make work return soon.
void run(const std::function<void()> &work, const std::function<void()> &abort = {});

// The same in two halves: work starts on a worker thread now, and finish() waits for it later.
struct Started
{
    QFuture<void> future;
    std::shared_ptr<std::exception_ptr> failure;
};
// With a pool, on that pool's threads (a pool of one thread runs works one after the other, in order).
Started start(std::function<void()> work, QThreadPool *pool = nullptr);
void finish(const Started &started, const std::function<void()> &abort = {});

// Lets the given number of milliseconds pass; ends early with OperationCancelled once cancel is set.
void pause(int milliseconds, const CancelToken &cancel = {});

} // namespace BackgroundWait
