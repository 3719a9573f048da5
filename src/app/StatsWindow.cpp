/*
 * Computes participation statistics in four tabs from one copy of the replies, held in m_rows.
 * refresh() fetches that copy through m_takeRows, offers its dates and deadline to the filter bar,
 * then recomputes ranking and charts; a change in the bar recomputes the same two. Floor look-up
 * and draw wait for their buttons and use the rows and filters of that moment. Publishing and
 * checking a draw read a thread's stored replies through m_threadSource instead. An error inside
 * computing() ends in the message line.
 */
#include "app/StatsWindow.h"

#include "app/OperationGuard.h"
#include "app/BarChart.h"
#include "app/FormControls.h"
#include "app/StatsFilterBar.h"
#include "app/TableExport.h"
#include "app/UserPrompts.h"
#include "common/AppError.h"
#include "common/EventPump.h"
#include "gridtools/CellTable.h"
#include "gridtools/DBFunctions.h"
#include "stats/ContestRows.h"
#include "stats/StatsTables.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// Takes the table by value so that its rows can be moved on. A caller that still needs another
// field, such as the summary, must read it before handing the table over.
void showTable(CellTable &cells, StatsTable table)
{
    cells.setColumns(table.titles, table.kinds, table.widths);
    cells.setRows(std::move(table.rows));
}

} // namespace

StatsWindow::StatsWindow(UserPrompts &prompts, OperationGuard &operations, HtmlLook look,
                         std::function<StatsRows()> takeRows, QWidget *parent)
    : TableWindow(prompts, operations, look, "StatsWindow", parent), m_takeRows(std::move(takeRows))
{
    // Closing hides the window and keeps its rows, filters and last draw; the object lives until
    // its parent or owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_summary = named(new QLabel(this), "StatsSummary");
    // By default a QLabel guesses whether its text is rich text; the plain format shows a < in the
    // data as it stands.
    m_summary->setTextFormat(Qt::PlainText);
    top->addWidget(m_summary, 1);
    auto *refreshButton = named(new QPushButton(QStringLiteral("刷新"), this), "RefreshButton");
    connect(refreshButton, &QPushButton::clicked, this, [this] { fromUser([this] { refresh(); }); });
    top->addWidget(refreshButton);
    layout->addLayout(top);

    m_filters = named(new StatsFilterBar(this), "StatsFilters");
    layout->addWidget(m_filters);

    m_tabs = named(new QTabWidget(this), "StatsTabs");
    layout->addWidget(m_tabs, 1);
    layout->addWidget(messageLine());

    // The tabs have to exist before refresh() at the end: computeRanking() and drawCharts() use
    // the labels, tables and charts made here without testing for null.
    buildRankingTab();
    buildFloorTab();
    buildDrawTab();
    buildChartTab();

    // The floor and draw tables are left as they are: they keep the result of their last click
    // until the button is used again.
    connect(m_filters, &StatsFilterBar::changed, this, [this] {
        fromUser([this] {
            computeRanking();
            drawCharts();
        });
    });
    // Runs before a caller can have called setThreadSource(), so nothing reached from refresh()
    // may count on the thread source.
    refresh();
}

StatsWindow::~StatsWindow() = default;

StatsFilter StatsWindow::filter() const
{
    // Put together anew at each call from the bar's present state and the deadline stored with the
    // rows.
    return withStoredDeadline(m_filters->filter(), m_rows, m_filters->deadlineCounts());
}

void StatsWindow::computing(const std::function<void()> &work)
{
    // Every computation shows the busy cursor from its start: taking the rows of a large table takes long
    // before the window knows how many there are.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Restores the cursor on the way out of an exception too. Override cursors form a stack, so
    // each set needs its own restore.
    const auto done = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        work();
    } catch (const OperationCancelled &) {
        // Caught ahead of the other handlers so that neither can turn it into a message. Passing
        // it on also stops the caller: a cancelled fetch ends refresh() before it touches the
        // title or the filters.
        throw;
    } catch (const AppError &error) {
        // After an error computing() returns normally, so the code behind the call still runs and
        // must cope with work that was left half done.
        setMessage(error.message());
    } catch (const std::exception &error) {
        setMessage(QString::fromUtf8(error.what()));
    }
}

