/*
 * Runs an update at the interval chosen in a menu and shows its state in the status bar. Each tick
 * of the clock asks m_keeping whether an update is due, and a due one runs through the
 * OperationGuard. The outcome then becomes a status text, a log line and a signal, or stops the
 * updates. m_keeping holds the schedule; the menu's check marks and the label only mirror it, so
 * they are set again after a change.
 */
#include "app/AutoUpdater.h"

#include "app/OperationGuard.h"
#include "app/UserPrompts.h"
#include "common/AppError.h"
#include "common/FailureKinds.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

namespace {
// Minutes, with 0 for off. The number is also part of the entry's object name, by which
// checkInterval() finds it, so an interval that is not listed here leaves no entry checked.
const int intervals[] = {0, 1, 5, 15, 30, 60};

QString hourMinute(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}
} // namespace

AutoUpdater::AutoUpdater(QMenu &threadMenu, QStatusBar &statusBar, OperationGuard &operations, UserPrompts &prompts,
                         QWidget &window, const QString &caption, Update update)
    : QObject(&window), m_operations(operations), m_prompts(prompts), m_window(window), m_caption(caption),
      m_update(std::move(update))
{
    QMenu *menu = threadMenu.addMenu(QStringLiteral("自动更新"));
    menu->setObjectName(QStringLiteral("AutoUpdateMenu"));
    m_choices = new QActionGroup(menu);
    for (const int minutes : intervals) {
        QAction *choice = menu->addAction(minutes == 0 ? QStringLiteral("关闭") : QStringLiteral("每 %1 分钟").arg(minutes));
        choice->setObjectName(QStringLiteral("AutoUpdate%1").arg(minutes));
        choice->setCheckable(true);
        choice->setChecked(minutes == 0);
        m_choices->addAction(choice);
        // triggered comes from a choice by the user and not from setChecked(), so checkInterval()
        // can move the mark without starting the updates anew.
        connect(choice, &QAction::triggered, this, [this, minutes] { setInterval(minutes); });
    }
    m_status = new QLabel(&statusBar);
    m_status->setObjectName(QStringLiteral("AutoUpdateStatus"));
    statusBar.addPermanentWidget(m_status);
    m_systemClock = std::make_unique<SystemClock>();
    setClock(*m_systemClock);
    showStatus();
}

AutoUpdater::~AutoUpdater() = default;

void AutoUpdater::setClock(UpdateClock &clock)
{
    // Without this the former clock would go on driving tick() beside the new one. The clock is
    // kept by address, so it must live as long as it is in use.
    if (m_clock)
        disconnect(m_clock, nullptr, this, nullptr);
    m_clock = &clock;
    connect(m_clock, &UpdateClock::ticked, this, &AutoUpdater::tick);
}

void AutoUpdater::setInterval(int minutes)
{
    // A new choice wipes the reason of an earlier stop, but m_last stays, so the status still
    // tells of the last update.
    m_stoppedWhy.clear();
    m_deadlinePassed = false;
    if (minutes <= 0)
        m_keeping.stop();
    else
        m_keeping.start(m_clock->now(), minutes, m_deadlineOf ? m_deadlineOf() : std::nullopt);
    checkInterval(qMax(0, minutes));
    showStatus();
    // Looks at once, in case an update is due already, and does not wait for the clock's next
    // tick.
    tick();
}

void AutoUpdater::tick()
{
    // An operation in hand (a walk by hand, an export) comes first; the update runs at the next look.
    if (m_keeping.due(m_clock->now()) && !m_operations.busy())
        m_operations.run([this] { runDue(); });
}

void AutoUpdater::runDue()
{
    KeepCurrent::Outcome outcome;
    try {
        outcome = m_keeping.runDue(*m_clock, m_update);
    } catch (const OperationCancelled &) {
        return; // the program is quitting
    }
    // A stopped outcome has to carry its failure, which is read here. stopWith() does the logging
    // and the status, so the rest is skipped.
    if (outcome.stopped) {
        stopWith(outcome.failure->message(), outcome.line);
        return;
    }
    const QString at = hourMinute(outcome.began);
    // A failure that does not stop the updates ends up here too, and takes the place of the count
    // in the status.
    m_last = outcome.failure ? QStringLiteral("上次 %1 出错").arg(at) : QStringLiteral("上次 %1 新增 %2 条").arg(at).arg(outcome.stored);
    // The log keeps what matters: replies found, and failures.
    if (m_log && (outcome.failure || outcome.stored > 0))
        m_log(outcome.line);
    if (outcome.stored > 0)
        emit repliesAdded(outcome.stored);
    // Comes after the log and the signal, so the replies of the last update before the deadline
    // are still reported.
    if (outcome.deadlineReached) {
        m_deadlinePassed = true;
        checkInterval(0);
    }
    showStatus();
}

void AutoUpdater::deadlineChanged()
{
    m_keeping.setDeadline(m_deadlineOf ? m_deadlineOf() : std::nullopt);
    showStatus();
}

void AutoUpdater::checkInterval(int minutes)
{
    for (QAction *choice : m_choices->actions())
        choice->setChecked(choice->objectName() == QStringLiteral("AutoUpdate%1").arg(minutes));
}

void AutoUpdater::stopWith(const QString &why, const QString &logLine)
{
    if (m_log)
        m_log(logLine);
    m_keeping.stop();
    m_stoppedWhy = why;
    checkInterval(0);
    showStatus();
    // The message comes last: the schedule, the menu and the status already say stopped if
    // anything looks at them while it is open.
    m_prompts.showError(&m_window, m_caption, QStringLiteral("自动更新已停止：") + why);
}

// The first case that fits wins. A stop by failure also leaves m_keeping not running, so its
// reason is asked for before the deadline and the plain off state.
QString AutoUpdater::statusText() const
{
    if (!m_stoppedWhy.isEmpty())
        return QStringLiteral("自动更新已停止：") + m_stoppedWhy;
    if (!m_keeping.running() && m_deadlinePassed)
        return QStringLiteral("自动更新已到截止时间，停止；") + m_last;
    if (!m_keeping.running())
        return m_last.isEmpty() ? QString() : QStringLiteral("自动更新：") + m_last;
    // nextDue() is dereferenced, which needs a running schedule; the returns above have ruled out
    // the other case.
    QString text = QStringLiteral("自动更新：下次 %1").arg(hourMinute(*m_keeping.schedule().nextDue()));
    if (!m_last.isEmpty())
        text += QStringLiteral("，") + m_last;
    if (m_keeping.networkFailures() > 0)
        text += QStringLiteral("，网络出错 %1 次").arg(m_keeping.networkFailures());
    return text;
}

void AutoUpdater::showStatus()
{
    m_status->setText(statusText());
}
