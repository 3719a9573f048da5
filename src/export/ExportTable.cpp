/*
 * Turns a cell into the text form that writers put down, and a stored date string into a cell that
 * keeps the string when it does not parse.
 */
#include "export/ExportTable.h"

#include "common/DateTimeText.h"

#include <QLocale>

QString ExportTable::plainText(const ExportCell &cell, CellKind kind)
{
    if (cell.empty)
        return {};
    switch (kind) {
    case CellKind::Text:
        return cell.text;
    case CellKind::Number:
        // Fifteen significant digits drop binary noise: 0.1 + 0.2 reads 0.3.
        return QLocale::c().toString(cell.number, 'g', 15);
    case CellKind::DateTime:
        return cell.when.isValid() ? DateTimeText::toStorage(cell.when) : cell.text;
    }
    return {};
}

ExportCell ExportTable::storedDateCell(const QString &stored)
{
    return dateCell(stored.isEmpty() ? QDateTime() : DateTimeText::fromStorage(stored), stored);
}
