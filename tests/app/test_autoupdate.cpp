// 自动更新 on a clock the test moves, against the demo forum growing between updates.
#include "app/AutoUpdater.h"
#include "gridtools/DBGrid.h"
#include "support/DemoForumProcess.h"
#include "support/DemoReplies.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QUrl>
#include <QLabel>
#include <QTest>

namespace {

// Reads the clock times the tests write as "YYYY-MM-DD HH:MM:SS" with the schedule's own parser,
// so a test and the updater agree on what a time text means.
QDateTime at(const char *time)
{
    return UpdateSchedule::readTime(QString::fromLatin1(time));
}

// Asks the grid row by row and gives the marked rows in ascending order, so the result compares
// directly with a list from range(). The grid's own markedRows() gives only a count.
QList<int> markedRows(const DBGrid &grid)
{
    QList<int> rows;
    for (int row = 0; row < grid.model()->rowCount(); ++row) {
        if (grid.rowMarked(row))
            rows << row;
    }
    return rows;
}

// Both ends are included: range(0, 29) holds 30 rows. A start past the end gives an empty list.
QList<int> range(int from, int to)
{
    QList<int> rows;
    for (int row = from; row <= to; ++row)
        rows << row;
    return rows;
}

} // namespace

// Each test runs its own demo forum and window, and puts a stepped clock into the updater before
// switching updates on. From then on time passes only through moveTo(): a test changes the forum,
// moves the clock to or past a due time, and compares the table, status, log and number of pages
// served.
class TestAutoUpdate : public QObject
{
    Q_OBJECT

    QString status(const WindowFixture &w) const
    {
        return w.form->findChild<QLabel *>("AutoUpdateStatus")->text();
    }
    // Sets the clock, then waits until no operation runs; where no update was due the wait passes
    // at once. A failed wait returns from this helper only, so the test body goes on with its next
    // line.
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
        // The clock goes in before the action is triggered, since the first update runs at once
        // and its time, 20:00, appears in the status and the log.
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
        // After the scroll to the end this is the topmost row on view. The rows above it have been
        // scrolled past and lost their marks; those from here to 29 are still on view and keep
        // theirs.
        const int firstShown = grid->rowAt(0);
        // If all 30 rows fitted in the grid, none would have been scrolled past and the comparison
        // below would show nothing.
        QVERIFY(firstShown > 0);
        QList<int> unseen = range(firstShown, 29);
        // Row 20 was chosen, so it has no mark even when it is still on view. Where it lies above
        // the first row shown, this removes nothing.
        unseen.removeAll(20);
        QCOMPARE(markedRows(*grid), unseen);

        // Not due yet: nothing asked of the forum.
        const int served = forum.pagesServed();
        moveTo(w, clock, "2026-12-24 20:00:50");
        QCOMPARE(forum.pagesServed(), served);