void StatsWindow::refresh()
{
    // If the fetch throws, the assignment does not happen: m_rows keeps the former rows, or stays
    // empty the first time, and the steps below show those again.
    computing([this] { m_rows = m_takeRows(); });
    setWindowTitle(QStringLiteral("参与统计 - ") + m_rows.description);
    // The date window starts as wide as the replies.
    if (const auto span = dateSpan(m_rows.snapshot))
        m_filters->offerDates(span->first, span->second);
    // The offers come before the computations, which read the bar through filter(). The bar stays
    // silent during them, so ranking and charts are computed once, by the two calls below.
    m_filters->offerDeadline(m_rows.deadline);
    computeRanking();
    drawCharts();
}

// ---------------------------------------------------------------- 排行

void StatsWindow::buildRankingTab()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    m_ranking = new CellTable(this);
    // An empty snapshot serves to set up the titles, kinds and widths before there are rows.
    showTable(*m_ranking, rankingTable(ReplySnapshot(), {}));
    layout->addWidget(cellTableView(page, "RankTable", m_ranking), 1);
    layout->addWidget(exportButtons(*m_ranking, QStringLiteral("回复排行")));
    m_tabs->addTab(page, QStringLiteral("排行"));
}

void StatsWindow::computeRanking()
{
    computing([this] {
        StatsTable table = rankingTable(m_rows.snapshot, filter(), letWaitingEventsThrough);
        // Read before the table is moved away in the next step.
        m_summary->setText(table.summary);
        showTable(*m_ranking, std::move(table));
    });
}

// ---------------------------------------------------------------- 楼层

void StatsWindow::buildFloorTab()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("楼层："), page));
    m_floorInput = named(new QLineEdit(page), "FloorInput");
    m_floorInput->setPlaceholderText(acceptedFloorEntries());
    row->addWidget(m_floorInput, 1);
    auto *find = named(new QPushButton(QStringLiteral("查找"), page), "FloorButton");
    row->addWidget(find);
    layout->addLayout(row);
    m_floors = new CellTable(this);
    // Columns without rows, so the tab has its headings before the first look-up.
    showTable(*m_floors, floorTableColumns());
    layout->addWidget(cellTableView(page, "FloorTable", m_floors), 1);
    layout->addWidget(exportButtons(*m_floors, QStringLiteral("楼层查询")));
    connect(find, &QPushButton::clicked, this, [this] { fromUser([this] { lookUpFloors(); }); });
    connect(m_floorInput, &QLineEdit::returnPressed, this, [this] { fromUser([this] { lookUpFloors(); }); });
    m_tabs->addTab(page, QStringLiteral("楼层"));
}

void StatsWindow::lookUpFloors()
{
    computing([this] {
        // The new table is complete before the old one is replaced: if floorTable() throws, the
        // former result stays and the message line tells why.
        showTable(*m_floors, floorTable(m_rows.snapshot, m_floorInput->text(), filter(), letWaitingEventsThrough));
        // Reached on success alone, so it wipes the complaint about an earlier entry and not one
        // from this look-up.
        setMessage(QString());
    });
}

// ---------------------------------------------------------------- 抽奖

