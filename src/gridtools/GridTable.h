#pragma once

#include "export/ExportTable.h"

class DataSet;
class DBGrid;

// What the grid shows, for the exporters: its visible columns in their order, titled without the sort marks,
// and the rows of its data set in their current order (after a search and a title sort).
class GridTable : public ExportTable
{
public:
    explicit GridTable(const DBGrid &grid);

    QStringList titles() const override;
    std::vector<CellKind> kinds() const override;
    std::vector<int> pixelWidths() const override;
    qint64 rowCount() const override;
    void row(qint64 index, std::vector<ExportCell> &cells) const override;

private:
    struct Column
    {
        QString title;
        int field;
        bool isDate;
        int width;
    };
    DataSet *m_dataSet;
    std::vector<Column> m_columns;
};
