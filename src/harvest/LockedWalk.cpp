/*
 * Takes the thread's lock, refuses with ThreadBusy when another holder is reported, and otherwise
 * runs the work while a one-second timer beats the lock.
 */
#include "harvest/LockedWalk.h"

#include "common/AppError.h"
#include "store/ADOConnection.h"
#include "store/WalkLock.h"

#include <QFileInfo>
#include <QTimer>

void runLocked(ADOConnection &connection, const QString &threadKey, const QString &threadShown, const QString &program,
               const std::function<void()> &work)
{
    WalkLock lock(connection, threadKey, program);
    std::optional<WalkLock::Holder> other;
    try {
        other = lock.acquire();
    } catch (const AppError &error) {
        if (QFileInfo::exists(connection.databaseFile()))
            throw AppError(QStringLiteral("无法锁定这个帖子，没有开始统计：") + error.message(), error.kind());
    }
    if (other)
        throw AppError(WalkLock::refusal(threadShown, *other), ErrorKind::ThreadBusy);
    // Declared after the lock, so the timer is destroyed before the lock its slot refers to.
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&lock] { lock.beat(); });
    heartbeat.start(1000);
    work();
}
