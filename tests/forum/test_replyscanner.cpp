/*
 * Runs the reply scanner over small made-up pages and then checks the page helpers of ForumPages.
 * page() puts filler lines ahead of the given ones, scan() splits the bytes and passes the lines
 * to scanReplies, and a RecordingSink gathers what the scanner reports. Name, date and content may
 * arrive in different orders; a reply is stored when the sink has all three and handOver is
 * called. The later tests call ForumPages directly for page counts, addresses, the login form and
 * the sign-in check.
 */
#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/ForumPages.h"
#include "forum/MarkerCut.h"
#include "forum/ReplyScanner.h"

#include <QTest>

namespace {

// Records what the scan does, with the same completeness rule as the window's boxes.
class RecordingSink : public ReplySink
{
public:
    void setName(const QByteArray &name) override { m_name = name; events << "name:" + name; }
    void setContent(const QByteArray &content) override { m_content = content; events << "content:" + content; }
    void setDate(const QByteArray &date) override { m_date = date; events << "date:" + date; }
    // Only emptiness counts: a name made of blanks passes, while a cut that yields nothing keeps
    // the reply from being complete.
    bool complete() const override { return !m_name.isEmpty() && !m_content.isEmpty() && !m_date.isEmpty(); }
    void handOver() override
    {
        // The record is written before the parts are cleared, and clearing them makes the next
        // reply start from nothing instead of inheriting an old name or date.
        stored << m_name + '|' + m_content + '|' + m_date;
        m_name.clear();
        m_content.clear();
        m_date.clear();
    }
    QList<QByteArray> events;
    QList<QByteArray> stored;

private:
    QByteArray m_name, m_content, m_date;
};

// A page: the forum's head (35 lines that are never examined) and then the given lines.
QByteArray page(const QList<QByteArray> &body, int headLines = 35)
{
    QList<QByteArray> lines;
    for (int i = 0; i < headLines; ++i)
        lines << (i == 3 ? QByteArray("<td><b>head</b> class=\"smalltxt\">x</td>") : "<!-- head -->");
    lines << body;
    return lines.join("\r\n") + "\r\n";
}

const QByteArray nameLine = "<td><b>张三</b></td>";
// The cell has no seconds; the scan appends ":00", which is why the expected dates end that way.
const QByteArray dateLine = "<td align=\"right\" class=\"smalltxt\">2008-05-06 12:30</td>";
const QByteArray contentMarker = "<td colspan=\"2\" class=\"tpc_content\">";

QList<QByteArray> scan(const QByteArray &bytes, RecordingSink &sink)
{
    const auto lines = splitPageLines(bytesView(bytes));
    scanReplies(lines, sink);
    return sink.stored;
}

} // namespace

