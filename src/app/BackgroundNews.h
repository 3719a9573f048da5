#pragma once

#include <QObject>

class QMainWindow;
class QSystemTrayIcon;

// Replies an update stored while the window was in the background: counted in the window's title ("新回复 n
// 条") and, where the desktop has a notification area, said there, until the window is active again.
class BackgroundNews : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundNews(QMainWindow &window);
    // An update stored this many replies (nothing said while the window is active).
    void repliesStored(int count);
    // The window became active: the title is its own again.
    void seen();

private:
    QMainWindow &m_window;
    int m_unseen = 0;
    QSystemTrayIcon *m_tray = nullptr; // made when first needed
};
