/*
 * Drives the real window against a forum on the local host and checks what comes out: log lines,
 * message boxes, raw requests, stored rows and the state of the buttons. The forum is either the
 * demo process, for whole threads, or a RawHttpServer whose handler returns pages made up for one
 * case. A run goes from an optional login through reading the page count to the harvest, which is
 * locked until the count has been read. Each test builds its own forum and window and shares
 * nothing with the next one. Outcomes that arrive through the event loop are awaited with the QTRY
 * macros.
 */
#include "support/DemoForumProcess.h"
#include "support/RawHttpServer.h"
#include "support/WindowFixture.h"

#include "common/Gbk.h"
#include "gridtools/DBGrid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>
#include <QThread>

namespace {

// Keeps the part of each row before the first '|', so "1楼|乙|二|2008-05-06 12:01:00" gives "1楼". The
// order of the rows is kept, which lets a comparison find gaps and repeats.
QStringList floorsOf(const QStringList &rows)
{
    QStringList floors;
    for (const QString &row : rows)
        floors << row.section(u'|', 0, 0);
    return floors;
}

// Both ends are included and floor 0 is the opening post: expectedFloors(0, 29) gives 30 labels,
// 楼主, 1楼 and so on up to 29楼.
QStringList expectedFloors(int from, int to)
{
    QStringList floors;
    for (int floor = from; floor <= to; ++floor)
        floors << (floor == 0 ? QStringLiteral("楼主") : QStringLiteral("%1楼").arg(floor));
    return floors;
}

// A forum page in the archive markup, with the given lines after a 40-line head.
QByteArray archivePage(const QString &pages, const QStringList &body)
{
    // These three lines count towards the head, so 37 fillers follow them and body[0] lands at
    // index 40.
    QStringList lines{QStringLiteral("<html>"), QStringLiteral("查看完整版本: x"),
                      QStringLiteral("<div>Pages: %1</div>").arg(pages)};
    while (lines.size() < 40)
        lines << QStringLiteral("<!-- -->");
    lines << body;
    // The page goes out as GBK with CRLF between the lines, so handlers can write their Chinese
    // text as ordinary strings.
    return Gbk::encode(lines.join(QStringLiteral("\r\n")));
}

} // namespace

// Qt Test calls the private slots in the order they are declared. A slot whose name ends in _data
// supplies the rows for the slot it is named after.
class TestForumRoad : public QObject
{
    Q_OBJECT

    void login(WindowFixture &w, const QString &base, const QString &user, const QString &password)
    {
        // Fills in the address, user and password as given, blanks included, and clicks once.
        // Callers wait for the result themselves, because the answers come over the network.
        w.child<QLineEdit>("Edit3")->setText(base);
        w.child<QLineEdit>("Edit1")->setText(user);
        w.child<QLineEdit>("Edit2")->setText(password);
        QTest::mouseClick(w.child<QPushButton>("BitBtn1"), Qt::LeftButton);
    }
    // Runs check every 10 ms, also while a handler waits for the network.
    void whileRunning(WindowFixture &w, std::function<void()> check)
    {
        // The timer belongs to the form and ends with it. Nothing stops it earlier, so a check
        // that must act only once needs a flag of its own.
        auto *timer = new QTimer(w.form.get());
        connect(timer, &QTimer::timeout, w.form.get(), check);
        timer->start(10);
    }

private slots:
    void initTestCase()
    {
        // Sends the standard writable locations to test folders, so that a run leaves the user's
        // own settings and data alone.
        QStandardPaths::setTestModeEnabled(true);
    }

