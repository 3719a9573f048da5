/*
 * Keeps, beside the replies in `data`, what a later walk of a thread needs: its progress, the
 * stored replies with the values they had, edits and moves seen, and pages read. storePage is the
 * centre: it writes a page's replies and their records in one transaction, so rows and progress
 * cannot drift apart. load, knownReplies, forumFloors and threads give empty results while the
 * tables are missing; ensureTables makes them on the first write. Records reach their rows through
 * one shared join condition. The methods share the connection, a few kept statements and
 * m_tablesMade.
 */
#include "store/WalkStore.h"

#include "forum/ForumPages.h"
#include "forum/ThreadReader.h"

#include "common/AppError.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplyStore.h"
#include "store/ReplySchema.h"
#include "store/SqliteCalls.h"

#include <QDateTime>
#include <QUrl>

#include <sqlite3.h>

namespace {

using namespace SqliteCalls;


// A record holds a row of `data` (d) only while the row has the values recorded (r): a deleted row's rowid
// taken by another row, or rowids renumbered by a VACUUM, never make a record name another reply.
const char *const rowStillHeld = "d.rowid = r.reply_rowid AND d.\"楼层\" IS r.label AND d.\"用户名\" IS r.user "
                                 "AND d.\"回复内容\" IS r.content AND d.\"回复日期\" IS r.date";

QByteArray withHeldCondition(const char *sql)
{
    // The query must name `data` d and vantorel_replies r, since the condition uses those aliases.
    // Each %HELD% in the text is replaced. The condition compares with IS, so two NULLs count as
    // the same value.
    return QByteArray(sql).replace("%HELD%", rowStillHeld);
}

// The number the forum showed a stored reply with when last read, where it moved since (NULL otherwise), as a
// column of a query whose reply record key is `replyKey`.
QByteArray shownNowColumn(sqlite3 *db, const char *replyKey)
{
    // The table is made by the first recordMove, so a query naming it before then would fail to
    // prepare; the constant NULL keeps the number of columns the same.
    if (!tableExists(db, "vantorel_floor_moves"))
        return "NULL";
    // Moves are only ever added, so the highest rowid is the latest. replyKey becomes part of the
    // SQL and has to be a column name of the outer query.
    return QByteArray("(SELECT m.floor FROM vantorel_floor_moves m WHERE m.reply = ") + replyKey
        + " ORDER BY m.rowid DESC LIMIT 1)";
}

} // namespace

QString threadKeyOfAddress(const QString &typed)
{
    // The key is built from the thread the chosen reader gives, not from the text as typed, so
    // what the reader makes of an address decides which records it finds.
    return threadKey(threadReaderFor(typed)->thread());
}

// Brings spellings of one address to one key: outer blanks go, scheme and host become lower case,
// a default or empty port is dropped. The path keeps its case, as servers may tell paths apart by
// it. The result is the thread value of the tables, so a change here would cut existing records
// off from their threads.
QString threadKey(const QString &address)
{
    const QString trimmed = address.trimmed();
    const qsizetype schemeEnd = trimmed.indexOf(QStringLiteral("://"));
    // Text without a scheme, or with nothing before the separator, is not taken apart and keeps
    // its case.
    if (schemeEnd <= 0)
        return trimmed;
    // The search starts behind the three characters of the separator, so its own slashes are not
    // taken for the path. Without a path, the -1 below takes all the rest as authority.
    const qsizetype pathStart = trimmed.indexOf(u'/', schemeEnd + 3);
    const QString scheme = trimmed.left(schemeEnd).toLower();
    QString authority = trimmed.mid(schemeEnd + 3, pathStart < 0 ? -1 : pathStart - schemeEnd - 3).toLower();
    const QString rest = pathStart < 0 ? QString() : trimmed.mid(pathStart);
    // A port is what follows the last colon after the host (an IPv6 host is bracketed).
    const qsizetype colon = authority.lastIndexOf(u':');
    // In a bracketed host with its last colon at 2 and the closing bracket at 4, the colon belongs
    // to the host. A colon at 5 lies behind the bracket and starts a port.
    if (colon > authority.lastIndexOf(u']') && colon >= 0) {
        const QString port = authority.mid(colon + 1);
        if ((scheme == QLatin1String("http") && port == QLatin1String("80"))
            || (scheme == QLatin1String("https") && port == QLatin1String("443")) || port.isEmpty())
            authority.truncate(colon);
    }
    return scheme + QStringLiteral("://") + authority + rest;
}


