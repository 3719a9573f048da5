// Takes the README's picture of the statistics window: a small contest thread in a temporary data.mdb, the
// main window and 参与统计 opened over it, and the whole screen saved as PNG. Run under Xvfb
// (scripts/screenshot), so the picture is what a desktop shows.
#include "app/StatsWindow.h"
#include "app/FormLook.h"
#include "app/Unit1.h"
#include "app/UserPrompts.h"
#include "forum/HttpClient.h"
#include "harvest/WalkSettings.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplySchema.h"
#include "store/WalkStore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <sqlite3.h>

// Builds the sample data first, then lets two timers drive the real window. The rows are written
// through plain sqlite3 and that handle is closed before the form's own connection object exists.
// The form is then shown, and the timers fire inside app.exec(): the first opens the statistics
// window, the second saves the screen and ends the loop.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // QApplication takes argc by reference and removes the options Qt handles itself, such as
    // -platform, so this counts only what is left: the output path and an optional tab index.
    if (argc != 2 && argc != 3)
        return 2;
    // Declared ahead of the connection, settings and form so that it is destroyed after them; its
    // destructor deletes the directory and the files in it.
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("data.mdb")).toUtf8();
    sqlite3 *db = nullptr;
    sqlite3_open(path.constData(), &db);
    sqlite3_exec(db, ReplySchema::createTableSql().toUtf8().constData(), nullptr, nullptr, nullptr);
    const char *users[] = {"张三", "李四", "王五", "赵六", "小明", "alice", "张三", "李四", "张三", "小红"};
    // One transaction spares a separate commit for each of the 240 inserts.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int floor = 0; floor < 240; ++floor) {
        // Floor 239, for example, is dated 2008-05-11 19:59:00: 6 + 239/40 = 11, 8 + 239%12 = 19,
        // 239%60 = 59.
        const QString sql = QStringLiteral("INSERT INTO data VALUES ('%1', '%2', '第%3楼：盖楼！', '2008-05-%4 %5:%6:00')")
                                .arg(ReplySchema::floorLabel(floor))
                                .arg(QString::fromUtf8(users[(floor * 7 + floor / 3) % 10]))
                                .arg(floor)
                                .arg(6 + floor / 40, 2, 10, QLatin1Char('0'))
                                .arg(8 + floor % 12, 2, 10, QLatin1Char('0'))
                                .arg(floor % 60, 2, 10, QLatin1Char('0'));
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    HttpClient http;
    ADOConnection connection(QStringLiteral("ADOConnection1"));
    DesktopPrompts prompts;
    WalkStore walkStore(connection);
    WalkSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    ADODataSet query(QStringLiteral("ADOQuery1"), &connection);
    app.setWindowIcon(makeWindowIcon());
    registerFontStandIns();
    loadQtTranslations();
    TForm1 form(http, connection, query, prompts, walkStore, settings, dir.filePath(QStringLiteral("Vantorel")));
    form.move(10, 10);
    form.show();
    QTimer::singleShot(1500, &form, [&] {
        form.findChild<QAction *>(QStringLiteral("StatsAction"))->trigger();
        // The lookup follows trigger() directly, so it finds the window only if the action has
        // created it by the time it returns.
        if (auto *stats = form.findChild<StatsWindow *>(QStringLiteral("StatsWindow"))) {
            stats->move(300, 120);
            // A second argument picks the statistics window's tab (3: the charts).
            if (argc > 2)
                stats->findChild<QTabWidget *>(QStringLiteral("StatsTabs"))->setCurrentIndex(QByteArray(argv[2]).toInt());
        }
    });
    // Both delays count from about the same moment, leaving some two seconds for the statistics
    // window to paint.
    QTimer::singleShot(3500, &form, [&] {
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG");
        app.quit();
    });
    return app.exec();
}
