/*
 * Shows stored replies whose text changed on the forum, in a table rebuilt whole from a callback
 * at every refresh. The constructor lays out the widgets and then fills them through refresh(),
 * which the button later runs again by way of fromUser. The description that comes with the edits
 * is kept, because the export title needs it after refresh() has returned.
 */
#include "app/EditsWindow.h"

#include "gridtools/CellTable.h"
#include "common/DateTimeText.h"
#include "store/ReplySchema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

EditsWindow::EditsWindow(UserPrompts &prompts, OperationGuard &operations, HtmlLook look,
                         std::function<Listing()> takeEdits, QWidget *parent)
    : TableWindow(prompts, operations, look, "EditsWindow", parent), m_takeEdits(std::move(takeEdits))
{
    resize(760, 420);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("EditsSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    top->addWidget(m_summary, 1);
    auto *refreshButton = new QPushButton(QStringLiteral("刷新"), this);
    refreshButton->setObjectName(QStringLiteral("RefreshButton"));
    top->addWidget(refreshButton);
    layout->addLayout(top);

    m_table = new CellTable(this);
    // Titles, kinds and widths run in parallel, and the cells refresh() pushes follow the same
    // order; a new column needs a place in all four.
    m_table->setColumns({QStringLiteral("帖子"), QStringLiteral("楼层"), QStringLiteral("用户名"),
                         QStringLiteral("表中的原文"), QStringLiteral("论坛上的新内容"), QStringLiteral("发现时间")},
                        {CellKind::Text, CellKind::Text, CellKind::Text, CellKind::Text, CellKind::Text,
                         CellKind::DateTime},
                        {120, 70, 90, 180, 180, 140});
    QTableView *view = cellTableView(this, "EditsTable", m_table);
    layout->addWidget(view, 1);
    layout->addWidget(messageLine());
    const QString what = QStringLiteral("回复变动");
    // The title is a function, not a string: m_description is still empty here and changes with a
    // refresh.
    layout->addWidget(exportRow(*m_table, what, [this, what] { return what + QStringLiteral("：") + m_description; }));
    connect(refreshButton, &QPushButton::clicked, this, [this] { fromUser([this] { refresh(); }); });
    // Last, because refresh() writes to the summary and the table made above.
    refresh();
}

void EditsWindow::refresh()
{
    // Read before anything is changed, so if the callback throws, the window keeps its former
    // title and rows.
    const Listing listing = m_takeEdits();
    m_description = listing.description;
    setWindowTitle(QStringLiteral("回复变动 - ") + listing.description);
    std::vector<std::vector<ExportCell>> rows;
    for (const ReplyEdit &edit : listing.edits) {
        // A floorNo of 12 with a position of 14 shows the label of 12 followed by the label of 14
        // in brackets; a negative position adds nothing.
        QString floor = ReplySchema::floorLabel(edit.floorNo);
        // Where the forum's floor differs from the label, both are shown.
        if (edit.position >= 0 && edit.position != edit.floorNo)
            floor += QStringLiteral("(论坛 %1)").arg(ReplySchema::floorLabel(edit.position));
        rows.push_back({ExportTable::textCell(edit.thread), ExportTable::textCell(floor), ExportTable::textCell(edit.user),
                        ExportTable::textCell(edit.storedText), ExportTable::textCell(edit.newText),
                        ExportTable::dateCell(DateTimeText::fromStorage(edit.seen))});
    }
    // The count is taken before the rows are moved into the table on the next line.
    m_summary->setText(QStringLiteral("%1：%2 处修改，表中保留原文").arg(listing.description).arg(rows.size()));
    m_table->setRows(std::move(rows));
}
