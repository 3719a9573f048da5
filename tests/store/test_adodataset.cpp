/*
 * Checks a dataset that runs an SQL query over an SQLite file and shows the result as a Qt item
 * model with a current row. Before each test a new file, a connection and a query on it are set
 * up; a typical test opens the query, moves, appends, sorts or deletes through it, and compares
 * what the model shows with what the file holds. The file is read back through TempDatabase, apart
 * from the connection under test, so rows held merely in memory do not pass as written. Several
 * failing cases also check that rows and the unposted record are as they were.
 */
#include "common/AppError.h"
#include "support/ErrorOf.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplySchema.h"
#include "support/TempDatabase.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <memory>
#include <thread>
#include <sqlite3.h>
#include <unistd.h>

class TestADODataSet : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<ADOConnection> connection;
    std::unique_ptr<ADODataSet> query;

    // Starts over with a new file. Make chooses how much of a database there is; with NoFile and
    // Empty nothing fails here, the error comes from query->open().
    void openOn(TempDatabase::Make make = TempDatabase::Make::WithTable)
    {
        // The query holds a bare pointer to the connection, and the connection stands on the file
        // of db, so they are let go in that order before db is replaced. cleanup() keeps the same
        // order.
        query.reset();
        connection.reset();
        db = std::make_unique<TempDatabase>(make);
        connection = std::make_unique<ADOConnection>(QStringLiteral("test"));
        connection->setDatabaseFile(db->path());
        query = std::make_unique<ADODataSet>(QStringLiteral("ADOQuery1"), connection.get());
        query->setSql({QStringLiteral("select * from data")});
    }

    QStringList column(int field) const
    {
        QStringList values;
        for (int row = 0; row < query->recordCount(); ++row)
            values << query->displayText(row, field);
        return values;
    }

    // Floors count from 0 on each call, so the first user gets 楼主 and the second 1楼. Content and
    // date are the same in each row, leaving floor and user name to tell rows apart.
    void seedUsers(const QStringList &users)
    {
        int floor = 0;
        for (const QString &user : users)
            db->addReply(ReplySchema::floorLabel(floor++), user, QStringLiteral("c"), QStringLiteral("2008-05-06 12:00:00"));
    }

