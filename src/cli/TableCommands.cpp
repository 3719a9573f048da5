/*
 * Carries out the export of replies to a file and the contest tables: ranking, floor lookup and
 * seeded draw. Both start from the same row options, but export puts the chosen rows in a live
 * data set that it sorts and writes, while the tables load them into a StatsRows, filter that and
 * print the outcome. Each option struct registers its options with addTo() before Cli::parse() and
 * reads them afterwards. Options are judged before the database is opened, and core failures are
 * turned into CommandFailed.
 */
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
#include "stats/ContestRows.h"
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

// The search column as the window's column list names it: 0 楼层, 1 用户名, -1 either.
int searchColumn(const QString &name)
{
    // Names must match exactly, case included: "floor" is accepted, "Floor" is a usage error.
    if (name == ReplySchema::floorColumn || name == QLatin1String("floor"))
        return 0;
    if (name == ReplySchema::userColumn || name == QLatin1String("user"))
        return 1;
    if (name == QStringLiteral("全部") || name == QLatin1String("any"))
        return -1;
    throw CommandFailed(ExitStatus::Usage, QStringLiteral("搜索的列只能是 楼层（floor）、用户名（user）或 全部（any）：%1").arg(name));
}

// The options that choose rows, shared by every table command.
struct RowOptions
{
    // Each member serves twice: addTo() registers it, and choice() passes it back to the parser to
    // look up what was given.
    QCommandLineOption db{QStringLiteral("db"), QStringLiteral("回复数据库（默认程序旁边的 data.mdb）。"), QStringLiteral("PATH")};
    QCommandLineOption thread{QStringLiteral("thread"), QStringLiteral("只要这个帖子的回复（统计过的帖子地址）。"),
                              QStringLiteral("ADDRESS")};
    QCommandLineOption otherRows{QStringLiteral("other-rows"),
                                 QStringLiteral("只要不属于任何统计过的帖子的回复（窗口里的“其他回复”）。")};
    QCommandLineOption search{QStringLiteral("search"),
                              QStringLiteral("只要 COLUMN（楼层、用户名或 全部）包含 TEXT 的回复，写作 COLUMN=TEXT。"),
                              QStringLiteral("COLUMN=TEXT")};
    void addTo(QCommandLineParser &parser) const { parser.addOptions({db, thread, otherRows, search}); }

    // Call after Cli::parse(). Options left out keep RowChoice's defaults, and a wrong combination
    // or form ends with Usage.
    RowChoice choice(const QCommandLineParser &parser) const
    {
        RowChoice chosen;
        if (parser.isSet(thread) && parser.isSet(otherRows))
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("--thread 和 --other-rows 只能选一个"));
        if (parser.isSet(thread))
            chosen.thread = threadKeyOfAddress(parser.value(thread));
        chosen.otherRows = parser.isSet(otherRows);
        if (parser.isSet(search)) {
            const QString value = parser.value(search);
            // Only the first equals sign separates: "用户名=a=b" searches the user names for "a=b".
            // "用户名=" gives an empty text, and "=张" fails in searchColumn() because its column name
            // is empty.
            const qsizetype equals = value.indexOf(u'=');
            if (equals < 0)
                throw CommandFailed(ExitStatus::Usage, QStringLiteral("--search 写作 COLUMN=TEXT，如 用户名=张"));
            chosen.searchColumn = searchColumn(value.left(equals));
            chosen.searchText = value.mid(equals + 1);
        }
        return chosen;
    }
};

// The rows the options choose, in a data set for the exporters.
struct ChosenRows
{
    // The order of these members matters: rows takes the address of connection and listing a
    // reference to rows, so each must be built after, and destroyed before, the one it uses. For
    // the same reason the struct should stay where it was created.
    ADOConnection connection{QStringLiteral("ADOConnection1")};
    ADODataSet rows{QStringLiteral("ADOQuery1"), &connection};
    ReplyListing listing{rows};
    RowChoice choice;

    void choose(const QCommandLineParser &parser, const RowOptions &options)
    {
        // Read first, so that a usage error is reported without opening the database.
        choice = options.choice(parser);
        Cli::openDatabase(connection, Cli::databasePath(parser));
        try {
            // Needed only while the choice is applied; what remains afterwards is the data set in
            // rows, which the export sorts and reads.
            WalkStore records(connection);
            showChoice(listing, records, choice);
        } catch (const AppError &error) {
            throw CommandFailed(error);
        }
    }
};

