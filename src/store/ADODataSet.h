#pragma once

#include "store/DataSet.h"
#include "store/RowStore.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ADOConnection;
struct sqlite3;
struct sqlite3_stmt;

// The reply data set: runs its query text once at opening and keeps the rows in memory
// (a static client-side cursor); appended records are written to the table at once.
class ADODataSet : public DataSet
{
    Q_OBJECT

public:
    ADODataSet(QString name, ADOConnection *connection, QObject *parent = nullptr);
    // rowLimit bounds the memory the rows may take (the largest the row store can address by default).
    ADODataSet(QString name, ADOConnection *connection, quint64 arenaLimit, QObject *parent = nullptr);
    ~ADODataSet() override;

    // The query text; replacing it closes the data set. Parameters are bound in order ('?' in the text).
    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines, const QVariantList &parameters = {});

    void open();
    void close();
    void setActive(bool value);
    bool active() const override { return m_active; }

    // A new, unposted record that will go at the end of the rows.
    void append();
    bool hasUnpostedRecord() const { return m_pending.has_value(); }
    // Writes the unposted record to the table; on failure it stays unposted. A held record is written but
    // not shown among the rows until showHeld(): a caller whose transaction may still roll back holds it
    // (every record of a page, say).
    enum class PostMode { Show, Held };
    void post(PostMode mode = PostMode::Show);
    // Shows the held records at the end of the rows, in the order posted.
    void showHeld();
    void dropHeld();
    // Drops the unposted record unwritten.
    void cancel();
    // Removes the current row from the table; an error when no row of the table holds its values any more
    // (another program changed or removed it), and then the row stays.
    void deleteRecord();
    // The table row the last successful post wrote.
    qint64 lastInsertRowId() const;
    // Memory taken by the rows read.
    size_t reservedBytes() const { return m_rows.reservedBytes(); }

    class Field
    {
    public:
        void setAsString(const QString &text);
        void setAsDateTime(const QDateTime &value);
        QString displayText() const;

    private:
        friend class ADODataSet;
        Field(ADODataSet *owner, int index) : m_owner(owner), m_index(index) {}
        ADODataSet *m_owner;
        int m_index;
    };
    Field fieldByName(const QString &fieldName);

    // Sort text: a field name, optionally followed by DESC; empty is the order the rows were read in.
    const QString &sort() const { return m_sort; }
    void setSort(const QString &text);

    int fieldCount() const override { return int(m_columns.size()); }
    FieldInfo fieldInfo(int field) const override;
    int fieldIndex(const QString &fieldName) const override;
    int recordCount() const override { return int(m_order.size()); }
    QString displayText(int row, int field) const override;
    QString storedText(int row, int field) const override;
    std::optional<std::string_view> storedUtf8(int row, int field) const override;
    Bookmark bookmark() const override;
    void setBookmark(Bookmark mark) override;

    struct StatementCloser
    {
        void operator()(sqlite3_stmt *statement) const;
    };

protected:
    void checkActive() const override;
    void beforeMove() override;

private:
    struct Column
    {
        QString name;
        QString baseTable;
        QString baseName;
        bool isDateTime = false;
    };
    struct Pending
    {
        std::vector<std::optional<QByteArray>> values; // UTF-8 as stored; unset fields stay NULL
        bool anySet() const;
    };

    [[noreturn]] void raise(const QString &message) const;
    // The connection's SQLite handle; an error when it is not open.
    sqlite3 *database() const;
    void readRows();
    void showRow(const std::vector<std::optional<QByteArray>> &values);
    void clearRows();
    int positionOf(quint32 physicalRow) const;
    QString baseTable() const;

    ADOConnection *m_connection;
    QStringList m_sql;
    QVariantList m_parameters;
    bool m_active = false;
    QString m_sort;
    std::vector<Column> m_columns;
    // Cells of every row read or posted; m_order lists the physical rows in the current order.
    RowStore m_rows;
    std::vector<quint32> m_order;
    std::optional<Pending> m_pending;
    std::vector<std::vector<std::optional<QByteArray>>> m_held; // written, shown once their commit holds
    std::unique_ptr<sqlite3_stmt, StatementCloser> m_insert; // reused while the same fields are set
    std::vector<char> m_insertFields; // the fields m_insert writes
};
