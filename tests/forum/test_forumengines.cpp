// Forum engines as data: which addresses name a thread, what a Discuz! X page says, how an engine's file is read.
// The pages are written after Discuz! X's own templates (forum/viewthread_node.htm, viewthread_node_body.htm, the
// pager of helper_page::multi(), showmessage()).
#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/ForumEngine.h"
#include "forum/PageText.h"

#include <QHash>
#include <QTest>

namespace {

struct Post
{
    QString pid, floor, author, time, message;
};

QString postMarkup(const Post &post)
{
    return QStringLiteral(
               "<div id=\"post_%1\"><table id=\"pid%1\" class=\"plhin\" summary=\"pid%1\" cellspacing=\"0\" cellpadding=\"0\">\n"
               "<tr><td class=\"pls\" rowspan=\"2\"><div id=\"favatar%1\" class=\"pls favatar\">\n"
               "<div class=\"pi\"><div class=\"authi\"><a href=\"home.php?mod=space&amp;uid=7\" target=\"_blank\" class=\"xw1\">%3</a></div></div>\n"
               "</div></td>\n"
               "<td class=\"plc\"><div class=\"pi\"><strong><a href=\"forum.php?mod=redirect&amp;goto=findpost&amp;ptid=123&amp;pid=%1\" id=\"postnum%1\">%2</a></strong>\n"
               "<div class=\"pti\"><div class=\"authi\"><img class=\"authicn vm\" id=\"authicon%1\" src=\"x.gif\" />\n"
               "<em id=\"authorposton%1\">%4</em><span class=\"pipe\">|</span><a href=\"forum.php?mod=viewthread&amp;tid=123&amp;page=1&amp;authorid=7\" rel=\"nofollow\">只看该作者</a></div></div></div>\n"
               "<div class=\"pct\"><div class=\"pcb\"><div class=\"t_fsz\"><table cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"t_f\" id=\"postmessage_%1\">\n"
               "%5</td></tr></table></div></div></div></td></tr></table></div>\n")
        .arg(post.pid, post.floor, post.author, post.time, post.message);
}

// A thread page as Discuz! X's default template writes it.
QString discuzPage(const std::vector<Post> &posts, const QString &charset, int pageTotal)
{
    QString page = QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                  "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n<html><head>\n");
    if (!charset.isEmpty())
        page += QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=%1\" />\n").arg(charset);
    page += QStringLiteral("<title>比赛帖 - 灌水区 - Powered by Discuz!</title>\n"
                           "<meta name=\"generator\" content=\"Discuz! X3.4\" />\n</head><body>\n");
    if (pageTotal > 1)
        page += QStringLiteral("<div class=\"pgs mtm mbm cl\"><div class=\"pg\"><strong>1</strong><a href=\"forum.php?mod=viewthread&amp;tid=123&amp;page=2\">2</a>"
                               "<a href=\"forum.php?mod=viewthread&amp;tid=123&amp;page=%1\" class=\"last\">... %1</a>"
                               "<label><input type=\"text\" name=\"custompage\" class=\"px\" size=\"2\" title=\"输入页码，按回车快速跳转\" value=\"1\" />"
                               "<span title=\"共 %1 页\"> / %1 页</span></label>"
                               "<a href=\"forum.php?mod=viewthread&amp;tid=123&amp;page=2\" class=\"nxt\">下一页</a></div></div>\n")
                    .arg(pageTotal);
    page += QStringLiteral("<div id=\"postlist\" class=\"pl bm\">\n");
    for (const Post &post : posts)
        page += postMarkup(post);
    page += QStringLiteral("<div id=\"postlistreply\" class=\"pl\"><div id=\"post_new\" class=\"viewthread_table\" style=\"display: none\"></div></div>\n"
                           "</div></body></html>\n");
    return page;
}