// The rows the statistics count, read as the window reads the grid's.
StatsRows contestRowsOf(const QCommandLineParser &parser, const RowOptions &options)
{
    // Unlike ChosenRows, this keeps no connection: it lives for this call only, and the statistics
    // work on the returned StatsRows.
    const RowChoice choice = options.choice(parser);
    ADOConnection connection(QStringLiteral("ADOConnection1"));
    Cli::openDatabase(connection, Cli::databasePath(parser));
    try {
        return loadContestRows(connection, choice);
    } catch (const AppError &error) {
        throw CommandFailed(error);
    }
}

// "楼层", "用户名", "回复内容", "回复日期", or floor, user, content, date.
QString sortField(const QString &name)
{
    // The result is one of these four column names and never the typed text, because the caller
    // builds the data set's sort expression from it.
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

// An explicit --format wins over the file's suffix, and case is ignored in both: "a.XLSX" is a
// workbook, while "a.csv" with --format html is a web page. A file without a suffix needs
// --format.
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
    // Units from U+1100 up count as two columns, the rest as one, so "3楼" is 1 + 2 = 3 wide.
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

// Works in two passes, since no line can be padded before the widest cell of every column is
// known. The titles count as the first line. A row must not have more cells than there are titles
// or kinds, as both are indexed by the cell's position.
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
            // Fills up to the column's width plus two spaces: in a column 6 wide, a cell of width
            // 4 is followed by 6 - 4 + 2 = 4 spaces. The last cell gets none, so lines have no
            // trailing blanks.
            if (c + 1 < line.size())
                shown += QString(widths[size_t(c)] - displayWidth(line[c]) + 2, u' ');
        }
        text += shown + u'\n';
    }
    Cli::out(text);
}

} // namespace

// Format and sort column are settled before the database is opened, and the target file is written
// last, so a wrong option leaves an existing file as it was.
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
        // The direction is cut off by its length, 5 characters for ":desc" and 4 for ":asc",
        // before the column is looked up. "date:desc" thus becomes the date column followed by "
        // DESC"; ":asc" is accepted but means the same as no direction.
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
    // Sorting has to follow choose(), which fills the data set, and precede the table built over
    // it, so that the file gets the rows in the order asked for.
    if (!sortText.isEmpty())
        chosen.rows.setSort(sortText);
    const ReplyTable table(chosen.rows);
    try {
        // The caption the window gives its web page: the search column and text.
        const QString caption = QStringLiteral("统计") + searchColumnName(chosen.choice.searchColumn)
            + QStringLiteral("包含") + chosen.choice.searchText + QStringLiteral("的结果");
        writeTableFile(table, path, tableFormat, {caption, plainReplyLook(), QStringLiteral("回复")});
    } catch (const AppError &error) {
        // Only a file failure gets the message about the path and the FileNotWritten status; a
        // failure of another kind, such as one while reading the rows, keeps its own.
        if (error.kind() != ErrorKind::File)
            throw CommandFailed(error);
        throw CommandFailed(ExitStatus::FileNotWritten,
                            QStringLiteral("导出失败: ") + writeFailureText(path, error.message()));
    }
    // The count comes from the table that was written, and the line goes to standard error like
    // the other progress messages.
    Cli::err(QStringLiteral("导出成功: %1 (%2 条回复)\n").arg(QDir::toNativeSeparators(path)).arg(table.rowCount()));
    return int(ExitStatus::Done);
}

namespace {

// The contest filter's options, read as the window's filter bar reads its controls.
struct FilterOptions
{
    QCommandLineOption withoutOpening{QStringLiteral("without-opening-post"), QStringLiteral("不计楼主。")};
    QCommandLineOption from{QStringLiteral("from"), QStringLiteral("只计这一天起的回复（YYYY-MM-DD）。"), QStringLiteral("DATE")};
    QCommandLineOption to{QStringLiteral("to"), QStringLiteral("只计到这一天为止的回复（YYYY-MM-DD）。"), QStringLiteral("DATE")};
    QCommandLineOption minChars{QStringLiteral("min-chars"), QStringLiteral("内容至少有这么多个字。"), QStringLiteral("N")};
    QCommandLineOption noDeadline{QStringLiteral("no-deadline"),
                                  QStringLiteral("帖子存了截止时间时，截止后发布或改动的回复也计入（默认不计，和窗口一样）。")};
    void addTo(QCommandLineParser &parser) const { parser.addOptions({withoutOpening, from, to, minChars, noDeadline}); }

