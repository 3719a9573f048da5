/*
 * Turns SQLite's result codes into exceptions and ties the life of a statement to a scope. A
 * caller takes the handle from databaseOf, prepares, binds from index 1 and then steps, with
 * eachRow for rows or stepToEnd for writes; columns are read from index 0. inTransaction groups
 * such calls into one commit.
 */
#pragma once

#include "common/AppError.h"
#include "store/ADOConnection.h"

#include <QByteArray>
#include <QString>
#include <memory>

#include <sqlite3.h>

// Small helpers over SQLite's interface for the store's own tables: statements that finalise themselves, errors
// thrown as AppError with the engine's message, text bound and read as UTF-8.
namespace SqliteCalls {

struct StatementCloser
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

inline sqlite3 *databaseOf(ADOConnection &connection)
{
    connection.open();
    return connection.handle();
}

[[noreturn]] inline void fail(sqlite3 *db)
{
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

inline Statement prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        // On an error raw is null and finalising null does nothing, so fail still reads the
        // message of the prepare.
        sqlite3_finalize(raw);
        fail(db);
    }
    return Statement(raw);
}

inline void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db);
}

inline void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which end with this function. A null QString
    // is bound as empty text; to store NULL a caller leaves the parameter unbound, as recordReply
    // does.
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

inline void bindBlob(sqlite3_stmt *statement, int index, const QByteArray &bytes)
{
    sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

inline QByteArray blobAt(sqlite3_stmt *statement, int column)
{
    return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                      sqlite3_column_bytes(statement, column));
}

inline QString textAt(sqlite3_stmt *statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

// Calls take once for every row the statement gives; an error of the engine is thrown.
template <typename Take>
inline void eachRow(sqlite3 *db, sqlite3_stmt *statement, Take take)
{
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW)
        take(statement);
    if (status != SQLITE_DONE)
        fail(db);
}

inline void stepToEnd(sqlite3 *db, sqlite3_stmt *statement)
{
    // Meant for statements that give no rows: a row counts as a failure here.
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail(db);
}

// Runs work in one transaction; rolls back when it throws.
template <typename Work>
inline void inTransaction(sqlite3 *db, Work work)
{
    // IMMEDIATE takes the write lock at once, so what work reads cannot be changed by another
    // connection before it writes. BEGIN stands outside the try: inside an open transaction it
    // fails, and the outer transaction is not rolled back from here.
    exec(db, "BEGIN IMMEDIATE");
    try {
        work();
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

inline bool columnExists(sqlite3 *db, const char *table, const char *column)
{
    const Statement info = prepare(db, (QByteArray("PRAGMA table_info(") + table + ")").constData());
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        if (qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 1)), column) == 0)
            return true;
    }
    return false;
}

inline bool tableExists(sqlite3 *db, const char *table)
{
    const Statement find = prepare(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    sqlite3_bind_text(find.get(), 1, table, -1, SQLITE_STATIC);
    return sqlite3_step(find.get()) == SQLITE_ROW && sqlite3_column_int(find.get(), 0) == 1;
}

} // namespace SqliteCalls
