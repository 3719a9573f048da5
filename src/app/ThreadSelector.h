#pragma once

#include "store/ReplySql.h"
#include "store/WalkStore.h"
#include "stats/ContestRows.h"
#include "stats/StatsTables.h"

#include <QComboBox>

class ReplyListing;

// 帖子: in the status bar: 全部帖子, each walked thread by its title (or address) with the rows it holds, and
// 其他回复 for rows no thread's record holds. The choice limits the rows the listing shows (the grid's), and
// names them for the statistics and the list of edits.
class ThreadSelector : public QComboBox
{
    Q_OBJECT

public:
    ThreadSelector(WalkStore &records, ReplyListing &listing, QWidget *parent = nullptr);

    // The entries as they now stand, every row of the table shown again where the thread chosen is gone.
    void refresh();
    // Every row of the thread chosen; a search starts from there.
    void showChosenRows();
    // Shows the thread's rows, unless every row is shown (a walk's rows stay in sight).
    void showThread(const QString &thread);
    // A search among the rows of the thread chosen (column: 0 floor label, 1 user name, -1 either).
    void search(int column, const QString &columnName, const QString &text);
    // The rows shown, with the forum floors the walk recorded, and what they are, for the statistics.
    StatsRows statsRows();
    // The edits of the thread chosen (every thread's where all are chosen) and which those are.
    std::pair<std::vector<ReplyEdit>, QString> edits() const;

    // The entries as the records and the table now stand; the choice stays where it can. True when the
    // thread chosen is gone and every row is chosen instead. rowsInTable, where the caller knows it, spares
    // counting a large table.
    bool refill(qint64 rowsInTable = -1);
    // The thread chosen (its key); empty: every thread.
    QString chosenThread() const;
    bool othersChosen() const;
    // The condition the grid's query takes for the choice.
    ReplySql::RowFilter chosenRows() const;
    // The rows chosen, as the statistics take them.
    RowChoice choice() const;
    // "帖子“<title>”" (or "其他回复"), for captions and window titles.
    QString chosenName() const;
    // What the rows are limited to, for captions: chosenName(), or empty while every row is chosen.
    QString limitName() const { return currentIndex() > 0 ? chosenName() : QString(); }
    // Chooses the thread (an entry without rows where it has none yet) without telling `chosen`.
    void chooseThread(const QString &thread);

signals:
    // The user chose an entry (another one, or the same again).
    void chosen();

private:
    WalkStore &m_records;
    ReplyListing &m_listing;
    bool m_filling = false;
};
