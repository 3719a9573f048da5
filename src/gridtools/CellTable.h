#pragma once

#include "export/ExportTable.h"

#include <QAbstractTableModel>

// A table of cells that a view shows and the exporters write: the statistics window's tables.
class QTableView;
class QWidget;

class CellTable : public QAbstractTableModel, public ExportTable
{
    Q_OBJECT

public:
    explicit CellTable(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setColumns(const QStringList &titles, const std::vector<CellKind> &kinds, const std::vector<int> &widths);
    void setRows(std::vector<std::vector<ExportCell>> rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QStringList titles() const override { return m_titles; }
    std::vector<CellKind> kinds() const override { return m_kinds; }
    std::vector<int> pixelWidths() const override { return m_widths; }
    qint64 rowCount() const override { return qint64(m_rows.size()); }
    // A row past the end (the table was replaced meanwhile) reads as no cells.
    void row(qint64 index, std::vector<ExportCell> &cells) const override
    {
        if (index >= 0 && size_t(index) < m_rows.size())
            cells = m_rows[size_t(index)];
        else
            cells.clear();
    }

private:
    QStringList m_titles;
    std::vector<CellKind> m_kinds;
    std::vector<int> m_widths;
    std::vector<std::vector<ExportCell>> m_rows;
};

// A read-only view of a cell table, rows selected whole, its columns as wide as the table names them.
QTableView *cellTableView(QWidget *parent, const char *name, CellTable *model);