void StatsWindow::buildDrawTab()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("抽"), page));
    m_drawKind = named(new QComboBox(page), "DrawKind");
    // The order matters: draw() and announceRule() take index 0 as users and anything else as
    // floors.
    m_drawKind->addItems({QStringLiteral("用户名"), QStringLiteral("楼层")});
    row->addWidget(m_drawKind);
    m_drawCount = named(new QSpinBox(page), "DrawCount");
    // The minimum of 1 keeps draw()'s conversion to size_t from ever seeing a negative count.
    m_drawCount->setRange(1, 100000);
    m_drawCount->setValue(3);
    row->addWidget(m_drawCount);
    row->addWidget(new QLabel(QStringLiteral("个，种子"), page));
    m_seed = named(new QLineEdit(page), "SeedInput");
    // A fresh 64-bit number written in decimal; draw() reads the seed back from this field, so the
    // user can type in the seed of an earlier draw.
    m_seed->setText(QString::number(QRandomGenerator::global()->generate64()));
    m_seed->setToolTip(drawSeedHint());
    row->addWidget(m_seed, 1);
    auto *newSeed = named(new QPushButton(QStringLiteral("换个种子"), page), "NewSeedButton");
    row->addWidget(newSeed);
    auto *drawButton = named(new QPushButton(QStringLiteral("抽奖"), page), "DrawButton");
    row->addWidget(drawButton);
    layout->addLayout(row);
    auto *hint = named(new QLabel(drawSeedHint(), page), "SeedHint");
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_drawInfo = named(new QLabel(page), "DrawInfo");
    m_drawInfo->setTextFormat(Qt::PlainText);
    layout->addWidget(m_drawInfo);
    m_drawn = new CellTable(this);
    // This table gets its columns with the first draw or published result, unlike the ranking and
    // floor tables.
    layout->addWidget(cellTableView(page, "DrawTable", m_drawn), 1);
    layout->addWidget(exportButtons(*m_drawn, QStringLiteral("抽奖结果")));
    // A draw anyone can check: the rule before the deadline, the result with its list, a check of both.
    auto *checkable = new QHBoxLayout;
    checkable->addWidget(new QLabel(QStringLiteral("可核对的抽奖："), page));
    auto *announce = named(new QPushButton(QStringLiteral("公布规则…"), page), "AnnounceRuleButton");
    auto *publish = named(new QPushButton(QStringLiteral("公示…"), page), "PublishResultButton");
    auto *verify = named(new QPushButton(QStringLiteral("核对…"), page), "VerifyButton");
    checkable->addWidget(announce);
    checkable->addWidget(publish);
    checkable->addWidget(verify);
    checkable->addStretch(1);
    layout->addLayout(checkable);
    connect(announce, &QPushButton::clicked, this, [this] { fromUser([this] { announceRule(); }); });
    connect(publish, &QPushButton::clicked, this, [this] { fromUser([this] { publishResult(); }); });
    connect(verify, &QPushButton::clicked, this, [this] { fromUser([this] { verifyPublished(); }); });
    // Changes the field and nothing else: the drawn table and its summary still belong to the
    // former seed until the next draw.
    connect(newSeed, &QPushButton::clicked, this,
            [this] { m_seed->setText(QString::number(QRandomGenerator::global()->generate64())); });
    connect(drawButton, &QPushButton::clicked, this, [this] { fromUser([this] { draw(); }); });
    m_tabs->addTab(page, QStringLiteral("抽奖"));
}

void StatsWindow::draw()
{
    computing([this] {
        // Parsed inside computing(), so that a seed that cannot be read is reported in the message
        // line and the former draw stays in place.
        const quint64 seed = parseSeed(m_seed->text());
        const DrawKind kind = m_drawKind->currentIndex() == 0 ? DrawKind::Users : DrawKind::Floors;
        StatsTable table = drawTable(m_rows.snapshot, filter(), kind, size_t(m_drawCount->value()), seed);
        // Kept for the export's caption, because the filters and the seed field may have changed
        // by the time the table is exported. It has to be read before the table is moved.
        m_lastDraw = table.summary;
        m_drawInfo->setText(m_lastDraw);
        showTable(*m_drawn, std::move(table));
        setMessage(QString());
    });
}

namespace {

QString writtenList(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QDir::toNativeSeparators(path);
    return names.join(u'\n');
}

} // namespace

void StatsWindow::announceRule()
{
    // Calling an empty std::function would throw, so without a thread source the list is simply
    // empty.
    const QStringList threads = m_threadSource.walkedThreads ? m_threadSource.walkedThreads() : QStringList();
    // The proposal is filled from the window's present state: its rows, filters, draw kind and
    // count. The user can change it in the dialog, and what is written, digested and shown below
    // is the rule that comes back.
    const PublicDraw::Rule proposal = PublicDraw::proposedRule(
        m_rows, filter(), threads, m_drawKind->currentIndex() == 0 ? PublicDraw::Pool::UsersOnce : PublicDraw::Pool::Floors,
        m_drawCount->value(), QDateTime::currentDateTime());
    const std::optional<PublicDraw::Rule> rule = prompts().askDrawRule(this, proposal, threads);
    if (!rule)
        return;
    const std::optional<QString> folder = prompts().folderToWrite(this, QStringLiteral("把规则写到哪个文件夹"));
    if (!folder)
        return;
    // Nothing has been written up to here, so leaving either dialog has no effect. This runs
    // outside computing(): an error leaves the method and the success message is not set.
    const QStringList written = PublicDraw::writeRuleFiles(*rule, *folder);
    setMessage(QStringLiteral("规则已写入 %1").arg(QDir::toNativeSeparators(*folder)));
    // The form of arg() with several arguments fills all markers in one pass, so a %1 inside a
    // path is not taken for a marker.
    prompts().showInformation(this, QStringLiteral("公布规则"),
                              QStringLiteral("规则摘要（SHA-256）：%1\n截止 %2 前把 规则-BBCode.txt 的内容贴到帖子里。\n%3")
                                  .arg(PublicDraw::ruleDigest(*rule), rule->until, writtenList(written)));
}

