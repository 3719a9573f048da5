/*
 * Shows a data set in a table view through GridModel, which finds each grid column's field by name
 * and gives the view its text, titles and row colours. Rows appended to the data set reach the
 * view in batches, so the view's row count can trail the data set's for a moment. The data set's
 * current row is followed on a second timer, which ends in showRow: waiting rows are published,
 * then the selection moves with m_following set. That flag tells the grid's own moves from the
 * user's, so following a harvest neither emits rowChosen nor uses up the marks on new rows.
 */
#include "gridtools/DBGrid.h"

#include <QColor>
#include <QScrollBar>

#include "store/DataSet.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>

// Serves the grid's columns from the data set's fields, matched by name.
class GridModel : public QAbstractTableModel
{
public:
    explicit GridModel(DBGrid *grid) : QAbstractTableModel(grid), m_grid(grid)
    {
        // Single shot: the first append after a batch starts the timer and later ones leave it
        // alone, so rows that keep arriving cannot put the batch off.
        m_publishTimer.setSingleShot(true);
        m_publishTimer.setInterval(publishIntervalMs);
        connect(&m_publishTimer, &QTimer::timeout, this, [this] { publishAppendedRows(); });
    }

    void attach(DataSet *dataSet)
    {
        // The connections change inside the reset, and m_rows is set before it ends, because the
        // view asks for the row count as soon as endResetModel runs.
        beginResetModel();
        if (m_dataSet)
            disconnect(m_dataSet, nullptr, this, nullptr);
        m_dataSet = dataSet;
        if (dataSet) {
            // The data set's reset is passed on in its two halves: the view lets go of its indexes
            // before the records change and reads again only once fields and row count are
            // renewed.
            connect(dataSet, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
            connect(dataSet, &QAbstractItemModel::modelReset, this, [this] {
                mapFields();
                // The new count takes in any waiting appends, so no batch is left to publish.
                m_publishTimer.stop();
                m_rows = dataSetRows();
                endResetModel();
            });
            connect(dataSet, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first) {
                // m_rows is where the view's knowledge ends. With 100 rows shown, an insert at 40
                // lies inside them and forces a reset; one at 100 or beyond is an append and waits
                // for the timer.
                if (first < m_rows) {
                    // Not an append: show the new order at once.
                    beginResetModel();
                    m_rows = dataSetRows();
                    endResetModel();
                } else if (!m_publishTimer.isActive()) {
                    m_publishTimer.start();
                }
            });
            connect(dataSet, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex &, int first, int last) {
                        // Waiting rows go first, because beginRemoveRows may name only rows the
                        // view already has. With 100 of 130 rows shown and 110 to 119 being
                        // removed, the view first grows to 130, then m_rows falls to 120.
                        publishAppendedRows();
                        beginRemoveRows({}, first, last);
                        m_rows -= last - first + 1;
                    });
            connect(dataSet, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
        }
        mapFields();
        m_rows = dataSetRows();
        endResetModel();
    }

    // Appended rows reach the view together, at most every publishInterval: a harvest appends a row per
    // reply, and each batch shown costs a repaint of the grid.
    void publishAppendedRows()
    {
        m_publishTimer.stop();
        const int rows = dataSetRows();
        // A reset or an earlier call may already have brought the view up to date; then there is
        // nothing to announce.
        if (rows <= m_rows)
            return;
        // Both ends are inclusive: growing from 100 to 130 announces rows 100 to 129.
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }

    // Call this after the grid's column list has changed, since the mapping and the column count
    // are both read from the grid.
    void columnsReset()
    {
        beginResetModel();
        mapFields();
        endResetModel();
    }

    void captionChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

