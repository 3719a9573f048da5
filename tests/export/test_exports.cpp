// The spreadsheet exporters, read back with independent readers: Python's csv module and openpyxl.
#include "common/AppError.h"
#include "export/CsvWriter.h"
#include "export/ExportTable.h"
#include "export/XlsxWriter.h"
#include "support/ErrorOf.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A table of awkward cells: one text column, one date column, one number column.
class AwkwardTable : public ExportTable
{
public:
    // The tests rely on the positions: row 0 is the empty text and also gets the empty date, and
    // rows 4 to 8 and 11 begin with a character that can make a spreadsheet read the cell as a
    // formula or number.
    QStringList texts{QString(), "say \"hi\"", "a,b", "line\nbreak", "=1+1", "-5", "@x", "+1", "\ttab",
                      "😀 outside GBK", QString(5000, u'长'), "=cmd|' /C calc'!A0", "普通文字",
                      QStringLiteral("nul") + QChar(0) + QStringLiteral("after")};
    QStringList titles() const override { return {"文本", "日期", "数"}; }
    std::vector<CellKind> kinds() const override { return {CellKind::Text, CellKind::DateTime, CellKind::Number}; }
    std::vector<int> pixelWidths() const override { return {200, 110, 50}; }
    qint64 rowCount() const override { return texts.size(); }
    void row(qint64 index, std::vector<ExportCell> &cells) const override
    {
        // The minute and the number both come from the index, so a shifted or swapped row shows
        // up: row 4 holds 08:04:30 and 4.5.
        cells = {textCell(texts[index]),
                 index == 0 ? dateCell(QDateTime())
                            : dateCell(QDateTime(QDate(2008, 5, 6), QTime(8, int(index), 30), Qt::UTC)),
                 numberCell(double(index) + 0.5)};
    }
};

// Claims one row too many without holding them. The inherited row() indexes texts directly, so a
// writer has to refuse this table by its rowCount before it asks for rows past the end of texts.
class HugeTable : public AwkwardTable
{
public:
    qint64 rowCount() const override { return largestSheetRows + 1; }
};

// Hands over rows 0 to 4 and throws at row 5, so that an export breaks off midway.
class FailingTable : public AwkwardTable
{
public:
    void row(qint64 index, std::vector<ExportCell> &cells) const override
    {
        if (index == 5)
            throw AppError("the rows cannot be read");
        AwkwardTable::row(index, cells);
    }
};

// Runs a reader script on the file and parses the JSON it prints. A failed run only logs a
// warning; output that is not JSON gives a null document, whose array or object is empty, so the
// comparisons in the calling test fail.
QJsonDocument readBack(const char *script, const QString &file)
{
    QProcess reader;
    // Debian's own interpreter: the one python3-openpyxl installs for.
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(EXPORT_READERS_DIR "/") + QLatin1String(script), file});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        qWarning() << reader.readAllStandardError();
    return QJsonDocument::fromJson(reader.readAllStandardOutput());
}

} // namespace

