// data.mdb where this user may read but not write (the program unzipped into Program Files, a read-only file):
// both faces say so naming the folder, before the forum is asked, and the replies still show and export.
// The folder's rights must bind the program, so the test runs as an ordinary user: started as root, it hands the
// command line a copy it can run and drops to nobody before anything else.
#include "support/RawHttpServer.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QStringList replies = {"楼主|张三|开帖|2008-05-06 08:00:00", "1楼|李四|沙发|2008-05-06 08:01:00",
                             "2楼|王五|板凳|2008-05-06 08:02:00"};

enum class Barrier { FolderTakesNoFiles, FileIsReadOnly };

void giveRightsBack(const TempDatabase &db)
{
    chmod(QFile::encodeName(db.folder()).constData(), 0700);
    chmod(QFile::encodeName(db.path()).constData(), 0600);
}

// The rows as stored, read once the test has given the rights back (the test's own reader is no exception).
QStringList rowsStored(const TempDatabase &db)
{
    giveRightsBack(db);
    return db.rows();
}

std::shared_ptr<TempDatabase> databaseBehind(Barrier barrier)
{
    std::shared_ptr<TempDatabase> db(new TempDatabase, [](TempDatabase *made) {
        giveRightsBack(*made); // before its folder goes
        delete made;
    });
    for (const QString &row : replies) {
        const QStringList cells = row.split(u'|');
        db->addReply(cells[0], cells[1], cells[2], cells[3]);
    }
    // As the program leaves it: in write-ahead-log mode, which a reader in such a folder cannot take part in.
    db->exec({"PRAGMA journal_mode=WAL"});
    if (barrier == Barrier::FolderTakesNoFiles)
        chmod(QFile::encodeName(db->folder()).constData(), 0555);
    else
        chmod(QFile::encodeName(db->path()).constData(), 0444);
    return db;
}

// Each cause with its own remedy: copying the folder would keep a read-only file read-only.
QString expectedMessage(const TempDatabase &db, Barrier barrier)
{
    if (barrier == Barrier::FileIsReadOnly)
        return QStringLiteral("数据库 data.mdb 不能写入：这个文件是只读的（%1）。\n"
                              "请去掉它的只读属性（Windows：文件的“属性”里取消“只读”；Debian：chmod u+w），再启动")
            .arg(QDir::toNativeSeparators(db.path()));
    return QStringLiteral("数据库 data.mdb 不能写入：这个用户不能在文件夹 %1 里写文件。\n"
                          "请把这个文件夹整个复制到可以写入的地方（例如“文档”），再从那里启动")
        .arg(QDir::toNativeSeparators(db.folder()));
}

QString cliProgram()
{
    return qEnvironmentVariable("VANTOREL_TEST_CLI", QStringLiteral(VANTOREL_CLI_PROGRAM));
}

} // namespace

class TestUnwritableFolder : public QObject
{
    Q_OBJECT

    static void barriers()
    {
        QTest::addColumn<Barrier>("barrier");
        QTest::newRow("a folder that takes no files") << Barrier::FolderTakesNoFiles;
        QTest::newRow("a read-only data.mdb") << Barrier::FileIsReadOnly;
    }

private slots:
    void theWindowSaysSoOnceAndRefusesEveryWrite_data() { barriers(); }
    void theWindowSaysSoOnceAndRefusesEveryWrite()
    {
        QFETCH(Barrier, barrier);
        RawHttpServer forum([](const QByteArray &, int) { return RawHttpServer::response("HTTP/1.1 404 Not Found"); });
        WindowFixture w(databaseBehind(barrier));
        QVERIFY(w.showAndActivate());
        const QString message = expectedMessage(w.db, barrier);
        QTRY_COMPARE(w.prompts.texts("warning"), QStringList{message});
        QCOMPARE(w.query.recordCount(), replies.size());

        // 读取页数 stops before the forum is asked; clearing and deleting a reply are refused the same way.
        w.readPageCount(QString::fromLatin1(forum.url("/read/1.html")));
        w.form->findChild<QAction *>("ClearAllAction")->trigger();
        QTRY_VERIFY(!w.form->operationRunning());
        w.child<QWidget>("DBGrid1")->setFocus();
        QTest::keyClick(w.child<QWidget>("DBGrid1"), Qt::Key_Delete, Qt::ControlModifier);
        QTRY_VERIFY(!w.form->operationRunning());
        QCOMPARE(w.prompts.texts("error"), QStringList(3, message + "."));
        QCOMPARE(forum.requests().size(), 0);
        QCOMPARE(rowsStored(w.db), replies);
        QCOMPARE(w.prompts.texts("warning").size(), 1);
    }

    void theCommandLineStopsWithTheDatabaseStatus_data() { barriers(); }
    void theCommandLineStopsWithTheDatabaseStatus()
    {
        QFETCH(Barrier, barrier);
        RawHttpServer forum([](const QByteArray &, int) { return RawHttpServer::response("HTTP/1.1 404 Not Found"); });
        const std::shared_ptr<TempDatabase> db = databaseBehind(barrier);
        QProcess walk;
        walk.start(cliProgram(), {"walk", QString::fromLatin1(forum.url("/read/1.html")), "--db", db->path()});
        QVERIFY(walk.waitForFinished(30000));
        QCOMPARE(walk.exitCode(), 7);
        const QString err = QString::fromUtf8(walk.readAllStandardError());
        QVERIFY2(err.contains(expectedMessage(*db, barrier).replace(u'\n', u' ')), qPrintable(err));
        QCOMPARE(forum.requests().size(), 0);

        // Reading still works: the replies export to a folder that can be written.
        QTemporaryDir elsewhere;
        QProcess exporting;
        exporting.start(cliProgram(), {"export", elsewhere.filePath("回复.csv"), "--db", db->path()});
        QVERIFY(exporting.waitForFinished(30000));
        QCOMPARE(exporting.exitCode(), 0);
        QVERIFY(QFile::exists(elsewhere.filePath("回复.csv")));
        QCOMPARE(rowsStored(*db), replies);
    }
};

int main(int argc, char **argv)
{
    // Root writes wherever it likes: the command line is copied where nobody may run it, then the test drops to nobody.
    QByteArray cliCopyFolder;
    if (geteuid() == 0) {
        char folder[] = "/tmp/vantorel-unwritable-XXXXXX";
        if (!mkdtemp(folder))
            return 3;
        cliCopyFolder = folder;
        const QString copy = QString::fromLatin1(cliCopyFolder) + "/vantorel-cli";
        if (!QFile::copy(QStringLiteral(VANTOREL_CLI_PROGRAM), copy))
            return 3;
        chmod(folder, 0755);
        chmod(QFile::encodeName(copy).constData(), 0755);
        if (chown(folder, 65534, 65534) != 0 || chown(QFile::encodeName(copy).constData(), 65534, 65534) != 0)
            return 3;
        qputenv("VANTOREL_TEST_CLI", QFile::encodeName(copy));
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            return 3;
        qputenv("HOME", "/tmp");
    }
    int status;
    {
        QApplication app(argc, argv);
        TestUnwritableFolder test;
        status = QTest::qExec(&test, argc, argv);
    }
    if (!cliCopyFolder.isEmpty())
        QDir(QString::fromLatin1(cliCopyFolder)).removeRecursively();
    return status;
}

#include "test_unwritablefolder.moc"
