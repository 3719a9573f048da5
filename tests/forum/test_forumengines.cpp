// Forum engines as data: which addresses name a thread, what a Discuz! X or PHPWind page says, how an engine's file
// is read. The pages are the demo forum's, written after the engines' own templates.
#include "common/AppError.h"
#include "common/Gbk.h"
#include "common/GbkCodec.h"
#include "forum/BrowserCookies.h"
#include "forum/ForumEngine.h"
#include "forum/PageText.h"
#include "demo-forum/DiscuzMarkup.h"
#include "demo-forum/PhpwindMarkup.h"
#include "forum/HttpClient.h"
#include "support/DemoForumProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

using DiscuzMarkup::Post;

// Builds page 1 of thread 123 and varies only the posts, the charset its meta tag names and the
// page total. The markup stays page 1 even where a test reads it as page 3, because those tests
// take the page number in a failure's message from the argument given to readEnginePage. An empty
// charset stands for a page that does not name one.
QString discuzPage(const std::vector<Post> &posts, const QString &charset, int pageTotal)
{
    return DiscuzMarkup::threadPage(123, 1, pageTotal, posts, charset);
}

// The posts are built once and handed out by const reference, so a test that needs other words,
// times or floors has to copy the vector first. Changing them here also changes what threeRows
// must hold, since the two are compared field by field.
const std::vector<Post> &threePosts()
{
    // The posts differ on purpose. The first has a floor name, inline markup, entities and a line
    // break; the second has its whole time in a title beside a relative one, an edit note, a quote
    // and runs of blanks; the third has a numbered floor, a time without seconds and a script. The
    // jump from id 1002 to 1005 keeps ids from being derived by counting.
    static const std::vector<Post> posts{
        {"1001", "楼主", "张三", "发表于 2012-3-4 12:34:56", "比赛开始了，<b>欢迎</b>回帖&nbsp;&amp;参加！<br />\n第二行"},
        {"1002", "沙发", "李四",
         "发表于 <span title=\"2012-3-5 08:00:01\">3&nbsp;天前</span>",
         DiscuzMarkup::editNote("李四", "2012-3-5 09:00") +
         "<div class=\"quote\"><blockquote><font size=\"2\"><font color=\"#999999\">张三 发表于 2012-3-4 12:34</font></font><br />比赛开始了</blockquote></div><br />\n"
         "   支持   一下\n\n"},
        {"1005", "<em>5</em><sup>#</sup>", "alice", "发表于 2012-3-6 23:59", "<script>var x = 1;</script>hello <a href=\"x\">world</a>"},
    };
    return posts;
}

// Looks the engine up by its id and ends the whole run with qFatal if it is absent, so callers can
// use the reference without a null check.
const ForumEngine &discuz()
{
    const ForumEngine *engine = builtInEngine("discuz-x");
    if (!engine)
        qFatal("the Discuz! X engine is not built in");
    return *engine;
}

// Works as discuz() does, for the id phpwind. A null here would otherwise surface as a crash
// inside whichever test happened to run first.
const ForumEngine &phpwind()
{
    const ForumEngine *engine = builtInEngine("phpwind");
    if (!engine)
        qFatal("the PHPWind engine is not built in");
    return *engine;
}

using Row = std::tuple<QString, QString, QString, int, QString, bool>; // author, text, time, floor, post id, edited

// Flattens a page's replies into tuples that compare with one ==, in the order the engine returned
// them, so a wrong order fails as well as a wrong field. The time becomes text first, which leaves
// its time spec out of the comparison; an invalid time comes out as an empty string.
std::vector<Row> rowsOf(const EnginePage &page)
{
    std::vector<Row> rows;
    for (const EngineReply &reply : page.replies)
        rows.emplace_back(reply.author, reply.text, reply.time.toString("yyyy-MM-dd HH:mm:ss"), reply.floor,
                          reply.postId, reply.edited);
    return rows;
}

// What threePosts() must read as in Discuz! X. 楼主 is floor 0, 沙发 is 2 and 5# is 5. The quote, the
// edit note and the script leave no words behind, and runs of blanks and line breaks shrink to one
// blank, so "支持   一下" with its newlines becomes "支持 一下". Just the post with the edit note is
// marked edited.
const std::vector<Row> threeRows{
    {"张三", "比赛开始了，欢迎回帖 &参加！ 第二行", "2012-03-04 12:34:56", 0, "1001", false},
    {"李四", "支持 一下", "2012-03-05 08:00:01", 2, "1002", true},
    {"alice", "hello world", "2012-03-06 23:59:00", 5, "1005", false},
};

