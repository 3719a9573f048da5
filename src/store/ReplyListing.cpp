/*
 * Chooses the query behind the reply data set and remembers whether a filter or search limits it.
 * Each new query closes the set, replaces text and parameters, reopens it and goes to the first
 * row.
 */
#include "store/ReplyListing.h"

#include "store/ADODataSet.h"

void ReplyListing::open()
{
    if (m_rows.active())
        return;
    // A query set earlier is kept, so reopening shows the same choice of rows.
    if (m_rows.sql().isEmpty())
        m_rows.setSql(ReplySql::allReplies().sql);
    m_rows.open();
}

qint64 ReplyListing::everyRowCount() const
{
    // An empty description doubles as the sign that no search is on.
    return m_rows.active() && !m_filtered && m_searchDescription.isEmpty() ? m_rows.recordCount() : -1;
}

void ReplyListing::showAll(const ReplySql::RowFilter &filter)
{
    m_searchDescription.clear();
    m_filtered = !filter.condition.isEmpty();
    show(ReplySql::allReplies(filter));
}

void ReplyListing::search(int column, const QString &columnName, const QString &text, const ReplySql::RowFilter &filter)
{
    m_filtered = !filter.condition.isEmpty();
    m_searchDescription = (column >= 0 ? columnName : QStringLiteral("楼层或用户名")) + QStringLiteral("包含“") + text
        + QStringLiteral("”");
    show(ReplySql::search(column, text, filter));
}

void ReplyListing::reload()
{
    m_rows.close();
    m_rows.open();
    m_rows.first();
}

void ReplyListing::show(const ReplySql::Query &query)
{
    m_rows.close();
    m_rows.setSql(query.sql, query.parameters);
    m_rows.open();
    m_rows.first();
}
