/*
 * Lists the known forum engines in one table and shows in a second what a single page yields when
 * read with one of them. The list is filled once, in the constructor; tryPage() takes the engine's
 * id back out of the selected row, so the table itself carries the choice. The address and the
 * page come through functions handed in by the caller, and the address is asked for anew at each
 * try.
 */
#include "app/ProfilesWindow.h"

#include "forum/ForumEngine.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Starts with no rows, so callers set the row count before setRow(). Selection is by whole rows
// and one at a time, which lets tryPage() take the row from whichever selected cell comes first.
QTableWidget *makeTable(QWidget *parent, const char *name, const QStringList &columns)
{
    auto *table = new QTableWidget(0, int(columns.size()), parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setHorizontalHeaderLabels(columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The row must already exist, since setItem() needs a valid position. The table owns the new items
// and deletes those they replace.
void setRow(QTableWidget *table, int row, const QStringList &cells)
{
    for (int column = 0; column < cells.size(); ++column)
        table->setItem(row, column, new QTableWidgetItem(cells[column]));
}

// Where a profile's file is: the user's own where it came from; a built-in one's copy in profiles/ beside the program.
QString fileOf(const ForumEngine &engine, bool builtIn)
{
    // For a user's profile engine.file is used as a path by itself; for a built-in one it is
    // joined to the profiles folder.
    if (!builtIn)
        return QDir::toNativeSeparators(engine.file);
    return QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("profiles/") + engine.file));
}

} // namespace

ProfilesWindow::ProfilesWindow(UserPrompts &prompts, OperationGuard &operations, HtmlLook look,
                               std::function<QString()> address, PageFetch fetch, QWidget *parent)
    : TableWindow(prompts, operations, look, "ProfilesWindow", parent), m_address(std::move(address)),
      m_fetch(std::move(fetch))
{
    setWindowTitle(QStringLiteral("论坛配置"));
    const QString folder = userProfileFolder();
    auto *about = new QLabel(QStringLiteral("内置的论坛配置在程序旁的 profiles 文件夹里，复制一份改了放进你的配置文件夹：%1"
                                            "（程序启动时读入；同一个主机，你的配置先用）。")
                                 .arg(QDir::toNativeSeparators(folder)),
                             this);
    about->setWordWrap(true);
    about->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_profiles = makeTable(this, "ProfileList", {QStringLiteral("名称"), QStringLiteral("配置"), QStringLiteral("来源"),
                                                 QStringLiteral("主机"), QStringLiteral("文件")});
    const std::vector<const ForumEngine *> engines = knownEngines();
    m_profiles->setRowCount(int(engines.size()));
    for (int row = 0; row < int(engines.size()); ++row) {
        const ForumEngine &engine = *engines[size_t(row)];
        // Compared by address, not by id: a user's profile that has the same id as a built-in one
        // is a different object and is still shown as the user's own.
        const bool builtIn = builtInEngine(engine.id) == &engine;
        // The id has to stay in the second column, because tryPage() reads it from column 1. An
        // engine without hosts is shown as fitting any host.
        setRow(m_profiles, row, {engine.name, engine.id, builtIn ? QStringLiteral("内置") : QStringLiteral("我的"),
                                 engine.hosts.isEmpty() ? QStringLiteral("任何") : engine.hosts.join(QStringLiteral("、")),
                                 fileOf(engine, builtIn)});
    }
    m_profiles->resizeColumnsToContents();

    auto *tryButton = new QPushButton(QStringLiteral("试读一页"), this);
    tryButton->setObjectName(QStringLiteral("TryPageButton"));
    tryButton->setToolTip(QStringLiteral("用选中的配置（没选就用认得这个地址的）读窗口里帖子地址的那一页，什么也不存"));
    connect(tryButton, &QPushButton::clicked, this, [this] { fromUser([this] { tryPage(); }); });
    auto *folderButton = new QPushButton(QStringLiteral("打开配置文件夹"), this);
    folderButton->setObjectName(QStringLiteral("OpenProfileFolderButton"));
    // The folder is captured by value, as the local variable is gone by the time the button is
    // clicked.
    connect(folderButton, &QPushButton::clicked, this, [folder] {
        // Makes the folder if it is missing, so there is something to open; an existing one is
        // left as it is.
        QDir().mkpath(folder);
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(tryButton);
    buttons->addWidget(folderButton);
    buttons->addStretch();

    // The extra last column takes the faults that tryPage() appends to each row.
    m_found = makeTable(this, "ProbeTable", PageProbe::columns() << QStringLiteral("没找到"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addWidget(m_profiles, 2);
    layout->addLayout(buttons);
    layout->addWidget(messageLine());
    layout->addWidget(m_found, 3);
    resize(760, 520);
}

void ProfilesWindow::tryPage()
{
    const QList<QTableWidgetItem *> chosen = m_profiles->selectedItems();
    // With nothing selected the id stays empty, which, as the button's tooltip says, means the
    // profile that recognises the address.
    const QString engineId = chosen.isEmpty() ? QString() : m_profiles->item(chosen.front()->row(), 1)->text();
    // Emptied before the page is read, so a read that fails does not leave the previous page's
    // rows on show.
    m_found->setRowCount(0);
    setMessage(QStringLiteral("正在试读……"));
    const PageProbe probe = probeThreadPage(m_address(), engineId, m_fetch);
    const std::vector<QStringList> rows = probe.rows();
    m_found->setRowCount(int(rows.size()));
    // Rows and faults are matched by index, so found.faults needs an entry for every row. Two
    // faults end up in one cell, joined by "；".
    for (int row = 0; row < int(rows.size()); ++row)
        setRow(m_found, row, QStringList(rows[size_t(row)]) << probe.found.faults[size_t(row)].join(QStringLiteral("；")));
    m_found->resizeColumnsToContents();
    // The ending depends on complete(): either every reply had its author and time, or the user is
    // told that a walk would stop at this page.
    setMessage(probe.summary()
               + (probe.complete() ? QStringLiteral("，都读到了作者和时间") : QStringLiteral("；有回复缺作者或时间，统计会停在这一页")));
}
