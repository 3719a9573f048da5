#pragma once

#include "export/ExportTable.h"

#include <string>

class DataSet;
class DBGrid;

// What the grid shows, for the exporters: its visible columns in their order, titled without the sort marks,
// and the rows of its data set in their current order (after a search and a title sort). As the grid's own
// web page takes it (AsShown), titles keep their sort marks and dates read as the grid shows them, and every
// cell is handed to the writer as the bytes the data set holds.
class GridTable : public ExportTable
{
public:
    enum class Cells { Stored, AsShown };
    explicit GridTable(const DBGrid &grid, Cells cells = Cells::Stored);

    QStringList titles() const override;
    std::vector<CellKind> kinds() const override;
    std::vector<int> pixelWidths() const override;
    qint64 rowCount() const override;
    void row(qint64 index, std::vector<ExportCell> &cells) const override;
    bool hasRowText() const override { return m_cells == Cells::AsShown && m_dataSet; }
    void rowText(qint64 index, std::vector<std::optional<std::string_view>> &texts) const override;

private:
    struct Column
    {
        QString title;
        int field;
        bool isDate;
        int width;
    };
    DataSet *m_dataSet;
    Cells m_cells;
    std::vector<Column> m_columns;
    mutable std::vector<std::string> m_shownDates; // a row's dates as shown, per column
};
