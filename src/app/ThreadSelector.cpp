/*
 * Offers the walked threads in a combo box and turns the current entry into the row condition used
 * by the grid, the search, the statistics and the list of edits. Each entry carries a key as its
 * data: empty for every row, a thread's key, or a reserved key for the rows left over. The choice
 * is not stored elsewhere but read back from that key whenever it is needed. Refilling rebuilds
 * the entries and finds the old key again, with m_filling holding back the chosen signal
 * meanwhile.
 */
#include "app/ThreadSelector.h"

#include "common/AppError.h"
#include "common/EventPump.h"
#include "store/ADODataSet.h"
#include "store/ReplyListing.h"
#include "store/WalkStore.h"
#include "stats/ContestRows.h"

namespace {
// The entry for rows no walked thread holds; no thread's key looks like it.
QString otherRowsKey()
{
    return QStringLiteral("\n其他回复");
}
} // namespace

ThreadSelector::ThreadSelector(WalkStore &records, ReplyListing &listing, QWidget *parent)
    : QComboBox(parent), m_records(records), m_listing(listing)
{
    setObjectName(QStringLiteral("ThreadSelector"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setMaximumWidth(260);
    // Outside the client area's tab order, which stays as it always was.
    setFocusPolicy(Qt::ClickFocus);
    addItem(QStringLiteral("全部帖子"), QString());
    // What the user picks, the same entry again too (全部帖子 after a search shows every row again).
    connect(this, &QComboBox::activated, this, [this] {
        if (!m_filling)
            emit chosen();
    });
}

bool ThreadSelector::refill(qint64 rowsInTable)
{
    std::vector<WalkedThread> threads;
    qint64 total = rowsInTable;
    try {
        threads = m_records.threads();
        // A negative total means the caller does not know it. The count is asked for only where
        // threads exist; if it fails, the threads already read are still listed and the first
        // entry shows no number.
        if (total < 0 && !threads.empty())
            total = m_records.rowCount();
    } catch (const AppError &) {
        // No database: every row is all there is to choose.
    }
    // Read before clear(), which drops the current entry and its key.
    const QString current = currentData().toString();
    m_filling = true;
    clear();
    addItem(total >= 0 ? QStringLiteral("全部帖子 (%1)").arg(total) : QStringLiteral("全部帖子"), QString());
    qint64 walked = 0;
    for (const WalkedThread &thread : threads) {
        addItem(QStringLiteral("%1 (%2)").arg(thread.title.isEmpty() ? thread.thread : thread.title).arg(thread.rows),
                thread.thread);
        setItemData(count() - 1, thread.thread, Qt::ToolTipRole);
        walked += thread.rows;
    }
    // With 120 rows in all and threads holding 70 and 30, this entry shows 20. An unknown total of
    // -1 is never above the sum, so no entry is made.
    if (!threads.empty() && total > walked)
        addItem(QStringLiteral("其他回复 (%1)").arg(total - walked), otherRowsKey());
    const int keep = findData(current);
    // A key no longer found gives -1, which becomes 0, the entry for every row.
    setCurrentIndex(qMax(0, keep));
    m_filling = false;
    return keep < 0 && !current.isEmpty();
}

QString ThreadSelector::chosenThread() const
{
    const QString key = currentData().toString();
    // The left-over rows also give an empty key, so a caller that must tell them from every row
    // has to ask othersChosen() too.
    return key == otherRowsKey() ? QString() : key;
}

bool ThreadSelector::othersChosen() const
{
    return currentData().toString() == otherRowsKey();
}

ReplySql::RowFilter ThreadSelector::chosenRows() const
{
    return rowFilterOf(choice());
}

RowChoice ThreadSelector::choice() const
{
    RowChoice chosen;
    chosen.otherRows = othersChosen();
    chosen.thread = chosenThread();
    return chosen;
}

QString ThreadSelector::chosenName() const
{
    if (othersChosen())
        return QStringLiteral("其他回复");
    const QString text = currentText();
    // Cuts at the last " (" so that brackets in a title survive: "A (B) (12)" gives "A (B)".
    return QStringLiteral("帖子“") + text.left(text.lastIndexOf(QStringLiteral(" ("))) + QStringLiteral("”");
}

void ThreadSelector::chooseThread(const QString &thread)
{
    int index = findData(thread);
    if (index < 0) {
        addItem(QStringLiteral("%1 (0)").arg(thread), thread);
        index = count() - 1;
    }
    m_filling = true;
    setCurrentIndex(index);
    m_filling = false;
}

void ThreadSelector::refresh()
{
    // Where the grid shows every row, it knows how many there are.
    if (refill(m_listing.everyRowCount()))
        showChosenRows();
}

void ThreadSelector::showChosenRows()
{
    m_listing.showAll(chosenRows());
}

void ThreadSelector::showThread(const QString &thread)
{
    const QString chosen = chosenThread();
    // With the left-over rows chosen the key is empty as well, but the grid is limited then, so
    // the switch to the thread goes ahead.
    if ((chosen.isEmpty() && !othersChosen()) || chosen == thread)
        return;
    chooseThread(thread);
    showChosenRows();
}

void ThreadSelector::search(int column, const QString &columnName, const QString &text)
{
    m_listing.search(column, columnName, text, chosenRows());
}

StatsRows ThreadSelector::statsRows()
{
    return contestRows(m_listing, m_records, choice(), limitName(), letWaitingEventsThrough);
}

std::pair<std::vector<ReplyEdit>, QString> ThreadSelector::edits() const
{
    std::vector<ReplyEdit> found;
    // For the left-over rows the list stays empty: their empty key would ask the store for every
    // thread's edits.
    if (!othersChosen())
        found = m_records.edits(chosenThread());
    return {std::move(found), currentIndex() == 0 ? QStringLiteral("全部帖子") : limitName()};
}
