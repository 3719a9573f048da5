#pragma once

#include "store/DataSet.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <optional>
#include <set>
#include <vector>

class GridModel;

// A colour as the program stores it: 0 or more is red | green << 8 | blue << 16;
// a negative value names a system colour by its lowest byte.
using ColorValue = qint32;

namespace SystemColor {
constexpr ColorValue Window = ColorValue(0xFF000005u);
constexpr ColorValue WindowText = ColorValue(0xFF000008u);
constexpr ColorValue ButtonFace = ColorValue(0xFF00000Fu);
} // namespace SystemColor

// Alignment values: left-justified 0, right-justified 1, centred 2.
enum Alignment : int { AlignLeftJustify = 0, AlignRightJustify = 1, AlignCenter = 2 };

struct GridFont
{
    QFont font;
    ColorValue color = SystemColor::WindowText;
};

// One grid column; colour, font and alignment left unset are taken from the grid and the field.
struct GridColumn
{
    QString fieldName;
    QString titleCaption;
    int width = 64;
    bool visible = true;
    std::optional<ColorValue> color;
    std::optional<GridFont> font;
    std::optional<int> alignment;
    std::optional<ColorValue> titleColor;
    std::optional<GridFont> titleFont;
};

// Links a data set to the grids that show it.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(QObject *parent = nullptr) : QObject(parent) {}
    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }

private:
    QPointer<DataSet> m_dataSet;
};

// A read-only grid over a data set: its own columns find their fields by name and the selected row
// follows the data set's current row.
class DBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DBGrid(QWidget *parent = nullptr);
    ~DBGrid() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    DataSet *dataSet() const;

    void setColumns(const std::vector<GridColumn> &columns);
    int columnCount() const { return int(m_columns.size()); }
    const GridColumn &column(int index) const { return m_columns.at(size_t(index)); }
    void setTitleCaption(int index, const QString &caption);
    void setColumnVisible(int index, bool visible);
    // The column's width as it stands on screen.
    int currentColumnWidth(int index) const;

    ColorValue color() const { return m_color; }
    void setColor(ColorValue color) { m_color = color; }
    ColorValue fixedColor() const { return m_fixedColor; }
    void setFixedColor(ColorValue color) { m_fixedColor = color; }
    const GridFont &gridFont() const { return m_font; }
    void setGridFont(const GridFont &font);
    const GridFont &titleFont() const { return m_titleFont; }
    void setTitleFont(const GridFont &font);

    // What a column shows and writes, its own settings first.
    ColorValue columnColor(int index) const;
    GridFont columnFont(int index) const;
    int columnAlignment(int index) const;
    ColorValue columnTitleColor(int index) const;
    GridFont columnTitleFont(int index) const;
    // Puts the selection back on the data set's current row.
    void showCurrentRow();
    // -1 when the data set is closed or has no field of that name.
    int fieldOfColumn(int index) const;

    // Rows that stand out (the replies an update added) until the user has seen them: chosen, or scrolled past.
    // Showing other rows (a search, a sort, another thread) drops the marks.
    void markRows(int first, int count);
    bool rowMarked(int row) const { return m_marked.count(row) > 0; }
    // Rows whose date field (text "YYYY-MM-DD HH:MM:SS") is after the deadline stand out too; empty: none.
    void setLateAfter(const QString &dateField, const QString &deadline);
    bool rowLate(int row) const;
    int markedRows() const { return int(m_marked.size()); }

signals:
    void titleClicked(int column);
    // The user moved the selection to another row.
    void rowChosen(int row);
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void followCurrentRow(int row);
    void showRow(int row);

    QPointer<DataSource> m_source;
    GridModel *m_model;
    std::vector<GridColumn> m_columns;
    ColorValue m_color = SystemColor::Window;
    ColorValue m_fixedColor = SystemColor::ButtonFace;
    GridFont m_font;
    GridFont m_titleFont;
    bool m_following = false;
    std::set<int> m_marked;
    QString m_lateField;
    QString m_deadline;
    static constexpr int followIntervalMs = 50;
    QTimer m_followTimer;
    int m_rowToFollow = -1;
};
