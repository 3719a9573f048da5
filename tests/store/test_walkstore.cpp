// The walk's records in data.mdb: thread keys, records that never name another thread's row, restarting,
// clearing, records kept by an earlier version taken over, and the lock that keeps two walkers off a thread.
#include "support/TempDatabase.h"

#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplySql.h"
#include "store/WalkLock.h"
#include "store/WalkStore.h"

#include <QDateTime>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QSysInfo>

#include <QTest>

// A database file's records and its rows, as a walk opens them.
struct OpenStore
{
    // Opens in the order the parts depend on: the connection learns its file first, then the rows
    // are queried through it. Two tables of state are ready afterwards, the walk's records and the
    // visible rows, both over the one connection.
    explicit OpenStore(const TempDatabase &db)
    {
        connection.setDatabaseFile(db.path());
        rows.setSql(ReplySql::allReplies().sql, {});
        rows.open();
    }
    // Declared first because the two members below are built from it. Members are destroyed in
    // reverse, so the rows and the records go before the connection they refer to.
    ADOConnection connection{"c"};
    WalkStore records{connection};
    ADODataSet rows{"ADOQuery1", &connection};
};

// Each test makes its own temporary database, so none depends on what another left behind. The two
// static helpers write through storePage like a walk does, and the tests then compare what the
// records claim with what the data table really holds.
class TestWalkStore : public QObject
{
    Q_OBJECT

    // A page of one reply stored as the walk stores it: the row, its record and the progress in one transaction.
    static void store(WalkStore &records, ADOConnection &connection, const QString &thread, int floorNo,
                      const QString &user)
    {
        // A fresh data set for each call, opened before storePage because the page's rows are
        // written through it.
        ADODataSet rows("ADOQuery1", &connection);
        const ReplySql::Query none = ReplySql::allReplies({QStringLiteral("0"), {}});
        rows.setSql(none.sql, none.parameters);
        rows.open();
        PageWrite page;
        page.thread = thread;
        page.start = PageStart{1, -1, {}};
        KnownReply known;
        known.page = 1;
        // The floor number doubles as the position on the page, so one argument describes the
        // reply: floor 2 is stored at position 2 and labelled 2楼.
        known.position = floorNo;
        known.floorNo = floorNo;
        known.reply = {user, "内容" + user, "2008-05-06 08:00:00"};
        page.replies.push_back(known);
        // One label goes in for the one reply, in the same order. Floor 0 is the first post and
        // gets 楼主 instead of a number; floor 1 becomes 1楼.
        page.labels.push_back(floorNo == 0 ? QStringLiteral("楼主") : QStringLiteral("%1楼").arg(floorNo));
        records.storePage(page, rows);
    }

