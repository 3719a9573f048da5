// vantorel-cli run as a process against the demo forum on 127.0.0.1, over a real database file: walks,
// continuing, stopping with SIGINT, exit statuses, the password kept off the command line, the lock that keeps
// two walkers off one thread (and lets a killed one's thread go), exports and statistics. Every walk's result
// is compared as the whole table.
#include "support/CsvRowsReadBack.h"
#include "demo-forum/DiscuzMarkup.h"
#include "forum/BrowserCookies.h"
#include "forum/HttpClient.h"
#include "support/DemoForumProcess.h"
#include "support/CustomForumProfile.h"
#include "support/DemoReplies.h"
#include "support/RawHttpServer.h"
#include "support/TempDatabase.h"
#include "store/ADOConnection.h"
#include "store/WalkStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

namespace {

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray outBytes;
};

// The summary a walk prints, as "key value" lines.
QString summaryValue(const Outcome &outcome, const QString &key)
{
    for (const QString &line : outcome.out.split(u'\n')) {
        if (line.startsWith(key + u' '))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("(none)");
}

class CliProcess
{
public:
    explicit CliProcess(const QStringList &arguments, const QStringList &environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &setting : environment)
            env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QStringLiteral(VANTOREL_CLI_PROGRAM));
        m_process.setArguments(arguments);
        m_process.start();
        m_process.waitForStarted();
    }
    ~CliProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    void feed(const QByteArray &input)
    {
        m_process.write(input);
        m_process.closeWriteChannel();
    }
    void write(const QByteArray &input) { m_process.write(input); }
    // Waits until standard error holds text (the process keeps running).
    bool waitForError(const QString &text)
    {
        for (int i = 0; i < 400 && !m_err.contains(text); ++i) {
            m_process.waitForReadyRead(50);
            m_err += QString::fromUtf8(m_process.readAllStandardError());
        }
        return m_err.contains(text);
    }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    Outcome finish()
    {
        if (!m_process.waitForFinished(60000))
            return {};
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        const QByteArray out = m_process.readAllStandardOutput();
        return {m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1, QString::fromUtf8(out),
                m_err, out};
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_err;
};

