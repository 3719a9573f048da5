#pragma once

#include "app/TableExport.h"
#include "gridtools/DBFunctions.h"
#include "stats/StatsTables.h"

#include <QWidget>
#include <functional>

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
class StatsWindow : public QWidget
{
    Q_OBJECT

public:
    StatsWindow(UserPrompts &prompts, OperationGuard &operations, HtmlLook look,
                std::function<StatsRows()> takeRows, QWidget *parent = nullptr);
    ~StatsWindow() override;

    // Takes the grid's rows again and computes every tab anew (inside the caller's operation).
    void refresh();
    const ReplySnapshot &snapshot() const { return m_rows.snapshot; }

private:
    void buildRankingTab();
    void buildFloorTab();
    void buildDrawTab();
    void buildChartTab();
    void computeRanking();
    void lookUpFloors();
    void draw();
    void drawCharts();
    void saveChart();
    void exportTable(const CellTable &table, const QString &what, TableFormat format);
    QWidget *exportButtons(const CellTable &table, const QString &what);
    void setMessage(const QString &text);
    // Runs a computation with a busy cursor; its error is shown in the window.
    void computing(const std::function<void()> &work);
    // What a click or a change in the window starts: an operation of the program's, refused while another
    // runs; every error it throws is shown.
    void fromUser(const std::function<void()> &work);

    UserPrompts &m_prompts;
    OperationGuard &m_operations;
    HtmlLook m_look;
    std::function<StatsRows()> m_takeRows;
    StatsRows m_rows;

    QTabWidget *m_tabs = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_message = nullptr;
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
    QWidget *m_dayChart = nullptr;
    QWidget *m_topChart = nullptr;
    QLabel *m_chartNote = nullptr;
    QString m_lastDraw;
};
