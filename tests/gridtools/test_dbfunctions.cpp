/*
 * Checks how a DBGrid is written out as an HTML table and how clicks on its titles sort the data
 * set behind it. init() builds a chain of temporary database, connection, query, data source and
 * grid, and cleanup() takes it down from the other end. Rendering tests go through render() and
 * often split the result with fileLines(), which also checks the line ends. Sorting tests call
 * SortGridByTitle and compare the query's sort text with the marks in the captions. Two small
 * classes, a device that runs full and a data set that can't be sorted, supply the cases the
 * normal chain doesn't reach.
 */
#include "common/AppError.h"
#include "common/Gbk.h"
#include "gridtools/DBFunctions.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "support/TempDatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QTest>

// Lets the vector travel through QVariant, which carries the test table's columns to QFETCH.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// A device that takes a number of bytes and then fails, like a full disk.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 capacity) : m_capacity(capacity) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 length) override
    {
        // A write that would pass the capacity is refused whole, and the error string set here is
        // the text the exception must carry.
        if (m_written + length > m_capacity) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_written += length;
        return length;
    }

private:
    qint64 m_capacity;
    qint64 m_written = 0;
};

// A data set that is not of the ADO kind: three fixed rows, never sorted.
class FixedDataSet : public DataSet
{
public:
    FixedDataSet() : DataSet(QStringLiteral("Fixed")) {}
    bool active() const override { return true; }
    int fieldCount() const override { return 1; }
    FieldInfo fieldInfo(int) const override { FieldInfo info; info.name = QStringLiteral("name"); return info; }
    int recordCount() const override { return 3; }
    // value() gives an empty string for a row outside the three instead of failing.
    QString displayText(int row, int) const override { return QStringList{"c", "a", "b"}.value(row); }
    // The record number can serve as the bookmark because these rows don't change their order.
    Bookmark bookmark() const override { return recNo(); }
    void setBookmark(Bookmark mark) override { moveTo(int(mark)); }

protected:
    void checkActive() const override {}
};

GridFont font(const QString &face, ColorValue color, bool bold = false)
{
    QFont f(face);
    f.setBold(bold);
    return {f, color};
}

QList<QByteArray> fileLines(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    // Text that ends in a line break leaves one empty piece after the split, which is not a line.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        // One bare LF replaces the whole result with this text, so the caller's comparison fails
        // and shows why.
        if (!line.endsWith('\r'))
            return {"(a line without CR LF)"};
        line.chop(1);
    }
    return lines;
}

} // namespace

class TestDBFunctions : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> db;
    // The members are declared in the order they depend on one another: the grid uses the source,
    // the source the query, the query the connection.
    std::unique_ptr<ADOConnection> connection;
    std::unique_ptr<ADODataSet> query;
    std::unique_ptr<DataSource> source;
    std::unique_ptr<DBGrid> grid;

    void makeGrid(const std::vector<GridColumn> &columns)
    {
        // A new grid drops earlier captions, marks and hidden columns, while the data source made
        // by init() stays in use.
        grid = std::make_unique<DBGrid>();
        grid->setColumns(columns);
        grid->setDataSource(source.get());
    }
    // The number of widths decides how many columns are made, at most the four names below.
    // Colours and fonts stay at their defaults, so they come from the grid and the palette.
    std::vector<GridColumn> replyColumns(const std::vector<int> &widths = {50, 90, 200, 110})
    {
        std::vector<GridColumn> columns;
        const QStringList names{"楼层", "用户名", "回复内容", "回复日期"};
        for (int i = 0; i < int(widths.size()); ++i) {
            GridColumn c;
            c.fieldName = c.titleCaption = names[i];
            c.width = widths[size_t(i)];
            columns.push_back(c);
        }
        return columns;
    }
    QStringList captions() const
    {
        QStringList result;
        for (int c = 0; c < grid->columnCount(); ++c)
            result << grid->column(c).titleCaption;
        return result;
    }
    QStringList userColumn() const
    {
        QStringList values;
        // Column 1 is a field of the query, not a grid column. Rows are read by number, so the
        // list shows the current sort order without moving the record.
        for (int row = 0; row < query->recordCount(); ++row)
            values << query->displayText(row, 1);
        return values;
    }
    QByteArray render(const QString &caption = QStringLiteral("统计包含的结果"))
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // GridToHtml returns false when there is nothing to write, and this text makes that case
        // visible in a comparison.
        if (!GridToHtml(*grid, buffer, caption))
            return "(nothing rendered)";
        return buffer.data();
    }