const std::vector<Post> &threePosts()
{
    static const std::vector<Post> posts{
        {"1001", "楼主", "张三", "发表于 2012-3-4 12:34:56", "比赛开始了，<b>欢迎</b>回帖&nbsp;&amp;参加！<br />\n第二行"},
        {"1002", "沙发", "李四",
         "发表于 <span title=\"2012-3-5 08:00:01\">3&nbsp;天前</span>",
         "<i class=\"pstatus\"> 本帖最后由 李四 于 2012-3-5 09:00 编辑 </i><br />\n"
         "<div class=\"quote\"><blockquote><font size=\"2\"><font color=\"#999999\">张三 发表于 2012-3-4 12:34</font></font><br />比赛开始了</blockquote></div><br />\n"
         "   支持   一下\n\n"},
        {"1005", "<em>5</em><sup>#</sup>", "alice", "发表于 2012-3-6 23:59", "<script>var x = 1;</script>hello <a href=\"x\">world</a>"},
    };
    return posts;
}

// A page in Big5, its own bytes for the characters the Big5 rows use (the Windows build's Qt has no Big5
// encoder); markup is ASCII, any other character '?'.
QByteArray big5Bytes(const QString &text)
{
    static const QHash<QChar, QByteArray> codes{
        {u'張', "b169"}, {u'三', "a454"}, {u'比', "a4f1"}, {u'賽', "c1c9"}, {u'開', "b67d"}, {u'始', "a96c"},
        {u'了', "a446"}, {u'樓', "bcd3"}, {u'主', "a544"}, {u'沙', "a846"}, {u'發', "b56f"}, {u'李', "a7f5"},
        {u'四', "a57c"}, {u'支', "a4e4"}, {u'持', "abf9"}, {u'一', "a440"}, {u'下', "a455"}};
    QByteArray bytes;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            bytes += char(c.unicode());
        else
            bytes += codes.contains(c) ? QByteArray::fromHex(codes.value(c)) : QByteArray("?");
    }
    return bytes;
}

const ForumEngine &discuz()
{
    const ForumEngine *engine = builtInEngine("discuz-x");
    if (!engine)
        qFatal("the Discuz! X engine is not built in");
    return *engine;
}

using Row = std::tuple<QString, QString, QString, int, QString, bool>; // author, text, time, floor, post id, edited

std::vector<Row> rowsOf(const EnginePage &page)
{
    std::vector<Row> rows;
    for (const EngineReply &reply : page.replies)
        rows.emplace_back(reply.author, reply.text, reply.time.toString("yyyy-MM-dd HH:mm:ss"), reply.floor,
                          reply.postId, reply.edited);
    return rows;
}

const std::vector<Row> threeRows{
    {"张三", "比赛开始了，欢迎回帖 &参加！ 第二行", "2012-03-04 12:34:56", 1, "1001", false},
    {"李四", "支持 一下", "2012-03-05 08:00:01", 2, "1002", true},
    {"alice", "hello world", "2012-03-06 23:59:00", 5, "1005", false},
};

ErrorKind kindOf(const std::function<void()> &call, QString *message = nullptr)
{
    try {
        call();
    } catch (const AppError &error) {
        if (message)
            *message = error.message();
        return error.kind();
    }
    return ErrorKind::Other;
}

} // namespace

