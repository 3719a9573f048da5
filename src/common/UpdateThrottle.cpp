/*
 * Merges frequent requests into spaced calls of one callback: request() either shows at once or
 * starts a single-shot timer, and both ways end in flush().
 */
#include "common/UpdateThrottle.h"

UpdateThrottle::UpdateThrottle(int intervalMs, std::function<void()> show, QObject *parent)
    : QObject(parent), m_show(std::move(show)), m_intervalMs(intervalMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UpdateThrottle::flush);
}

void UpdateThrottle::request()
{
    m_pending = true;
    if (m_timer.isActive())
        return;
    // The first request counts as after a full interval. With an interval of 100 ms and a show 30
    // ms ago, the timer gets the remaining 70.
    const qint64 since = m_sinceShown.isValid() ? m_sinceShown.elapsed() : m_intervalMs;
    if (since >= m_intervalMs)
        flush();
    else
        m_timer.start(int(m_intervalMs - since));
}

void UpdateThrottle::flush()
{
    m_timer.stop();
    if (!m_pending)
        return;
    // Cleared before the callback runs, so a request made inside it is kept for the next interval.
    m_pending = false;
    m_sinceShown.start();
    m_show();
}
