/*
 * Feeds reply rows to an export as four columns in a fixed order, whatever order the query
 * returned its fields in. The constructor maps each column to a field index, and the cells are
 * read through that map. The data set is held by reference and must outlive the table.
 */
#include "store/ReplyTable.h"

#include "store/DataSet.h"
#include "store/ReplySchema.h"

namespace {
const QStringList replyColumns{ReplySchema::floorColumn, ReplySchema::userColumn, ReplySchema::contentColumn,
                               ReplySchema::dateColumn};
} // namespace

ReplyTable::ReplyTable(const DataSet &rows) : m_rows(rows)
{
    // An index of -1 marks a column the set lacks, or a set closed at this moment; opening it
    // later does not refresh the map.
    for (const QString &column : replyColumns)
        m_fields.push_back(rows.active() ? rows.fieldIndex(column) : -1);
}

QStringList ReplyTable::titles() const
{
    return replyColumns;
}

std::vector<CellKind> ReplyTable::kinds() const
{
    std::vector<CellKind> kinds;
    for (size_t c = 0; c < m_fields.size(); ++c)
        kinds.push_back(isDate(c) ? CellKind::DateTime : CellKind::Text);
    return kinds;
}

bool ReplyTable::isDate(size_t column) const
{
    return m_fields[column] >= 0 && m_rows.fieldInfo(m_fields[column]).isDateTime;
}

std::vector<int> ReplyTable::pixelWidths() const
{
    return gridWidths();
}

qint64 ReplyTable::rowCount() const
{
    return m_rows.active() ? m_rows.recordCount() : 0;
}

void ReplyTable::row(qint64 index, std::vector<ExportCell> &cells) const
{
    cells.clear();
    for (size_t c = 0; c < m_fields.size(); ++c) {
        const int field = m_fields[c];
        if (field < 0) {
            // An empty cell keeps the later columns in their places.
            cells.push_back(ExportCell{});
            continue;
        }
        const QString stored = m_rows.storedText(int(index), field);
        if (isDate(c))
            cells.push_back(storedDateCell(stored));
        else
            cells.push_back(textCell(stored));
    }
}