Outcome runCli(const QStringList &arguments, const QByteArray &input = {})
{
    CliProcess cli(arguments);
    cli.feed(input);
    return cli.finish();
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

    // The user's profile folder for every command run here: the tests' own, not the machine user's.
    QTemporaryDir m_profiles;

    QStringList walkArguments(const TempDatabase &db, const DemoForumProcess &forum, const QStringList &more = {})
    {
        return QStringList{"walk", forum.threadAddress(), "--db", db.path()} + more;
    }

    // A thread's rows as the command line exports them, read back with Python's csv module.
    static QStringList exportedRows(const TempDatabase &db, const QString &thread)
    {
        const QString file = db.folder() + "/thread.csv";
        if (runCli({"export", file, "--thread", thread, "--db", db.path()}).exitCode != 0)
            return {"(export failed)"};
        return csvRowsReadBack(file);
    }

private slots:
    void initTestCase() { qputenv("VANTOREL_PROFILES", QFile::encodeName(m_profiles.path())); }

    void aWalkThenGrowthContinuesWithOneRequest()
    {
        TempDatabase db;
        DemoForumProcess forum({"--total-replies", "47"});
        QVERIFY(forum.running());
        const Outcome first = runCli(walkArguments(db, forum));
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(db.rows(), madeRange(0, 46));
        QCOMPARE(summaryValue(first, "status"), QStringLiteral("done"));
        QCOMPARE(summaryValue(first, "pages"), QStringLiteral("5"));
        QCOMPARE(summaryValue(first, "stored"), QStringLiteral("47"));
        // Not a terminal: plain lines, messages on standard error only.
        QVERIFY(first.err.contains("正在统计第5页\n统计已结束!!"));
        QVERIFY(!first.out.contains("统计"));

        forum.control("grow?n=3");
        const int pagesBefore = forum.pagesServed();
        const Outcome second = runCli(walkArguments(db, forum));
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(forum.pagesServed() - pagesBefore, 1); // the page count is read from the page walked
        QCOMPARE(db.rows(), madeRange(0, 49));
        QCOMPARE(summaryValue(second, "stored"), QStringLiteral("3"));
        QCOMPARE(summaryValue(second, "recognised"), QStringLiteral("7"));

        // --restart is the window's 重新统计: the thread's rows go, the walk begins at page 1.
        forum.control("edit?floor=3&text=" + QUrl::toPercentEncoding("改过"));
        const Outcome again = runCli(walkArguments(db, forum, {"--restart"}));
        QCOMPARE(again.exitCode, 0);
        QStringList expected = madeRange(0, 49);
        expected[3] = QStringList{label(3), demoUsers.at(3), "改过", demoTime(3)}.join(u'|');
        QCOMPARE(db.rows(), expected);
    }

    // The draw anyone can check, on the demo forum: announce, walk, a reply changed after the end time, publish,
    // verify from the files alone and against a fresh walk.
    void aCheckableDrawFromItsRuleToItsVerification()
    {
        TempDatabase db;
        DemoForumProcess forum({"--total-replies", "40"});
        QCOMPARE(runCli(walkArguments(db, forum)).exitCode, 0);
        const QString rules = db.folder() + "/规则", published = db.folder() + "/公示";
        const Outcome announced = runCli({"draw-rule", forum.threadAddress(), "--until", "2008-05-06 08:35:59", "--value",
                                          "2008-05-06 福彩3D 开奖号码", "-k", "3", "--pool", "floors", "--out", rules});
        QCOMPARE(announced.exitCode, 0);
        QVERIFY(announced.out.contains("[code]Vantorel 公开抽奖规则 v1\n"));
        // A walk goes on at its last page, where it sees what changed there.
        forum.control("edit?floor=33&text=" + QUrl::toPercentEncoding("改过了"));
        QCOMPARE(runCli(walkArguments(db, forum)).exitCode, 0);

        const Outcome publishing = runCli({"draw", "--rule", rules + "/规则.txt", "--value", "583", "--db", db.path(),
                                           "--out", published});
        QCOMPARE(publishing.exitCode, 0);
        // The list, read back with Python's csv module: floors 0 to 35, floor 33 left out (changed after the end).
        const QStringList listed = csvRowsReadBack(published + "/名单.csv", true);
        QStringList expected{"编号|候选|楼层|回复日期|回复内容"};
        for (int floor = 0; floor <= 35; ++floor) {
            if (floor == 33)
                continue;
            const QStringList row = made(floor, floor).split(u'|');
            expected << QStringList{QString::number(expected.size()), row[0], QString::number(floor), row[3], row[2]}.join(u'|');
        }
        QCOMPARE(listed, expected);
        QFile announcement(published + "/公示.txt");
        QVERIFY(announcement.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(announcement.readAll());
        QCOMPARE(publishing.out, text);
        QVERIFY2(text.contains("不参与（截止后发布或改动）: 5\n- 33楼 赵六 2008-05-06 08:33:00 截止后改动：改过了\n"
                               "- 36楼 张三 2008-05-06 08:36:00 截止后发布："), qPrintable(text));
        QCOMPARE(text.count(QRegularExpression("^\\d\\. 第 \\d+ 条 ", QRegularExpression::MultilineOption)), 3);

        // The same three files, written by a script from the format's page alone, from the stored replies.
        const QString reference = db.folder() + "/参照";
        QVERIFY(QDir().mkpath(reference));
        QFile ruleJson(db.folder() + "/rule.json");
        QVERIFY(ruleJson.open(QIODevice::WriteOnly));
        ruleJson.write(QJsonDocument(QJsonObject{{"thread", threadKeyOfAddress(forum.threadAddress())},
                                                 {"pool", "floors"}, {"method", "shuffle"}, {"without_opening", false},
                                                 {"from", ""}, {"until", "2008-05-06 08:35:59"}, {"min_chars", 0},
                                                 {"winners", 3}, {"value_words", "2008-05-06 福彩3D 开奖号码"}})
                           .toJson());
        ruleJson.close();
        QProcess script;
        script.start("/usr/bin/python3", {QStringLiteral(PUBLIC_DRAW_REFERENCE), "write", db.path(), ruleJson.fileName(),
                                          "583", reference});
        QVERIFY(script.waitForFinished(60000));
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
        const auto bytesOf = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
        };
        QCOMPARE(bytesOf(reference + "/规则.txt"), bytesOf(rules + "/规则.txt"));
        QCOMPARE(bytesOf(reference + "/名单.csv"), bytesOf(published + "/名单.csv"));
        QCOMPARE(bytesOf(reference + "/公示.txt"), bytesOf(published + "/公示.txt"));
        // And a rule of each other kind: tickets by the rule by hand, users once from a start time, both with
        // 不计楼主 and 内容至少.
        for (const auto &[pool, method] : {std::pair{"tickets", "mod-zero-last"}, std::pair{"users", "mod"}}) {
            const QString folder = db.folder() + "/" + pool;
            QCOMPARE(runCli({"draw-rule", forum.threadAddress(), "--until", "2008-05-06 08:35:59", "--from",
                             "2008-05-06 08:03:00", "--value", "上证指数收盘", "-k", "4", "--pool", pool, "--method", method,
                             "--without-opening-post", "--min-chars", "3", "--out", folder})
                         .exitCode,
                     0);
            QCOMPARE(runCli({"draw", "--rule", folder + "/规则.txt", "--value", "3258.46", "--db", db.path(), "--out", folder})
                         .exitCode,
                     0);
            QVERIFY(ruleJson.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ruleJson.write(QJsonDocument(QJsonObject{{"thread", threadKeyOfAddress(forum.threadAddress())},
                                                     {"pool", pool}, {"method", method}, {"without_opening", true},
                                                     {"from", "2008-05-06 08:03:00"}, {"until", "2008-05-06 08:35:59"},
                                                     {"min_chars", 3}, {"winners", 4}, {"value_words", "上证指数收盘"}})
                               .toJson());
            ruleJson.close();
            script.start("/usr/bin/python3", {QStringLiteral(PUBLIC_DRAW_REFERENCE), "write", db.path(),
                                              ruleJson.fileName(), "3258.46", reference});
            QVERIFY(script.waitForFinished(60000));
            for (const char *name : {"/规则.txt", "/名单.csv", "/公示.txt"})
                QVERIFY2(bytesOf(reference + name) == bytesOf(folder + name), qPrintable(pool + QString::fromUtf8(name)));
        }

        const QStringList verifying{"verify", published + "/公示.txt", published + "/名单.csv"};
        const Outcome fromFiles = runCli(verifying);
        QCOMPARE(fromFiles.exitCode, 0);
        QCOMPARE(fromFiles.out, QStringLiteral("一致\n"));
        // Against stored replies it says which pages they were read from and when, and that it saw nothing since:
        // a reply on page 1 changed now, and a plain walk (which reads the last page again) does not see it.
        forum.control("edit?floor=5&text=" + QUrl::toPercentEncoding("第一页改了"));
        QCOMPARE(runCli(walkArguments(db, forum)).exitCode, 0);
        const Outcome fromStored = runCli(verifying + QStringList{"--db", db.path()});
        QCOMPARE(fromStored.exitCode, 0);
        const QStringList said = fromStored.out.split(u'\n');
        QCOMPARE(said.value(0), QStringLiteral("一致：公示、名单和数据库里存的回复相符"));
        QVERIFY2(said.value(1).startsWith("这些回复读于：第 1-"), qPrintable(fromStored.out));
        QVERIFY2(said.value(2).startsWith("此后论坛上的改动没有对照"), qPrintable(fromStored.out));
        // A gapped list (a line cut, not renumbered) is a difference, not a list that does not read.
        QFile listFile(published + "/名单.csv");
        QVERIFY(listFile.open(QIODevice::ReadOnly));
        QList<QByteArray> listLines = listFile.readAll().split('\n');
        listFile.close();
        listLines.removeAt(9);
        QFile gapped(published + "/少一行.csv");
        QVERIFY(gapped.open(QIODevice::WriteOnly));
        gapped.write(listLines.join('\n'));
        gapped.close();
        const Outcome gap = runCli({"verify", published + "/公示.txt", published + "/少一行.csv"});
        QCOMPARE(gap.exitCode, 10);
        QVERIFY2(gap.out.contains("名单第 10 行的编号是 10，应是 9"), qPrintable(gap.out));
        // Changed on the forum after the list was made: a fresh walk and verify name the line.
        forum.control("edit?floor=34&text=" + QUrl::toPercentEncoding("也改了"));
        QCOMPARE(runCli(walkArguments(db, forum)).exitCode, 0);
        const Outcome changed = runCli(verifying + QStringList{"--db", db.path()});
        QCOMPARE(changed.exitCode, 10);
        QVERIFY2(changed.out.startsWith("不一致\n第 34 条 34楼：截止后改动，不参与（现在是：也改了）\n（以上对照的是数据库里存的回复）\n"),
                 qPrintable(changed.out));
    }

    // --every on a clock the test moves (times read from standard input): each update adds exactly the new
    // replies, one with nothing new costs one request, the deadline's walk is the last.
    // A thread the forum renumbers after a deletion: the floor look-up answers the floor each reply was first read
    // with, and says what the forum shows now beside it.
    void theFloorLookUpShowsAFloorTheForumNumbersAnew()
    {
        TempDatabase db;
        DemoForumProcess forum({"--engine", "discuz", "--total-replies", "25", "--replies", "10"});
        const QString thread = forum.base() + "forum.php?mod=viewthread&tid=1";
        QCOMPARE(runCli({"walk", thread, "--db", db.path()}).exitCode, 0);
        forum.control("delete?floor=5");
        forum.control("renumber");
        forum.control("grow?n=1");
        QCOMPARE(runCli({"walk", thread, "--db", db.path()}).exitCode, 0);
        const Outcome floors = runCli({"floors", "21, 22, 26", "--db", db.path(), "--csv"});
        QCOMPARE(floors.exitCode, 0);
        const QStringList rows = discuzRows(26);
        const auto line = [&](int demoReply, const QString &floor) {
            const QStringList row = rows[demoReply].split(u'|');
            return QStringList{floor, row[1], row[2], row[3]}.join(u',');
        };
        // 21楼 was read before the deletion and not since; 22楼 and 26楼 (the reply after it) were read after it.
        QCOMPARE(floors.out.split("\r\n", Qt::SkipEmptyParts),
                 (QStringList{"楼层,用户名,回复内容,回复日期", line(20, "21楼"), line(21, "22楼（论坛现在显示为 21楼）"),
                              line(25, "26楼（论坛现在显示为 25楼）")}));
    }

    // A Discuz! X thread pasted as the browser shows it: every spelling walks the one thread, the summary names
    // the forum, and the export and the ranking read the forum's own floors.
    void aDiscuzThreadByAnyOfItsAddresses()
    {
        TempDatabase db;
        DemoForumProcess forum({"--engine", "discuz", "--total-replies", "23", "--replies", "10"});
        const Outcome first = runCli({"walk", forum.base() + "thread-1-2-1.html#pid1011", "--db", db.path()});
        QCOMPARE(first.exitCode, 0);
        QVERIFY2(first.err.contains("论坛：Discuz! X3.4，共 3 页，楼主是:张三"), qPrintable(first.err));
        QCOMPARE(summaryValue(first, "stored"), QStringLiteral("23"));
        QStringList expected = discuzRows(23);
        const QString pageThree = forum.base() + "forum.php?mod=viewthread&tid=1&extra=page%3D1&page=3";
        QCOMPARE(exportedRows(db, pageThree), expected);

        // Deleted on the forum, then growth: the new reply under its own floor, nothing twice.
        forum.control("delete?floor=4");
        forum.control("grow?n=1");
        const Outcome again = runCli({"walk", forum.base() + "forum.php?mod=redirect&goto=findpost&ptid=1&pid=1022",
                                      "--db", db.path()});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(summaryValue(again, "stored"), QStringLiteral("1"));
        expected << discuzRows(24).last();
        QCOMPARE(exportedRows(db, forum.base() + "thread-1-1-1.html"), expected);
        QCOMPARE(db.rows(), expected);
        const Outcome rank = runCli({"rank", "--without-opening-post", "--db", db.path()});
        QCOMPARE(rank.exitCode, 0);
        QStringList ranking;
        for (const QString &line : rank.out.split(u'\n', Qt::SkipEmptyParts))
            ranking << line.simplified();
        // Floor 4 deleted on the forum stays in the contest, as the table keeps it.
        QCOMPARE(ranking, (QStringList{"名次 用户名 回复数 首次楼层 最后楼层 首次回复 最后回复",
                                       "1 李四 4 2 20 2008-05-06 08:01:00 2008-05-06 08:19:00",
                                       "1 王五 4 3 21 2008-05-06 08:02:00 2008-05-06 08:20:00",
                                       "1 赵六 4 4 22 2008-05-06 08:03:00 2008-05-06 08:21:00",
                                       "1 小明 4 5 23 2008-05-06 08:04:00 2008-05-06 08:22:00",
                                       "1 alice 4 6 24 2008-05-06 08:05:00 2008-05-06 08:23:00",
                                       "6 张三 3 7 19 2008-05-06 08:06:00 2008-05-06 08:18:00",
                                       "全部 24 条回复：共 23 条回复，6 位用户参与"}));
    }

    // The response's headers reach the engine: its Content-Type charset over the page's own meta, its Date for a
    // time written relative to it (Beijing time: 04:34:56 GMT is 12:34:56 there, three hours back 09:34:56).
    // A Discuz! X page at an address that is none of its threads' is named as such.
    void aPagesHeadersSayItsCharsetAndWhenItWasAnswered()
    {
        const std::vector<DiscuzMarkup::Post> posts{
            {"11", "楼主", "张三", "发表于 <span title=\"2012-3-1 10:00:00\">3&nbsp;天前</span>", "比赛开始"},
            {"12", "沙发", "李四", "发表于 3&nbsp;小时前", "第一"},
        };
        const QByteArray page = DiscuzMarkup::threadPage(5, 1, 1, posts, "gbk").toUtf8();
        // Every address answers with the thread's page.
        RawHttpServer server([&](const QByteArray &, int) {
            return RawHttpServer::response(
                "HTTP/1.1 200 OK", {"Content-Type: text/html; charset=utf-8", "Date: Sun, 04 Mar 2012 04:34:56 GMT"}, page);
        });
        TempDatabase db;
        const QString thread = QString::fromLatin1(server.url("/forum.php?mod=viewthread&tid=5"));
        const Outcome walked = runCli({"walk", thread, "--db", db.path()});
        QCOMPARE(walked.exitCode, 0);
        QCOMPARE(db.rows(), (QStringList{"楼主|张三|比赛开始|2012-03-01 10:00:00", "2楼|李四|第一|2012-03-04 09:34:56"}));

        const Outcome elsewhere = runCli({"walk", QString::fromLatin1(server.url("/m/view.php?id=5")), "--db", db.path()});
        QCOMPARE(elsewhere.exitCode, 5);
        QVERIFY2(elsewhere.err.contains("不是帖子的存档页(地址不对，或需要先登录)；这是 Discuz! X3.4 的页面，可地址不是它的帖子地址"
                                        "（认得的写法：forum.php?mod=viewthread&page={page}&tid={tid}、thread-{tid}-{page}-{*}.html、"),
                 qPrintable(elsewhere.err));
    }

    // A Discuz! X forum that asks to sign in part-way: the walk stops at the page with the login kind, then signing
    // in through Discuz! X's own form (its formhash read first) lets the walk go on; a wrong password says why in
    // the forum's words.
    void aDiscuzForumSignsInThroughItsOwnForm()
    {
        TempDatabase db;
        DemoForumProcess forum({"--engine", "discuz", "--total-replies", "23", "--replies", "10", "--block-after", "2"});
        const QString thread = forum.base() + "thread-1-1-1.html";
        const Outcome blocked = runCli({"walk", thread, "--db", db.path()});
        QCOMPARE(blocked.exitCode, 3);
        QVERIFY2(blocked.err.contains("Discuz! X 要求登录才能看第 3 页：您需要先登录才能继续本操作"), qPrintable(blocked.err));
        QCOMPARE(db.rows().size(), 20);

        QFile secret(db.folder() + "/password");
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("wrong\n");
        secret.close();
        const QStringList login{"--forum", forum.base(), "--user", "demo", "--password-file", secret.fileName()};
        const Outcome refused = runCli(QStringList{"walk", thread, "--db", db.path()} + login);
        QCOMPARE(refused.exitCode, 3);
        QVERIFY2(refused.err.contains("demo登录失败：登录失败，用户名或密码不对"), qPrintable(refused.err));

        QVERIFY(secret.open(QIODevice::WriteOnly | QIODevice::Truncate));
        secret.write("demo\n");
        secret.close();
        const Outcome signedIn = runCli(QStringList{"walk", thread, "--db", db.path()} + login);
        QCOMPARE(signedIn.exitCode, 0);
        QVERIFY2(signedIn.err.contains("demo 登录成功!"), qPrintable(signedIn.err));
        QCOMPARE(db.rows(), discuzRows(23));
    }

    // A member with a security question on a Discuz! X forum: the question goes by the text of the forum's own list;
    // a wrong answer, or a question of the window's list the forum does not have, says why and stores nothing.
    void aDiscuzSecurityQuestionGoesByTheForumsOwnList_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("the forum's question") << "母亲的名字" << QByteArray("李梅") << 0 << "demo 登录成功!";
        QTest::newRow("a wrong answer") << "母亲的名字" << QByteArray("王芳") << 3 << "demo登录失败：登录失败，您还可以尝试 4 次";
        QTest::newRow("another of the forum's questions") << "爷爷的名字" << QByteArray("李梅") << 3
                                                          << "demo登录失败：登录失败，您还可以尝试 4 次";
        QTest::newRow("a question of the window's list")
            << "2" << QByteArray("李梅") << 3
            << "demo登录失败：论坛的安全提问里没有“我妈妈的出生地”，它的问题是：1 母亲的名字、2 爷爷的名字、3 父亲出生的城市、"
               "4 您其中一位老师的名字、5 您个人计算机的型号、6 您最喜欢的餐馆名称、7 驾驶执照最后四位数字";
    }
    void aDiscuzSecurityQuestionGoesByTheForumsOwnList()
    {
        QFETCH(QString, question);
        QFETCH(QByteArray, answer);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        TempDatabase db;
        DemoForumProcess forum({"--engine", "discuz", "--total-replies", "12", "--replies", "10", "--block-after", "0",
                                "--security-question", "1", "--security-answer", "李梅"});
        forum.control("block?kind=login");
        QFile password(db.folder() + "/password"), answerFile(db.folder() + "/answer");
        QVERIFY(password.open(QIODevice::WriteOnly) && password.write("demo\n") > 0);
        QVERIFY(answerFile.open(QIODevice::WriteOnly) && answerFile.write(answer + "\n") > 0);
        password.close();
        answerFile.close();
        const Outcome walked = runCli({"walk", forum.base() + "thread-1-1-1.html", "--db", db.path(), "--forum", forum.base(),
                                       "--user", "demo", "--password-file", password.fileName(), "--question", question,
                                       "--answer-file", answerFile.fileName()});
        QVERIFY2(walked.exitCode == exitCode && walked.err.contains(said), qPrintable(walked.err));
        QCOMPARE(db.rows(), exitCode == 0 ? discuzRows(12) : QStringList());
    }

    // The checkable draw over a Discuz! X thread, its rule announced under another spelling of the thread: the list
    // holds the forum's own floors (one deleted before the walk), and the files and the store verify.
    void aCheckableDrawOverADiscuzThread()
    {
        TempDatabase db;
        DemoForumProcess forum({"--engine", "discuz", "--total-replies", "40", "--replies", "10"});
        forum.control("delete?floor=4");
        QCOMPARE(runCli({"walk", forum.base() + "thread-1-2-1.html", "--db", db.path()}).exitCode, 0);
        const QString rules = db.folder() + "/规则", published = db.folder() + "/公示";
        QCOMPARE(runCli({"draw-rule", forum.base() + "forum.php?mod=viewthread&tid=1&page=3", "--until", "2008-05-06 08:35:59",
                         "--value", "2008-05-06 福彩3D 开奖号码", "-k", "3", "--pool", "floors", "--out", rules})
                     .exitCode,
                 0);
        const Outcome publishing = runCli({"draw", "--rule", rules + "/规则.txt", "--value", "583", "--db", db.path(),
                                           "--out", published});
        QCOMPARE(publishing.exitCode, 0);
        QStringList expected{"编号|候选|楼层|回复日期|回复内容"};
        const QStringList rows = discuzRows(36);
        for (int floor = 0; floor <= 35; ++floor) {
            if (floor == 4)
                continue;
            const QStringList row = rows[floor].split(u'|');
            expected << QStringList{QString::number(expected.size()), row[0], QString::number(floor == 0 ? 0 : floor + 1), row[3], row[2]}.join(u'|');
        }
        QCOMPARE(csvRowsReadBack(published + "/名单.csv", true), expected);
        const QStringList verifying{"verify", published + "/公示.txt", published + "/名单.csv"};
        QCOMPARE(runCli(verifying).out, QStringLiteral("一致\n"));
        const Outcome fromStored = runCli(verifying + QStringList{"--db", db.path()});
        QCOMPARE(fromStored.exitCode, 0);
        QCOMPARE(fromStored.out.split(u'\n').value(0), QStringLiteral("一致：公示、名单和数据库里存的回复相符"));
    }

    // Reading one page to see what the engine finds there, before anything is stored: every reply, and every field
    // that found nothing named with its expressions.
    void aProbeShowsWhatTheEngineFindsOnOnePage()
    {
        TempDatabase db;
        DemoForumProcess forum({"--engine", "discuz", "--total-replies", "23", "--replies", "10"});
        const Outcome probed = runCli({"probe", forum.base() + "thread-1-3-1.html"});
        QCOMPARE(probed.exitCode, 0);
        QStringList expected{QStringLiteral("论坛引擎 discuz-x（Discuz! X）读 %1forum.php?mod=viewthread&tid=1&page=3：第 3 页，共 3 页，找到 3 条回复")
                                 .arg(forum.base()),
                             "楼层\t作者\t时间\t帖子号\t内容"};
        for (int floor = 20; floor < 23; ++floor)
            expected << QStringList{countedFromOne(floor), demoUsers.at(floor % 6), demoTime(floor), QString::number(1000 + floor),
                                    QStringLiteral("第%1楼的回复：今天天气很好，我们一起去公园散步吧，顺便聊聊这个帖子。").arg(floor).left(40)}
                            .join(u'\t');
        QCOMPARE(probed.out.split(u'\n', Qt::SkipEmptyParts), expected);

        // A reply without its time's words and one without the author's link: the fields that found nothing.
        std::vector<DiscuzMarkup::Post> posts{
            {"11", "楼主", "张三", "发表于 很久以前", "比赛开始"},
            {"12", "沙发", "", "发表于 2012-3-4 12:00:00", "第一"},
        };
        const QByteArray page = Gbk::encode(DiscuzMarkup::threadPage(5, 1, 1, posts, "gbk"));
        RawHttpServer server([&](const QByteArray &, int) { return RawHttpServer::response("HTTP/1.1 200 OK", {}, page); });
        const Outcome faulty = runCli({"probe", QString::fromLatin1(server.url("/forum.php?mod=viewthread&tid=5"))});
        QCOMPARE(faulty.exitCode, 4);
        const QStringList said = faulty.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(said.mid(2, 2), (QStringList{"楼主\t张三\t(没有)\t11\t比赛开始", "2楼\t(没有)\t2012-03-04 12:00:00\t12\t第一"}));
        QVERIFY2(said.contains(QStringLiteral("第 1 条回复的时间：“发表于 很久以前”不合 yyyy-M-d HH:mm:ss、yyyy-M-d HH:mm")),
                 qPrintable(faulty.out));
        QVERIFY2(said.contains(QStringLiteral("第 2 条回复的作者：tr/td[@class='pls']//div[@class='authi']/a[contains(@href,'uid=')] | "
                                              ".//td[@class='pls']//div[@class='authi']/a[contains(@href,'uid=')] | "
                                              ".//td[@class='plc']//div[@class='authi']/a[contains(@href,'uid=') and normalize-space()!=''] "
                                              "什么也没找到")),
                 qPrintable(faulty.out));
        // An archive address is read by its markers, with no engine to probe.
        QCOMPARE(runCli({"probe", forum.base() + "read/1.html"}).exitCode, 2);
        QCOMPARE(db.rows(), QStringList());
    }

    // A forum engine the user writes in a file of their own: walked with it, probed with it; a fault in it names the
    // file and the line, and nothing is stored.
    void aProfileFileReadsAThread()
    {
        TempDatabase db;
        DemoForumProcess forum({"--engine", "discuz", "--total-replies", "23", "--replies", "10"});
        const QByteArray profile = "name = \"我的论坛\"\n"
                                   "[address]\n"
                                   "forms = [ { path = \"forum.php\", query = { mod = \"viewthread\", tid = \"{tid}\", page = \"{page}\" } } ]\n"
                                   "page = \"{base}forum.php?mod=viewthread&tid={tid}&page={page}\"\n"
                                   "[page]\n"
                                   "replies = \"//table[starts-with(@id,'pid')]\"\n"
                                   "author = \".//div[@class='authi']/a\"\n"
                                   "time = \".//em[starts-with(@id,'authorposton')]\"\n"
                                   "time_formats = \"yyyy-M-d HH:mm:ss\"\n"
                                   "floor = \".//a[starts-with(@id,'postnum')]\"\n"
                                   "floor_names = { \"楼主\" = 1, \"沙发\" = 2, \"板凳\" = 3, \"地板\" = 4 }\n"
                                   "text = \".//td[starts-with(@id,'postmessage_')]\"\n"
                                   "page_total = \"(//div[@class='pg'])[1]/label/span\"\n";
        const QString mine = db.folder() + "/mine.toml";
        QFile file(mine);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(profile);
        file.close();
        const QString thread = forum.base() + "forum.php?mod=viewthread&tid=1&page=2";
        const Outcome probed = runCli({"probe", thread, "--profile", mine});
        QCOMPARE(probed.exitCode, 0);
        QVERIFY2(probed.out.startsWith("论坛引擎 mine（我的论坛）读 "), qPrintable(probed.out));
        const Outcome walked = runCli({"walk", thread, "--profile", mine, "--db", db.path()});
        QCOMPARE(walked.exitCode, 0);
        QVERIFY2(walked.err.contains("论坛：Discuz! X3.4，共 3 页，楼主是:张三"), qPrintable(walked.err));
        QCOMPARE(db.rows(), discuzRows(23));

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(profile + "colour = \"red\"\n");
        file.close();
        TempDatabase other;
        const Outcome faulty = runCli({"walk", thread, "--profile", mine, "--db", other.path()});
        QCOMPARE(faulty.exitCode, 2);
        QVERIFY2(faulty.err.contains("论坛配置 mine.toml 第 14 行：unknown key page.colour"), qPrintable(faulty.err));
        QCOMPARE(other.rows(), QStringList());
    }

    // A forum no built-in engine reads (its own class names, day/month/year times, a "2 / 3" pager): a profile
    // written from docs/site-profiles.md, put in the user's profile folder, probes a page, walks the thread and keeps
    // it through growth, edits and a deletion, every table whole.
    void aProfileFromTheGuideReadsAForumNoEngineKnows()
    {
        TempDatabase db;
        DemoForumProcess forum({"--engine", "custom", "--total-replies", "25", "--replies", "10"});
        const QString base = forum.base();
        // No engine reads it yet: taken for an archive page, it is not one.
        const Outcome unknown = runCli({"walk", base + "topic/1?pg=2", "--db", db.path()});
        QVERIFY2(unknown.exitCode == 5 && unknown.err.contains("不是帖子的存档页"), qPrintable(unknown.err));
        const QByteArray profile = customForumProfile(base);
        QFile file(m_profiles.filePath("xiaozhan.toml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(profile);
        file.close();
        const auto removeProfile = qScopeGuard([&] { file.remove(); });

        // A file of the folder that does not read is said and left out; the others serve.
        QFile broken(m_profiles.filePath("broken.toml"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("name = 3\n") > 0);
        broken.close();
        const auto removeBroken = qScopeGuard([&] { broken.remove(); });
        const Outcome probed = runCli({"probe", base + "topic/1?pg=2#e1012"});
        QCOMPARE(probed.exitCode, 0);
        QVERIFY2(probed.err.contains("论坛配置 broken.toml 第 1 行：name is not a text in quotes（没有用它）"), qPrintable(probed.err));
        QStringList expected{QStringLiteral("论坛引擎 xiaozhan（小站）读 %1topic/1?pg=2：第 2 页，共 3 页，找到 10 条回复").arg(base),
                             "楼层\t作者\t时间\t帖子号\t内容"};
        for (int floor = 10; floor < 20; ++floor)
            expected << QStringList{countedFromOne(floor), demoUsers.at(floor % 6), demoTime(floor), QStringLiteral("e%1").arg(1000 + floor),
                                    QStringLiteral("第%1楼的回复：今天天气很好，我们一起去公园散步吧，顺便聊聊这个帖子。").arg(floor).left(40)}
                            .join(u'\t');
        QCOMPARE(probed.out.split(u'\n', Qt::SkipEmptyParts), expected);

        const QString thread = base + "topic/1?pg=2";
        const Outcome walked = runCli({"walk", thread, "--db", db.path()});
        QVERIFY2(walked.exitCode == 0 && walked.err.contains("论坛：小站，共 3 页，楼主是:张三"), qPrintable(walked.err));
        QStringList rows = discuzRows(25);
        QCOMPARE(db.rows(), rows);

        // Growth, an edit on page 1 and one on the page the walk goes on at, then a deletion on page 1: the table
        // keeps every reply once with its first text, the forum's floors.
        forum.control("edit?floor=3&text=" + QUrl::toPercentEncoding("改过的第3楼"));
        forum.control("edit?floor=22&text=" + QUrl::toPercentEncoding("改过的第22楼"));
        forum.control("grow?n=3");
        QCOMPARE(runCli({"walk", base + "topic/1", "--db", db.path()}).exitCode, 0);
        rows = discuzRows(28);
        QCOMPARE(db.rows(), rows);
        forum.control("delete?floor=5");
        forum.control("grow?n=4");
        QCOMPARE(runCli({"walk", base + "topic/1?pg=3", "--db", db.path()}).exitCode, 0);
        QCOMPARE(db.rows(), discuzRows(32));
    }

    // Faults of a profile: reading it names the file, the line and the fault; reading a page with it names the page.
    // Either way nothing is stored.
    void aFaultyProfileSaysWhereAndStoresNothing_data()
    {
        QTest::addColumn<QByteArray>("replaced");
        QTest::addColumn<QByteArray>("by");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown key") << QByteArray("edited = ") << QByteArray("revised = ") << 2
                                     << "论坛配置 xiaozhan.toml 第 17 行：unknown key page.revised";
        QTest::newRow("XPath that does not compile") << QByteArray("header/span[@class='who']") << QByteArray("header/span[@class='who'") << 2
                                                     << "论坛配置 xiaozhan.toml 第 11 行：page.author: the XPath header/span[@class='who' does not compile";
        QTest::newRow("time format that reads no time") << QByteArray("dd/MM/yyyy HH:mm") << QByteArray("日/月/年") << 2
                                                        << "论坛配置 xiaozhan.toml 第 13 行：the time format 日/月/年 reads no time";
        QTest::newRow("a pattern that matches no address") << QByteArray("path = \"{tid}\"") << QByteArray("path = \"topic/{tid}\"") << 2
                                                           << "论坛配置 xiaozhan.toml 第 6 行：the address form's path topic/{tid} has a '/'";
        QTest::newRow("no replies found on a page") << QByteArray("article[@class='entry']") << QByteArray("article[@class='post']") << 4
                                                    << "论坛配置 xiaozhan 在第 1 页没有找到回复";
        QTest::newRow("a reply without a time") << QByteArray("span[@class='stamp']") << QByteArray("span[@class='when']") << 4
                                                << "论坛配置 xiaozhan 在第 1 页第 1 条回复上没有找到时间";
    }
    void aFaultyProfileSaysWhereAndStoresNothing()
    {
        QFETCH(QByteArray, replaced);
        QFETCH(QByteArray, by);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        TempDatabase db;
        DemoForumProcess forum({"--engine", "custom", "--total-replies", "25", "--replies", "10"});
        QFile file(db.folder() + "/xiaozhan.toml");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray profile = customForumProfile(forum.base());
        QVERIFY(profile.contains(replaced));
        file.write(profile.replace(replaced, by));
        file.close();
        const Outcome walked = runCli({"walk", forum.base() + "topic/1", "--profile", file.fileName(), "--db", db.path()});
        QVERIFY2(walked.exitCode == exitCode && walked.err.contains(said), qPrintable(walked.err));
        QCOMPARE(db.rows(), QStringList());
    }

    // The browser's session handed over as a Cookie header or a cookies.txt file, on a forum that shows its topics
    // to members alone: only the forum's own cookies reach it (its log of Cookie headers), the walk is a member's
    // where the session is valid and stops with the login kind where it is not; the cookies' values are in no
    // output and not in the database.
    void theBrowsersSessionSignsTheWalkIn_data()
    {
        QTest::addColumn<QString>("given"); // {session}: a session the forum knows; {later}: a time to come
        QTest::addColumn<bool>("forumEndsSessions");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QStringList>("sent"); // the cookies the forum saw, name=value
        const QString ended = browserSessionEndedText();
        QTest::newRow("a header") << "Cookie: session={session}; theme=dark" << false << 0 << "用浏览器的登录：2 个 cookie 发给这个论坛"
                                  << QStringList{"session={session}", "theme=dark"};
        QTest::newRow("a header without its name") << "session={session}" << false << 0 << "1 个 cookie" << QStringList{"session={session}"};
        QTest::newRow("a cookies.txt with several hosts")
            << "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t{later}\tsession\t{session}\n"
               "#HttpOnly_127.0.0.1\tFALSE\t/topic\tFALSE\t0\tseen\t1\n"
               ".example.com\tTRUE\t/\tFALSE\t{later}\tother\tsecret\nbbs.example.org\tFALSE\t/\tFALSE\t0\tx\t2\n"
            << false << 0 << "2 个 cookie 发给这个论坛" << QStringList{"seen=1", "session={session}"};
        QTest::newRow("expired cookies") << "127.0.0.1\tFALSE\t/\tFALSE\t1000000000\tsession\t{session}\n"
                                         << false << 3 << "小站 要求登录才能看第 1 页：请先登录后查看。" + ended << QStringList{};
        QTest::newRow("a malformed line") << "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\t{session}\n\n127.0.0.1 FALSE / FALSE 0 a b\n"
                                          << false << 2 << "cookies.txt 第 3 行读不了" << QStringList{};
        QTest::newRow("a header that does not read") << "Cookie: session={session}; theme" << false << 2
                                                     << "Cookie 里的“theme”不是 名字=值" << QStringList{};
        QTest::newRow("cookies for another host") << ".example.com\tTRUE\t/\tFALSE\t0\tsession\t{session}\n"
                                                  << false << 3 << ended << QStringList{};
        QTest::newRow("a session the forum ended") << "Cookie: session={session}" << true << 3 << ended
                                                   << QStringList{"session={session}"};
    }
    void theBrowsersSessionSignsTheWalkIn()
    {
        QFETCH(QString, given);
        QFETCH(bool, forumEndsSessions);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(QStringList, sent);
        TempDatabase db;
        DemoForumProcess forum({"--engine", "custom", "--total-replies", "12", "--replies", "10", "--members-only"});
        QFile profile(db.folder() + "/xiaozhan.toml");
        QVERIFY(profile.open(QIODevice::WriteOnly) && profile.write(customForumProfile(forum.base())) > 0);
        profile.close();
        HttpClient http;
        const QString session = QString::fromLatin1(http.get((forum.base() + "admin/session").toUtf8()).trimmed());
        if (forumEndsSessions)
            forum.control("expire");
        QFile cookies(db.folder() + "/cookies.txt");
        QVERIFY(cookies.open(QIODevice::WriteOnly));
        cookies.write(QString(given).replace("{session}", session)
                          .replace("{later}", QString::number(QDateTime::currentSecsSinceEpoch() + 86400)).toUtf8());
        cookies.close();
        const Outcome walked = runCli({"walk", forum.base() + "topic/1", "--profile", profile.fileName(), "--cookies",
                                       cookies.fileName(), "--db", db.path()});
        QVERIFY2(walked.exitCode == exitCode && walked.err.contains(said), qPrintable(walked.err));
        QCOMPARE(db.rows(), exitCode == 0 ? discuzRows(12) : QStringList());
        QStringList seen;
        for (const QByteArray &header : http.get((forum.base() + "cookies").toUtf8()).split('\n')) {
            for (const QByteArray &cookie : header.split(';')) {
                if (!cookie.trimmed().isEmpty() && !seen.contains(QString::fromUtf8(cookie.trimmed())))
                    seen << QString::fromUtf8(cookie.trimmed());
            }
        }
        seen.sort();
        QCOMPARE(seen, sent.replaceInStrings("{session}", session));
        // The secrets stay secret: not in what the program says, not in the file it writes.
        QVERIFY(!walked.out.contains(session) && !walked.err.contains(session));
        QFile stored(db.path());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains(session.toLatin1()));
    }

    void aDiscuzPageThatIsNotTheThreadsSaysWhy_data()
    {
        QTest::addColumn<QStringList>("forumArguments");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rowsKept");
        QTest::newRow("unknown engine") << QStringList{} << "thread-1-1-1.html" << QStringList{"--engine", "nope"} << 2
                                        << "没有叫 nope 的论坛引擎（有：archive、discuz-archiver、discuz-x、phpwind）" << 0;
        QTest::newRow("not the engine's address") << QStringList{} << "read/1.html" << QStringList{"--engine", "discuz-x"}
                                                  << 2 << "不是 Discuz! X 的帖子地址" << 0;
        QTest::newRow("thread gone") << QStringList{} << "thread-2-1-1.html" << QStringList{} << 5
                                     << "帖子不在了：抱歉，指定的主题不存在或已被删除或正在被审核" << 0;
        QTest::newRow("login on page 2") << QStringList{"--block-after", "1"} << "thread-1-1-1.html" << QStringList{} << 3
                                         << "Discuz! X 要求登录才能看第 2 页：您需要先登录才能继续本操作" << 10;
        QTest::newRow("captcha on page 2") << QStringList{"--block-after", "1", "--block-kind", "captcha"}
                                           << "thread-1-1-1.html" << QStringList{} << 5
                                           << "Discuz! X 在第 2 页要求输入验证码：请输入验证码后继续浏览" << 10;
    }
    void aDiscuzPageThatIsNotTheThreadsSaysWhy()
    {
        QFETCH(QStringList, forumArguments);
        QFETCH(QString, address);
        QFETCH(QStringList, more);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(int, rowsKept);
        TempDatabase db;
        DemoForumProcess forum(QStringList{"--engine", "discuz", "--total-replies", "23", "--replies", "10"} + forumArguments);
        const Outcome outcome = runCli(QStringList{"walk", forum.base() + address, "--db", db.path()} + more);
        QCOMPARE(outcome.exitCode, exitCode);
        QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
        QCOMPARE(db.rows().size(), rowsKept);
    }

    void everyMinuteUpToTheDeadline()
    {
        TempDatabase db;
        DemoForumProcess forum({"--total-replies", "30"});
        CliProcess updating(walkArguments(db, forum, {"--every", "1m", "--until", "2026-12-24T20:02:30"}),
                            {"VANTOREL_TEST_CLOCK=stdin"});
        updating.write("2026-12-24 20:00:00\n");
        QVERIFY(updating.waitForError("自动更新 20:00：新增 30 条"));
        QCOMPARE(db.rows(), madeRange(0, 29));
        forum.control("grow?n=3");
        updating.write("2026-12-24 20:00:40\n2026-12-24 20:01:05\n");
        QVERIFY(updating.waitForError("自动更新 20:01：新增 3 条"));
        const int before = forum.pagesServed();
        updating.write("2026-12-24 20:02:10\n");
        QVERIFY(updating.waitForError("自动更新 20:02：新增 0 条"));
        QCOMPARE(forum.pagesServed() - before, 1);
        forum.control("grow?n=2");
        updating.write("2026-12-24 20:05:00\n");
        const Outcome done = updating.finish();
        QCOMPARE(done.exitCode, 0);
        QCOMPARE(db.rows(), madeRange(0, 34));
        QStringList updates;
        for (const QString &line : done.err.split(u'\n')) {
            if (line.startsWith("自动更新"))
                updates << line;
        }
        QCOMPARE(updates, QStringList({"自动更新 20:00：新增 30 条", "自动更新 20:01：新增 3 条", "自动更新 20:02：新增 0 条",
                                       "自动更新 20:05：新增 2 条"}));
        QCOMPARE(summaryValue(done, "stored"), QStringLiteral("35"));
    }

    // draw --help names both draws' options; a rule that admits nobody is refused and writes nothing.
    void theDrawsHelpAndARuleThatAdmitsNobody()
    {
        const Outcome help = runCli({"draw", "--help"});
        QCOMPARE(help.exitCode, 0);
        for (const char *option : {"--seed", "-k", "--floors", "--rule", "--value", "--out", "--no-deadline", "--thread"})
            QVERIFY2(help.out.contains(QString::fromUtf8(option)), option);

        TempDatabase db;
        DemoForumProcess forum({"--total-replies", "12"});
        QCOMPARE(runCli(walkArguments(db, forum)).exitCode, 0);
        const QString folder = db.folder() + "/规则";
        const Outcome backwards = runCli({"draw-rule", forum.threadAddress(), "--from", "2008-05-07 00:00", "--until",
                                          "2008-05-06 20:00", "--value", "3D", "--out", folder});
        QCOMPARE(backwards.exitCode, 2);
        QCOMPARE(backwards.err, QStringLiteral("vantorel-cli: 开始时间要早于截止时间\n"));
        QVERIFY(!QFile::exists(folder + "/规则.txt"));
        QCOMPARE(runCli({"draw-rule", forum.threadAddress(), "--until", "2008-05-05 20:00", "--value", "3D", "--out", folder})
                     .exitCode,
                 0);
        const QString published = db.folder() + "/公示";
        const Outcome nobody = runCli({"draw", "--rule", folder + "/规则.txt", "--value", "583", "--db", db.path(), "--out",
                                       published});
        QCOMPARE(nobody.exitCode, 2);
        QVERIFY2(nobody.err.contains("下没有候选，没有抽奖，也没有写出公示：12 条回复中 12 条在截止后发布或改动"),
                 qPrintable(nobody.err));
        QCOMPARE(QDir(published).entryList(QDir::Files), QStringList());
    }

    // Without --until the thread's stored deadline ends the updates after its walk, as it ends the window's.
    void everyStopsAfterTheStoredDeadlinesWalk()
    {
        TempDatabase db;
        DemoForumProcess forum({"--total-replies", "30"});
        {
            ADOConnection connection(QStringLiteral("Deadline"));
            connection.setDatabaseFile(db.path());
            WalkStore(connection).setDeadline(threadKeyOfAddress(forum.threadAddress()), "2026-12-24 20:01:30");
        }
        CliProcess updating(walkArguments(db, forum, {"--every", "1m"}), {"VANTOREL_TEST_CLOCK=stdin"});
        updating.write("2026-12-24 20:00:00\n");
        QVERIFY(updating.waitForError("自动更新 20:00：新增 30 条"));
        forum.control("grow?n=2");
        updating.write("2026-12-24 20:03:00\n");
        const Outcome done = updating.finish();
        QCOMPARE(done.exitCode, 0);
        QVERIFY2(done.err.startsWith("截止时间 2026-12-24 20:01:30：到时最后统计一次\n"), qPrintable(done.err));
        QStringList updates;
        for (const QString &line : done.err.split(u'\n')) {
            if (line.startsWith("自动更新"))
                updates << line;
        }
        QCOMPARE(updates, QStringList({"自动更新 20:00：新增 30 条", "自动更新 20:03：新增 2 条"}));
        QCOMPARE(db.rows(), madeRange(0, 31));
    }

    void updatesEndOnASoftBlockAndGoOnAfterANetworkFailure()
    {
        TempDatabase blockedDb, downDb;
        DemoForumProcess blocked({"--total-replies", "12"}), down({"--total-replies", "12"});
        CliProcess onBlocked(walkArguments(blockedDb, blocked, {"--every", "5m"}), {"VANTOREL_TEST_CLOCK=stdin"});
        CliProcess onDown(walkArguments(downDb, down, {"--every", "5m"}), {"VANTOREL_TEST_CLOCK=stdin"});
        for (CliProcess *process : {&onBlocked, &onDown}) {
            process->write("2026-12-24 10:00:00\n");
            QVERIFY(process->waitForError("自动更新 10:00：新增 12 条"));
        }
        blocked.control("block?kind=captcha");
        down.stop();
        for (CliProcess *process : {&onBlocked, &onDown})
            process->write("2026-12-24 10:05:00\n");
        QVERIFY(onDown.waitForError("自动更新 10:05 失败（第 1 次）："));
        onDown.write("2026-12-24 10:10:00\n");
        QVERIFY(onDown.waitForError("自动更新 10:10 失败（第 2 次）："));
        onDown.feed({});
        const Outcome downOutcome = onDown.finish();
        QCOMPARE(downOutcome.exitCode, 6); // the clock stopped (the input ended)
        QCOMPARE(downDb.rows(), madeRange(0, 11));

        // A soft block ends the updates at once, with its status and one message.
        const Outcome blockedOutcome = onBlocked.finish();
        QCOMPARE(blockedOutcome.exitCode, 5);
        QCOMPARE(blockedOutcome.err.count("vantorel-cli: "), 1);
        QVERIFY(blockedOutcome.err.contains("vantorel-cli: 不是帖子的存档页"));
        QCOMPARE(blockedDb.rows(), madeRange(0, 11));
    }

    void ctrlCStopsAfterTheReplyThenTheWalkGoesOn()
    {
        TempDatabase db;
        DemoForumProcess forum({"--pages", "30", "--delay-ms", "20"});
        CliProcess walking(walkArguments(db, forum));
        QVERIFY(walking.waitForError("正在统计第4页"));
        walking.signal(SIGINT);
        const Outcome stopped = walking.finish();
        QCOMPARE(stopped.exitCode, 6);
        QCOMPARE(summaryValue(stopped, "status"), QStringLiteral("stopped"));
        QVERIFY(stopped.err.contains("统计已停止(第"));
        const int kept = db.rows().size();
        QVERIFY(kept >= 30 && kept < 300);
        QCOMPARE(db.rows(), madeRange(0, kept - 1));

        const Outcome resumed = runCli(walkArguments(db, forum));
        QCOMPARE(resumed.exitCode, 0);
        QCOMPARE(db.rows(), madeRange(0, 299));
    }

    void onATerminalOneProgressLineIsRewritten()
    {
        if (QStandardPaths::findExecutable("script").isEmpty())
            QSKIP("script(1) is not installed");
        TempDatabase db;
        DemoForumProcess forum;
        // script(1) gives the program a terminal.
        QProcess terminal;
        terminal.start("script", {"-qec", QStringList{VANTOREL_CLI_PROGRAM, "walk", forum.threadAddress(), "--db", db.path()}.join(u' '), "/dev/null"});
        QVERIFY(terminal.waitForFinished(60000));
        QCOMPARE(terminal.exitCode(), 0);
        const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
        QVERIFY2(shown.contains("\r\x1b[K第 3 / 3 页  已存 30 条  用时 0:00"), qPrintable(shown));
        QVERIFY(!shown.contains("正在统计第")); // the progress line says it instead
        QCOMPARE(db.rows(), madeRange(0, 29));
    }

    void exitStatusesSayWhatWentWrong_data()
    {
        QTest::addColumn<QStringList>("forumArguments");
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rowsKept");
        QTest::newRow("usage: no address") << QStringList{} << QStringList{"(no address)"} << 2 << "需要 1 个参数" << 0;
        QTest::newRow("usage: unknown pace") << QStringList{} << QStringList{"--pace", "2"} << 2 << "--pace" << 0;
        QTest::newRow("login failed") << QStringList{} << QStringList{"--user", "demo", "--password-file", "(wrong)"} << 3
                                      << "demo 登录失败" << 0;
        QTest::newRow("server error") << QStringList{"--fail-page", "2", "--fail-count", "9"} << QStringList{} << 4
                                      << "500" << 10;
        QTest::newRow("soft-blocked page")
            << QStringList{"--block-after", "2"} << QStringList{} << 5
            << "第3页不是帖子的存档页：可能已退出登录、需要验证，或帖子已被删除" << 20;
        QTest::newRow("no database") << QStringList{} << QStringList{"--db", "/nonexistent/data.mdb"} << 7
                                     << "找不到回复数据库 /nonexistent/data.mdb" << 0;
    }
    void exitStatusesSayWhatWentWrong()
    {
        QFETCH(QStringList, forumArguments);
        QFETCH(QStringList, more);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(int, rowsKept);
        TempDatabase db;
        DemoForumProcess forum(forumArguments);
        QStringList arguments = walkArguments(db, forum);
        if (more.value(0) == "(no address)") {
            arguments.removeAt(1);
        } else if (more.contains("(wrong)")) {
            QFile secret(db.folder() + "/password");
            QVERIFY(secret.open(QIODevice::WriteOnly));
            secret.write("not-demo\n");
            secret.close();
            more.replace(more.indexOf("(wrong)"), secret.fileName());
            arguments += QStringList{"--forum", forum.base()} + more;
        } else {
            arguments += more;
        }
        const Outcome outcome = runCli(arguments);
        QCOMPARE(outcome.exitCode, exitCode);
        QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
        QCOMPARE(db.rows(), madeRange(0, rowsKept - 1));
    }

    // A forum engine's thread is one thread however it is spelt: a walk of it from another page's address, or a
    // findpost link, is refused while one walks it.
    void anEngineThreadIsWalkedByOneProcessAtATimeWhateverItsSpelling()
    {
        TempDatabase db;
        DemoForumProcess forum({"--engine", "discuz", "--total-replies", "400", "--replies", "10", "--delay-ms", "50"});
        CliProcess first({"walk", forum.base() + "thread-1-1-1.html", "--db", db.path()});
        QVERIFY(first.waitForError("正在统计第3页"));
        for (const QString &spelling : {QStringLiteral("forum.php?mod=viewthread&tid=1&page=7"),
                                        QStringLiteral("forum.php?mod=redirect&goto=findpost&ptid=1&pid=1020")}) {
            const Outcome refused = runCli({"walk", forum.base() + spelling, "--db", db.path()});
            QCOMPARE(refused.exitCode, 8);
            QVERIFY2(refused.err.contains(QStringLiteral("正由另一个程序统计(vantorel-cli，进程 %1").arg(first.pid())),
                     qPrintable(refused.err));
        }
    }

    void thePasswordNeverGoesOnTheCommandLine()
    {
        TempDatabase db;
        DemoForumProcess forum;
        const QStringList login{"--forum", forum.base(), "--user", "demo"};
        // Refused before anything happens.
        const Outcome refused = runCli(walkArguments(db, forum, login + QStringList{"--password", "demo"}));
        QCOMPARE(refused.exitCode, 2);
        QVERIFY(refused.err.contains("--password-file"));
        QCOMPARE(forum.pagesServed(), 0);
        // From standard input.
        const Outcome signedIn = runCli(walkArguments(db, forum, login + QStringList{"--password-file", "-"}), "demo\n");
        QCOMPARE(signedIn.exitCode, 0);
        QVERIFY(signedIn.err.contains("demo 登录成功!"));
        QCOMPARE(db.rows(), madeRange(0, 29));
    }

    void aThreadIsWalkedByOneProcessAtATime()
    {
        TempDatabase db;
        DemoForumProcess forum({"--pages", "40", "--delay-ms", "50"});
        CliProcess first(walkArguments(db, forum));
        QVERIFY(first.waitForError("正在统计第3页"));

        const Outcome refused = runCli(walkArguments(db, forum));
        QCOMPARE(refused.exitCode, 8);
        QVERIFY2(refused.err.contains(QStringLiteral("正由另一个程序统计(vantorel-cli，进程 %1").arg(first.pid())),
                 qPrintable(refused.err));
        // The address spelt another way is the same thread.
        QCOMPARE(runCli({"walk", forum.threadAddress().replace("http://", "HTTP://"), "--db", db.path()}).exitCode, 8);
        // Reading goes on, and so do other threads.
        QCOMPARE(runCli({"rank", "--db", db.path()}).exitCode, 0);
        const Outcome other = runCli({"walk", forum.base() + "read/2.html", "--db", db.path()});
        QCOMPARE(other.exitCode, 0);
        QCOMPARE(summaryValue(other, "stored"), QStringLiteral("10"));

        // A walker killed outright holds nothing: the next walk goes on, nothing lost or twice.
        first.signal(SIGKILL);
        first.finish();
        const Outcome resumed = runCli(walkArguments(db, forum));
        QCOMPARE(resumed.exitCode, 0);
        QCOMPARE(exportedRows(db, forum.threadAddress()), madeRange(0, 399));
        QCOMPARE(exportedRows(db, forum.base() + "read/2.html"), madeRange(0, 9));
        QCOMPARE(db.rows().size(), 410);
    }

    // Eight walkers of one thread started together on a new database, a hundred times: one walks, every other is
    // refused as the lock says (never a database error), and the table is one walk's.
    void eightWalkersStartedTogetherOneWalks()
    {
        DemoForumProcess forum({"--total-replies", "100", "--delay-ms", "40"});
        for (int round = 1; round <= 100; ++round) {
            TempDatabase db;
            std::vector<std::unique_ptr<CliProcess>> walkers;
            for (int i = 0; i < 8; ++i)
                walkers.push_back(std::make_unique<CliProcess>(walkArguments(db, forum, {"-q"})));
            QStringList statuses;
            for (const auto &walker : walkers) {
                const Outcome outcome = walker->finish();
                statuses << QString::number(outcome.exitCode);
                if (outcome.exitCode == 8)
                    QVERIFY2(outcome.err.contains("正由另一个程序统计"), qPrintable(outcome.err));
                else
                    QVERIFY2(outcome.exitCode == 0, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(outcome.err)));
            }
            statuses.sort();
            QCOMPARE(statuses, QStringList({"0", "8", "8", "8", "8", "8", "8", "8"}));
            QCOMPARE(db.rows(), madeRange(0, 99));
        }
    }

    // 重新统计 reads the forum before it deletes anything: a forum that does not answer with the thread leaves
    // the record as it was, and the exit status says what failed.
    void startingAgainKeepsTheRecordUntilTheForumAnswers_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("forum down") << "(stop)" << 4 << "Connection refused.";
        QTest::newRow("login page") << "block?kind=login" << 5 << "不是帖子的存档页(地址不对，或需要先登录)";
        QTest::newRow("captcha page") << "block?kind=captcha" << 5 << "不是帖子的存档页(地址不对，或需要先登录)";
        QTest::newRow("start page 404") << "gone" << 4 << "404 Not Found";
    }
    void startingAgainKeepsTheRecordUntilTheForumAnswers()
    {
        QFETCH(QString, condition);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        TempDatabase db;
        DemoForumProcess forum({"--total-replies", "18", "--replies", "5"});
        QCOMPARE(runCli(walkArguments(db, forum)).exitCode, 0);
        QCOMPARE(db.rows(), madeRange(0, 17));
        const QStringList arguments = walkArguments(db, forum, {"--restart"});
        if (condition == "(stop)")
            forum.stop();
        else
            forum.control(condition);
        const Outcome again = runCli(arguments);
        QCOMPARE(again.exitCode, exitCode);
        QVERIFY2(again.err.contains(message), qPrintable(again.err));
        QVERIFY(!again.err.contains(u'\r'));
        QCOMPARE(summaryValue(again, "status"), QStringLiteral("(none)")); // no walk began
        QCOMPARE(db.rows(), madeRange(0, 17));
    }

    // The saved page is gone (the thread lost its last page): the first page's bytes are never taken for it.
    void aSavedPageThatIsGoneStoresNothingTwice_data()
    {
        QTest::addColumn<bool>("firstPageClaimsOldTotal");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("the first page counts 2 pages") << false << 0;
        QTest::newRow("the first page still counts 3") << true << 4;
    }
    void aSavedPageThatIsGoneStoresNothingTwice()
    {
        QFETCH(bool, firstPageClaimsOldTotal);
        QFETCH(int, exitCode);
        TempDatabase db;
        DemoForumProcess forum({"--total-replies", "30"});
        QCOMPARE(runCli(walkArguments(db, forum)).exitCode, 0);
        for (int n = 0; n < 10; ++n)
            forum.control("delete?floor=20");
        if (firstPageClaimsOldTotal)
            forum.control("claim-pages?n=3&from=1");
        const Outcome again = runCli(walkArguments(db, forum));
        QCOMPARE(again.exitCode, exitCode);
        // The replies the forum lost stay in the record; nothing is stored twice.
        QCOMPARE(db.rows(), madeRange(0, 29));
        QCOMPARE(summaryValue(again, "stored"), QStringLiteral("0"));
    }

    // What went wrong, by the exit status alone: scripts tell the network, the address and the database apart.
    void failuresOfEachKindHaveTheirStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Paths on the loopback server below.
        QTest::newRow("unresolvable host") << QStringList{"walk", "http://vantorel-test.invalid/read/1.html"} << 4
                                           << "Host not found.";
        QTest::newRow("refused connection") << QStringList{"walk", "http://127.0.0.1:1/read/1.html"} << 4
                                            << "Connection refused.";
        QTest::newRow("not an address") << QStringList{"walk", "not a url"} << 2 << "只接受 http:// 或 https://";
        QTest::newRow("port out of range") << QStringList{"walk", "http://127.0.0.1:99999/read/1.html"} << 2
                                           << "只接受 http:// 或 https://";
        QTest::newRow("unsupported scheme") << QStringList{"walk", "ftp://127.0.0.1/read/1.html"} << 2
                                            << "只接受 http:// 或 https://";
        QTest::newRow("oversized page") << QStringList{"walk", "(server)/big"} << 4 << "The page is larger than";
        QTest::newRow("redirect loop") << QStringList{"walk", "(server)/loop"} << 4 << "Too many redirects";
        QTest::newRow("page total does not read") << QStringList{"walk", "(server)/odd"} << 4 << "is not a valid integer";
        QTest::newRow("no database") << QStringList{"walk", "(server)/odd", "--db", "(garbage)"} << 7 << "not a database";
        QTest::newRow("floors: no database") << QStringList{"floors", "1", "--db", "(garbage)"} << 7 << "not a database";
        QTest::newRow("floors: unreadable entry") << QStringList{"floors", "7-"} << 2 << "楼层";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "没有“frobnicate”这个命令";
    }
    void failuresOfEachKindHaveTheirStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        RawHttpServer server([](const QByteArray &request, int) {
            if (request.startsWith("GET /big"))
                return RawHttpServer::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n<html>", false, true};
            if (request.startsWith("GET /loop"))
                return RawHttpServer::response("HTTP/1.1 302 Found", {"Location: /loop_1.html"});
            return RawHttpServer::response("HTTP/1.1 200 OK", {"Content-Type: text/html; charset=gbk"},
                                           "<html>\r\n\xb2\xe9\xbf\xb4\xcd\xea\xd5\xfb\xb0\xe6\xb1\xbe:\r\n"
                                           "<div>Pages: ( many total)</div>\r\n</html>\r\n");
        });
        TempDatabase db;
        QFile garbage(db.folder() + "/garbage.mdb");
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        for (QString &argument : arguments) {
            argument.replace("(server)", QString::fromLatin1(server.url("")));
            argument.replace("(garbage)", garbage.fileName());
        }
        if (!arguments.contains("--db") && arguments.first() != "frobnicate")
            arguments << "--db" << db.path();
        const Outcome outcome = runCli(arguments);
        QCOMPARE(outcome.exitCode, exitCode);
        QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
        QVERIFY(!outcome.err.contains(u'\r'));
        QCOMPARE(db.rows(), QStringList());
    }

    void everyRetryWaitHasALine()
    {
        TempDatabase db;
        DemoForumProcess forum({"--fail-page", "2", "--fail-count", "2", "--fail-status", "503 Service Unavailable",
                                "--retry-after", "0"});
        const Outcome outcome = runCli(walkArguments(db, forum, {"--retries"}));
        QCOMPARE(outcome.exitCode, 0);
        QVERIFY2(outcome.err.contains("第2页出错，0 秒后重试（第 1 次）\n"), qPrintable(outcome.err));
        QVERIFY(outcome.err.contains("第2页出错，0 秒后重试（第 2 次）\n"));
        QCOMPARE(db.rows(), madeRange(0, 29));
    }

    void statisticsPrintTablesOrCsv()
    {
        TempDatabase db;
        DemoForumProcess forum({"--total-replies", "13"});
        QCOMPARE(runCli(walkArguments(db, forum)).exitCode, 0);
        const Outcome floors = runCli({"floors", "0, 7, 20", "--db", db.path(), "--csv"});
        QCOMPARE(floors.exitCode, 0);
        QVERIFY(floors.outBytes.startsWith("\xEF\xBB\xBF")); // the byte-order mark spreadsheets look for
        QCOMPARE(floors.out,
                 QString("楼层,用户名,回复内容,回复日期\r\n楼主,张三,")
                     + made(0, 0).section(u'|', 2, 2) + ",2008-05-06 08:00:00\r\n7楼,李四,"
                     + made(7, 7).section(u'|', 2, 2) + ",2008-05-06 08:07:00\r\n20楼,无此楼层,,\r\n");
        QCOMPARE(floors.err, QStringLiteral("全部 13 条回复\n"));
        const Outcome unreadable = runCli({"floors", "7-", "--db", db.path()});
        QCOMPARE(unreadable.exitCode, 2);
        const Outcome rank = runCli({"rank", "--without-opening-post", "--search", "用户名=张", "--db", db.path()});
        QCOMPARE(rank.exitCode, 0);
        QCOMPARE(rank.out.split(u'\n').value(1).simplified(), QStringLiteral("1 张三 2 6 12 2008-05-06 08:06:00 2008-05-06 08:12:00"));
        QVERIFY(rank.out.contains("用户名包含“张”"));
        QCOMPARE(runCli({"draw", "--seed", "x", "-k", "2", "--db", db.path()}).exitCode, 2);
        // The window's 其他回复: rows no walked thread holds (one added by another program).
        db.addReply("9楼", "路人", "别的程序加的", "2008-05-07 09:00:00");
        const Outcome others = runCli({"rank", "--other-rows", "--db", db.path(), "--csv"});
        QCOMPARE(others.exitCode, 0);
        QCOMPARE(others.out, QStringLiteral("名次,用户名,回复数,首次楼层,最后楼层,首次回复,最后回复\r\n"
                                            "1,路人,1,9,9,2008-05-07 09:00:00,2008-05-07 09:00:00\r\n"));
        QCOMPARE(others.err, QStringLiteral("其他回复：全部 1 条回复：共 1 条回复，1 位用户参与\n"));
        QCOMPARE(runCli({"rank", "--other-rows", "--thread", forum.threadAddress(), "--db", db.path()}).exitCode, 2);
        QCOMPARE(runCli({"frobnicate"}).exitCode, 2);
        const Outcome unwritable = runCli({"export", "/nonexistent/folder/out.csv", "--db", db.path()});
        QCOMPARE(unwritable.exitCode, 9);
        QVERIFY2(unwritable.err.contains("导出失败: 无法写入 /nonexistent/folder/out.csv：文件夹不存在"), qPrintable(unwritable.err));
        const Outcome help = runCli({"walk", "--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--password-file"));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
