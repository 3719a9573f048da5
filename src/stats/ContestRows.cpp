/*
 * Turns a choice of stored rows into the StatsRows that the contest counts work on. The choice
 * becomes an SQL condition, the listing runs it, and contestRows takes a snapshot of what the
 * listing then holds and adds what the walk recorded. The listing must therefore show the choice
 * before contestRows is called, as loadContestRows does.
 */
#include "stats/ContestRows.h"

#include "common/AppError.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplyListing.h"
#include "store/ReplySchema.h"
#include "store/WalkStore.h"

#include <algorithm>

QString searchColumnName(int column)
{
    return column == 0 ? ReplySchema::floorColumn : column == 1 ? ReplySchema::userColumn : QStringLiteral("全部");
}

ReplySql::RowFilter rowFilterOf(const RowChoice &choice)
{
    // otherRows is tested first and wins over a thread set in the same choice.
    if (choice.otherRows)
        return {WalkStore::rowOfNoThreadCondition(), {}};
    if (choice.thread.isEmpty())
        return {};
    return {WalkStore::rowOfThreadCondition(), {choice.thread}};
}

QString walkedThreadName(WalkStore &records, const QString &thread)
{
    const std::vector<WalkedThread> known = records.threads();
    const auto found = std::find_if(known.begin(), known.end(), [&](const WalkedThread &t) { return t.thread == thread; });
    if (found == known.end())
        throw AppError(QStringLiteral("没有统计过这个帖子：%1").arg(thread), ErrorKind::Usage);
    return found->title.isEmpty() ? found->thread : found->title;
}

StatsRows contestRows(ReplyListing &listing, WalkStore &records, const RowChoice &choice, const QString &threadName,
                      const StatsTick &tick)
{
    StatsRows rows;
    rows.snapshot = snapshotOf(listing.rows(), tick);
    rows.description = rowsDescription(rows.snapshot.size(), listing.searchDescription(), threadName);
    // Rows outside the walked threads have no walk records to attach, so they keep only the
    // snapshot and its description.
    if (choice.otherRows)
        return rows;
    rows.thread = choice.thread;
    attachRecordedFloors(rows.snapshot, records, rows.thread);
    // Deadline, edits and page reads belong to one thread. A choice of every thread gets its
    // recorded floors but none of these.
    if (rows.thread.isEmpty())
        return rows;
    rows.deadline = records.deadline(rows.thread);
    rows.edits = records.edits(rows.thread);
    rows.pageReads = records.pageReads(rows.thread);
    attachEdits(rows.snapshot, rows.edits);
    return rows;
}

StatsRows loadContestRows(ADOConnection &connection, const RowChoice &choice)
{
    ADODataSet shown(QStringLiteral("ContestRows"), &connection);
    ReplyListing listing(shown);
    WalkStore records(connection);
    QString name;
    if (!choice.thread.isEmpty())
        name = QStringLiteral("帖子“%1”").arg(walkedThreadName(records, choice.thread));
    else if (choice.otherRows)
        name = QStringLiteral("其他回复");
    showChoice(listing, records, choice);
    return contestRows(listing, records, choice, name);
}

void showChoice(ReplyListing &listing, WalkStore &records, const RowChoice &choice)
{
    // Called only for its exception: an unknown thread is refused before the listing changes.
    if (!choice.thread.isEmpty())
        walkedThreadName(records, choice.thread);
    // Where nothing was walked, every row is another's.
    const ReplySql::RowFilter filter = choice.otherRows && !records.recordsExist() ? ReplySql::RowFilter{} : rowFilterOf(choice);
    // Blank text counts as no search, but the text is passed on untrimmed when there is one.
    if (!choice.searchText.trimmed().isEmpty())
        listing.search(choice.searchColumn, searchColumnName(choice.searchColumn), choice.searchText, filter);
    else
        listing.showAll(filter);
}

StatsFilter withStoredDeadline(StatsFilter filter, const StatsRows &rows, bool deadlineCounts)
{
    // A deadline already in the filter is dropped first, so the result carries the thread's stored
    // one or none.
    filter.deadline.reset();
    if (deadlineCounts && !rows.deadline.isEmpty())
        filter.deadline = QDateTime::fromString(rows.deadline, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return filter;
}