    // The thread's first page stored again with nothing on it: what starting it again deletes.
    static void startAgain(WalkStore &records, ADOConnection &connection, const QString &thread)
    {
        ADODataSet rows("ADOQuery1", &connection);
        const ReplySql::Query none = ReplySql::allReplies({QStringLiteral("0"), {}});
        rows.setSql(none.sql, none.parameters);
        rows.open();
        PageWrite page;
        page.thread = thread;
        // The flag is all this page carries besides the thread: no replies, no labels and no
        // start. Whatever disappears afterwards was therefore removed by starting again, not
        // replaced by new rows.
        page.startAgain = true;
        records.storePage(page, rows);
    }

private slots:
    // Each row gives the state of a lock left by someone else and whether a new walker must be
    // turned away. The column types have to match the QFETCH types in the test, or fetching fails.
    void aLockIsHeldOnlyByALiveWalker_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<bool>("sameHost");
        QTest::addColumn<int>("heartbeatAge");
        QTest::addColumn<bool>("refused");
        // A live process: one this test starts (-1 here); 99999999 is never there.
        QTest::newRow("live, fresh") << qint64(-1) << true << 5 << true;
        // Five seconds past the limit, so the process being alive does not help: a walker whose
        // heartbeat stopped loses the lock.
        QTest::newRow("live, heartbeat stopped") << qint64(-1) << true << WalkLock::staleAfterSeconds + 5 << false;
        // The heartbeat is as new as it can be, age 0, so only the missing process can free this
        // lock.
        QTest::newRow("process gone") << qint64(99999999) << true << 0 << false;
        // The same process number as above, but refused now: a number from another host says
        // nothing about processes here, so the heartbeat alone decides.
        QTest::newRow("other machine, fresh") << qint64(99999999) << false << 5 << true;
        QTest::newRow("other machine, heartbeat stopped")
            << qint64(99999999) << false << WalkLock::staleAfterSeconds + 5 << false;
    }
    void aLockIsHeldOnlyByALiveWalker()
    {
        QFETCH(qint64, pid);
        QFETCH(bool, sameHost);
        QFETCH(int, heartbeatAge);
        QFETCH(bool, refused);
        // This program again, waiting: a walker that is alive, on every system.
        QProcess live;
        // The placeholder -1 becomes the real process number, which is what goes into the lock row
        // and is compared with the reported holder later.
        if (pid < 0) {
            live.start(QCoreApplication::applicationFilePath(), {"--stay"});
            QVERIFY(live.waitForStarted());
            pid = live.processId();
        }
        // A failing QVERIFY or QCOMPARE returns from the test at once, so the child is stopped by
        // a guard and not by a last statement. In the rows that start no child, both calls have
        // nothing to do.
        const auto stop = qScopeGuard([&] {
            live.kill();
            live.waitForFinished();
        });
        TempDatabase db;
        ADOConnection connection("ADOConnection1");
        connection.setDatabaseFile(db.path());
        {
            // Taking and releasing the lock comes before the INSERT, which needs the lock table to
            // exist. The inner scope ends the claim, so the planted row is the only one on this
            // thread.
            WalkLock mine(connection, "http://bbs/read/1", "Vantorel");
            QVERIFY(!mine.acquire());
        } // released
        // The heartbeat is stored as seconds since the epoch, so an age of 5 is written as the
        // present time minus 5. The host must be this machine's own name for the process check to
        // apply.
        db.exec({QStringLiteral("INSERT INTO vantorel_walk_lock VALUES ('http://bbs/read/1', %1, '%2', 'vantorel-cli', %3)")
                     .arg(pid)
                     .arg(sameHost ? QSysInfo::machineHostName() : QStringLiteral("elsewhere"))
                     .arg(QDateTime::currentSecsSinceEpoch() - heartbeatAge)});
        WalkLock lock(connection, "http://bbs/read/1", "Vantorel");
        // An empty result means the lock was taken; otherwise the result describes the walker that
        // has it.
        const std::optional<WalkLock::Holder> holder = lock.acquire();
        QCOMPARE(bool(holder), refused);
        if (holder)
            QCOMPARE(holder->pid, pid);
        QCOMPARE(lock.held(), !refused);
        // Other threads are free either way.
        WalkLock other(connection, "http://bbs/read/2", "Vantorel");
        // Uses a different address while the first lock may be held or refused, which shows that a
        // claim covers one thread and not the whole database.
        QVERIFY(!other.acquire());
    }

    // Pairs of an address as typed and the key its records are kept under. Two spellings of one
    // address must give one key, or a thread would be walked as if it were new.
    void threadKeys_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("as it is") << "http://bbs.example.com/read/1" << "http://bbs.example.com/read/1";
        // Only scheme and host lose their capitals. The path keeps its own, Ab stays Ab, since
        // servers may tell paths apart by case.
        QTest::newRow("letter case of scheme and host") << "HTTP://BBS.Example.com/read/Ab" << "http://bbs.example.com/read/Ab";
        QTest::newRow("the default port") << "http://bbs.example.com:80/read/1" << "http://bbs.example.com/read/1";
        QTest::newRow("https's default port") << "https://bbs.example.com:443/read/1" << "https://bbs.example.com/read/1";
        QTest::newRow("another port stays") << "http://bbs.example.com:8080/read/1" << "http://bbs.example.com:8080/read/1";
        // A port is dropped only when it is the default of the address's own scheme: 443 goes from
        // https but has a meaning on http.
        QTest::newRow("443 on http stays") << "http://bbs.example.com:443/read/1" << "http://bbs.example.com:443/read/1";
        QTest::newRow("an IPv6 host") << "http://[::1]:80/read/1" << "http://[::1]/read/1";
        QTest::newRow("an address is not its name") << "http://127.0.0.1/read/1" << "http://127.0.0.1/read/1";
        QTest::newRow("no path") << "HTTP://Example.com" << "http://example.com";
        // Without a scheme there is no host to tell from the path, so the text comes back
        // unchanged.
        QTest::newRow("no scheme") << "bbs/read/1" << "bbs/read/1";
    }
    void threadKeys()
    {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QCOMPARE(threadKey(address), key);
    }

    // A record remembers a rowid, and SQLite may hand a deleted row's rowid to a later row. The
    // record must then stop counting, or starting one thread again would delete a reply of
    // another.
    void aRowDeletedAndItsRowidTakenIsNoLongerTheThreads()
    {
        TempDatabase db;
        ADOConnection connection("c");
        connection.setDatabaseFile(db.path());
        WalkStore records(connection);
        for (int floor = 0; floor < 3; ++floor)
            store(records, connection, "a", floor, QStringLiteral("用户%1").arg(floor));
        // The last row goes (as the grid deletes it); the other thread's first row takes its rowid.
        db.exec({"DELETE FROM data WHERE rowid = 3"});
        // Thread a had rowids 1 to 3 and lost 3, so this row becomes 3 while a's third record
        // still names 3.
        store(records, connection, "b", 0, "别人");
        QCOMPARE(db.rows().size(), 3);
        // Two, not three: rowid 3 exists, but its values are not those a's third record keeps.
        QCOMPARE(records.load("a")->rowsPresent, 2);
        QCOMPARE(records.load("b")->rowsPresent, 1);
        startAgain(records, connection, "a");
        // Rows 1 and 2 went with thread a, and the row that took rowid 3 is left for thread b.
        QCOMPARE(db.rows(), QStringList{"楼主|别人|内容别人|2008-05-06 08:00:00"});
        QVERIFY(!records.load("a"));
        QCOMPARE(records.knownReplies("a").size(), size_t(0));
        QCOMPARE(records.knownReplies("b").size(), size_t(1));
    }

    void aVacuumNeverMakesARecordNameAnotherRow()
    {
        TempDatabase db;
        ADOConnection connection("c");
        connection.setDatabaseFile(db.path());
        WalkStore records(connection);
        store(records, connection, "a", 0, "甲");
        store(records, connection, "a", 1, "乙");
        // Written by no walk, and labelled 1楼 like thread a's second reply on purpose: a
        // comparison by label alone would mistake one for the other.
        db.addReply("1楼", "外来", "别的程序写的", "2008-05-06 09:00:00");
        store(records, connection, "b", 0, "丙");
        // The rows had rowids 1 to 4. With the first gone, VACUUM may close the gap, so that rowid
        // 2, which a's second record names, could now be the foreign row.
        db.exec({"DELETE FROM data WHERE rowid = 1", "VACUUM"});
        // Rowids renumbered: whatever a record's rowid names now, it counts only where the values are its own.
        const std::vector<WalkedThread> threads = records.threads();
        QCOMPARE(threads.size(), size_t(2));
        // At most one, because each thread has one row left. Whether a moved row is found again is
        // left open; claiming a row too many is not.
        QVERIFY(threads[0].rows <= 1);
        QVERIFY(threads[1].rows <= 1);
        startAgain(records, connection, "a");
        // Neither the foreign row nor thread b's may be deleted with thread a, whatever rowids
        // they have by now.
        QVERIFY(db.rows().contains("1楼|外来|别的程序写的|2008-05-06 09:00:00"));
        QVERIFY(db.rows().contains("楼主|丙|内容丙|2008-05-06 08:00:00"));
    }

    void recordsOfAnEarlierVersionAreTakenOver()
    {
        TempDatabase db;
        // These two rows get rowids 1 and 2 in a new table, the numbers the old records below
        // refer to.
        db.addReply("楼主", "甲", "一", "2008-05-06 08:00:00");
        db.addReply("1楼", "乙", "二", "2008-05-06 08:01:00");
        // The old layout keeps just a page and a rowid for each reply, with no name, text or date.
        // Those have to come from the data rows themselves when the records are taken over.
        db.exec({"CREATE TABLE vantorel_walk (thread TEXT PRIMARY KEY, page INTEGER NOT NULL, floor_no INTEGER NOT "
                 "NULL, pending_name BLOB, pending_content BLOB, pending_date BLOB)",
                 "CREATE TABLE vantorel_walk_rows (thread TEXT NOT NULL, page INTEGER NOT NULL, reply_rowid INTEGER "
                 "NOT NULL)",
                 "INSERT INTO vantorel_walk VALUES ('t', 1, 1, x'', x'', x'')",
                 "INSERT INTO vantorel_walk_rows VALUES ('t', 1, 1)", "INSERT INTO vantorel_walk_rows VALUES ('t', 1, 2)"});
        ADOConnection connection("c");
        connection.setDatabaseFile(db.path());
        WalkStore records(connection);
        ADODataSet rows("ADOQuery1", &connection);
        rows.setSql(ReplySql::allReplies().sql, {});
        rows.open();
        PageWrite progress;
        progress.thread = "t";
        // Progress alone, without replies, so the two replies found afterwards can only stem from
        // the old tables.
        progress.start = PageStart{1, 1, {}};
        records.storePage(progress, rows); // the first write makes the tables of this version
        const std::vector<KnownReply> known = records.knownReplies("t");
        QCOMPARE(known.size(), size_t(2));
        QCOMPARE(known[1].floorNo, 1);
        QCOMPARE(known[1].reply, (StoredReply{"乙", "二", "2008-05-06 08:01:00"}));
        // Both records taken over still match their rows by value, so both count as present.
        QCOMPARE(records.load("t")->rowsPresent, 2);
    }

    // Records kept before the forum's post ids were: the column is added, the old records read without an id, a new
    // one keeps its own.
    void recordsKeptBeforePostIdsAreTakenOver()
    {
        TempDatabase db;
        db.addReply("楼主", "甲", "一", "2008-05-06 08:00:00");
        // The replies table has every value of a reply but no column for a post id, so storing a
        // reply that has one needs the table altered first.
        db.exec({"CREATE TABLE vantorel_walk (thread TEXT PRIMARY KEY, page INTEGER NOT NULL, floor_no INTEGER NOT "
                 "NULL, pending_name BLOB, pending_content BLOB, pending_date BLOB, per_page INTEGER NOT NULL DEFAULT 0, "
                 "title TEXT)",
                 "CREATE TABLE vantorel_replies (id INTEGER PRIMARY KEY, thread TEXT NOT NULL, page INTEGER NOT NULL, "
                 "position INTEGER, floor_no INTEGER NOT NULL, label TEXT, user TEXT, content TEXT, date TEXT, "
                 "reply_rowid INTEGER NOT NULL)",
                 "CREATE TABLE vantorel_edits (reply INTEGER NOT NULL, new_content TEXT, seen TEXT NOT NULL)",
                 "INSERT INTO vantorel_walk VALUES ('t', 1, 0, x'', x'', x'', 0, NULL)",
                 "INSERT INTO vantorel_replies VALUES (1, 't', 1, 0, 0, '楼主', '甲', '一', '2008-05-06 08:00:00', 1)"});
        // Opened only after the old tables are filled, so the store meets them as an existing
        // file.
        OpenStore open(db);
        WalkStore &records = open.records;
        ADODataSet &rows = open.rows;
        PageWrite page;
        page.thread = "t";
        KnownReply fresh;
        fresh.page = 1;
        fresh.position = 1;
        fresh.floorNo = 1;
        fresh.reply = {"乙", "二", "2008-05-06 08:01:00"};
        fresh.postId = "77";
        page.replies.push_back(fresh);
        page.labels.push_back("1楼");
        records.storePage(page, rows);
        const std::vector<KnownReply> known = records.knownReplies("t");
        QCOMPARE(known.size(), size_t(2));
        // A missing id reads as empty; QString's comparison treats null and empty alike, so either
        // passes.
        QCOMPARE(known[0].postId, QString());
        QCOMPARE(known[1].postId, QStringLiteral("77"));
        // The old row stays as it was and appears once; the new reply is added after it.
        QCOMPARE(db.rows(), (QStringList{"楼主|甲|一|2008-05-06 08:00:00", "1楼|乙|二|2008-05-06 08:01:00"}));
    }

    void anEditIsRecordedOncePerNewText()
    {
        TempDatabase db;
        ADOConnection connection("c");
        connection.setDatabaseFile(db.path());
        WalkStore records(connection);
        store(records, connection, "a", 0, "甲");
        // An edit refers to its reply by the record's id, which is given on storing and so has to
        // be read back.
        const qint64 id = records.knownReplies("a").front().id;
        ADODataSet rows("ADOQuery1", &connection);
        rows.setSql(ReplySql::allReplies().sql, {});
        rows.open();
        // Sends a page holding one edit and no replies, and returns storePage's count, here the
        // number of edits newly recorded.
        const auto recorded = [&](const QString &text) {
            PageWrite page;
            page.thread = "a";
            page.edits.emplace_back(id, text);
            return records.storePage(page, rows);
        };
        QCOMPARE(recorded("新的"), 1);
        // The same text seen on a second visit adds nothing, otherwise each walk over an edited
        // reply would lengthen its history.
        QCOMPARE(recorded("新的"), 0);
        QCOMPARE(recorded("又改了"), 1);
        const std::vector<ReplyEdit> edits = records.edits("a");
        QCOMPARE(edits.size(), size_t(2));
        // The first stored text stays available beside the edits, so the original can still be
        // compared with what came later.
        QCOMPARE(edits[0].storedText, QString("内容甲"));
        QCOMPARE(edits[1].newText, QString("又改了"));
        // Clearing everything takes the edits and also the visible rows, as the two checks below
        // show.
        records.clearAll();
        QCOMPARE(records.edits().size(), size_t(0));
        QCOMPARE(db.rows(), QStringList());
    }
};

// Runs the tests, or with --stay acts as the live process the lock test needs, so no other program
// has to be present.
int main(int argc, char *argv[])
{
    // Handled before Qt Test sees the arguments, since it would reject --stay as an unknown
    // option.
    if (argc == 2 && QByteArray(argv[1]) == "--stay") {
        // Far longer than the test needs, which kills the child itself; the limit ends a child
        // left over from a test that crashed.
        QThread::sleep(60);
        return 0;
    }
    // Must exist before the tests run: the lock test asks it for this program's path to start the
    // child.
    QCoreApplication application(argc, argv);
    TestWalkStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_walkstore.moc"