private slots:
    void init()
    {
        db = std::make_unique<TempDatabase>();
        db->addReply("楼主", "b", "first", "2008-05-06 12:30:00");
        db->addReply("1楼", "a", "", "2008-05-06 00:00:00");
        db->addReply("2楼", "c", "line one\nline two", "2008-05-07 08:00:00");
        connection = std::make_unique<ADOConnection>(QStringLiteral("c"));
        connection->setDatabaseFile(db->path());
        query = std::make_unique<ADODataSet>(QStringLiteral("ADOQuery1"), connection.get());
        query->setSql({QStringLiteral("select * from data")});
        query->open();
        source = std::make_unique<DataSource>();
        source->setDataSet(query.get());
        makeGrid(replyColumns());
    }
    void cleanup()
    {
        // The grid goes first and the database last, since each object still points to the one
        // released after it.
        grid.reset();
        source.reset();
        query.reset();
        connection.reset();
        db.reset();
    }

    void colorToHtml_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<QByteArray>("html");
        QTest::newRow("red") << 255 << QByteArray("#FF0000");
        // Red is the lowest byte, then green, then blue: 128 << 8 and 192 << 16 leave red at 0 and
        // give 00 80 C0.
        QTest::newRow("0/128/192") << (128 << 8 | 192 << 16) << QByteArray("#0080C0");
        QTest::newRow("white") << 0xFFFFFF << QByteArray("#FFFFFF");
        QTest::newRow("black") << 0 << QByteArray("#000000");
        QTest::newRow("top byte ignored") << 0x7F0000FF << QByteArray("#FF0000");
    }
    void colorToHtml()
    {
        QFETCH(int, color);
        QFETCH(QByteArray, html);
        QCOMPARE(ColorToHtml(color), html);
    }

    void systemColorsComeFromThePalette()
    {
        // Window maps to the palette's Base and ButtonFace to its Button. The palette belongs to
        // the whole application, so it is set back at the end; layoutOfRows later relies on a
        // white base colour.
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Base, QColor(1, 2, 3));
        palette.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
        QApplication::setPalette(palette);
        QCOMPARE(ColorToHtml(SystemColor::Window), QByteArray("#010203"));
        QCOMPARE(ColorToHtml(SystemColor::ButtonFace), QByteArray("#C0C0C0"));
        QApplication::setPalette(QPalette());
    }

    void textToHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("html");
        QTest::newRow("the three characters") << "x<y>&z" << QByteArray("x&LT;y&GT;&AMP;z");
        // An ampersand is escaped even where it already begins an entity, so the text shows in a
        // browser just as it was stored.
        QTest::newRow("entity escaped again") << "a&lt;b" << QByteArray("a&AMP;lt;b");
        QTest::newRow("empty") << "" << QByteArray("-");
        QTest::newRow("quotes and breaks pass") << "\"'\r\n" << QByteArray("\"'\r\n");
        QTest::newRow("Chinese as GBK") << "楼主" << Gbk::encode("楼主");
        // A character without a GBK form becomes a decimal reference: U+1F600 is 128512.
        QTest::newRow("no GBK form") << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray("&#128512;");
    }
    void textToHtml()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, html);
        QCOMPARE(TextToHtml(text), html);
    }

    void textToHtmlWithFont()
    {
        GridFont f = font("宋体", 0, true);
        f.font.setUnderline(true);
        // The style tags nest in a fixed order, B, I, U, S, and close in reverse. The dash for an
        // empty text is put inside them too.
        QCOMPARE(TextToHtml("楼主", f), Gbk::encode("<FONT FACE=\"宋体\" COLOR=\"#000000\"><B><U>楼主</U></B></FONT>"));
        f.font.setItalic(true);
        f.font.setStrikeOut(true);
        QCOMPARE(TextToHtml("", f), Gbk::encode("<FONT FACE=\"宋体\" COLOR=\"#000000\"><B><I><U><S>-</S></U></I></B></FONT>"));
        QCOMPARE(QByteArray(HtmlAlign[AlignRightJustify]), QByteArray("RIGHT"));
        QCOMPARE(QByteArray(HtmlAlign[AlignLeftJustify]), QByteArray("LEFT"));
        QCOMPARE(QByteArray(HtmlAlign[AlignCenter]), QByteArray("CENTER"));
    }

    void workedExample()
    {
        // The query is closed before its database is replaced, and it opens again only after the
        // connection has the new path.
        query->close();
        db = std::make_unique<TempDatabase>(TempDatabase::Make::Empty);
        db->exec({"CREATE TABLE data (\"楼层\" TEXT, \"用户名\" TEXT)", "INSERT INTO data VALUES ('楼主', 'x<y')"});
        connection->setDatabaseFile(db->path());
        query->open();
        std::vector<GridColumn> columns(2);
        columns[0].fieldName = columns[0].titleCaption = "楼层";
        columns[0].width = 10;
        columns[0].alignment = AlignLeftJustify;
        columns[0].color = 0xFFFFFF;
        columns[0].font = font("宋体", 0);
        columns[0].titleColor = 0xC0C0C0;
        columns[0].titleFont = font("MS Sans Serif", 0);
        // The second column starts as a copy, so only the differences are set below. Its title
        // cell turns out right-aligned as well, because titles take the column's alignment.
        columns[1] = columns[0];
        columns[1].fieldName = "用户名";
        columns[1].titleCaption = "▲用户名";
        columns[1].width = 70;
        columns[1].alignment = AlignRightJustify;
        columns[1].font = font("宋体", 255, true);
        makeGrid(columns);
        grid->setColor(0xFFFFFF);
        const QString expected = QStringList{
            "<TABLE BGCOLOR=\"#FFFFFF\" BORDER=1 WIDTH=\"100%\">",
            "<CAPTION>统计用户名包含a&AMP;b的结果</CAPTION>",
            "<TR>",
            " <TD BGCOLOR=\"#C0C0C0\" ALIGN=LEFT WIDTH=\"12%\"><FONT FACE=\"MS Sans Serif\" COLOR=\"#000000\">楼层</FONT></TD>",
            " <TD BGCOLOR=\"#C0C0C0\" ALIGN=RIGHT WIDTH=\"88%\"><FONT FACE=\"MS Sans Serif\" COLOR=\"#000000\">▲用户名</FONT></TD>",
            "</TR>",
            "<TR>",
            " <TD BGCOLOR=\"#FFFFFF\" ALIGN=LEFT WIDTH=\"12%\"><FONT FACE=\"宋体\" COLOR=\"#000000\">楼主</FONT></TD>",
            " <TD BGCOLOR=\"#FFFFFF\" ALIGN=RIGHT WIDTH=\"88%\"><FONT FACE=\"宋体\" COLOR=\"#FF0000\"><B>x&LT;y</B></FONT></TD>",
            "</TR>",
            "</TABLE>"}.join("\r\n") + "\r\n";
        const QByteArray actual = render("统计用户名包含a&b的结果");
        // The line-by-line comparison comes first because it names the line that differs; the
        // second one then checks the exact GBK bytes.
        QCOMPARE(Gbk::decode(actual).split("\r\n"), expected.split("\r\n"));
        QCOMPARE(actual, Gbk::encode(expected));
    }

    void widthPercents_data()
    {
        QTest::addColumn<std::vector<int>>("widths");
        QTest::addColumn<QList<QByteArray>>("percents");
        QTest::newRow("the grid's widths") << std::vector<int>{50, 90, 200, 110}
                                           << QList<QByteArray>{"11", "20", "44", "24"};
        // 10 of 80 is 12.5 % and 70 of 80 is 87.5 %; rounding halves to the even neighbour gives
        // 12 and 88. The row above sums to 99, since each share is rounded by itself.
        QTest::newRow("halves go to even") << std::vector<int>{10, 70} << QList<QByteArray>{"12", "88"};
    }
    void widthPercents()
    {
        QFETCH(std::vector<int>, widths);
        QFETCH(QList<QByteArray>, percents);
        makeGrid(replyColumns(widths));
        QList<QByteArray> found;
        const QList<QByteArray> lines = fileLines(render());
        for (const QByteArray &line : lines.mid(3, int(widths.size())))
            found << line.mid(line.indexOf("WIDTH=\"") + 7).split('%').value(0);
        QCOMPARE(found, percents);
    }

    void layoutOfRows()
    {
        grid->setColumnVisible(2, false);
        const QList<QByteArray> lines = fileLines(render());
        // table, caption, header row (3 cells), three rows of 3 cells, end
        QCOMPARE(lines.size(), 2 + 5 + 3 * 5 + 1);
        QVERIFY(!lines.join().contains("回复内容"));
        // Hidden columns don't count towards the total: 50 + 90 + 110 = 250.
        QVERIFY(lines[3].contains("WIDTH=\"20%\""));                 // 50 of 250
        QVERIFY(lines[8].endsWith(Gbk::encode(">楼主</FONT></TD>")));
        QCOMPARE(lines[8].left(21), QByteArray(" <TD BGCOLOR=\"#FFFFFF")); // the palette's base colour
        grid->setColumnVisible(2, true);
        // fileLines() accepts the page only if the LF stored in the third reply is written as CR
        // LF. It then strips the CR, and join() puts a plain LF back, which the last check looks
        // for.
        const QByteArray all = fileLines(render()).join('\n');
        QVERIFY(all.contains(" ALIGN=LEFT WIDTH=\"44%\"><FONT FACE=\"" + Gbk::encode(grid->gridFont().font.family())
                             + "\" COLOR=\"#000000\">-</FONT></TD>"));
        // A line break inside a cell ends a line of the file there.
        QVERIFY(all.contains("line one\nline two</FONT></TD>"));
    }

    void emptyResultStillHasCaptionAndTitles()
    {
        query->setSql({"select * from data where 1 = 0"});
        query->open();
        // Table, caption, a title row of 2 + 4 lines and the end tag make 9.
        QCOMPARE(fileLines(render()).size(), 9);
    }

    void nothingRenderedWhenClosedOrNoColumnVisible()
    {
        for (int c = 0; c < 4; ++c)
            grid->setColumnVisible(c, false);
        QCOMPARE(render(), QByteArray("(nothing rendered)"));
        query->close();
        QCOMPARE(render(), QByteArray("(nothing rendered)"));
    }

    void rowsComeInTheCurrentOrderAndTheRecordIsKept()
    {
        // Moving off the first record gives the later check something to prove, as a render that
        // left the query at the start would otherwise go unnoticed.
        query->next();
        query->setSort("用户名 DESC");
        const int before = query->recNo();
        const QList<QByteArray> lines = fileLines(render());
        QVERIFY(lines[9].endsWith(Gbk::encode(">2楼</FONT></TD>")));
        QCOMPARE(query->recNo(), before);
        QVERIFY(!query->controlsDisabled());
    }

    void failedWriteIsAnErrorAndTheRecordIsKept()
    {
        query->next();
        // 100 bytes are too few for the page, so the device runs full partway through.
        FailingDevice device(100);
        try {
            GridToHtml(*grid, device, "c");
            QFAIL("a failed write passed as success");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("No space left on device"));
        }
        // The position and the enabled controls must be restored on the exception path too, not
        // only after a normal return.
        QCOMPARE(query->recNo(), 1);
        QVERIFY(!query->controlsDisabled());
    }

    void zeroWidthsAreAnError()
    {
        makeGrid(replyColumns({0, 0}));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY_THROWS_EXCEPTION(AppError, GridToHtml(*grid, buffer, "c"));
        // The widths add up to 0, so no share can be worked out. The error has to come before the
        // first write, leaving the output empty.
        QCOMPARE(buffer.size(), 0);
        QVERIFY(!query->controlsDisabled());
    }

    void titleSortCycle()
    {
        QCOMPARE(query->sort(), QString());
        // The sort text itself holds the state. Going down appends " DESC", and going up again
        // removes only the word, so one more blank stays behind with each round; the expected
        // texts contain these blanks on purpose.
        const QList<std::pair<QString, QString>> cycle{{"用户名", "▲用户名"},
                                                       {"用户名 DESC", "▼用户名"},
                                                       {"用户名 ", "▲用户名"},
                                                       {"用户名  DESC", "▼用户名"},
                                                       {"用户名  ", "▲用户名"}};
        for (const auto &[sortText, caption] : cycle) {
            SortGridByTitle(*grid, 1);
            QCOMPARE(query->sort(), sortText);
            QCOMPARE(captions(), (QStringList{"楼层", caption, "回复内容", "回复日期"}));
        }
        QCOMPARE(userColumn(), (QStringList{"a", "b", "c"}));
        // The cycle ended ascending after five clicks, so the sixth turns the order round.
        SortGridByTitle(*grid, 1);
        QCOMPARE(userColumn(), (QStringList{"c", "b", "a"}));
    }

    void switchingTitles()
    {
        SortGridByTitle(*grid, 1);
        SortGridByTitle(*grid, 0);
        // The new column starts ascending whatever the old one had, and the old caption loses its
        // mark.
        QCOMPARE(query->sort(), QStringLiteral("楼层"));
        QCOMPARE(captions(), (QStringList{"▲楼层", "用户名", "回复内容", "回复日期"}));
    }

    void markedCaptionLosesExactlyItsMark()
    {
        // Only the first character is taken off as a mark; the second triangle counts as part of
        // the caption.
        grid->setTitleCaption(2, "▲▼内容");
        SortGridByTitle(*grid, 0);
        QCOMPARE(captions(), (QStringList{"▲楼层", "用户名", "▼内容", "回复日期"}));
    }

    void reopenedDataSetStartsAscending()
    {
        SortGridByTitle(*grid, 1);
        SortGridByTitle(*grid, 1);
        // Two clicks had led to descending order. Had the sort text survived the reopening, the
        // third click would leave "用户名 " with a trailing blank.
        query->close();
        query->open();
        SortGridByTitle(*grid, 1);
        QCOMPARE(query->sort(), QStringLiteral("用户名"));
        QCOMPARE(captions().at(1), QStringLiteral("▲用户名"));
    }

    void otherDataSetsOnlyLoseTheirMarks()
    {
        FixedDataSet fixed;
        DataSource fixedSource;
        fixedSource.setDataSet(&fixed);
        std::vector<GridColumn> columns(1);
        columns[0].fieldName = "name";
        columns[0].titleCaption = "▲name";
        grid = std::make_unique<DBGrid>();
        grid->setColumns(columns);
        grid->setDataSource(&fixedSource);
        SortGridByTitle(*grid, 0);
        // The mark is cleared before the kind of data set matters, so the caption changes while
        // the rows keep their order.
        QCOMPARE(captions(), QStringList{"name"});
        QCOMPARE(fixed.displayText(0, 0), QStringLiteral("c"));
        // The grid points to the local source and data set, so it has to go before they are
        // destroyed at the end of the function.
        grid.reset();
    }

    void columnWithoutFieldOnlyClearsMarks()
    {
        auto columns = replyColumns();
        columns[3].fieldName = "nothing";
        makeGrid(columns);
        // The first click sets a mark and a sort. The second hits a column whose field doesn't
        // exist: the mark goes, but the query keeps its earlier sort text.
        SortGridByTitle(*grid, 1);
        SortGridByTitle(*grid, 3);
        QCOMPARE(captions(), (QStringList{"楼层", "用户名", "回复内容", "回复日期"}));
        QCOMPARE(query->sort(), QStringLiteral("用户名"));
    }
};

// The grid and the palette need a full QApplication, which this macro creates.
QTEST_MAIN(TestDBFunctions)
#include "test_dbfunctions.moc"
