/*
 * Sends a table to the writer for the chosen format. The web page writer knows only a device, so
 * it is wrapped in saveFileSafely, while the CSV and workbook writers take the path themselves.
 */
#include "export/TableFile.h"

#include "export/CsvWriter.h"
#include "export/WriteFailure.h"
#include "export/XlsxWriter.h"

#include <QSaveFile>

void writeTableFile(const ExportTable &table, const QString &path, TableFormat format, const TableFileOptions &options,
                    const std::function<void()> &tick)
{
    switch (format) {
    case TableFormat::Xlsx:
        writeXlsx(table, path, options.sheetName, tick);
        return;
    case TableFormat::Csv:
        writeCsvFile(table, path, tick);
        return;
    case TableFormat::Html:
        saveFileSafely(path, [&](QIODevice &out) {
            writeHtmlTable(table, out, options.caption, options.look, tick);
            return true;
        });
        return;
    }
}

void saveFileSafely(const QString &path, const std::function<bool(QIODevice &out)> &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(file.errorString());
    // If write throws instead of returning false, the QSaveFile is destroyed without a commit,
    // which also discards the temporary file and leaves the target untouched.
    if (!write(file)) {
        file.cancelWriting();
        throw FileError(file.errorString());
    }
    if (!file.commit())
        throw FileError(file.errorString());
}
