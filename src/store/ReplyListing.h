#pragma once

#include "store/ReplySql.h"

#include <QString>

class ADODataSet;

// Which rows the reply data set shows: every row of a choice of threads, or what a search found among them,
// and what the search asked for (for captions).
class ReplyListing
{
public:
    explicit ReplyListing(ADODataSet &rows) : m_rows(rows) {}

    // Opens the data set on every row, unless it is open already.
    void open();
    // Every row the filter keeps; a search is dropped.
    void showAll(const ReplySql::RowFilter &filter = {});
    // Rows whose floor label (column 0) or user name (1), or either (-1), contains text, among those the filter
    // keeps; columnName names the column for the description.
    void search(int column, const QString &columnName, const QString &text, const ReplySql::RowFilter &filter = {});
    // The same rows again, as the table now holds them.
    void reload();
    // "用户名包含“张”"; empty while no search limits the rows.
    const QString &searchDescription() const { return m_searchDescription; }
    // The number of rows where the data set shows every row of the table; -1 where it shows fewer or is closed.
    qint64 everyRowCount() const;
    ADODataSet &rows() { return m_rows; }

private:
    void show(const ReplySql::Query &query);

    ADODataSet &m_rows;
    QString m_searchDescription;
    bool m_filtered = false; // a filter limits the rows to some threads
};