void StatsWindow::publishResult()
{
    const std::optional<QString> ruleFile = prompts().openFileName(this, QStringLiteral("公布过的规则"),
                                                                   QStringLiteral("规则 (*.txt)|*.txt"));
    if (!ruleFile)
        return;
    // The rule is read before the next question because that question names the public value the
    // rule refers to.
    const PublicDraw::Rule rule = PublicDraw::parseRule(QString::fromUtf8(PublicDraw::readPublishedFile(*ruleFile, QStringLiteral("规则"))));
    const std::optional<QString> value = prompts().askText(this, QStringLiteral("公示"),
                                                           QStringLiteral("开出的公开号码（%1）：").arg(rule.publicValue));
    // A blank answer counts as a cancelled dialog.
    if (!value || value->trimmed().isEmpty())
        return;
    const std::optional<QString> folder = prompts().folderToWrite(this, QStringLiteral("把公示和名单写到哪个文件夹"));
    if (!folder)
        return;
    // Capturing by reference works because computing() runs the function before it returns, while
    // the locals still exist.
    computing([&] {
        // Thrown inside computing(), so a window without a thread source shows this in its message
        // line.
        if (!m_threadSource.storedReplies)
            throw AppError(QStringLiteral("没有回复数据库"));
        // The thread comes from the rule file and its replies from the store, so neither the rows
        // in the grid nor the filter bar influences the published result.
        const PublicDraw::ThreadReplies replies = m_threadSource.storedReplies(rule.thread);
        const PublicDraw::Result result = PublicDraw::publish(replies.snapshot, rule, replies.edits, *value);
        const QStringList written = PublicDraw::writeAnnouncementFiles(result, *folder);
        // The winners in the draw's table, as the 公示 names them.
        StatsTable table = PublicDraw::winnersTable(result);
        // Replaces the summary of an ordinary draw, since both kinds share the table: an export of
        // it is then captioned with this result.
        m_lastDraw = table.summary;
        m_drawInfo->setText(m_lastDraw);
        showTable(*m_drawn, std::move(table));
        setMessage(QStringLiteral("公示已写入 %1").arg(QDir::toNativeSeparators(*folder)));
        prompts().showInformation(this, QStringLiteral("公示"),
                                  QStringLiteral("把 公示-BBCode.txt 的内容贴到帖子里，附上 名单.csv。\n%1").arg(writtenList(written)));
    });
}

void StatsWindow::verifyPublished()
{
    const std::optional<QString> announcement = prompts().openFileName(this, QStringLiteral("公示"),
                                                                       QStringLiteral("公示 (*.txt)|*.txt"));
    if (!announcement)
        return;
    const std::optional<QString> list = prompts().openFileName(this, QStringLiteral("名单"), QStringLiteral("名单 (*.csv)|*.csv"));
    if (!list)
        return;
    computing([&] {
        const QString text = QString::fromUtf8(PublicDraw::readPublishedFile(*announcement, QStringLiteral("公示")));
        // The rule is taken from the announcement itself, so the user need not pick the rule file
        // as well.
        const PublicDraw::Rule rule = PublicDraw::ruleOfAnnouncement(text);
        // With the thread's stored replies (a fresh walk), also what the forum no longer shows or shows changed.
        std::optional<PublicDraw::CandidateList> now;
        std::optional<PublicDraw::ThreadReplies> stored;
        const QStringList walked = m_threadSource.walkedThreads ? m_threadSource.walkedThreads() : QStringList();
        // The store is asked just for a thread that was walked. Otherwise both optionals stay
        // empty, and the announcement is checked against the list file alone.
        if (walked.contains(rule.thread) && m_threadSource.storedReplies) {
            stored = m_threadSource.storedReplies(rule.thread);
            now = PublicDraw::candidates(stored->snapshot, rule, stored->edits);
        }
        // The pointer refers into the local optional, which outlives the call; null tells verify()
        // that there are no stored replies to compare with.
        const QStringList differences = PublicDraw::verify(text, PublicDraw::readPublishedFile(*list, QStringLiteral("名单")), now ? &*now : nullptr);
        const QString report = PublicDraw::verificationReport(differences, stored ? &stored->pageReads : nullptr);
        setMessage(QString());
        // No differences means that everything compared agrees; one or more turn the same report
        // into a warning.
        if (differences.isEmpty())
            prompts().showInformation(this, QStringLiteral("核对"), report);
        else
            prompts().showWarning(this, QStringLiteral("核对"), report);
    });
}

