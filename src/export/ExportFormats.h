#pragma once

#include <QString>

// The forms a table is exported in, with the save dialog's filter ("description|pattern") and the suffix of
// the name offered; one table for every window.
enum class TableFormat { Html, Csv, Xlsx };

struct ExportFormatInfo
{
    QString filter;
    QString suffix;
};

inline ExportFormatInfo exportFormat(TableFormat format)
{
    switch (format) {
    case TableFormat::Html:
        return {QStringLiteral("HTML File(*.html)|*.html"), QStringLiteral(".htm")};
    case TableFormat::Csv:
        return {QStringLiteral("CSV 文件(*.csv)|*.csv"), QStringLiteral(".csv")};
    case TableFormat::Xlsx:
        break;
    }
    return {QStringLiteral("Excel 工作簿(*.xlsx)|*.xlsx"), QStringLiteral(".xlsx")};
}
