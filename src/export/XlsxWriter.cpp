/*
 * Writes a table as a workbook in two stages. libxlsxwriter first builds the whole book in a
 * scratch folder, row by row; then the finished file is copied into a QSaveFile, whose commit
 * replaces the target. An exception at any point before the commit leaves the target as it was,
 * and the scratch folder is removed on the way out. Cells are written by their column's kind, with
 * data row r on sheet row r + 1, under the titles.
 */
#include "export/XlsxWriter.h"

#include "common/AppError.h"
#include "export/CPath.h"
#include "export/WriteFailure.h"
#include "export/ExportTable.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace {

constexpr int longestCellText = 32767; // Excel's limit for one cell

// A cell's text as the sheet takes it: UTF-8 ending at a NUL, so a U+0000 in the text (which no workbook
// can hold) becomes the visible U+2400 and the rest of the text is kept.
QByteArray sheetText(const QString &text)
{
    // The cut counts UTF-16 units and comes before the replacement, which swaps one unit for one
    // and so cannot lengthen the text again.
    return QString(text.left(longestCellText)).replace(QChar(0), QChar(0x2400)).toUtf8();
}

// Frees the workbook when an exception leaves the writing block. The result of closing is ignored
// here, as another error is already on its way; the normal path closes by hand to see it.
struct WorkbookCloser
{
    void operator()(lxw_workbook *workbook) const
    {
        if (workbook)
            workbook_close(workbook);
    }
};

QString reason(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// Excel measures widths in characters of its default font, about 7 pixels each plus 5 of padding.
double characterWidth(int pixels)
{
    // 75 pixels give (75 - 5) / 7 = 10 characters; anything under 12 pixels is raised to 1, so a
    // hidden or tiny column never gets a negative width.
    return qMax(1.0, (pixels - 5) / 7.0);
}

lxw_datetime excelTime(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
}

} // namespace

void writeXlsx(const ExportTable &table, const QString &path, const QString &sheetName,
               const std::function<void()> &tick)
{
    // Counted once, so the limit, the autofilter's range and the loop agree.
    const qint64 rows = table.rowCount();
    if (rows > largestSheetRows)
        throw FileError(QStringLiteral("%1 行超过了 Excel 工作表能容纳的 %2 行").arg(rows).arg(largestSheetRows));
    // The target is opened first, so a folder that does not exist fails before any work.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        throw FileError(target.errorString());
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw FileError(scratch.errorString());
    // libxlsxwriter opens its files with fopen: the scratch folder's name as fopen takes it.
    const QByteArray scratchPath = CPath::ofFolder(scratch.path());
    const QByteArray workbookPath = scratchPath + "/book.xlsx";

    {
        lxw_workbook_options options{};
        // In this mode the library keeps only the current row in memory and writes it out when a
        // later one starts, so rows must be written from top to bottom; the titles therefore come
        // before the data.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char *>(scratchPath.constData());
        std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
            workbook_new_opt(workbookPath.constData(), &options));
        if (!workbook)
            throw FileError(QStringLiteral("cannot make a workbook"));
        const QByteArray sheetUtf8 = sheetName.toUtf8();
        lxw_worksheet *sheet = workbook_add_worksheet(workbook.get(), sheetUtf8.constData());
        if (!sheet)
            throw AppError(QStringLiteral("工作表名“%1”不合用(最多 31 个字，不能有 [ ] : * ? / \\)").arg(sheetName));
        lxw_format *bold = workbook_add_format(workbook.get());
        format_set_bold(bold);
        lxw_format *dateFormat = workbook_add_format(workbook.get());
        format_set_num_format(dateFormat, "yyyy-mm-dd hh:mm:ss");

        const QStringList titles = table.titles();
        const std::vector<CellKind> kinds = table.kinds();
        const std::vector<int> widths = table.pixelWidths();
        // Without titles, size - 1 would be -1 and wrap to a huge value in the unsigned column
        // type.
        const auto lastColumn = lxw_col_t(qMax<qsizetype>(0, titles.size() - 1));
        for (qsizetype c = 0; c < titles.size(); ++c) {
            const int pixels = size_t(c) < widths.size() ? widths[size_t(c)] : 64;
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), characterWidth(pixels), nullptr);
        }
        worksheet_freeze_panes(sheet, 1, 0);
        // The last row is rows, not rows - 1, because the title row takes sheet row 0.
        if (!titles.isEmpty())
            worksheet_autofilter(sheet, 0, 0, lxw_row_t(rows), lastColumn);
        for (qsizetype c = 0; c < titles.size(); ++c)
            worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c].toUtf8().constData(), bold);

        std::vector<ExportCell> cells;
        for (qint64 r = 0; r < rows; ++r) {
            table.row(r, cells);
            const auto sheetRow = lxw_row_t(r + 1);
            for (size_t c = 0; c < cells.size(); ++c) {
                const ExportCell &cell = cells[c];
                if (cell.empty)
                    continue;
                lxw_error status = LXW_NO_ERROR;
                // kinds is indexed by the row's cells, so row() must not give more cells than
                // there are kinds.
                switch (kinds[c]) {
                case CellKind::Text:
                    status = worksheet_write_string(sheet, sheetRow, lxw_col_t(c), sheetText(cell.text).constData(),
                                                    nullptr);
                    break;
                case CellKind::Number:
                    status = worksheet_write_number(sheet, sheetRow, lxw_col_t(c), cell.number, nullptr);
                    break;
                case CellKind::DateTime: {
                    // A date that did not parse still has its text, which is written as a string
                    // so that it is not lost.
                    if (!cell.when.isValid()) {
                        status = worksheet_write_string(sheet, sheetRow, lxw_col_t(c),
                                                        sheetText(cell.text).constData(), nullptr);
                        break;
                    }
                    lxw_datetime when = excelTime(cell.when);
                    status = worksheet_write_datetime(sheet, sheetRow, lxw_col_t(c), &when, dateFormat);
                    break;
                }
                }
                if (status != LXW_NO_ERROR)
                    throw FileError(reason(status));
            }
            // True for rows 0, 1024, 2048 and so on.
            if (tick && (r & 1023) == 0)
                tick();
        }
        // workbook_close frees the workbook even when it fails, so ownership is given up first;
        // otherwise the unique_ptr would close it a second time.
        lxw_workbook *raw = workbook.release();
        // Closing is what assembles the file on disk, so errors such as a full disk may show up
        // only here. It must happen before the file is opened for copying below.
        const lxw_error closed = workbook_close(raw);
        if (closed != LXW_NO_ERROR)
            throw FileError(reason(closed));
    }

    QFile written(QString::fromLocal8Bit(workbookPath));
    if (!written.open(QIODevice::ReadOnly))
        throw FileError(written.errorString());
    // Copied in slices of 1 MiB, so a large book is not held in memory whole.
    while (!written.atEnd()) {
        const QByteArray chunk = written.read(1 << 20);
        if (target.write(chunk) != chunk.size())
            throw FileError(target.errorString());
        if (tick)
            tick();
    }
    if (!target.commit())
        throw FileError(target.errorString());
}
