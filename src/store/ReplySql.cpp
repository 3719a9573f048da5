/*
 * Builds the SQL text for reading, searching, inserting and deleting rows. Parameters are listed
 * in the order their marks stand in the text, and the insert and delete statements expect one
 * value per column, in the order the columns were given.
 */
#include "store/ReplySql.h"

#include "store/ReplySchema.h"

namespace ReplySql {

Query allReplies(const RowFilter &filter)
{
    if (filter.condition.isEmpty())
        return {{QStringLiteral("select * from data")}, {}};
    return {{QStringLiteral("select * from data where ") + filter.condition}, filter.parameters};
}

Query search(int columnChoice, const QString &text, const RowFilter &filter)
{
    // The text "ab" becomes "%ab%"; an empty text gives "%%", which matches any value but NULL.
    const QString pattern = u'%' + text + u'%';
    Query query;
    switch (columnChoice) {
    case 0:
        query = {{QStringLiteral("select * from data where %1 like ?").arg(quotedName(ReplySchema::floorColumn))}, {pattern}};
        break;
    case 1:
        query = {{QStringLiteral("select * from data where %1 like ?").arg(quotedName(ReplySchema::userColumn))}, {pattern}};
        break;
    default:
        // The parentheses make a filter added below apply to both columns, since AND binds tighter
        // than OR.
        query = {{QStringLiteral("select * from data where (%1 like ? or %2 like ?)")
                      .arg(quotedName(ReplySchema::floorColumn), quotedName(ReplySchema::userColumn))},
                 {pattern, pattern}};
        break;
    }
    if (!filter.condition.isEmpty()) {
        query.sql.first() += QStringLiteral(" and ") + filter.condition;
        // Added after the one or two patterns, because the filter's marks come last in the text.
        query.parameters += filter.parameters;
    }
    return query;
}

QString quotedName(const QString &name)
{
    QString quoted = name;
    // A quote inside a name is doubled: a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString insertRow(const QString &table, const QStringList &columns)
{
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedName(table));
    QStringList names;
    QStringList marks;
    for (const QString &column : columns) {
        names << quotedName(column);
        marks << QStringLiteral("?");
    }
    // A single arg() call fills all the places at once, so a %2 inside a name is left alone.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quotedName(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QString deleteOneRow(const QString &table, const QStringList &columns)
{
    QStringList conditions;
    for (const QString &column : columns)
        conditions << quotedName(column) + QStringLiteral(" IS ?");
    // Going through one rowid removes a single row even where several hold equal values.
    return QStringLiteral("DELETE FROM %1 WHERE rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)")
        .arg(quotedName(table), conditions.join(QStringLiteral(" AND ")));
}

} // namespace ReplySql
