/*
 * Reads the whole result of an SQL query into memory, serves it as a table model with a current
 * record, and writes added and deleted rows back through SQLite. Cells lie in m_rows in the order
 * read, while m_order maps a shown position to a physical row there; sorting and deleting change
 * m_order alone, so physical numbers hold until the dataset closes. A new row goes from append
 * through the field setters to post, which inserts it into the file and then shows it or holds it
 * for showHeld. Model changes are bracketed by the begin and end calls, and the current record is
 * set after them.
 */
#include "store/ADODataSet.h"

#include "common/AppError.h"
#include "store/ADOConnection.h"
#include "common/DateTimeText.h"
#include "store/ReplySql.h"
#include "store/SortKeys.h"

#include <algorithm>
#include <sqlite3.h>

// As the deleter of the statement pointers, this finalizes a statement on every way out of a
// method, a thrown error included.
void ADODataSet::StatementCloser::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, ADODataSet::StatementCloser>;

// A prepared statement; the engine's message when the text does not prepare. Empty text gives no statement.
Statement prepare(sqlite3 *db, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
        // After a failed prepare the pointer is null and finalizing it does nothing, so the
        // connection's message is still the one of the failure.
        sqlite3_finalize(raw);
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    return Statement(raw);
}

} // namespace

ADODataSet::ADODataSet(QString name, ADOConnection *connection, QObject *parent)
    : ADODataSet(std::move(name), connection, RowStore::largestArena, parent)
{
}

ADODataSet::ADODataSet(QString name, ADOConnection *connection, quint64 arenaLimit, QObject *parent)
    : DataSet(std::move(name), parent), m_connection(connection), m_rows(arenaLimit)
{
}

ADODataSet::~ADODataSet() = default;

void ADODataSet::raise(const QString &message) const
{
    throw DatabaseError(name() + QStringLiteral(": ") + message);
}

