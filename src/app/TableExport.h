#pragma once

#include "export/ExportFormats.h"

#include <QString>
#include <functional>

struct HtmlLook;
class DBGrid;
class ExportTable;
class QWidget;
class UserPrompts;

// A row of the three export buttons (输出网页…, 导出 CSV…, 导出 Excel…); a click calls exportAs.
QWidget *exportButtonRow(QWidget *parent, const std::function<void(TableFormat)> &exportAs);

// How an export went: a short line for the narrow log ("导出成功: 回复.xlsx") and one with the whole path for
// where there is room; both empty when no file was chosen. A failure names the file and why.
struct ExportOutcome
{
    QString shortLine;
    QString longLine;
    bool chosen() const { return !shortLine.isEmpty(); }
};

// The outcome of writing a file: done, or failed with the system's text (said as writeFailureText says it).
ExportOutcome exportWritten(const QString &fileName);
ExportOutcome exportFailed(const QString &fileName, const QString &systemText);

// Asks for a file named after what the table is, then writes it with a busy cursor: the web page in the
// grid's look with the caption, CSV or a workbook.
ExportOutcome exportCellTable(UserPrompts &prompts, QWidget *parent, const ExportTable &table, const QString &what,
                        const QString &caption, TableFormat format, const HtmlLook &look);

// 输出网页: asks for a file (list.htm offered) and writes the grid as a web page under the caption, through a
// temporary file so that a failure leaves an earlier file as it was. Returns "输出网页格式成功!!" or
// "输出网页格式失败!!"; empty when no file was chosen.
QString exportGridAsWebPage(UserPrompts &prompts, QWidget *parent, DBGrid &grid, const QString &caption);
