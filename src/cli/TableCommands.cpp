#include "cli/TableCommands.h"

#include "cli/CliCommon.h"
#include "common/AppError.h"
#include "export/CsvWriter.h"
#include "export/ExportFormats.h"
#include "export/HtmlTable.h"
#include "export/TableFile.h"
#include "export/WriteFailure.h"
#include "export/XlsxWriter.h"
#include "forum/ForumPages.h"
#include "stats/ContestStats.h"
#include "stats/StatsTables.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplyListing.h"
#include "store/ReplySchema.h"
#include "store/ReplyTable.h"
#include "store/WalkStore.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// The options that choose rows, shared by every table command.
struct RowOptions
{
    QCommandLineOption db{QStringLiteral("db"), QStringLiteral("回复数据库（默认程序旁边的 data.mdb）。"), QStringLiteral("PATH")};
    QCommandLineOption thread{QStringLiteral("thread"), QStringLiteral("只要这个帖子的回复（统计过的帖子地址）。"),
                              QStringLiteral("ADDRESS")};
    QCommandLineOption search{QStringLiteral("search"),
                              QStringLiteral("只要 COLUMN（楼层、用户名或 全部）包含 TEXT 的回复，写作 COLUMN=TEXT。"),
                              QStringLiteral("COLUMN=TEXT")};
    void addTo(QCommandLineParser &parser) const { parser.addOptions({db, thread, search}); }
};

// The search column as the window's column list names it: 0 楼层, 1 用户名, -1 either.
int searchColumn(const QString &name)
{
    if (name == ReplySchema::floorColumn || name == QLatin1String("floor"))
        return 0;
    if (name == ReplySchema::userColumn || name == QLatin1String("user"))
        return 1;
    if (name == QStringLiteral("全部") || name == QLatin1String("any"))
        return -1;
    throw CommandFailed(ExitStatus::Usage, QStringLiteral("搜索的列只能是 楼层（floor）、用户名（user）或 全部（any）：%1").arg(name));
}

QString searchColumnName(int column)
{
    return column == 0 ? ReplySchema::floorColumn : column == 1 ? ReplySchema::userColumn : QStringLiteral("全部");
}

// The rows the options choose, in the data set; the thread's key ("" for every thread).
struct ChosenRows
{
    ADOConnection connection{QStringLiteral("ADOConnection1")};
    ADODataSet rows{QStringLiteral("ADOQuery1"), &connection};
    WalkStore records{connection};
    ReplyListing listing{rows};
    QString thread;
    QString threadName;
    int searchColumn = 0;
    QString searchText;

    void choose(const QCommandLineParser &parser, const RowOptions &options)
    {
        Cli::openDatabase(connection, Cli::databasePath(parser));
        ReplySql::RowFilter filter;
        try {
            if (parser.isSet(options.thread)) {
                thread = threadKey(ForumPages::withoutHtmlSuffix(parser.value(options.thread).trimmed()));
                const std::vector<WalkedThread> known = records.threads();
                const auto found = std::find_if(known.begin(), known.end(),
                                                [&](const WalkedThread &t) { return t.thread == thread; });
                if (found == known.end())
                    throw CommandFailed(ExitStatus::Usage, QStringLiteral("没有统计过这个帖子：%1").arg(thread));
                threadName = found->title.isEmpty() ? found->thread : found->title;
                filter = {WalkStore::rowOfThreadCondition(), {thread}};
            }
            if (parser.isSet(options.search)) {
                const QString value = parser.value(options.search);
                const qsizetype equals = value.indexOf(u'=');
                if (equals < 0)
                    throw CommandFailed(ExitStatus::Usage, QStringLiteral("--search 写作 COLUMN=TEXT，如 用户名=张"));
                searchColumn = ::searchColumn(value.left(equals));
                searchText = value.mid(equals + 1);
            }
            if (!searchText.trimmed().isEmpty())
                listing.search(searchColumn, searchColumnName(searchColumn), searchText, filter);
            else
                listing.showAll(filter);
        } catch (const AppError &error) {
            throw CommandFailed(error);
        }
    }
};

// "楼层", "用户名", "回复内容", "回复日期", or floor, user, content, date.
QString sortField(const QString &name)
{
    const std::pair<const char *, QString> names[] = {{"floor", ReplySchema::floorColumn},
                                                      {"user", ReplySchema::userColumn},
                                                      {"content", ReplySchema::contentColumn},
                                                      {"date", ReplySchema::dateColumn}};
    for (const auto &[english, column] : names) {
        if (name == QLatin1String(english) || name == column)
            return column;
    }
    throw CommandFailed(ExitStatus::Usage, QStringLiteral("排序的列只能是 楼层、用户名、回复内容 或 回复日期：%1").arg(name));
}

