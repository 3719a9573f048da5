// The walk through the real window against the demo forum: progress, stop, resume, continuation, growth,
// soft blocks, another thread, pace and retries, and that no reply is ever stored twice.
#include "support/DemoForumProcess.h"
#include "support/DemoReplies.h"
#include "support/RawHttpServer.h"
#include "support/ViewColumn.h"
#include "support/WindowFixture.h"

#include "app/EditsWindow.h"
#include "app/ProfilesWindow.h"
#include "forum/BrowserCookies.h"
#include "forum/ForumEngine.h"
#include "forum/HttpClient.h"
#include "support/CustomForumProfile.h"
#include "app/StatsWindow.h"
#include "common/Gbk.h"
#include "gridtools/DBGrid.h"
#include "harvest/ThreadWalk.h"

#include <QAction>
#include <QComboBox>
#include <QTableView>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

#include <sqlite3.h>

namespace {

// Picks an entry of the thread selector as the user does: the choice, then its activation.
void choose(QComboBox *selector, int index)
{
    selector->setCurrentIndex(index);
    emit selector->activated(index);
}

// What one uninterrupted walk of the demo thread with this many replies stores, as the table's rows.
QStringList uninterruptedWalk(int replies)
{
    return madeRange(0, replies - 1);
}

QStringList floorsOf(const QStringList &rows)
{
    QStringList floors;
    for (const QString &row : rows)
        floors << row.section(u'|', 0, 0);
    return floors;
}

} // namespace

class TestWalk : public QObject
{
    Q_OBJECT

