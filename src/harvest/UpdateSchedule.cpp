/*
 * Keeps one due time for repeated updates: starting sets it to the present moment, and a finished
 * update moves it one interval on, capped at the deadline. An empty due time means stopped, so an
 * update that ends after a stop does not revive the schedule. The clocks below supply times from
 * the system or from standard input.
 */
#include "harvest/UpdateSchedule.h"

#include <QRegularExpression>
#include <QThread>
#include <iostream>
#include <string>

void UpdateSchedule::start(const QDateTime &now, int intervalMinutes, const std::optional<QDateTime> &deadline)
{
    m_interval = intervalMinutes;
    m_deadline = deadline;
    m_next = now;
}

void UpdateSchedule::stop()
{
    m_next.reset();
}

void UpdateSchedule::updated(const QDateTime &began, const QDateTime &now)
{
    if (!m_next)
        return;
    // The update's start counts, not its end: with deadline 20:00 and interval 10, one running
    // 19:55 to 20:01 gets 20:11 cut to 20:00, so a last one is due at once.
    if (m_deadline && began >= *m_deadline) {
        m_next.reset();
        return;
    }
    QDateTime next = now.addSecs(qint64(m_interval) * 60);
    if (m_deadline && next > *m_deadline)
        next = *m_deadline;
    m_next = next;
}

void UpdateSchedule::clockSeen(const QDateTime &now)
{
    const QDateTime latest = now.addSecs(qint64(m_interval) * 60);
    if (m_next && *m_next > latest && (!m_deadline || *m_deadline > latest))
        m_next = latest;
}

void UpdateSchedule::setDeadline(const std::optional<QDateTime> &deadline)
{
    m_deadline = deadline;
    if (m_next && m_deadline && *m_next > *m_deadline)
        m_next = m_deadline;
}

QDateTime UpdateSchedule::readTime(const QString &text)
{
    QString time = text.trimmed();
    time.replace(u'T', u' ');
    if (time.size() == 16)
        time += QStringLiteral(":00");
    return QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

int UpdateSchedule::readMinutes(const QString &text)
{
    // Five digits at most keep the hours product within int: 99999h gives 5999940.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})\\s*(m|min|h)?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed().toLower());
    if (!match.hasMatch())
        return 0;
    const int number = match.captured(1).toInt();
    return match.captured(2) == QLatin1String("h") ? number * 60 : number;
}

SystemClock::SystemClock()
{
    connect(&m_timer, &QTimer::timeout, this, &UpdateClock::ticked);
    m_timer.start(1000);
}

bool SystemClock::waitStep()
{
    QThread::msleep(200);
    return true;
}

InputClock::InputClock()
{
    // Reads the first line already here, so that now() can answer before the first wait.
    waitStep();
}

bool InputClock::waitStep()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return false;
    const QDateTime time = UpdateSchedule::readTime(QString::fromStdString(line));
    // An unreadable line keeps the old time without a tick, yet the clock goes on.
    if (time.isValid()) {
        m_now = time;
        emit ticked();
    }
    return true;
}