TableFormat formatOf(const QString &name, const QString &file)
{
    const QString format = name.isEmpty() ? QFileInfo(file).suffix().toLower() : name.toLower();
    if (format == QLatin1String("html") || format == QLatin1String("htm"))
        return TableFormat::Html;
    if (format == QLatin1String("csv"))
        return TableFormat::Csv;
    if (format == QLatin1String("xlsx"))
        return TableFormat::Xlsx;
    throw CommandFailed(ExitStatus::Usage, QStringLiteral("导出格式只能是 html、xlsx 或 csv（--format，或文件的后缀）"));
}

// A table for the terminal: columns padded to their widest cell (a Chinese character takes two columns).
int displayWidth(const QString &text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

class StatsExportTable : public ExportTable
{
public:
    explicit StatsExportTable(const StatsTable &table) : m_table(table) {}
    QStringList titles() const override { return m_table.titles; }
    std::vector<CellKind> kinds() const override { return m_table.kinds; }
    std::vector<int> pixelWidths() const override { return m_table.widths; }
    qint64 rowCount() const override { return qint64(m_table.rows.size()); }
    void row(qint64 index, std::vector<ExportCell> &cells) const override { cells = m_table.rows[size_t(index)]; }

private:
    const StatsTable &m_table;
};

void printTable(const StatsTable &table)
{
    std::vector<QStringList> lines{table.titles};
    for (const std::vector<ExportCell> &row : table.rows) {
        QStringList cells;
        for (size_t c = 0; c < row.size(); ++c)
            cells << ExportTable::plainText(row[c], table.kinds[c]);
        lines.push_back(cells);
    }
    std::vector<int> widths(size_t(table.titles.size()), 0);
    for (const QStringList &line : lines) {
        for (qsizetype c = 0; c < line.size(); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], displayWidth(line[c]));
    }
    QString text;
    for (const QStringList &line : lines) {
        QString shown;
        for (qsizetype c = 0; c < line.size(); ++c) {
            shown += line[c];
            if (c + 1 < line.size())
                shown += QString(widths[size_t(c)] - displayWidth(line[c]) + 2, u' ');
        }
        text += shown + u'\n';
    }
    Cli::out(text);
}

} // namespace

int runExportCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("导出到这个文件（已有的文件被替换）。"));
    RowOptions rowOptions;
    rowOptions.addTo(parser);
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("html、xlsx 或 csv（默认看文件的后缀）。"),
                                    QStringLiteral("FORMAT"));
    const QCommandLineOption sort(QStringLiteral("sort"),
                                  QStringLiteral("按这一列排序（楼层、用户名、回复内容、回复日期），:desc 为倒序。"),
                                  QStringLiteral("COLUMN[:desc]"));
    parser.addOptions({format, sort});
    Cli::parse(parser, arguments, QStringLiteral("把回复导出为网页、Excel 工作簿或 CSV 文件，与窗口里的导出相同。"), 1);
    const QString path = QFileInfo(parser.positionalArguments().at(0)).absoluteFilePath();
    const TableFormat tableFormat = formatOf(parser.value(format), path);
    QString sortText;
    if (parser.isSet(sort)) {
        QString column = parser.value(sort);
        bool descending = false;
        if (column.endsWith(QLatin1String(":desc"), Qt::CaseInsensitive)) {
            column.chop(5);
            descending = true;
        } else if (column.endsWith(QLatin1String(":asc"), Qt::CaseInsensitive)) {
            column.chop(4);
        }
        sortText = sortField(column) + (descending ? QStringLiteral(" DESC") : QString());
    }

    ChosenRows chosen;
    chosen.choose(parser, rowOptions);
    if (!sortText.isEmpty())
        chosen.rows.setSort(sortText);
    const ReplyTable table(chosen.rows);
    try {
        // The caption the window gives its web page: the search column and text.
        const QString caption = QStringLiteral("统计") + searchColumnName(chosen.searchColumn) + QStringLiteral("包含")
            + chosen.searchText + QStringLiteral("的结果");
        writeTableFile(table, path, tableFormat, {caption, plainReplyLook(), QStringLiteral("回复")});
    } catch (const AppError &error) {
        if (error.kind() != ErrorKind::File)
            throw CommandFailed(error);
        throw CommandFailed(ExitStatus::FileNotWritten,
                            QStringLiteral("导出失败: ") + writeFailureText(path, error.message()));
    }
    Cli::err(QStringLiteral("导出成功: %1 (%2 条回复)\n").arg(QDir::toNativeSeparators(path)).arg(table.rowCount()));
    return int(ExitStatus::Done);
}