// A prepared statement belongs to the handle it was prepared on, so the handle is remembered
// beside it and compared on each use.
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

// Defaulted here and not in the class, because the unique_ptr members can delete a KeptStatement
// only where the type is complete.
WalkStore::~WalkStore() = default;

void WalkStore::requireWritable()
{
    m_connection.requireWritable();
}

// Returns a statement that is prepared once per handle and used again for later replies and pages,
// ready to be bound. The slot keeps ownership; the pointer holds until the slot is prepared anew.
// One slot must be used with one SQL text, since the text is not compared.
sqlite3_stmt *WalkStore::kept(KeptStatement &slot, const char *sql)
{
    sqlite3 *db = databaseOf(m_connection);
    if (slot.db != db || !slot.statement) {
        slot.statement = prepare(db, sql);
        slot.db = db;
    }
    // A stepped statement refuses new bindings until it is reset. Clearing the old ones makes a
    // parameter left unbound NULL instead of the value of the previous reply, which recordReply
    // depends on.
    sqlite3_reset(slot.statement.get());
    sqlite3_clear_bindings(slot.statement.get());
    return slot.statement.get();
}

void WalkStore::writeStart(const QString &thread, const PageStart &start)
{
    sqlite3 *db = databaseOf(m_connection);
    // The upsert changes only the columns named. INSERT OR REPLACE would delete the row first,
    // losing per_page and title and giving a new rowid, by which threads() sorts.
    sqlite3_stmt *save = kept(*m_saveStart,
                              "INSERT INTO vantorel_walk (thread, page, floor_no, pending_name, pending_content, "
                              "pending_date) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(thread) DO UPDATE SET "
                              "page = excluded.page, floor_no = excluded.floor_no, pending_name = "
                              "excluded.pending_name, pending_content = excluded.pending_content, pending_date = "
                              "excluded.pending_date");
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
    // Only a positive answer is remembered; while tables are missing, the database is asked again
    // on each call.
    if (m_tablesMade)
        return true;
    sqlite3 *db = databaseOf(m_connection);
    // The two column checks make tables of an older shape count as missing, so that ensureTables
    // runs and adds the columns before any query names them.
    m_tablesMade = tableExists(db, "vantorel_replies") && tableExists(db, "vantorel_edits")
        && tableExists(db, "vantorel_walk") && columnExists(db, "vantorel_walk", "per_page")
        && columnExists(db, "vantorel_replies", "post_id");
    return m_tablesMade;
}

// Brings the tables to their present shape, from nothing or from an older one. It opens a
// transaction of its own, so it must be called outside any other; storePage calls it before its
// BEGIN.
void WalkStore::ensureTables()
{
    if (tablesExist())
        return;
    sqlite3 *db = databaseOf(m_connection);
    inTransaction(db, [&] {
        exec(db, "CREATE TABLE IF NOT EXISTS vantorel_walk (thread TEXT PRIMARY KEY, page INTEGER NOT NULL, "
                 "floor_no INTEGER NOT NULL, pending_name BLOB, pending_content BLOB, pending_date BLOB)");
        // The CREATE above leaves these columns out, so new tables get them here as well. Both are
        // added in one transaction, so finding per_page is enough to know that title is there.
        if (!columnExists(db, "vantorel_walk", "per_page")) {
            exec(db, "ALTER TABLE vantorel_walk ADD COLUMN per_page INTEGER NOT NULL DEFAULT 0");
            exec(db, "ALTER TABLE vantorel_walk ADD COLUMN title TEXT");
        }
        // The values are kept beside the rowid so that a record can tell its own row from another. No index:
        // it would cost a page more in every reply's commit, and the records are read once per walk.
        exec(db, "CREATE TABLE IF NOT EXISTS vantorel_replies (id INTEGER PRIMARY KEY, thread TEXT NOT NULL, "
                 "page INTEGER NOT NULL, position INTEGER, floor_no INTEGER NOT NULL, label TEXT, user TEXT, "
                 "content TEXT, date TEXT, reply_rowid INTEGER NOT NULL)");
        exec(db, "CREATE TABLE IF NOT EXISTS vantorel_edits (reply INTEGER NOT NULL, new_content TEXT, "
                 "seen TEXT NOT NULL)");
        // The forum's own post ids (Discuz! X, PHPWind), added to records kept before they were known.
        if (!columnExists(db, "vantorel_replies", "post_id"))
            exec(db, "ALTER TABLE vantorel_replies ADD COLUMN post_id TEXT");
        // Links kept by earlier versions: rowids only, taken over with the values their rows hold now.
        if (tableExists(db, "vantorel_walk_rows")) {
            // CAST reads leading digits, so a label of 12楼 gives floor 12, while 楼主, the opening
            // post, is set to 0. The position is unknown and stays NULL. The old table is dropped
            // in the same transaction, so the links are taken over once.
            exec(db, "INSERT INTO vantorel_replies (thread, page, position, floor_no, label, user, content, "
                     "date, reply_rowid) SELECT w.thread, w.page, NULL, CASE WHEN d.\"楼层\" = '楼主' THEN 0 "
                     "ELSE CAST(d.\"楼层\" AS INTEGER) END, d.\"楼层\", d.\"用户名\", d.\"回复内容\", "
                     "d.\"回复日期\", w.reply_rowid FROM vantorel_walk_rows w JOIN data d ON d.rowid = "
                     "w.reply_rowid ORDER BY w.rowid");
            exec(db, "DROP TABLE vantorel_walk_rows");
        }
    });
    // Set only after the commit; a failed upgrade is tried again by the next call.
    m_tablesMade = true;
}

