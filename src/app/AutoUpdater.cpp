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
    if (m_clock)
        disconnect(m_clock, nullptr, this, nullptr);
    m_clock = &clock;
    connect(m_clock, &UpdateClock::ticked, this, &AutoUpdater::tick);
}

void AutoUpdater::setInterval(int minutes)
{
    m_stoppedWhy.clear();
    m_networkFailures = 0;
    m_deadlinePassed = false;
    if (minutes <= 0)
        m_schedule.stop();
    else
        m_schedule.start(m_clock->now(), minutes, m_deadlineOf ? m_deadlineOf() : std::nullopt);
    for (QAction *choice : m_choices->actions())
        choice->setChecked(choice->objectName() == QStringLiteral("AutoUpdate%1").arg(qMax(0, minutes)));
    showStatus();
    tick();
}

void AutoUpdater::tick()
{
    if (!m_schedule.running())
        return;
    m_schedule.clockSeen(m_clock->now());
    // An operation in hand (a walk by hand, an export) comes first; the update runs at the next look.
    if (m_schedule.due(m_clock->now()) && !m_operations.busy())
        m_operations.run([this] { runDue(); });
}

void AutoUpdater::runDue()
{
    const QDateTime began = m_clock->now();
    try {
        const int stored = m_update();
        m_last = QStringLiteral("上次 %1 新增 %2 条").arg(hourMinute(began)).arg(stored);
        if (stored > 0) {
            if (m_log)
                m_log(QStringLiteral("自动更新 %1：新增 %2 条").arg(hourMinute(began)).arg(stored));
            emit repliesAdded(stored);
        }
    } catch (const OperationCancelled &) {
        return; // the program is quitting
    } catch (const AppError &error) {
        if (error.kind() != ErrorKind::Network) {
            stopWith(error.message());
            return;
        }
        ++m_networkFailures;
        m_last = QStringLiteral("上次 %1 出错").arg(hourMinute(began));
        if (m_log)
            m_log(QStringLiteral("自动更新 %1 失败：%2").arg(hourMinute(began), oneLine(error.message())));
    }
    m_schedule.updated(began, m_clock->now());
    if (!m_schedule.running()) {
        m_deadlinePassed = true;
        for (QAction *choice : m_choices->actions())
            choice->setChecked(choice->objectName() == QLatin1String("AutoUpdate0"));
    }
    showStatus();
}

void AutoUpdater::deadlineChanged()
{
    if (m_schedule.running())
        m_schedule.setDeadline(m_deadlineOf ? m_deadlineOf() : std::nullopt);
    showStatus();
}

void AutoUpdater::stopWith(const QString &why)
{
    if (m_log)
        m_log(QStringLiteral("自动更新已停止：") + oneLine(why));
    m_schedule.stop();
    m_stoppedWhy = why;
    for (QAction *choice : m_choices->actions())
        choice->setChecked(choice->objectName() == QLatin1String("AutoUpdate0"));
    showStatus();
    m_prompts.showError(&m_window, m_caption, QStringLiteral("自动更新已停止：") + why);
}

QString AutoUpdater::statusText() const
{
    if (!m_stoppedWhy.isEmpty())
        return QStringLiteral("自动更新已停止：") + m_stoppedWhy;
    if (!m_schedule.running() && m_deadlinePassed)
        return QStringLiteral("自动更新已到截止时间，停止；") + m_last;
    if (!m_schedule.running())
        return m_last.isEmpty() ? QString() : QStringLiteral("自动更新：") + m_last;
    QString text = QStringLiteral("自动更新：下次 %1").arg(hourMinute(*m_schedule.nextDue()));
    if (!m_last.isEmpty())
        text += QStringLiteral("，") + m_last;
    if (m_networkFailures > 0)
        text += QStringLiteral("，网络出错 %1 次").arg(m_networkFailures);
    return text;
}

void AutoUpdater::showStatus()
{
    m_status->setText(statusText());
}
