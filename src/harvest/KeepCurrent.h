#pragma once

#include "common/AppError.h"
#include "harvest/UpdateSchedule.h"

#include <QString>
#include <functional>
#include <optional>

// Keeping a thread current, as the window's 自动更新 and `vantorel-cli walk --every` both do it: an update on the
// schedule up to the deadline's walk; a network failure waits for the next update and is counted; any other
// failure (a soft block, a login that expired, the lock held elsewhere, the database) stops the updates. A face
// only waits for its clock and shows what each update reports.
class KeepCurrent
{
public:
    // One update: the new replies it stored; failures are thrown (OperationCancelled passes through).
    using Update = std::function<int()>;

    struct Outcome
    {
        QDateTime began;
        int stored = 0;
        std::optional<AppError> failure; // a network failure: the updates go on; any other: they stopped
        bool stopped = false;            // a failure other than the network's stopped the updates
        bool deadlineReached = false;    // that was the deadline's walk: the updates are over
        QString line;                    // "自动更新 20:01：新增 3 条", "自动更新 20:01 失败（第 1 次）：…", "自动更新已停止：…"
    };

    void start(const QDateTime &now, int minutes, const std::optional<QDateTime> &deadline);
    void stop() { m_schedule.stop(); }
    void setDeadline(const std::optional<QDateTime> &deadline);
    bool running() const { return m_schedule.running(); }
    // Whether an update is due now (the clock seen, so a clock set back keeps the next within an interval).
    bool due(const QDateTime &now);
    // Runs the update due and applies the policy.
    Outcome runDue(UpdateClock &clock, const Update &update);

    const UpdateSchedule &schedule() const { return m_schedule; }
    int networkFailures() const { return m_networkFailures; }
    int updates() const { return m_updates; }

private:
    UpdateSchedule m_schedule;
    int m_networkFailures = 0;
    int m_updates = 0;
};
