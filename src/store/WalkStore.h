#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class ADOConnection;
struct sqlite3;
struct sqlite3_stmt;

// The reply being assembled: name, content and date as cut from the page (GBK bytes).
struct PendingBytes
{
    QByteArray name;
    QByteArray content;
    QByteArray date;
    bool operator==(const PendingBytes &) const = default;
};

// Where a page's walk began: the floor counter and the pending reply before its first line.
struct PageStart
{
    int page = 1;
    int floorNo = -1;
    PendingBytes pending;
};

// A reply as the table holds it.
struct StoredReply
{
    QString user;
    QString content;
    QString date;
    bool operator==(const StoredReply &) const = default;
};

// A thread's saved walk: where its last page began and the replies stored from that page, in order.
struct SavedWalk
{
    PageStart start;
    std::vector<StoredReply> pageReplies;
    qint64 rowsPresent = 0; // the thread's stored rows still in the table
};

// The walk's progress per thread, in tables of the program's own beside `data` (made when first needed):
// vantorel_walk (thread, the page begun last and its start state) and vantorel_walk_rows (which row of
// `data` came from which page of which thread). The table `data` itself is never changed in shape.
class WalkStore
{
public:
    explicit WalkStore(ADOConnection &connection);

    std::optional<SavedWalk> load(const QString &thread);

    // A stored reply and, where the page's start is not saved yet, the start: one transaction with the
    // reply's own insert, which runs between begin() and commit().
    void begin();
    void recordReply(const QString &thread, const PageStart &start, bool saveStart, qint64 replyRowId);
    void commit();
    void rollback();

    void savePageStart(const QString &thread, const PageStart &start);
    // Forgets a thread's progress; its replies stay in `data`.
    void forget(const QString &thread);
    // Deletes a thread's replies from `data` and its progress, in one transaction.
    void restart(const QString &thread);
    // Deletes every reply and all progress, in one transaction.
    void clearAll();

    ~WalkStore();
    WalkStore(const WalkStore &) = delete;
    WalkStore &operator=(const WalkStore &) = delete;

private:
    struct KeptStatement;
    void ensureTables();
    bool tablesExist();
    // A statement prepared once per open database and kept: a walk writes with them for every reply.
    sqlite3_stmt *kept(KeptStatement &slot, const char *sql);
    void writeStart(const QString &thread, const PageStart &start);

    ADOConnection &m_connection;
    bool m_tablesMade = false;
    std::unique_ptr<KeptStatement> m_begin, m_commit, m_saveStart, m_link;
};