void ADODataSet::checkActive() const
{
    if (!m_active)
        raise(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Closing first discards the old rows and the cached insert, which belong to the old query. The
// new text is not checked until the next open, which binds the parameters by position.
void ADODataSet::setSql(const QStringList &lines, const QVariantList &parameters)
{
    close();
    m_sql = lines;
    m_parameters = parameters;
}

void ADODataSet::setActive(bool value)
{
    if (value)
        open();
    else
        close();
}

void ADODataSet::open()
{
    if (m_active)
        return;
    // The connection is opened before the model reset begins, so a file that does not open leaves
    // the model untouched.
    m_connection->open();
    beginResetModel();
    // A begun reset must be ended on failure too, or attached views would stay in the middle of
    // it. Rows read before the error are dropped, and the dataset stays closed.
    try {
        readRows();
    } catch (...) {
        clearRows();
        endResetModel();
        throw;
    }
    // The flag is set before the reset ends, so that views asking for data in answer to it already
    // find the dataset open.
    m_active = true;
    endResetModel();
    setCurrent(recordCount() > 0 ? 0 : -1, recordCount() == 0, true);
}

// A pending row is thrown away here, not posted. Held rows were inserted when they were posted;
// they merely lose their turn to be shown.
void ADODataSet::close()
{
    if (!m_active)
        return;
    beginResetModel();
    m_pending.reset();
    m_held.clear();
    m_insert.reset();
    m_insertFields.clear();
    m_sort.clear();
    clearRows();
    m_active = false;
    endResetModel();
    setCurrent(-1, true);
}

void ADODataSet::clearRows()
{
    m_columns.clear();
    m_rows.reset(0);
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity of a
    // large result.
    std::vector<quint32>().swap(m_order);
}

// The connection can be closed while this dataset still shows its rows, for instance when it is
// given another file. The rows in memory stay readable then, and work that needs the file stops
// here.
sqlite3 *ADODataSet::database() const
{
    sqlite3 *db = m_connection->handle();
    if (!db)
        throw DatabaseError(QStringLiteral("The database connection is not open"));
    return db;
}

void ADODataSet::readRows()
{
    sqlite3 *db = database();
    const Statement statement = prepare(db, m_sql.join(u'\n'));
    if (!statement)
        throw AppError(QStringLiteral("The query text is empty"));
    sqlite3_stmt *raw = statement.get();
    for (int i = 0; i < m_parameters.size(); ++i) {
        const QByteArray value = m_parameters.at(i).toString().toUtf8();
        // Parameters are bound as text whatever their variant type, and SQLite counts them from 1.
        // The engine has to copy the bytes, as the byte array ends with this turn of the loop.
        sqlite3_bind_text(raw, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    const int columnCount = sqlite3_column_count(raw);
    for (int c = 0; c < columnCount; ++c) {
        Column column;
        column.name = QString::fromUtf8(sqlite3_column_name(raw, c));
        // For a computed column SQLite gives no table and no origin name, so both stay empty; post
        // and deleteRecord use that to pass over it. These two calls need an SQLite built with
        // column metadata.
        column.baseTable = QString::fromUtf8(sqlite3_column_table_name(raw, c));
        column.baseName = QString::fromUtf8(sqlite3_column_origin_name(raw, c));
        const QString declared = QString::fromUtf8(sqlite3_column_decltype(raw, c)).toUpper();
        // The declared type is free text in SQLite, so a part of the word decides: DATETIME, date
        // and TIMESTAMP all count.
        column.isDateTime = declared.contains(QStringLiteral("DATE")) || declared.contains(QStringLiteral("TIME"));
        m_columns.push_back(column);
    }
    // The rows grow as they arrive: the result may be a small part of a large file.
    m_rows.reset(columnCount);
    int status;
    while ((status = sqlite3_step(raw)) == SQLITE_ROW) {
        for (int c = 0; c < columnCount; ++c) {
            // The type is asked before the text is fetched, as fetching may convert the value. The
            // text comes before the byte count for the same reason: the count then belongs to the
            // UTF-8 form.
            if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                m_rows.appendNull();
                continue;
            }
            const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(raw, c));
            m_rows.appendCell(bytes, size_t(sqlite3_column_bytes(raw, c)));
        }
        // The row count before endRow is the number the finished row will have, so rows start out
        // in the order the query gave them.
        m_order.push_back(m_rows.rowCount());
        m_rows.endRow();
    }
    // The loop also ends on an error halfway, such as a locked or damaged file. Throwing makes
    // open drop the part already read instead of showing it as the whole.
    if (status != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

DataSet::FieldInfo ADODataSet::fieldInfo(int field) const
{
    FieldInfo info;
    info.name = m_columns.at(size_t(field)).name;
    info.isDateTime = m_columns.at(size_t(field)).isDateTime;
    return info;
}

// A value in a date column that does not parse is shown as stored, so odd data stays visible. NULL
// and a position out of range both give an empty text.
QString ADODataSet::displayText(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return {};
    const auto value = m_rows.cell(m_order[size_t(row)], field);
    if (!value)
        return {};
    const QString text = QString::fromUtf8(value->data(), qsizetype(value->size()));
    if (!m_columns[size_t(field)].isDateTime)
        return text;
    const QDateTime when = DateTimeText::fromStorage(text);
    return when.isValid() ? DateTimeText::toDisplay(when) : text;
}

QString ADODataSet::storedText(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return {};
    const auto value = m_rows.cell(m_order[size_t(row)], field);
    return value ? QString::fromUtf8(value->data(), qsizetype(value->size())) : QString();
}

// The view points into the row store without a copy, so use it before the rows change. NULL and a
// position out of range give an empty view, not an empty optional.
std::optional<std::string_view> ADODataSet::storedUtf8(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return std::string_view();
    return m_rows.cell(m_order[size_t(row)], field).value_or(std::string_view());
}

// The comparison is exact, case included, and the first of several columns with the same name
// wins.
int ADODataSet::fieldIndex(const QString &fieldName) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name == fieldName)
            return int(i);
    }
    return -1;
}

int ADODataSet::positionOf(quint32 physicalRow) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), physicalRow);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

// A bookmark is the physical row number, not the position, so it still finds its record after a
// sort or after other rows are deleted. It means nothing once the dataset has been closed, as the
// numbers start again.
DataSet::Bookmark ADODataSet::bookmark() const
{
    return recNo() >= 0 && recNo() < recordCount() ? Bookmark(m_order[size_t(recNo())]) : Bookmark(-1);
}

void ADODataSet::setBookmark(Bookmark mark)
{
    checkActive();
    // The target is looked up before beforeMove, so an unknown bookmark posts nothing. Posting a
    // pending row adds it at the end, which leaves the position found here right.
    const int position = mark >= 0 ? positionOf(quint32(mark)) : -1;
    if (position < 0)
        raise(QStringLiteral("Record not found"));
    beforeMove();
    setCurrent(position, false);
}

bool ADODataSet::Pending::anySet() const
{
    return std::any_of(values.begin(), values.end(), [](const auto &v) { return v.has_value(); });
}

// Leaving a new row saves it if at least one field was set and drops it otherwise. Code that wants
// to discard a filled row has to call cancel before moving.
void ADODataSet::beforeMove()
{
    if (!m_pending)
        return;
    if (m_pending->anySet())
        post();
    else
        m_pending.reset();
}

