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

// 排行: one row per user; summary "共 N 条回复，M 位用户参与".
StatsTable rankingTable(const ReplySnapshot &snapshot, const StatsFilter &filter, const StatsTick &tick = {});
// 楼层: the floors the text asks for ("9楼(表中 8楼)" where the table's label differs from the forum's floor);
// throws AppError where the text does not read.
StatsTable floorTable(const ReplySnapshot &snapshot, const QString &floorText);
StatsTable floorTableColumns();

// The draw's seed as typed: a whole number from 0 to 2^64 − 1, or AppError.
quint64 parseSeed(const QString &text);
enum class DrawKind { Users, Floors };
// 抽奖: k candidates drawn with the seed; summary "从 n 个候选用户名中抽出 k 个，种子 s，<filter>".
StatsTable drawTable(const ReplySnapshot &snapshot, const StatsFilter &filter, DrawKind kind, size_t k, quint64 seed);
