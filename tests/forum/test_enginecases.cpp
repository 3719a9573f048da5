// Forum engines judged by pages a forum served. Each folder under engine-cases/ holds such pages (bodies and
// headers as served, routes.tsv naming the address each answered), the rows a walk must store there (made from the
// forum's own database, not from our reading of its pages) and case.json naming the walks: the address typed, the
// table expected (and the failure that stops the walk, where one does), and optionally a later state of the forum
// walked again with the table and the edits expected then (the first walk stopped by its user after a page, where
// the case says so, for the later one to go on there). A real Discuz! X3.5 served discuz-x3.5-utf8; the demo forum
// served the others (save-demo-case), for the engines no real forum can run here, its markup read against their
// templates. The pages are served at their addresses by page-replay; each walk goes through the core as both faces
// take it, into a real database file, and the whole table is compared.
#include "support/TempDatabase.h"

#include "common/AppError.h"
#include "forum/HttpClient.h"
#include "harvest/ThreadWalk.h"
#include "harvest/WalkHost.h"
#include "harvest/WalkOpening.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplySql.h"
#include "store/WalkStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

// The folder's pages served on an ephemeral port of 127.0.0.1.
class PageReplay
{
public:
    explicit PageReplay(const QString &folder)
    {
        m_process.setProgram(QStringLiteral(PAGE_REPLAY_PROGRAM));
        m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--pages"), folder});
        m_process.start();
        m_process.waitForStarted();
        QByteArray first;
        while (!first.contains('\n') && m_process.waitForReadyRead(5000))
            first += m_process.readAllStandardOutput();
        m_base = QString::fromUtf8(first.trimmed());
    }
    ~PageReplay()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QString base() const { return m_base; }
    QByteArray control(const QString &what) const
    {
        HttpClient http;
        return http.get((m_base + QStringLiteral("admin/") + what).toUtf8());
    }

private:
    QProcess m_process;
    QString m_base;
};

// A walk without a window: pages fetched with their headers, the log kept.
class QuietHost : public WalkHost, public PageSource
{
public:
    QByteArray fetchPage(const QByteArray &address, const CancelToken &cancel) override { return http.get(address, cancel); }
    std::function<QByteArray()> startFetch(const QByteArray &address, const CancelToken &cancel) override
    {
        return [this, address, cancel] { return http.get(address, cancel); };
    }
    WebPage fetchWebPage(const QByteArray &address, const CancelToken &cancel) override { return http.getPage(address, cancel); }
    std::function<WebPage()> startWebFetch(const QByteArray &address, const CancelToken &cancel) override
    {
        return [this, address, cancel] { return http.getPage(address, cancel); };
    }
    void wait(int, const CancelToken &) override {}
    void showPageCount(const QString &) override {}
    void log(const QString &line) override { lines << line; }
    void showPending(const PendingBytes &) override {}

    HttpClient http;
    QStringList lines;
};

// A table as the walk must leave it: one row a line, the four columns tab-separated.
QStringList tableFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QStringList rows = QString::fromUtf8(file.readAll()).split(u'\n');
    rows.removeAll(QString());
    return rows;
}

// One run of the program over the database file: opening the thread at the address, then walking it (stopped as
// a user stops it once the page stopAfter is stored, where that is given).
QStringList walk(const TempDatabase &db, const QString &address, QStringList *log, int stopAfter = 0)
{
    QuietHost host;
    ADOConnection connection{QStringLiteral("ADOConnection1")};
    connection.setDatabaseFile(db.path());
    ADODataSet replies{QStringLiteral("ADOQuery1"), &connection};
    const ReplySql::Query all = ReplySql::allReplies();
    replies.setSql(all.sql, all.parameters);
    replies.open();
    WalkStore store{connection};
    ThreadWalk threadWalk(host, host, replies, store);
    QObject::connect(&threadWalk, &ThreadWalk::pageStored, [&](int page) {
        if (page == stopAfter)
            threadWalk.stop();
    });
    QStringList errors;
    try {
        WalkOpening::Faces faces;
        faces.fetch = [&host](const QByteArray &page) { return host.http.get(page); };
        faces.log = [&host](const QString &line) { host.lines << line; };
        faces.ask = [](const SavedWalk &) { return WalkOpening::Answer::Continue; };
        WalkOpening::open(threadWalk, store, address, faces);
        threadWalk.run();
    } catch (const AppError &error) {
        errors << error.message();
    }
    *log = host.lines;
    return errors;
}

