/*
 * Reads and writes a temporary SQLite file, opening a connection for each call and closing it
 * before the call returns. The constructor makes the file through exec(), while addReply() and
 * rows() need the data table to exist already. Statuses that check() rejects leave as
 * std::runtime_error, after withConnection() has closed the connection.
 */
#include "support/TempDatabase.h"

#include "store/ReplySchema.h"

#include <sqlite3.h>
#include <stdexcept>

namespace {

// A connection of its own, as another program's; closed when the work is done.
template <typename Work>
void withConnection(const QString &path, Work work)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed;
        // it is null only when SQLite could not allocate one. The text is copied first because
        // closing frees it.
        const std::string message = db ? sqlite3_errmsg(db) : "cannot open the database";
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    sqlite3_busy_timeout(db, 5000);
    try {
        work(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

void check(sqlite3 *db, int status)
{
    if (status != SQLITE_OK && status != SQLITE_DONE && status != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

} // namespace

// m_folder is read from m_dir, so m_dir must stay declared before it in the class. Copies share
// the folder, which is removed with the last of them.
TempDatabase::TempDatabase(Make make) : m_dir(std::make_shared<QTemporaryDir>()), m_folder(m_dir->path())
{
    if (make == Make::NoFile)
        return;
    exec(make == Make::WithTable ? QStringList{ReplySchema::createTableSql()} : QStringList{});
}

void TempDatabase::exec(const QStringList &statements) const
{
    withConnection(path(), [&](sqlite3 *db) {
        for (const QString &statement : statements)
            check(db, sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr));
        // An empty file is still made a database.
        if (statements.isEmpty())
            check(db, sqlite3_exec(db, "PRAGMA user_version = 0", nullptr, nullptr, nullptr));
    });
}

void TempDatabase::addReply(const QString &floor, const QString &user, const QString &content,
                            const QString &date) const
{
    withConnection(path(), [&](sqlite3 *db) {
        sqlite3_stmt *insert = nullptr;
        check(db, sqlite3_prepare_v2(db, "INSERT INTO data VALUES (?, ?, ?, ?)", -1, &insert, nullptr));
        const QString *values[] = {&floor, &user, &content, &date};
        for (int i = 0; i < 4; ++i) {
            // A null string is stored as SQL NULL and an empty one as empty text, though query()
            // shows both as an empty cell.
            if (values[i]->isNull()) {
                sqlite3_bind_null(insert, i + 1);
            } else {
                const QByteArray text = values[i]->toUtf8();
                // SQLite has to copy the bytes, since text is destroyed before sqlite3_step()
                // runs.
                sqlite3_bind_text(insert, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        const int status = sqlite3_step(insert);
        // Finalized before check() can throw: with a statement still open, sqlite3_close() would
        // refuse and leave the connection open.
        sqlite3_finalize(insert);
        check(db, status);
    });
}

QStringList TempDatabase::rows() const
{
    return query(QStringLiteral("SELECT * FROM data ORDER BY rowid"));
}

QStringList TempDatabase::query(const QString &sql, QChar separator) const
{
    QStringList result;
    withConnection(path(), [&](sqlite3 *db) {
        sqlite3_stmt *select = nullptr;
        check(db, sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &select, nullptr));
        while (sqlite3_step(select) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(select); ++i) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(select, i));
                // The length is asked for after the text, so it counts the UTF-8 bytes.
                cells << (text ? QString::fromUtf8(text, sqlite3_column_bytes(select, i)) : QString());
            }
            result << cells.join(separator);
        }
        sqlite3_finalize(select);
    });
    return result;
}