    int fieldOf(int column) const
    {
        // A column outside the mapping gives -1 just as one without a field does, so callers need
        // no range check of their own.
        return column >= 0 && size_t(column) < m_fields.size() ? m_fields[size_t(column)] : -1;
    }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : m_grid->columnCount();
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::BackgroundRole) {
            // A mark wins over lateness: a marked row that is also late takes the late colour only
            // once its mark is gone.
            if (m_grid->rowMarked(index.row()))
                return QColor(0xFF, 0xF2, 0xB3);
            return m_grid->rowLate(index.row()) ? QVariant(QColor(0xF8, 0xD7, 0xDA)) : QVariant();
        }
        if (role != Qt::DisplayRole || !m_dataSet)
            return {};
        const int field = fieldOf(index.column());
        return field < 0 ? QString() : m_dataSet->displayText(index.row(), field);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= m_grid->columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return m_grid->column(section).titleCaption;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    void mapFields()
    {
        // Every column starts unmapped, so a closed data set leaves -1 throughout and the cells
        // stay empty.
        m_fields.assign(size_t(m_grid->columnCount()), -1);
        if (!m_dataSet || !m_dataSet->active())
            return;
        for (int c = 0; c < m_grid->columnCount(); ++c)
            m_fields[size_t(c)] = m_dataSet->fieldIndex(m_grid->column(c).fieldName);
    }

    int dataSetRows() const { return m_dataSet && m_dataSet->active() ? m_dataSet->recordCount() : 0; }

    static constexpr int publishIntervalMs = 50;
    DBGrid *m_grid;
    // Turns null when the data set is destroyed, which the null checks in this class rely on.
    QPointer<DataSet> m_dataSet;
    std::vector<int> m_fields;
    int m_rows = 0; // the rows the view knows of
    QTimer m_publishTimer;
};

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    verticalHeader()->hide();
    // Every row has the same height, so a million rows cost nothing to lay out.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setMinimumSectionSize(0); // columns keep the widths they are given
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGrid::titleClicked);
    m_followTimer.setSingleShot(true);
    m_followTimer.setInterval(followIntervalMs);
    connect(&m_followTimer, &QTimer::timeout, this, [this] { showRow(m_rowToFollow); });
    // Marked rows the user scrolled past are seen; other rows shown drop the marks.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_following || m_marked.empty())
            return;
        // rowAt(0) is the top row on screen, or -1 without rows. With marks on 3, 4 and 9 and row
        // 5 on top, 3 and 4 are dropped and 9 stays.
        const int firstShown = rowAt(0);
        if (firstShown > 0)
            m_marked.erase(m_marked.begin(), m_marked.lower_bound(firstShown));
    });
    // Marks are row numbers, which mean nothing once a reset may have put other records in those
    // rows.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_marked.clear(); });
}

DBGrid::~DBGrid() = default;

void DBGrid::setDataSource(DataSource *source)
{
    // The old data set is reached through m_source, so it is disconnected before the source is
    // replaced. The model drops its own connections in attach.
    if (DataSet *old = dataSet())
        disconnect(old, nullptr, this, nullptr);
    m_source = source;
    m_model->attach(dataSet());
    if (DataSet *current = dataSet())
        connect(current, &DataSet::currentRowChanged, this, &DBGrid::followCurrentRow);
}

DataSet *DBGrid::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DBGrid::setColumns(const std::vector<GridColumn> &columns)
{
    // The order matters: the model reads m_columns during the reset, and the header has sections
    // for the new columns only afterwards, so widths and hiding come last.
    m_columns = columns;
    m_model->columnsReset();
    for (int c = 0; c < columnCount(); ++c) {
        setColumnWidth(c, m_columns[size_t(c)].width);
        setColumnHidden(c, !m_columns[size_t(c)].visible);
    }
}

void DBGrid::setTitleCaption(int index, const QString &caption)
{
    m_columns.at(size_t(index)).titleCaption = caption;
    m_model->captionChanged(index);
}

void DBGrid::setColumnVisible(int index, bool visible)
{
    m_columns.at(size_t(index)).visible = visible;
    setColumnHidden(index, !visible);
}

