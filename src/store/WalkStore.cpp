#include "store/WalkStore.h"

#include "common/AppError.h"
#include "store/ADOConnection.h"

#include <sqlite3.h>

namespace {

struct StatementCloser
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

sqlite3 *databaseOf(ADOConnection &connection)
{
    connection.open();
    return connection.handle();
}

[[noreturn]] void fail(sqlite3 *db)
{
    throw AppError(QString::fromUtf8(sqlite3_errmsg(db)));
}

Statement prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        fail(db);
    }
    return Statement(raw);
}

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db);
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindBlob(sqlite3_stmt *statement, int index, const QByteArray &bytes)
{
    sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

QByteArray blobAt(sqlite3_stmt *statement, int column)
{
    return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                      sqlite3_column_bytes(statement, column));
}

QString textAt(sqlite3_stmt *statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

void stepToEnd(sqlite3 *db, sqlite3_stmt *statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail(db);
}

// Runs work in one transaction; rolls back when it throws.
template <typename Work>
void inTransaction(sqlite3 *db, Work work)
{
    exec(db, "BEGIN IMMEDIATE");
    try {
        work();
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace

struct WalkStore::KeptStatement
{
    sqlite3 *db = nullptr;
    Statement statement;
};

WalkStore::WalkStore(ADOConnection &connection)
    : m_connection(connection), m_begin(std::make_unique<KeptStatement>()),
      m_commit(std::make_unique<KeptStatement>()), m_saveStart(std::make_unique<KeptStatement>()),
      m_link(std::make_unique<KeptStatement>())
{
}

WalkStore::~WalkStore() = default;

sqlite3_stmt *WalkStore::kept(KeptStatement &slot, const char *sql)
{
    sqlite3 *db = databaseOf(m_connection);
    if (slot.db != db || !slot.statement) {
        slot.statement = prepare(db, sql);
        slot.db = db;
    }
    sqlite3_reset(slot.statement.get());
    sqlite3_clear_bindings(slot.statement.get());
    return slot.statement.get();
}

void WalkStore::writeStart(const QString &thread, const PageStart &start)
{
    sqlite3 *db = databaseOf(m_connection);
    sqlite3_stmt *save = kept(*m_saveStart, "INSERT OR REPLACE INTO vantorel_walk VALUES (?, ?, ?, ?, ?, ?)");
    bindText(save, 1, thread);
    sqlite3_bind_int(save, 2, start.page);
    sqlite3_bind_int(save, 3, start.floorNo);
    bindBlob(save, 4, start.pending.name);
    bindBlob(save, 5, start.pending.content);
    bindBlob(save, 6, start.pending.date);
    stepToEnd(db, save);
}

bool WalkStore::tablesExist()
{
    if (m_tablesMade)
        return true;
    sqlite3 *db = databaseOf(m_connection);
    const Statement find =
        prepare(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'vantorel_walk_rows'");
    m_tablesMade = sqlite3_step(find.get()) == SQLITE_ROW && sqlite3_column_int(find.get(), 0) == 1;
    return m_tablesMade;
}

void WalkStore::ensureTables()
{
    if (tablesExist())
        return;
    sqlite3 *db = databaseOf(m_connection);
    inTransaction(db, [&] {
        exec(db, "CREATE TABLE IF NOT EXISTS vantorel_walk (thread TEXT PRIMARY KEY, page INTEGER NOT NULL, "
                 "floor_no INTEGER NOT NULL, pending_name BLOB, pending_content BLOB, pending_date BLOB)");
        exec(db, "CREATE TABLE IF NOT EXISTS vantorel_walk_rows (thread TEXT NOT NULL, page INTEGER NOT NULL, "
                 "reply_rowid INTEGER NOT NULL)");
        // No index: it would cost a page more in every reply's commit, and the rows are looked up only
        // when a thread's page count is read.
    });
    m_tablesMade = true;
}

std::optional<SavedWalk> WalkStore::load(const QString &thread)
{
    if (!tablesExist())
        return std::nullopt;
    sqlite3 *db = databaseOf(m_connection);
    const Statement progress = prepare(db, "SELECT page, floor_no, pending_name, pending_content, pending_date "
                                           "FROM vantorel_walk WHERE thread = ?");
    bindText(progress.get(), 1, thread);
    if (sqlite3_step(progress.get()) != SQLITE_ROW)
        return std::nullopt;
    SavedWalk saved;
    saved.start.page = sqlite3_column_int(progress.get(), 0);
    saved.start.floorNo = sqlite3_column_int(progress.get(), 1);
    saved.start.pending = {blobAt(progress.get(), 2), blobAt(progress.get(), 3), blobAt(progress.get(), 4)};

    const Statement present = prepare(db, "SELECT count(*) FROM vantorel_walk_rows w JOIN data d "
                                          "ON d.rowid = w.reply_rowid WHERE w.thread = ?");
    bindText(present.get(), 1, thread);
    if (sqlite3_step(present.get()) == SQLITE_ROW)
        saved.rowsPresent = sqlite3_column_int64(present.get(), 0);

    const Statement rows =
        prepare(db, "SELECT d.\"用户名\", d.\"回复内容\", d.\"回复日期\" FROM vantorel_walk_rows w JOIN data d "
                    "ON d.rowid = w.reply_rowid WHERE w.thread = ? AND w.page = ? ORDER BY w.rowid");
    bindText(rows.get(), 1, thread);
    sqlite3_bind_int(rows.get(), 2, saved.start.page);
    int status;
    while ((status = sqlite3_step(rows.get())) == SQLITE_ROW)
        saved.pageReplies.push_back({textAt(rows.get(), 0), textAt(rows.get(), 1), textAt(rows.get(), 2)});
    if (status != SQLITE_DONE)
        fail(db);
    return saved;
}

void WalkStore::begin()
{
    ensureTables();
    stepToEnd(databaseOf(m_connection), kept(*m_begin, "BEGIN IMMEDIATE"));
}

void WalkStore::recordReply(const QString &thread, const PageStart &start, bool saveStart, qint64 replyRowId)
{
    sqlite3 *db = databaseOf(m_connection);
    if (saveStart)
        writeStart(thread, start);
    sqlite3_stmt *link = kept(*m_link, "INSERT INTO vantorel_walk_rows VALUES (?, ?, ?)");
    bindText(link, 1, thread);
    sqlite3_bind_int(link, 2, start.page);
    sqlite3_bind_int64(link, 3, replyRowId);
    stepToEnd(db, link);
}

void WalkStore::commit()
{
    stepToEnd(databaseOf(m_connection), kept(*m_commit, "COMMIT"));
}

void WalkStore::rollback()
{
    sqlite3_exec(databaseOf(m_connection), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WalkStore::savePageStart(const QString &thread, const PageStart &start)
{
    ensureTables();
    writeStart(thread, start);
}

void WalkStore::forget(const QString &thread)
{
    if (!tablesExist())
        return;
    sqlite3 *db = databaseOf(m_connection);
    inTransaction(db, [&] {
        for (const char *sql : {"DELETE FROM vantorel_walk_rows WHERE thread = ?", "DELETE FROM vantorel_walk WHERE thread = ?"}) {
            const Statement remove = prepare(db, sql);
            bindText(remove.get(), 1, thread);
            stepToEnd(db, remove.get());
        }
    });
}

void WalkStore::restart(const QString &thread)
{
    if (!tablesExist())
        return;
    sqlite3 *db = databaseOf(m_connection);
    inTransaction(db, [&] {
        for (const char *sql : {"DELETE FROM data WHERE rowid IN (SELECT reply_rowid FROM vantorel_walk_rows "
                                "WHERE thread = ?)",
                                "DELETE FROM vantorel_walk_rows WHERE thread = ?",
                                "DELETE FROM vantorel_walk WHERE thread = ?"}) {
            const Statement remove = prepare(db, sql);
            bindText(remove.get(), 1, thread);
            stepToEnd(db, remove.get());
        }
    });
}

void WalkStore::clearAll()
{
    sqlite3 *db = databaseOf(m_connection);
    const bool progressKept = tablesExist();
    inTransaction(db, [&] {
        exec(db, "DELETE FROM data");
        if (progressKept) {
            exec(db, "DELETE FROM vantorel_walk_rows");
            exec(db, "DELETE FROM vantorel_walk");
        }
    });
}
