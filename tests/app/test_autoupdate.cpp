// 自动更新 on a clock the test moves, against the demo forum growing between updates.
#include "app/AutoUpdater.h"
#include "gridtools/DBGrid.h"
#include "support/DemoForumProcess.h"
#include "support/DemoReplies.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QTest>

namespace {

QDateTime at(const char *time)
{
    return UpdateSchedule::readTime(QString::fromLatin1(time));
}

QList<int> markedRows(const DBGrid &grid)
{
    QList<int> rows;
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        if (grid.rowMarked(row))
            rows << row;
    }
    return rows;
}

QList<int> range(int from, int to)
{
    QList<int> rows;
    for (int row = from; row <= to; ++row)
        rows << row;
    return rows;
}

} // namespace

class TestAutoUpdate : public QObject
{
    Q_OBJECT

    QString status(const WindowFixture &w) const
    {
        return w.form->findChild<QLabel *>("AutoUpdateStatus")->text();
    }
    void moveTo(WindowFixture &w, SteppedClock &clock, const char *time)
    {
        clock.set(at(time));
        QTRY_VERIFY(!w.form->operationRunning());
    }

private slots:
    void everyMinuteAddsExactlyTheNewRepliesAndMarksThem()
    {
        DemoForumProcess forum({"--total-replies", "30"});
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        SteppedClock clock(at("2026-12-24 20:00:00"));
        w.form->autoUpdater().setClock(clock);
        w.child<QLineEdit>("Edit5")->setText(forum.threadAddress());
        w.form->findChild<QAction *>("AutoUpdate1")->trigger(); // the first update at once
        QTRY_VERIFY(!w.form->operationRunning());
        QCOMPARE(w.db.rows(), madeRange(0, 29));
        QCOMPARE(status(w), QStringLiteral("自动更新：下次 20:01，上次 20:00 新增 30 条"));
        auto *grid = w.child<DBGrid>("DBGrid1");
        QCOMPARE(grid->markedRows(), 30);
        QTRY_COMPARE(markedRows(*grid), range(0, 29));
        // Seen: a row chosen, and rows scrolled past.
        grid->setCurrentIndex(grid->model()->index(20, 0));
        grid->scrollToTop();
        grid->scrollToBottom();
        const int firstShown = grid->rowAt(0);
        QVERIFY(firstShown > 0);
        QList<int> unseen = range(firstShown, 29);
        unseen.removeAll(20);
        QCOMPARE(markedRows(*grid), unseen);

        // Not due yet: nothing asked of the forum.
        const int served = forum.pagesServed();
        moveTo(w, clock, "2026-12-24 20:00:50");
        QCOMPARE(forum.pagesServed(), served);

        forum.control("grow?n=3");
        moveTo(w, clock, "2026-12-24 20:01:00");
        QCOMPARE(w.db.rows(), madeRange(0, 32));
        QTRY_COMPARE(markedRows(*grid), unseen + range(30, 32));
        QCOMPARE(status(w), QStringLiteral("自动更新：下次 20:02，上次 20:01 新增 3 条"));

        // Nothing new: one request.
        const int before = forum.pagesServed();
        moveTo(w, clock, "2026-12-24 20:02:00");
        QCOMPARE(forum.pagesServed() - before, 1);
        QCOMPARE(w.db.rows(), madeRange(0, 32));

        // In the background, the title says how many new replies came; coming back clears it.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(!w.form->isActiveWindow());
        forum.control("grow?n=2");
        moveTo(w, clock, "2026-12-24 20:03:00");
        QCOMPARE(w.form->windowTitle(), QStringLiteral("Vantorel - 新回复 2 条"));
        QCOMPARE(w.db.rows(), madeRange(0, 34));
        elsewhere.hide();
        w.form->activateWindow();
        QTRY_COMPARE(w.form->windowTitle(), QStringLiteral("Vantorel"));
        QCOMPARE(w.prompts.texts("error"), QStringList());
    }

    void aSoftBlockStopsTheUpdatesWithOneMessageANetworkFailureDoesNot()
    {
        DemoForumProcess forum({"--total-replies", "12"});
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        SteppedClock clock(at("2026-12-24 10:00:00"));
        w.form->autoUpdater().setClock(clock);
        w.child<QLineEdit>("Edit5")->setText(forum.threadAddress());
        w.form->findChild<QAction *>("AutoUpdate5")->trigger();
        QTRY_VERIFY(!w.form->operationRunning());
        QCOMPARE(w.db.rows(), madeRange(0, 11));

        forum.control("block?kind=captcha");
        moveTo(w, clock, "2026-12-24 10:05:00");
        QCOMPARE(w.prompts.texts("error").size(), 1);
        QVERIFY2(w.prompts.texts("error").first().startsWith("自动更新已停止："), qPrintable(w.prompts.texts("error").first()));
        QVERIFY(status(w).startsWith("自动更新已停止："));
        QVERIFY(w.form->findChild<QAction *>("AutoUpdate0")->isChecked());
        const int served = forum.pagesServed();
        moveTo(w, clock, "2026-12-24 10:10:00");
        moveTo(w, clock, "2026-12-24 10:15:00");
        QCOMPARE(forum.pagesServed(), served);
        QCOMPARE(w.prompts.texts("error").size(), 1);

        // Signed in again, updates again; then the forum goes away: counted, tried at the next interval, no box.
        w.child<QLineEdit>("Edit3")->setText(forum.base());
        w.child<QLineEdit>("Edit1")->setText("demo");
        w.child<QLineEdit>("Edit2")->setText("demo");
        w.click("BitBtn1");
        QTRY_VERIFY(w.logLines().contains("demo 登录成功!"));
        w.form->findChild<QAction *>("AutoUpdate5")->trigger();
        QTRY_VERIFY(!w.form->operationRunning());
        forum.stop();
        moveTo(w, clock, "2026-12-24 10:21:00");
        moveTo(w, clock, "2026-12-24 10:27:00");
        QCOMPARE(w.prompts.texts("error").size(), 1);
        QVERIFY2(status(w).endsWith("，网络出错 2 次"), qPrintable(status(w)));
        QVERIFY(w.form->findChild<QAction *>("AutoUpdate5")->isChecked());
        QCOMPARE(w.db.rows(), madeRange(0, 11));
    }
};

QTEST_MAIN(TestAutoUpdate)
#include "test_autoupdate.moc"