private slots:
    void init() { openOn(); }
    void cleanup()
    {
        query.reset();
        connection.reset();
        db.reset();
    }

    void floorLabels_data()
    {
        QTest::addColumn<int>("floorNo");
        QTest::addColumn<QString>("label");
        QTest::newRow("opening post") << 0 << "楼主";
        QTest::newRow("first reply") << 1 << "1楼";
        QTest::newRow("twelfth") << 12 << "12楼";
        QTest::newRow("before any name") << -1 << "-1楼";
    }
    void floorLabels()
    {
        QFETCH(int, floorNo);
        QFETCH(QString, label);
        QCOMPARE(ReplySchema::floorLabel(floorNo), label);
    }

    void opensRowsOfTheTableAndPassesTheModelTester()
    {
        seedUsers({QStringLiteral("张三"), QStringLiteral("李四")});
        // Attached while the dataset is closed, the tester follows it through opening and closing,
        // and reports model signals that do not fit the rows as a test failure.
        QAbstractItemModelTester tester(query.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        query->open();
        QVERIFY(query->active());
        QCOMPARE(query->recordCount(), 2);
        QCOMPARE(query->fieldCount(), 4);
        QCOMPARE(query->fieldInfo(1).name, ReplySchema::userColumn);
        QVERIFY(query->fieldInfo(3).isDateTime);
        QCOMPARE(query->recNo(), 0);
        QCOMPARE(column(1), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        query->close();
        QVERIFY(!query->active());
        QCOMPARE(query->recordCount(), 0);
    }

    void firstNextAndEof()
    {
        query->open();
        query->first();
        QVERIFY(query->eof()); // empty result
        query->close();
        seedUsers({QStringLiteral("a"), QStringLiteral("b")});
        query->open();
        query->first();
        QVERIFY(!query->eof());
        query->next();
        QCOMPARE(query->recNo(), 1);
        QVERIFY(!query->eof());
        // With two rows the second next() has nowhere to go: recNo stays 1, the last row, and eof
        // turns true. Reaching the last row does not set it yet.
        query->next();
        QVERIFY(query->eof());
        QCOMPARE(query->recNo(), 1);
    }

    void openingFailuresLeaveItClosed_data()
    {
        QTest::addColumn<int>("make");
        QTest::addColumn<QString>("errorPart");
        QTest::newRow("no file") << int(TempDatabase::Make::NoFile) << "unable to open database file";
        QTest::newRow("no table") << int(TempDatabase::Make::Empty) << "no such table: data";
    }
    void openingFailuresLeaveItClosed()
    {
        QFETCH(int, make);
        QFETCH(QString, errorPart);
        openOn(TempDatabase::Make(make));
        // The engine's text, once: the driver's own words are not appended to it.
        QCOMPARE(errorOf([&] { query->open(); }), errorPart);
        QVERIFY(!query->active());
        // This matters for the case without a file, as SQLite can create a missing file when it
        // opens one. In the other case the file exists beforehand and the second half of the
        // condition holds.
        QVERIFY(!QFile::exists(db->path()) || make != int(TempDatabase::Make::NoFile)); // never created
    }

    void closedDataSetErrorsCarryTheName()
    {
        const QString closed = QStringLiteral("ADOQuery1: Cannot perform this operation on a closed dataset");
        QCOMPARE(errorOf([&] { query->append(); }), closed);
        QCOMPARE(errorOf([&] { query->first(); }), closed);
        QCOMPARE(errorOf([&] { query->next(); }), closed);
        QCOMPARE(errorOf([&] { query->setSort(QStringLiteral("用户名")); }), closed);
    }

    void missingColumnErrorCarriesTheName()
    {
        // The table is rebuilt without the date column before opening. select * takes whatever
        // columns there are, so open and append succeed and the gap shows when the field is looked
        // up by name.
        db->exec({QStringLiteral("DROP TABLE data"),
                  QStringLiteral("CREATE TABLE data (\"楼层\" TEXT, \"用户名\" TEXT, \"回复内容\" TEXT)")});
        query->open();
        query->append();
        QCOMPARE(errorOf([&] { query->fieldByName(ReplySchema::dateColumn); }),
                 QStringLiteral("ADOQuery1: Field '回复日期' not found"));
    }

    void postWritesAtOnceAndShowsTheNewRowAsCurrent()
    {
        seedUsers({QStringLiteral("a")});
        query->open();
        QSignalSpy inserted(query.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy current(query.get(), &DataSet::currentRowChanged);
        query->append();
        query->fieldByName(ReplySchema::floorColumn).setAsString(QStringLiteral("1楼"));
        query->fieldByName(ReplySchema::userColumn).setAsString(QStringLiteral("王五"));
        query->fieldByName(ReplySchema::dateColumn).setAsDateTime(QDateTime(QDate(2008, 5, 6), QTime(12, 30)));
        query->post();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(query->recNo(), 1);
        QCOMPARE(current.last().at(0).toInt(), 1);
        // Another connection sees it at once; the unset content stays NULL.
        QCOMPARE(db->rows().last(), QStringLiteral("1楼|王五||2008-05-06 12:30:00"));
    }

    void unpostedRecordRules()
    {
        query->open();
        // A record with nothing set is dropped by the next append.
        query->append();
        query->append();
        query->fieldByName(ReplySchema::userColumn).setAsString(QStringLiteral("x"));
        QCOMPARE(db->rows().size(), 0);
        // A record with a field set is written by the next move.
        query->first();
        QCOMPARE(db->rows(), QStringList{QStringLiteral("|x||")});
        QVERIFY(!query->hasUnpostedRecord());
        // Closing drops an unposted record unwritten.
        query->append();
        query->fieldByName(ReplySchema::userColumn).setAsString(QStringLiteral("y"));
        query->close();
        QCOMPARE(db->rows().size(), 1);
        // Cancelling drops it as well.
        query->open();
        query->append();
        query->fieldByName(ReplySchema::userColumn).setAsString(QStringLiteral("z"));
        query->cancel();
        // append() writes a pending record that has a field set, so a record that survived
        // cancel() would show up here as a second row.
        query->append();
        QCOMPARE(db->rows().size(), 1);
    }

    void refusedPostKeepsTheRecordUnposted()
    {
        query->open();
        db->exec({QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON data BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        query->append();
        query->fieldByName(ReplySchema::userColumn).setAsString(QStringLiteral("x"));
        QCOMPARE(errorOf([&] { query->post(); }), QStringLiteral("refused"));
        QVERIFY(query->hasUnpostedRecord());
        // append() has to post the pending record first and meets the same refusal, so no new
        // record replaces the one already filled in. recordCount stays 0 below: an unposted record
        // is not counted.
        QCOMPARE(errorOf([&] { query->append(); }), QStringLiteral("refused"));
        QCOMPARE(query->recordCount(), 0);
    }

    void sortCycleKeepsTheCurrentRow()
    {
        seedUsers({QStringLiteral("b"), QStringLiteral("10楼"), QString(), QStringLiteral("a"), QStringLiteral("2楼")});
        query->open();
        query->first();
        query->next(); // "10楼"
        const int user = query->fieldIndex(ReplySchema::userColumn);
        query->setSort(QStringLiteral("用户名"));
        // Numbers inside the text compare by value: 2楼 comes before 10楼, where character by
        // character 1 would come before 2. Empty names go first in ascending order and last in
        // descending.
        QCOMPARE(column(user), (QStringList{QString(), QStringLiteral("2楼"), QStringLiteral("10楼"), QStringLiteral("a"),
                                            QStringLiteral("b")}));
        // The current record is kept, not its place: 10楼 was at row 1 and is now at row 2.
        QCOMPARE(query->currentDisplayText(user), QStringLiteral("10楼"));
        query->setSort(QStringLiteral("用户名 DESC"));
        QCOMPARE(column(user).first(), QStringLiteral("b"));
        QCOMPARE(column(user).last(), QString());
        QCOMPARE(query->currentDisplayText(user), QStringLiteral("10楼"));
        // A name with a trailing space and no DESC sorts ascending, and sort() gives the text back
        // as it was set, space included.
        query->setSort(QStringLiteral("用户名 "));
        QCOMPARE(column(user).at(1), QStringLiteral("2楼"));
        QCOMPARE(query->sort(), QStringLiteral("用户名 "));
        query->setSort(QString());
        QCOMPARE(column(user).first(), QStringLiteral("b")); // the order the rows were read in
        QCOMPARE(errorOf([&] { query->setSort(QStringLiteral("nothing")); }), QStringLiteral("ADOQuery1: Field 'nothing' not found"));
        query->close();
        QCOMPARE(query->sort(), QString());
    }

    void sortByChineseNamesAndDates()
    {
        db->addReply(QStringLiteral("楼主"), QStringLiteral("赵"), QString(), QStringLiteral("2008-05-07 00:00:00"));
        db->addReply(QStringLiteral("1楼"), QStringLiteral("阿"), QString(), QStringLiteral("2008-05-06 09:00:00"));
        db->addReply(QStringLiteral("2楼"), QStringLiteral("李"), QString(), QStringLiteral("2008-05-06 10:00:00"));
        query->open();
        const int user = query->fieldIndex(ReplySchema::userColumn);
        const int floor = query->fieldIndex(ReplySchema::floorColumn);
        query->setSort(QStringLiteral("用户名"));
        // By code point 阿 (U+963F), 李 (U+674E) and 赵 (U+8D75) would come out as 李, 赵, 阿; the order
        // expected is that of their pinyin: a, li, zhao.
        QCOMPARE(column(user), (QStringList{QStringLiteral("阿"), QStringLiteral("李"), QStringLiteral("赵")}));
        query->setSort(QStringLiteral("回复日期"));
        QCOMPARE(column(floor), (QStringList{QStringLiteral("1楼"), QStringLiteral("2楼"), QStringLiteral("楼主")}));
    }

    void bookmarkGoesBackToTheRecord()
    {
        seedUsers({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        query->open();
        query->next();
        const auto mark = query->bookmark();
        query->setSort(QStringLiteral("用户名 DESC"));
        // Sorted down, the rows are c, b, a. The sort alone would keep b current, so first() moves
        // away to c and leaves the way back to the bookmark.
        query->first();
        query->setBookmark(mark);
        QCOMPARE(query->currentDisplayText(1), QStringLiteral("b"));
    }

    void nestedDisableAndEnable()
    {
        seedUsers({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        query->open();
        QSignalSpy current(query.get(), &DataSet::currentRowChanged);
        query->disableControls();
        // The calls are counted. The first enableControls() brings the count from 2 to 1 and
        // signals stay held; the second releases them as one signal with the row reached by then,
        // 2, rather than one for each move.
        query->disableControls();
        query->next();
        query->enableControls();
        query->next();
        QCOMPARE(current.count(), 0);
        query->enableControls();
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.last().at(0).toInt(), 2);
    }

    void deleteRemovesOneMatchingRow()
    {
        seedUsers({QStringLiteral("a"), QStringLiteral("b")});
        // This row equals the one seeded for b in each column, so a DELETE that goes by values
        // would match both. One copy has to stay, in the file as in the model.
        db->addReply(QStringLiteral("1楼"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("2008-05-06 12:00:00"));
        query->open();
        query->next();
        query->deleteRecord();
        QCOMPARE(query->recordCount(), 2);
        QCOMPARE(db->rows(), (QStringList{QStringLiteral("楼主|a|c|2008-05-06 12:00:00"),
                                          QStringLiteral("1楼|b|c|2008-05-06 12:00:00")}));
    }

    void aRowChangedByAnotherProgramIsNotDeletedSilently()
    {
        seedUsers({QStringLiteral("a"), QStringLiteral("b")});
        query->open();
        query->next();
        // The change comes after the rows were read, so the dataset still holds b while the file
        // has no such row. A delete that matches nothing must be reported, and the row stays on
        // show because it was not deleted.
        db->exec({QStringLiteral("UPDATE data SET \"用户名\" = 'changed' WHERE \"用户名\" = 'b'")});
        QCOMPARE(errorOf([&] { query->deleteRecord(); }),
                 QStringLiteral("ADOQuery1: The row was changed or removed by another program since it was read; "
                                "nothing was deleted. Search again to see the table as it is"));
        QCOMPARE(query->recordCount(), 2);
        QCOMPARE(db->rows().size(), 2);
    }

    void aFileNotADatabaseFailsAtOpening()
    {
        // openOn would put a new database in place, so the pieces are set up by hand here. The old
        // connection is let go before its file is overwritten with 4096 bytes that lack SQLite's
        // header; naming the file raises no error, opening the query does.
        query.reset();
        connection.reset();
        QFile file(db->path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
        file.close();
        connection = std::make_unique<ADOConnection>(QStringLiteral("test"));
        connection->setDatabaseFile(db->path());
        query = std::make_unique<ADODataSet>(QStringLiteral("ADOQuery1"), connection.get());
        query->setSql({QStringLiteral("select * from data")});
        QCOMPARE(errorOf([&] { query->open(); }), QStringLiteral("file is not a database"));
    }

    void aReadOnlyFileReadsButRefusesPosts()
    {
        seedUsers({QStringLiteral("a")});
        // Root writes to files without write permission; an immutable file stops root too.
        const bool asRoot = geteuid() == 0;
        if (asRoot) {
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), db->path()}) != 0)
                QSKIP("no way to make a file read-only for root here");
        } else {
            QVERIFY(QFile::setPermissions(db->path(), QFile::ReadOwner));
        }
        // Runs on each way out of the test from here on, a failed check included, and before
        // cleanup(). A file with the immutable flag cannot be deleted even by root; one without
        // write permission can, as that depends on the folder.
        const auto writable = qScopeGuard([&] {
            if (asRoot)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), db->path()});
        });
        query->open();
        QCOMPARE(query->recordCount(), 1);
        query->append();
        query->fieldByName(ReplySchema::userColumn).setAsString(QStringLiteral("x"));
        QVERIFY2(errorOf([&] { query->post(); }).contains(QStringLiteral("readonly")), qPrintable(errorOf([&] { query->post(); })));
        QVERIFY(query->hasUnpostedRecord());
        query.reset();
        connection->close();
    }

    void aFileLockedByAnotherWriterRefusesThePostAfterTheWait()
    {
        query->open();
        // Another program holds the write lock.
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(db->path().toUtf8().constData(), &other), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock without changing a row, so append() still works and
        // the post is what meets the lock.
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        query->append();
        query->fieldByName(ReplySchema::userColumn).setAsString(QStringLiteral("x"));
        QCOMPARE(errorOf([&] { query->post(); }), QStringLiteral("database is locked"));
        QVERIFY(query->hasUnpostedRecord());
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // Once the lock is gone the same record goes in.
        query->post();
        QCOMPARE(db->rows(), QStringList{QStringLiteral("|x||")});
    }

    // A new file (rollback journal) is switched to the write-ahead log on opening; another program writing to
    // it then makes the switch wait as any statement waits, instead of failing as locked at once.
    void openingWaitsForAnotherWriterOfANewFile()
    {
        query.reset();
        connection.reset();
        TempDatabase fresh;
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(fresh.path().toUtf8().constData(), &other), SQLITE_OK);
        // The other writer waits for readers as the program does.
        sqlite3_busy_timeout(other, 5000);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO data VALUES ('1楼', 'w', 'x', '')", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // The thread writes this by reference, so it may be read after join() and not before. It
        // starts as an error, so a commit that did not run would show.
        int committed = SQLITE_ERROR;
        std::thread writer([other, &committed] {
            QThread::msleep(300);
            committed = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        });
        ADOConnection opening(QStringLiteral("Waiting"));
        opening.setDatabaseFile(fresh.path());
        // The error is kept as text and compared after join(): an exception or a failed check
        // before that would destroy a std::thread that is still joinable, which ends the program.
        const QString failure = errorOf([&] { opening.open(); });
        writer.join();
        QCOMPARE(failure, QStringLiteral("(no error)"));
        QCOMPARE(committed, SQLITE_OK);
        QCOMPARE(fresh.rows(), QStringList{QStringLiteral("1楼|w|x|")});
    }

    void aRowThatWouldPassTheMemoryLimitIsNeitherWrittenNorShown()
    {
        seedUsers({QStringLiteral("a")});
        query.reset();
        // Each seeded row takes about 30 bytes; the limit leaves room for the row read and little more.
        query = std::make_unique<ADODataSet>(QStringLiteral("ADOQuery1"), connection.get(), 64);
        query->setSql({QStringLiteral("select * from data")});
        query->open();
        query->append();
        query->fieldByName(ReplySchema::contentColumn).setAsString(QString(100, u'x'));
        QVERIFY(errorOf([&] { query->post(); }).startsWith(QStringLiteral("The rows are too large to hold in memory")));
        // The refusal has to leave both sides alike: a row in the file that the model does not
        // show would part the two.
        QCOMPARE(query->recordCount(), 1);
        QCOMPARE(db->rows().size(), 1);
        QCOMPARE(query->displayText(0, 1), QStringLiteral("a"));
    }

    void aSmallResultOfALargeFileTakesLittleMemory()
    {
        // One transaction goes around the 20000 inserts; without it SQLite would commit each of
        // them by itself, which is far slower.
        QStringList statements{QStringLiteral("BEGIN")};
        for (int i = 0; i < 20000; ++i)
            statements << QStringLiteral("INSERT INTO data VALUES ('%1楼', 'user%1', '%2', '2008-05-06 12:00:00')")
                              .arg(i)
                              .arg(QString(400, u'x'));
        statements << QStringLiteral("COMMIT");
        db->exec(statements);
        // 400 characters times 20000 rows make 8,000,000 bytes, and names, labels and dates carry
        // the file past 8 MiB (8,388,608). The limit of 256 KiB below means something because the
        // file is at least 32 times that size.
        QVERIFY(QFileInfo(db->path()).size() > 8 * 1024 * 1024);
        query->setSql({QStringLiteral("select * from data where \"用户名\" = ?")}, {QStringLiteral("user7")});
        query->open();
        QCOMPARE(query->recordCount(), 1);
        QVERIFY2(query->reservedBytes() < 256 * 1024, qPrintable(QString::number(query->reservedBytes())));
    }

    void theModelStaysConsistentThroughPostsSortsAndDeletes()
    {
        seedUsers({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")});
        query->open();
        QAbstractItemModelTester tester(query.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        query->append();
        query->fieldByName(ReplySchema::userColumn).setAsString(QStringLiteral("d"));
        query->post();
        // Descending puts d, the row just posted, first, so the delete takes a row added since
        // opening: 3 seeded, 4 after the post, 3 after the delete, and 3 again when read afresh.
        query->setSort(QStringLiteral("用户名 DESC"));
        query->first();
        query->deleteRecord();
        query->close();
        query->open();
        QCOMPARE(query->recordCount(), 3);
    }

    void datesShowInTheSystemFormat()
    {
        db->addReply(QStringLiteral("楼主"), QStringLiteral("a"), QString(), QStringLiteral("2008-05-06 00:00:00"));
        db->addReply(QStringLiteral("1楼"), QStringLiteral("b"), QString(), QString());
        query->open();
        // A time of exactly midnight is left out and the date stands alone; a missing date shows
        // as empty text. The expected text comes from the system locale, so the test does not
        // depend on one machine's format.
        QCOMPARE(query->displayText(0, 3), QLocale::system().toString(QDate(2008, 5, 6), QLocale::ShortFormat));
        QCOMPARE(query->displayText(1, 3), QString());
    }
};

QTEST_GUILESS_MAIN(TestADODataSet)
#include "test_adodataset.moc"
