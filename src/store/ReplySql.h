#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The SQL the program writes. Values always go in as bound parameters ('?'); names are quoted.
namespace ReplySql {

struct Query
{
    QStringList sql;
    QVariantList parameters;
};

// A condition on the rows of `data`, with its parameters; empty: every row.
struct RowFilter
{
    QString condition;
    QVariantList parameters;
};

// The whole reply table (the rows the filter keeps).
Query allReplies(const RowFilter &filter = {});
// Rows whose floor label (columnChoice 0) or user name (1) contains text; with no column chosen (-1),
// either column may hold it. '%' and '_' in text keep their LIKE meaning.
Query search(int columnChoice, const QString &text, const RowFilter &filter = {});

QString quotedName(const QString &name);
// Inserts the named columns of one row.
QString insertRow(const QString &table, const QStringList &columns);
// Deletes one row holding exactly the given values ("IS ?" per column, so NULL matches NULL).
QString deleteOneRow(const QString &table, const QStringList &columns);

} // namespace ReplySql
