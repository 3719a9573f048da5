// A walk killed outright (kill -9) at random moments, in the window and in the command line: every page is in
// the table whole or not at all, what is there is the start of the thread, and walking on ends with the table
// one uninterrupted walk stores. The window runs in a process of its own (this program, as a walker).
#include "support/DemoForumProcess.h"
#include "support/DemoReplies.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

constexpr int pages = 150;
constexpr int repliesPerPage = 40;

// The window's road in this process: 读取页数 (going on with saved progress), then 开始统计, over the database
// in the folder given. Says "walking" once the walk has been started; exits when it ends.
int walkInAWindow(const QString &folder, const QString &address)
{
    WindowFixture w(std::make_shared<TempDatabase>(TempDatabase::inFolder(folder)));
    if (!w.showAndActivate())
        return 1;
    w.readPageCount(address);
    std::printf("walking\n");
    std::fflush(stdout);
    w.harvest();
    return w.prompts.texts("error").isEmpty() ? 0 : 2;
}

} // namespace

class TestKilled : public QObject
{
    Q_OBJECT

    // The walker of a face, started on the database.
    static void startWalker(QProcess &walker, const QString &face, const TempDatabase &db, const DemoForumProcess &forum)
    {
        if (face == "window") {
            walker.setProgram(QCoreApplication::applicationFilePath());
            walker.setArguments({"--window-walker", db.folder(), forum.threadAddress()});
        } else {
            walker.setProgram(QStringLiteral(VANTOREL_CLI_PROGRAM));
            walker.setArguments({"walk", forum.threadAddress(), "--db", db.path()});
        }
        walker.start();
        walker.waitForStarted();
    }
    // Waits until the walker has begun its walk: the window says so, the command line logs its first page.
    static bool walkBegun(QProcess &walker, const QString &face)
    {
        QByteArray seen;
        const QByteArray mark = face == "window" ? QByteArray("walking") : QStringLiteral("正在统计第").toUtf8();
        QElapsedTimer clock;
        clock.start();
        while (!seen.contains(mark) && clock.elapsed() < 30000) {
            walker.waitForReadyRead(20);
            seen += walker.readAllStandardOutput() + walker.readAllStandardError();
            if (walker.state() == QProcess::NotRunning)
                return seen.contains(mark);
        }
        return seen.contains(mark);
    }

private slots:
    void everyPageIsWholeOrNotThere_data()
    {
        QTest::addColumn<QString>("face");
        QTest::newRow("window") << "window";
        QTest::newRow("command line") << "command line";
    }
    void everyPageIsWholeOrNotThere()
    {
        QFETCH(QString, face);
        const quint32 seed = QRandomGenerator::system()->generate();
        qInfo("kill moments from seed %u", seed);
        QRandomGenerator moments(seed);
        DemoForumProcess forum({"--pages", QString::number(pages), "--replies", QString::number(repliesPerPage),
                                "--delay-ms", "2"});
        QVERIFY(forum.running());
        TempDatabase db;
        int killedMidWalk = 0;
        for (int round = 0; round < 8; ++round) {
            QProcess walker;
            startWalker(walker, face, db, forum);
            QVERIFY(walkBegun(walker, face));
            QTest::qSleep(int(moments.bounded(0, 300)));
            if (walker.state() == QProcess::Running)
                ++killedMidWalk;
            ::kill(pid_t(walker.processId()), SIGKILL);
            walker.waitForFinished();
            const QStringList rows = db.rows();
            QVERIFY2(rows.size() % repliesPerPage == 0, qPrintable(QString("%1 rows after a kill").arg(rows.size())));
            QCOMPARE(rows, madeRange(0, int(rows.size()) - 1));
        }
        QVERIFY(killedMidWalk > 0);
        QProcess last;
        startWalker(last, face, db, forum);
        QVERIFY(last.waitForFinished(120000));
        QCOMPARE(last.exitCode(), 0);
        QCOMPARE(db.rows(), madeRange(0, pages * repliesPerPage - 1));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 4 && QByteArray(argv[1]) == "--window-walker") {
        QApplication application(argc, argv);
        return walkInAWindow(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication application(argc, argv);
    TestKilled test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_killed.moc"
