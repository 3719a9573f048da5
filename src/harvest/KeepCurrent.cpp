/*
 * Runs timed updates and turns each result into an Outcome with a line to show. start resets
 * counts and schedule, due asks whether an update should run, and runDue runs it and reports the
 * times back to the schedule.
 */
#include "harvest/KeepCurrent.h"

#include "common/FailureKinds.h"

void KeepCurrent::start(const QDateTime &now, int minutes, const std::optional<QDateTime> &deadline)
{
    m_networkFailures = 0;
    m_updates = 0;
    m_schedule.start(now, minutes, deadline);
}

void KeepCurrent::setDeadline(const std::optional<QDateTime> &deadline)
{
    if (m_schedule.running())
        m_schedule.setDeadline(deadline);
}

bool KeepCurrent::due(const QDateTime &now)
{
    if (!m_schedule.running())
        return false;
    m_schedule.clockSeen(now);
    return m_schedule.due(now);
}

KeepCurrent::Outcome KeepCurrent::runDue(UpdateClock &clock, const Update &update)
{
    Outcome outcome;
    // Read once, before the update: one running from 10:59 to 11:02 is named 10:59.
    outcome.began = clock.now();
    const QString at = outcome.began.toString(QStringLiteral("HH:mm"));
    try {
        outcome.stored = update();
        outcome.line = QStringLiteral("自动更新 %1：新增 %2 条").arg(at).arg(outcome.stored);
    } catch (const AppError &error) {
        outcome.failure = error;
        if (error.kind() != ErrorKind::Network) {
            // Only network failures are worth another try; this path returns before the update is
            // counted.
            m_schedule.stop();
            outcome.stopped = true;
            outcome.line = QStringLiteral("自动更新已停止：") + oneLine(error.message());
            return outcome;
        }
        // Counted since start, not in a row: failure, success, failure gives 2.
        ++m_networkFailures;
        outcome.line = QStringLiteral("自动更新 %1 失败（第 %2 次）：%3").arg(at).arg(m_networkFailures).arg(oneLine(error.message()));
    }
    ++m_updates;
    m_schedule.updated(outcome.began, clock.now());
    outcome.deadlineReached = !m_schedule.running();
    return outcome;
}
