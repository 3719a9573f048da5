#pragma once

#include "store/ReplySql.h"

#include <QComboBox>

class WalkStore;

// 帖子: in the status bar: 全部帖子, each walked thread by its title (or address) with the rows it holds, and
// 其他回复 for rows no thread's record holds. The choice limits the grid's rows.
class ThreadSelector : public QComboBox
{
    Q_OBJECT

public:
    ThreadSelector(WalkStore &records, QWidget *parent = nullptr);

    // The entries as the records and the table now stand; the choice stays where it can. True when the
    // thread chosen is gone and every row is chosen instead. rowsInTable, where the caller knows it, spares
    // counting a large table.
    bool refill(qint64 rowsInTable = -1);
    // The thread chosen (its key); empty: every thread.
    QString chosenThread() const;
    bool othersChosen() const;
    // The condition the grid's query takes for the choice.
    ReplySql::RowFilter chosenRows() const;
    // "帖子“<title>”", for captions and window titles.
    QString chosenName() const;
    // What the rows are limited to, for captions: chosenName(), or empty while every row is chosen.
    QString limitName() const { return currentIndex() > 0 ? chosenName() : QString(); }
    // Chooses the thread (an entry without rows where it has none yet) without telling `chosen`.
    void chooseThread(const QString &thread);

signals:
    // The user chose another entry.
    void chosen();

private:
    WalkStore &m_records;
    bool m_filling = false;
};
