#pragma once

#include "export/ExportTable.h"

class DataSet;

// The reply rows a data set holds, in its current order, as the reply grid shows them by default: 楼层, 用户名,
// 回复内容 and 回复日期 at the grid's widths. What a program without the grid exports.
class ReplyTable : public ExportTable
{
public:
    explicit ReplyTable(const DataSet &rows);

    QStringList titles() const override;
    std::vector<CellKind> kinds() const override;
    std::vector<int> pixelWidths() const override;
    qint64 rowCount() const override;
    void row(qint64 index, std::vector<ExportCell> &cells) const override;

    // The columns' widths in the reply grid, in pixels.
    static std::vector<int> gridWidths() { return {50, 90, 200, 110}; }

private:
    bool isDate(size_t column) const;

    const DataSet &m_rows;
    std::vector<int> m_fields;
};
