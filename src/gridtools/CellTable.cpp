/*
 * Holds titles, kinds, widths and rows of cells, and serves them to a Qt view through the model
 * interface and to exporters through ExportTable. Columns are set first, then rows; both calls
 * reset the model, and the view made here refits its columns on each reset.
 */
#include "gridtools/CellTable.h"

#include <algorithm>

#include <QHeaderView>
#include <QTableView>

// Drops the rows too, since they were laid out for the old columns. Titles and kinds should be
// equally long: columnCount goes by the titles, data by the kinds.
void CellTable::setColumns(const QStringList &titles, const std::vector<CellKind> &kinds, const std::vector<int> &widths)
{
    beginResetModel();
    m_titles = titles;
    m_kinds = kinds;
    m_widths = widths;
    m_rows.clear();
    endResetModel();
}

// Each row needs a cell for every kind, because data checks the column against the kinds and not
// against the row's length.
void CellTable::setRows(std::vector<std::vector<ExportCell>> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int CellTable::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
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
        return plainText(m_rows[size_t(index.row())][size_t(index.column())], kind);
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
    // Row headings count from 1.
    return section + 1;
}

QTableView *cellTableView(QWidget *parent, const char *name, CellTable *model)
{
    auto *view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setVisible(false);
    view->horizontalHeader()->setStretchLastSection(true);
    // The columns take at least the widths the table names for them (the exports use those), wider where
    // the content needs it (floors of five digits and more), up to a bound; the header samples the rows.
    view->horizontalHeader()->setResizeContentsPrecision(500);
    // Runs on resets after this point, so a model filled earlier gets its widths at the next one.
    // Passing the view as context ends the connection when the view is destroyed.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view, model] {
        constexpr int widestColumn = 360;
        const std::vector<int> widths = model->pixelWidths();
        for (size_t c = 0; c < widths.size(); ++c) {
            const int column = int(c);
            view->resizeColumnToContents(column);
            // With a named width of 80, content of 60 gives 80, 120 gives 120 and 500 gives 360. A
            // named width of 400 raises the upper bound to 400, as clamp needs its bounds in
            // order.
            view->setColumnWidth(column, std::clamp(view->columnWidth(column), widths[c], std::max(widths[c], widestColumn)));
        }
    });
    return view;
}