    void loginOutcomes_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("log");
        // The name is logged as typed. The two blanks before 登录成功 are the one that ends " demo "
        // and the one that belongs to the message.
        QTest::newRow("signed in") << " demo " << "demo" << QStringList{" demo  登录成功!"};
        QTest::newRow("wrong password") << "demo" << "nope" << QStringList{"demo登录失败,请检查!"};
        // Three blanks count as not filled in. The failure line still follows the complaint, and
        // it starts with those three blanks because this message adds none of its own.
        QTest::newRow("blank user") << "   " << "demo" << QStringList{"请填写完整!", "   登录失败,请检查!"};
    }
    void loginOutcomes()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QStringList, log);
        DemoForumProcess forum;
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        login(w, forum.base(), user, password);
        // The whole log is compared, so an extra line fails the test as surely as a missing one.
        QTRY_COMPARE(w.logLines(), log);
        // A refused login is reported in the log alone. Message boxes are kept for a forum that
        // cannot be read.
        QVERIFY(w.prompts.shown.empty());
    }

    void loginPostsTheSecurityQuestion()
    {
        RawHttpServer server([](const QByteArray &, int) {
            // The same page answers the post and the front page request. Its 退出 link is all that
            // the login needs here to be logged as successful.
            return RawHttpServer::response("HTTP/1.1 200 OK", {}, Gbk::encode(QStringLiteral("<a>退出</a>")));
        });
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        // The index in the box is sent as it is, so entry 8 has to appear as question=8 in the
        // post.
        w.child<QComboBox>("ComboBox2")->setCurrentIndex(8);
        w.child<QLineEdit>("Edit4")->setText(" 红色 ");
        login(w, QString::fromLatin1(server.url("/bbs/")), "u", "p");
        QTRY_COMPARE(w.logLines(), QStringList{"u 登录成功!"});
        const QList<QByteArray> requests = server.requests();
        // A login makes two requests: the post to login.php below the base address, then a GET of
        // the base address itself.
        QCOMPARE(requests.size(), 2);
        QVERIFY(requests[0].startsWith("POST /bbs/login.php? HTTP/1.0"));
        // The answer was typed as " 红色 ". BA EC C9 AB are the GBK bytes of 红色 without the blanks,
        // so this covers both the trimming and the encoding.
        QVERIFY(requests[0].endsWith("&step=2&pwuser=u&pwpwd=p&question=8&answer=%BA%EC%C9%AB&"));
        QVERIFY(requests[1].startsWith("GET /bbs/ HTTP/1.1"));
    }

    void loginToAnUnreachableForumShowsOnlyTheMessageBox()
    {
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        // The test counts on nothing listening on port 1, so the connection is refused at once and
        // no server is needed.
        login(w, QStringLiteral("http://127.0.0.1:1/"), "u", "p");
        QTRY_COMPARE(w.prompts.shown.size(), size_t(1));
        QCOMPARE(w.prompts.shown[0].kind, QStringLiteral("warning"));
        QCOMPARE(w.prompts.shown[0].caption, QStringLiteral("信息提示"));
        QCOMPARE(w.prompts.shown[0].text, QStringLiteral("提交地址有误！！"));
        // The opposite of a wrong password: the box is the whole report and the log stays empty.
        QCOMPARE(w.logLines(), QStringList());
    }

    void loginReadsItsInputsBeforeItWaits()
    {
        RawHttpServer server([](const QByteArray &request, int) {
            if (request.startsWith("POST"))
                QThread::msleep(300);
            return RawHttpServer::response("HTTP/1.1 200 OK", {}, Gbk::encode(QStringLiteral("<a>退出</a>")));
        });
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        // Typing goes on while the forum answers the post.
        bool typed = false;
        whileRunning(w, [&] {
            // Waits until the server has seen the post, then acts a single time. Typing any
            // earlier could change the login itself.
            if (typed || server.requests().isEmpty())
                return;
            typed = true;
            w.child<QLineEdit>("Edit1")->setText("someone else");
            // No forum answers at this address. If the login read the field again for its second
            // request, it would fail instead of reaching the server.
            w.child<QLineEdit>("Edit3")->setText("http://127.0.0.1:1/");
        });
        login(w, QString::fromLatin1(server.url("/bbs/")), "u", "p");
        QTRY_COMPARE(w.logLines(), QStringList{"u 登录成功!"});
        // Without this the test would also pass when the fields were never changed.
        QVERIFY(typed);
        QCOMPARE(server.requests().size(), 2);
        QVERIFY(server.requests()[1].startsWith("GET /bbs/ HTTP/1.1"));
    }

    void loginWhoseFrontPageFailsShowsOnlyTheMessageBox()
    {
        RawHttpServer server([](const QByteArray &request, int) {
            // The post is answered well and only the GET after it fails, so the error can come
            // from nowhere but the second step.
            return request.startsWith("POST") ? RawHttpServer::response("HTTP/1.1 200 OK", {}, "ok")
                                              : RawHttpServer::response("HTTP/1.1 500 Internal Server Error");
        });
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        login(w, QString::fromLatin1(server.url("/")), "u", "p");
        QTRY_COMPARE(w.prompts.texts("warning"), QStringList{"提交地址有误！！"});
        QCOMPARE(w.logLines(), QStringList());
        // Two requests show that the login got past the post. The box has the same text as for an
        // unreachable forum and cannot tell the two cases apart.
        QCOMPARE(server.requests().size(), 2);
    }

    void floorCounterThroughTheWindow()
    {
        // Line builders for the markup the harvest looks for. The reply text stands two lines
        // below the content marker, which is why the bodies put an empty string between them.
        const auto name = [](const QString &n) { return QStringLiteral("<td><b>%1</b>").arg(n); };
        const QString content = QStringLiteral("<td colspan=\"2\" class=\"tpc_content\">");
        const auto date = [](const QString &d) {
            return QStringLiteral("<td align=\"right\" class=\"smalltxt\">2008-05-06 %1</td>").arg(d);
        };
        RawHttpServer server([&](const QByteArray &request, int) {
            QStringList body;
            // The address /t.html is asked for as /t_1.html when page 1 is wanted. Any other
            // request gets the second page.
            if (request.startsWith("GET /t_1.html"))
                body = {name("甲"), content, QString(), "一", date("12:00"),
                        // the same name twice raises the floor once
                        name("乙"), name("乙"), content, QString(), "二", date("12:01"),
                        // a blank name repeats the label before it
                        name("   "), content, QString(), "三", date("12:02"),
                        // left pending at the end of the page: its date comes on the next page
                        name("丙"), content, QString(), "四"};
            else
                body = {date("12:03"), name("丁"), content, QString(), "五", date("12:04")};
            return RawHttpServer::response("HTTP/1.1 200 OK", {}, archivePage(QStringLiteral("(  2 total)"), body));
        });
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(QString::fromLatin1(server.url("/t.html")));
        w.harvest();
        QVERIFY(w.prompts.shown.empty());
        // 甲 opens the thread as 楼主, 乙 raises the counter to 1, the blank name stays on 1 with an
        // empty user, and 丙 makes it 2. 丙 has no date until the first line of page 2, 12:03, so
        // both the pending reply and the counter must survive the change of page. 丁 then becomes
        // 3. The dates gain ":00" for the seconds.
        QCOMPARE(w.db.rows(), (QStringList{"楼主|甲|一|2008-05-06 12:00:00", "1楼|乙|二|2008-05-06 12:01:00",
                                           "1楼||三|2008-05-06 12:02:00", "2楼|丙|四|2008-05-06 12:03:00",
                                           "3楼|丁|五|2008-05-06 12:04:00"}));
    }

    void aPageTotalThatDoesNotReadStopsAfterThePage()
    {
        RawHttpServer server([](const QByteArray &, int) {
            QStringList body{QStringLiteral("<td><b>甲</b>"), QStringLiteral("<td colspan=\"2\" class=\"tpc_content\">"),
                             QString(), QStringLiteral("一"),
                             QStringLiteral("<td align=\"right\" class=\"smalltxt\">2008-05-06 12:00</td>")};
            return RawHttpServer::response("HTTP/1.1 200 OK", {}, archivePage(QStringLiteral("many"), body));
        });
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(QString::fromLatin1(server.url("/t.html")));
        // Reading the page count does not check the total. The text is shown as it came, and only
        // the harvest tries to turn it into a number.
        QCOMPARE(w.child<QLabel>("Label1")->text(), QStringLiteral("页数共many"));
        w.harvest();
        // Nothing in "many" is left to convert, hence the empty quotes. The box adds a full stop
        // that the log line below does not have.
        QCOMPARE(w.prompts.texts("error"), QStringList{"'' is not a valid integer value."});
        QCOMPARE(w.logLines().mid(w.logLines().size() - 2), (QStringList{"正在统计第1页", "'' is not a valid integer value"}));
        // The reply from page 1 is stored before the total is needed, so it survives the error,
        // and the page number stays at 1.
        QCOMPARE(w.db.rows().size(), 1);
        QCOMPARE(w.form->walk().pageNo(), 1);
    }

    void markupFromTheForumIsShownAsText()
    {
        RawHttpServer server([](const QByteArray &, int) {
            QByteArray page = archivePage(QStringLiteral("<b>(  2 total)"), {});
            // The searched text must match the Pages line that archivePage builds from the
            // argument above, letter for letter. Otherwise nothing is replaced and the page keeps
            // its ordinary total.
            page.replace("<div>Pages: <b>(  2 total)</div>", "<div>Pages: <i>x</i><h1>big</h1></div>");
            return RawHttpServer::response("HTTP/1.1 200 OK", {}, page);
        });
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(QString::fromLatin1(server.url("/t.html")));
        auto *label = w.child<QLabel>("Label1");
        // The total ends before the first closing tag: "<i>x</i><h1>big</h1>" is cut to "<i>x",
        // and the opening tag stays visible in the label.
        QCOMPARE(label->text(), QStringLiteral("页数共<i>x"));
        // A QLabel left to guess its format could take such text for rich text and render the tag.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void wholeRoad()
    {
        DemoForumProcess forum;
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        login(w, forum.base(), "demo", "demo");
        QTRY_COMPARE(w.logLines(), QStringList{"demo 登录成功!"});

        w.readPageCount(forum.threadAddress());
        QCOMPARE(w.child<QLineEdit>("Edit5")->text(), forum.base() + QStringLiteral("read/1"));
        // Once the count has been read, the address is locked and the two buttons change places:
        // the harvest opens and the page count closes.
        QVERIFY(!w.child<QLineEdit>("Edit5")->isEnabled());
        QCOMPARE(w.child<QLabel>("Label1")->text(), QStringLiteral("页数共(  3 total)"));
        QCOMPARE(w.logLines().mid(1), (QStringList{"页数共(  3 total)", "楼主是:张三"}));
        QVERIFY(w.child<QPushButton>("BitBtn2")->isEnabled());
        QVERIFY(!w.child<QPushButton>("BitBtn4")->isEnabled());

        w.harvest();
        // The three entries skipped are the login line and the two lines of the page count.
        QCOMPARE(w.logLines().mid(3), (QStringList{"正在统计第1页", "正在统计第2页", "正在统计第3页", "统计已结束!!"}));
        const QStringList rows = w.db.rows();
        QCOMPARE(floorsOf(rows), expectedFloors(0, 29));
        QCOMPARE(rows.first(), QStringLiteral("楼主|张三|第0楼的回复：今天天气很好，我们一起去公园散步吧，|2008-05-06 08:00:00"));
        QTRY_COMPARE(w.child<DBGrid>("DBGrid1")->model()->rowCount(), 30);
        // The number stays on the last page instead of moving past it, which is why another
        // harvest starts at page 3.
        QCOMPARE(w.form->walk().pageNo(), 3);
        QVERIFY(w.prompts.shown.empty());

        // Another click goes over the last page again and finds nothing new to store.
        w.harvest();
        // Seven entries come before this run: one from the login, two from the page count and four
        // from the first harvest.
        QCOMPARE(w.logLines().mid(7), (QStringList{"正在统计第3页", "统计已结束!!"}));
        // Page 3 was read twice, yet the rows are the same, so replies already stored are not
        // added again.
        QCOMPARE(w.db.rows(), rows);
    }

    void failureInTheMiddleAndResume()
    {
        // The demo forum fails page 2 once. The second harvest below gets the same page without an
        // error.
        DemoForumProcess forum({QStringLiteral("--fail-page"), QStringLiteral("2")});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        w.harvest();
        QCOMPARE(w.prompts.texts("error"), QStringList{"HTTP/1.1 500 Internal Server Error."});
        QCOMPARE(w.logLines().mid(2), (QStringList{"正在统计第1页", "HTTP/1.1 500 Internal Server Error"}));
        // The number already points to the page that failed, so the next harvest repeats that page
        // and not the one before it.
        QCOMPARE(w.form->walk().pageNo(), 2);
        QCOMPARE(w.db.rows().size(), 10);

        w.harvest();
        QCOMPARE(w.logLines().mid(4), (QStringList{"正在统计第2页", "正在统计第3页", "统计已结束!!"}));
        // Ten floors came from the first run and twenty from the second. Labels without a gap or a
        // repeat show that the counter was carried over the failure.
        QCOMPARE(floorsOf(w.db.rows()), expectedFloors(0, 29));
    }

    void pageCountFailures()
    {
        RawHttpServer server([](const QByteArray &request, int) {
            if (request.startsWith("GET /plain_1.html"))
                return RawHttpServer::response("HTTP/1.1 200 OK", {}, "<html>not a thread</html>");
            return RawHttpServer::response("HTTP/1.1 404 Not Found");
        });
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(QString::fromLatin1(server.url("/plain.html")));
        // The server answered with 200, so this is not a network error: the page merely lacks the
        // thread markup. It goes to the log and no box appears.
        QCOMPARE(w.logLines(), QStringList{"不是帖子的存档页(地址不对，或需要先登录)"});
        QVERIFY(w.prompts.shown.empty());
        QVERIFY(!w.child<QPushButton>("BitBtn2")->isEnabled());
        QVERIFY(w.child<QPushButton>("BitBtn4")->isEnabled());
        // The address can be corrected without starting again.
        QVERIFY(w.child<QLineEdit>("Edit5")->isEnabled());

        // A failed read is reported, and the address can be corrected then too.
        w.child<QLineEdit>("Edit5")->setText(QString::fromLatin1(server.url("/gone.html.html")));
        QTest::mouseClick(w.child<QPushButton>("BitBtn4"), Qt::LeftButton);
        QTRY_COMPARE(w.prompts.texts("error"), QStringList{"HTTP/1.1 404 Not Found."});
        // Both .html endings are removed from the field, and the request below puts "_1.html"
        // after what is left.
        QCOMPARE(w.child<QLineEdit>("Edit5")->text(), QString::fromLatin1(server.url("/gone")));
        QVERIFY(server.requests().last().startsWith("GET /gone_1.html HTTP/1.1"));
        QVERIFY(w.child<QLineEdit>("Edit5")->isEnabled());

        // A blank address does nothing at all.
        const auto requests = server.requests().size();
        w.child<QLineEdit>("Edit5")->setText("   ");
        QTest::mouseClick(w.child<QPushButton>("BitBtn4"), Qt::LeftButton);
        QCOMPARE(server.requests().size(), requests);
    }

    void pageCountWaitsBeforeUnlockingTheHarvest()
    {
        DemoForumProcess forum;
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.child<QLineEdit>("Edit5")->setText(forum.threadAddress());
        // A second after the page count was logged the window still answers and the harvest is still locked.
        bool checked = false, runningThen = false, lockedThen = false;
        QElapsedTimer sinceLogged;
        whileRunning(w, [&] {
            // The second log line marks the end of the reading, and the clock starts at the first
            // check that sees it.
            if (w.logLines().size() < 2 || checked)
                return;
            if (!sinceLogged.isValid())
                sinceLogged.start();
            if (sinceLogged.elapsed() >= 1000) {
                checked = true;
                // The state is only noted here and verified at the end, because a failing QVERIFY
                // leaves the function it stands in, which would be this lambda and not the test.
                runningThen = w.form->operationRunning();
                lockedThen = !w.child<QPushButton>("BitBtn2")->isEnabled();
            }
        });
        // Queued, so that the click runs inside the wait below. The limit there is 8 seconds
        // because the deliberate pause comes on top of the reading.
        QTimer::singleShot(0, w.form.get(), [&] { QTest::mouseClick(w.child<QPushButton>("BitBtn4"), Qt::LeftButton); });
        QTRY_VERIFY_WITH_TIMEOUT(w.child<QPushButton>("BitBtn2")->isEnabled(), 8000);
        QVERIFY(checked);
        QVERIFY(runningThen);
        QVERIFY(lockedThen);
    }

    void harvestFailures()
    {
        const QString reply = QStringLiteral("<td><b>甲</b>");
        const QString content = QStringLiteral("<td colspan=\"2\" class=\"tpc_content\">");
        RawHttpServer server([&](const QByteArray &request, int) {
            QStringList body;
            // Here the date stands before the content. The reply is complete either way and is
            // stored as 楼主.
            if (request.startsWith("GET /t_1.html"))
                body = {reply, QStringLiteral("<td align=\"right\" class=\"smalltxt\">2008-05-06 12:30</td>"), content,
                        QString(), QStringLiteral("一")};
            else // page 2: a reply whose date does not read
                body = {reply, QStringLiteral("<td align=\"right\" class=\"smalltxt\">no date here at all, sorry</td>"),
                        content, QString(), QStringLiteral("二")};
            return RawHttpServer::response("HTTP/1.1 200 OK", {}, archivePage(QStringLiteral("(  2 total)"), body));
        });
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(QString::fromLatin1(server.url("/t.html")));
        w.harvest();
        // No date could be taken from the line, so only the ":00" added for the seconds is left in
        // the message.
        QCOMPARE(w.prompts.texts("error"), QStringList{"':00' is not a valid date and time."});
        // The reply that could not be stored is not stored at all, then or later.
        QCOMPARE(floorsOf(w.db.rows()), QStringList{"楼主"});
        // As with a failed request, the number stays on the page that caused the error.
        QCOMPARE(w.form->walk().pageNo(), 2);
        QTRY_COMPARE(w.child<DBGrid>("DBGrid1")->model()->rowCount(), 1);
    }

    void storingWithoutADatabaseFails()
    {
        DemoForumProcess forum;
        QVERIFY(forum.running());
        WindowFixture w(TempDatabase::Make::NoFile);
        QVERIFY(w.showAndActivate());
        // Showing the window already reports one error when there is no database. Waiting for it
        // here keeps it from being mistaken for the error of the harvest.
        QTRY_COMPARE(w.prompts.texts("error").size(), 1);
        w.readPageCount(forum.threadAddress());
        w.harvest();
        // The page count needs no database and works as usual. The harvest fetches page 1 and
        // fails when it stores the first reply.
        QCOMPARE(w.prompts.texts("error").last(),
                 QStringLiteral("ADOQuery1: Cannot perform this operation on a closed dataset."));
        QCOMPARE(w.logLines().mid(w.logLines().size() - 2),
                 (QStringList{"正在统计第1页", "ADOQuery1: Cannot perform this operation on a closed dataset"}));
    }

    void otherOperationsStayClosedWhileOneRuns()
    {
        // Slower answers give the 10 ms check room to act while page 1 is still on its way.
        DemoForumProcess forum({QStringLiteral("--delay-ms"), QStringLiteral("100")});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        // While page 1 is being fetched: a search, Enter in the search box and a second start do nothing.
        bool tried = false;
        whileRunning(w, [&] {
            if (tried || !w.logLines().contains(QStringLiteral("正在统计第1页")))
                return;
            tried = true;
            // The box needs some text, since a blank search does nothing in any case and would
            // prove nothing here.
            w.child<QLineEdit>("Edit9")->setText("张");
            QTest::mouseClick(w.child<QPushButton>("BitBtn5"), Qt::LeftButton);
            QTest::keyClick(w.child<QLineEdit>("Edit9"), Qt::Key_Return);
            QTest::mouseClick(w.child<QPushButton>("BitBtn2"), Qt::LeftButton);
        });
        QTimer::singleShot(0, w.form.get(), [&] { QTest::mouseClick(w.child<QPushButton>("BitBtn2"), Qt::LeftButton); });
        QTRY_VERIFY_WITH_TIMEOUT(w.logLines().contains(QStringLiteral("统计已结束!!")), 20000);
        QVERIFY(tried);
        // The statement is still the one from opening the window, so neither the click nor Enter
        // started a search.
        QCOMPARE(w.query.sql(), QStringList{"select * from data"});
        // A second harvest would have logged its own end line.
        QCOMPARE(w.logLines().count(QStringLiteral("统计已结束!!")), 1);
        QCOMPARE(w.db.rows().size(), 30);
    }

    void storedReplyIsReadableWithTheSqliteTool()
    {
        DemoForumProcess forum;
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.readPageCount(forum.threadAddress());
        w.harvest();
        QProcess sqlite;
        // Needs the sqlite3 program on the search path. Reading the file from outside shows that
        // the rows are really on disk in a form other tools understand.
        sqlite.start(QStringLiteral("sqlite3"), {w.db.path(), QStringLiteral("select * from data limit 2")});
        QVERIFY(sqlite.waitForFinished());
        const QString out = QString::fromUtf8(sqlite.readAllStandardOutput());
        // Entry 1 is the second reply. The tool puts '|' between columns by default, and value()
        // gives an empty string if the line is missing, so the comparison fails cleanly.
        QCOMPARE(out.split(u'\n').value(1), QStringLiteral("1楼|李四|第1楼的回复：今天天气很好，我们一起去公园散步吧，|2008-05-06 08:01:00"));
    }
};

QTEST_MAIN(TestForumRoad)
#include "test_forumroad.moc"
