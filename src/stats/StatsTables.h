#pragma once

#include "export/ExportTable.h"
#include "stats/ContestStats.h"

// The statistics window's tables, built here so that the window only shows them: columns, rows of cells and
// the line that sums a table up.
struct StatsTable
{
    QStringList titles;
    std::vector<CellKind> kinds;
    std::vector<int> widths;
    std::vector<std::vector<ExportCell>> rows;
    QString summary;
};

// A statistics table as the exporters take it.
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

// 排行: one row per user; summary "共 N 条回复，M 位用户参与".
StatsTable rankingTable(const ReplySnapshot &snapshot, const StatsFilter &filter, const StatsTick &tick = {});
// 楼层: the floors the text asks for ("9楼(表中 8楼)" where the table's label differs from the forum's floor);
// throws AppError where the text does not read.
// Why the filter leaves a reply out, as the floor table says it ("不计：截止后发布"); empty where it counts.
QString leftOutText(StatsFilter::Verdict verdict);
// A floor whose reply the filter leaves out says why ("不计：截止后发布").
StatsTable floorTable(const ReplySnapshot &snapshot, const QString &floorText, const StatsFilter &filter = {},
                      const StatsTick &tick = {});
StatsTable floorTableColumns();

// What the draw's seed is and how floors take part, shown under the draw's row.
QString drawSeedHint();
// The draw's seed as typed: a whole number from 0 to 2^64 − 1, or AppError.
quint64 parseSeed(const QString &text);
enum class DrawKind { Users, Floors };
// 抽奖: k candidates drawn with the seed; summary "从 n 个候选用户名中抽出 k 个，种子 s，<filter>".
StatsTable drawTable(const ReplySnapshot &snapshot, const StatsFilter &filter, DrawKind kind, size_t k, quint64 seed);

// The rows statistics work on, as the grid showed them, and what they are ("全部 6000 条回复").
struct StatsRows
{
    ReplySnapshot snapshot;
    QString description;
    QString thread;   // the thread the rows are limited to; empty: every thread
    QString deadline; // that thread's deadline ("YYYY-MM-DD HH:MM:SS"); empty: none
    std::vector<ReplyEdit> edits; // the edits the walk saw in that thread
    std::vector<PageRead> pageReads; // when the walk last read each of its pages
};
// What the rows are: every row or those a search chose (search: "用户名包含“张”", empty: no search), led by
// the name of the thread they are limited to (empty: every thread).
QString rowsDescription(size_t count, const QString &search, const QString &threadName);
// Gives the rows the forum floors the walk recorded for the thread (empty: every thread), where it can read
// them; without the records the labels' numbers serve.
void attachRecordedFloors(ReplySnapshot &snapshot, WalkStore &records, const QString &thread);
// The caption of an exported statistics table: what it is, over which rows, and how they were chosen (the
// filter, or for a draw its summary with the seed).
QString exportCaption(const QString &what, const QString &rowsDescription, const QString &choice);

// The first and the last day of the replies' dates; none where no reply has a date.
std::optional<std::pair<QDate, QDate>> dateSpan(const ReplySnapshot &snapshot);

// A bar chart's content: one bar per label, in order, the largest value kept for the value axis.
struct ChartBars
{
    QString title;
    QStringList labels;
    std::vector<int> values;
    int largest = 0;
    QString note; // what the chart leaves out, to say under it
};
// 每天的回复数, days ascending ("MM-dd").
ChartBars dayChart(const ReplySnapshot &snapshot, const StatsFilter &filter, const StatsTick &tick = {});
// 最活跃的十位用户, the most active first; the blank name left out (and said in the note).
ChartBars topUsersChart(const ReplySnapshot &snapshot, const StatsFilter &filter, const StatsTick &tick = {});