std::optional<SavedWalk> WalkStore::load(const QString &thread)
{
    if (!tablesExist())
        return std::nullopt;
    sqlite3 *db = databaseOf(m_connection);
    const Statement progress = prepare(db, "SELECT page, floor_no, pending_name, pending_content, pending_date, "
                                           "per_page, title FROM vantorel_walk WHERE thread = ?");
    bindText(progress.get(), 1, thread);
    // Without a progress row there is no saved walk, even if reply records of the thread exist.
    if (sqlite3_step(progress.get()) != SQLITE_ROW)
        return std::nullopt;
    SavedWalk saved;
    saved.start.page = sqlite3_column_int(progress.get(), 0);
    saved.start.floorNo = sqlite3_column_int(progress.get(), 1);
    saved.start.pending = {blobAt(progress.get(), 2), blobAt(progress.get(), 3), blobAt(progress.get(), 4)};
    saved.perPage = sqlite3_column_int(progress.get(), 5);
    saved.title = textAt(progress.get(), 6);

    // Counts only records whose row in `data` is still there with unchanged values, so deleted or
    // altered rows lower the number.
    const Statement present =
        prepare(db, withHeldCondition("SELECT count(*) FROM vantorel_replies r JOIN data d ON %HELD% "
                                      "WHERE r.thread = ?"));
    bindText(present.get(), 1, thread);
    if (sqlite3_step(present.get()) == SQLITE_ROW)
        saved.rowsPresent = sqlite3_column_int64(present.get(), 0);
    return saved;
}

// Gives the thread's records in the order they were stored, including those whose row in `data` is
// gone, since the join to `data` is not made here.
std::vector<KnownReply> WalkStore::knownReplies(const QString &thread)
{
    std::vector<KnownReply> known;
    if (!tablesExist())
        return known;
    sqlite3 *db = databaseOf(m_connection);
    const bool postIds = columnExists(db, "vantorel_replies", "post_id");
    const QByteArray sql = QByteArray("SELECT id, page, position, floor_no, user, content, date, reply_rowid, ")
        + (postIds ? "post_id" : "NULL") + ", " + shownNowColumn(db, "vantorel_replies.id")
        + " FROM vantorel_replies WHERE thread = ? ORDER BY id";
    const Statement rows = prepare(db, sql.constData());
    bindText(rows.get(), 1, thread);
    eachRow(db, rows.get(), [&](sqlite3_stmt *row) {
        KnownReply reply;
        reply.id = sqlite3_column_int64(row, 0);
        reply.page = sqlite3_column_int(row, 1);
        // NULL marks a record taken over without a position. It becomes -1, because 0 would be a
        // position like any other.
        reply.position = sqlite3_column_type(row, 2) == SQLITE_NULL ? -1 : sqlite3_column_int(row, 2);
        reply.floorNo = sqlite3_column_int(row, 3);
        reply.reply = {textAt(row, 4), textAt(row, 5), textAt(row, 6)};
        reply.rowId = sqlite3_column_int64(row, 7);
        reply.postId = textAt(row, 8);
        // A move counts only where it differs from the stored position. With position 12 and a
        // latest move to 15, shownNow is 15; after a later move back to 12 it is left at its
        // default.
        if (sqlite3_column_type(row, 9) != SQLITE_NULL && sqlite3_column_int(row, 9) != reply.position)
            reply.shownNow = sqlite3_column_int(row, 9);
        known.push_back(std::move(reply));
    });
    return known;
}