class TestForumEngines : public QObject
{
    Q_OBJECT

private slots:
    void addressesNameTheThread_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<qlonglong>("tid");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("canonical");
        const QString canonical = "http://bbs.example.com/forum.php?mod=viewthread&tid=123&page=1";
        QTest::newRow("viewthread") << "http://bbs.example.com/forum.php?mod=viewthread&tid=123" << 123LL << 1 << canonical;
        QTest::newRow("viewthread, page and extra")
            << "http://bbs.example.com/forum.php?mod=viewthread&tid=123&extra=page%3D1&page=2" << 123LL << 2 << canonical;
        QTest::newRow("parameters in another order, a fragment")
            << "http://bbs.example.com/forum.php?page=3&tid=123&mod=viewthread&authorid=5&from=album&mobile=2#pid456"
            << 123LL << 3 << canonical;
        QTest::newRow("rewritten") << "http://bbs.example.com/thread-123-4-1.html" << 123LL << 4 << canonical;
        QTest::newRow("findpost") << "http://bbs.example.com/forum.php?mod=redirect&goto=findpost&ptid=123&pid=456"
                                  << 123LL << 1 << canonical;
        QTest::newRow("in a folder, https") << "https://example.com/bbs/thread-9-1-2.html" << 9LL << 1
                                            << "https://example.com/bbs/forum.php?mod=viewthread&tid=9&page=1";
        QTest::newRow("a port, a user name dropped") << "http://me@127.0.0.1:8080/forum.php?mod=viewthread&tid=5" << 5LL << 1
                                                     << "http://127.0.0.1:8080/forum.php?mod=viewthread&tid=5&page=1";
        QTest::newRow("a forum's list") << "http://bbs.example.com/forum.php?mod=forumdisplay&fid=2" << 0LL << 0 << "";
        QTest::newRow("a thread id that is no number") << "http://bbs.example.com/forum.php?mod=viewthread&tid=12a" << 0LL << 0 << "";
        QTest::newRow("an archive page") << "http://bbs.example.com/read/1.html" << 0LL << 0 << "";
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
        if (!thread)
            return;
        QCOMPARE(thread->engine->id, QStringLiteral("discuz-x"));
        QCOMPARE(thread->tid, tid);
        QCOMPARE(thread->page, page);
        QCOMPARE(pageAddress(*thread, 1), canonical);
        // Page n of the thread reads back as the same thread and page.
        const auto again = threadAddressOf(builtInEngines(), QUrl(pageAddress(*thread, 7)));
        QVERIFY(again);
        QCOMPARE(again->tid, tid);
        QCOMPARE(again->page, 7);
    }

    void aDiscuzPageInItsCharset_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("charset");
        const QString gbkPage = discuzPage(threePosts(), "gbk", 12);
        QTest::newRow("GBK, said by the meta") << Gbk::encode(gbkPage) << QByteArray("text/html") << int(PageCharset::Gbk);
        QTest::newRow("GBK, said by nothing") << Gbk::encode(discuzPage(threePosts(), "", 12)) << QByteArray()
                                              << int(PageCharset::Gbk);
        QTest::newRow("UTF-8, said by the header over the meta")
            << discuzPage(threePosts(), "gbk", 12).toUtf8() << QByteArray("text/html; charset=UTF-8") << int(PageCharset::Utf8);
        QTest::newRow("UTF-8, said by the meta") << discuzPage(threePosts(), "utf-8", 12).toUtf8() << QByteArray()
                                                 << int(PageCharset::Utf8);
    }
    // A forum in Taiwan: traditional characters, its own floor names.
    void aBig5Page()
    {
        std::vector<Post> posts = threePosts();
        posts[0].floor = "樓主";
        posts[0].author = "張三";
        posts[0].message = "比賽開始了";
        posts[1].floor = "沙發";
        posts[1].author = "李四";
        posts[1].message = "支持 一下";
        const QByteArray body = big5Bytes(discuzPage(posts, "big5", 12));
        const EnginePage page = readEnginePage(discuz(), body, "text/html; charset=\"big5\"", 1);
        QCOMPARE(int(page.charset), int(PageCharset::Big5));
        QCOMPARE(rowsOf(page), (std::vector<Row>{
                                   {"張三", "比賽開始了", "2012-03-04 12:34:56", 1, "1001", false},
                                   {"李四", "支持 一下", "2012-03-05 08:00:01", 2, "1002", false},
                                   {"alice", "hello world", "2012-03-06 23:59:00", 5, "1005", false},
                               }));
    }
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

    void thePagesGeneratorNamesTheEngine_data()
    {
        QTest::addColumn<QString>("generator");
        QTest::addColumn<QString>("engine");
        QTest::newRow("Discuz! X3.4") << "Discuz! X3.4" << "discuz-x";
        QTest::newRow("Discuz! X2.5, another case") << "discuz! x2.5" << "discuz-x";
        QTest::newRow("Discuz! 7.2 is another engine") << "Discuz! 7.2" << "";
        QTest::newRow("none") << "" << "";
    }
    void thePagesGeneratorNamesTheEngine()
    {
        QFETCH(QString, generator);
        QFETCH(QString, engine);
        const ForumEngine *named = engineOfGenerator(builtInEngines(), generator);
        QCOMPARE(named ? named->id : QString(), engine);
    }

    void aThreadOfOnePageHasNoPager()
    {
        const EnginePage page = readEnginePage(discuz(), Gbk::encode(discuzPage(threePosts(), "gbk", 1)), {}, 1);
        QCOMPARE(page.pageTotal, 1);
        QCOMPARE(rowsOf(page), threeRows);
    }

    void pagesThatAreNotTheThreads_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const auto messagePage = [](const QString &message) {
            return Gbk::encode(QStringLiteral(
                "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" /></head><body>"
                "<div id=\"ct\" class=\"wp cl w\"><div class=\"nfl\"><div class=\"f_c altw\">"
                "<div id=\"messagetext\" class=\"alert_error\"><p>%1</p></div></div></div></div></body></html>").arg(message));
        };
        QTest::newRow("sign in first") << messagePage("您需要先登录才能继续本操作") << int(ErrorKind::Login)
                                       << "Discuz! X 要求登录才能看第 3 页：您需要先登录才能继续本操作";
        QTest::newRow("thread gone") << messagePage("抱歉，指定的主题不存在或已被删除或正在被审核")
                                     << int(ErrorKind::NotArchivePage) << "帖子不在了：抱歉，指定的主题不存在或已被删除或正在被审核";
        QTest::newRow("form check") << messagePage("抱歉，您的请求来路不正确或表单验证串不符")
                                    << int(ErrorKind::NotArchivePage) << "Discuz! X 没有给出第 3 页：抱歉，您的请求来路不正确或表单验证串不符";
        QTest::newRow("captcha") << messagePage("请输入验证码后继续浏览") << int(ErrorKind::NotArchivePage)
                                 << "Discuz! X 在第 3 页要求输入验证码：请输入验证码后继续浏览";
        QTest::newRow("no replies, no message") << Gbk::encode("<html><body><p>维护中</p></body></html>")
                                                << int(ErrorKind::PageContent) << "论坛配置 discuz-x 在第 3 页没有找到回复";
        std::vector<Post> timeless = threePosts();
        timeless[1].time = "刚刚";
        QTest::newRow("a reply without a time") << Gbk::encode(discuzPage(timeless, "gbk", 3)) << int(ErrorKind::PageContent)
                                                << "论坛配置 discuz-x 在第 3 页第 2 条回复上没有找到时间";
        QByteArray broken = Gbk::encode(discuzPage(threePosts(), "gbk", 3));
        broken.insert(broken.indexOf(Gbk::encode("李四")), "\x81\x20");
        QTest::newRow("bytes that are no GBK") << broken << int(ErrorKind::PageContent) << "第 3 页不是有效的 GBK 文本，没有存入";
        QTest::newRow("bytes that are no UTF-8") << QByteArray("<html><head><meta charset=\"utf-8\"></head><body>\xE6\xAF</body></html>")
                                                 << int(ErrorKind::PageContent) << "第 3 页不是有效的 UTF-8 文本，没有存入";
    }
    void pagesThatAreNotTheThreads()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QString said;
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
    }
    void engineFilesWithAFaultSayWhere()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QString, fault);
        try {
            readForumEngine(file, "mine.toml");
            QFAIL("the fault was not found");
        } catch (const EngineFileError &error) {
            QCOMPARE(error.file(), QStringLiteral("mine.toml"));
            QCOMPARE(error.line(), line);
            QVERIFY2(error.fault().startsWith(fault), qPrintable(error.fault()));
        }
    }

    void excerptsKeepFiftyBytesOfGbk_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QByteArray>("excerpt");
        QTest::newRow("short") << "hello 你好" << Gbk::encode("hello 你好");
        QTest::newRow("exactly fifty") << QString(25, QChar(0x4F60)) << Gbk::encode(QString(25, QChar(0x4F60)));
        QTest::newRow("a character cut in two is dropped") << "a" + QString(30, QChar(0x4F60))
                                                           << Gbk::encode("a" + QString(24, QChar(0x4F60)));
        QTest::newRow("no GBK form") << QString::fromUtf8("\xF0\x9F\x98\x80 ok") << QByteArray("? ok");
    }
    void excerptsKeepFiftyBytesOfGbk()
    {
        QFETCH(QString, words);
        QFETCH(QByteArray, excerpt);
        QCOMPARE(replyExcerpt(words), excerpt);
    }
};

QTEST_GUILESS_MAIN(TestForumEngines)
#include "test_forumengines.moc"
