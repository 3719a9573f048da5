// Measures the program's work against its limits, each pair of figures taken in the same run on the same data,
// and prints one table. Run through scripts/bench (release build, offscreen platform).
#include "app/FormLook.h"
#include "app/Unit1.h"
#include "common/Gbk.h"
#include "demo-forum/DiscuzMarkup.h"
#include "forum/ForumEngine.h"
#include "forum/HttpClient.h"
#include "forum/MarkerCut.h"
#include "forum/ReplyScanner.h"
#include "forum/ThreadReader.h"
#include "common/DateTimeText.h"
#include "gridtools/DBGrid.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/WalkStore.h"
#include "stats/ContestStats.h"
#include "common/EventPump.h"
#include "harvest/WalkSettings.h"
#include "store/ReplySchema.h"
#include "store/ReplyStore.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAction>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextStream>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <sqlite3.h>
#include <libxml/HTMLparser.h>

namespace {

// Runs the program's real work and, where there is one, a peer on the same data, several times
// over, and judges the median against a goal. Each benchmark appends finished text rows to the
// shared table, which printTable() writes at the end as Markdown; notes on progress go to stderr
// to keep them out of it. main() picks benchmarks by name, and their order matters: benchHarvest()
// leaves its longest timer gap in harvestGap, which benchMillion() reads for the responsiveness
// row. The program also starts itself as a child, whose two printed numbers benchMillion() parses.
QTextStream out(stdout);

// Takes its own copy because it sorts. An odd count gives the middle value, an even one the mean
// of the middle two: {1, 2, 3, 4} gives 2.5. An empty list gives 0, so callers that may have no
// successful run check for that before they add a row. One slow run hardly moves the result,
// unlike a mean.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// One line of the result, already formatted. The fields are filled by position in braces, so their
// order must stay that of the columns in printTable().
struct Row
{
    QString figure, ours, peer, ratio, goal, met;
};
std::vector<Row> table;

void progress(const QString &text)
{
    std::fprintf(stderr, "  %s\n", qPrintable(text));
}

QString number(double value, int decimals = 2)
{
    return QString::number(value, 'f', decimals);
}

// ---------------------------------------------------------------- data

const QStringList surnames{"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙", "胡", "朱", "高", "林",
                           "何", "郭", "马", "罗"};
const QStringList givenNames{"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛", "明",
                             "超", "秀", "霞", "平", "刚", "桂", "英", "华", "玉", "萍", "红", "娥", "玲", "斌"};

// 5000 distinct names of three characters, some with digits and Latin letters.
QStringList makeUserNames()
{
    // 20 surnames with 30 x 30 pairs of given names could make 18000 names; the size test stops at
    // 4800, which is five full surnames of 900 and 300 names of the sixth. The other 200 run from
    // user3 and user10 up to user1396. The order is fixed, so an index means the same name in
    // every run.
    QStringList names;
    for (const QString &s : surnames)
        for (const QString &a : givenNames)
            for (const QString &b : givenNames)
                if (names.size() < 4800)
                    names << s + a + b;
    for (int i = 0; names.size() < 5000; ++i)
        names << QStringLiteral("user%1").arg(i * 7 + 3);
    return names;
}

QString contentFor(int i)
{
    static const QString text = QStringLiteral("今天天气很好我们一起去公园散步吧顺便聊聊这个帖子里大家说的事情真的很有意思值得一看再看");
    // A window of 25 characters slides over the sentence, so 20 texts repeat in turn. A full one
    // is 50 bytes in GBK.
    const int start = i % 20;
    return text.mid(start, 25);
}

QString dateFor(int i)
{
    // Row 13 gives 2008-02-14 13:13:00. Days stop at 28 so that every month has them. Month and
    // day together repeat after 84 rows, the least common multiple of 12 and 28, so a large table
    // spreads over 84 different days.
    return QStringLiteral("2008-%1-%2 %3:%4:00")
        .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
        .arg(i % 24, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'));
}

// Owns one connection for a scope. sqlite3_close refuses while a prepared statement is still open,
// so users of db must finalize their statements before the scope ends, and the object must not be
// copied, since each copy would close the same handle.
struct Sqlite
{
    sqlite3 *db = nullptr;
    explicit Sqlite(const QString &path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~Sqlite() { sqlite3_close(db); }
    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

void createReplyTable(const QString &path)
{
    Sqlite s(path);
    s.exec(ReplySchema::createTableSql().toUtf8().constData());
}

// A table of `rows` replies; every name of the pool stands rows / 5000 times.
void fillReplies(const QString &path, int rows, const QStringList &names)
{
    createReplyTable(path);
    Sqlite s(path);
    // Made once for the benchmark: no journal, no syncing, a cache that holds it all.
    s.exec("PRAGMA journal_mode=OFF");
    s.exec("PRAGMA synchronous=OFF");
    s.exec("PRAGMA cache_size=-400000");
    // One transaction round all the inserts; otherwise SQLite would make each row a transaction of
    // its own, which is far slower over a million rows.
    s.exec("BEGIN");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(s.db, "INSERT INTO data VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < rows; ++i) {
        // Labels start again after 1000 rows, so in a million rows each floor stands 1000 times.
        // The floor look-up in benchStatistics() counts on this.
        const QByteArray floor = ReplySchema::floorLabel(i % 1000).toUtf8();
        // 7919 shares no factor with the 5000 names, so 5000 rows in a row use each name once, but
        // scattered: rows 0, 1 and 2 take names 0, 2919 and 838. The product is made in 64 bits
        // because 999999 x 7919 is beyond the range of int.
        const QByteArray user = names[int((qint64(i) * 7919) % names.size())].toUtf8();
        const QByteArray content = contentFor(i).toUtf8();
        const QByteArray date = dateFor(i).toUtf8();
        sqlite3_bind_text(insert, 1, floor.constData(), int(floor.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, user.constData(), int(user.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, content.constData(), int(content.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    s.exec("COMMIT");
}

// ---------------------------------------------------------------- the window

// The program's main window over the data.mdb in a folder, as the window tests make it.
struct Window : WindowFixture
{
    explicit Window(const QString &folder)
        : WindowFixture(std::make_shared<TempDatabase>(TempDatabase::inFolder(folder)))
    {
    }
    void waitUntilActive()
    {
        // An inactive window is only noted, and the run goes on.
        if (!showAndActivate())
            progress(QStringLiteral("(the window did not become active)"));
    }
    QString lastLogLine() const
    {
        const QStringList lines = logLines();
        return lines.isEmpty() ? QString() : lines.last();
    }
    // Part of the test of success: a run that ended but showed an error or a warning does not
    // count as complete.
    bool nothingReported() const { return prompts.texts("error").isEmpty() && prompts.texts("warning").isEmpty(); }
};

// The longest gap between two ticks of a 10 ms timer while it runs.
class TickWatch
{
public:
    // The timer can tick only when the thread's event loop gets a turn, so work that holds the
    // thread shows as a long gap. A gap is counted when the tick that ends it arrives, and the
    // first one is measured from construction. The lambda holds this, so the object must stay
    // where it was made; its own timer ends the connection when it is destroyed.
    explicit TickWatch(QObject *context)
    {
        QObject::connect(&m_timer, &QTimer::timeout, context, [this] {
            if (m_clock.isValid())
                m_longest = std::max(m_longest, m_clock.nsecsElapsed() / 1e6);
            m_clock.restart();
        });
        m_clock.start();
        m_timer.start(10);
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_longest = 0;
};

// When the busy cursor first showed after the watch began; -1 while it has not.
class BusyCursorWatch
{
public:
    // Looks every millisecond, as far as the event loop gets a turn, and keeps only the first
    // sighting, so a cursor that is taken away or set again later does not change the figure. The
    // time counts from construction, so make the watch right before the action to be measured.
    explicit BusyCursorWatch(QObject *context)
    {
        QObject::connect(&m_timer, &QTimer::timeout, context, [this] {
            if (m_firstSeenMs < 0 && QGuiApplication::overrideCursor())
                m_firstSeenMs = m_clock.nsecsElapsed() / 1e6;
        });
        m_clock.start();
        m_timer.start(1);
    }
    double firstSeenMs() const { return m_firstSeenMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_firstSeenMs = -1;
};

// ---------------------------------------------------------------- page scan

class CountingSink : public ReplySink
{
public:
    void setName(const QByteArray &name) override { m_name = name; }
    void setContent(const QByteArray &content) override { m_content = content; }
    void setDate(const QByteArray &date) override { m_date = date; }
    bool complete() const override { return !m_name.isEmpty() && !m_content.isEmpty() && !m_date.isEmpty(); }
    // Emptying the fields makes complete() false again, so the next reply has to bring all three
    // of its own and cannot borrow from the one before.
    void handOver() override
    {
        ++replies;
        m_name.clear();
        m_content.clear();
        m_date.clear();
    }
    int replies = 0;

private:
    QByteArray m_name, m_content, m_date;
};

// An archive page of about 100 KB with 30 replies, each with quotes, a long text and a signature.
QByteArray realisticPage()
{
    QStringList lines;
    lines << QStringLiteral("<html>") << QStringLiteral("<head><title>帖子</title></head>")
          << QStringLiteral("查看完整版本: <a href=\"x\">x</a>") << QStringLiteral("<div>Pages: (  200 total)</div>");
    // Pads the head to 40 lines, so the first reply's table begins at line index 40. Pages of this
    // layout have a long head before the first reply, and the limit program likewise starts
    // looking only at index 35.
    while (lines.size() < 40)
        lines << QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"images/wind/style.css\" />");
    const QStringList names = makeUserNames();
    for (int r = 0; r < 30; ++r) {
        // The order of these lines is the layout that is scanned for: the text has to stand two
        // lines below the tpc_content cell, with the <br> line between them. A line added there
        // would move the text away from where, for one, the limit program takes it.
        lines << QStringLiteral("<table width=\"100%\" cellspacing=\"1\" cellpadding=\"3\" class=\"t5\">")
              << QStringLiteral("<tr class=\"tr1\">") << QStringLiteral("<td><b>%1</b></td>").arg(names[r])
              << QStringLiteral("<td align=\"right\" class=\"smalltxt\">%1</td>").arg(dateFor(r).left(16))
              << QStringLiteral("</tr>") << QStringLiteral("<tr>")
              << QStringLiteral("<td colspan=\"2\" class=\"tpc_content\">") << QStringLiteral("<br>");
        QString body;
        // Pads the text by whole sentences to at least 1200 characters, most of them two bytes in
        // GBK, so a reply brings over 2 KB of text to pass over.
        while (body.size() < 1200)
            body += QStringLiteral("引用 楼上的话：这个问题我也遇到过，后来换了一个办法就好了，大家可以试试看。<br />");
        lines << body;
        for (int q = 0; q < 12; ++q)
            lines << QStringLiteral("<div class=\"quote\" style=\"margin:4px;padding:2px\">签名档 第%1行 ~~~~ ^_^</div>").arg(q);
        lines << QStringLiteral("</td>") << QStringLiteral("</tr>") << QStringLiteral("</table>");
    }
    lines << QStringLiteral("</body></html>");
    // Encoded last, so the page is measured in the bytes a server would send, with the CRLF line
    // ends the splitter has to deal with.
    return Gbk::encode(lines.join(QStringLiteral("\r\n")));
}

void benchPageScan()
{
    progress(QStringLiteral("page scan"));
    const QByteArray page = realisticPage();
    const std::string_view bytes = bytesView(page);
    // Repeats the work for at least 200 ms, since one pass is too short to time well, and turns
    // the rounds into MB/s. A page of 100,000 bytes done 400 times in 0.2 s gives 200 MB/s.
    auto rate = [&](auto work) {
        QElapsedTimer clock;
        clock.start();
        qint64 rounds = 0;
        while (clock.elapsed() < 200) {
            work();
            ++rounds;
        }
        return double(page.size()) * rounds / (clock.nsecsElapsed() / 1e9) / 1e6;
    };
    std::vector<double> scans, splits, ratios;
    // Collects a result from every round so that the compiler cannot drop the work as unused; it
    // also shows at the end whether anything was found at all.
    size_t sink = 0;
    for (int run = 0; run < 7; ++run) {
        const double scan = rate([&] {
            CountingSink counter;
            const auto lines = splitPageLines(bytes);
            scanReplies(lines, counter);
            sink += size_t(counter.replies);
        });
        const double split = rate([&] { sink += splitPageLines(bytes).size(); });
        scans.push_back(scan);
        splits.push_back(split);
        // The scan includes the same split, so this is the share of the split's speed that is
        // left. At the goal of 30 % a whole scan takes 3.3 times as long as splitting alone. Both
        // are measured in the same run, so a busy machine slows them alike.
        ratios.push_back(scan / split);
    }
    if (sink == 0)
        out << "(nothing scanned)\n";
    const double ratio = median(ratios);
    table.push_back({QStringLiteral("Page scan (%1 KB page, 30 replies)").arg(page.size() / 1024),
                     number(median(scans), 0) + QStringLiteral(" MB/s"),
                     QStringLiteral("line split alone ") + number(median(splits), 0) + QStringLiteral(" MB/s"),
                     number(ratio * 100, 0) + QStringLiteral(" %"), QStringLiteral(">= 30 %"),
                     ratio >= 0.30 ? QStringLiteral("yes") : QStringLiteral("no")});
}

// A Discuz! X page of 30 posts: the walk's whole step on it (the reader: decoding, libxml2's parse, XPath per
// field; the replies handed over in the table's form) against libxml2's parse of the same page alone, run by run.
class FormSink : public ReplySink
{
public:
    void setName(const QByteArray &name) override { m_name = name; }
    void setContent(const QByteArray &content) override { m_content = content; }
    void setDate(const QByteArray &date) override { m_date = date; }
    // Takes each reply as it is handed over. The fields are not emptied between replies either, so
    // the reader must set all three for each one.
    bool complete() const override { return true; }
    void handOver() override
    {
        // What the walk makes of a reply before it is recognised and stored.
        forms.push_back({Gbk::decode(m_name), Gbk::decode(m_content),
                         DateTimeText::toStorage(DateTimeText::fromReplyText(Gbk::decode(m_date)))});
    }
    std::vector<StoredReply> forms;

private:
    QByteArray m_name, m_content, m_date;
};

QByteArray discuzBenchPage()
{
    std::vector<DiscuzMarkup::Post> posts;
    // The floor number doubles as the minute, 12:01 to 12:30, so every post has its own time. Each
    // third post begins with an edit note and each has a quote before its text, so the reader
    // meets these forms as well as plain text.
    for (int floor = 1; floor <= 30; ++floor)
        posts.push_back({QString::number(1000 + floor), DiscuzMarkup::floorLink(floor, false),
                         QStringLiteral("用户%1").arg(floor % 7), QStringLiteral("发表于 2012-3-4 12:%1:00").arg(floor, 2, 10, QLatin1Char('0')),
                         (floor % 3 == 0 ? DiscuzMarkup::editNote(QStringLiteral("用户"), QStringLiteral("2012-3-5 09:00")) : QString())
                             + QStringLiteral("<div class=\"quote\"><blockquote>引用的话</blockquote></div>第%1楼：今天天气很好，"
                                              "我们一起去公园散步吧。<br />第二行 &amp; 第三行").arg(floor)});
    return Gbk::encode(DiscuzMarkup::threadPage(1, 1, 20, posts, QStringLiteral("gbk")));
}

void benchEnginePage()
{
    progress(QStringLiteral("engine page step against the parse"));
    // The address serves to choose the reader; the page itself comes from memory, so no network
    // time enters the figure.
    const std::shared_ptr<const ThreadReader> reader =
        threadReaderFor(QStringLiteral("http://127.0.0.1/forum.php?mod=viewthread&tid=1"));
    const WebPage page(discuzBenchPage());
    // Decoded before the clock starts: the bare parse gets ready UTF-8, while the program's step
    // has to do its own decoding inside its time. That puts the decoding on the program's side of
    // the ratio.
    const QByteArray utf8 = Gbk::decode(page.body).toUtf8();
    // Mean seconds for one round, over at least 300 ms of rounds. Here a time is wanted and not a
    // rate, because the goal is a multiple of the parse's time.
    const auto timed = [](const std::function<void()> &step) {
        QElapsedTimer clock;
        clock.start();
        qint64 rounds = 0;
        while (clock.elapsed() < 300) {
            step();
            ++rounds;
        }
        return clock.nsecsElapsed() / 1e9 / double(rounds);
    };
    std::vector<double> ratios, stepRates;
    size_t replies = 0;
    for (int run = 0; run < 7; ++run) {
        // The parser recovers from broken markup, prints nothing about it and may not go to the
        // network. The tree is freed inside the timed step, as memory would otherwise grow with
        // every round.
        const double parse = timed([&] {
            xmlDocPtr document = htmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
                                                HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                                                    | HTML_PARSE_NONET | HTML_PARSE_COMPACT);
            xmlFreeDoc(document);
        });
        const double step = timed([&] {
            // A new sink for each round, so its list holds one page's replies and does not grow
            // over the rounds.
            FormSink sink;
            reader->read(page, 1)->scan(sink);
            replies += sink.forms.size();
        });
        // Time against time, so smaller is better. The goal of 1.5 leaves half a parse for
        // everything else: decoding, finding the fields and turning them into the stored form.
        ratios.push_back(step / parse);
        stepRates.push_back(1 / step);
    }
    if (replies == 0)
        out << "(nothing read)\n";
    const double ratio = median(ratios);
    table.push_back({QStringLiteral("Discuz! X page step (%1 KB page, 30 posts)").arg(page.body.size() / 1024),
                     number(median(stepRates), 0) + QStringLiteral(" pages/s"),
                     QStringLiteral("libxml2's parse of the page alone, same run"), number(ratio) + QStringLiteral(" x the parse"),
                     QStringLiteral("<= 1.5 x"), ratio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no")});
}

// ---------------------------------------------------------------- storing replies

void benchStoring()
{
    progress(QStringLiteral("storing replies"));
    constexpr int replies = 3000;
    const QStringList names = makeUserNames();
    std::vector<double> ours, peers, ratios;
    for (int run = 0; run < 5; ++run) {
        QTemporaryDir dir;
        const QString ourFile = dir.filePath(QStringLiteral("data.mdb"));
        // Both sides start from a new, empty table in a new folder, so no run pays for the rows of
        // an earlier one.
        createReplyTable(ourFile);
        double oursRate;
        {
            // The braces matter: query and connection are gone before the peer's turn, and before
            // the temporary folder is deleted.
            ADOConnection connection(QStringLiteral("bench-store"));
            connection.setDatabaseFile(ourFile);
            ADODataSet query(QStringLiteral("ADOQuery1"), &connection);
            query.setSql({QStringLiteral("select * from data")});
            query.open();
            std::vector<QByteArray> n, c, d;
            // All fields are encoded before the clock starts, so only appendReply() is timed. They
            // are GBK, as a page delivers them, and the date is cut to the minute and given ":00"
            // again as in a walk.
            for (int i = 0; i < replies; ++i) {
                n.push_back(Gbk::encode(names[i % names.size()]));
                c.push_back(Gbk::encode(contentFor(i)));
                d.push_back(Gbk::encode(dateFor(i).left(16)) + ":00");
            }
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < replies; ++i)
                appendReply(query, i, n[size_t(i)], c[size_t(i)], d[size_t(i)]);
            oursRate = replies / (clock.nsecsElapsed() / 1e9);
        }
        const QString peerFile = dir.filePath(QStringLiteral("peer.mdb"));
        createReplyTable(peerFile);
        double peerRate;
        {
            Sqlite s(peerFile);
            s.exec("PRAGMA journal_mode=WAL");
            s.exec("PRAGMA synchronous=NORMAL");
            // The peer writes in autocommit mode: there is no BEGIN, so each step is a commit of
            // its own, to match the row's promise that each reply is committed.
            sqlite3_busy_timeout(s.db, 5000);
            sqlite3_stmt *insert = nullptr;
            sqlite3_prepare_v2(s.db, "INSERT INTO data (\"楼层\", \"用户名\", \"回复内容\", \"回复日期\") VALUES (?, ?, ?, ?)",
                               -1, &insert, nullptr);
            // The peer gets the same four values, ready in UTF-8 before its clock starts.
            // SQLITE_STATIC lets SQLite read them where they lie, so rows must stay unchanged
            // until the inserts are done.
            std::vector<std::array<QByteArray, 4>> rows;
            for (int i = 0; i < replies; ++i)
                rows.push_back({ReplySchema::floorLabel(i).toUtf8(), names[i % names.size()].toUtf8(),
                                contentFor(i).toUtf8(), (dateFor(i).left(16) + QStringLiteral(":00")).toUtf8()});
            QElapsedTimer clock;
            clock.start();
            for (const auto &row : rows) {
                for (int k = 0; k < 4; ++k)
                    sqlite3_bind_text(insert, k + 1, row[size_t(k)].constData(), int(row[size_t(k)].size()),
                                      SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            peerRate = replies / (clock.nsecsElapsed() / 1e9);
            sqlite3_finalize(insert);
        }
        ours.push_back(oursRate);
        peers.push_back(peerRate);
        // The ratio is taken run by run and the median taken of those. It therefore need not equal
        // the quotient of the two medians printed beside it.
        ratios.push_back(oursRate / peerRate);
    }
    const double ratio = median(ratios);
    table.push_back({QStringLiteral("Storing replies (each committed)"), number(median(ours), 0) + QStringLiteral(" /s"),
                     QStringLiteral("SQLite C API ") + number(median(peers), 0) + QStringLiteral(" /s"),
                     number(ratio * 100, 0) + QStringLiteral(" %"), QStringLiteral(">= 80 %"),
                     ratio >= 0.80 ? QStringLiteral("yes") : QStringLiteral("no")});
}

// ---------------------------------------------------------------- harvest

class DemoForum
{
public:
    // Starts the demo server as a child on a port the system picks (port 0) and waits until it has
    // printed its first line. Each wait for output lasts at most five seconds. Pages are fixed at
    // 200 of 30 replies, so 6000 replies fill them exactly; the figures elsewhere in this file
    // rest on those numbers.
    explicit DemoForum(int delayMs, int totalReplies = 6000, const QString &engine = QStringLiteral("archive"))
        : m_engine(engine)
    {
        m_process.setProgram(QStringLiteral(DEMO_FORUM_PROGRAM));
        m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--pages"),
                                QStringLiteral("200"), QStringLiteral("--replies"), QStringLiteral("30"),
                                QStringLiteral("--delay-ms"), QString::number(delayMs),
                                QStringLiteral("--total-replies"), QString::number(totalReplies),
                                QStringLiteral("--engine"), engine});
        m_process.start();
        m_process.waitForStarted();
        QByteArray first;
        while (!first.contains('\n') && m_process.waitForReadyRead(5000))
            first += m_process.readAll();
        m_port = first.mid(first.indexOf("127.0.0.1:") + 10).split('/').value(0).toUShort();
    }
    // Waits for the end after killing, so that a server does not run on beside the next
    // measurement.
    ~DemoForum()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QString threadAddress() const
    {
        return m_engine == QLatin1String("discuz")
            ? QStringLiteral("http://127.0.0.1:%1/forum.php?mod=viewthread&tid=1").arg(m_port)
            : QStringLiteral("http://127.0.0.1:%1/read/1.html").arg(m_port);
    }
    int connections() const { return stat("connections") - 1; } // less the connection that asked
    // Thread pages served so far.
    int pageRequests() const { return stat("pages"); }
    void grow(int replies) const
    {
        HttpClient http;
        http.get("http://127.0.0.1:" + QByteArray::number(m_port) + "/admin/grow?n=" + QByteArray::number(replies));
    }

private:
    int stat(const QByteArray &name) const
    {
        // A client of its own for each question, so the question is a connection too.
        // connections() takes off only the one it makes itself, so it must be asked before any
        // other question to the same server, as harvestOnce() does.
        HttpClient http;
        const QByteArray stats = http.get("http://127.0.0.1:" + QByteArray::number(m_port) + "/stats");
        for (const QByteArray &line : stats.split('\n')) {
            // The space after the name keeps a counter from matching a longer name that begins
            // alike. A line "pages 201" gives 201; a counter that is not listed gives -1.
            if (line.startsWith(name + ' '))
                return line.mid(name.size() + 1).trimmed().toInt();
        }
        return -1;
    }

    QString m_engine;
    QProcess m_process;
    quint16 m_port = 0;
};

struct HarvestRun
{
    double seconds = 0;
    double longestGapMs = 0;
    int connections = 0;
    bool complete = false;
};

// One whole walk in the real window: new server, new empty table, address typed in and buttons
// clicked. Nothing is shared between calls, so each run stores all 6000 replies and none is taken
// as a continuation.
HarvestRun harvestOnce(int delayMs, const QString &engine = QStringLiteral("archive"))
{
    DemoForum forum(delayMs, 6000, engine);
    QTemporaryDir dir;
    createReplyTable(dir.filePath(QStringLiteral("data.mdb")));
    Window w(dir.path());
    w.waitUntilActive();
    w.form->setPageCountPause(0);
    w.child<QLineEdit>("Edit5")->setText(forum.threadAddress());
    // The page count is fetched before the watch and the clock start, so the time is the walk's
    // alone. Its request still counts among the connections read at the end.
    w.click("BitBtn4");
    HarvestRun run;
    TickWatch ticks(w.form.get());
    QElapsedTimer clock;
    clock.start();
    // The walk runs within the click, so the clock can be read right after it. Ticks arrive
    // meanwhile only because the walk lets events through, and that is what the longest gap
    // measures.
    w.click("BitBtn2");
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.longestGapMs = ticks.longestMs();
    if (qEnvironmentVariableIsSet("VANTOREL_BENCH_GAPS"))
        progress(QStringLiteral("  harvest %1 s, longest gap %2 ms").arg(run.seconds).arg(run.longestGapMs));
    // Three signs are needed: the closing line in the log, 200 x 30 = 6000 rows in the grid, and
    // no error or warning shown. A fast figure from a walk that stopped early would otherwise look
    // like a good one.
    run.complete = w.lastLogLine() == QStringLiteral("统计已结束!!") && w.query.recordCount() == 6000
        && w.nothingReported();
    run.connections = forum.connections();
    return run;
}

// The longest timer gap of the latency-bound and the undelayed harvests in benchHarvest().
// benchMillion() compares it with the export's gap; it stays 0 when the harvest benchmark was not
// chosen.
double harvestGap = 0;

// A peer's walk over the same 200 pages into a table of its own: the seconds it prints; 0 when it could not run.
double peerSeconds(const QString &program, const QStringList &arguments, const QString &engine = QStringLiteral("archive"))
{
    DemoForum forum(0, 6000, engine);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("data.mdb"));
    createReplyTable(db);
    QProcess peer;
    QStringList all = arguments;
    // The address and the database come last, after any script name and options. The limit program
    // gets no others and so sees just the two arguments it asks for.
    all << forum.threadAddress() << db;
    peer.start(program, all);
    // A peer gets two minutes. A timeout or a bad exit code gives 0, as does output that is no
    // number, and callers take 0 or less as "no figure" and stop their loop.
    if (!peer.waitForFinished(120000) || peer.exitCode() != 0) {
        progress(QStringLiteral("(the peer %1 failed: ").arg(program) + QString::fromUtf8(peer.readAllStandardError()) + u')');
        return 0;
    }
    return peer.readAllStandardOutput().trimmed().toDouble();
}

// The Python script, each reply committed or (perPage) each page's replies in one commit.
double pythonPeerSeconds(bool perPage = false)
{
    QStringList arguments{QStringLiteral(VANTOREL_BENCH_DIR "/harvest_peer.py")};
    if (perPage)
        arguments << QStringLiteral("--commit") << QStringLiteral("page");
    return peerSeconds(QStringLiteral("python3"), arguments);
}

// The limit on this machine: a small C program doing only the GETs and a commit per page of the same rows.
double limitSeconds()
{
    return peerSeconds(QStringLiteral(HARVEST_LIMIT_PROGRAM), {});
}

// The command line's walk over the same 200 pages: the seconds its summary gives (the walk, as the script's);
// 0 when it failed.
double commandLineSeconds(const QString &engine = QStringLiteral("archive"))
{
    DemoForum forum(0, 6000, engine);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("data.mdb"));
    createReplyTable(db);
    QProcess cli;
    // The same server settings and a new table as for the other walkers, so the figures can be set
    // side by side. The time is the one the command prints, so starting the process is not part of
    // it.
    cli.start(QStringLiteral(VANTOREL_CLI_PROGRAM), {QStringLiteral("walk"), QStringLiteral("-q"), forum.threadAddress(),
                                                     QStringLiteral("--db"), db});
    if (!cli.waitForFinished(120000) || cli.exitCode() != 0) {
        progress(QStringLiteral("(the command line failed: ") + QString::fromUtf8(cli.readAllStandardError()) + u')');
        return 0;
    }
    for (const QByteArray &line : cli.readAllStandardOutput().split('\n')) {
        // A count other than 6000 makes the run a failure. The stored line has to come before the
        // seconds line for this to work, since the seconds line ends the loop.
        if (line.startsWith("stored ") && line.mid(7).toInt() != 6000)
            return 0;
        if (line.startsWith("seconds "))
            return line.mid(8).toDouble();
    }
    return 0;
}

struct ContinuationRun
{
    int pageGets = 0;
    int rowsAdded = 0;
};

// A 200-page walk, then 3 new replies on its last page and a new run that continues it.
ContinuationRun continuationOnce()
{
    // 5997 replies leave the last of the 200 pages with 27. The three added later fill it to 30,
    // so the thread grows without a new page.
    DemoForum forum(0, 200 * 30 - 3);
    QTemporaryDir dir;
    createReplyTable(dir.filePath(QStringLiteral("data.mdb")));
    int before = 0;
    {
        Window w(dir.path());
        w.waitUntilActive();
        w.form->setPageCountPause(0);
        w.child<QLineEdit>("Edit5")->setText(forum.threadAddress());
        w.click("BitBtn4");
        w.click("BitBtn2");
        // The number of rows after the first walk. The window closes at the end of this block, so
        // the second one has only what was stored to go by, as in a new start of the program.
        before = w.query.recordCount();
    }
    forum.grow(3);
    ContinuationRun run;
    Window w(dir.path());
    w.waitUntilActive();
    w.form->setPageCountPause(0);
    w.child<QLineEdit>("Edit5")->setText(forum.threadAddress());
    // The page count is read from the last page, which the walk then takes as it is: one request in all.
    const int beforeCount = forum.pageRequests();
    w.click("BitBtn4"); // the question's default goes on
    w.click("BitBtn2");
    // The server counts all pages since its start, so the first walk's are taken off. What is left
    // covers both clicks, the page count and the walk.
    run.pageGets = forum.pageRequests() - beforeCount;
    run.rowsAdded = w.query.recordCount() - before;
    return run;
}

void benchHarvest()
{
    progress(QStringLiteral("harvest, 20 ms per response"));
    std::vector<double> seconds, ratios;
    // Shared by the latency and the no-delay runs: one incomplete walk in the first group also
    // fails the no-delay row.
    bool complete = true;
    for (int run = 0; run < 3; ++run) {
        const HarvestRun r = harvestOnce(20);
        seconds.push_back(r.seconds);
        // The server holds back each response for 20 ms, so 200 pages fetched one after the other
        // take at least 4 s. The goal of 1.03 leaves 0.12 s for everything the program does
        // itself, 0.6 ms a page.
        ratios.push_back(r.seconds / (200 * 0.020));
        harvestGap = std::max(harvestGap, r.longestGapMs);
        complete = complete && r.complete;
    }
    const double ratio = median(ratios);
    table.push_back({QStringLiteral("Harvest, latency-bound (200 pages x 30 replies)"),
                     number(median(seconds)) + QStringLiteral(" s") + (complete ? QString() : QStringLiteral(" (INCOMPLETE)")),
                     QStringLiteral("200 x 20 ms = 4.00 s"), number(ratio) + QStringLiteral(" x"),
                     QStringLiteral("<= 1.03 x"), ratio <= 1.03 && complete ? QStringLiteral("yes") : QStringLiteral("no")});

    progress(QStringLiteral("harvest, no delay"));
    std::vector<double> pagesPerSecond;
    int connections = 0;
    for (int run = 0; run < 3; ++run) {
        const HarvestRun r = harvestOnce(0);
        pagesPerSecond.push_back(200 / r.seconds);
        harvestGap = std::max(harvestGap, r.longestGapMs);
        // The highest count of the three runs, so a single reconnect in any of them fails the goal
        // of one connection.
        connections = std::max(connections, r.connections);
        complete = complete && r.complete;
    }
    const double pages = median(pagesPerSecond);
    table.push_back({QStringLiteral("Harvest, no delay"),
                     number(pages, 0) + QStringLiteral(" pages/s, ") + number(pages * 30, 0) + QStringLiteral(" replies/s"),
                     QStringLiteral("-"), QStringLiteral("-"), QStringLiteral(">= 300 pages/s"),
                     pages >= 300 && complete ? QStringLiteral("yes") : QStringLiteral("no")});
    table.push_back({QStringLiteral("Connections for the page count and 200 page GETs"), QString::number(connections),
                     QStringLiteral("1"), QString::number(connections), QStringLiteral("= 1"),
                     connections == 1 ? QStringLiteral("yes") : QStringLiteral("no")});

    // The same walk scripted in Python, run by run against the window's.
    progress(QStringLiteral("harvest against the Python peer"));
    std::vector<double> peerRatios, peerPages;
    for (int run = 0; run < 3; ++run) {
        const HarvestRun ours = harvestOnce(0);
        const double peerSeconds = pythonPeerSeconds();
        // Without a working Python the loop stops. If no run was finished, the row is left out of
        // the table and not shown as failed.
        if (peerSeconds <= 0)
            break;
        peerPages.push_back(200 / peerSeconds);
        // Pages per second against pages per second, so more than 1 means the window is faster:
        // 0.5 s against the script's 1 s gives 2.
        peerRatios.push_back((200 / ours.seconds) / (200 / peerSeconds));
    }
    if (!peerRatios.empty()) {
        const double ratio = median(peerRatios);
        table.push_back({QStringLiteral("Harvest, no delay, against a Python script"),
                         number(ratio) + QStringLiteral(" x the script's pages/s"),
                         QStringLiteral("Python http.client + sqlite3 ") + number(median(peerPages), 0)
                             + QStringLiteral(" pages/s"),
                         number(ratio) + QStringLiteral(" x"), QStringLiteral(">= 1.3 x"),
                         ratio >= 1.3 ? QStringLiteral("yes") : QStringLiteral("no")});
    }

    // The command line, no window at all, run by run against the script.
    progress(QStringLiteral("command-line harvest against the Python peer"));
    std::vector<double> cliRatios, cliPages;
    for (int run = 0; run < 3; ++run) {
        // The command line and the script are timed by their own printed seconds, so neither pays
        // here for starting its process.
        const double ours = commandLineSeconds();
        const double peerSeconds = pythonPeerSeconds();
        if (ours <= 0 || peerSeconds <= 0)
            break;
        cliPages.push_back(200 / ours);
        cliRatios.push_back(peerSeconds / ours);
    }
    if (!cliRatios.empty()) {
        const double ratio = median(cliRatios);
        table.push_back({QStringLiteral("Harvest by vantorel-cli, no delay, against the Python script"),
                         number(median(cliPages), 0) + QStringLiteral(" pages/s, ") + number(ratio)
                             + QStringLiteral(" x the script's pages/s"),
                         QStringLiteral("the same script, same run"), number(ratio) + QStringLiteral(" x"),
                         QStringLiteral(">= 2 x"), ratio >= 2 ? QStringLiteral("yes") : QStringLiteral("no")});
    }

    // Against the fastest honest script (a commit per page, as the walk stores a page), beside the limit.
    progress(QStringLiteral("harvests against the per-page script and the limit"));
    std::vector<double> windowRatios, cliPageRatios, scriptPages, limitPages, windowPages, cliPagesRun;
    // All four walkers take their turn within each run, so a slow spell of the machine falls on
    // all of them. If one gives no figure, the whole run is dropped and the medians use the runs
    // before it.
    for (int run = 0; run < 5; ++run) {
        const HarvestRun window = harvestOnce(0);
        const double cli = commandLineSeconds();
        const double script = pythonPeerSeconds(true);
        const double limit = limitSeconds();
        if (cli <= 0 || script <= 0 || limit <= 0)
            break;
        windowRatios.push_back(script / window.seconds);
        cliPageRatios.push_back(script / cli);
        scriptPages.push_back(200 / script);
        limitPages.push_back(200 / limit);
        windowPages.push_back(200 / window.seconds);
        cliPagesRun.push_back(200 / cli);
    }
    if (!windowRatios.empty()) {
        // The limit's speed is shown beside the script's as a measure of what is left to gain. It
        // has no goal of its own; both ratios below are against the script.
        const QString peer = QStringLiteral("Python, a commit per page ") + number(median(scriptPages), 0)
            + QStringLiteral(" pages/s; limit (C, GETs + a commit per page) ") + number(median(limitPages), 0)
            + QStringLiteral(" pages/s");
        const double windowRatio = median(windowRatios);
        table.push_back({QStringLiteral("Harvest in the window, no delay, against the per-page script"),
                         number(median(windowPages), 0) + QStringLiteral(" pages/s, ") + number(windowRatio)
                             + QStringLiteral(" x the script's"),
                         peer, number(windowRatio) + QStringLiteral(" x"), QStringLiteral(">= 1.2 x"),
                         windowRatio >= 1.2 ? QStringLiteral("yes") : QStringLiteral("no")});
        const double cliRatio = median(cliPageRatios);
        table.push_back({QStringLiteral("Harvest by vantorel-cli, no delay, against the per-page script"),
                         number(median(cliPagesRun), 0) + QStringLiteral(" pages/s, ") + number(cliRatio)
                             + QStringLiteral(" x the script's"),
                         peer, number(cliRatio) + QStringLiteral(" x"), QStringLiteral(">= 1.5 x"),
                         cliRatio >= 1.5 ? QStringLiteral("yes") : QStringLiteral("no")});
    }

    progress(QStringLiteral("continuation of a finished walk in a new run"));
    const ContinuationRun c = continuationOnce();
    table.push_back({QStringLiteral("Continuation in a new run, 3 new replies on the last page"),
                     QString::number(c.pageGets) + QStringLiteral(" page GETs, ") + QString::number(c.rowsAdded)
                         + QStringLiteral(" rows added"),
                     QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("1 GET, 3 rows"),
                     c.pageGets == 1 && c.rowsAdded == 3 ? QStringLiteral("yes") : QStringLiteral("no")});
}

// A 200-page Discuz! X thread, in the window and by the command line, run by run against a Python script doing
// the same with lxml and a commit per page (bench/discuz_peer.py; Debian's python3 and python3-lxml).
void benchDiscuzHarvest()
{
    progress(QStringLiteral("Discuz! X harvest against the lxml script"));
    std::vector<double> windowRatios, cliRatios, windowPages, cliPages, scriptPages;
    bool complete = true;
    for (int run = 0; run < 3; ++run) {
        // The same steps as the archive harvest, but the address is that of a Discuz! thread, so
        // another reader does the work. The stored total must be the same 6000.
        const HarvestRun window = harvestOnce(0, QStringLiteral("discuz"));
        const double cli = commandLineSeconds(QStringLiteral("discuz"));
        const double script = peerSeconds(QStringLiteral("/usr/bin/python3"),
                                          {QStringLiteral(VANTOREL_BENCH_DIR "/discuz_peer.py")}, QStringLiteral("discuz"));
        if (cli <= 0 || script <= 0)
            break;
        complete = complete && window.complete;
        windowRatios.push_back(script / window.seconds);
        cliRatios.push_back(script / cli);
        windowPages.push_back(200 / window.seconds);
        cliPages.push_back(200 / cli);
        scriptPages.push_back(200 / script);
    }
    // No finished run means no rows at all, since medians of nothing would print as zeros.
    if (windowRatios.empty())
        return;
    const QString peer = QStringLiteral("Python, lxml + sqlite3, a commit per page ") + number(median(scriptPages), 0)
        + QStringLiteral(" pages/s");
    const double windowRatio = median(windowRatios);
    table.push_back({QStringLiteral("Discuz! X harvest in the window (200 pages x 30 posts)"),
                     number(median(windowPages), 0) + QStringLiteral(" pages/s") + (complete ? QString() : QStringLiteral(" (INCOMPLETE)")),
                     peer, number(windowRatio) + QStringLiteral(" x"), QStringLiteral(">= 1.5 x"),
                     windowRatio >= 1.5 && complete ? QStringLiteral("yes") : QStringLiteral("no")});
    const double cliRatio = median(cliRatios);
    table.push_back({QStringLiteral("Discuz! X harvest by vantorel-cli"), number(median(cliPages), 0) + QStringLiteral(" pages/s"),
                     peer, number(cliRatio) + QStringLiteral(" x"), QStringLiteral(">= 1.5 x"),
                     cliRatio >= 1.5 ? QStringLiteral("yes") : QStringLiteral("no")});
}

// ---------------------------------------------------------------- a million rows

// A figure of /proc/self/status in KB ("VmRSS:", "VmHWM:").
qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From "VmRSS:   123456 kB" the field name is cut off and the first word of the rest read,
        // which gives 123456. A field that is not there gives 0.
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 residentKilobytes()
{
    return statusKilobytes("VmRSS:");
}

// Seconds from the start of a command to its end, so the start of the process is included. Output
// goes to a file or the null device, so no terminal or pipe slows the peer, and there is no time
// limit, since a million rows may take long.
double timeCommand(const QString &program, const QStringList &arguments, const QString &outputFile = {},
                   const QStringList &environment = {})
{
    QProcess process;
    process.setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile);
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Adds to the inherited environment instead of replacing it, so PATH and the rest stay.
        // The pair is cut at its first equals sign: "LC_ALL=zh_CN.UTF-8" sets LC_ALL.
        for (const QString &pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(env);
    }
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e9;
}

// Run in a process of its own so that its memory is the opening's alone: prints seconds and resident KB.
int openOnce(const QString &folder)
{
    Window w(folder);
    // The window is shown and exposed before the clock starts, so the figure leaves out building
    // it and begins with its activation.
    w.form->show();
    if (!QTest::qWaitForWindowExposed(w.form.get()))
        return 1;
    QElapsedTimer clock;
    clock.start();
    w.form->activateWindow();
    auto *grid = w.child<DBGrid>("DBGrid1");
    // Events must be run for the opening to go on. The loop ends only when the grid has rows, so
    // the folder's table must not be empty.
    while (!(w.query.active() && grid->model()->rowCount() > 0))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // repaint() draws at once instead of queueing, so the drawing of the first rows is inside the
    // time.
    grid->viewport()->repaint();
    const double seconds = clock.nsecsElapsed() / 1e9;
    // benchMillion() splits this line at the blank: first the seconds, then the resident KB.
    // Nothing else may be written to stdout before it.
    out << seconds << ' ' << residentKilobytes() << '\n';
    out.flush();
    return w.nothingReported() ? 0 : 1;
}

void benchMillion(const QString &self)
{
    progress(QStringLiteral("making a table of 1,000,000 replies"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.mdb"));
    const QStringList names = makeUserNames();
    QElapsedTimer making;
    making.start();
    // Made once and used by every part below; the making is reported but is not a figure.
    fillReplies(file, 1000000, names);
    progress(QStringLiteral("  made in %1 s").arg(making.elapsed() / 1000.0));
    const double fileKb = QFileInfo(file).size() / 1024.0;

    progress(QStringLiteral("opening 1M rows"));
    std::vector<double> openSeconds, openRatios, rss;
    for (int run = 0; run < 3; ++run) {
        QProcess child;
        child.start(self, {QStringLiteral("--open"), dir.path()});
        child.waitForFinished(-1);
        // Missing parts read as 0, so output that is short does not stop the benchmark.
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        const double ours = parts.value(0).toDouble();
        const double peer = timeCommand(QStringLiteral("sqlite3"), {file, QStringLiteral("select * from data")});
        openSeconds.push_back(ours);
        openRatios.push_back(ours / peer);
        rss.push_back(parts.value(1).toDouble());
    }
    const double openRatio = median(openRatios);
    // Both are in KB. A median of 300,000 KB resident for a file of 100,000 KB gives 3, the most
    // the goal allows; it covers the whole process, not just the rows.
    const double memoryRatio = median(rss) / fileKb;
    table.push_back({QStringLiteral("Opening 1M rows: time to the first rows shown"), number(median(openSeconds)) + QStringLiteral(" s"),
                     QStringLiteral("sqlite3 select * ") + number(median(openSeconds) / openRatio) + QStringLiteral(" s"),
                     number(openRatio) + QStringLiteral(" x"), QStringLiteral("<= 2 x"),
                     openRatio <= 2 ? QStringLiteral("yes") : QStringLiteral("no")});
    table.push_back({QStringLiteral("Opening 1M rows: resident memory"), number(median(rss) / 1024, 0) + QStringLiteral(" MB"),
                     QStringLiteral("file ") + number(fileKb / 1024, 0) + QStringLiteral(" MB"),
                     number(memoryRatio) + QStringLiteral(" x"), QStringLiteral("<= 3 x"),
                     memoryRatio <= 3 ? QStringLiteral("yes") : QStringLiteral("no")});

    // One window serves the search, the sort and the export in this order, and each part begins
    // with the rows the one before left in the grid.
    Window w(dir.path());
    w.waitUntilActive();
    while (!w.query.active())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    auto *grid = w.child<DBGrid>("DBGrid1");

    progress(QStringLiteral("search 1M rows"));
    // Name 1234 is 王艳静: 900 names belong to the first surname, and 334 is 11 x 30 + 4 within the
    // second. By the way the table is filled, each name stands 200 times in a million rows.
    const QString name = names[1234];
    std::vector<double> searchSeconds, searchRatios;
    int matches = 0;
    for (int run = 0; run < 5; ++run) {
        w.child<QComboBox>("ComboBox1")->setCurrentIndex(1);
        w.child<QLineEdit>("Edit9")->setText(name);
        QElapsedTimer clock;
        clock.start();
        w.click("BitBtn5");
        // Draws the result at once, so the time runs until the rows found are on the window and
        // not just in memory.
        grid->viewport()->repaint();
        const double ours = clock.nsecsElapsed() / 1e9;
        matches = w.query.recordCount();
        const double peer = timeCommand(
            QStringLiteral("sqlite3"),
            {file, QStringLiteral("select * from data where \"用户名\" like '%%1%'").arg(name)});
        searchSeconds.push_back(ours);
        searchRatios.push_back(ours / peer);
    }
    const double searchRatio = median(searchRatios);
    table.push_back({QStringLiteral("Search 1M rows (%1 matches)").arg(matches), number(median(searchSeconds), 3) + QStringLiteral(" s"),
                     QStringLiteral("sqlite3 LIKE ") + number(median(searchSeconds) / searchRatio, 3) + QStringLiteral(" s"),
                     number(searchRatio) + QStringLiteral(" x"), QStringLiteral("<= 1.5 x"),
                     searchRatio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no")});

    progress(QStringLiteral("sort 1M rows"));
    // The search loop left only the matches of one name in the grid. A search for LIKE's wildcard
    // brings back all the rows, which the sort and the export need.
    w.child<QLineEdit>("Edit9")->setText(QStringLiteral("%"));
    w.click("BitBtn5");
    const QString namesFile = dir.filePath(QStringLiteral("names.txt"));
    {
        QFile list(namesFile);
        list.open(QIODevice::WriteOnly);
        // The names are written in the order the grid has before it is sorted, so the sort command
        // starts from the same order as the first title click. Column 1 is the user name.
        for (int row = 0; row < w.query.recordCount(); ++row)
            list.write(w.query.displayText(row, 1).toUtf8() + '\n');
    }
    std::vector<double> sortSeconds, sortRatios;
    QHeaderView *header = grid->horizontalHeader();
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock;
        clock.start();
        // A real click, five pixels inside the left edge of the second title and halfway down. The
        // section's position is asked for each time, so scrolling or other widths do no harm.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        grid->viewport()->repaint();
        const double ours = clock.nsecsElapsed() / 1e9;
        // The locale makes sort compare by Chinese collation rules; a plain byte comparison would
        // be much less work and no fair peer.
        const double peer = timeCommand(QStringLiteral("sort"), {namesFile}, {}, {QStringLiteral("LC_ALL=zh_CN.UTF-8")});
        sortSeconds.push_back(ours);
        sortRatios.push_back(ours / peer);
    }
    const double sortRatio = median(sortRatios);
    table.push_back({QStringLiteral("Sort 1M rows by 用户名 (title click)"), number(median(sortSeconds)) + QStringLiteral(" s"),
                     QStringLiteral("sort, zh_CN.UTF-8 ") + number(median(sortSeconds) / sortRatio) + QStringLiteral(" s"),
                     number(sortRatio) + QStringLiteral(" x"), QStringLiteral("<= 1.5 x"),
                     sortRatio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no")});

    progress(QStringLiteral("export 1M rows"));
    std::vector<double> exportSeconds, exportRatios;
    double exportGap = 0;
    const QString exported = dir.filePath(QStringLiteral("list.htm"));
    const QString peerExported = dir.filePath(QStringLiteral("peer.html"));
    for (int run = 0; run < 3; ++run) {
        // Each writer starts with no file of its own and no dirty pages of the others waiting to be written.
        QFile::remove(exported);
        QFile::remove(peerExported);
        QProcess::execute(QStringLiteral("sync"), {});
        // Puts the file name in line for the save question that the export will ask. Each export
        // needs one answer.
        w.prompts.saveAnswers.push_back(exported);
        TickWatch ticks(w.form.get());
        QElapsedTimer clock;
        clock.start();
        w.click("BitBtn7");
        const double ours = clock.nsecsElapsed() / 1e9;
        exportGap = std::max(exportGap, ticks.longestMs());
        // The export's own unwritten data goes to disk first, so that the peer does not share the
        // disk with it.
        QProcess::execute(QStringLiteral("sync"), {});
        const double peer = timeCommand(QStringLiteral("sqlite3"), {QStringLiteral("-html"), file, QStringLiteral("select * from data")},
                                        peerExported);
        exportSeconds.push_back(ours);
        exportRatios.push_back(ours / peer);
    }
    const double exportRatio = median(exportRatios);
    // The log's last line is looked at once after the loop, so it speaks for the last export.
    const bool exportedOk = w.lastLogLine() == QStringLiteral("输出网页格式成功!!");
    table.push_back({QStringLiteral("Export 1M rows (%1 MB file)").arg(QFileInfo(exported).size() / 1048576),
                     number(median(exportSeconds)) + QStringLiteral(" s") + (exportedOk ? QString() : QStringLiteral(" (FAILED)")),
                     QStringLiteral("sqlite3 -html ") + number(median(exportSeconds) / exportRatio) + QStringLiteral(" s"),
                     number(exportRatio) + QStringLiteral(" x"), QStringLiteral("<= 1.5 x"),
                     exportRatio <= 1.5 && exportedOk ? QStringLiteral("yes") : QStringLiteral("no")});
    table.push_back({QStringLiteral("Responsiveness: longest gap of a 10 ms timer"),
                     QStringLiteral("harvest ") + number(harvestGap, 0) + QStringLiteral(" ms, export ") + number(exportGap, 0)
                         + QStringLiteral(" ms"),
                     QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("<= 50 ms"),
                     std::max(harvestGap, exportGap) <= 50 ? QStringLiteral("yes") : QStringLiteral("no")});
}

// ---------------------------------------------------------------- spreadsheets

// A table of a million replies in dir and the window open over it.
std::unique_ptr<Window> millionRowWindow(const QTemporaryDir &dir)
{
    // The table is filled before the window opens, as filling turns the journal off and expects no
    // other user of the file. The caller must declare dir before the window it receives, so the
    // window goes first and the folder after it.
    fillReplies(dir.filePath(QStringLiteral("data.mdb")), 1000000, makeUserNames());
    auto window = std::make_unique<Window>(dir.path());
    window->waitUntilActive();
    while (!window->query.active())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return window;
}

void benchSpreadsheets()
{
    progress(QStringLiteral("spreadsheet exports of 1M rows"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.mdb"));
    const std::unique_ptr<Window> window = millionRowWindow(dir);
    Window &w = *window;
    // trigger() runs the action's handlers before it returns, so the clock can be read straight
    // after it. The action must exist under this object name, since the result of the look-up is
    // used at once.
    auto trigger = [&](const char *action) { w.form->findChild<QAction *>(QString::fromLatin1(action))->trigger(); };

    std::vector<double> csvSeconds, csvRatios, xlsxSeconds, xlsxRatios, memoryRatios;
    double pythonSeconds = 0;
    // One flag for both kinds of export: a failure in any run marks the CSV row and the Excel row
    // alike.
    bool ok = true;
    const QString csv = dir.filePath(QStringLiteral("回复.csv"));
    const QString xlsx = dir.filePath(QStringLiteral("回复.xlsx"));
    const QString peerCsv = dir.filePath(QStringLiteral("peer.csv"));
    const QString peerXlsx = dir.filePath(QStringLiteral("peer.xlsx"));
    for (int run = 0; run < 3; ++run) {
        for (const QString &f : {csv, xlsx, peerCsv, peerXlsx})
            QFile::remove(f);
        QProcess::execute(QStringLiteral("sync"), {});
        w.prompts.saveAnswers.push_back(csv);
        QElapsedTimer clock;
        clock.start();
        trigger("ExportCsvAction");
        const double ours = clock.nsecsElapsed() / 1e9;
        ok = ok && w.lastLogLine().startsWith(QStringLiteral("导出成功"));
        QProcess::execute(QStringLiteral("sync"), {});
        const double peer = timeCommand(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), file, QStringLiteral("select * from data")},
                                        peerCsv);
        csvSeconds.push_back(ours);
        csvRatios.push_back(ours / peer);

        // Peak memory during the workbook export, against what the window held before it.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        // On Linux, writing 5 here sets the peak resident size, VmHWM, back to the present size.
        // Otherwise the peak would still be that of filling the table or of an earlier export.
        // Where the file cannot be opened, the old peak stays.
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        const double before = double(statusKilobytes("VmRSS:"));
        w.prompts.saveAnswers.push_back(xlsx);
        clock.restart();
        trigger("ExportXlsxAction");
        const double oursXlsx = clock.nsecsElapsed() / 1e9;
        ok = ok && w.lastLogLine().startsWith(QStringLiteral("导出成功"));
        // Peak against the size just before the export: 400 MB before and 500 MB at most during it
        // give 1.25. A writer that kept the whole workbook in memory would show here.
        memoryRatios.push_back(double(statusKilobytes("VmHWM:")) / before);
        const double peerXlsxSeconds = timeCommand(QStringLiteral(XLSX_PEER_PROGRAM), {file, peerXlsx});
        xlsxSeconds.push_back(oursXlsx);
        xlsxRatios.push_back(oursXlsx / peerXlsxSeconds);
    }
    // The Python writer also starts without an old file. It is run once and only shown for
    // comparison; the goal is measured against the C library's program.
    QFile::remove(peerXlsx);
    pythonSeconds = timeCommand(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral(VANTOREL_BENCH_DIR "/xlsx_peer.py"), file, peerXlsx});
    const double csvRatio = median(csvRatios);
    const QString failed = ok ? QString() : QStringLiteral(" (FAILED)");
    table.push_back({QStringLiteral("CSV export 1M rows (%1 MB)").arg(QFileInfo(csv).size() / 1048576),
                     number(median(csvSeconds)) + QStringLiteral(" s") + failed,
                     QStringLiteral("sqlite3 -csv ") + number(median(csvSeconds) / csvRatio) + QStringLiteral(" s"),
                     number(csvRatio) + QStringLiteral(" x"), QStringLiteral("<= 1.5 x"),
                     csvRatio <= 1.5 && ok ? QStringLiteral("yes") : QStringLiteral("no")});
    const double xlsxRatio = median(xlsxRatios);
    table.push_back({QStringLiteral("Excel export 1M rows (%1 MB)").arg(QFileInfo(xlsx).size() / 1048576),
                     number(median(xlsxSeconds)) + QStringLiteral(" s") + failed,
                     QStringLiteral("libxlsxwriter alone ") + number(median(xlsxSeconds) / xlsxRatio)
                         + QStringLiteral(" s; python3-xlsxwriter ") + number(pythonSeconds) + QStringLiteral(" s"),
                     number(xlsxRatio) + QStringLiteral(" x"), QStringLiteral("<= 1.3 x"),
                     xlsxRatio <= 1.3 && ok ? QStringLiteral("yes") : QStringLiteral("no")});
    const double memoryRatio = median(memoryRatios);
    table.push_back({QStringLiteral("Excel export 1M rows: peak resident memory"),
                     number(memoryRatio) + QStringLiteral(" x the memory before"), QStringLiteral("-"),
                     number(memoryRatio) + QStringLiteral(" x"), QStringLiteral("<= 1.5 x"),
                     memoryRatio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no")});
}

// ---------------------------------------------------------------- statistics

void benchStatistics()
{
    progress(QStringLiteral("statistics over 1M rows"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.mdb"));
    const std::unique_ptr<Window> window = millionRowWindow(dir);
    Window &w = *window;

    std::vector<double> rankSeconds, rankRatios, daySeconds, dayRatios;
    double longestGap = 0;
    for (int run = 0; run < 3; ++run) {
        // The ranking as the window computes it: the grid's rows taken, then ranked.
        TickWatch ticks(w.form.get());
        QElapsedTimer clock;
        clock.start();
        // Both steps get letWaitingEventsThrough so that they can let the event loop run in
        // between. The tick watch depends on it: without such pauses the timer could not tick
        // during the work.
        const ReplySnapshot snapshot = snapshotOf(w.query, letWaitingEventsThrough);
        const Ranking ranking = rankUsers(snapshot, {}, letWaitingEventsThrough);
        const double ours = clock.nsecsElapsed() / 1e9;
        // Read before the peer starts, because waiting for the peer blocks this thread and its
        // timer.
        longestGap = std::max(longestGap, ticks.longestMs());
        // The peer does comparable work: it groups by user, counts, finds the first and last row
        // of each and orders by the count.
        const double peer = timeCommand(QStringLiteral("sqlite3"),
                                        {file, QStringLiteral("select 用户名, count(*), min(rowid), max(rowid) from data "
                                                              "group by 用户名 order by 2 desc")});
        rankSeconds.push_back(ours);
        rankRatios.push_back(ours / peer);

        clock.restart();
        // Works on the snapshot already taken, so unlike the ranking this figure leaves out
        // reading the rows from the grid.
        const auto perDay = repliesPerDay(snapshot, {}, letWaitingEventsThrough);
        const double oursDays = clock.nsecsElapsed() / 1e9;
        const double peerDays = timeCommand(QStringLiteral("sqlite3"),
                                            {file, QStringLiteral("select date(回复日期), count(*) from data group by "
                                                                  "date(回复日期)")});
        daySeconds.push_back(oursDays);
        dayRatios.push_back(oursDays / peerDays);
        // Checks the results before the speed is believed: the ranking must have counted all the
        // replies. The dates made for the table fall on 84 days, so an empty list of days would be
        // wrong too.
        if (ranking.replies != 1000000 || perDay.empty())
            progress(QStringLiteral("(the statistics missed rows)"));
    }
    const double rankRatio = median(rankRatios);
    table.push_back({QStringLiteral("Ranking 1M replies (rows taken from the grid, then ranked)"),
                     number(median(rankSeconds)) + QStringLiteral(" s"),
                     QStringLiteral("sqlite3 group by 用户名 ") + number(median(rankSeconds) / rankRatio) + QStringLiteral(" s"),
                     number(rankRatio) + QStringLiteral(" x"), QStringLiteral("<= 1.5 x"),
                     rankRatio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no")});
    const double dayRatio = median(dayRatios);
    table.push_back({QStringLiteral("Replies per day, 1M replies"), number(median(daySeconds), 3) + QStringLiteral(" s"),
                     QStringLiteral("sqlite3 group by date(回复日期) ") + number(median(daySeconds) / dayRatio) + QStringLiteral(" s"),
                     number(dayRatio) + QStringLiteral(" x"), QStringLiteral("<= 1.5 x"),
                     dayRatio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no")});
    // Through the real window: 参与统计 opened over the million rows, then 楼层 "每 100 楼".
    auto throughWindow = [&](const std::function<void()> &click) {
        BusyCursorWatch watch(w.form.get());
        TickWatch ticks(w.form.get());
        click();
        return std::pair{watch.firstSeenMs(), ticks.longestMs()};
    };
    const auto [openCursor, openGap] = throughWindow([&] { w.form->findChild<QAction *>(QStringLiteral("StatsAction"))->trigger(); });
    // Looked up only after the action has been triggered, because opening the statistics is what
    // makes this window there to be found.
    QWidget *statsWindow = w.form->findChild<QWidget *>(QStringLiteral("StatsWindow"));
    const auto [floorCursor, floorGap] = throughWindow([&] {
        statsWindow->findChild<QLineEdit *>(QStringLiteral("FloorInput"))->setText(QStringLiteral("每 100 楼"));
        QTest::mouseClick(statsWindow->findChild<QPushButton *>(QStringLiteral("FloorButton")), Qt::LeftButton);
    });
    if (auto *floors = statsWindow->findChild<QTableView *>(QStringLiteral("FloorTable")); floors->model()->rowCount() != 9000) // floors 100 to 900, a thousand replies each
        progress(QStringLiteral("(the floor look-up showed %1 rows)").arg(floors->model()->rowCount()));
    // Turns the watch's -1 into a word, so that it does not print as a negative time.
    const auto cursorText = [](double ms) { return ms < 0 ? QStringLiteral("never") : number(ms, 0) + QStringLiteral(" ms"); };
    table.push_back({QStringLiteral("参与统计 opened over 1M replies: busy cursor after / longest timer gap"),
                     cursorText(openCursor) + QStringLiteral(" / ") + number(openGap, 0) + QStringLiteral(" ms"),
                     QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("<= 100 ms / <= 50 ms"),
                     openCursor >= 0 && openCursor <= 100 && openGap <= 50 ? QStringLiteral("yes") : QStringLiteral("no")});
    table.push_back({QStringLiteral("楼层 \"每 100 楼\" over 1M replies: busy cursor after / longest timer gap"),
                     cursorText(floorCursor) + QStringLiteral(" / ") + number(floorGap, 0) + QStringLiteral(" ms"),
                     QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("<= 100 ms / <= 50 ms"),
                     floorCursor >= 0 && floorCursor <= 100 && floorGap <= 50 ? QStringLiteral("yes") : QStringLiteral("no")});
    table.push_back({QStringLiteral("Responsiveness while ranking: longest gap of a 10 ms timer"),
                     number(longestGap, 0) + QStringLiteral(" ms"), QStringLiteral("-"), QStringLiteral("-"),
                     QStringLiteral("<= 50 ms"), longestGap <= 50 ? QStringLiteral("yes") : QStringLiteral("no")});
}

void printTable()
{
    // The header and each row below have the same six columns, so a new column needs a change
    // here, in Row and in every push_back.
    out << "| Figure | Vantorel | Limit or peer, same run | Ratio | Goal | Met |\n";
    out << "|---|---|---|---|---|---|\n";
    for (const Row &row : table)
        out << "| " << row.figure << " | " << row.ours << " | " << row.peer << " | " << row.ratio << " | " << row.goal
            << " | " << row.met << " |\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Done before any window is made, so that all of them are laid out and drawn with the same
    // fonts.
    registerFontStandIns();
    const QStringList arguments = QCoreApplication::arguments();
    // The single-purpose modes return before the choice of benchmarks. This one is what
    // benchMillion() starts as a child; its exit code tells whether the window opened without an
    // error or warning.
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--open"))
        return openOnce(arguments[2]);
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--export")) { // one export, for profiling
        Window w(arguments[2]);
        w.waitUntilActive();
        while (!w.query.active())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The export's file goes into the given folder, beside the table it is made from. That
        // folder must already hold a filled data.mdb, such as --make writes.
        w.prompts.saveAnswers.push_back(arguments[2] + QStringLiteral("/list.htm"));
        QElapsedTimer clock;
        clock.start();
        w.click("BitBtn7");
        out << clock.nsecsElapsed() / 1e9 << " s\n";
        return 0;
    }
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--make")) { // a 1M-row table, for profiling
        fillReplies(arguments[2] + QStringLiteral("/data.mdb"), 1000000, makeUserNames());
        return 0;
    }
    const QStringList only = arguments.mid(1);
    // Without names everything runs; with names only those listed, and several may be given, as in
    // "scan store". A name that is not known matches nothing, and the table comes out without
    // rows.
    auto wanted = [&](const QString &part) { return only.isEmpty() || only.contains(part); };
    if (wanted(QStringLiteral("scan")))
        benchPageScan();
    if (wanted(QStringLiteral("engine")))
        benchEnginePage();
    if (wanted(QStringLiteral("store")))
        benchStoring();
    if (wanted(QStringLiteral("discuz")))
        benchDiscuzHarvest();
    // Must stay before "million", which reads the harvestGap left by this benchmark.
    if (wanted(QStringLiteral("harvest")))
        benchHarvest();
    // The name is none of those asked for above, so no benchmark has run by now. The exit code is
    // 0 only for a complete harvest.
    if (only == QStringList{QStringLiteral("profile-harvest")}) // one harvest without delay, for a profiler
        return harvestOnce(0).complete ? 0 : 1;
    if (wanted(QStringLiteral("million")))
        benchMillion(QCoreApplication::applicationFilePath());
    if (wanted(QStringLiteral("spreadsheet")))
        benchSpreadsheets();
    if (wanted(QStringLiteral("statistics")))
        benchStatistics();
    printTable();
    return 0;
}