// Reads the user of the first record with floor 0, the opening post.
QString WalkStore::openingPoster(const QString &thread)
{
    if (!tablesExist())
        return {};
    sqlite3 *db = databaseOf(m_connection);
    const Statement first = prepare(db, "SELECT user FROM vantorel_replies WHERE thread = ? AND floor_no = 0 "
                                        "ORDER BY id LIMIT 1");
    bindText(first.get(), 1, thread);
    if (sqlite3_step(first.get()) != SQLITE_ROW)
        return {};
    const QString user = textAt(first.get(), 0);
    // A null result means that no opening post is recorded, so a recorded one without a user name
    // must come back as empty but not null.
    return user.isNull() ? QStringLiteral("") : user;
}

namespace {
// Declared ahead because storePage needs it; the definition is further down, beside the other
// removals.
void dropThread(sqlite3 *db, const QString &thread, bool withRows);
}

// Writes one page as a unit: either all of it is stored or none. It fills in rowId and id of
// page.replies for the caller; after an exception the ids already filled in name rows that were
// rolled back. Returns the number of edits newly recorded.
int WalkStore::storePage(PageWrite &page, ADODataSet &rows)
{
    ensureTables();
    sqlite3 *db = databaseOf(m_connection);
    // Outside the try, so that a BEGIN that fails does not lead to a ROLLBACK of a transaction
    // this call did not open.
    stepToEnd(db, kept(*m_begin, "BEGIN IMMEDIATE"));
    int editsRecorded = 0;
    try {
        // Must come before writeStart, because dropThread deletes the thread's progress row too.
        if (page.startAgain)
            dropThread(db, page.thread, true);
        // The UPDATEs of per_page and title below change an existing row only, so for a new thread
        // the row has to be inserted first.
        if (page.start)
            writeStart(page.thread, *page.start);
        for (size_t i = 0; i < page.replies.size(); ++i) {
            KnownReply &reply = page.replies[i];
            appendReplyValues(rows, reply.floorNo, reply.reply.user, reply.reply.content, reply.reply.date, true);
            // Taken before recordReply, which stores it in the record and makes an insert of its
            // own. The labels run parallel to the replies; a missing one makes at() throw, which
            // undoes the page.
            reply.rowId = rows.lastInsertRowId();
            reply.id = recordReply(page.thread, reply, page.labels.at(i));
            if (reply.shownNow >= 0)
                recordMove(reply.id, reply.shownNow);
        }
        // Marks the thread as already numbered the way the forum shows it, so that
        // adoptShownFloors does not shift these floors later.
        if (!page.replies.empty())
            markShownFloors(page.thread);
        for (const auto &[replyId, newText] : page.edits) {
            // recordEdit answers false for a text that is already the latest one known, so reading
            // a page again does not raise the count.
            if (recordEdit(replyId, newText))
                ++editsRecorded;
        }
        for (const auto &[replyId, shownNow] : page.moves)
            recordMove(replyId, shownNow);
        // A page number of 0 means there is no page reading to note. Reading a page again replaces
        // its time, as thread and page form the key.
        if (page.pageRead > 0) {
            exec(db, "CREATE TABLE IF NOT EXISTS vantorel_page_reads (thread TEXT NOT NULL, page INTEGER NOT NULL, "
                     "read_at TEXT NOT NULL, PRIMARY KEY (thread, page))");
            const Statement save = prepare(db, "INSERT OR REPLACE INTO vantorel_page_reads (thread, page, read_at) "
                                               "VALUES (?, ?, ?)");
            bindText(save.get(), 1, page.thread);
            sqlite3_bind_int(save.get(), 2, page.pageRead);
            bindText(save.get(), 3, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            stepToEnd(db, save.get());
        }
        // Zero stands for not known and leaves an earlier value in place; an empty title below is
        // treated the same way.
        if (page.perPage > 0) {
            const Statement save = prepare(db, "UPDATE vantorel_walk SET per_page = ? WHERE thread = ?");
            sqlite3_bind_int(save.get(), 1, page.perPage);
            bindText(save.get(), 2, page.thread);
            stepToEnd(db, save.get());
        }
        if (!page.title.isEmpty()) {
            const Statement save = prepare(db, "UPDATE vantorel_walk SET title = ? WHERE thread = ?");
            bindText(save.get(), 1, page.title);
            bindText(save.get(), 2, page.thread);
            stepToEnd(db, save.get());
        }
        // Inside the try, so a commit that fails is rolled back as well and does not leave the
        // transaction open.
        stepToEnd(db, kept(*m_commit, "COMMIT"));
    } catch (...) {
        // Called directly and not through exec: an error of the rollback itself must not take the
        // place of the exception being passed on.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        rows.dropHeld();
        throw;
    }
    return editsRecorded;
}

qint64 WalkStore::recordReply(const QString &thread, const KnownReply &reply, const QString &label)
{
    sqlite3 *db = databaseOf(m_connection);
    sqlite3_stmt *link = kept(*m_link, "INSERT INTO vantorel_replies (thread, page, position, floor_no, label, "
                                       "user, content, date, reply_rowid, post_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    bindText(link, 1, thread);
    sqlite3_bind_int(link, 2, reply.page);
    // A negative position is left unbound and so stored as NULL, which knownReplies reads back as
    // -1. The post id below is handled likewise when empty.
    if (reply.position >= 0)
        sqlite3_bind_int(link, 3, reply.position);
    sqlite3_bind_int(link, 4, reply.floorNo);
    bindText(link, 5, label);
    bindText(link, 6, reply.reply.user);
    bindText(link, 7, reply.reply.content);
    bindText(link, 8, reply.reply.date);
    sqlite3_bind_int64(link, 9, reply.rowId);
    if (!reply.postId.isEmpty())
        bindText(link, 10, reply.postId);
    stepToEnd(db, link);
    // The id column is an INTEGER PRIMARY KEY and therefore the rowid itself, so this is the new
    // record's id.
    return sqlite3_last_insert_rowid(db);
}

// Adds a text to the reply's history unless it equals the latest one. Texts A, B, B, A give three
// rows: the repeated B is skipped, while the return to A is kept, as only the last row is
// compared.
bool WalkStore::recordEdit(qint64 replyId, const QString &newText)
{
    sqlite3 *db = databaseOf(m_connection);
    const Statement last = prepare(db, "SELECT new_content FROM vantorel_edits WHERE reply = ? ORDER BY rowid DESC "
                                       "LIMIT 1");
    sqlite3_bind_int64(last.get(), 1, replyId);
    if (sqlite3_step(last.get()) == SQLITE_ROW && textAt(last.get(), 0) == newText)
        return false;
    const Statement save = prepare(db, "INSERT INTO vantorel_edits (reply, new_content, seen) VALUES (?, ?, ?)");
    sqlite3_bind_int64(save.get(), 1, replyId);
    bindText(save.get(), 2, newText);
    bindText(save.get(), 3, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    stepToEnd(db, save.get());
    return true;
}

void WalkStore::recordMove(qint64 replyId, int shownNow)
{
    sqlite3 *db = databaseOf(m_connection);
    // Made on first use and not in ensureTables, so readers of this table have to check that it
    // exists.
    exec(db, "CREATE TABLE IF NOT EXISTS vantorel_floor_moves (reply INTEGER NOT NULL, floor INTEGER NOT NULL, "
             "seen TEXT NOT NULL)");
    // Appends without comparing with earlier moves; shownNowColumn takes the latest row, so the
    // older ones are history.
    const Statement save = prepare(db, "INSERT INTO vantorel_floor_moves (reply, floor, seen) VALUES (?, ?, ?)");
    sqlite3_bind_int64(save.get(), 1, replyId);
    sqlite3_bind_int(save.get(), 2, shownNow);
    bindText(save.get(), 3, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    stepToEnd(db, save.get());
}

std::vector<PageRead> WalkStore::pageReads(const QString &thread)
{
    std::vector<PageRead> reads;
    sqlite3 *db = databaseOf(m_connection);
    // Asks for this table alone and not for tablesExist, because it is made separately by the
    // first storePage that has a page number.
    if (!tableExists(db, "vantorel_page_reads"))
        return reads;
    const Statement rows = prepare(db, "SELECT page, read_at FROM vantorel_page_reads WHERE thread = ? ORDER BY page");
    bindText(rows.get(), 1, thread);
    eachRow(db, rows.get(), [&](sqlite3_stmt *row) { reads.push_back({sqlite3_column_int(row, 0), textAt(row, 1)}); });
    return reads;
}

QString WalkStore::deadline(const QString &thread)
{
    sqlite3 *db = databaseOf(m_connection);
    // No table and no row both give a null string, so a caller cannot tell them apart and need
    // not.
    if (!tableExists(db, "vantorel_deadline"))
        return {};
    const Statement row = prepare(db, "SELECT deadline FROM vantorel_deadline WHERE thread = ?");
    bindText(row.get(), 1, thread);
    QString found;
    // The thread is the primary key, so at most one row comes; eachRow is used for its error
    // check.
    eachRow(db, row.get(), [&](sqlite3_stmt *r) { found = textAt(r, 0); });
    return found;
}

// Stores the deadline of a thread, or removes it when the text is empty. It is one statement that
// commits by itself, and it does not need the thread to have been walked.
void WalkStore::setDeadline(const QString &thread, const QString &deadline)
{
    m_connection.requireWritable();
    sqlite3 *db = databaseOf(m_connection);
    exec(db, "CREATE TABLE IF NOT EXISTS vantorel_deadline (thread TEXT PRIMARY KEY, deadline TEXT NOT NULL)");
    // The numbered parameters let both statements take the thread at ?1; ?2 exists only in the
    // insert and is bound only for it.
    const Statement change = prepare(db, deadline.isEmpty()
                                             ? "DELETE FROM vantorel_deadline WHERE thread = ?1"
                                             : "INSERT OR REPLACE INTO vantorel_deadline (thread, deadline) VALUES (?1, ?2)");
    bindText(change.get(), 1, thread);
    if (!deadline.isEmpty())
        bindText(change.get(), 2, deadline);
    if (sqlite3_step(change.get()) != SQLITE_DONE)
        fail(db);
}

// Lists the edits of one thread, or of all threads when thread is empty. The rows are grouped by
// thread and reply, each reply's edits from oldest to newest. Each entry pairs the text stored
// first with one later text, so consecutive edits are not differences from one another.
std::vector<ReplyEdit> WalkStore::edits(const QString &thread)
{
    std::vector<ReplyEdit> found;
    if (!tablesExist())
        return found;
    sqlite3 *db = databaseOf(m_connection);
    const Statement rows = prepare(db, "SELECT r.thread, r.floor_no, r.position, r.user, r.content, e.new_content, "
                                       "e.seen FROM vantorel_edits e JOIN vantorel_replies r ON r.id = e.reply "
                                       "WHERE ?1 = '' OR r.thread = ?1 ORDER BY r.thread, r.id, e.rowid");
    bindText(rows.get(), 1, thread);
    eachRow(db, rows.get(), [&](sqlite3_stmt *row) {
        ReplyEdit edit;
        edit.thread = textAt(row, 0);
        edit.floorNo = sqlite3_column_int(row, 1);
        edit.position = sqlite3_column_type(row, 2) == SQLITE_NULL ? -1 : sqlite3_column_int(row, 2);
        edit.user = textAt(row, 3);
        edit.storedText = textAt(row, 4);
        edit.newText = textAt(row, 5);
        edit.seen = textAt(row, 6);
        found.push_back(std::move(edit));
    });
    return found;
}

namespace {
// The statements that drop a thread's records; its rows in `data` go first where asked.
void dropThread(sqlite3 *db, const QString &thread, bool withRows)
{
    // The order matters: rows of `data`, edits and moves are found through vantorel_replies, so
    // its records go only after them. There is no transaction here; storePage and forget each call
    // it inside theirs. Deadlines and numbering marks are not touched.
    std::vector<QByteArray> statements;
    // Without this the thread's replies stay in `data` but lose their records, and
    // rowOfNoThreadCondition then matches them.
    if (withRows)
        statements.push_back(withHeldCondition("DELETE FROM data WHERE rowid IN (SELECT d.rowid FROM "
                                               "vantorel_replies r JOIN data d ON %HELD% WHERE r.thread = ?)"));
    statements.push_back("DELETE FROM vantorel_edits WHERE reply IN (SELECT id FROM vantorel_replies WHERE "
                         "thread = ?)");
    if (tableExists(db, "vantorel_floor_moves"))
        statements.push_back("DELETE FROM vantorel_floor_moves WHERE reply IN (SELECT id FROM vantorel_replies "
                             "WHERE thread = ?)");
    statements.push_back("DELETE FROM vantorel_replies WHERE thread = ?");
    statements.push_back("DELETE FROM vantorel_walk WHERE thread = ?");
    if (tableExists(db, "vantorel_page_reads"))
        statements.push_back("DELETE FROM vantorel_page_reads WHERE thread = ?");
    // Each text in the list has exactly one parameter, the thread, which is why one loop can bind
    // them all.
    for (const QByteArray &sql : statements) {
        const Statement remove = prepare(db, sql.constData());
        bindText(remove.get(), 1, thread);
        stepToEnd(db, remove.get());
    }
}
} // namespace

// Moves a thread stored under the older numbering to the floors the forum shows, once per thread,
// and returns how many rows of `data` were relabelled. It returns 0 when there are no records,
// when the thread is already marked, or when only the mark had to be set.
int WalkStore::adoptShownFloors(const QString &thread, bool firstPostIsOne)
{
    // A thread without records has nothing to relabel; its first page stored marks it. A database that does not
    // open holds none either: the walk says so when it stores, as ever.
    try {
        if (!tablesExist())
            return 0;
    } catch (const AppError &) {
        return 0;
    }
    sqlite3 *db = databaseOf(m_connection);
    const Statement recorded = prepare(db, "SELECT 1 FROM vantorel_replies WHERE thread = ? LIMIT 1");
    bindText(recorded.get(), 1, thread);
    if (sqlite3_step(recorded.get()) != SQLITE_ROW)
        return 0;
    // The row's presence is the mark; its value is not read. The table may be missing, as
    // markShownFloors makes it.
    const auto marked = [&] {
        if (!tableExists(db, "vantorel_numbering"))
            return false;
        const Statement mark = prepare(db, "SELECT 1 FROM vantorel_numbering WHERE thread = ?");
        bindText(mark.get(), 1, thread);
        return sqlite3_step(mark.get()) == SQLITE_ROW;
    };
    // A first look without the write lock, so that a thread already marked costs only a read.
    if (marked())
        return 0;
    int relabelled = 0;
    inTransaction(db, [&] {
        // Asked again under the write lock: another program opening the thread meanwhile relabels it once only.
        if (marked())
            return;
        // Set even when no label changes, so that the next opening stops at the mark. Being in the
        // same transaction, it is undone with the relabelling if that fails.
        markShownFloors(thread);
        // The forum counts the opening post as 1, so the first answer, stored as floor 1, is shown
        // as 2. The opening post has floor 0 and is excluded throughout.
        if (firstPostIsOne) {
            // `data` first, while its rows still hold the labels the records name.
            const Statement rows = prepare(
                db, withHeldCondition("UPDATE data SET \"楼层\" = (SELECT (r.floor_no + 1) || '楼' FROM vantorel_replies r "
                                      "JOIN data d ON %HELD% WHERE d.rowid = data.rowid AND r.thread = ?1 AND "
                                      "r.floor_no > 0) WHERE rowid IN (SELECT d.rowid FROM vantorel_replies r JOIN data d "
                                      "ON %HELD% WHERE r.thread = ?1 AND r.floor_no > 0)")
                        .constData());
            bindText(rows.get(), 1, thread);
            stepToEnd(db, rows.get());
            // sqlite3_changes tells of the latest statement only, so it is read before the records
            // are updated.
            relabelled = sqlite3_changes(db);
            // The right-hand sides all see the old values: floor 1 with position 5 becomes floor
            // 2, label 2楼 and position 6. A NULL position stays NULL. The labels must match those
            // just written to `data`, or the records would no longer hold their rows. The saved
            // progress moves by one too, so that a resumed walk counts on from the new numbers.
            for (const char *sql : {"UPDATE vantorel_replies SET floor_no = floor_no + 1, label = (floor_no + 1) || '楼', "
                                    "position = CASE WHEN position > 0 THEN position + 1 ELSE position END "
                                    "WHERE thread = ?1 AND floor_no > 0",
                                    "UPDATE vantorel_walk SET floor_no = floor_no + 1 WHERE thread = ?1 AND floor_no > 0"}) {
                const Statement records = prepare(db, sql);
                bindText(records.get(), 1, thread);
                stepToEnd(db, records.get());
            }
        }
    });
    return relabelled;
}

void WalkStore::markShownFloors(const QString &thread)
{
    sqlite3 *db = databaseOf(m_connection);
    exec(db, "CREATE TABLE IF NOT EXISTS vantorel_numbering (thread TEXT PRIMARY KEY, shown_floors INTEGER NOT NULL)");
    // OR IGNORE lets storePage call this for each page with replies; an existing mark is left as
    // it is.
    const Statement mark = prepare(db, "INSERT OR IGNORE INTO vantorel_numbering (thread, shown_floors) VALUES (?, 1)");
    bindText(mark.get(), 1, thread);
    stepToEnd(db, mark.get());
}

// Drops the thread's progress and records but keeps its replies in `data`. A later load finds no
// saved walk.
void WalkStore::forget(const QString &thread)
{
    if (!tablesExist())
        return;
    sqlite3 *db = databaseOf(m_connection);
    inTransaction(db, [&] { dropThread(db, thread, false); });
}


void WalkStore::clearAll()
{
    m_connection.requireWritable();
    sqlite3 *db = databaseOf(m_connection);
    // Asked before the transaction, since deleting from a table that does not exist would fail and
    // undo the whole clearing. Deadlines and numbering marks stay.
    const bool recordsKept = tablesExist();
    inTransaction(db, [&] {
        exec(db, "DELETE FROM data");
        if (recordsKept) {
            exec(db, "DELETE FROM vantorel_edits");
            exec(db, "DELETE FROM vantorel_replies");
            exec(db, "DELETE FROM vantorel_walk");
        }
        if (tableExists(db, "vantorel_page_reads"))
            exec(db, "DELETE FROM vantorel_page_reads");
        if (tableExists(db, "vantorel_floor_moves"))
            exec(db, "DELETE FROM vantorel_floor_moves");
    });
}

qint64 WalkStore::rowCount()
{
    sqlite3 *db = databaseOf(m_connection);
    const Statement count = prepare(db, "SELECT count(*) FROM data");
    // count(*) gives one row even for an empty table, so anything else is an error of the engine.
    if (sqlite3_step(count.get()) != SQLITE_ROW)
        fail(db);
    return sqlite3_column_int64(count.get(), 0);
}

std::vector<WalkedThread> WalkStore::threads()
{
    std::vector<WalkedThread> found;
    if (!tablesExist())
        return found;
    sqlite3 *db = databaseOf(m_connection);
    // Only replies still present in `data` are counted, so a thread can be listed with 0. The
    // rowid order is that in which the progress rows were first made, which later saves do not
    // change.
    const Statement rows = prepare(
        db, withHeldCondition("SELECT w.thread, coalesce(w.title, ''), (SELECT count(*) FROM vantorel_replies r "
                              "JOIN data d ON %HELD% WHERE r.thread = w.thread) FROM vantorel_walk w "
                              "ORDER BY w.rowid"));
    eachRow(db, rows.get(), [&](sqlite3_stmt *row) {
        found.push_back({textAt(row, 0), textAt(row, 1), sqlite3_column_int64(row, 2)});
    });
    return found;
}

// Gives a condition for the WHERE of a query on `data`, with one parameter for the thread. It
// names vantorel_replies, so the query can be prepared only where that table exists.
QString WalkStore::rowOfThreadCondition()
{
    return QString::fromUtf8(withHeldCondition("rowid IN (SELECT d.rowid FROM vantorel_replies r JOIN data d ON "
                                               "%HELD% WHERE r.thread = ?)"));
}

QString WalkStore::rowOfNoThreadCondition()
{
    // Matches rows that no record holds: those without a record and those whose values were
    // changed after the record was made. It takes no parameter, but needs vantorel_replies as
    // well.
    return QString::fromUtf8(
        withHeldCondition("rowid NOT IN (SELECT d.rowid FROM vantorel_replies r JOIN data d ON %HELD%)"));
}

std::vector<ForumFloor> WalkStore::forumFloors(const QString &thread)
{
    std::vector<ForumFloor> found;
    if (!tablesExist())
        return found;
    sqlite3 *db = databaseOf(m_connection);
    // Records without a position are left out, as they cannot be compared with what the forum
    // shows, and so are replies no longer in `data`. An empty thread takes all threads. The order
    // is that of the rows in `data`.
    const QByteArray sql = "SELECT r.label, r.user, r.content, r.date, r.position, " + shownNowColumn(db, "r.id")
        + " FROM vantorel_replies r JOIN data d ON %HELD% WHERE (?1 = '' OR r.thread = ?1) AND r.position IS NOT NULL "
          "ORDER BY d.rowid";
    const Statement rows = prepare(db, withHeldCondition(sql.constData()));
    bindText(rows.get(), 1, thread);
    eachRow(db, rows.get(), [&](sqlite3_stmt *row) {
        const int position = sqlite3_column_int(row, 4);
        // -1 stands for no move to report: either none was recorded or the latest one leads back
        // to the stored position. With position 8 and a latest move to 7 the entry carries 7; with
        // a latest move to 8 it carries -1.
        const int now = sqlite3_column_type(row, 5) == SQLITE_NULL ? -1 : sqlite3_column_int(row, 5);
        found.push_back({textAt(row, 0), {textAt(row, 1), textAt(row, 2), textAt(row, 3)}, position,
                         now == position ? -1 : now});
    });
    return found;
}
