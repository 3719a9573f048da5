#pragma once

#include "stats/ContestStats.h"
#include "stats/StatsTables.h"
#include "store/WalkStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// A draw anyone can check. The organiser announces a rule before the deadline (its canonical text and SHA-256
// go into the thread, whose reply date then proves when it was fixed); once the public value named in the rule
// is known, the seed comes from the rule's digest and that value, the candidates are written as a canonical
// list with its own digest, and the winners are drawn. Anyone recomputes all of it from the published files.
namespace PublicDraw {

// Who takes part: user names once each, user names once per reply (a ticket each), or floors.
enum class Pool { UsersOnce, UsersPerReply, Floors };
// How winners are picked: the draw's shuffle seeded from the rule and the value, or the rule people use by
// hand, "中奖 = 公开号码 mod 候选数 + 1", and its variant that takes the last candidate for a remainder of 0.
enum class Method { Shuffle, ModPlusOne, ModZeroIsLast };

struct Rule
{
    QString thread;          // the thread's address as the walk keys it
    Pool pool = Pool::UsersOnce;
    Method method = Method::Shuffle;
    bool withoutOpeningPost = false;
    QString from;            // "YYYY-MM-DD HH:MM:SS", inclusive; empty: from the start
    QString until;           // "YYYY-MM-DD HH:MM:SS", inclusive: the contest's end
    int minContentChars = 0; // characters of the trimmed content
    int winners = 1;
    QString publicValue;     // the public value as announced, in words: "2026-12-24 福彩3D 开奖号码"
};

// Who the rule admits, as the one contest filter says it: 开始, 截止 (dated or changed after it), 不计楼主, 内容至少.
StatsFilter filterOf(const Rule &rule);
// The rule's own checks (a thread, an end time, 开始 before 截止, a winner at least, a public value): AppError
// (Usage) with one message for both faces.
void checkRule(const Rule &rule);

// A rule proposed from the statistics' own choices: the rows' thread (else the first walked), 不计楼主, 内容至少 and
// the first day of the filter, and as 截止 the thread's stored deadline, else the date window's last day's end,
// else a week from now at 20:00.
Rule proposedRule(const StatsRows &rows, const StatsFilter &filter, const QStringList &walkedThreads, Pool pool,
                  int winners, const QDateTime &now);

// The rule as its canonical text: UTF-8 lines ending in LF, fixed keys in a fixed order.
QString ruleText(const Rule &rule);
// Reads a canonical text back; anything else throws AppError (Usage) naming the line.
Rule parseRule(const QString &text);
// The same text as BBCode to paste into the thread.
QString ruleBbCode(const Rule &rule);
QString sha256Hex(const QByteArray &bytes);
QString ruleDigest(const Rule &rule);

// The seed: the first 8 bytes, big-endian, of SHA-256 over "<rule digest>\n<public value>" (UTF-8).
quint64 seedFrom(const QString &ruleDigest, const QString &publicValue);

// One line of the candidate list: who, with which floors, and the (first) reply taking part.
struct Candidate
{
    QString name; // the user name, or the floor's label ("楼主", "17楼")
    std::vector<int> floors;
    QString date;
    QString content;
};
// A reply left out because it came, or changed, after the end time.
struct LateReply
{
    int floor = -1;
    QString user;
    QString date;
    QString why;  // "截止后发布" or "截止后改动"
    QString text; // what the forum shows now
};
struct CandidateList
{
    std::vector<Candidate> lines;
    std::vector<LateReply> late;
};
// The candidates a rule admits among the thread's replies; edits the walk saw after the end time leave their
// reply out. User names in code-point order, tickets and floors by floor.
CandidateList candidates(const ReplySnapshot &snapshot, const Rule &rule, const std::vector<ReplyEdit> &edits);
// The canonical list: "编号,候选,楼层,回复日期,回复内容", fields quoted only where they hold a comma, a quote
// or a line break, lines ending in LF, UTF-8 without a byte-order mark.
QByteArray listCsv(const std::vector<Candidate> &lines);
// Reads a list back (its lines as written); throws AppError (Usage) where it does not read.
std::vector<Candidate> parseListCsv(const QByteArray &bytes);
// Reads whatever lines of a list read, and what is first wrong with it (a header, a line that does not read, a
// number out of turn); problem is empty for a list as the program writes it.
struct ListReading
{
    std::vector<Candidate> lines;
    QString problem;
};
ListReading readList(const QByteArray &bytes);

// The winners as line indexes into the list, in the order drawn. A name drawn once is passed over later
// (a ticket of a user already drawn).
std::vector<size_t> drawWinners(const std::vector<Candidate> &lines, const Rule &rule, const QString &publicValue);

// What is published after the draw.
struct Result
{
    Rule rule;
    QString value;
    CandidateList list;
    QByteArray listBytes;
    std::vector<size_t> winners;
};
Result publish(const ReplySnapshot &snapshot, const Rule &rule, const std::vector<ReplyEdit> &edits,
               const QString &publicValue);
// The winners as a table: 名次, 编号, 候选, 楼层, 回复日期, 回复内容; its summary names the rule, value and list.
StatsTable winnersTable(const Result &result);
// The 公示 as plain text (the rule's text at its end), and as BBCode to paste.
QString announcementText(const Result &result);
QString announcementBbCode(const Result &result);

// The published files, in a folder: 公示.txt, 公示-BBCode.txt, 名单.csv and 公示.html (the winners in the
// grid's look, the digests in its caption). Every file goes through a safe save; FileError names the one that
// could not be written. Returns their paths.
QStringList writeAnnouncementFiles(const Result &result, const QString &folder);
// The rule's files: 规则.txt (the canonical text) and 规则-BBCode.txt.
QStringList writeRuleFiles(const Rule &rule, const QString &folder);

// Checks a 公示 and a list against each other, from these files alone; with the candidates recomputed from
// stored replies (a fresh walk), also which lines the forum no longer shows or shows otherwise. The
// differences in words; none when everything agrees.
QStringList verify(const QString &announcement, const QByteArray &listBytes,
                   const CandidateList *recomputed = nullptr);
// What a check found, in words, as both faces show it: "一致" or "不一致" with the differences; checked against
// stored replies (reads given), also which pages those were read from and when, since a stored reply shows the
// forum only as it was then.
QString verificationReport(const QStringList &differences, const std::vector<PageRead> *reads = nullptr);

// The rule inside a 公示.
Rule ruleOfAnnouncement(const QString &announcement);

// A published file read whole; AppError (Usage) naming it where it cannot be read.
QByteArray readPublishedFile(const QString &path, const QString &what);

// Every stored reply of the rule's thread (whatever the grid shows), with the forum floors and the edits the
// walk recorded: what the window and the command line publish and verify from.
struct ThreadReplies
{
    ReplySnapshot snapshot;
    std::vector<ReplyEdit> edits;
    std::vector<PageRead> pageReads;
};
ThreadReplies storedReplies(ADOConnection &connection, const QString &thread);

} // namespace PublicDraw
