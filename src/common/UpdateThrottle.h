#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// Shows what changes often (a walk's log lines, its status) at most once per interval: a request after a quiet
// interval shows at once, requests within the interval are shown together when it ends. A walk of hundreds of
// pages a second would otherwise lay out and paint the window for every page, which nobody can see.
class UpdateThrottle : public QObject
{
public:
    UpdateThrottle(int intervalMs, std::function<void()> show, QObject *parent = nullptr);

    void request();
    // Shows a pending request now (at the end of a walk, before a message box).
    void flush();

private:
    std::function<void()> m_show;
    int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_sinceShown;
    bool m_pending = false;
};