int runStatsCommand(const QStringList &arguments)
{
    const QString command = arguments.value(1);
    QCommandLineParser parser;
    RowOptions rowOptions;
    rowOptions.addTo(parser);
    const QCommandLineOption withoutOpening(QStringLiteral("without-opening-post"), QStringLiteral("不计楼主。"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("只计这一天起的回复（YYYY-MM-DD）。"), QStringLiteral("DATE"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("只计到这一天为止的回复（YYYY-MM-DD）。"), QStringLiteral("DATE"));
    const QCommandLineOption minChars(QStringLiteral("min-chars"), QStringLiteral("内容至少有这么多个字。"), QStringLiteral("N"));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("以 CSV 输出表格（摘要写到标准错误）。"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("抽奖的种子（0 到 2^64-1 的整数）。"), QStringLiteral("SEED"));
    const QCommandLineOption count(QStringLiteral("k"), QStringLiteral("抽出几个。"), QStringLiteral("K"));
    const QCommandLineOption floors(QStringLiteral("floors"), QStringLiteral("抽楼层（默认抽用户名）。"));
    parser.addOptions({withoutOpening, from, to, minChars, csv});
    int positional = 0;
    QString summary;
    if (command == QLatin1String("rank")) {
        summary = QStringLiteral("回复排行：每个用户名的回复数，多的在前。");
    } else if (command == QLatin1String("floors")) {
        parser.addPositionalArgument(QStringLiteral("FLOORS"), acceptedFloorEntries());
        positional = 1;
        summary = QStringLiteral("查楼层：哪条回复在这些楼。");
    } else {
        parser.addOptions({seed, count, floors});
        summary = QStringLiteral("抽奖：用种子从候选用户名（或楼层）中抽出 k 个；同样的回复、筛选和种子总抽出同样的结果。");
    }
    Cli::parse(parser, arguments, summary, positional);

    StatsFilter filter;
    filter.withoutOpeningPost = parser.isSet(withoutOpening);
    for (const auto &[option, bound] : {std::pair{&from, &filter.from}, std::pair{&to, &filter.to}}) {
        if (!parser.isSet(*option))
            continue;
        const QDate day = QDate::fromString(parser.value(*option), Qt::ISODate);
        if (!day.isValid())
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("日期写作 YYYY-MM-DD：%1").arg(parser.value(*option)));
        *bound = day;
    }
    if (parser.isSet(minChars)) {
        bool ok = false;
        filter.minContentChars = parser.value(minChars).toInt(&ok);
        if (!ok || filter.minContentChars < 0)
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("--min-chars 是不小于 0 的整数"));
    }
    quint64 drawSeed = 0;
    size_t drawCount = 1;
    if (command == QLatin1String("draw")) {
        if (!parser.isSet(seed) || !parser.isSet(count))
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("抽奖需要 --seed 和 -k"));
        try {
            drawSeed = parseSeed(parser.value(seed));
        } catch (const AppError &error) {
            throw CommandFailed(error);
        }
        bool ok = false;
        const int k = parser.value(count).toInt(&ok);
        if (!ok || k < 1)
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("-k 是不小于 1 的整数"));
        drawCount = size_t(k);
    }

    ChosenRows chosen;
    chosen.choose(parser, rowOptions);
    StatsTable table;
    try {
        ReplySnapshot snapshot = snapshotOf(chosen.rows);
        attachRecordedFloors(snapshot, chosen.records, chosen.thread);
        if (command == QLatin1String("rank")) {
            table = rankingTable(snapshot, filter);
        } else if (command == QLatin1String("floors")) {
            table = floorTable(snapshot, parser.positionalArguments().at(0));
        } else {
            table = drawTable(snapshot, filter, parser.isSet(floors) ? DrawKind::Floors : DrawKind::Users, drawCount,
                              drawSeed);
        }
        table.summary = rowsDescription(snapshot.size(), chosen.listing.searchDescription(), chosen.threadName)
            + (table.summary.isEmpty() ? QString() : QStringLiteral("：") + table.summary);
    } catch (const AppError &error) {
        throw CommandFailed(error);
    }
    if (parser.isSet(csv)) {
        QFile standardOutput;
        standardOutput.open(stdout, QIODevice::WriteOnly);
        if (!writeCsv(StatsExportTable(table), standardOutput))
            throw CommandFailed(ExitStatus::FileNotWritten, QStringLiteral("无法写入标准输出"));
        standardOutput.flush();
        Cli::err(table.summary + u'\n');
    } else {
        printTable(table);
        Cli::out(table.summary + u'\n');
    }
    return int(ExitStatus::Done);
}