class TestReplyScanner : public QObject
{
    Q_OBJECT

private slots:
    void scansPages_data()
    {
        QTest::addColumn<QByteArray>("pageBytes");
        QTest::addColumn<QList<QByteArray>>("stored");
        // The content is taken from the second line below its marker, here past the "<br>", and
        // not from the marker's own line.
        QTest::newRow("name, date, content")
            << page({nameLine, dateLine, "<tr>", contentMarker, "<br>", "你好", "</td>"})
            << QList<QByteArray>{"张三|你好|2008-05-06 12:30:00"};
        // Whichever part comes last completes the reply, so the hand-over isn't tied to the
        // content line.
        QTest::newRow("content, date, name: stored at the name line")
            << page({contentMarker, "<br>", "正文", dateLine, nameLine})
            << QList<QByteArray>{"张三|正文|2008-05-06 12:30:00"};
        QTest::newRow("all markers on one line")
            << page({"<td><b>a</b>" + contentMarker + dateLine, "x", "text"})
            << QList<QByteArray>{"a|text|2008-05-06 12:30:00"};
        QTest::newRow("blank name completes a reply")
            << page({"<td><b>  </b>", dateLine, contentMarker, "", "t"}) << QList<QByteArray>{"  |t|2008-05-06 12:30:00"};
        // The 100 bytes of name push the end marker out of the cut's window, so the name is set to
        // empty and nothing is stored.
        QTest::newRow("name end too far empties the name")
            << page({"<td><b>" + QByteArray(100, 'n') + "</b>", dateLine, contentMarker, "", "t"}) << QList<QByteArray>{};
        // Here too the end marker is out of reach, but ":00" is appended to the empty cut; that
        // makes the date non-empty and lets the reply through.
        QTest::newRow("undated reply gets a bare seconds part")
            << page({nameLine, "<td align=\"right\" class=\"smalltxt\">2008-05-06 12:30 and more text</td>", contentMarker,
                     "", "t"})
            << QList<QByteArray>{"张三|t|:00"};
        // The full right-aligned tag is 35 bytes long, and a cut whose marker is absent starts at
        // that length. The shorter tag of 21 bytes plus 13 dashes puts the date exactly at byte
        // 35, counted from 1.
        QTest::newRow("date test without the right-aligned cell cuts from byte 35")
            << page({nameLine, "<td class=\"smalltxt\">" + QByteArray(13, '-') + "2008-05-06 12:30</td>", contentMarker,
                     "", "t"})
            << QList<QByteArray>{"张三|t|2008-05-06 12:30:00"};
        QTest::newRow("page of 35 lines yields nothing")
            << page({}, 35) << QList<QByteArray>{};
        // The 30 filler lines and 5 reply lines add up to the 35 that are skipped.
        QTest::newRow("reply in the head is never examined")
            << page({}, 30) + nameLine + "\r\n" + dateLine + "\r\n" + contentMarker + "\r\n\r\nt\r\n"
            << QList<QByteArray>{};
        QTest::newRow("two replies")
            << page({nameLine, dateLine, contentMarker, "", "one", "<td><b>李四</b>", dateLine, contentMarker, "", "two"})
            << QList<QByteArray>{"张三|one|2008-05-06 12:30:00", "李四|two|2008-05-06 12:30:00"};
    }
    void scansPages()
    {
        QFETCH(QByteArray, pageBytes);
        QFETCH(QList<QByteArray>, stored);
        RecordingSink sink;
        QCOMPARE(scan(pageBytes, sink), stored);
    }

    void contentCutKeepsFiftyBytesEvenInsideACharacter()
    {
        RecordingSink sink;
        // The text has 1 + 2 * 30 = 61 bytes. Its first 50 hold "a", 24 whole pairs and a single
        // lead byte.
        const QByteArray text = "a" + QByteArray("\xc2\xa5").repeated(30);
        scan(page({contentMarker, "", text}), sink);
        QCOMPARE(sink.events.last(), "content:" + text.left(50));
        QCOMPARE(Gbk::decode(text.left(50)), "a" + QStringLiteral("楼").repeated(24)); // the cut lead byte is lost
    }

    void contentMarkerOnTheLastLinesFails_data()
    {
        QTest::addColumn<int>("linesAfter");
        QTest::newRow("on the last line") << 0;
        QTest::newRow("on the line before the last") << 1;
    }
    void contentMarkerOnTheLastLinesFails()
    {
        QFETCH(int, linesAfter);
        QList<QByteArray> body{nameLine, dateLine, contentMarker, "", "stored first", contentMarker};
        for (int i = 0; i < linesAfter; ++i)
            body << "x";
        RecordingSink sink;
        const auto lines = splitPageLines(bytesView(page(body)));
        try {
            scanReplies(lines, sink);
            QFAIL("no error");
        } catch (const AppError &error) {
            // The marker sits at index size - 1 - linesAfter and its text is sought two lines on.
            // With 41 lines and none after the marker that is 40 + 2 = 42; one more line changes
            // the size but not the index.
            QCOMPARE(error.message(), QStringLiteral("List index out of bounds (%1)").arg(lines.size() - linesAfter + 1));
        }
        // The reply handed over before the error stays stored.
        QCOMPARE(sink.stored.size(), 1);
    }

