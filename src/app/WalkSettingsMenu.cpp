/*
 * Adds a submenu with one page pace per paceTable row and a retry switch, both checked from the
 * settings once and writing back to them afterwards; the handlers hold the settings by reference,
 * so these must outlive the menu.
 */
#include "app/WalkSettingsMenu.h"

#include "harvest/WalkSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

void addWalkSettingsEntries(QMenu &menu, WalkSettings &settings)
{
    auto *paceMenu = menu.addMenu(QStringLiteral("翻页间隔"));
    paceMenu->setObjectName(QStringLiteral("PaceMenu"));
    auto *paceGroup = new QActionGroup(paceMenu);
    for (const PaceEntry &entry : paceTable) {
        const PagePace pace = entry.pace;
        QAction *action = paceMenu->addAction(QString::fromUtf8(entry.menuText));
        action->setCheckable(true);
        action->setChecked(settings.pace() == pace);
        action->setData(int(pace));
        // An action group is exclusive by default, so checking one pace unchecks the others.
        paceGroup->addAction(action);
        QObject::connect(action, &QAction::triggered, paceMenu, [&settings, pace] { settings.setPace(pace); });
    }
    QAction *retry = menu.addAction(QStringLiteral("出错时自动重试"));
    retry->setObjectName(QStringLiteral("RetryAction"));
    retry->setCheckable(true);
    retry->setChecked(settings.retryOnError());
    // Connected after setChecked, so the initial state is not written back.
    QObject::connect(retry, &QAction::toggled, &menu, [&settings](bool on) { settings.setRetryOnError(on); });
}