// ---------------------------------------------------------------- 图表

void StatsWindow::buildChartTab()
{
    auto *page = new QWidget(m_tabs);
    auto *layout = new QVBoxLayout(page);
    // One container for both charts and the note, so that saveChart() can grab them as a single
    // picture without the button below.
    m_charts = named(new QWidget(page), "Charts");
    auto *charts = new QGridLayout(m_charts);
    charts->setContentsMargins(0, 0, 0, 0);
    auto *dayView = named(new BarChart(m_charts), "DayChart");
    auto *topView = named(new BarChart(m_charts), "TopChart");
    // Side by side, so the ten names have the window's height to stand in.
    charts->addWidget(dayView, 0, 0);
    charts->addWidget(topView, 0, 1);
    charts->setColumnStretch(0, 1);
    charts->setColumnStretch(1, 1);
    m_dayChart = dayView;
    m_topChart = topView;
    m_chartNote = named(new QLabel(m_charts), "TopChartNote");
    m_chartNote->setTextFormat(Qt::PlainText);
    // Second row, second column: the note stands under the chart of names it belongs to.
    charts->addWidget(m_chartNote, 1, 1);
    layout->addWidget(m_charts, 1);
    auto *save = named(new QPushButton(QStringLiteral("保存图片…"), page), "SaveChartButton");
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(save);
    layout->addLayout(row);
    connect(save, &QPushButton::clicked, this, [this] { fromUser([this] { saveChart(); }); });
    m_tabs->addTab(page, QStringLiteral("图表"));
}

void StatsWindow::drawCharts()
{
    computing([this] {
        // Read once, so that both charts are drawn for the same choice.
        const StatsFilter chosen = filter();
        m_dayChart->setBars(dayChart(m_rows.snapshot, chosen, letWaitingEventsThrough), Qt::Vertical);
        const ChartBars top = topUsersChart(m_rows.snapshot, chosen, letWaitingEventsThrough);
        m_topChart->setBars(top, Qt::Horizontal);
        m_chartNote->setText(top.note);
        // A hidden label takes no room in the layout, so the charts get the full height when there
        // is no note.
        m_chartNote->setVisible(!top.note.isEmpty());
    });
}

void StatsWindow::saveChart()
{
    const std::optional<QString> fileName =
        prompts().fileToWrite(this, QStringLiteral("PNG 图片(*.png)|*.png"), QStringLiteral("图表.png"));
    if (!fileName)
        return;
    // Taken after the dialog has closed. grab() renders the widget itself at its present size, so
    // other windows in front of it do not get into the picture.
    const QPixmap picture = m_charts->grab();
    QSaveFile file(*fileName);
    // The steps stop at the first failure. Without commit() the QSaveFile drops its temporary
    // file, and an existing picture under that name stays as it was.
    const bool saved = file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") && file.commit();
    setMessage((saved ? exportWritten(*fileName) : exportFailed(*fileName, file.errorString())).longLine);
}

// ---------------------------------------------------------------- exports

QWidget *StatsWindow::exportButtons(const CellTable &table, const QString &what)
{
    // The caption says what the table is, over which rows, with which filters and, for a draw, which seed.
    return exportRow(table, what, [this, &table, what] {
        // Evaluated when the caption is asked for, not here: the ranking and floor tabs are built
        // while m_drawn is still null. The table is recognised by its address, and before the
        // first draw it falls back to the filter's description.
        const bool drawn = &table == m_drawn && !m_lastDraw.isEmpty();
        return exportCaption(what, m_rows.description, drawn ? m_lastDraw : filter().description());
    });
}
