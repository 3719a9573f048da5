#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class ADOConnection;
class ADODataSet;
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

// A reply the walk stored for a thread, as it was first seen. The walk recognises replies against these,
// so a row deleted from `data` (by the grid or another program) is never stored again.
struct KnownReply
{
    qint64 id = 0;      // its record's key; records of one thread in the order they were stored
    int page = 0;       // the page it was stored from
    int position = -1;  // the forum's floor when it was first stored (opening post 0); -1 unknown
    int floorNo = 0;    // the number of its label in `data`
    StoredReply reply;
    qint64 rowId = 0;   // its row in `data` when stored
    QString postId;     // the forum's id of the post, where the forum shows one
    int shownNow = -1;  // the number the forum shows it with now, where that is not its position; -1: the same
};

// A thread's saved walk: where its last page began, the replies per page seen, its title and how many of
// its stored rows are still in the table.
struct SavedWalk
{
    PageStart start;
    int perPage = 0; // replies on a full page; 0 while unknown
    QString title;
    qint64 rowsPresent = 0;
};

// A thread the walk has kept records for, with its rows still in the table.
struct WalkedThread
{
    QString thread;
    QString title;
    qint64 rows = 0;
};

// A stored reply whose text the forum changed later; the row in `data` keeps the first text.
struct ReplyEdit
{
    QString thread;
    int floorNo = 0;
    int position = -1;
    QString user;
    QString storedText;
    QString newText;
    QString seen; // "YYYY-MM-DD HH:MM:SS"
};

// When the walk last read a page of a thread ("YYYY-MM-DD HH:MM:SS", this computer's clock).
struct PageRead
{
    int page = 0;
    QString readAt;
};

// A row of `data` that the walk stored, with the forum floor it had.
struct ForumFloor
{
    QString label;
    StoredReply reply;
    int position = -1;
    int shownNow = -1; // the number the forum showed it with when last read, where that differs; -1: the same
};

// What one page of a walk writes, all in one transaction: a page is in the record whole or not at all.
struct PageWrite
{
    QString thread;
    bool startAgain = false;         // the thread's rows and records go first (starting the thread again)
    std::optional<PageStart> start;  // where the page began, where that is not saved yet
    int perPage = 0;                 // replies on a full page, where first known; 0: left as it is
    QString title;                   // the thread's title, from its first page; empty: left as it is
    std::vector<KnownReply> replies; // replies new to the thread, in order; storing fills in id and rowId
    std::vector<QString> labels;     // their labels in `data`
    std::vector<std::pair<qint64, QString>> edits; // a stored reply's record key and the text the forum shows now
    // A stored reply's record key and the number the forum shows now, where it differs from the one last recorded.
    std::vector<std::pair<qint64, int>> moves;
    int pageRead = 0;                // the page these come from, read now; 0: none (its time is kept per page)
    bool empty() const
    {
        return !startAgain && !start && perPage == 0 && title.isEmpty() && replies.empty() && edits.empty()
            && moves.empty() && pageRead == 0;
    }
};

// The thread as a key: scheme, host and port in lower case, a default port dropped; the rest as typed.
QString threadKey(const QString &address);
// The key of a thread address as a user types or pastes it: any spelling of a forum engine's thread (another page,
// the other address form, a fragment) gives the thread's one key; an archive address drops blanks and ".html".
QString threadKeyOfAddress(const QString &typed);

// The walk's records per thread, in tables of the program's own beside `data` (made when first needed):
// vantorel_walk (thread, the page begun last and its start state, replies per page, title),
// vantorel_replies (every reply the walk stored: thread, page, forum floor, label, values and its row in
// `data`), vantorel_edits (replies whose text changed on the forum after they were stored) and, made when first
// needed, vantorel_floor_moves (replies the forum numbers anew after a deletion: the number and when seen). A record
// names a row of `data` only while that row still holds the values recorded, so a row deleted and its
// rowid used again never counts as the thread's. The table `data` itself is never changed in shape.
class WalkStore
{
public:
    explicit WalkStore(ADOConnection &connection);

    // A walk stores what it reads: a database this user cannot change stops it before the forum is asked.
    void requireWritable();

    std::optional<SavedWalk> load(const QString &thread);
    // Every reply stored for the thread, in the order stored.
    std::vector<KnownReply> knownReplies(const QString &thread);
    // The user name of the thread's first stored reply; a null string when none is recorded.
    QString openingPoster(const QString &thread);

    // Stores a page in one transaction: the thread's old rows and records where it starts again, the new
    // replies (rows appended to `rows` and held there until the commit), their records, the edits seen and
    // the progress. On failure nothing of it stays, in the file or among the rows. Returns the edits recorded
    // (an edit whose text was recorded for that reply last is not recorded again).
    int storePage(PageWrite &page, ADODataSet &rows);
    std::vector<ReplyEdit> edits(const QString &thread = QString());
    // When each page of the thread was last read, pages ascending (vantorel_page_reads, made when first
    // needed); empty for a thread walked before the times were kept.
    std::vector<PageRead> pageReads(const QString &thread);

    // The contest's deadline kept for a thread ("YYYY-MM-DD HH:MM:SS", the forum's clock); empty when none.
    QString deadline(const QString &thread);
    // Keeps it (an empty one removes it), in vantorel_deadline, made when first needed.
    void setDeadline(const QString &thread, const QString &deadline);

    // Records kept before floors were labelled as the forum shows them took the reply after 楼主 as 1楼 on a forum
    // that counts its first post as 1 (Discuz! X): the first time such a thread is opened now, its stored labels
    // past 楼主 move up by one, in `data` and the records, in one transaction, and the thread is marked
    // (vantorel_numbering, made when first needed) so that it never happens twice. Returns the rows relabelled.
    int adoptShownFloors(const QString &thread, bool firstPostIsOne);

    // Forgets a thread's progress and records; its replies stay in `data`.
    void forget(const QString &thread);
    // Deletes every reply and all records, in one transaction.
    void clearAll();

    // Rows in `data`, whichever thread they came from.
    qint64 rowCount();
    // Threads with records, and the rows of `data` they still hold.
    std::vector<WalkedThread> threads();
    // The SQL condition that keeps a row of `data` (named d) to the thread bound at its one parameter, and
    // the condition for rows no thread's record holds. Both read the records' tables, which exist then.
    static QString rowOfThreadCondition();
    static QString rowOfNoThreadCondition();
    bool recordsExist() { return tablesExist(); }
    // The forum floors of the rows stored for a thread (every thread with an empty key), in the order stored.
    std::vector<ForumFloor> forumFloors(const QString &thread);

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
    qint64 recordReply(const QString &thread, const KnownReply &reply, const QString &label);
    bool recordEdit(qint64 replyId, const QString &newText);
    void recordMove(qint64 replyId, int shownNow);
    // The thread's labels are the floors the forum shows (vantorel_numbering).
    void markShownFloors(const QString &thread);

    std::unique_ptr<KeptStatement> m_begin, m_commit, m_saveStart, m_link;
};
