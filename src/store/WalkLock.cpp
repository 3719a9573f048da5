/*
 * Keeps one row per thread in a database table that says which process walks it and when it last
 * gave a sign of life. acquire looks for a live holder and writes the row in one transaction, beat
 * renews the time during the walk, and release deletes the row. Rows of dead holders are passed
 * over when looking and overwritten by the next acquire, so nothing has to clean them up. The
 * owner is known by process id and host name together.
 */
#include "store/WalkLock.h"

#include "common/ProcessLife.h"
#include "store/ADOConnection.h"
#include "store/SqliteCalls.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSysInfo>

#include <sqlite3.h>

namespace {

using namespace SqliteCalls;

// The primary key on thread allows one holder per thread and is what lets the INSERT OR REPLACE in
// acquire overwrite an old row.
const char *const createTable = "CREATE TABLE IF NOT EXISTS vantorel_walk_lock (thread TEXT PRIMARY KEY, "
                                "pid INTEGER NOT NULL, host TEXT NOT NULL, program TEXT NOT NULL, "
                                "heartbeat INTEGER NOT NULL)";

bool lockTableExists(sqlite3 *db)
{
    return tableExists(db, "vantorel_walk_lock");
}

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString thisHost()
{
    return QSysInfo::machineHostName();
}

bool isThisProcess(const WalkLock::Holder &holder)
{
    // Process ids repeat between machines, so the host must match too. A second WalkLock in the
    // same process is not an other holder, and its acquire succeeds.
    return holder.pid == QCoreApplication::applicationPid() && holder.host == thisHost();
}

// A holder still walking: its heartbeat is fresh and, on this machine, its process is there.
bool alive(const WalkLock::Holder &holder)
{
    const qint64 age = nowSeconds() - holder.heartbeat.toSecsSinceEpoch();
    // An age of exactly 60 seconds still counts as alive, 61 does not. A heartbeat ahead of this
    // machine's clock gives a negative age and counts as fresh.
    if (age > WalkLock::staleAfterSeconds)
        return false;
    // The process id can be looked up only on the machine it belongs to; for a holder elsewhere
    // the heartbeat alone decides.
    if (holder.host == thisHost() && ProcessLife::gone(holder.pid))
        return false;
    return true;
}

WalkLock::Holder holderAt(sqlite3_stmt *row)
{
    // The column order is that of both queries in liveOtherHolder: pid, host, program, heartbeat.
    return {sqlite3_column_int64(row, 0), textAt(row, 1), textAt(row, 2),
            QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(row, 3), Qt::UTC)};
}

std::optional<WalkLock::Holder> liveOtherHolder(sqlite3 *db, const QString *thread)
{
    // The table is made by acquire, so before the first walk there is none and nobody holds
    // anything. A null thread asks about all threads.
    if (!lockTableExists(db))
        return std::nullopt;
    const Statement query = prepare(db, thread ? "SELECT pid, host, program, heartbeat FROM vantorel_walk_lock "
                                                 "WHERE thread = ?"
                                               : "SELECT pid, host, program, heartbeat FROM vantorel_walk_lock");
    if (thread)
        bindText(query.get(), 1, *thread);
    int status;
    while ((status = sqlite3_step(query.get())) == SQLITE_ROW) {
        const WalkLock::Holder holder = holderAt(query.get());
        if (!isThisProcess(holder) && alive(holder))
            return holder;
    }
    if (status != SQLITE_DONE)
        fail(db);
    return std::nullopt;
}

} // namespace

WalkLock::WalkLock(ADOConnection &connection, QString thread, QString program)
    : m_connection(connection), m_thread(std::move(thread)), m_program(std::move(program))
{
}

WalkLock::~WalkLock()
{
    try {
        release();
    } catch (...) {
        // The heartbeat runs out on its own.
    }
}

std::optional<WalkLock::Holder> WalkLock::acquire()
{
    m_connection.requireWritable();
    sqlite3 *db = databaseOf(m_connection);
    exec(db, createTable);
    std::optional<Holder> other;
    // The look and the insert share one write lock; apart, two processes could both find the
    // thread free and both take it. Returning early from the lambda commits a transaction that
    // wrote nothing.
    inTransaction(db, [&] {
        other = liveOtherHolder(db, &m_thread);
        if (other)
            return;
        const Statement take = prepare(db, "INSERT OR REPLACE INTO vantorel_walk_lock (thread, pid, host, program, "
                                           "heartbeat) VALUES (?, ?, ?, ?, ?)");
        bindText(take.get(), 1, m_thread);
        sqlite3_bind_int64(take.get(), 2, QCoreApplication::applicationPid());
        bindText(take.get(), 3, thisHost());
        bindText(take.get(), 4, m_program);
        sqlite3_bind_int64(take.get(), 5, nowSeconds());
        stepToEnd(db, take.get());
    });
    if (other)
        return other;
    // Reached only after the commit: when the transaction throws, this call has not marked the
    // lock as held.
    m_held = true;
    m_lastBeatMs = QDateTime::currentMSecsSinceEpoch();
    return std::nullopt;
}

void WalkLock::beat()
{
    if (!m_held || !m_connection.connected())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // At 9999 ms since the last beat nothing is written, at 10000 ms the row is renewed. That
    // leaves room for several missed beats before the 60 seconds run out.
    if (now - m_lastBeatMs < heartbeatSeconds * 1000)
        return;
    sqlite3 *db = m_connection.handle();
    // Autocommit is off inside a transaction. A heartbeat written there would stay unseen by other
    // processes until the commit and would be lost in a rollback.
    if (!sqlite3_get_autocommit(db))
        return;
    // Matching pid and host as well means that a row taken over by another process is left alone.
    const Statement touch =
        prepare(db, "UPDATE vantorel_walk_lock SET heartbeat = ? WHERE thread = ? AND pid = ? AND host = ?");
    sqlite3_bind_int64(touch.get(), 1, nowSeconds());
    bindText(touch.get(), 2, m_thread);
    sqlite3_bind_int64(touch.get(), 3, QCoreApplication::applicationPid());
    bindText(touch.get(), 4, thisHost());
    if (sqlite3_step(touch.get()) == SQLITE_DONE)
        m_lastBeatMs = now;
}

void WalkLock::release()
{
    if (!m_held)
        return;
    // Cleared before the delete, so when that fails the destructor does not try again and the row
    // is left to grow stale.
    m_held = false;
    sqlite3 *db = databaseOf(m_connection);
    const Statement drop = prepare(db, "DELETE FROM vantorel_walk_lock WHERE thread = ? AND pid = ? AND host = ?");
    bindText(drop.get(), 1, m_thread);
    sqlite3_bind_int64(drop.get(), 2, QCoreApplication::applicationPid());
    bindText(drop.get(), 3, thisHost());
    if (sqlite3_step(drop.get()) != SQLITE_DONE)
        fail(db);
}

std::optional<WalkLock::Holder> WalkLock::anyOtherHolder(ADOConnection &connection)
{
    return liveOtherHolder(databaseOf(connection), nullptr);
}

QString WalkLock::refusal(const QString &thread, const Holder &holder)
{
    return QStringLiteral("%1 正由另一个程序统计(%2，进程 %3，主机 %4)，请等它结束后再试。")
        .arg(thread, holder.program)
        .arg(holder.pid)
        .arg(holder.host);
}