    StatsFilter filter(const QCommandLineParser &parser) const
    {
        StatsFilter filter;
        filter.withoutOpeningPost = parser.isSet(withoutOpening);
        // Pairs each option with the field it fills, so both dates go through the same check. A
        // bound that is not given stays unset in the filter.
        for (const auto &[option, bound] : {std::pair{&from, &filter.from}, std::pair{&to, &filter.to}}) {
            if (!parser.isSet(*option))
                continue;
            // A date that does not exist, such as 2026-02-30, is invalid and refused. Each bound
            // is judged alone here; runStatsCommand() calls check() on the finished filter.
            const QDate day = QDate::fromString(parser.value(*option), Qt::ISODate);
            if (!day.isValid())
                throw CommandFailed(ExitStatus::Usage, QStringLiteral("日期写作 YYYY-MM-DD：%1").arg(parser.value(*option)));
            *bound = day;
        }
        if (parser.isSet(minChars)) {
            bool ok = false;
            // toInt() returns 0 for text that is no number, which would pass the range test, so ok
            // has to be tested as well.
            filter.minContentChars = parser.value(minChars).toInt(&ok);
            if (!ok || filter.minContentChars < 0)
                throw CommandFailed(ExitStatus::Usage, QStringLiteral("--min-chars 是不小于 0 的整数"));
        }
        return filter;
    }
};

// The seeded draw's options, and the checkable draw's beside them so `draw --help` names both.
struct DrawOptions
{
    QCommandLineOption seed{QStringLiteral("seed"), QStringLiteral("种子抽奖：种子（0 到 2^64-1 的整数）。"), QStringLiteral("SEED")};
    QCommandLineOption count{QStringLiteral("k"), QStringLiteral("种子抽奖：抽出几个。"), QStringLiteral("K")};
    QCommandLineOption floors{QStringLiteral("floors"), QStringLiteral("种子抽奖：抽楼层（默认抽用户名）。")};
    // This and the next two options only feed the help here: seedAndCount() reads none of them,
    // and runPublicDrawCommand() defines its own, so changes to the wording belong in both places.
    QCommandLineOption rule{QStringLiteral("rule"), QStringLiteral("可核对的抽奖：公布过的规则（规则.txt），和 --value 一起。"),
                            QStringLiteral("FILE")};
    QCommandLineOption value{QStringLiteral("value"), QStringLiteral("可核对的抽奖：规则说的公开号码，开出后照原样填。"),
                             QStringLiteral("VALUE")};
    QCommandLineOption out{QStringLiteral("out"), QStringLiteral("可核对的抽奖：写入公示和名单的文件夹（默认当前文件夹）。"),
                           QStringLiteral("FOLDER")};
    void addTo(QCommandLineParser &parser) const { parser.addOptions({seed, count, floors, rule, value, out}); }

    // Returns the seed first and the count second. Both options are required, as neither has a
    // default.
    std::pair<quint64, size_t> seedAndCount(const QCommandLineParser &parser) const
    {
        if (!parser.isSet(seed) || !parser.isSet(count))
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("抽奖需要 --seed 和 -k（或 --rule 和 --value）"));
        quint64 drawSeed = 0;
        try {
            drawSeed = parseSeed(parser.value(seed));
        } catch (const AppError &error) {
            throw CommandFailed(error);
        }
        bool ok = false;
        // Read as an int, so a count above 2147483647 is refused like any other text that does not
        // convert. The test for at least 1 also makes the cast to size_t below keep the value.
        const int k = parser.value(count).toInt(&ok);
        if (!ok || k < 1)
            throw CommandFailed(ExitStatus::Usage, QStringLiteral("-k 是不小于 1 的整数"));
        return {drawSeed, size_t(k)};
    }
};

// The table on standard output (CSV or columns); what it sums up after it, or on standard error beside CSV.
void showStatsTable(const StatsTable &table, bool asCsv)
{
    if (asCsv) {
        // Lends stdout to writeCsv(), which needs a device; a QFile opened on an existing FILE
        // does not close it when it is destroyed.
        QFile standardOutput;
        standardOutput.open(stdout, QIODevice::WriteOnly);
        if (!writeCsv(StatsExportTable(table), standardOutput))
            throw CommandFailed(ExitStatus::FileNotWritten, QStringLiteral("无法写入标准输出"));
        // Pushes the table out before the summary is written to the other stream, so the two
        // appear in that order on a terminal.
        standardOutput.flush();
        Cli::err(table.summary + u'\n');
    } else {
        printTable(table);
        Cli::out(table.summary + u'\n');
    }
}

} // namespace

