#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

// Keeping a thread current: when the next update is due, up to the contest's deadline. The window's 自动更新 and
// the command line's walk --every decide with this one schedule.
class UpdateSchedule
{
public:
    // Updates every intervalMinutes from now on (the first one due at once), until the deadline if there is one.
    void start(const QDateTime &now, int intervalMinutes, const std::optional<QDateTime> &deadline);
    void stop();
    bool running() const { return m_next.has_value(); }
    int intervalMinutes() const { return m_interval; }
    std::optional<QDateTime> nextDue() const { return m_next; }
    std::optional<QDateTime> deadline() const { return m_deadline; }
    // Due at most once per look: a machine that slept through several intervals gets one update, not a burst.
    bool due(const QDateTime &now) const { return m_next && now >= *m_next; }
    // An update ended at now: the next one an interval later, and at the deadline at the latest (its last
    // walk); an update that began at or after the deadline was the last. A clock set back keeps the next
    // update within one interval.
    void updated(const QDateTime &began, const QDateTime &now);
    // A clock that jumped back leaves the next update no further than one interval away.
    void clockSeen(const QDateTime &now);
    // A deadline set or changed while updates run: the next one comes at it at the latest.
    void setDeadline(const std::optional<QDateTime> &deadline);

    // "2026-12-24 20:00[:00]" or "2026-12-24T20:00[:00]"; an invalid QDateTime where it does not read.
    static QDateTime readTime(const QString &text);
    // "10m", "1h", "30" (minutes); 0 where it does not read.
    static int readMinutes(const QString &text);

private:
    int m_interval = 0;
    std::optional<QDateTime> m_deadline;
    std::optional<QDateTime> m_next;
};

// The time an update schedule goes by. The system's clock looks every second; a stepped one moves only when it
// is told (tests, and the command line's test seam reading times from its standard input).
class UpdateClock : public QObject
{
    Q_OBJECT

public:
    virtual QDateTime now() const = 0;
    // Blocks a little: a second on the system's clock, until the next time is read on a stepped one. False when
    // the clock will not move again.
    virtual bool waitStep() = 0;

signals:
    // Time to look whether an update is due.
    void ticked();
};

class SystemClock : public UpdateClock
{
    Q_OBJECT

public:
    SystemClock();
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    bool waitStep() override;

private:
    QTimer m_timer;
};

class SteppedClock : public UpdateClock
{
    Q_OBJECT

public:
    explicit SteppedClock(const QDateTime &start) : m_now(start) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &now)
    {
        m_now = now;
        emit ticked();
    }
    bool waitStep() override { return false; }

private:
    QDateTime m_now;
};

// A stepped clock whose times come as lines on standard input ("YYYY-MM-DD HH:MM:SS"); the end of the input
// stops it. The command line's clock where VANTOREL_TEST_CLOCK=stdin.
class InputClock : public UpdateClock
{
    Q_OBJECT

public:
    InputClock();
    QDateTime now() const override { return m_now; }
    bool waitStep() override;

private:
    QDateTime m_now;
};
