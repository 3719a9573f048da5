#pragma once

#include "harvest/KeepCurrent.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class OperationGuard;
class QActionGroup;
class QLabel;
class QMenu;
class QStatusBar;
class QWidget;
class UserPrompts;

// 自动更新: keeps the thread in the address box current, every 1 to 60 minutes, as an operation of the program's
// like a walk started by hand (refused while another runs, and the reverse). A network failure waits for the next
// update and is counted; anything else (a soft block, a login that expired, the lock held elsewhere) stops the
// updates with one message. The status bar says when the next one is due and what the last one found.
class AutoUpdater : public QObject
{
    Q_OBJECT

public:
    // One update: the new replies it stored; failures are thrown.
    using Update = KeepCurrent::Update;

    AutoUpdater(QMenu &threadMenu, QStatusBar &statusBar, OperationGuard &operations, UserPrompts &prompts,
                QWidget &window, const QString &caption, Update update);
    ~AutoUpdater() override;

    // The clock the updates go by (the system's unless a test gives its own).
    void setClock(UpdateClock &clock);
    // Where the thread's deadline comes from; asked when updates start and when it changes.
    void setDeadlineSource(std::function<std::optional<QDateTime>()> deadline) { m_deadlineOf = std::move(deadline); }
    void deadlineChanged();
    // Where a line per update that found something, and per failure, goes (the window's log).
    void setLog(std::function<void(const QString &)> log) { m_log = std::move(log); }
    // Every so many minutes from now on (0: off), as the menu's entries choose.
    void setInterval(int minutes);
    int interval() const { return m_keeping.running() ? m_keeping.schedule().intervalMinutes() : 0; }
    QString statusText() const;

signals:
    // An update stored replies: how many.
    void repliesAdded(int count);

private:
    void tick();
    void runDue();
    void showStatus();
    void stopWith(const QString &why, const QString &logLine);
    void checkInterval(int minutes);

    OperationGuard &m_operations;
    UserPrompts &m_prompts;
    QWidget &m_window;
    QString m_caption;
    Update m_update;
    std::unique_ptr<SystemClock> m_systemClock;
    UpdateClock *m_clock = nullptr;
    KeepCurrent m_keeping;
    QActionGroup *m_choices = nullptr;
    QLabel *m_status = nullptr;
    QString m_last;       // "上次 hh:mm 新增 n 条"
    QString m_stoppedWhy; // why the updates stopped by themselves
    bool m_deadlinePassed = false;
    std::function<std::optional<QDateTime>()> m_deadlineOf;
    std::function<void(const QString &)> m_log;
};