// An earlier pending row is posted or dropped first. The new one has a slot per column, empty
// until a field is set, and does not appear in the model before it is posted.
void ADODataSet::append()
{
    checkActive();
    beforeMove();
    Pending pending;
    pending.values.resize(m_columns.size());
    m_pending = std::move(pending);
}

void ADODataSet::cancel()
{
    m_pending.reset();
}

// This runs no SQL: it forgets rows waiting to be shown and leaves what their inserts did to the
// file as it is.
void ADODataSet::dropHeld()
{
    m_held.clear();
}

// The first column that comes from a table decides which table is written. In a join, the columns
// of the other tables are read but not written.
QString ADODataSet::baseTable() const
{
    for (const Column &column : m_columns) {
        if (!column.baseTable.isEmpty())
            return column.baseTable;
    }
    return {};
}

// The steps go from room in memory to the insert and then to the model, so a failure in either of
// the first two shows nothing. The pending row also survives such a failure, and the caller can
// post it again or cancel it.
void ADODataSet::post(PostMode mode)
{
    checkActive();
    if (!m_pending)
        return;
    const QString table = baseTable();
    if (table.isEmpty())
        raise(QStringLiteral("Cannot update this query: it reads no table"));
    std::vector<char> setFields(m_columns.size(), 0);
    // Fields left unset are not named in the insert, so the table's own defaults apply to them.
    // With the first and third of three columns set, this gives 1, 0, 1 and the statement has two
    // parameters.
    for (size_t c = 0; c < m_columns.size(); ++c)
        setFields[c] = m_pending->values[c].has_value() && m_columns[c].baseTable == table;
    sqlite3 *db = database();
    // One prepared statement serves every post that sets the same fields (each reply of a harvest).
    if (!m_insert || m_insertFields != setFields) {
        m_insert.reset();
        QStringList names;
        for (size_t c = 0; c < m_columns.size(); ++c) {
            if (setFields[c])
                names << m_columns[c].baseName;
        }
        m_insert = prepare(db, ReplySql::insertRow(table, names));
        // The field set is recorded after the prepare has succeeded; if that throws, m_insert is
        // empty and the next post prepares again.
        m_insertFields = setFields;
    }
    // Room in memory first: a row the grid cannot hold is not written either.
    m_rows.ensureRoomFor(m_pending->values);
    sqlite3_stmt *insert = m_insert.get();
    int parameter = 0;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (setFields[c]) {
            const QByteArray &value = *m_pending->values[c];
            // The parameter number advances with the set fields, not with the columns: in the case
            // 1, 0, 1 the third column is parameter 2. No copy is needed, because the pending
            // values outlive the step and the bindings are cleared right after it.
            sqlite3_bind_text(insert, ++parameter, value.constData(), int(value.size()), SQLITE_STATIC);
        }
    }
    const int status = sqlite3_step(insert);
    // Resetting makes the statement ready for the next post and ends its hold on the file, so it
    // is done on failure too. The status was kept beforehand to be judged afterwards.
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    if (status != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    if (mode == PostMode::Held) {
        m_held.push_back(std::move(m_pending->values));
        m_pending.reset();
        return;
    }
    showRow(m_pending->values);
    m_pending.reset();
}

// The row shown is built from the values given, not read back, so a default the table filled in is
// not seen until the query is opened again. It goes to the end even when a sort is set.
void ADODataSet::showRow(const std::vector<std::optional<QByteArray>> &values)
{
    const int row = recordCount();
    beginInsertRows({}, row, row);
    m_order.push_back(m_rows.rowCount());
    m_rows.appendRow(values);
    endInsertRows();
    setCurrent(row, false);
}

void ADODataSet::showHeld()
{
    if (m_held.empty())
        return;
    // The rows are taken out of m_held before views are told, so a call back into this method
    // finds nothing to show twice.
    const auto held = std::move(m_held);
    m_held.clear();
    const int first = recordCount();
    // The whole batch is announced once, and the last index is inclusive: 3 held rows after 100
    // shown ones are 100 to 102.
    beginInsertRows({}, first, first + int(held.size()) - 1);
    for (const auto &values : held) {
        m_order.push_back(m_rows.rowCount());
        m_rows.appendRow(values);
    }
    endInsertRows();
    setCurrent(recordCount() - 1, false);
}

// SQLite keeps this number per connection, so read it before anything else inserts through the
// same one.
qint64 ADODataSet::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(database());
}