int DBGrid::currentColumnWidth(int index) const
{
    return horizontalHeader()->sectionSize(index);
}

void DBGrid::setGridFont(const GridFont &font)
{
    m_font = font;
    setFont(font.font);
    // Keep the title font: a grid's own font change does not reach its header.
    horizontalHeader()->setFont(m_titleFont.font);
    // Row height is fixed, so it has to be set again with each font: a font 16 pixels high gives
    // rows of 20.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font.font).height() + 4);
}

void DBGrid::setTitleFont(const GridFont &font)
{
    m_titleFont = font;
    horizontalHeader()->setFont(font.font);
}

ColorValue DBGrid::columnColor(int index) const
{
    return column(index).color.value_or(m_color);
}

GridFont DBGrid::columnFont(int index) const
{
    return column(index).font.value_or(m_font);
}

int DBGrid::columnAlignment(int index) const
{
    // Text and date fields are left-justified.
    return column(index).alignment.value_or(AlignLeftJustify);
}

ColorValue DBGrid::columnTitleColor(int index) const
{
    return column(index).titleColor.value_or(m_fixedColor);
}

GridFont DBGrid::columnTitleFont(int index) const
{
    return column(index).titleFont.value_or(m_titleFont);
}

int DBGrid::fieldOfColumn(int index) const
{
    return m_model->fieldOf(index);
}

void DBGrid::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be Ctrl alone, so Ctrl+Shift+Delete goes on to the table view. The key is
    // consumed even without a current row, when no request is emitted.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        if (currentIndex().isValid())
            emit deleteRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Moving between cells of one row is not a new choice. Without a previous index its row is -1,
    // so the first row chosen counts as a change.
    if (!m_following && current.isValid() && current.row() != previous.row()) {
        if (m_marked.erase(current.row()) > 0)
            viewport()->update();
        emit rowChosen(current.row());
    }
}

void DBGrid::setLateAfter(const QString &dateField, const QString &deadline)
{
    m_lateField = dateField;
    m_deadline = deadline;
    viewport()->update();
}

// Only a strictly later time counts: a date equal to the deadline is not late.
bool DBGrid::rowLate(int row) const
{
    const DataSet *rows = dataSet();
    if (m_deadline.isEmpty() || !rows || !rows->active())
        return false;
    const int field = rows->fieldIndex(m_lateField);
    // The stored form "YYYY-MM-DD HH:MM:SS" orders as the times do; the shown one follows the locale.
    return field >= 0 && row < rows->recordCount() && rows->storedText(row, field) > m_deadline;
}

void DBGrid::markRows(int first, int count)
{
    // The rows need not have reached the view yet, as a mark is only a number looked up when the
    // row is painted.
    for (int row = first; row < first + count; ++row)
        m_marked.insert(row);
    viewport()->update();
}

void DBGrid::followCurrentRow(int row)
{
    // A harvest moves the current row once per stored reply; scrolling repaints the whole grid, so the grid
    // catches up at most every followInterval instead of after every reply.
    m_rowToFollow = row;
    // Calls during the wait only replace m_rowToFollow: rows 10, 11 and 12 within one interval end
    // in a single showRow(12).
    if (!m_followTimer.isActive())
        m_followTimer.start();
}

void DBGrid::showCurrentRow()
{
    if (DataSet *current = dataSet())
        showRow(current->recNo());
}

void DBGrid::showRow(int row)
{
    // The wanted row may be among those still waiting; unpublished, it would fail the range check
    // below and the selection would be cleared.
    m_model->publishAppendedRows();
    // Held through both the selection and the scroll, since each calls back into this class before
    // returning.
    m_following = true;
    if (row >= 0 && row < m_model->rowCount({})) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        // No such row, as with -1: the selection goes, but the current index stays where it was.
        selectionModel()->clearSelection();
    }
    m_following = false;
}