// Runs the call and turns an AppError into its kind, copying the message out where a pointer is
// given. Other exception types pass through and fail the test by themselves.
ErrorKind kindOf(const std::function<void()> &call, QString *message = nullptr)
{
    try {
        call();
    } catch (const AppError &error) {
        if (message)
            *message = error.message();
        return error.kind();
    }
    // Reached when nothing was thrown. No caller expects Other, so a page wrongly accepted shows
    // up as a mismatch of kinds, with the caller's message string left empty.
    return ErrorKind::Other;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table, and the
// slot with the same name without that ending runs once per row, fetching columns by name. A
// column's name and type must therefore agree between addColumn, the values streamed into newRow
// and QFETCH.
class TestForumEngines : public QObject
{
    Q_OBJECT

private slots:
    // A tid of 0 marks an address that must not be read as a thread; its page and canonical
    // address are then placeholders that are not compared. For the others, canonical is the
    // address of page 1, whichever page the given address names.
    void addressesNameTheThread_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<qlonglong>("tid");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("canonical");
        const QString canonical = "http://bbs.example.com/forum.php?mod=viewthread&tid=123&page=1";
        QTest::newRow("viewthread") << "http://bbs.example.com/forum.php?mod=viewthread&tid=123" << 123LL << 1 << canonical;
        // The extra parameter carries an encoded "page=1" of its own. It must stay part of that
        // value, so the page read is 2.
        QTest::newRow("viewthread, page and extra")
            << "http://bbs.example.com/forum.php?mod=viewthread&tid=123&extra=page%3D1&page=2" << 123LL << 2 << canonical;
        // Parameters are found by name, not by position, and those that do not name the thread or
        // the page are absent from the canonical address, as is the fragment.
        QTest::newRow("parameters in another order, a fragment")
            << "http://bbs.example.com/forum.php?page=3&tid=123&mod=viewthread&authorid=5&from=album&mobile=2#pid456"
            << 123LL << 3 << canonical;
        // In thread-123-4-1.html the thread is the first number and the page the second. The last
        // number is ignored, which the row with thread-9-1-2.html checks from the other side: its
        // page is 1, not 2.
        QTest::newRow("rewritten") << "http://bbs.example.com/thread-123-4-1.html" << 123LL << 4 << canonical;
        // A findpost link names the thread as ptid and gives no page, so it reads as page 1. The
        // post id is not used to work out a page here.
        QTest::newRow("findpost") << "http://bbs.example.com/forum.php?mod=redirect&goto=findpost&ptid=123&pid=456"
                                  << 123LL << 1 << canonical;
        QTest::newRow("in a folder, https") << "https://example.com/bbs/thread-9-1-2.html" << 9LL << 1
                                            << "https://example.com/bbs/forum.php?mod=viewthread&tid=9&page=1";
        // The port has to survive into the canonical address or the pages would be asked from
        // another server, while the user name before the @ is dropped.
        QTest::newRow("a port, a user name dropped") << "http://me@127.0.0.1:8080/forum.php?mod=viewthread&tid=5" << 5LL << 1
                                                     << "http://127.0.0.1:8080/forum.php?mod=viewthread&tid=5&page=1";
        const QString phpwindThread = "http://bbs.example.com/read.php?tid=77&page=1";
        QTest::newRow("PHPWind read.php") << "http://bbs.example.com/read.php?tid=77" << 77LL << 1 << phpwindThread;
        // fpage looks like a page parameter but belongs to the forum's list. With fpage=2 and
        // page=3 the thread's page is 3; the rewritten form with fpage-3 alone reads as page 1.
        QTest::newRow("PHPWind read.php, a page, its list's page, a fragment")
            << "http://bbs.example.com/read.php?tid=77&fpage=2&page=3#tpc" << 77LL << 3 << phpwindThread;
        QTest::newRow("PHPWind rewritten") << "http://bbs.example.com/read-htm-tid-77.html" << 77LL << 1 << phpwindThread;
        QTest::newRow("PHPWind rewritten, a page") << "http://bbs.example.com/read-htm-tid-77-page-2.html" << 77LL << 2
                                                   << phpwindThread;
        QTest::newRow("PHPWind rewritten, a page and its list's page")
            << "http://bbs.example.com/read-htm-tid-77-page-2-fpage-3.html" << 77LL << 2 << phpwindThread;
        QTest::newRow("PHPWind rewritten, its list's page") << "http://bbs.example.com/read-htm-tid-77-fpage-3.html" << 77LL << 1
                                                            << phpwindThread;
        QTest::newRow("a forum's list") << "http://bbs.example.com/forum.php?mod=forumdisplay&fid=2" << 0LL << 0 << "";
        // In PHPWind thread.php shows a forum's list and read.php shows a thread, so the file name
        // alone must not make this address a thread.
        QTest::newRow("PHPWind's forum list") << "http://bbs.example.com/thread.php?fid=2" << 0LL << 0 << "";
        const QString archived = "http://bbs.example.com/archiver/?tid-55.html&page=1";
        QTest::newRow("Discuz! X archiver") << "http://bbs.example.com/archiver/?tid-55.html" << 55LL << 1 << archived;
        QTest::newRow("Discuz! X archiver, a page") << "http://bbs.example.com/archiver/?tid-55.html&page=4" << 55LL << 4
                                                    << archived;
        QTest::newRow("Discuz! X archiver, index.php") << "http://bbs.example.com/archiver/index.php?tid-55.html&page=2"
                                                       << 55LL << 2 << archived;
        // The same forum.php address without archiver=1 belongs to discuz-x. With it, the
        // archiver's engine has to win, and the canonical address takes the archiver's own form.
        QTest::newRow("Discuz! X archiver through forum.php")
            << "http://bbs.example.com/forum.php?mod=viewthread&tid=55&archiver=1&page=3" << 55LL << 3 << archived;
        QTest::newRow("Discuz! X archiver's forum list") << "http://bbs.example.com/archiver/?fid-2.html" << 0LL << 0 << "";
        // The id must be digits to its end. Reading the leading 12 of "12a" would open a different
        // thread from the one typed.
        QTest::newRow("a thread id that is no number") << "http://bbs.example.com/forum.php?mod=viewthread&tid=12a" << 0LL << 0 << "";
        QTest::newRow("an archive page") << "http://bbs.example.com/read/1.html" << 0LL << 0 << "";
        // The path is a good rewritten Discuz! X thread, so the scheme alone is what rejects it.
        QTest::newRow("not the web") << "ftp://bbs.example.com/thread-1-1-1.html" << 0LL << 0 << "";
    }
    void addressesNameTheThread()
    {
        QFETCH(QString, address);
        QFETCH(qlonglong, tid);
        QFETCH(int, page);
        QFETCH(QString, canonical);
        const auto thread = threadAddressOf(builtInEngines(), QUrl(address));
        QCOMPARE(thread.has_value(), tid != 0);
        // The rows with tid 0 end here, after the check above that no thread was found; going on
        // would dereference an empty optional.
        if (!thread)
            return;
        // Tells the expected engine from the canonical address, which saves a column: read.php
        // means PHPWind, "?tid-" the archiver, anything else Discuz! X. A new row for another
        // engine needs its own branch here.
        QCOMPARE(thread->engine->id, canonical.contains("read.php") ? QStringLiteral("phpwind")
                                     : canonical.contains("?tid-")  ? QStringLiteral("discuz-archiver")
                                                                    : QStringLiteral("discuz-x"));
        QCOMPARE(thread->tid, tid);
        QCOMPARE(thread->page, page);
        QCOMPARE(pageAddress(*thread, 1), canonical);
        // Page n of the thread reads back as the same thread and page.
        const auto again = threadAddressOf(builtInEngines(), QUrl(pageAddress(*thread, 7)));
        // The round trip uses page 7, a number absent from the rows, so a page left over from the
        // original address cannot pass for the one written.
        QVERIFY(again);
        QCOMPARE(again->tid, tid);
        QCOMPARE(again->page, 7);
    }

    // The four rows hold the same posts and must give the same rows, whatever the bytes. They
    // cover where the charset comes from: the header wins over the meta, the meta counts when the
    // header names none, and a page of GBK bytes with neither still reads as GBK.
    void aDiscuzPageInItsCharset_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("charset");
        const QString gbkPage = discuzPage(threePosts(), "gbk", 12);
        QTest::newRow("GBK, said by the meta") << Gbk::encode(gbkPage) << QByteArray("text/html") << int(PageCharset::Gbk);
        QTest::newRow("GBK, said by nothing") << Gbk::encode(discuzPage(threePosts(), "", 12)) << QByteArray()
                                              << int(PageCharset::Gbk);
        // The meta says gbk while the bytes are UTF-8 and the header says so. Following the meta
        // here would garble the text or reject the page.
        QTest::newRow("UTF-8, said by the header over the meta")
            << discuzPage(threePosts(), "gbk", 12).toUtf8() << QByteArray("text/html; charset=UTF-8") << int(PageCharset::Utf8);
        QTest::newRow("UTF-8, said by the meta") << discuzPage(threePosts(), "utf-8", 12).toUtf8() << QByteArray()
                                                 << int(PageCharset::Utf8);
    }
    // A forum in Taiwan: traditional characters, its own floor names.
    void aBig5Page()
    {
        // A copy, since the shared posts are const and other tests depend on them.
        std::vector<Post> posts = threePosts();
        posts[0].floor = "樓主";
        posts[0].author = "張三";
        posts[0].message = "比賽開始了";
        posts[1].floor = "沙發";
        posts[1].author = "李四";
        // Replacing the whole message also removes the quote and the edit note that threePosts()
        // put in it, which is why the second row below is not marked edited although it is in
        // threeRows.
        posts[1].message = "支持 一下";
        const QByteArray body = GbkCodec::encodedIn(discuzPage(posts, "big5", 12), GbkCodec::CodePage::Big5);
        // The charset value is in quotes here, as HTTP allows, so the quotes have to be taken off
        // before the name is matched.
        const EnginePage page = readEnginePage(discuz(), body, "text/html; charset=\"big5\"", 1);
        QCOMPARE(int(page.charset), int(PageCharset::Big5));
        QCOMPARE(rowsOf(page), (std::vector<Row>{
                                   {"張三", "比賽開始了", "2012-03-04 12:34:56", 0, "1001", false},
                                   {"李四", "支持 一下", "2012-03-05 08:00:01", 2, "1002", false},
                                   {"alice", "hello world", "2012-03-06 23:59:00", 5, "1005", false},
                               }));
    }
    // Checks the charset before the rows, so that a wrong guess is reported as such and not as
    // garbled text. The body's pager says 12 pages, which shows the total is read from the markup
    // and not counted from the one page at hand.
    void aDiscuzPageInItsCharset()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, charset);
        const EnginePage page = readEnginePage(discuz(), body, contentType, 1);
        QCOMPARE(int(page.charset), charset);
        QCOMPARE(page.generator, QStringLiteral("Discuz! X3.4"));
        QCOMPARE(page.pageTotal, 12);
        QCOMPARE(rowsOf(page), threeRows);
    }

    // An empty engine column means that no engine may claim the generator. Matching ignores case,
    // and the version is not compared as a whole, but "Discuz!" alone is not enough: 7.2 lacks the
    // X and must stay unclaimed.
    void thePagesGeneratorNamesTheEngine_data()
    {
        QTest::addColumn<QString>("generator");
        QTest::addColumn<QString>("engine");
        QTest::newRow("Discuz! X3.4") << "Discuz! X3.4" << "discuz-x";
        QTest::newRow("Discuz! X2.5, another case") << "discuz! x2.5" << "discuz-x";
        QTest::newRow("Discuz! 7.2 is another engine") << "Discuz! 7.2" << "";
        QTest::newRow("phpwind 8.7") << "phpwind 8.7" << "phpwind";
        QTest::newRow("none") << "" << "";
    }
    void thePagesGeneratorNamesTheEngine()
    {
        QFETCH(QString, generator);
        QFETCH(QString, engine);
        const ForumEngine *named = engineOfGenerator(builtInEngines(), generator);
        // engineOfGenerator returns null when nothing matches, and that is mapped to the empty
        // string of the table.
        QCOMPARE(named ? named->id : QString(), engine);
    }

    // A PHPWind read page: floors from the forum's place numbers (楼主 is place 0, "5楼" the sixth post), a quote and
    // the edit note left out of the words, a reply pinned to the top read only at its own floor.
    void aPhpwindPageInItsCharset_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::newRow("GBK") << "gbk";
        QTest::newRow("UTF-8") << "utf-8";
    }
    void aPhpwindPageInItsCharset()
    {
        QFETCH(QString, charset);
        using PhpwindMarkup::Post;
        // The pinned reply stands first in the markup, ahead of the opening post, and must not
        // appear in the rows. The replies show a short time such as 12:40 next to the whole one,
        // and the date in the expected rows can come just from the whole one.
        const std::vector<Post> posts{
            {"1003", "2楼", "王五", "2012-03-04 13:00", "13:00", "置顶的回复", true},
            {"tpc", "楼主", "张三", "2012-03-04 12:34", "2012-03-04 12:34", "比赛开始了，<b>欢迎</b>回帖&nbsp;&amp;参加！<br />第二行", false},
            {"1002", "沙发", "李四", "2012-03-04 12:40", "12:40",
             PhpwindMarkup::quote("张三:比赛开始了") + "支持  一下" + PhpwindMarkup::editNote("1002", "李四", "2012-03-04 12:50"), false},
            {"1006", "5楼", "alice", "2012-03-06 23:59", "2012-03-06 23:59", "hello <a href=\"x\">world</a>", false},
        };
        const QString markup = PhpwindMarkup::readPage(77, 2, 5, posts, charset);
        // Encodes the markup in the charset its own meta names. The header argument in the next
        // line is empty, so that name inside the page is what decides.
        const QByteArray body = charset == "gbk" ? Gbk::encode(markup) : markup.toUtf8();
        const EnginePage page = readEnginePage(phpwind(), body, {}, 2);
        QCOMPARE(charsetName(page.charset).toLower(), charset);
        QCOMPARE(page.generator, QStringLiteral("phpwind 8.7"));
        QCOMPARE(page.pageTotal, 5);
        // Three rows from four posts: the pinned one is gone. 沙发 is floor 1 here but 2 in
        // threeRows, because PHPWind counts the opening post as 0 and Discuz! X counts it as 1.
        QCOMPARE(rowsOf(page), (std::vector<Row>{
                                   {"张三", "比赛开始了，欢迎回帖 &参加！ 第二行", "2012-03-04 12:34:00", 0, "tpc", false},
                                   {"李四", "支持 一下", "2012-03-04 12:40:00", 1, "1002", true},
                                   {"alice", "hello world", "2012-03-06 23:59:00", 5, "1006", false},
                               }));
    }

    // Each row gives the words on the forum's message page, whether a login form stands beside
    // them, the kind of error and the full message the user sees. The kind matters apart from the
    // text, as a required login is told apart from a page that is not the thread's.
    void aPhpwindMessagePageSaysWhy_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("showLogin");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("said");
        // The "1、" before the forum's words belongs to what this message page shows together with
        // its login form, so it is expected in the message; the rows without the form have none.
        QTest::newRow("sign in first") << "您还没有登录或注册，暂时不能使用此功能！" << true << int(ErrorKind::Login)
                                       << "PHPWind 要求登录才能看第 2 页：1、您还没有登录或注册，暂时不能使用此功能！";
        QTest::newRow("thread gone") << "帖子ID非法" << false << int(ErrorKind::NotThreadPage) << "帖子不在了：帖子ID非法";
        QTest::newRow("captcha") << "验证码不正确或已过期" << false << int(ErrorKind::NotThreadPage)
                                 << "PHPWind 在第 2 页要求输入验证码：验证码不正确或已过期";
    }
    void aPhpwindMessagePageSaysWhy()
    {
        QFETCH(QString, message);
        QFETCH(bool, showLogin);
        QFETCH(int, kind);
        QFETCH(QString, said);
        QString shown;
        const QByteArray body = Gbk::encode(PhpwindMarkup::messagePage(message, showLogin, "gbk"));
        // The page number 2 is given here as an argument, and it is the 2 that the expected
        // messages name.
        QCOMPARE(int(kindOf([&] { readEnginePage(phpwind(), body, {}, 2); }, &shown)), kind);
        QCOMPARE(shown, said);
    }

    // PHPWind's pager as numofpage() writes it: the page total is the last number in it, wherever the page stands;
    // a thread of one page has none.
    void aPhpwindPagerGivesThePageTotal_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("total");
        QTest::newRow("one page") << 1 << 1;
        QTest::newRow("first of two") << 1 << 2;
        // On the last page the highest number in the pager is the current page itself, not a link
        // to a further one. An engine that read links alone would answer 1 here.
        QTest::newRow("last of two") << 2 << 2;
        QTest::newRow("fifth of twelve, arrows and a jump") << 5 << 12;
        QTest::newRow("first of twelve") << 1 << 12;
        QTest::newRow("last of twelve") << 12 << 12;
    }
    void aPhpwindPagerGivesThePageTotal()
    {
        QFETCH(int, page);
        QFETCH(int, total);
        const std::vector<PhpwindMarkup::Post> posts{{"tpc", "楼主", "张三", "2012-03-04 12:34", "2012-03-04 12:34", "开始", false}};
        // The page asked for and the page drawn are the same number, so a total that merely echoed
        // the argument would pass on the last pages but fail on the rows for pages 1 and 5.
        QCOMPARE(readEnginePage(phpwind(), PhpwindMarkup::readPage(77, page, total, posts, "utf-8").toUtf8(), {}, page).pageTotal,
                 total);
    }

    // A page whose pager is there but whose total does not read is a failure naming the page, never a last page;
    // posts the forum shows as deleted in their place are not read, their floors stay empty.
    void aPagerThatDoesNotReadFailsAndDeletedPostsAreNotRead()
    {
        using PhpwindMarkup::Post;
        const std::vector<Post> posts{
            {"tpc", "楼主", "张三", "2012-03-04 12:34", "2012-03-04 12:34", "开始", false},
            {"1002", "沙发", "李四", "2012-03-04 12:40", "12:40",
             "<span style=\"color:black;background-color:#ffff66\">该主题已被管理员删除!</span>", false},
            {"1003", "板凳", "王五", "2012-03-04 12:41", "12:41", "参与", false},
        };
        // Kept as a changeable string because the same markup is first read whole and then read
        // again with its pager spoiled; the only difference between the two reads is the pager.
        QString markup = PhpwindMarkup::readPage(77, 1, 5, posts, "utf-8");
        const EnginePage read = readEnginePage(phpwind(), markup.toUtf8(), {}, 1);
        QCOMPARE(read.pageTotal, 5);
        // The second post's floor is left out and not closed up: 王五 stays at floor 2, as 板凳 says,
        // and does not move to 1.
        QCOMPARE(rowsOf(read), (std::vector<Row>{{"张三", "开始", "2012-03-04 12:34:00", 0, "tpc", false},
                                                 {"王五", "参与", "2012-03-04 12:41:00", 2, "1003", false}}));
        // A pager in a form the engine does not know.
        static const QRegularExpression pager(QStringLiteral("<div class=\"pages\">.*?</div>"));
        // Replaces each pager in the page, since one left intact could still give the total. The
        // new one holds the digits 1 and 5 but not in the form the engine reads, so the result
        // must be an error. Taking it for a thread of one page would end a walk after page 1 as if
        // it were complete.
        markup.replace(pager, QStringLiteral("<div class=\"pages\">Pages: 1/5</div>"));
        QString message;
        QCOMPARE(kindOf([&] { readEnginePage(phpwind(), markup.toUtf8(), {}, 1); }, &message), ErrorKind::PageContent);
        QVERIFY2(message.startsWith(QStringLiteral("论坛配置 phpwind 在第 1 页的翻页栏上没有读出页数")), qPrintable(message));

        // Discuz! X keeps a deleted post in its place where the thread counts every post (viewthread_node.htm).
        QString discuzMarkup = discuzPage(threePosts(), "utf-8", 1);
        const QString deleted = QStringLiteral(
            "<div id=\"post_1003\"><table id=\"pid1003\" summary=\"pid1003\" cellspacing=\"0\" cellpadding=\"0\"><tbody><tr>"
            "<td class=\"pls\"></td><td class=\"plc\"><div class=\"pi\"><strong><a><em>3</em><sup>#</sup></a></strong></div>"
            "<div class=\"pct\">无效楼层，该帖已经被删除</div></td></tr></tbody></table></div>");
        // The deleted post goes in before post 1005, between two good ones, so the test also shows
        // that reading carries on past it. The block has an id and a floor but neither author nor
        // time, and must be passed over, unlike an ordinary reply without a time, which is an
        // error.
        discuzMarkup.insert(discuzMarkup.indexOf(QStringLiteral("<div id=\"post_1005\"")), deleted);
        QCOMPARE(rowsOf(readEnginePage(discuz(), discuzMarkup.toUtf8(), {}, 1)), threeRows);
    }

    // The demo forum's 5-page thread walked page by page through the engine in each charset: its last half hour's
    // posts showing their age (the whole time in a title), after an edit, a deletion and a reply stuck to
    // the top, the whole table as the forum holds it. The same from the built-in engines shipped as files in
    // profiles/ beside the program, read as a user's profile is.
    void theDemoForumsThreadReadsWhole_data()
    {
        // shippedFile chooses where the engine comes from: built into the program or read from its
        // TOML file. Both go through the same walk and the same expectations, so a shipped file
        // that drifts from the built-in engine in what it reads here fails its own rows.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("shippedFile");
        for (const bool shipped : {false, true}) {
            const char *from = shipped ? ", shipped profile" : "";
            // The address names page 2 in several rows, though the walk below starts at page 1:
            // the address serves to find the engine and the thread, not the starting page.
            QTest::addRow("Discuz! X, GBK%s", from) << "discuz" << "gbk" << "thread-1-2-1.html" << shipped;
            QTest::addRow("Discuz! X, UTF-8%s", from) << "discuz" << "utf-8" << "thread-1-2-1.html" << shipped;
            QTest::addRow("Discuz! X, Big5%s", from) << "discuz" << "big5" << "thread-1-2-1.html" << shipped;
            QTest::addRow("Discuz! X archiver, GBK%s", from) << "discuz-archiver" << "gbk" << "archiver/?tid-1.html&page=2" << shipped;
            QTest::addRow("Discuz! X archiver, UTF-8%s", from) << "discuz-archiver" << "utf-8" << "archiver/?tid-1.html" << shipped;
            QTest::addRow("PHPWind, GBK%s", from) << "phpwind" << "gbk" << "read-htm-tid-1-page-2.html" << shipped;
            QTest::addRow("PHPWind, UTF-8%s", from) << "phpwind" << "utf-8" << "read-htm-tid-1-page-2.html" << shipped;
        }
    }
    void theDemoForumsThreadReadsWhole()
    {
        QFETCH(QString, engine);
        QFETCH(QString, charset);
        QFETCH(QString, address);
        QFETCH(bool, shippedFile);
        // With 45 posts and 10 to a page the thread has 5 pages. The fixed clock of 09:00 makes
        // the times predictable and puts the posts from 08:30 on inside the last half hour, where
        // the forum shows their age.
        DemoForumProcess forum({"--engine", engine, "--charset", charset, "--total-replies", "45", "--replies", "10", "--now",
                                "2008-05-06T09:00"});
        QVERIFY(forum.running());
        const bool traditional = charset == "big5";
        const bool phpwind = engine == "phpwind";
        // The archiver shows no floors and no post ids, and the edit note as words of the post.
        const bool archiver = engine == "discuz-archiver";
        const QString edited = traditional ? "改過了" : "改过了";
        // The changes are made before the first page is fetched, so the whole walk sees one state
        // of the forum. The new text is percent-encoded because it travels in a query string and
        // is not ASCII.
        forum.control("edit?floor=3&text=" + QUrl::toPercentEncoding(edited));
        forum.control("delete?floor=5");
        forum.control("pin?floor=15");
        std::optional<ThreadAddress> thread = threadAddressOf(builtInEngines(), QUrl(forum.base() + address));
        QVERIFY(thread);
        QCOMPARE(thread->engine->id, phpwind ? QStringLiteral("phpwind") : archiver ? engine : QStringLiteral("discuz-x"));
        // Declared outside the if because the thread refers to its engine through a pointer, and
        // the walk and the findpost check below still read through it. An engine local to the if
        // block would be gone by then.
        std::optional<ForumEngine> shipped;
        if (shippedFile) {
            QFile file(QStringLiteral(SHIPPED_PROFILES) + "/" + thread->engine->id + ".toml");
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            shipped = readForumEngine(file.readAll(), QFileInfo(file).fileName());
            // Reads the address again with the engine from the file, so that the page addresses as
            // well as the pages' contents come from the file and not from the built-in engine.
            thread = threadAddressOf(*shipped, QUrl(forum.base() + address));
            QVERIFY(thread);
        }
        HttpClient http;
        std::vector<Row> rows;
        // The total starts at 1 so that the first page is fetched at all; that page then gives the
        // real total. It is taken anew from each page, so a later page that misread it would cut
        // the walk short or lengthen it, and the check after the loop would notice.
        int total = 1;
        for (int page = 1; page <= total; ++page) {
            const EnginePage read = readEnginePage(*thread->engine, http.get(pageAddress(*thread, page).toUtf8()), {}, page);
            QCOMPARE(charsetName(read.charset).toLower(), charset);
            total = read.pageTotal;
            const std::vector<Row> pageRows = rowsOf(read);
            rows.insert(rows.end(), pageRows.begin(), pageRows.end());
        }
        QCOMPARE(total, 5);
        const QStringList names = traditional ? QStringList{"張三", "李四", "王五", "趙六", "小明", "alice"}
                                              : QStringList{"张三", "李四", "王五", "赵六", "小明", "alice"};
        std::vector<Row> expected;
        // Rebuilds by rule what the demo forum was told to hold. Floor n is written by names[n %
        // 6] at 08:00 plus n minutes and has the id 1000 + n. Floor 3 has the edited text, floor 5
        // is gone, and floor 15 must occur once, at its own place, although it is also stuck to
        // the top.
        for (int floor = 0; floor < 45; ++floor) {
            if (floor == 5)
                continue;
            const QString text = floor == 3 ? edited
                : (traditional ? QString("第%1樓的回覆：今天天氣很好，我們一起去公園散步吧，順便聊聊這個帖子。")
                               : QString("第%1楼的回复：今天天气很好，我们一起去公园散步吧，顺便聊聊这个帖子。")).arg(floor);
            // The archiver gives no id, PHPWind calls the opening post tpc, and the rest are
            // numbers: floor 12 is "1012".
            const QString postId = archiver ? QString() : phpwind && floor == 0 ? QString("tpc") : QString::number(1000 + floor);
            // Floor 44, the last one, gives 08:44. The seconds are zero even for the posts that
            // show an age, because their whole time is read from the title.
            const QString time = QString("2008-05-06 %1:%2:00").arg(8 + floor / 60, 2, 10, QChar('0')).arg(floor % 60, 2, 10, QChar('0'));
            // In the archiver the floor is -1 for "not shown", and the edit note is part of the
            // text, naming 赵六 because 3 % 6 picks the fourth name. The edited mark stays false,
            // since the note is not recognised there.
            if (archiver)
                expected.emplace_back(names.at(floor % 6),
                                      floor == 3 ? QString("本帖最后由 赵六 于 2008-5-6 08:03 编辑 ") + text : text, time, -1,
                                      postId, false);
            else
                // 楼主 is 0; after it, the number the forum writes: Discuz! X counts its first post as 1.
                expected.emplace_back(names.at(floor % 6), text, time, floor == 0 || phpwind ? floor : floor + 1, postId,
                                      floor == 3);
        }
        QCOMPARE(rows, expected);
        if (!phpwind && !archiver) {
            // A findpost link is sent on to the page holding the post.
            const QByteArray found = http.get((forum.base() + "forum.php?mod=redirect&goto=findpost&ptid=1&pid=1015").toUtf8());
            // Post 1015 is on page 2. With floor 5 deleted, page 1 holds floors 0 to 4 and 6 to
            // 10, so page 2 starts with floor 11, id 1011. The first reply read must be that one
            // and not the pinned 1015.
            QCOMPARE(readEnginePage(*thread->engine, found, {}, 2).replies.front().postId, QStringLiteral("1011"));
        }
    }

    // A time written relative to the answer, without the whole time in a title: counted back from the Date header,
    // in the forum's time zone (Beijing time: 04:34:56 GMT is 12:34:56 there).
    void relativeTimesCountFromTheAnswer_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("time");
        QTest::newRow("just now") << "刚刚" << "2012-03-04 12:34:56";
        QTest::newRow("just now, traditional") << "剛剛" << "2012-03-04 12:34:56";
        QTest::newRow("seconds") << "20 秒前" << "2012-03-04 12:34:36";
        QTest::newRow("minutes") << "5&nbsp;分钟前" << "2012-03-04 12:29:56";
        QTest::newRow("half an hour") << "半小时前" << "2012-03-04 12:04:56";
        // 13 hours before 12:34:56 is 23:34:56 of the day before, so the date has to move with the
        // hours. The seconds of the answer are kept in such differences.
        QTest::newRow("hours, over midnight") << "13 小時前" << "2012-03-03 23:34:56";
        // 昨天 and 前天 name a day and a clock time, not a difference: the date is counted back from 4
        // March and the time is taken as written, with seconds 00.
        QTest::newRow("yesterday") << "昨天&nbsp;08:05" << "2012-03-03 08:05:00";
        QTest::newRow("the day before") << "前天 23:59" << "2012-03-02 23:59:00";
        QTest::newRow("days") << "3 天前" << "2012-03-01 12:34:56";
        QTest::newRow("an absolute time beside") << "2012-3-1 10:00" << "2012-03-01 10:00:00";
    }
    void relativeTimesCountFromTheAnswer()
    {
        QFETCH(QString, written);
        QFETCH(QString, time);
        std::vector<Post> posts = threePosts();
        // Just the first post's time is replaced, and it has no title with the whole time, so
        // nothing but the written words and the moment of the answer can give the result.
        posts[0].time = "发表于 " + written;
        // The Date header's moment, in UTC. Eight hours on it is 12:34:56 of the same day, from
        // which the rows above count.
        const QDateTime answered(QDate(2012, 3, 4), QTime(4, 34, 56), Qt::UTC);
        const EnginePage page = readEnginePage(discuz(), Gbk::encode(discuzPage(posts, "gbk", 1)), {}, 1, answered);
        QCOMPARE(page.replies.front().time.toString("yyyy-MM-dd HH:mm:ss"), time);
    }

    // A forum's time is its wall clock: read the same whatever the machine's time zone, a daylight-saving gap
    // there included.
    void wallClockTimesReadInEveryZone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("time");
        QTest::newRow("Discuz! X") << "2012-3-4 12:34:56" << "yyyy-M-d HH:mm:ss" << "2012-03-04 12:34:56";
        // In Berlin the clocks jumped from 02:00 to 03:00 on this day, so 02:30 did not exist
        // there. Read as local time it would be invalid or moved by an hour.
        QTest::newRow("Berlin's spring gap") << "2021-3-28 02:30" << "yyyy-M-d HH:mm" << "2021-03-28 02:30:00";
        QTest::newRow("Chinese date") << "2012年3月4日 08:05" << "yyyy年M月d日 HH:mm" << "2012-03-04 08:05:00";
        QTest::newRow("blanks in the date") << "4 3 2012 08:05" << "d M yyyy HH:mm" << "2012-03-04 08:05:00";
        QTest::newRow("a date alone") << "2012/03/04" << "yyyy/MM/dd" << "2012-03-04 00:00:00";
        QTest::newRow("the time first") << "08:05 2012-3-4" << "HH:mm yyyy-M-d" << "2012-03-04 08:05:00";
        // An empty expected time means the result must be invalid. Here the format asks for a
        // clock time that the text lacks, and it must not be filled in with midnight; in the row
        // below, 30 February must not roll over into March.
        QTest::newRow("no time there") << "2012-3-4" << "yyyy-M-d HH:mm" << "";
        QTest::newRow("a day that is none") << "2012-2-30 08:05" << "yyyy-M-d HH:mm" << "";
    }
    void wallClockTimesReadInEveryZone()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QString, time);
        // A null value means TZ was not set at all, in which case it is removed again afterwards
        // and not set to an empty string.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        const QDateTime read = wallClockTime(text, format);
        // The zone is put back before the first QCOMPARE, because a failing QCOMPARE returns from
        // the function at once and the remaining tests would then run in Berlin's time.
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        QCOMPARE(read.isValid() ? read.toString("yyyy-MM-dd HH:mm:ss") : QString(), time);
        // UTC has no daylight-saving gaps, which is what lets a wall clock such as 02:30 be kept
        // unchanged.
        if (read.isValid())
            QCOMPARE(read.timeSpec(), Qt::UTC);
    }

    // With a total of 1 the page has no pager, and that absence means one page. It is a different
    // case from a pager that is present but cannot be read, which is an error.
    void aThreadOfOnePageHasNoPager()
    {
        const EnginePage page = readEnginePage(discuz(), Gbk::encode(discuzPage(threePosts(), "gbk", 1)), {}, 1);
        QCOMPARE(page.pageTotal, 1);
        QCOMPARE(rowsOf(page), threeRows);
    }

    // Each row is a page that answers the request for page 3 without being a good page of the
    // thread. The kind sorts them: Login when signing in is needed, NotThreadPage when the forum
    // refuses, Network when the block is a passing one, PageContent when the page's own contents
    // do not read.
    void pagesThatAreNotTheThreads_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const auto messagePage = [](const QString &message) {
            return Gbk::encode(DiscuzMarkup::messagePage(message, "gbk"));
        };
        QTest::newRow("sign in first") << messagePage("您需要先登录才能继续本操作") << int(ErrorKind::Login)
                                       << "Discuz! X 要求登录才能看第 3 页：您需要先登录才能继续本操作";
        QTest::newRow("thread gone") << messagePage("抱歉，指定的主题不存在或已被删除或正在被审核")
                                     << int(ErrorKind::NotThreadPage) << "帖子不在了：抱歉，指定的主题不存在或已被删除或正在被审核";
        QTest::newRow("form check") << messagePage("抱歉，您的请求来路不正确或表单验证串不符")
                                    << int(ErrorKind::NotThreadPage) << "Discuz! X 没有给出第 3 页：抱歉，您的请求来路不正确或表单验证串不符";
        QTest::newRow("captcha") << messagePage("请输入验证码后继续浏览") << int(ErrorKind::NotThreadPage)
                                 << "Discuz! X 在第 3 页要求输入验证码：请输入验证码后继续浏览";
        const auto securityPage = [](const QString &subject, const QString &message) {
            return Gbk::encode(DiscuzMarkup::securityPage(subject, message, "gbk"));
        };
        // This and the reload page are blocks that pass by themselves, so they count as Network
        // and tell the user to go on later. The proxy page uses the same layout but will not pass
        // with time, so it is a NotThreadPage.
        QTest::newRow("refreshed too fast") << securityPage("频繁刷新限制", "您访问本站速度过快或者刷新间隔时间小于两秒！请等待页面自动跳转 ...")
                                            << int(ErrorKind::Network) << "Discuz! X 暂时拦下了第 3 页：频繁刷新限制。过一会儿再继续";
        QTest::newRow("reload asked") << securityPage("页面重载开启", "欢迎光临本站，页面正在重新载入，请稍候 ...")
                                      << int(ErrorKind::Network) << "Discuz! X 暂时拦下了第 3 页：页面重载开启。过一会儿再继续";
        QTest::newRow("no proxies") << securityPage("代理服务器访问限制", "本站现在限制使用代理服务器访问，请去除您的代理设置，直接访问本站。")
                                    << int(ErrorKind::NotThreadPage) << "Discuz! X 没有给出第 3 页：代理服务器访问限制";
        // The page has no word for a captcha in its subject; the sum to be answered, shown with an
        // input field, still has to be reported as one.
        QTest::newRow("a sum to answer") << securityPage("7 + 12 + 3 = ?", "<input type=\"text\" name=\"answer\" size=\"8\" maxlength=\"150\" />")
                                         << int(ErrorKind::NotThreadPage) << "Discuz! X 在第 3 页要求输入验证码：7 + 12 + 3 = ?";
        QTest::newRow("no replies, no message") << Gbk::encode("<html><body><p>维护中</p></body></html>")
                                                << int(ErrorKind::PageContent) << "论坛配置 discuz-x 在第 3 页没有找到回复";
        std::vector<Post> timeless = threePosts();
        // Words that are neither a date nor one of the relative forms. The message counts replies
        // from 1, so index 1 here is 第 2 条, and the whole page fails instead of storing that reply
        // without a time.
        timeless[1].time = "很久以前";
        QTest::newRow("a reply without a time") << Gbk::encode(discuzPage(timeless, "gbk", 3)) << int(ErrorKind::PageContent)
                                                << "论坛配置 discuz-x 在第 3 页第 2 条回复上没有找到时间";
        QByteArray broken = Gbk::encode(discuzPage(threePosts(), "gbk", 3));
        // In GBK 0x81 opens a two-byte character, and 0x20 cannot be its second byte. The pair
        // goes in before the first 李四, in the middle of an otherwise good page, which must then be
        // refused whole and not stored with a replacement character.
        broken.insert(broken.indexOf(Gbk::encode("李四")), "\x81\x20");
        QTest::newRow("bytes that are no GBK") << broken << int(ErrorKind::PageContent) << "第 3 页不是有效的 GBK 文本，没有存入";
        // E6 AF is the start of a three-byte UTF-8 character, and the "<" after it is not the
        // third byte.
        QTest::newRow("bytes that are no UTF-8") << QByteArray("<html><head><meta charset=\"utf-8\"></head><body>\xE6\xAF</body></html>")
                                                 << int(ErrorKind::PageContent) << "第 3 页不是有效的 UTF-8 文本，没有存入";
    }
    void pagesThatAreNotTheThreads()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QString said;
        // The 3 is the page the messages name. The header is empty, so the charset comes from the
        // body.
        QCOMPARE(int(kindOf([&] { readEnginePage(discuz(), body, {}, 3); }, &said)), kind);
        QCOMPARE(said, message);
    }

    void engineFilesWithAFaultSayWhere_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("fault");
        const QByteArray head = "name = \"Mine\"\n"
                                "[address]\n"
                                "forms = [ { path = \"t-{tid}.html\" } ]\n"
                                "page = \"{base}t-{tid}-{page}.html\"\n";
        const QByteArray page = "[page]\n"
                                "replies = \"//div[@class='post']\"\n"
                                "author = \".//b\"\n"
                                "time = \".//i\"\n"
                                "time_formats = \"yyyy-MM-dd HH:mm\"\n"
                                "text = \".//p\"\n";
        QTest::newRow("unknown key") << head + page + "colour = \"red\"\n" << 11 << "unknown key page.colour";
        QTest::newRow("XPath that does not compile") << head + page + "floor = \".//em[\"\n" << 11
                                                     << "page.floor: the XPath .//em[ does not compile";
        QTest::newRow("time format that reads no time") << head + QByteArray(page).replace("yyyy-MM-dd HH:mm", "日期")
                                                        << 9 << "the time format 日期 reads no time";
        QTest::newRow("a list where a text belongs") << QByteArray("name = [\"a\"]\n") + head.mid(13) + page << 1
                                                     << "name is not a text in quotes";
        QTest::newRow("an address form without the thread") << QByteArray(head).replace("t-{tid}.html", "t.html") + page
                                                            << 3 << "the address form names no {tid}";
        QTest::newRow("a required key missing") << head + QByteArray(page).replace("text = \".//p\"\n", "") << 1
                                                << "page.text is missing";
        QTest::newRow("not TOML") << head + "[page\n" << 5 << "";
        QTest::newRow("unknown charset") << "charset = \"latin-9\"\n" + head + page << 1
                                         << "charset latin-9 is not one of utf-8, gbk, gb18030, big5";
        QTest::newRow("a path pattern that matches no address") << QByteArray(head).replace("t-{tid}.html", "t/{tid}.html") + page
                                                                << 3 << "the address form's path t/{tid}.html has a '/'";
        QTest::newRow("a host that is no host name") << QByteArray(head).replace("[address]\n", "[address]\nhosts = [\"bbs example.com\"]\n") + page
                                                     << 3 << "address.hosts: bbs example.com is not a host name";
    }

    // An engine that names its hosts reads addresses on them alone, a port where the host names one.
    void anEngineReadsTheHostsItNames_data()
    {
        // The hosts column holds the inside of a TOML array, quotes included. An empty one leaves
        // the key out altogether, which allows any host.
        QTest::addColumn<QString>("hosts");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("reads");
        QTest::newRow("any host") << "" << "http://bbs.example.com/t-5.html" << true;
        // Host names compare without regard to case.
        QTest::newRow("its host") << "\"bbs.example.com\"" << "http://BBS.example.com/t-5.html" << true;
        QTest::newRow("another host") << "\"bbs.example.com\"" << "http://www.example.com/t-5.html" << false;
        QTest::newRow("a subdomain") << "\"*.example.com\"" << "http://bbs.example.com/t-5.html" << true;
        QTest::newRow("the domain itself") << "\"*.example.com\"" << "http://example.com/t-5.html" << true;
        // "*.example.com" covers the subdomains and the domain itself, but it has to match at a
        // dot: badexample.com ends in the same letters and is refused.
        QTest::newRow("a lookalike") << "\"*.example.com\"" << "http://badexample.com/t-5.html" << false;
        QTest::newRow("its port") << "\"127.0.0.1:8080\"" << "http://127.0.0.1:8080/t-5.html" << true;
        QTest::newRow("another port") << "\"127.0.0.1:8080\"" << "http://127.0.0.1:9090/t-5.html" << false;
    }
    void anEngineReadsTheHostsItNames()
    {
        QFETCH(QString, hosts);
        QFETCH(QString, address);
        QFETCH(bool, reads);
        const QByteArray file = "name = \"Mine\"\n[address]\n" + (hosts.isEmpty() ? QByteArray() : "hosts = [" + hosts.toUtf8() + "]\n")
            + "forms = [ { path = \"t-{tid}.html\" } ]\npage = \"{base}t-{tid}-{page}.html\"\n"
              "[page]\nreplies = \"//div\"\nauthor = \".//b\"\ntime = \".//i\"\ntime_formats = \"yyyy-MM-dd HH:mm\"\ntext = \".//p\"\n";
        // Kept in a named variable because the ThreadAddress refers to its engine by pointer; a
        // temporary would be gone after the next statement.
        const ForumEngine engine = readForumEngine(file, "mine.toml");
        const std::optional<ThreadAddress> thread = threadAddressOf(engine, QUrl(address));
        QCOMPARE(thread.has_value(), reads);
        if (reads)
            QCOMPARE(thread->tid, 5);
    }
    void engineFilesWithAFaultSayWhere()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QString, fault);
        try {
            readForumEngine(file, "mine.toml");
            // QFAIL ends the test, so a file accepted by mistake cannot slip past the checks in
            // the catch.
            QFAIL("the fault was not found");
        } catch (const EngineFileError &error) {
            QCOMPARE(error.file(), QStringLiteral("mine.toml"));
            QCOMPARE(error.line(), line);
            // Compared by its beginning, so that details after it, such as a library's own
            // explanation, can vary.
            QVERIFY2(error.fault().startsWith(fault), qPrintable(error.fault()));
        }
    }

    // The browser's session as the user hands it over: the lines for the cookie engine, how many the forum is sent,
    // how many had expired; or the part that does not read.
    void theBrowsersCookiesRead_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("forThisForum");
        QTest::addColumn<int>("expired");
        QTest::addColumn<QString>("fault");
        // The two moments lie on either side of the fixed 1700000000 that the test gives as the
        // present, so the outcome does not depend on the day the test runs.
        const QByteArray later = QByteArray::number(1800000000), past = QByteArray::number(1600000000);
        // A header gives names and values alone, so the remaining fields are filled in: the
        // forum's host in lower case, no subdomains, the path /, and expiry 0 for a session
        // cookie. A pair is split at its first "=", so b keeps the value x=y.
        QTest::newRow("a header") << QByteArray("Cookie: a=1; b=x=y") << QList<QByteArray>{"bbs.example.com\tFALSE\t/\tFALSE\t0\ta\t1",
                                                                                        "bbs.example.com\tFALSE\t/\tFALSE\t0\tb\tx=y"}
                                  << 2 << 0 << "";
        QTest::newRow("a header's value alone, a blank value") << QByteArray(" a=1;b=; ")
                                                               << QList<QByteArray>{"bbs.example.com\tFALSE\t/\tFALSE\t0\ta\t1",
                                                                                    "bbs.example.com\tFALSE\t/\tFALSE\t0\tb\t"}
                                                               << 2 << 0 << "";
        // All four cookies are kept as lines, but for /topic/1 on bbs.example.com just a and b are
        // sent: c has another path and d another host. The plain # line is a comment, while
        // #HttpOnly_ is a prefix before a real cookie and is taken off. Line ends may be CRLF or
        // LF.
        QTest::newRow("cookies.txt, hosts and paths")
            << "# Netscape HTTP Cookie File\r\n.example.com\tTRUE\t/\tFALSE\t" + later + "\ta\t1\r\n#HttpOnly_bbs.example.com\tFALSE\t/topic"
                   "\tFALSE\t0\tb\t2\nbbs.example.com\tFALSE\t/other\tFALSE\t0\tc\t3\nwww.example.org\tFALSE\t/\tFALSE\t0\td\t4\n"
            << QList<QByteArray>{".example.com\tTRUE\t/\tFALSE\t" + later + "\ta\t1", "bbs.example.com\tFALSE\t/topic\tFALSE\t0\tb\t2",
                                 "bbs.example.com\tFALSE\t/other\tFALSE\t0\tc\t3", "www.example.org\tFALSE\t/\tFALSE\t0\td\t4"}
            << 2 << 0 << "";
        // An expired cookie is counted but left out of the lines, and is not an error.
        QTest::newRow("an expired cookie") << "bbs.example.com\tFALSE\t/\tFALSE\t" + past + "\ta\t1\n" << QList<QByteArray>{} << 0 << 1 << "";
        // One bad line rejects the whole file, although the second line is good; a session taken
        // in part could look signed in when it is not.
        QTest::newRow("a line of six fields") << QByteArray("bbs.example.com\tFALSE\t/\tFALSE\t0\ta\nbbs.example.com\tFALSE\t/\tFALSE\t0\tb\t1\n")
                                              << QList<QByteArray>{} << 0 << 0 << "cookies.txt 第 1 行读不了";
        // The length 37 is given because the literal holds a zero byte, at which the constructor
        // without a length would stop.
        QTest::newRow("a control character in a domain") << QByteArray("bbs.exa\0mple.com\tFALSE\t/\tFALSE\t0\ta\t1\n", 37)
                                                         << QList<QByteArray>{} << 0 << 0 << "cookies.txt 第 1 行读不了";
        QTest::newRow("a header part without a value") << QByteArray("a=1; b") << QList<QByteArray>{} << 0 << 0
                                                       << "Cookie 里的“b”不是 名字=值";
        QTest::newRow("two header lines") << QByteArray("a=1\nb=2") << QList<QByteArray>{} << 0 << 0 << "Cookie 只有一行";
        QTest::newRow("nothing") << QByteArray("  ") << QList<QByteArray>{} << 0 << 0 << "Cookie 是空的";
    }
    void theBrowsersCookiesRead()
    {
        QFETCH(QByteArray, given);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(int, forThisForum);
        QFETCH(int, expired);
        QFETCH(QString, fault);
        try {
            // The host is in capitals to show that cookies match it in any case, and the query is
            // not part of the path they are matched against.
            const BrowserCookies cookies = readBrowserCookies(given, QUrl("http://BBS.example.com/topic/1?pg=2"),
                                                              QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
            QCOMPARE(cookies.lines, lines);
            QCOMPARE(cookies.forThisForum, forThisForum);
            QCOMPARE(cookies.expired, expired);
            // Reached when nothing was thrown: a row that expects a fault fails here, as its text
            // is not empty.
            QCOMPARE(QString(), fault);
        } catch (const AppError &error) {
            // The check for an empty fault is needed because startsWith is true for an empty
            // string, and an unexpected error would otherwise pass.
            QVERIFY2(!fault.isEmpty() && error.message().startsWith(fault), qPrintable(error.message()));
            QCOMPARE(error.kind(), ErrorKind::Usage);
        }
    }

    // The limit is counted in GBK bytes, not characters. Twenty-five Chinese characters of two
    // bytes fill the 50 exactly and are kept whole.
    void excerptsKeepFiftyBytesOfGbk_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QByteArray>("excerpt");
        QTest::newRow("short") << "hello 你好" << Gbk::encode("hello 你好");
        QTest::newRow("exactly fifty") << QString(25, QChar(0x4F60)) << Gbk::encode(QString(25, QChar(0x4F60)));
        // The leading "a" makes the positions odd: 1 + 24 * 2 is 49, and byte 50 would be the
        // first half of the next character. That half is dropped, so the excerpt is 49 bytes long.
        QTest::newRow("a character cut in two is dropped") << "a" + QString(30, QChar(0x4F60))
                                                           << Gbk::encode("a" + QString(24, QChar(0x4F60)));
        // The emoji is two UTF-16 units in a QString but one character, and it must become one
        // question mark, not two.
        QTest::newRow("no GBK form") << QString::fromUtf8("\xF0\x9F\x98\x80 ok") << QByteArray("? ok");
    }
    void excerptsKeepFiftyBytesOfGbk()
    {
        QFETCH(QString, words);
        QFETCH(QByteArray, excerpt);
        QCOMPARE(replyExcerpt(words), excerpt);
    }
};

// Runs the slots under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestForumEngines)
#include "test_forumengines.moc"
