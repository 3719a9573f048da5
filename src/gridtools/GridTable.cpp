/*
 * Presents a grid as an export table. The constructor copies the titles, fields and widths of the
 * visible columns, so later changes to them are not seen, while rows are read from the data set at
 * each call. The data set is held by plain pointer and must outlive this object. A closed or
 * absent one leaves every field at -1 and the pointer null, so there are no rows and no cell is
 * read.
 */
#include "gridtools/GridTable.h"

#include "gridtools/DBGrid.h"
#include "store/DataSet.h"

namespace {
QString withoutSortMark(const QString &caption)
{
    // Either mark is one UTF-16 unit, so dropping one character removes it whole.
    if (caption.startsWith(u'▲') || caption.startsWith(u'▼'))
        return caption.mid(1);
    return caption;
}
} // namespace

GridTable::GridTable(const DBGrid &grid, Cells cells) : m_dataSet(grid.dataSet()), m_cells(cells)
{
    const bool open = m_dataSet && m_dataSet->active();
    for (int c = 0; c < grid.columnCount(); ++c) {
        if (!grid.column(c).visible)
            continue;
        const int field = open ? grid.fieldOfColumn(c) : -1;
        const bool isDate = field >= 0 && m_dataSet->fieldInfo(field).isDateTime;
        const QString title = cells == Cells::AsShown ? grid.column(c).titleCaption : withoutSortMark(grid.column(c).titleCaption);
        // Positions here are not the grid's: with the second of three columns hidden, the third
        // becomes 1.
        m_columns.push_back({title, field, isDate, grid.currentColumnWidth(c)});
    }
    // Sized once: rowText hands out views into these strings, and growing the vector later would
    // move them.
    m_shownDates.resize(m_columns.size());
    if (!open)
        m_dataSet = nullptr;
}

QStringList GridTable::titles() const
{
    QStringList titles;
    for (const Column &column : m_columns)
        titles << column.title;
    return titles;
}

std::vector<CellKind> GridTable::kinds() const
{
    std::vector<CellKind> kinds;
    for (const Column &column : m_columns)
        kinds.push_back(column.isDate ? CellKind::DateTime : CellKind::Text);
    return kinds;
}

std::vector<int> GridTable::pixelWidths() const
{
    std::vector<int> widths;
    for (const Column &column : m_columns)
        widths.push_back(column.width);
    return widths;
}

qint64 GridTable::rowCount() const
{
    return m_dataSet ? m_dataSet->recordCount() : 0;
}

void GridTable::row(qint64 index, std::vector<ExportCell> &cells) const
{
    cells.clear();
    for (const Column &column : m_columns) {
        if (column.field < 0) {
            // A column without a field still gets a cell, which keeps the cells in step with the
            // titles.
            cells.push_back(ExportCell{});
            continue;
        }
        const QString stored = m_dataSet->storedText(int(index), column.field);
        if (column.isDate)
            cells.push_back(storedDateCell(stored));
        else
            cells.push_back(textCell(stored));
    }
}

void GridTable::rowText(qint64 index, std::vector<std::optional<std::string_view>> &texts) const
{
    texts.assign(m_columns.size(), std::nullopt);
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const Column &column = m_columns[c];
        if (column.field < 0)
            continue;
        if (!column.isDate) {
            texts[c] = m_dataSet->storedUtf8(int(index), column.field);
            continue;
        }
        // A date goes down as the grid shows it.
        m_shownDates[c] = m_dataSet->displayText(int(index), column.field).toStdString();
        // The view points into m_shownDates, so it holds only until the next rowText call.
        texts[c] = m_shownDates[c];
    }
}
