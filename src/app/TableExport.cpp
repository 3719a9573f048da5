/*
 * Asks for a file name, writes a table or the grid to it and puts the outcome into words for the
 * user. Both exports go the same way: an empty result when the dialog is cancelled, then a busy
 * cursor until the method ends, with an AppError turned into a failure text instead of being
 * passed on. The file is written by writeTableFile() in one case and through a local QSaveFile in
 * the other.
 */
#include "app/TableExport.h"

#include "app/UserPrompts.h"
#include "common/AppError.h"
#include "common/EventPump.h"
#include "export/HtmlTable.h"
#include "export/TableFile.h"
#include "export/WriteFailure.h"
#include "gridtools/DBFunctions.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>

QWidget *exportButtonRow(QWidget *parent, const std::function<void(TableFormat)> &exportAs)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    const std::pair<QString, TableFormat> buttons[] = {{QStringLiteral("输出网页…"), TableFormat::Html},
                                                       {QStringLiteral("导出 CSV…"), TableFormat::Csv},
                                                       {QStringLiteral("导出 Excel…"), TableFormat::Xlsx}};
    for (const auto &[text, format] : buttons) {
        auto *button = new QPushButton(text, row);
        // The name ends in the number of the enum value, so renumbering TableFormat renames the
        // buttons.
        button->setObjectName(QStringLiteral("Export%1").arg(int(format)));
        layout->addWidget(button);
        // Each button holds its own copy of exportAs, so the caller's function object need not
        // outlive this call.
        QObject::connect(button, &QPushButton::clicked, row, [exportAs, format = format] { exportAs(format); });
    }
    return row;
}

namespace {

// The dialog's place is painted again before the work starts, and a busy cursor shows until the guard ends.
auto busyWork()
{
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

} // namespace

ExportOutcome exportWritten(const QString &fileName)
{
    return {QStringLiteral("导出成功: ") + QFileInfo(fileName).fileName(),
            QStringLiteral("导出成功: ") + QDir::toNativeSeparators(fileName)};
}

ExportOutcome exportFailed(const QString &fileName, const QString &systemText)
{
    const QString failure = QStringLiteral("导出失败: ") + writeFailureText(fileName, systemText);
    // Both lines are filled, so chosen() is true for a failure too; empty lines are left to a
    // cancelled dialog.
    return {failure, failure};
}

ExportOutcome exportCellTable(UserPrompts &prompts, QWidget *parent, const ExportTable &table, const QString &what,
                        const QString &caption, TableFormat format, const HtmlLook &look)
{
    const ExportFormatInfo info = exportFormat(format);
    const std::optional<QString> fileName = prompts.fileToWrite(parent, info.filter, what + info.suffix);
    if (!fileName)
        return {};
    // The guard needs a name: as a discarded temporary it would restore the cursor at once.
    const auto busy = busyWork();
    try {
        writeTableFile(table, *fileName, format, {caption, pageLookOf(look), what}, letWaitingEventsThrough);
        return exportWritten(*fileName);
    } catch (const AppError &error) {
        return exportFailed(*fileName, error.message());
    }
}

QString exportGridAsWebPage(UserPrompts &prompts, QWidget *parent, DBGrid &grid, const QString &caption)
{
    const std::optional<QString> fileName =
        prompts.fileToWrite(parent, QStringLiteral("HTML File(*.html)|*.html"), QStringLiteral("list.htm"));
    if (!fileName)
        return {};
    const auto busy = busyWork();
    bool written = false;
    try {
        QSaveFile file(*fileName);
        // commit() comes last and runs only if opening and writing succeeded; its own failure
        // counts as well.
        written = file.open(QIODevice::WriteOnly) && GridToHtml(grid, file, caption, letWaitingEventsThrough)
            && file.commit();
    } catch (const AppError &) {
        written = false;
    }
    return written ? QStringLiteral("输出网页格式成功!!") : QStringLiteral("输出网页格式失败!!");
}
