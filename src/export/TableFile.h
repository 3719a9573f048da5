#pragma once

#include "export/ExportFormats.h"
#include "export/HtmlTable.h"

#include <QString>
#include <functional>

class ExportTable;
class QIODevice;

// Writes a file through a temporary one that replaces the target only once it is whole (write returns false on
// a failure of its own). Throws FileError with the reason.
void saveFileSafely(const QString &path, const std::function<bool(QIODevice &out)> &write);

// What a table's file needs besides its rows: the web page's caption and look, the workbook's sheet name.
struct TableFileOptions
{
    QString caption;
    HtmlTableLook look = plainReplyLook();
    QString sheetName;
};

// The one road from a table to a file, for every window and the command line: any format, always through a
// temporary file that replaces the target only once it is whole, so a failure leaves an earlier file as it
// was. Throws FileError with the reason (AppError of its kind where the rows could not be read).
void writeTableFile(const ExportTable &table, const QString &path, TableFormat format, const TableFileOptions &options,
                    const std::function<void()> &tick = {});
