// A thread's whole life played against the demo forum through ThreadWalk and the store, without a window:
// growth, edits, deletions on any page, a blank-named reply deleted, a vanished last page, double posts,
// pages past the end, rows deleted by the grid, restarting and clearing, another thread, a failing write;
// each history with and without a new program run before every walk. After each, the whole table is compared.
#include "support/DemoForumProcess.h"
#include "support/DemoReplies.h"
#include "support/TempDatabase.h"

#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/ForumPages.h"
#include "forum/HttpClient.h"
#include "harvest/ThreadWalk.h"
#include "harvest/WalkOpening.h"
#include "harvest/WalkHost.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplySchema.h"
#include "store/ReplySql.h"
#include "store/WalkStore.h"

#include <QTest>
#include <QUrl>
#include <memory>

namespace {

// A reply posted through the forum's control when its next made-up reply would have been minuteOf.
QString posted(const QString &user, const QString &text, int minuteOf, int floorNo)
{
    return QStringList{label(floorNo), user.trimmed(), storedText(text), demoTime(minuteOf)}.join(u'|');
}

// What a walk needs, without a window: pages fetched at once, the page count shown here.
class QuietHost : public WalkHost, public PageSource
{
public:
    explicit QuietHost(HttpClient &http) : m_http(http) {}
    QByteArray fetchPage(const QByteArray &address, const CancelToken &cancel) override
    {
        return m_http.get(address, cancel);
    }
    std::function<QByteArray()> startFetch(const QByteArray &address, const CancelToken &cancel) override
    {
        return [this, address, cancel] { return m_http.get(address, cancel); };
    }
    void wait(int, const CancelToken &) override {}
    void showPageCount(const QString &text) override { caption = text; }
    void log(const QString &line) override { lines << line; }
    void showPending(const PendingBytes &) override {}

    QString caption;
    QStringList lines;

private:
    HttpClient &m_http;
};

// One run of the program over a database file: its connection, data set, records and walk.
struct ProgramRun
{
    explicit ProgramRun(const TempDatabase &db) : host(http), walk(host, host, replies, store)
    {
        http.setReadTimeoutSeconds(5);
        connection.setDatabaseFile(db.path());
        const ReplySql::Query all = ReplySql::allReplies();
        replies.setSql(all.sql, all.parameters);
        replies.open();
        // As the window does: a thread started again shows its rows read afresh.
        QObject::connect(&walk, &ThreadWalk::startedAgain, [this] {
            replies.close();
            replies.open();
        });
        QObject::connect(&walk, &ThreadWalk::rowsRelabelled, [this] {
            replies.close();
            replies.open();
        });
    }
    // "读取页数" and, where the thread has saved progress, the answer to the question.
    void readPageCount(const QString &address, bool startAgain = false)
    {
        WalkOpening::Faces faces;
        faces.fetch = [this](const QByteArray &page) { return http.get(page); };
        faces.log = [this](const QString &line) { host.lines << line; };
        faces.ask = [&](const SavedWalk &saved) {
            rowsInQuestion = saved.rowsPresent;
            return startAgain ? WalkOpening::Answer::StartAgain : WalkOpening::Answer::Continue;
        };
        WalkOpening::open(walk, store, address, faces);
        replies.close();
        replies.open();
    }
    // "开始统计"; an error is kept as its message.
    void harvest()
    {
        try {
            walk.run();
        } catch (const AppError &error) {
            errors << error.message();
        }
    }
    QStringList shownRows() const
    {
        QStringList rows;
        for (int r = 0; r < replies.recordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < replies.fieldCount(); ++f)
                cells << replies.storedText(r, f);
            rows << cells.join(u'|');
        }
        return rows;
    }

    HttpClient http;
    ADOConnection connection{QStringLiteral("ADOConnection1")};
    ADODataSet replies{QStringLiteral("ADOQuery1"), &connection};
    WalkStore store{connection};
    QuietHost host;
    ThreadWalk walk;
    QStringList errors;
    qint64 rowsInQuestion = -1;
};

