/*
 * Adds up the replies stored while the window is not active and shows the sum in its title and,
 * where there is a tray, in a message. The count lasts from one repliesStored() to the next until
 * seen() clears it.
 */
#include "app/BackgroundNews.h"

#include <QMainWindow>
#include <QSystemTrayIcon>

BackgroundNews::BackgroundNews(QMainWindow &window) : QObject(&window), m_window(window) {}

void BackgroundNews::repliesStored(int count)
{
    if (count <= 0 || m_window.isActiveWindow())
        return;
    // The news gives the sum, not the latest batch: 3 replies and then 2 read as 5.
    m_unseen += count;
    const QString news = QStringLiteral("新回复 %1 条").arg(m_unseen);
    m_window.setWindowTitle(QStringLiteral("Vantorel - ") + news);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(m_window.windowIcon(), this);
        connect(m_tray, &QSystemTrayIcon::messageClicked, &m_window, [this] { m_window.activateWindow(); });
    }
    m_tray->show();
    m_tray->showMessage(QStringLiteral("Vantorel"), news);
}

void BackgroundNews::seen()
{
    if (m_unseen == 0)
        return;
    m_unseen = 0;
    m_window.setWindowTitle(QStringLiteral("Vantorel"));
}