    // Starts the walk and stops it once when: comes true (checked every 10 ms, also while it waits).
    void harvestStoppingWhen(WindowFixture &w, std::function<bool()> when, std::function<void()> stop)
    {
        bool stopped = false;
        QTimer timer;
        connect(&timer, &QTimer::timeout, w.form.get(), [&] {
            if (!stopped && w.form->operationRunning() && when()) {
                stopped = true;
                stop();
            }
        });
        timer.start(10);
        QTimer::singleShot(0, w.form.get(), [&] { QTest::mouseClick(w.child<QPushButton>("BitBtn2"), Qt::LeftButton); });
        QTRY_VERIFY_WITH_TIMEOUT(!w.form->operationRunning() && stopped, 30000);
    }
    void pressEscape(WindowFixture &w) { QTest::keyClick(w.form.get(), Qt::Key_Escape); }
    void clickStop(WindowFixture &w) { QTest::mouseClick(w.child<QPushButton>("StopButton"), Qt::LeftButton); }
    QAction *action(WindowFixture &w, const char *name) { return w.form->findChild<QAction *>(QString::fromLatin1(name)); }
    QAction *paceAction(WindowFixture &w, const QString &text)
    {
        for (QAction *a : w.form->findChildren<QAction *>()) {
            if (a->text() == text && a->isCheckable())
                return a;
        }
        return nullptr;
    }
    bool logged(WindowFixture &w, const QString &line) { return w.logLines().contains(line); }
    // The rows the grid's data set holds, as "floor|user|content|date".
    QStringList gridRows(WindowFixture &w)
    {
        QStringList rows;
        for (int r = 0; r < w.query.recordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < w.query.fieldCount(); ++f)
                cells << w.query.storedText(r, f);
            rows << cells.join(u'|');
        }
        return rows;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void progressIsShownAndSummedUp()
    {
        DemoForumProcess forum({"--delay-ms", "30"});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        QSignalSpy progress(&w.form->walk(), &ThreadWalk::progressChanged);
        bool barSeen = false, stopSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, w.form.get(), [&] {
            if (!w.form->operationRunning())
                return;
            auto *bar = w.child<QProgressBar>("WalkProgressBar");
            barSeen = barSeen || (bar->isVisible() && bar->maximum() == 3 && bar->text().startsWith("第 "));
            stopSeen = stopSeen || (w.child<QPushButton>("StopButton")->isVisible()
                                    && action(w, "StopWalkAction")->isEnabled());
        });
        watch.start(5);
        w.harvest();
        QVERIFY(barSeen);
        QVERIFY(stopSeen);
        const auto last = progress.last().at(0).value<WalkProgress>();
        QCOMPARE(last.page, 3);
        QCOMPARE(last.total, 3);
        QCOMPARE(last.stored, 30);
        QCOMPARE(w.child<QLabel>("WalkStatus")->text().section("  ", 0, 0),
                 QStringLiteral("上次统计：3 页，存入 30 条，跳过已存 0 条，0 页没有回复"));
        QVERIFY(!w.child<QPushButton>("StopButton")->isVisible());
        QVERIFY(!action(w, "StopWalkAction")->isEnabled());
    }

    void stopDuringATransferThenResume()
    {
        DemoForumProcess forum({"--delay-ms", "400"});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        // Page 2 is being fetched: Esc abandons the transfer.
        harvestStoppingWhen(w, [&] { return logged(w, "正在统计第1页"); }, [&] { pressEscape(w); });
        QCOMPARE(w.logLines().mid(2), (QStringList{"正在统计第1页", "统计已停止(第2页)"}));
        QVERIFY(w.prompts.shown.empty());
        QCOMPARE(w.form->walk().pageNo(), 2);
        QCOMPARE(w.db.rows().size(), 10);
        w.harvest();
        QCOMPARE(w.db.rows(), uninterruptedWalk(30));
        QCOMPARE(w.logLines().last(), QStringLiteral("统计已结束!!"));
    }

    void stopDuringThePauseBetweenPagesThenResume()
    {
        DemoForumProcess forum;
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        paceAction(w, "3 秒")->trigger();
        QCOMPARE(w.settings.pace(), PagePace::ThreeSeconds);
        w.readPageCount(forum.threadAddress());
        harvestStoppingWhen(w, [&] { return logged(w, "正在统计第1页"); }, [&] { clickStop(w); });
        QCOMPARE(w.logLines().mid(2), (QStringList{"正在统计第1页", "统计已停止(第2页)"}));
        QCOMPARE(w.form->walk().pageNo(), 2);
        paceAction(w, "无")->trigger();
        w.harvest();
        QCOMPARE(w.db.rows(), uninterruptedWalk(30));
    }

    void aSecondStartStoresOnlyWhatIsNew()
    {
        DemoForumProcess forum;
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        w.harvest();
        QCOMPARE(w.db.rows(), uninterruptedWalk(30));
        // Nothing new: the last page is read again and nothing is stored.
        w.harvest();
        QCOMPARE(w.db.rows(), uninterruptedWalk(30));
        // Three new replies: the thread has a fourth page now, which the last page's count shows.
        forum.control("grow?n=3");
        w.harvest();
        QCOMPARE(w.db.rows(), uninterruptedWalk(33));
        QCOMPARE(w.child<QLabel>("Label1")->text(), QStringLiteral("页数共(  4 total)"));
        QCOMPARE(w.logLines().mid(w.logLines().size() - 3), (QStringList{"正在统计第3页", "正在统计第4页", "统计已结束!!"}));
        // Twelve more, on page 4 and a new page 5.
        forum.control("grow?n=12");
        w.harvest();
        QCOMPARE(w.child<QLabel>("Label1")->text(), QStringLiteral("页数共(  5 total)"));
        QCOMPARE(w.logLines().mid(w.logLines().size() - 3), (QStringList{"正在统计第4页", "正在统计第5页", "统计已结束!!"}));
        QCOMPARE(w.db.rows(), uninterruptedWalk(45));
        QVERIFY(w.prompts.shown.empty());
    }

    void resumeInTheMiddleOfAPageAfterADateError()
    {
        // Page 2 holds a reply whose date does not read, between two good ones; then the forum mends it.
        bool mended = false;
        const auto reply = [](const QString &user, const QString &date, const QString &text) {
            return QStringList{QStringLiteral("<td><b>%1</b>").arg(user),
                               QStringLiteral("<td align=\"right\" class=\"smalltxt\">%1</td>").arg(date),
                               QStringLiteral("<td colspan=\"2\" class=\"tpc_content\">"), QString(), text};
        };
        RawHttpServer server([&](const QByteArray &request, int) {
            QStringList lines{"<html>", "查看完整版本: x", "<div>Pages: (  2 total)</div>"};
            while (lines.size() < 40)
                lines << "<!-- -->";
            if (request.startsWith("GET /t_1.html")) {
                lines << reply("甲", "2008-05-06 10:00", "一");
            } else {
                lines << reply("乙", "2008-05-06 10:01", "二")
                      << reply("丙", mended ? "2008-05-06 10:02" : "no date here at all, sorry", "三")
                      << reply("丁", "2008-05-06 10:03", "四");
            }
            return RawHttpServer::response("HTTP/1.1 200 OK", {}, Gbk::encode(lines.join("\r\n")));
        });
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(QString::fromLatin1(server.url("/t.html")));
        w.harvest();
        QCOMPARE(w.prompts.texts("error"), QStringList{"':00' is not a valid date and time."});
        QCOMPARE(floorsOf(w.db.rows()), (QStringList{"楼主", "1楼"}));
        mended = true;
        w.harvest();
        QCOMPARE(w.db.rows(), (QStringList{"楼主|甲|一|2008-05-06 10:00:00", "1楼|乙|二|2008-05-06 10:01:00",
                                           "2楼|丙|三|2008-05-06 10:02:00", "3楼|丁|四|2008-05-06 10:03:00"}));
    }

    void continuationInANewRunAndStartingAgain()
    {
        DemoForumProcess forum;
        QVERIFY(forum.running());
        auto db = std::make_shared<TempDatabase>();
        {
            WindowFixture first(db);
            QVERIFY(first.showAndActivate());
            first.readPageCount(forum.threadAddress());
            QVERIFY(first.prompts.shown.empty()); // nothing saved yet: no question
            first.harvest();
        }
        forum.control("grow?n=3");
        {
            // A new run: the question offers to go on, and the walk reads only the last page.
            WindowFixture second(db);
            QVERIFY(second.showAndActivate());
            second.readPageCount(forum.threadAddress());
            QCOMPARE(second.prompts.texts("choose").size(), 1);
            QCOMPARE(second.prompts.choiceButtons, (QStringList{"继续", "重新统计"}));
            QCOMPARE(second.form->walk().pageNo(), 3);
            second.harvest();
            QCOMPARE(second.logLines().mid(2), (QStringList{"正在统计第3页", "正在统计第4页", "统计已结束!!"}));
            QCOMPARE(db->rows(), uninterruptedWalk(33));
        }
        // The forum's text of floor 2 changes: a fresh walk stores the new one.
        forum.control("edit?floor=2&text=" + QUrl::toPercentEncoding("改过"));
        QStringList edited = uninterruptedWalk(33);
        edited[2] = edited[2].section(u'|', 0, 1) + "|改过|" + edited[2].section(u'|', 3);
        {
            // 重新统计: the walk begins at page 1; the thread's rows go only with the first page stored.
            WindowFixture third(db);
            QVERIFY(third.showAndActivate());
            third.prompts.chooseAnswers.push_back(1);
            third.readPageCount(forum.threadAddress());
            QCOMPARE(db->rows(), uninterruptedWalk(33));
            QCOMPARE(third.child<DBGrid>("DBGrid1")->model()->rowCount(), 33);
            QCOMPARE(third.form->walk().pageNo(), 1);
            third.harvest();
            QCOMPARE(db->rows(), edited);
            QTRY_COMPARE(third.child<DBGrid>("DBGrid1")->model()->rowCount(), 33);
        }
        // Progress whose rows are all gone from the table is dropped without a question.
        db->exec({"DELETE FROM data"});
        {
            WindowFixture fourth(db);
            QVERIFY(fourth.showAndActivate());
            fourth.readPageCount(forum.threadAddress());
            QCOMPARE(fourth.prompts.texts("choose").size(), 0);
            QCOMPARE(fourth.form->walk().pageNo(), 1);
            fourth.harvest();
            QCOMPARE(db->rows(), edited);
        }
    }

    void aSoftBlockedPageEndsTheWalkAndSigningInResumesIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("login form") << "login";
        QTest::newRow("captcha") << "captcha";
    }
    void aSoftBlockedPageEndsTheWalkAndSigningInResumesIt()
    {
        QFETCH(QString, kind);
        DemoForumProcess forum({"--block-after", "2", "--block-kind", kind});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress()); // page 1, the first page served, is the walk's first page
        w.harvest();                              // page 2 is the second; page 3 is blocked
        QCOMPARE(w.prompts.texts("error"),
                 QStringList{"第3页不是帖子的存档页：可能已退出登录、需要验证，或帖子已被删除"});
        QCOMPARE(w.form->walk().pageNo(), 3);
        QCOMPARE(w.logLines().mid(w.logLines().size() - 2),
                 (QStringList{"正在统计第2页", "第3页不是帖子的存档页：可能已退出登录、需要验证，或帖子已被删除"}));
        QCOMPARE(w.db.rows(), uninterruptedWalk(20));
        w.child<QLineEdit>("Edit3")->setText(forum.base());
        w.child<QLineEdit>("Edit1")->setText("demo");
        w.child<QLineEdit>("Edit2")->setText("demo");
        QTest::mouseClick(w.child<QPushButton>("BitBtn1"), Qt::LeftButton);
        QTRY_VERIFY(w.logLines().contains("demo 登录成功!"));
        w.harvest(); // pages 2 and 3 are served before the block comes back
        QCOMPARE(w.db.rows(), uninterruptedWalk(30));
    }

    // A Discuz! X forum that asks to sign in at page 3: the walk stops there with the forum's words, and 登录
    // signs in through Discuz! X's own form, after which the walk goes on to the whole table.
    void aDiscuzForumThatAsksToSignInPartWay()
    {
        DemoForumProcess forum({"--engine", "discuz", "--total-replies", "23", "--replies", "10", "--block-after", "2"});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.base() + "thread-1-1-1.html");
        w.harvest();
        QCOMPARE(w.prompts.texts("error"), QStringList{"Discuz! X 要求登录才能看第 3 页：您需要先登录才能继续本操作"});
        QCOMPARE(w.form->walk().pageNo(), 3);
        QCOMPARE(w.db.rows().size(), 20);
        w.child<QLineEdit>("Edit3")->setText(forum.base());
        w.child<QLineEdit>("Edit1")->setText("demo");
        w.child<QLineEdit>("Edit2")->setText("demo");
        QTest::mouseClick(w.child<QPushButton>("BitBtn1"), Qt::LeftButton);
        QTRY_VERIFY(w.logLines().contains("demo 登录成功!"));
        w.harvest();
        QCOMPARE(w.db.rows(), discuzRows(23));
    }

    void anEmptyPageThatIsNotTheLastIsLogged()
    {
        RawHttpServer server([](const QByteArray &, int) {
            QStringList lines{"<html>", "查看完整版本: x", "<div>Pages: (  2 total)</div>"};
            return RawHttpServer::response("HTTP/1.1 200 OK", {}, Gbk::encode(lines.join("\r\n")));
        });
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(QString::fromLatin1(server.url("/t.html")));
        w.harvest();
        QCOMPARE(w.logLines().mid(2), (QStringList{"正在统计第1页", "第1页没有找到回复", "正在统计第2页", "统计已结束!!"}));
        QVERIFY(w.child<QLabel>("WalkStatus")->text().contains("2 页没有回复"));
    }

    void aMistypedAddressIsCorrectedAndAnotherThreadFollows()
    {
        DemoForumProcess forum;
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.base() + "read/9.html");
        QCOMPARE(w.prompts.texts("error"), QStringList{"HTTP/1.1 404 Not Found."});
        QVERIFY(w.child<QLineEdit>("Edit5")->isEnabled());
        w.readPageCount(forum.threadAddress());
        QVERIFY(w.child<QPushButton>("BitBtn2")->isEnabled());
        w.harvest();
        QCOMPARE(w.db.rows().size(), 30);

        action(w, "AnotherThreadAction")->trigger();
        QCOMPARE(w.child<QLabel>("Label1")->text(), QString());
        QVERIFY(w.child<QLineEdit>("Edit5")->isEnabled());
        QCOMPARE(w.child<QLineEdit>("Edit5")->text(), QString());
        QVERIFY(w.child<QPushButton>("BitBtn4")->isEnabled());
        QVERIFY(!w.child<QPushButton>("BitBtn2")->isEnabled());
        QCOMPARE(w.form->walk().pageNo(), 1);
        QCOMPARE(w.form->walk().floorNo(), -1);

        w.readPageCount(forum.base() + "read/2.html");
        w.harvest();
        const QStringList rows = w.db.rows();
        QCOMPARE(rows.size(), 40);
        QCOMPARE(floorsOf(rows.mid(30)), floorsOf(uninterruptedWalk(10)));
    }

    void aPauseBetweenPagesAndA503ThatSucceedsOnTheSecondTry()
    {
        DemoForumProcess forum({"--fail-page", "2", "--fail-status", "503 Service Unavailable"});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.form->walk().setWaitDivisor(100);
        action(w, "RetryAction")->trigger();
        QVERIFY(w.settings.retryOnError());
        paceAction(w, "1 秒")->trigger();
        w.readPageCount(forum.threadAddress());
        QSignalSpy retries(&w.form->walk(), &ThreadWalk::retryWaiting);
        QString retryText;
        QTimer watch;
        connect(&watch, &QTimer::timeout, w.form.get(), [&] {
            const QString text = w.child<QLabel>("WalkStatus")->text();
            if (text.contains("重试"))
                retryText = text;
        });
        watch.start(2);
        w.harvest();
        QVERIFY(w.prompts.shown.empty());
        QCOMPARE(retries.size(), 1);
        QCOMPARE(retries.first().at(1).toInt(), 5);
        QCOMPARE(retryText, QStringLiteral("第2页出错，5 秒后重试（第 1 次）"));
        QCOMPARE(w.db.rows(), uninterruptedWalk(30));
        // Remembered for the next run.
        WalkSettings again(w.db.folder() + "/settings.ini");
        QCOMPARE(again.pace(), PagePace::OneSecond);
        QVERIFY(again.retryOnError());
    }

    void withoutRetriesA503EndsTheWalk()
    {
        DemoForumProcess forum({"--fail-page", "2", "--fail-status", "503 Service Unavailable"});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        w.harvest();
        QCOMPARE(w.prompts.texts("error"), QStringList{"HTTP/1.1 503 Service Unavailable."});
        QCOMPARE(w.form->walk().pageNo(), 2);
    }

    // A walk that fails keeps the address as typed and says why in the log as the command line does; no page is
    // asked for after the one that failed.
    void aFailedWalkKeepsTheAddressAndSaysWhyInTheLog_data()
    {
        QTest::addColumn<QStringList>("forumArguments");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("logLine");
        // Every answer slowed down, so that the pages fetched ahead are still waiting when page 2 fails.
        QTest::newRow("archive pages, a 503") << QStringList{"--delay-ms", "50", "--fail-page", "2", "--fail-status", "503 Service Unavailable"}
                                              << "read/1.html" << "HTTP/1.1 503 Service Unavailable";
        QTest::newRow("Discuz! X, a 503") << QStringList{"--delay-ms", "50", "--engine", "discuz", "--total-replies", "45", "--replies", "10",
                                                         "--fail-page", "2", "--fail-status", "503 Service Unavailable"}
                                          << "thread-1-1-1.html" << "HTTP/1.1 503 Service Unavailable";
    }
    void aFailedWalkKeepsTheAddressAndSaysWhyInTheLog()
    {
        QFETCH(QStringList, forumArguments);
        QFETCH(QString, address);
        QFETCH(QString, logLine);
        DemoForumProcess forum(forumArguments);
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.base() + address);
        const QString shown = w.child<QLineEdit>("Edit5")->text();
        w.harvest();
        QCOMPARE(w.prompts.texts("error").size(), 1);
        QCOMPARE(w.child<QLineEdit>("Edit5")->text(), shown);
        QVERIFY2(w.logLines().contains(logLine), qPrintable(w.logLines().join(u'\n')));
        QTest::qWait(300); // page 3, fetched ahead, would have reached the forum by now
        QCOMPARE(forum.pagesServed(), 2); // page 1, read for 读取页数 and handed to the walk, and page 2
    }

    // 重新统计 deletes the thread's rows only with the first page it stores: a forum that does not answer with
    // the thread, before the question or after it, leaves the record as it was and says why.
    void startingAgainKeepsTheRecordUntilTheForumAnswers_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("afterTheQuestion");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("logLine");
        const QString noArchive = QStringLiteral("不是帖子的存档页(地址不对，或需要先登录)");
        const QString firstPageBlocked = QStringLiteral("第1页不是帖子的存档页：可能已退出登录、需要验证，或帖子已被删除");
        QTest::newRow("forum down") << "(stop)" << false << "Connection refused." << "";
        QTest::newRow("login page") << "block?kind=login" << false << "" << noArchive;
        QTest::newRow("captcha page") << "block?kind=captcha" << false << "" << noArchive;
        QTest::newRow("start page 404") << "gone" << false << "404 Not Found" << "";
        QTest::newRow("forum down, after the question") << "(stop)" << true << "Connection refused." << "";
        QTest::newRow("login page, after the question") << "block?kind=login" << true << firstPageBlocked << "";
        QTest::newRow("start page 404, after the question") << "gone" << true << "404 Not Found" << "";
    }
    void startingAgainKeepsTheRecordUntilTheForumAnswers()
    {
        QFETCH(QString, condition);
        QFETCH(bool, afterTheQuestion);
        QFETCH(QString, error);
        QFETCH(QString, logLine);
        DemoForumProcess forum({"--total-replies", "18", "--replies", "5"});
        auto db = std::make_shared<TempDatabase>();
        {
            WindowFixture first(db);
            QVERIFY(first.showAndActivate());
            first.readPageCount(forum.threadAddress());
            first.harvest();
        }
        QCOMPARE(db->rows(), uninterruptedWalk(18));
        auto apply = [&] {
            if (condition == "(stop)")
                forum.stop();
            else
                forum.control(condition);
        };
        WindowFixture w(db);
        QVERIFY(w.showAndActivate());
        w.prompts.chooseAnswers.push_back(1); // 重新统计
        if (!afterTheQuestion)
            apply();
        w.readPageCount(forum.threadAddress());
        QCOMPARE(w.prompts.texts("choose").size(), afterTheQuestion ? 1 : 0);
        if (afterTheQuestion) {
            apply();
            w.harvest();
        }
        QCOMPARE(db->rows(), uninterruptedWalk(18));
        QCOMPARE(w.child<DBGrid>("DBGrid1")->model()->rowCount(), 18);
        if (error.isEmpty())
            QCOMPARE(w.prompts.texts("error"), QStringList());
        else
            QVERIFY2(w.prompts.texts("error").value(0).contains(error), qPrintable(w.prompts.texts("error").join(" / ")));
        if (!logLine.isEmpty())
            QCOMPARE(w.logLines().last(), logLine);
        // Before the question the address stays open for a correction.
        QCOMPARE(w.child<QLineEdit>("Edit5")->isEnabled(), !afterTheQuestion);
    }

    // The saved page is gone (the thread lost its last page): the first page's bytes are never taken for it.
    void aSavedPageThatIsGoneStoresNothingTwice_data()
    {
        QTest::addColumn<bool>("firstPageClaimsOldTotal");
        QTest::newRow("the first page counts 2 pages") << false;
        QTest::newRow("the first page still counts 3") << true;
    }
    void aSavedPageThatIsGoneStoresNothingTwice()
    {
        QFETCH(bool, firstPageClaimsOldTotal);
        DemoForumProcess forum({"--total-replies", "30"});
        auto db = std::make_shared<TempDatabase>();
        {
            WindowFixture first(db);
            QVERIFY(first.showAndActivate());
            first.readPageCount(forum.threadAddress());
            first.harvest();
        }
        for (int n = 0; n < 10; ++n)
            forum.control("delete?floor=20");
        if (firstPageClaimsOldTotal)
            forum.control("claim-pages?n=3&from=1");
        WindowFixture w(db);
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        QCOMPARE(w.prompts.texts("choose").size(), 1); // 继续
        w.harvest();
        QCOMPARE(w.prompts.texts("error"),
                 firstPageClaimsOldTotal ? QStringList{"HTTP/1.1 404 Not Found."} : QStringList());
        // The replies the forum lost stay in the record; nothing is stored twice.
        QCOMPARE(db->rows(), uninterruptedWalk(30));
    }

    // A lock that cannot be taken (the database busy past its time-out) keeps the window from walking.
    void aBusyDatabaseKeepsTheWindowFromWalking()
    {
        DemoForumProcess forum;
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(w.db.path().toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        w.harvest();
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QVERIFY2(w.prompts.texts("error").value(0).startsWith("无法锁定这个帖子，没有开始统计：database is locked"),
                 qPrintable(w.prompts.texts("error").join(" / ")));
        QVERIFY(!logged(w, "正在统计第1页"));
        QCOMPARE(w.db.rows(), QStringList());
        // Once the database is free, the walk goes.
        w.harvest();
        QCOMPARE(w.db.rows(), uninterruptedWalk(30));
    }

    void theWindowAndTheCommandLineNeverWalkOneThreadAtOnce()
    {
        DemoForumProcess forum({"--pages", "40", "--delay-ms", "30"});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        auto cliWalk = [&](QProcess &cli) {
            cli.start(QStringLiteral(VANTOREL_CLI_PROGRAM), {"walk", forum.threadAddress(), "--db", w.db.path()});
            QVERIFY(cli.waitForStarted());
        };

        // The command line walks: the window's start is refused and stores nothing.
        QProcess cli;
        cliWalk(cli);
        QString cliMessages;
        QTRY_VERIFY_WITH_TIMEOUT((cliMessages += QString::fromUtf8(cli.readAllStandardError())).contains("正在统计第3页"), 10000);
        w.readPageCount(forum.threadAddress());
        w.harvest();
        QVERIFY2(w.prompts.texts("error").value(0).contains(
                     QStringLiteral("正由另一个程序统计(vantorel-cli，进程 %1").arg(cli.processId())),
                 qPrintable(w.prompts.texts("error").join(" / ")));
        QVERIFY(!logged(w, "正在统计第1页"));
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        QCOMPARE(w.db.rows(), uninterruptedWalk(400));

        // The window walks: the command line is refused.
        forum.control("grow?n=60");
        w.readPageCount(forum.threadAddress());
        int refusedWith = -1;
        QString refusal;
        harvestStoppingWhen(
            w, [&] { return logged(w, "正在统计第41页"); },
            [&] {
                QProcess second;
                cliWalk(second);
                second.waitForFinished(30000);
                refusedWith = second.exitCode();
                refusal = QString::fromUtf8(second.readAllStandardError());
            });
        QCOMPARE(refusedWith, 8);
        QVERIFY2(refusal.contains(QStringLiteral("(Vantorel，进程 %1").arg(QCoreApplication::applicationPid())),
                 qPrintable(refusal));
        QTRY_VERIFY(!w.form->operationRunning());
        QCOMPARE(w.db.rows(), uninterruptedWalk(460));
    }

    void clearingEveryReplyAfterAConfirmation()
    {
        DemoForumProcess forum;
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        w.harvest();
        w.prompts.confirmAnswer = false;
        action(w, "ClearAllAction")->trigger();
        QCOMPARE(w.db.rows().size(), 30);
        w.prompts.confirmAnswer = true;
        action(w, "ClearAllAction")->trigger();
        QCOMPARE(w.db.rows(), QStringList());
        QTRY_COMPARE(w.child<DBGrid>("DBGrid1")->model()->rowCount(), 0);
        // Every page again, under the labels of a fresh walk.
        w.harvest();
        QCOMPARE(w.db.rows(), uninterruptedWalk(30));
    }

    void twoThreadsApartInTheGridAndTheStatisticsWithTheForumsFloors()
    {
        DemoForumProcess forum({"--total-replies", "26"});
        QVERIFY(forum.running());
        forum.control("edit?floor=9&user=%20"); // a blank name: the labels after it lag one behind the forum
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        w.harvest();
        action(w, "AnotherThreadAction")->trigger();
        w.readPageCount(forum.base() + "read/2.html");
        w.harvest();
        auto *selector = w.child<QComboBox>("ThreadSelector");
        QStringList entries;
        for (int i = 0; i < selector->count(); ++i)
            entries << selector->itemText(i);
        QCOMPARE(entries, (QStringList{"全部帖子 (36)", "演示帖子 1 - 演示论坛 (26)", "演示帖子 2 - 演示论坛 (10)"}));
        const QStringList everyRow = w.db.rows();
        QCOMPARE(gridRows(w), everyRow);

        choose(selector, 2);
        QCOMPARE(gridRows(w), everyRow.mid(26));
        choose(selector, 1);
        QCOMPARE(gridRows(w), everyRow.mid(0, 26));
        // A search stays within the thread chosen.
        w.child<QComboBox>("ComboBox1")->setCurrentIndex(0);
        w.child<QLineEdit>("Edit9")->setText("楼主");
        QTest::mouseClick(w.child<QPushButton>("BitBtn5"), Qt::LeftButton);
        QCOMPARE(gridRows(w), QStringList{everyRow.first()});
        // The same entry chosen again brings every row of the thread back.
        choose(selector, 1);
        QCOMPARE(gridRows(w), everyRow.mid(0, 26));

        action(w, "StatsAction")->trigger();
        auto *stats = w.form->findChild<StatsWindow *>("StatsWindow");
        QVERIFY(stats);
        QVERIFY(stats->windowTitle().contains("帖子“演示帖子 1 - 演示论坛”：全部 26 条回复"));
        QCOMPARE(stats->snapshot().size(), size_t(26));
        // The 楼层 tab answers the forum's floors: 9楼 is the blank-named reply, stored under the label 8楼.
        stats->findChild<QLineEdit *>("FloorInput")->setText("8-10");
        QTest::mouseClick(stats->findChild<QPushButton *>("FloorButton"), Qt::LeftButton);
        auto *floors = stats->findChild<QTableView *>("FloorTable");
        QCOMPARE(viewColumn(floors, 0), (QStringList{"8楼", "9楼(表中 8楼)", "10楼(表中 9楼)"}));
        QCOMPARE(viewColumn(floors, 1), (QStringList{"王五", "(空)", "小明"}));

        choose(selector, 0);
        QCOMPARE(gridRows(w), everyRow);
        // After a search over every thread, 全部帖子 chosen again shows every row.
        QTest::mouseClick(w.child<QPushButton>("BitBtn5"), Qt::LeftButton);
        QCOMPARE(gridRows(w).size(), 2);
        choose(selector, 0);
        QCOMPARE(gridRows(w), everyRow);
    }

    // A thread the forum renumbers after a deletion, walked again from the window: the rows keep their floors and
    // the 楼层 tab says what the forum shows now beside each floor that moved.
    void theFloorTabShowsAFloorTheForumNumbersAnew()
    {
        DemoForumProcess forum({"--engine", "discuz", "--total-replies", "25", "--replies", "10"});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        const QString thread = forum.base() + "forum.php?mod=viewthread&tid=1";
        w.readPageCount(thread);
        w.harvest();
        forum.control("delete?floor=5");
        forum.control("renumber");
        forum.control("grow?n=1");
        w.readPageCount(thread);
        w.harvest();
        QCOMPARE(w.db.rows(), discuzRows(26));
        action(w, "StatsAction")->trigger();
        auto *stats = w.form->findChild<StatsWindow *>("StatsWindow");
        QVERIFY(stats);
        stats->findChild<QLineEdit *>("FloorInput")->setText("21, 22, 26");
        QTest::mouseClick(stats->findChild<QPushButton *>("FloorButton"), Qt::LeftButton);
        QCOMPARE(viewColumn(stats->findChild<QTableView *>("FloorTable"), 0),
                 (QStringList{"21楼", "22楼（论坛现在显示为 21楼）", "26楼（论坛现在显示为 25楼）"}));
    }

    // A Discuz! X thread pasted from the browser: the box keeps the address as pasted, the log names the forum,
    // the rows carry the forum's own floors (one deleted before the walk), and so does the 楼层 tab.
    void aDiscuzThreadWithTheForumsOwnFloors()
    {
        DemoForumProcess forum({"--engine", "discuz", "--total-replies", "23", "--replies", "10"});
        QVERIFY(forum.running());
        forum.control("delete?floor=4");
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        const QString pasted = forum.base() + "thread-1-2-1.html#pid1011";
        w.readPageCount(pasted);
        QCOMPARE(w.child<QLineEdit>("Edit5")->text(), pasted);
        QCOMPARE(w.logLines(), QStringList{"论坛：Discuz! X3.4，共 3 页，楼主是:张三"});
        w.harvest();
        QStringList expected = discuzRows(23);
        expected.removeAt(4); // deleted on the forum before the walk
        QCOMPARE(w.db.rows(), expected);
        QCOMPARE(gridRows(w), expected);

        action(w, "StatsAction")->trigger();
        auto *stats = w.form->findChild<StatsWindow *>("StatsWindow");
        QVERIFY(stats);
        // Discuz! X counts its first post as 1: the demo's reply 5 is 6楼, reply 6 is 7楼.
        stats->findChild<QLineEdit *>("FloorInput")->setText("6-7");
        QTest::mouseClick(stats->findChild<QPushButton *>("FloorButton"), Qt::LeftButton);
        auto *floors = stats->findChild<QTableView *>("FloorTable");
        QCOMPARE(viewColumn(floors, 0), (QStringList{"6楼", "7楼"}));
        QCOMPARE(viewColumn(floors, 1), (QStringList{"alice", "张三"}));
    }

    // 帖子 → 论坛配置…: the profiles known, the user's first; 试读一页 reads the page in the address box with the one
    // that reads it (or the one chosen) and shows what it finds, nothing stored; the walk then reads the thread
    // with it, the whole table.
    void aProfileIsTriedOnOnePageThenWalked()
    {
        DemoForumProcess forum({"--engine", "custom", "--total-replies", "25", "--replies", "10"});
        WindowFixture w;
        QFile file(w.db.folder() + "/xiaozhan.toml");
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(customForumProfile(forum.base())) > 0);
        file.close();
        addEngineFile(file.fileName());
        QVERIFY(w.showAndActivate());
        w.child<QLineEdit>("Edit5")->setText(forum.base() + "topic/1?pg=2");
        action(w, "ProfilesAction")->trigger();
        auto *profiles = w.form->findChild<ProfilesWindow *>("ProfilesWindow");
        QVERIFY(profiles);
        auto *list = profiles->findChild<QTableView *>("ProfileList");
        QCOMPARE(viewColumn(list, 1).mid(0, 1), QStringList{"xiaozhan"});
        QVERIFY(viewColumn(list, 1).contains("discuz-x"));
        QCOMPARE(viewColumn(list, 2).first(), QStringLiteral("我的"));

        QTest::mouseClick(profiles->findChild<QPushButton *>("TryPageButton"), Qt::LeftButton);
        QTRY_VERIFY(!w.form->operationRunning());
        auto *found = profiles->findChild<QTableView *>("ProbeTable");
        QStringList floors, names, times, ids, missing;
        for (int floor = 10; floor < 20; ++floor) {
            floors << countedFromOne(floor);
            names << demoUsers.at(floor % 6);
            times << demoTime(floor);
            ids << QStringLiteral("e%1").arg(1000 + floor);
            missing << QString();
        }
        QCOMPARE(viewColumn(found, 0), floors);
        QCOMPARE(viewColumn(found, 1), names);
        QCOMPARE(viewColumn(found, 2), times);
        QCOMPARE(viewColumn(found, 3), ids);
        QCOMPARE(viewColumn(found, 5), missing);
        QCOMPARE(profiles->findChild<QLabel *>("ProfilesMessage")->text(),
                 QStringLiteral("论坛引擎 xiaozhan（小站）读 %1topic/1?pg=2：第 2 页，共 3 页，找到 10 条回复，都读到了作者和时间")
                     .arg(forum.base()));
        QCOMPARE(w.db.rows(), QStringList());

        // A built-in engine chosen that does not read the address: said in the window, nothing read.
        const int discuzRow = int(viewColumn(list, 1).indexOf("discuz-x"));
        list->selectRow(discuzRow);
        QTest::mouseClick(profiles->findChild<QPushButton *>("TryPageButton"), Qt::LeftButton);
        QTRY_VERIFY(!w.form->operationRunning());
        QVERIFY2(profiles->findChild<QLabel *>("ProfilesMessage")->text().contains("不是 Discuz! X 的帖子地址"),
                 qPrintable(profiles->findChild<QLabel *>("ProfilesMessage")->text()));
        QCOMPARE(viewColumn(found, 0), QStringList());

        w.readPageCount(forum.base() + "topic/1?pg=2");
        w.harvest();
        QCOMPARE(w.db.rows(), discuzRows(25));
        QVERIFY(logged(w, "论坛：小站，共 3 页，楼主是:张三"));
    }

    // 帖子 → 用浏览器的登录…: the Cookie header copied from the browser lets the window walk a forum that shows its
    // topics to members alone; when the forum ends the session, the walk stops with the login kind and says to
    // sign in again. The session's value is not in the log or the settings.
    void theBrowsersSessionLetsTheWindowWalk()
    {
        DemoForumProcess forum({"--engine", "custom", "--total-replies", "12", "--replies", "10", "--members-only"});
        WindowFixture w;
        QFile file(w.db.folder() + "/xiaozhan.toml");
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(customForumProfile(forum.base())) > 0);
        file.close();
        addEngineFile(file.fileName());
        HttpClient admin;
        const QByteArray session = admin.get((forum.base() + "admin/session").toUtf8()).trimmed();
        QVERIFY(w.showAndActivate());
        const QString thread = forum.base() + "topic/1";
        w.child<QLineEdit>("Edit5")->setText(thread);
        w.prompts.cookiesAnswer = UserPrompts::BrowserSessionGiven{"Cookie: session=" + session, false};
        action(w, "BrowserSessionAction")->trigger();
        QTRY_VERIFY(!w.form->operationRunning());
        QVERIFY(logged(w, "用浏览器的登录：1 个 cookie 发给这个论坛"));
        w.readPageCount(thread);
        w.harvest();
        QCOMPARE(w.db.rows(), discuzRows(12));
        QCOMPARE(w.prompts.texts("error"), QStringList());

        forum.control("expire");
        forum.control("grow?n=10");
        w.harvest(); // 开始统计 goes on with the thread
        QCOMPARE(w.prompts.texts("error").size(), 1);
        QVERIFY2(w.prompts.texts("error").front().contains(browserSessionEndedText()), qPrintable(w.prompts.texts("error").front()));
        QCOMPARE(w.db.rows(), discuzRows(12));
        QVERIFY(!w.logLines().join(u'\n').contains(QString::fromLatin1(session)));
        QFile settings(w.db.folder() + "/settings.ini");
        QVERIFY(!settings.open(QIODevice::ReadOnly) || !settings.readAll().contains(session));
    }

    void editsAreListedAndTheFirstTextStays()
    {
        DemoForumProcess forum({"--total-replies", "25"});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        w.harvest();
        forum.control("edit?floor=22&text=" + QUrl::toPercentEncoding("改过了"));
        w.harvest();
        QCOMPARE(w.db.rows(), uninterruptedWalk(25));
        QVERIFY(logged(w, "第3页有 1 条回复被修改过，原文保留"));
        QVERIFY(w.child<QLabel>("WalkStatus")->text().contains("(其中 1 条被修改过)"));
        action(w, "EditsAction")->trigger();
        auto *edits = w.form->findChild<EditsWindow *>("EditsWindow");
        QVERIFY(edits);
        auto *table = edits->findChild<QTableView *>("EditsTable");
        QCOMPARE(viewColumn(table, 1), QStringList{"22楼"});
        QCOMPARE(viewColumn(table, 2), QStringList{"小明"});
        QCOMPARE(viewColumn(table, 3), QStringList{uninterruptedWalk(25).at(22).section(u'|', 2, 2)});
        QCOMPARE(viewColumn(table, 4), QStringList{"改过了"});
    }

    // The edits window's export and a walk are operations of the one guard: neither starts inside the other.
    void theEditsExportAndAWalkNeverRunAtOnce()
    {
        DemoForumProcess forum({"--total-replies", "25", "--delay-ms", "100"});
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        w.harvest();
        action(w, "EditsAction")->trigger();
        auto *edits = w.form->findChild<EditsWindow *>("EditsWindow");
        QVERIFY(edits);
        auto *csvButton = edits->findChild<QPushButton *>(QStringLiteral("Export%1").arg(int(TableFormat::Csv)));
        QVERIFY(csvButton);

        // A walk runs: the export is refused, no dialog opens.
        forum.control("grow?n=20");
        harvestStoppingWhen(w, [] { return true; }, [&] { csvButton->click(); });
        QCOMPARE(w.prompts.texts("save"), QStringList());
        QCOMPARE(w.db.rows(), uninterruptedWalk(45));

        // The export asks for its file: a walk started meanwhile is refused.
        int linesBefore = 0;
        w.prompts.whileSaveAsked = [&] {
            linesBefore = w.logLines().size();
            QTest::mouseClick(w.child<QPushButton>("BitBtn2"), Qt::LeftButton);
        };
        csvButton->click();
        QCOMPARE(w.prompts.texts("save").size(), 1);
        QCOMPARE(w.logLines().size(), linesBefore);
        QVERIFY(!w.form->operationRunning());
    }

    void anySequenceOfStopsFailuresResumesAndRunsStoresEachReplyOnce()
    {
        DemoForumProcess forum({"--delay-ms", "150", "--fail-page", "4", "--fail-count", "1"});
        QVERIFY(forum.running());
        auto db = std::make_shared<TempDatabase>();
        {
            WindowFixture w(db);
            QVERIFY(w.showAndActivate());
            w.readPageCount(forum.threadAddress());
            harvestStoppingWhen(w, [&] { return logged(w, "正在统计第2页"); }, [&] { pressEscape(w); });
            QCOMPARE(w.logLines().last(), QStringLiteral("统计已停止(第3页)"));
            forum.control("grow?n=5"); // a fourth page
            w.harvest();     // page 3 again, then page 4 fails once
            QCOMPARE(w.prompts.texts("error"), QStringList{"HTTP/1.1 500 Internal Server Error."});
            w.harvest();     // resumes at page 4 and ends
            QCOMPARE(w.logLines().last(), QStringLiteral("统计已结束!!"));
            harvestStoppingWhen(w, [] { return true; }, [&] { clickStop(w); }); // a second start, stopped at once
        }
        forum.control("grow?n=12"); // page 4 fills, page 5 begins
        {
            WindowFixture w(db);
            QVERIFY(w.showAndActivate());
            w.readPageCount(forum.threadAddress()); // goes on
            harvestStoppingWhen(w, [&] { return logged(w, "正在统计第4页"); }, [&] { pressEscape(w); });
            QCOMPARE(w.logLines().last(), QStringLiteral("统计已停止(第5页)"));
            w.harvest();
            w.harvest();
            forum.control("grow?n=3");
            w.harvest();
            QVERIFY(w.prompts.texts("error").isEmpty());
        }
        QCOMPARE(db->rows(), uninterruptedWalk(50));
    }
};

QTEST_MAIN(TestWalk)
#include "test_walk.moc"