// What the table keeps of a reply's words read through a forum engine: the first 50 GBK bytes, a character cut
// in two dropped.
QString excerpt(const QString &words)
{
    QString kept;
    for (const QChar c : words) {
        if (Gbk::encode(kept + c).size() > 50)
            break;
        kept += c;
    }
    return kept;
}

// The row of the Discuz! X or PHPWind demo thread's made-up reply number floor (its label the forum's own floor:
// Discuz! X counts its first post as 1, PHPWind as 0).
QString discuzRow(int floor, bool traditional, bool fromOne = true, const QString &text = {})
{
    static const QStringList simplified{"张三", "李四", "王五", "赵六", "小明", "alice"};
    static const QStringList traditionalNames{"張三", "李四", "王五", "趙六", "小明", "alice"};
    const QString line = !text.isEmpty() ? text
        : (traditional ? QStringLiteral("第%1樓的回覆：今天天氣很好，我們一起去公園散步吧，順便聊聊這個帖子。")
                       : QStringLiteral("第%1楼的回复：今天天气很好，我们一起去公园散步吧，顺便聊聊这个帖子。"))
              .arg(floor);
    return QStringList{fromOne ? countedFromOne(floor) : label(floor), (traditional ? traditionalNames : simplified).at(floor % 6), excerpt(line),
                       demoTime(floor)}
        .join(u'|');
}

QStringList discuzRows(int from, int to, bool traditional, bool fromOne = true)
{
    QStringList rows;
    for (int floor = from; floor <= to; ++floor)
        rows << discuzRow(floor, traditional, fromOne);
    return rows;
}