// With a row pending, deleting means dropping that row, and the file is not touched. Otherwise the
// file comes first and the model follows once a row is really gone.
void ADODataSet::deleteRecord()
{
    checkActive();
    if (m_pending) {
        m_pending.reset();
        return;
    }
    const int row = recNo();
    if (row < 0 || row >= recordCount())
        raise(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const QString table = baseTable();
    const quint32 physical = m_order[size_t(row)];
    QStringList columns;
    std::vector<std::optional<std::string_view>> values;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].baseTable != table)
            continue;
        columns << m_columns[c].baseName;
        values.push_back(m_rows.cell(physical, int(c)));
    }
    if (table.isEmpty() || columns.isEmpty())
        raise(QStringLiteral("Cannot update this query: it reads no table"));
    m_connection->requireWritable();
    // The table has no key: remove one row holding exactly the values read.
    sqlite3 *db = database();
    const Statement remove = prepare(db, ReplySql::deleteOneRow(table, columns));
    for (size_t i = 0; i < values.size(); ++i) {
        // A NULL is left unbound, which SQLite treats as NULL. The bound views point into m_rows,
        // which does not change before the step has run.
        if (values[i])
            sqlite3_bind_text(remove.get(), int(i) + 1, values[i]->data(), int(values[i]->size()), SQLITE_STATIC);
    }
    if (sqlite3_step(remove.get()) != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    if (sqlite3_changes(db) == 0)
        raise(QStringLiteral("The row was changed or removed by another program since it was read; "
                             "nothing was deleted. Search again to see the table as it is"));

    beginRemoveRows({}, row, row);
    // The cells stay in m_rows until the dataset closes; taking them out would renumber the rows
    // after them and spoil m_order and bookmarks.
    m_order.erase(m_order.begin() + row);
    endRemoveRows();
    const int count = recordCount();
    // Notify even when the position stays: another record stands there now.
    setCurrent(count == 0 ? -1 : qMin(row, count - 1), count == 0, true);
}

ADODataSet::Field ADODataSet::fieldByName(const QString &fieldName)
{
    const int index = fieldIndex(fieldName);
    if (index < 0)
        raise(QStringLiteral("Field '%1' not found").arg(fieldName));
    return Field(this, index);
}

// An empty text counts as set and is written as an empty string, while a field never set is left
// out of the insert.
void ADODataSet::Field::setAsString(const QString &text)
{
    if (!m_owner->m_pending)
        m_owner->raise(QStringLiteral("Dataset not in edit or insert mode"));
    m_owner->m_pending->values[size_t(m_index)] = text.toUtf8();
}

// The value is kept in the storage form, the one displayText parses when it shows a date column.
void ADODataSet::Field::setAsDateTime(const QDateTime &value)
{
    if (!m_owner->m_pending)
        m_owner->raise(QStringLiteral("Dataset not in edit or insert mode"));
    m_owner->m_pending->values[size_t(m_index)] = DateTimeText::toStorage(value).toUtf8();
}

QString ADODataSet::Field::displayText() const
{
    return m_owner->currentDisplayText(m_index);
}

// Takes a list such as "a DESC, b": parts split at commas, ascending unless DESC follows. An
// unknown field raises before any row is moved, though a pending row has been dealt with by then.
void ADODataSet::setSort(const QString &text)
{
    checkActive();
    beforeMove();

    std::vector<SortPart> parts;
    for (const QString &piece : text.split(u',')) {
        QStringList words = piece.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        bool descending = false;
        // A direction is looked for only after another word, so a column called desc can be sorted
        // by its bare name.
        if (words.size() > 1 && (words.last().compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0
                                 || words.last().compare(QStringLiteral("ASC"), Qt::CaseInsensitive) == 0)) {
            descending = words.takeLast().compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0;
        }
        // The remaining words are joined again for column names with a space in them; a run of
        // several spaces becomes one.
        const QString fieldName = words.join(u' ');
        const int field = fieldIndex(fieldName);
        if (field < 0)
            raise(QStringLiteral("Field '%1' not found").arg(fieldName));
        parts.push_back({field, descending});
    }

    // The mark is taken after beforeMove, so a row just posted is the one followed. Being a
    // physical number, it finds the same record at its new position below.
    const qint64 currentMark = bookmark();
    std::vector<bool> isDateColumn;
    for (const Column &column : m_columns)
        isDateColumn.push_back(column.isDateTime);

    beginResetModel();
    sortRowOrder(m_rows, m_order, parts, isDateColumn);
    m_sort = text;
    endResetModel();
    setCurrent(currentMark >= 0 ? positionOf(quint32(currentMark)) : -1, eof(), true);
}
