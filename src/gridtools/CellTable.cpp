#include "gridtools/CellTable.h"

#include "store/DateTimeText.h"

void CellTable::setColumns(const QStringList &titles, const std::vector<CellKind> &kinds, const std::vector<int> &widths)
{
    beginResetModel();
    m_titles = titles;
    m_kinds = kinds;
    m_widths = widths;
    m_rows.clear();
    endResetModel();
}

void CellTable::setRows(std::vector<std::vector<ExportCell>> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString CellTable::cellText(const ExportCell &cell, CellKind kind)
{
    if (cell.empty)
        return {};
    switch (kind) {
    case CellKind::Text:
        return cell.text;
    case CellKind::Number:
        return QString::number(cell.number, 'g', 15);
    case CellKind::DateTime:
        return cell.when.isValid() ? DateTimeText::toStorage(cell.when) : cell.text;
    }
    return {};
}

int CellTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CellTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant CellTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= int(m_kinds.size()))
        return {};
    const CellKind kind = m_kinds[size_t(index.column())];
    if (role == Qt::DisplayRole)
        return cellText(m_rows[size_t(index.row())][size_t(index.column())], kind);
    if (role == Qt::TextAlignmentRole && kind == CellKind::Number)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant CellTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_titles.value(section);
    return section + 1;
}