struct Edit
{
    QString label;
    QString storedText;
    QString newText;
};

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestThreadLife : public QObject
{
    Q_OBJECT

    std::shared_ptr<TempDatabase> m_db;
    std::unique_ptr<DemoForumProcess> m_forum;
    std::unique_ptr<ProgramRun> m_run;
    bool m_newRunBeforeWalks = false;

    void control(const QString &what) { m_forum->control(what); }
    void newRun()
    {
        m_run.reset();
        m_run = std::make_unique<ProgramRun>(*m_db);
    }
    void walk(const QString &address, bool startAgain = false)
    {
        if (m_newRunBeforeWalks || !m_run)
            newRun();
        m_run->readPageCount(address, startAgain);
        m_run->harvest();
    }
    QString thread1() const { return m_forum->threadAddress(); }
    QString thread2() const { return m_forum->base() + QStringLiteral("read/2.html"); }
    // Ctrl+Delete on the grid's row with this label.
    void deleteRowLabelled(const QString &floorLabel)
    {
        ADODataSet &replies = m_run->replies;
        for (int r = 0; r < replies.recordCount(); ++r) {
            if (replies.storedText(r, 0) == floorLabel) {
                replies.moveTo(r);
                replies.deleteRecord();
                return;
            }
        }
        QFAIL("no such row");
    }
    // The floors of stored replies the forum shows with another number now: "label number-shown", by label.
    QStringList floorsShownAnew() const
    {
        QStringList found;
        for (const ForumFloor &floor : m_run->store.forumFloors(QString())) {
            if (floor.shownNow >= 0)
                found << floor.label + u' ' + QString::number(floor.shownNow);
        }
        return found;
    }
    QStringList edits() const
    {
        QStringList found;
        for (const ReplyEdit &edit : m_run->store.edits())
            found << QStringList{label(edit.floorNo), edit.user, edit.storedText, edit.newText}.join(u'|');
        return found;
    }
    bool start(const QStringList &forumArguments, bool newRunBeforeWalks)
    {
        m_db = std::make_shared<TempDatabase>();
        m_forum = std::make_unique<DemoForumProcess>(forumArguments);
        m_newRunBeforeWalks = newRunBeforeWalks;
        m_run.reset();
        return m_forum->running();
    }
    void checkTable(const QStringList &expected)
    {
        QCOMPARE(m_db->rows(), expected);
        // The grid shows what the file holds, no more.
        QCOMPARE(m_run->shownRows(), expected);
    }

private slots:
    void init() { m_run.reset(); }
    void cleanup()
    {
        m_run.reset();
        m_forum.reset();
        m_db.reset();
    }

    void anEditOnTheLastPageIsKeptApart_data()
    {
        QTest::addColumn<bool>("newRun");
        QTest::newRow("one run") << false;
        QTest::newRow("a new run before every walk") << true;
    }
    void anEditOnTheLastPageIsKeptApart()
    {
        QFETCH(bool, newRun);
        QVERIFY(start({"--total-replies", "25"}, newRun));
        walk(thread1());
        control("edit?floor=22&text=" + QUrl::toPercentEncoding("改过的第22楼"));
        walk(thread1());
        checkTable(madeRange(0, 24));
        QVERIFY(m_run->host.lines.contains("第3页有 1 条回复被修改过，原文保留"));
        QCOMPARE(edits(), QStringList{made(22, 22).section(u'|', 0, 2) + "|改过的第22楼"});
        // Seen again unchanged: no second record of the same edit; a later edit is recorded too.
        walk(thread1());
        QCOMPARE(edits().size(), 1);
        control("edit?floor=23&text=" + QUrl::toPercentEncoding("再改"));
        grow(2);
        walk(thread1());
        checkTable(madeRange(0, 26));
        QCOMPARE(edits().size(), 2);
        QCOMPARE(m_run->errors, QStringList());
    }

    void deletionsDoublePostsAndGrowth_data()
    {
        QTest::addColumn<bool>("newRun");
        QTest::newRow("one run") << false;
        QTest::newRow("a new run before every walk") << true;
    }
    void deletionsDoublePostsAndGrowth()
    {
        QFETCH(bool, newRun);
        QVERIFY(start({"--total-replies", "30"}, newRun));
        walk(thread1());
        // A reply deleted on page 1: every later reply moves up a place, across two page borders.
        control("delete?floor=3");
        // A double post that straddles the border of pages 3 and 4.
        control("post?user=" + QUrl::toPercentEncoding("小明") + "&text=" + QUrl::toPercentEncoding("顶") + "&count=2");
        walk(thread1());
        QStringList expected = madeRange(0, 29);
        expected << posted("小明", "顶", 30, 30) << posted("小明", "顶", 30, 31);
        checkTable(expected);
        QVERIFY(m_run->host.lines.contains(
            "第3页：论坛上前面有回复被删除，楼层号前移了；表中的标签不变，新回复接着最后的标签编号"));
        // The opening post and the first of the double post deleted, then growth: the first new reply is
        // now on page 3, before the page the walk left off at; new replies are numbered on from the last label.
        control("delete?floor=0");
        control("delete?floor=28");
        grow(3);
        walk(thread1());
        expected << made(31, 32) << made(32, 33) << made(33, 34);
        checkTable(expected);
        QCOMPARE(m_run->errors, QStringList());
        QCOMPARE(edits(), QStringList());
    }

    void aDeletedBlankNamedReplyDoesNotShiftNewLabels_data() { bothRuns(); }
    void aDeletedBlankNamedReplyDoesNotShiftNewLabels()
    {
        QFETCH(bool, newRun);
        QVERIFY(start({"--total-replies", "26"}, newRun));
        control("edit?floor=9&user=%20");
        walk(thread1());
        // The blank name repeats the label before it, as the table has always kept it.
        QStringList expected = madeRange(0, 8);
        expected << QStringList{"8楼", "", made(9, 9).section(u'|', 2)}.join(u'|');
        for (int floor = 10; floor <= 25; ++floor)
            expected << made(floor, floor - 1);
        checkTable(expected);
        // The forum's floors count the blank-named reply: 9楼 of the forum is the blank one.
        const std::vector<ForumFloor> floors = m_run->store.forumFloors(m_run->walk.threadKey());
        QCOMPARE(int(floors.size()), 26);
        QCOMPARE(floors[10].label, QString("9楼"));
        QCOMPARE(floors[10].position, 10);

        control("delete?floor=9");
        grow(3);
        walk(thread1());
        expected << made(26, 25) << made(27, 26) << made(28, 27);
        checkTable(expected);
        QCOMPARE(m_run->errors, QStringList());
    }

    void aVanishedLastPageIsNoError_data()
    {
        QTest::addColumn<bool>("newRun");
        QTest::newRow("one run") << false;
        QTest::newRow("a new run before every walk") << true;
    }
    void aVanishedLastPageIsNoError()
    {
        QFETCH(bool, newRun);
        QVERIFY(start({"--total-replies", "25"}, newRun));
        walk(thread1());
        for (int i = 0; i < 5; ++i)
            control("delete?floor=1");
        walk(thread1());
        QCOMPARE(m_run->errors, QStringList());
        QVERIFY(m_run->host.lines.contains("帖子现在只有2页，从第2页接着统计"));
        checkTable(madeRange(0, 24));
        grow(2);
        walk(thread1());
        checkTable(madeRange(0, 24) << made(25, 25) << made(26, 26));
        QCOMPARE(m_run->errors, QStringList());
    }

    void pagesPastTheEndAreNotWalked_data() { bothRuns(); }
    void pagesPastTheEndAreNotWalked()
    {
        QFETCH(bool, newRun);
        QVERIFY(start({"--total-replies", "25"}, newRun));
        control("past-end?on=1");
        // From page 2 on, the count claims more pages than one walk could reach.
        control("claim-pages?n=2147483647&from=2");
        walk(thread1());
        QCOMPARE(m_run->errors, QStringList());
        QVERIFY(m_run->host.lines.contains("第2页显示共 2147483647 页，比先前读到的 3 页多出太多，没有按它统计"));
        checkTable(madeRange(0, 24));
        // A count two pages too high: page 4 is page 3 served again, and the thread ends there.
        control("claim-pages?n=5&from=2");
        walk(thread1());
        QCOMPARE(m_run->errors, QStringList());
        QVERIFY(m_run->host.lines.contains("第4页只有前面页上已存的回复，帖子到第3页为止"));
        checkTable(madeRange(0, 24));
        grow(1);
        walk(thread1());
        checkTable(madeRange(0, 25));
    }

    // A page that claims the thread has fewer pages, while the page that would be the last says otherwise: the
    // walk does not go back and forth, and ends with every reply stored once, in a bounded number of requests.
    void aPageClaimingFewerPagesDoesNotSendTheWalkBackAndForth_data()
    {
        QTest::addColumn<QString>("claim");
        QTest::addColumn<int>("mostRequests");
        QTest::addColumn<int>("rowsAfterFirstWalk");
        // 4 pages, page 1 read for the page count; a claim checked against the page it names costs a request.
        QTest::newRow("pages 2 on, for ever") << "claim-pages?n=1&from=2" << 6 << 40;
        QTest::newRow("pages 2 on, for a while") << "claim-pages?n=1&from=2&times=3" << 6 << 40;
        QTest::newRow("pages 3 on claim 2, for ever") << "claim-pages?n=2&from=3" << 6 << 40;
        // Two pages in a row agree on 1 page: believed, and the walk ends there until the forum says otherwise.
        QTest::newRow("every page, for a while") << "claim-pages?n=1&from=1&times=2" << 2 << 10;
    }
    void aPageClaimingFewerPagesDoesNotSendTheWalkBackAndForth()
    {
        QFETCH(QString, claim);
        QFETCH(int, mostRequests);
        QFETCH(int, rowsAfterFirstWalk);
        QVERIFY(start({"--total-replies", "40"}, false));
        newRun();
        m_run->readPageCount(thread1());
        control(claim);
        const int before = m_forum->pagesServed();
        m_run->harvest();
        QCOMPARE(m_run->errors, QStringList());
        QVERIFY2(m_forum->pagesServed() - before <= mostRequests,
                 qPrintable(QString::number(m_forum->pagesServed() - before)));
        QCOMPARE(m_run->host.lines.filter("帖子现在只有").size(), rowsAfterFirstWalk < 40 ? 1 : 0);
        checkTable(madeRange(0, rowsAfterFirstWalk - 1));
        walk(thread1());
        checkTable(madeRange(0, 39));
    }

    void ctrlDeleteThenStartingAgainAfterAnotherThread_data() { bothRuns(); }
    void ctrlDeleteThenStartingAgainAfterAnotherThread()
    {
        QFETCH(bool, newRun);
        QVERIFY(start({"--total-replies", "25"}, newRun));
        walk(thread1());
        // The last row goes: its rowid is the next one SQLite gives, here to the other thread's opening post.
        deleteRowLabelled("24楼");
        walk(thread2());
        QStringList thread2Rows = madeRange(0, 9);
        checkTable(madeRange(0, 23) + thread2Rows);
        walk(thread1(), true);
        QCOMPARE(m_run->rowsInQuestion, 24);
        checkTable(thread2Rows + madeRange(0, 24));
        // The row deleted by the grid is not stored again by a later walk.
        deleteRowLabelled("15楼");
        walk(thread1());
        QStringList expected = thread2Rows + madeRange(0, 24);
        expected.removeAt(thread2Rows.size() + 15);
        checkTable(expected);
    }

    void clearingThenWalkingIsAFreshWalk_data() { bothRuns(); }
    void clearingThenWalkingIsAFreshWalk()
    {
        QFETCH(bool, newRun);
        QVERIFY(start({"--total-replies", "25"}, newRun));
        walk(thread1());
        control("delete?floor=2");
        walk(thread1());
        m_run->store.clearAll();
        m_run->walk.reset();
        walk(thread1());
        // The forum lost a reply: a fresh walk numbers what is there now.
        QStringList expected = madeRange(0, 1);
        for (int floor = 3; floor <= 24; ++floor)
            expected << made(floor, floor - 1);
        checkTable(expected);
    }

    void aLinkWriteThatFailsLeavesNeitherFileNorGridWithTheRow()
    {
        QVERIFY(start({"--total-replies", "25"}, false));
        walk(thread1());
        m_run->store.clearAll();
        m_run->walk.reset();
        m_db->exec({"CREATE TRIGGER refuse BEFORE INSERT ON vantorel_replies WHEN NEW.content LIKE '第13楼%' "
                    "BEGIN SELECT RAISE(ABORT, 'link refused'); END"});
        walk(thread1());
        QCOMPARE(m_run->errors, QStringList{"link refused"});
        QCOMPARE(m_run->walk.pageNo(), 2);
        // A page is stored whole or not at all: page 2 left nothing.
        checkTable(madeRange(0, 9));
        m_db->exec({"DROP TRIGGER refuse"});
        m_run->harvest();
        checkTable(madeRange(0, 24));
    }

    void anotherSpellingOfTheAddressIsTheSameThread()
    {
        QVERIFY(start({"--total-replies", "25"}, false));
        walk(thread1());
        grow(1);
        walk(QString(thread1()).replace("http://", "HTTP://"));
        checkTable(madeRange(0, 25));
    }

    // A Discuz! X or PHPWind thread pasted as a browser shows it, in another spelling each time: growth, edits, a
    // deletion, a page fewer, a reply pinned to the top of page 1. Labels are the forum's own floors; every reply
    // is stored once.
    void aForumEngineThreadsLife_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<bool>("newRun");
        for (const auto &[engine, charset] : {std::pair{"discuz", "gbk"}, std::pair{"discuz", "utf-8"}, std::pair{"discuz", "big5"},
                                              std::pair{"discuz-archiver", "gbk"}, std::pair{"phpwind", "gbk"},
                                              std::pair{"phpwind", "utf-8"}}) {
            QTest::addRow("%s %s, one run", engine, charset) << engine << charset << false;
            QTest::addRow("%s %s, a new run before every walk", engine, charset) << engine << charset << true;
        }
    }
    void aForumEngineThreadsLife()
    {
        QFETCH(QString, engine);
        QFETCH(QString, charset);
        QFETCH(bool, newRun);
        const bool traditional = charset == "big5";
        QVERIFY(start({"--engine", engine, "--charset", charset, "--total-replies", "25", "--replies", "10"}, newRun));
        const QString base = m_forum->base();
        const bool discuz = engine == "discuz";
        const bool archiver = engine == "discuz-archiver";
        const bool fromOne = engine != "phpwind";
        // Five spellings of the thread, as a browser shows them.
        const QStringList spellings = discuz
            ? QStringList{"thread-1-2-1.html#pid1012", "forum.php?mod=viewthread&tid=1&extra=page%3D1&page=3",
                          "forum.php?mod=redirect&goto=findpost&ptid=1&pid=1020", "thread-1-1-1.html", "thread-1-3-1.html"}
            : archiver ? QStringList{"archiver/?tid-1.html&page=2", "archiver/index.php?tid-1.html&page=3",
                                     "archiver/?tid-1.html", "archiver/?tid-1.html&page=1", "archiver/?tid-1.html&page=3"}
                       : QStringList{"read-htm-tid-1-page-2.html#tpc", "read.php?tid=1&fpage=2&page=3", "read-htm-tid-1.html",
                                     "read.php?tid=1", "read-htm-tid-1-page-3-fpage-1.html"};
        control("pin?floor=15");
        walk(base + spellings[0]);
        QStringList expected = discuzRows(0, 24, traditional, fromOne);
        checkTable(expected);
        QCOMPARE(m_run->walk.thread(), base + (discuz     ? "forum.php?mod=viewthread&tid=1&page=1"
                                               : archiver ? "archiver/?tid-1.html&page=1"
                                                          : "read.php?tid=1&page=1"));
        const QString forum = discuz || archiver ? "Discuz! X3.4" : "phpwind 8.7";
        QVERIFY2(m_run->host.lines.contains(QStringLiteral("论坛：%1，共 3 页，楼主是:%2").arg(forum, traditional ? "張三" : "张三")),
                 qPrintable(m_run->host.lines.join(u'\n')));

        // Edits on page 1 and on the page the walk goes on at, then growth: the first texts stay; the walk reads
        // on from its page, so the edit there is recorded.
        const QString edited = traditional ? "改過的第22樓" : "改过的第22楼";
        control("edit?floor=3&text=" + QUrl::toPercentEncoding(edited));
        control("edit?floor=22&text=" + QUrl::toPercentEncoding(edited));
        grow(2);
        walk(base + spellings[1]);
        expected << discuzRows(25, 26, traditional, fromOne);
        checkTable(expected);
        // The archiver shows the forum's edit note among the post's words.
        const QString newText = archiver ? excerpt("本帖最后由 小明 于 2008-5-6 08:22 编辑 " + edited) : edited;
        QCOMPARE(edits(), QStringList{discuzRow(22, traditional, fromOne).section(u'|', 0, 2) + u'|' + newText});

        // A reply deleted on page 1 moves every later one up a place; the forum's floors stay.
        control("delete?floor=5");
        grow(1);
        walk(base + spellings[2]);
        expected << discuzRow(27, traditional, fromOne);
        checkTable(expected);

        // A page fewer: the walk goes on at the last page there is, and on to the replies after.
        for (int i = 0; i < 8; ++i)
            control("delete?floor=19");
        walk(base + spellings[3]);
        checkTable(expected);
        QVERIFY(m_run->host.lines.contains("帖子现在只有2页，从第2页接着统计"));
        grow(2);
        walk(base + spellings[4]);
        expected << discuzRows(28, 29, traditional, fromOne);
        checkTable(expected);
        QCOMPARE(m_run->errors, QStringList());
        QCOMPARE(edits().size(), 1);
    }

    // A reply Discuz! X shows as banned ("该帖被管理员或版主屏蔽") is not on the page: stored before, it stays as a
    // deleted reply does (no edit recorded); banned before the walk reaches it, it is not stored.
    void aBannedReplyLeavesAsADeletedOne_data() { bothRuns(); }
    void aBannedReplyLeavesAsADeletedOne()
    {
        QFETCH(bool, newRun);
        QVERIFY(start({"--engine", "discuz", "--total-replies", "25", "--replies", "10"}, newRun));
        const QString thread = m_forum->base() + "forum.php?mod=viewthread&tid=1";
        walk(thread);
        checkTable(discuzRows(0, 24, false));
        control("ban?floor=3");
        control("ban?floor=21");
        grow(2);
        control("ban?floor=26");
        walk(thread);
        checkTable(discuzRows(0, 25, false));
        QCOMPARE(edits(), QStringList());
        QCOMPARE(m_run->errors, QStringList());
    }

    // A reply whose author's name the forum shows anew (renamed) is the same post by its id: not stored again, and
    // its text unchanged, no edit; a reply edited and renamed at once is one edit.
    void aReplyIsKnownByItsPostId_data() { bothRuns(); }
    void aReplyIsKnownByItsPostId()
    {
        QFETCH(bool, newRun);
        QVERIFY(start({"--engine", "discuz", "--total-replies", "25", "--replies", "10"}, newRun));
        const QString thread = m_forum->base() + "forum.php?mod=viewthread&tid=1";
        walk(thread);
        control("edit?floor=22&user=" + QUrl::toPercentEncoding("改名了"));
        control("edit?floor=23&user=" + QUrl::toPercentEncoding("也改名了") + "&text=" + QUrl::toPercentEncoding("又改了字"));
        grow(1);
        walk(thread);
        checkTable(discuzRows(0, 25, false));
        QCOMPARE(edits(), QStringList{discuzRow(23, false).section(u'|', 0, 2) + "|又改了字"});
        QCOMPARE(m_run->errors, QStringList());
    }

    // Discuz! X renumbers a thread after a deletion once a guest has seen the page (its floors then count the
    // posts there are): a stored reply keeps the floor it was first read with and the forum's new number is
    // recorded beside it; a reply after it is numbered on past the thread's last floor, never onto one taken.
    void aThreadTheForumRenumbersKeepsItsFloors_data() { bothRuns(); }
    void aThreadTheForumRenumbersKeepsItsFloors()
    {
        QFETCH(bool, newRun);
        QVERIFY(start({"--engine", "discuz", "--total-replies", "25", "--replies", "10"}, newRun));
        const QString thread = m_forum->base() + "forum.php?mod=viewthread&tid=1";
        walk(thread);
        QStringList expected = discuzRows(0, 24, false);
        checkTable(expected);
        QCOMPARE(floorsShownAnew(), QStringList());
        control("delete?floor=5");
        control("renumber");
        grow(2);
        walk(thread);
        // The demo's replies 25 and 26: the forum shows them as 25# and 26# now, their floors are 26楼 and 27楼.
        expected << discuzRows(25, 26, false);
        checkTable(expected);
        // Page 3, read again, holds the replies from 22楼 on; each shows one lower now.
        const QStringList moved{"22楼 21", "23楼 22", "24楼 23", "25楼 24", "26楼 25", "27楼 26"};
        QCOMPARE(floorsShownAnew(), moved);
        QVERIFY2(m_run->host.lines.contains("第3页：论坛上前面有回复被删除，楼层号前移了；表中的标签不变，新回复接着最后的标签编号"),
                 qPrintable(m_run->host.lines.join(u'\n')));
        // Read again unchanged: nothing more is recorded.
        walk(thread);
        checkTable(expected);
        QCOMPARE(floorsShownAnew(), moved);
        QCOMPARE(m_db->query("SELECT count(*) FROM vantorel_floor_moves"), QStringList{"6"});
        QCOMPARE(m_run->errors, QStringList());
    }

    // Records kept before floors were labelled as the forum shows them (沙发 as 1楼 on Discuz! X) are relabelled
    // the first time the thread is opened again, said in the log, and never mixed with the new numbers.
    void recordsOfTheEarlierNumberingAreRelabelled_data() { bothRuns(); }
    void recordsOfTheEarlierNumberingAreRelabelled()
    {
        QFETCH(bool, newRun);
        QVERIFY(start({"--engine", "discuz", "--total-replies", "25", "--replies", "10"}, newRun));
        const QString thread = m_forum->base() + "forum.php?mod=viewthread&tid=1";
        walk(thread);
        // As the earlier numbering left them: every label past 楼主 one lower, no mark on the thread.
        m_db->exec({"UPDATE data SET \"楼层\" = (CAST(\"楼层\" AS INTEGER) - 1) || '楼' WHERE \"楼层\" != '楼主'",
                    "UPDATE vantorel_replies SET floor_no = floor_no - 1, label = (floor_no - 1) || '楼', "
                    "position = position - 1 WHERE floor_no > 0",
                    "UPDATE vantorel_walk SET floor_no = floor_no - 1 WHERE floor_no > 0",
                    "DROP TABLE vantorel_numbering"});
        QCOMPARE(m_db->rows().value(1).section(u'|', 0, 0), QStringLiteral("1楼"));
        grow(1);
        walk(thread);
        checkTable(discuzRows(0, 25, false));
        QVERIFY2(m_run->host.lines.contains("这个帖子以前存下的回复按旧的编号标了楼层（沙发记作 1楼）：24 条已改成论坛显示的楼层（沙发是 2楼）"),
                 qPrintable(m_run->host.lines.join(u'\n')));
        QCOMPARE(floorsShownAnew(), QStringList());
        // Once only.
        m_run.reset();
        walk(thread);
        checkTable(discuzRows(0, 25, false));
        QVERIFY(!m_run->host.lines.join(u'\n').contains("旧的编号"));
    }

    // A name a forum writes with characters GBK lacks is stored as it reads (an engine decodes once, and names
    // do not go through GBK): two such members stay two, and the thread's first poster reads whole.
    void namesOutsideGbkAreStoredAsTheyRead()
    {
        QVERIFY(start({"--engine", "discuz", "--charset", "utf-8", "--total-replies", "3", "--replies", "10"}, false));
        control("post?user=" + QUrl::toPercentEncoding("🍀小明") + "&text=" + QUrl::toPercentEncoding("参与"));
        control("post?user=" + QUrl::toPercentEncoding("🌸小明") + "&text=" + QUrl::toPercentEncoding("参与"));
        walk(m_forum->base() + "forum.php?mod=viewthread&tid=1");
        QCOMPARE(m_run->errors, QStringList());
        const QStringList rows = m_db->rows();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[3].section(u'|', 0, 1), QStringLiteral("4楼|🍀小明"));
        QCOMPARE(rows[4].section(u'|', 0, 1), QStringLiteral("5楼|🌸小明"));
        checkTable(rows);
    }

private:
    static void bothRuns()
    {
        QTest::addColumn<bool>("newRun");
        QTest::newRow("one run") << false;
        QTest::newRow("a new run before every walk") << true;
    }
    void grow(int replies) { control(QStringLiteral("grow?n=%1").arg(replies)); }
};

QTEST_GUILESS_MAIN(TestThreadLife)
#include "test_threadlife.moc"
