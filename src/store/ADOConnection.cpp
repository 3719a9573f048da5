#include "store/ADOConnection.h"

#include "common/AppError.h"

#include <sqlite3.h>

namespace {
// A concurrent writer makes a statement wait this long before it fails as locked.
constexpr int busyTimeoutMs = 5000;
}

ADOConnection::ADOConnection(QString name) : m_name(std::move(name)) {}

ADOConnection::~ADOConnection()
{
    close();
}

void ADOConnection::setDatabaseFile(const QString &path)
{
    close();
    m_path = path;
}

void ADOConnection::open()
{
    if (m_db)
        return;
    sqlite3 *db = nullptr;
    // Read and write, never create: the program does not make its database.
    const int status = m_path.isEmpty()
        ? SQLITE_CANTOPEN
        : sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (status != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(status));
        sqlite3_close(db);
        throw DatabaseError(message);
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Write-ahead log with normal syncing: a posted reply is in the file once its statement returns,
    // and survives the program being killed; readers elsewhere are not blocked by our writes.
    // The first statement also tells a file that is no database.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        const int code = sqlite3_errcode(db);
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        // A read-only file cannot switch its journal; it still reads.
        if (code != SQLITE_READONLY && code != SQLITE_CANTOPEN) {
            sqlite3_close(db);
            throw DatabaseError(message);
        }
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    m_db = db;
}

void ADOConnection::close()
{
    if (!m_db)
        return;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}
