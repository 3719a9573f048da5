#pragma once

#include "stats/StatsTables.h"
#include "store/ReplySql.h"

#include <QString>

class ADOConnection;
class ReplyListing;
class WalkStore;

// Which stored rows a contest counts: one walked thread, every thread, or the rows no walked thread holds (the
// window's 其他回复), and a search among them.
struct RowChoice
{
    QString thread;         // a thread's key; empty: every thread
    bool otherRows = false; // the rows no walked thread holds
    int searchColumn = 0;   // 0 the floor label, 1 the user name, -1 either
    QString searchText;     // empty: no search
};

// "楼层", "用户名" or "全部", as the search's description names the column.
QString searchColumnName(int column);
// The condition the listing's query takes for the choice.
ReplySql::RowFilter rowFilterOf(const RowChoice &choice);
// Shows the choice in the listing: AppError (Usage) for a thread never walked.
void showChoice(ReplyListing &listing, WalkStore &records, const RowChoice &choice);
// The thread's title, or its address where the walk kept none; AppError (Usage) for a thread never walked.
QString walkedThreadName(WalkStore &records, const QString &thread);

// The rows the listing shows now, in its order, as every face counts them: the forum floors the walk
// recorded, the edits it saw (a reply's last change) and the thread's stored deadline.
StatsRows contestRows(ReplyListing &listing, WalkStore &records, const RowChoice &choice, const QString &threadName,
                      const StatsTick &tick = {});
// The same rows read from the database: the choice shown in a listing of its own.
StatsRows loadContestRows(ADOConnection &connection, const RowChoice &choice);

// The filter with the thread's stored deadline in force, unless it is left out (the window's "截止 … 后的不计"
// turned off, the command line's --no-deadline).
StatsFilter withStoredDeadline(StatsFilter filter, const StatsRows &rows, bool deadlineCounts);