int runStatsCommand(const QStringList &arguments)
{
    // Read straight from the arguments, because the subcommand decides which options and
    // positional arguments the parser must know before it can parse.
    const QString command = arguments.value(1);
    QCommandLineParser parser;
    RowOptions rowOptions;
    rowOptions.addTo(parser);
    FilterOptions filterOptions;
    filterOptions.addTo(parser);
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("以 CSV 输出表格（摘要写到标准错误）。"));
    parser.addOption(csv);
    // Registered only in the draw branch below. Qt warns when a parser is asked about an option it
    // does not know, so these are queried for draw alone.
    DrawOptions drawOptions;
    int positional = 0;
    QString summary;
    if (command == QLatin1String("rank")) {
        summary = QStringLiteral("回复排行：每个用户名的回复数，多的在前。");
    } else if (command == QLatin1String("floors")) {
        parser.addPositionalArgument(QStringLiteral("FLOORS"), acceptedFloorEntries());
        positional = 1;
        summary = QStringLiteral("查楼层：哪条回复在这些楼（不合筛选的注明“不计”）。");
    } else {
        drawOptions.addTo(parser);
        summary = QStringLiteral("抽奖：用种子从候选用户名（或楼层）中抽出 k 个，同样的回复、筛选和种子总抽出同样的结果；"
                                 "或按公布过的规则（--rule）和开出的公开号码（--value）抽奖，写出公示和名单。");
    }
    Cli::parse(parser, arguments, summary, positional);
    // The filter and, for a draw, the seed and count are checked here so that a mistake in them is
    // reported before the database is opened.
    const StatsFilter asked = filterOptions.filter(parser);
    // Stays at zero for the other tables, which do not use it.
    std::pair<quint64, size_t> seedAndCount;
    if (command == QLatin1String("draw"))
        seedAndCount = drawOptions.seedAndCount(parser);

    const StatsRows rows = contestRowsOf(parser, rowOptions);
    // The stored deadline is known only once the rows are loaded, so it joins the filter here;
    // --no-deadline leaves it out.
    const StatsFilter filter = withStoredDeadline(asked, rows, !parser.isSet(filterOptions.noDeadline));
    // The deadline in force, first: a contest counted from a script says what it left out.
    if (!rows.deadline.isEmpty()) {
        // rows.deadline says that the thread has a deadline, filter.deadline whether it is being
        // applied; the wording follows the second.
        const QString line = filter.deadline
            ? QStringLiteral("截止时间 %1：此后发布或改动的回复不计（--no-deadline 计入）\n").arg(rows.deadline)
            : QStringLiteral("截止时间 %1：--no-deadline，此后的回复也计入\n").arg(rows.deadline);
        // With --csv the notice goes to standard error, so that standard output holds nothing but
        // the table.
        parser.isSet(csv) ? Cli::err(line) : Cli::out(line);
    }
    StatsTable table;
    try {
        // Inside the try so that an AppError from the check ends the command with the exit status
        // of its kind, as one from the table functions does.
        filter.check();
        // In the draw case the pair is passed in reverse, because drawTable() takes the count
        // before the seed.
        if (command == QLatin1String("rank"))
            table = rankingTable(rows.snapshot, filter);
        else if (command == QLatin1String("floors"))
            table = floorTable(rows.snapshot, parser.positionalArguments().at(0), filter);
        else
            table = drawTable(rows.snapshot, filter, parser.isSet(drawOptions.floors) ? DrawKind::Floors : DrawKind::Users,
                              seedAndCount.second, seedAndCount.first);
        // Puts the description of the chosen rows in front, joined by "：" to the table's own
        // summary, or standing alone where that is empty.
        table.summary = rows.description + (table.summary.isEmpty() ? QString() : QStringLiteral("：") + table.summary);
    } catch (const AppError &error) {
        throw CommandFailed(error);
    }
    showStatsTable(table, parser.isSet(csv));
    return int(ExitStatus::Done);
}
