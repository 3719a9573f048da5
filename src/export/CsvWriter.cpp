/*
 * Writes a table as UTF-8 CSV with CR LF line ends. Each cell becomes plain text, is guarded
 * against being read as a formula, then quoted where needed and gathered in a buffer that goes out
 * in large pieces. The file version puts this behind a QSaveFile, so a failed export leaves an
 * existing file as it was.
 */
#include "export/CsvWriter.h"

#include "common/AppError.h"
#include "export/WriteFailure.h"
#include "export/ExportTable.h"
#include <QIODevice>
#include <QSaveFile>

namespace {

// Spreadsheet programs may take a field with such a beginning for a formula. The apostrophe put
// before it makes it text: "=1+1" is written as "'=1+1".
bool needsGuard(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

} // namespace

// Quotes only where a separator, quote or line break requires it, and doubles inner quotes: a"b
// becomes "a""b".
void appendCsvField(QByteArray &line, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    const bool quoted = utf8.contains(',') || utf8.contains('"') || utf8.contains('\n') || utf8.contains('\r');
    if (!quoted) {
        line += utf8;
        return;
    }
    line += '"';
    for (char c : utf8) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

namespace {

QString fieldText(const ExportCell &cell, CellKind kind)
{
    const QString text = ExportTable::plainText(cell, kind);
    // Text, also a date's that does not read, is guarded; numbers and dates never begin so.
    return needsGuard(text) ? u'\'' + text : text;
}

} // namespace

bool writeCsv(const ExportTable &table, QIODevice &out, const std::function<void()> &tick)
{
    const std::vector<CellKind> kinds = table.kinds();
    // The byte order mark tells spreadsheet programs that the file is UTF-8.
    QByteArray buffer("\xEF\xBB\xBF");
    const QStringList titles = table.titles();
    for (qsizetype c = 0; c < titles.size(); ++c) {
        if (c > 0)
            buffer += ',';
        appendCsvField(buffer, titles[c]);
    }
    buffer += "\r\n";
    std::vector<ExportCell> cells;
    const qint64 rows = table.rowCount();
    for (qint64 r = 0; r < rows; ++r) {
        table.row(r, cells);
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c > 0)
                buffer += ',';
            appendCsvField(buffer, fieldText(cells[c], kinds[c]));
        }
        buffer += "\r\n";
        // About 1 MiB is gathered per write. tick runs only after such a write, so a small table
        // never calls it.
        if (buffer.size() >= 1 << 20) {
            if (out.write(buffer) != buffer.size())
                return false;
            buffer.clear();
            if (tick)
                tick();
        }
    }
    // Writes the rest, which for a small table is everything, the title line included.
    return out.write(buffer) == buffer.size();
}

void writeCsvFile(const ExportTable &table, const QString &path, const std::function<void()> &tick)
{
    QSaveFile file(path);
    // The order matters: commit() replaces the file at path only after every write has succeeded.
    if (!file.open(QIODevice::WriteOnly) || !writeCsv(table, file, tick) || !file.commit())
        throw FileError(file.errorString());
}
