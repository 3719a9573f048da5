#pragma once

#include "app/TableExport.h"
#include "app/TableWindow.h"
#include "stats/PublicDraw.h"
#include "stats/StatsTables.h"

#include <functional>

class BarChart;
class CellTable;
class OperationGuard;
class StatsFilterBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTableView;
class UserPrompts;
class ExportTable;

// 参与统计: ranking, floor look-up, a reproducible draw and charts over the rows the grid showed when it was
// opened (or when 刷新 was clicked). Non-modal. Every table exports as a web page, CSV or a workbook.
class StatsWindow : public TableWindow
{
    Q_OBJECT

public:
    StatsWindow(UserPrompts &prompts, OperationGuard &operations, HtmlLook look,
                std::function<StatsRows()> takeRows, QWidget *parent = nullptr);
    ~StatsWindow() override;

    // Takes the grid's rows again and computes every tab anew (inside the caller's operation).
    void refresh();

    // Where the checkable draw reads a thread's stored replies (every one, whatever the grid shows) and which
    // threads were walked.
    struct ThreadSource
    {
        std::function<QStringList()> walkedThreads;
        std::function<PublicDraw::ThreadReplies(const QString &thread)> storedReplies;
    };
    void setThreadSource(ThreadSource source) { m_threadSource = std::move(source); }
    const ReplySnapshot &snapshot() const { return m_rows.snapshot; }

private:
    void buildRankingTab();
    void buildFloorTab();
    void buildDrawTab();
    void buildChartTab();
    void computeRanking();
    void lookUpFloors();
    void draw();
    // The checkable draw: 公布规则…, 公示…, 核对….
    void announceRule();
    void publishResult();
    void verifyPublished();
    void drawCharts();
    void saveChart();
    QWidget *exportButtons(const CellTable &table, const QString &what);
    // The filter bar's rule with the rows' stored deadline, where it counts.
    StatsFilter filter() const;
    // Runs a computation with a busy cursor; its error is shown in the window.
    void computing(const std::function<void()> &work);

    std::function<StatsRows()> m_takeRows;
    StatsRows m_rows;

    QTabWidget *m_tabs = nullptr;
    QLabel *m_summary = nullptr;
    StatsFilterBar *m_filters = nullptr;
    CellTable *m_ranking = nullptr;
    QLineEdit *m_floorInput = nullptr;
    CellTable *m_floors = nullptr;
    QComboBox *m_drawKind = nullptr;
    QSpinBox *m_drawCount = nullptr;
    QLineEdit *m_seed = nullptr;
    QLabel *m_drawInfo = nullptr;
    CellTable *m_drawn = nullptr;
    QWidget *m_charts = nullptr;
    BarChart *m_dayChart = nullptr;
    BarChart *m_topChart = nullptr;
    QLabel *m_chartNote = nullptr;
    QString m_lastDraw;
    ThreadSource m_threadSource;
};