const QString dataTable = QStringLiteral("SELECT \"楼层\", \"用户名\", \"回复内容\", \"回复日期\" FROM data ORDER BY rowid");

} // namespace

class TestEngineCases : public QObject
{
    Q_OBJECT

private slots:
    void aWalkStoresWhatTheForumHolds_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QJsonObject>("walk");
        const QDir cases(QStringLiteral(ENGINE_CASES_DIR));
        for (const QString &name : cases.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            QFile description(cases.filePath(name + QStringLiteral("/case.json")));
            QVERIFY2(description.open(QIODevice::ReadOnly), qPrintable(description.fileName()));
            const QJsonArray walks = QJsonDocument::fromJson(description.readAll()).object().value(QStringLiteral("walks")).toArray();
            QVERIFY2(!walks.isEmpty(), qPrintable(description.fileName()));
            for (const QJsonValue &walk : walks) {
                QTest::addRow("%s, %s", qPrintable(name), qPrintable(walk[QStringLiteral("name")].toString()))
                    << cases.filePath(name) << walk.toObject();
            }
        }
    }
    void aWalkStoresWhatTheForumHolds()
    {
        QFETCH(QString, folder);
        QFETCH(QJsonObject, walk);
        PageReplay forum(folder);
        QVERIFY(!forum.base().isEmpty());
        TempDatabase db;
        QStringList log;
        const QStringList errors = ::walk(db, forum.base() + walk[QStringLiteral("address")].toString(), &log,
                                          walk[QStringLiteral("stop_after_page")].toInt());
        // A walk the case expects to fail stops with that failure, the pages before it stored.
        const QString failure = walk[QStringLiteral("error")].toString();
        if (failure.isEmpty())
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n') + u'\n' + log.join(u'\n')));
        else
            QVERIFY2(errors.size() == 1 && errors.front().startsWith(failure), qPrintable(errors.join(u'\n')));
        QCOMPARE(db.query(dataTable, u'\t'), tableFile(folder + u'/' + walk[QStringLiteral("expected")].toString()));

        // The same forum later: the walk goes on from where it stopped.
        const QJsonObject later = walk[QStringLiteral("later")].toObject();
        if (later.isEmpty())
            return;
        QVERIFY(forum.control(QStringLiteral("serve?dir=") + later[QStringLiteral("serve")].toString()).startsWith("serving"));
        const QStringList laterErrors = ::walk(db, forum.base() + walk[QStringLiteral("address")].toString(), &log);
        QVERIFY2(laterErrors.isEmpty(), qPrintable(laterErrors.join(u'\n') + u'\n' + log.join(u'\n')));
        QCOMPARE(db.query(dataTable, u'\t'), tableFile(folder + u'/' + later[QStringLiteral("expected")].toString()));
        QStringList edits;
        for (const QJsonValue &edit : later[QStringLiteral("edits")].toArray())
            edits << edit.toArray()[0].toString() + u'\t' + edit.toArray()[1].toString();
        QCOMPARE(db.query("SELECT d.\"楼层\", e.new_content FROM vantorel_edits e JOIN vantorel_replies r ON r.id = e.reply "
                          "JOIN data d ON d.rowid = r.reply_rowid ORDER BY e.rowid",
                          u'\t'),
                 edits);
    }

    // The rows expected are made from the forum's database by the case's own script; they must not drift from it.
    void theExpectedTablesComeFromTheTruth()
    {
#ifdef Q_OS_WIN
        QSKIP("the scripts run with the Debian build");
#endif
        const QDir cases(QStringLiteral(ENGINE_CASES_DIR));
        for (const QString &name : cases.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            QProcess script;
            script.start(QStringLiteral("python3"), {cases.filePath(name + QStringLiteral("/expected.py")), QStringLiteral("--check")});
            QVERIFY(script.waitForFinished(60000));
            QVERIFY2(script.exitCode() == 0, qPrintable(name + u' ' + QString::fromUtf8(script.readAllStandardError())));
        }
    }
};

QTEST_GUILESS_MAIN(TestEngineCases)
#include "test_enginecases.moc"
