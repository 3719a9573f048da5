#pragma once

#include <QString>
#include <functional>

class ExportTable;

// Writes a table as an Excel workbook through libxlsxwriter, in its constant-memory mode: one sheet (named
// sheetName) with a bold, frozen title row and an autofilter over the table, column widths from the table's,
// text as text cells (a text that looks like a number or a formula stays text), dates as date-time cells
// shown "yyyy-mm-dd hh:mm:ss", numbers as numbers, empty cells left empty. The workbook goes through a
// temporary file and then replaces path at once, so a failure leaves an earlier file as it was.
// Throws AppError with the reason; more rows than a sheet holds is refused before anything is written.
void writeXlsx(const ExportTable &table, const QString &path, const QString &sheetName,
               const std::function<void()> &tick = {});

// Rows a sheet holds under its title row.
constexpr qint64 largestSheetRows = 1048575;