    void pageCountAndPoster()
    {
        // The helpers look for Chinese words in GBK bytes, so the page has to be encoded before it
        // is passed in.
        const QByteArray archive = Gbk::encode(QStringLiteral("x\r\n查看完整版本: y\r\n<div>Pages:   (  12 total) </div>\r\n"
                                                              "<td><b> 楼主甲 </b></td>\r\n"));
        QVERIFY(ForumPages::isArchivePage(archive));
        QVERIFY(!ForumPages::isArchivePage("Pages: (  1 total)</div>"));
        QCOMPARE(Gbk::decode(ForumPages::pageCountText(archive)), QStringLiteral("(  12 total)"));
        QCOMPARE(ForumPages::pageCountCaption(ForumPages::pageCountText(archive)), QStringLiteral("页数共(  12 total)"));
        QCOMPARE(Gbk::decode(ForumPages::openingPoster(archive)), QStringLiteral("楼主甲"));
        // Without a closing </div> the cut finds no end and gives an empty count.
        QCOMPARE(ForumPages::pageCountText("查看完整版本:Pages: (  2 total) no end"), QByteArray());
    }

    void pageTotal_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain") << "页数共(  12 total)" << 12 << "";
        QTest::newRow("more after it") << "页数共(  3 total) 1 2 3" << 3 << "";
        QTest::newRow("leading blanks and sign") << "页数共(    +7 total)" << 7 << "";
        QTest::newRow("empty caption") << "页数共" << 0 << "'' is not a valid integer value";
        // With no end word the cut is empty, and the number conversion reports that empty text in
        // its message.
        QTest::newRow("no total word") << "页数共(  12" << 0 << "'' is not a valid integer value";
        QTest::newRow("not a number") << "页数共(  x total)" << 0 << "'x' is not a valid integer value";
        // With a single blank the anchor isn't found, so reading starts at the anchor's length,
        // which still lands on the 5.
        QTest::newRow("one blank: read from the anchor's length on") << "页数共( 5 total)" << 5 << "";
    }
    void pageTotal()
    {
        QFETCH(QString, caption);
        QFETCH(int, total);
        QFETCH(QString, error);
        try {
            QCOMPARE(ForumPages::pageTotal(caption), total);
            // A normal return is right only for rows that expect no error; the others must reach
            // the catch.
            QVERIFY(error.isEmpty());
        } catch (const AppError &e) {
            QCOMPARE(e.message(), error);
        }
    }

    void addresses()
    {
        // Both suffixes go, not just the last one, and the match is case-sensitive, as the next
        // check shows.
        QCOMPARE(ForumPages::withoutHtmlSuffix("http://f/read/1.html.html"), QStringLiteral("http://f/read/1"));
        QCOMPARE(ForumPages::withoutHtmlSuffix("http://f/read/1.HTML"), QStringLiteral("http://f/read/1.HTML"));
        // The address is used as given: blanks stay, and loginAddress adds no slash either.
        QCOMPARE(ForumPages::pageAddress(" http://f/read/1 ", 12), QByteArray(" http://f/read/1 _12.html"));
        QCOMPARE(ForumPages::loginAddress("http://f/bbs"), QByteArray("http://f/bbslogin.php?"));
    }

    void loginForm_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<QString>("questionText");
        QTest::addColumn<QList<QByteArray>>("form");
        const QList<QByteArray> base{"forward=", "jumpurl=http://f/index.php", "step=2", "pwuser=" + Gbk::encode("张三"),
                                    "pwpwd=pw"};
        QTest::newRow("no question") << 0 << "无安全问题" << base;
        QTest::newRow("favourite colour") << 8 << "我最喜欢的颜色" << base + QList<QByteArray>{"question=8", "answer=红"};
    }
    void loginForm()
    {
        QFETCH(int, question);
        QFETCH(QString, questionText);
        QFETCH(QList<QByteArray>, form);
        QList<QByteArray> expected = form;
        // The answer in the row is a plain source literal, while the form carries GBK, so it is
        // encoded here. Question 0 sends neither a question nor an answer field.
        if (question != 0)
            expected.last() = "answer=" + Gbk::encode("红");
        QCOMPARE(ForumPages::loginForm("http://f/", " 张三 ", " pw ", question, questionText, " 红 "), expected);
    }

    void signedInMember()
    {
        QVERIFY(ForumPages::showsSignedInMember(Gbk::encode("<a href=x>退出</a>")));
        // The closing tag is part of the searched text, so the upper-case one doesn't match.
        QVERIFY(!ForumPages::showsSignedInMember(Gbk::encode("<a href=x>退出</A>")));
    }
};

QTEST_GUILESS_MAIN(TestReplyScanner)
#include "test_replyscanner.moc"
