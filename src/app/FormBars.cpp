// The bars around the main window's client area: the menu bar with every action added since the form was
// laid out, and the status bar (the walk's state, the thread selector, 自动更新's line). The client area itself
// stays as the form lays it out (Unit1.cpp).
#include "app/Unit1.h"

#include "app/AutoUpdater.h"
#include "app/ThreadSelector.h"
#include "app/WalkSettingsMenu.h"
#include "app/WalkStatusBar.h"
#include "common/UpdateThrottle.h"
#include "export/ExportFormats.h"
#include "harvest/ThreadWalk.h"
#include "harvest/UpdateSchedule.h"
#include "harvest/WalkTexts.h"
#include "store/ReplyListing.h"
#include "store/WalkStore.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>

QAction *TForm1::addOperation(QMenu *menu, const char *name, const QString &text, const std::function<void()> &handler)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, handler] { runOperation(handler); });
    return action;
}

void TForm1::buildMenusAndStatusBar()
{
    auto *threadMenu = menuBar()->addMenu(QStringLiteral("帖子(&T)"));
    threadMenu->setObjectName(QStringLiteral("ThreadMenu"));
    m_stopAction = threadMenu->addAction(QStringLiteral("停止统计"));
    m_stopAction->setObjectName(QStringLiteral("StopWalkAction"));
    m_stopAction->setShortcut(QKeySequence(Qt::Key_Escape));
    m_stopAction->setShortcutContext(Qt::WindowShortcut);
    // Stopping is the one action that works while an operation runs.
    connect(m_stopAction, &QAction::triggered, this, [this] { m_walk->stop(); });
    m_anotherThreadAction =
        addOperation(threadMenu, "AnotherThreadAction", QStringLiteral("统计另一个帖子"), [this] { anotherThread(); });
    m_clearAllAction =
        addOperation(threadMenu, "ClearAllAction", QStringLiteral("清空全部回复…"), [this] { clearAllReplies(); });
    addOperation(threadMenu, "EditsAction", QStringLiteral("回复变动…"), [this] { openEdits(); });
    // Not an operation itself: the window's 试读一页 is one.
    QAction *profiles = threadMenu->addAction(QStringLiteral("论坛配置…"));
    profiles->setObjectName(QStringLiteral("ProfilesAction"));
    connect(profiles, &QAction::triggered, this, [this] { openProfiles(); });
    addOperation(threadMenu, "BrowserSessionAction", QStringLiteral("用浏览器的登录…"), [this] { useBrowserSession(); });
    addOperation(threadMenu, "ForgetBrowserSessionAction", QStringLiteral("忘记记住的浏览器登录"),
                 [this] { forgetBrowserSession(); });
    threadMenu->addSeparator();
    addWalkSettingsEntries(*threadMenu, m_settings);
    m_autoUpdater = new AutoUpdater(*threadMenu, *statusBar(), m_operations, m_prompts, *this, m_title,
                                    [this] { return updateThread(); });
    m_autoUpdater->setDeadlineSource([this]() -> std::optional<QDateTime> {
        const QString deadline = m_walkStore.deadline(addressThread());
        return deadline.isEmpty() ? std::nullopt : std::optional(UpdateSchedule::readTime(deadline));
    });
    m_autoUpdater->setLog([this](const QString &line) { log(line); });
    addOperation(threadMenu, "DeadlineAction", QStringLiteral("截止时间…"), [this] { setDeadline(); });

    auto *statsMenu = menuBar()->addMenu(QStringLiteral("统计(&S)"));
    statsMenu->setObjectName(QStringLiteral("StatsMenu"));
    addOperation(statsMenu, "StatsAction", QStringLiteral("参与统计…"), [this] { openStatistics(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

    auto *exportMenu = menuBar()->addMenu(QStringLiteral("导出(&E)"));
    exportMenu->setObjectName(QStringLiteral("ExportMenu"));
    addOperation(exportMenu, "ExportHtmlAction", QStringLiteral("输出网页…"), [this] { BitBtn7Click(); });
    addOperation(exportMenu, "ExportXlsxAction", QStringLiteral("导出 Excel 工作簿 (.xlsx)…"),
                 [this] { exportGrid(TableFormat::Xlsx); });
    addOperation(exportMenu, "ExportCsvAction", QStringLiteral("导出 CSV (UTF-8)…"), [this] { exportGrid(TableFormat::Csv); });

    auto *helpMenu = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    addOperation(helpMenu, "InstructionsAction", QStringLiteral("使用说明"), [this] { BitBtn6Click(); });
    addOperation(helpMenu, "AboutAction", QStringLiteral("关于 Vantorel"), [this] { aboutVantorel(); });

    m_walkStatusBar = new WalkStatusBar(*statusBar(), *m_walk);
    // Which thread's rows the grid (and so the exports and the statistics) shows.
    auto *threadLabel = new QLabel(QStringLiteral("帖子:"), this);
    m_threadSelector = new ThreadSelector(m_walkStore, m_listing, this);
    threadLabel->setBuddy(m_threadSelector);
    connect(m_threadSelector, &ThreadSelector::chosen, this, [this] { runOperation([this] { m_threadSelector->showChosenRows(); }); });
    statusBar()->addPermanentWidget(threadLabel);
    statusBar()->addPermanentWidget(m_threadSelector);
    statusBar()->addPermanentWidget(m_walkStatusBar->stopButton());
    statusBar()->setSizeGripEnabled(true);

    connect(&m_operations, &OperationGuard::busyChanged, this, &TForm1::updateActions);
    connect(&m_operations, &OperationGuard::busyChanged, m_logShown, &UpdateThrottle::flush);
    connect(m_walk, &ThreadWalk::progressChanged, this, &TForm1::updateActions);
    connect(m_walk, &ThreadWalk::pageStarted, this, [this](int page) { log(WalkTexts::pageStarted(page)); });
    // The thread's old rows went with its first page, or its rows were relabelled: the grid and the thread list
    // read the table again.
    const auto readTableAgain = [this] {
        m_listing.reload();
        m_threadSelector->refresh();
    };
    connect(m_walk, &ThreadWalk::startedAgain, this, readTableAgain);
    connect(m_walk, &ThreadWalk::rowsRelabelled, this, readTableAgain);
    connect(m_walk, &ThreadWalk::finished, this, &TForm1::updateActions);
    updateActions();

    // The window grows by the bars, so the client area keeps its size.
    resize(clientWidth, clientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

void TForm1::updateActions()
{
    const bool walking = m_walk->running();
    m_stopAction->setEnabled(walking);
    const bool busy = m_operations.busy();
    m_anotherThreadAction->setEnabled(!busy);
    m_threadSelector->setEnabled(!busy);
    m_clearAllAction->setEnabled(!busy);
    m_walkStatusBar->showRunning(walking);
}