        forum.control("grow?n=3");
        moveTo(w, clock, "2026-12-24 20:01:00");
        QCOMPARE(w.db.rows(), madeRange(0, 32));
        // An update adds marks without touching the old ones: the rows not yet seen stay marked
        // and the three new rows, 30 to 32, join them.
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
        // The window system hands over activation in its own time. The update must not start
        // before the main window is inactive, or the title would not count its replies.
        QTRY_VERIFY(!w.form->isActiveWindow());
        forum.control("grow?n=2");
        moveTo(w, clock, "2026-12-24 20:03:00");
        QCOMPARE(w.form->windowTitle(), QStringLiteral("Vantorel - 新回复 2 条"));
        QCOMPARE(w.db.rows(), madeRange(0, 34));
        // A log line for each update that found something, none for the one that did not.
        QTRY_COMPARE(w.logLines().filter(QRegularExpression("^自动更新")),
                     QStringList({"自动更新 20:00：新增 30 条", "自动更新 20:01：新增 3 条", "自动更新 20:03：新增 2 条"}));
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
        // A block switches the choice back to the entry for no updates, as the deadline does in
        // the last test.
        QVERIFY(w.form->findChild<QAction *>("AutoUpdate0")->isChecked());
        // Counted after the blocked update, so the two five-minute steps that follow must not
        // reach the forum at all.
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
        // Updates began again at 10:15. Each step from there is six minutes, longer than the
        // five-minute interval, so one attempt falls due at 10:21 and another at 10:27.
        moveTo(w, clock, "2026-12-24 10:21:00");
        moveTo(w, clock, "2026-12-24 10:27:00");
        // The one box is still that of the block; the two network failures show up only in the
        // status and the log.
        QCOMPARE(w.prompts.texts("error").size(), 1);
        QVERIFY2(status(w).endsWith("，网络出错 2 次"), qPrintable(status(w)));
        QTRY_COMPARE(w.logLines().filter(QRegularExpression("^自动更新 10:2[17] 失败（第 [12] 次）：")).size(), 2);
        QVERIFY(w.form->findChild<QAction *>("AutoUpdate5")->isChecked());
        QCOMPARE(w.db.rows(), madeRange(0, 11));
    }

    // The demo forum's replies are dated 08:00 onwards on 2008-05-06, one a minute; the clock goes with them.
    void theDeadlineEndsTheUpdatesAndLaterRepliesDoNotCount()
    {
        DemoForumProcess forum({"--total-replies", "30"});
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        // One minute after the last of the 30 replies, which are dated 08:00 to 08:29.
        SteppedClock clock(at("2008-05-06 08:30:00"));
        w.form->autoUpdater().setClock(clock);
        w.child<QLineEdit>("Edit5")->setText(forum.threadAddress());
        // The answer is laid ready first, because the action asks for the deadline as soon as it
        // is triggered.
        w.prompts.textAnswers = {"2008-05-06 08:31:30"};
        w.form->findChild<QAction *>("DeadlineAction")->trigger();
        QTRY_VERIFY(w.logLines().contains("截止时间：2008-05-06 08:31:30"));
        w.form->findChild<QAction *>("AutoUpdate1")->trigger();
        QTRY_VERIFY(!w.form->operationRunning());
        QCOMPARE(w.db.rows(), madeRange(0, 29));
        forum.control("grow?n=3");
        moveTo(w, clock, "2008-05-06 08:31:00");
        // A minute's interval would give 08:32, but the deadline at 08:31:30 comes first and is
        // shown to the minute.
        QCOMPARE(status(w), QStringLiteral("自动更新：下次 08:31，上次 08:31 新增 3 条")); // the deadline's walk next
        // Before the last walk: two more replies, and one changed (seen now, long after the deadline).
        forum.control("grow?n=2");
        // Floor 31 is dated 08:31, before the deadline, so only its changed text can count against
        // it.
        forum.control("edit?floor=31&text=" + QUrl::toPercentEncoding("截止后改的"));
        moveTo(w, clock, "2008-05-06 08:31:30");
        // The last walk still stores replies dated after the deadline, and floor 31 keeps the text
        // it was first stored with.
        QCOMPARE(w.db.rows(), madeRange(0, 34));
        QVERIFY(w.form->findChild<QAction *>("AutoUpdate0")->isChecked());
        QVERIFY2(status(w).startsWith("自动更新已到截止时间"), qPrintable(status(w)));
        const int served = forum.pagesServed();
        moveTo(w, clock, "2008-05-06 08:40:00");
        QCOMPARE(forum.pagesServed(), served);

        // The grid marks the replies dated after the deadline.
        auto *grid = w.child<DBGrid>("DBGrid1");
        QList<int> late;
        for (int row = 0; row < 35; ++row) {
            if (grid->rowLate(row))
                late << row;
        }
        // Rows 32 to 34 are dated 08:32 to 08:34. Row 31 is not marked: the mark goes by the
        // reply's date, not by a later change.
        QCOMPARE(late, range(32, 34));

        // The statistics over the thread leave out what came or changed after it, unless told otherwise.
        w.form->findChild<QComboBox *>("ThreadSelector")->setCurrentIndex(1);
        QTRY_VERIFY(!w.form->operationRunning());
        w.form->findChild<QAction *>("StatsAction")->trigger();
        auto *stats = w.form->findChild<QWidget *>("StatsWindow");
        QVERIFY(stats);
        auto *afterDeadline = stats->findChild<QCheckBox *>("AfterDeadlineLeftOut");
        QVERIFY(afterDeadline->isVisible() && afterDeadline->isChecked());
        QCOMPARE(afterDeadline->text(), QStringLiteral("截止 2008-05-06 08:31:30 后的不计"));
        // Of 35 replies, three are dated after the deadline and floor 31 was changed after it,
        // which leaves 31.
        QTRY_VERIFY(stats->findChild<QLabel *>("StatsSummary")->text().startsWith("共 31 条回复"));
        afterDeadline->setChecked(false);
        QTRY_VERIFY(stats->findChild<QLabel *>("StatsSummary")->text().startsWith("共 35 条回复"));
        QCOMPARE(w.prompts.texts("error"), QStringList());
    }
};

QTEST_MAIN(TestAutoUpdate)
#include "test_autoupdate.moc"