// The CSV tests write to a device they open themselves, whereas writeXlsx takes a path and creates
// the file. That is why the workbook tests also look at what a failure leaves on disk. Tests that
// need files use a QTemporaryDir of their own, which is deleted with its contents at the end of
// the test.
class TestExports : public QObject
{
    Q_OBJECT

private slots:
    void csvReadsBackCellForCell()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.csv");
        AwkwardTable table;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(writeCsv(table, file));
        // Closing flushes QFile's buffer; the reader is another process and would otherwise see a
        // shortened file.
        file.close();
        const QJsonArray rows = readBack("read_csv.py", path).array();
        // The titles take rows[0], so table row r is found at r + 1; 14 texts make 15 rows.
        QCOMPARE(rows.size(), 1 + table.texts.size());
        QCOMPARE(rows[0].toArray()[0].toString(), QStringLiteral("文本"));
        // Texts beginning with =, -, @, + or a tab get an apostrophe in front, which keeps a
        // spreadsheet from evaluating them. The other texts come back unchanged.
        const QStringList expected{"", "say \"hi\"", "a,b", "line\nbreak", "'=1+1", "'-5", "'@x", "'+1", "'\ttab",
                                   "😀 outside GBK", QString(5000, u'长'), "'=cmd|' /C calc'!A0", "普通文字",
                                   QStringLiteral("nul") + QChar(0) + QStringLiteral("after")};
        for (int r = 0; r < table.texts.size(); ++r) {
            const QJsonArray row = rows[r + 1].toArray();
            QCOMPARE(row[0].toString(), expected[r]);
            // The index is padded to two digits, so row 4 expects 08:04:30; the null date of row 0
            // is an empty field.
            QCOMPARE(row[1].toString(), r == 0 ? QString() : QStringLiteral("2008-05-06 08:%1:30").arg(r, 2, 10, QLatin1Char('0')));
            QCOMPARE(row[2].toString(), QString::number(r + 0.5));
        }
    }

    void csvBytes()
    {
        AwkwardTable table;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(writeCsv(table, buffer));
        const QByteArray bytes = buffer.data();
        // The BOM tells Excel that the file is UTF-8.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF\xE6\x96\x87\xE6\x9C\xAC,")); // BOM, then 文本
        // A cell holding quotes is put in quotes with the inner ones doubled, while the date and
        // the number stay bare.
        QVERIFY(bytes.contains("\r\n\"say \"\"hi\"\"\",2008-05-06 08:01:30,1.5\r\n"));
        QVERIFY(bytes.contains("\"line\nbreak\""));
        QVERIFY(bytes.endsWith("\r\n"));
        // Each of the 15 records ends in CR LF. The break inside the "line\nbreak" cell is a bare
        // LF and so does not count.
        QCOMPARE(bytes.count("\r\n"), 1 + table.texts.size());
    }

    void workbookReadsBackWithKindsFormatsAndLayout()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.xlsx");
        AwkwardTable table;
        writeXlsx(table, path, "回复");
        const QJsonObject book = readBack("read_xlsx.py", path).object();
        QCOMPARE(book["sheets"].toArray().first().toString(), QStringLiteral("回复"));
        QCOMPARE(book["freeze"].toString(), QStringLiteral("A2"));
        // The filter spans the titles and all rows, A1:C15 for 14 texts.
        QCOMPARE(book["filter"].toString(), QStringLiteral("A1:C%1").arg(1 + table.texts.size()));
        const QJsonObject widths = book["widths"].toObject();
        // The widths are given as pixels (200, 110, 50) but a workbook stores them in character
        // units, so only their order is compared.
        QVERIFY(widths["A"].toDouble() > widths["B"].toDouble());
        QVERIFY(widths["B"].toDouble() > widths["C"].toDouble());
        const QJsonArray rows = book["rows"].toArray();
        const QJsonArray title = rows[0].toArray();
        QCOMPARE(title[1].toObject()["value"].toString(), QStringLiteral("日期"));
        QVERIFY(title[0].toObject()["bold"].toBool());
        // Every text is a text cell, also where it looks like a number or a formula.
        for (int r = 1; r < table.texts.size(); ++r) {
            const QJsonObject text = rows[r + 1].toArray()[0].toObject();
            // "s" is openpyxl's type for a string; a formula would be "f". The cell type keeps
            // =1+1 a text here, so no apostrophe is added as in the CSV file.
            QCOMPARE(text["type"].toString(), QStringLiteral("s"));
            // A workbook cannot hold U+0000: it stands as the visible ␀, the text after it kept.
            QCOMPARE(text["value"].toString(), QString(table.texts[r]).replace(QChar(0), QChar(0x2400)));
            const QJsonObject date = rows[r + 1].toArray()[1].toObject();
            QVERIFY(date["date"].toBool());
            QCOMPARE(date["format"].toString(), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
            QCOMPARE(date["value"].toString(), QStringLiteral("2008-05-06 08:%1:30").arg(r, 2, 10, QLatin1Char('0')));
            QCOMPARE(rows[r + 1].toArray()[2].toObject()["type"].toString(), QStringLiteral("n"));
        }
        // Empty cells stay empty.
        const QJsonArray first = rows[1].toArray();
        // isNull is false for a missing key, so this also requires that the reader reported the
        // cell.
        QVERIFY(first[0].toObject()["value"].isNull());
        QVERIFY(first[1].toObject()["value"].isNull());
    }

    void tooManyRowsForASheetWriteNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.xlsx");
        HugeTable table;
        // An Excel sheet has 1048576 rows and the titles take one, which leaves 1048575; this
        // table has one more than that.
        QCOMPARE(errorOf([&] { writeXlsx(table, path, "回复"); }),
                 QStringLiteral("1048576 行超过了 Excel 工作表能容纳的 1048575 行"));
        QVERIFY(!QFile::exists(path));
    }

    void aFailedWriteLeavesAnEarlierFileAsItWas()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.xlsx");
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        earlier.close();
        FailingTable table;
        QCOMPARE(errorOf([&] { writeXlsx(table, path, "回复"); }), QStringLiteral("the rows cannot be read"));
        // Opening again by path reads whatever stands there now, so a replaced file would be
        // noticed too.
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier"));
        // The broken export must not leave a partly written file beside the earlier one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"t.xlsx"});
        // A folder that is not there: nothing is written.
        AwkwardTable fine;
        // The wording of this error is left open; it only has to differ from "(no error)".
        QVERIFY(errorOf([&] { writeXlsx(fine, dir.filePath("no/such/t.xlsx"), "回复"); }) != "(no error)");
        QVERIFY(!QFile::exists(dir.filePath("no/such/t.xlsx")));
    }
};

QTEST_GUILESS_MAIN(TestExports)
#include "test_exports.moc"
