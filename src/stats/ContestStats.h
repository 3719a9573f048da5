#pragma once

#include "store/WalkStore.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Contest statistics over a snapshot of replies: who replied how often, who holds which floor, a reproducible
// draw and the replies per day. No widgets here; the statistics window only shows what these compute.

// A user name as the statistics show it: "(空)" for a blank one, everywhere.
QString shownUserName(const QString &name);

// "楼主" is floor 0, "N楼" is floor N; anything else has no floor number.
std::optional<int> floorNumber(const QString &label);

// The replies as they stood when the snapshot was taken: compact, so a million fit comfortably.
class ReplySnapshot
{
public:
    struct Reply
    {
        int floor;       // the label's number; -1 where the label holds no floor number
        int forumFloor;  // the forum's own floor where the walk recorded it; -1 unknown
        int user;        // index into userNames()
        qint64 when;     // seconds since 1970 of the wall-clock time; LLONG_MIN where there is no date
        int contentChars;
        int forumFloorNow = -1; // the number the forum showed it with when last read, where that differs; -1 the same
        qint64 lastChanged = noDate; // when the walk last saw the forum change it; noDate: never
    };
    static constexpr qint64 noDate = std::numeric_limits<qint64>::min();

    // One reply's four values as UTF-8, the date as "YYYY-MM-DD HH:MM:SS".
    void append(std::string_view floorLabel, std::string_view user, std::string_view content,
                std::string_view storedDate);
    void append(const QString &floorLabel, const QString &user, const QString &content, const QString &storedDate);
    void reserve(size_t replies);
    void reserveText(size_t bytes) { m_text.reserve(bytes); }
    size_t textBytes() const { return m_text.size(); }
    size_t size() const { return m_replies.size(); }
    const Reply &reply(size_t index) const { return m_replies[index]; }
    void setForumFloor(size_t index, int floor, int shownNow = -1)
    {
        m_replies[index].forumFloor = floor;
        m_replies[index].forumFloorNow = shownNow;
    }
    void setLastChanged(size_t index, qint64 when) { m_replies[index].lastChanged = std::max(m_replies[index].lastChanged, when); }
    const QString &userName(int user) const { return m_userNames[size_t(user)]; }
    QString floorLabel(size_t index) const;
    QString content(size_t index) const;
    QString dateText(size_t index) const; // "YYYY-MM-DD HH:MM:SS", or empty
    static QDateTime toDateTime(qint64 when);

private:
    std::vector<Reply> m_replies;
    std::vector<QString> m_userNames;
    std::unordered_map<std::string, int> m_userIds;
    std::string m_text; // floor labels and contents, UTF-8
    std::vector<quint32> m_textEnds; // two per reply: label end, content end
};

// Gives each reply the time the walk last saw the forum change it, found by label number, user and the text
// first stored.
void attachEdits(ReplySnapshot &snapshot, const std::vector<ReplyEdit> &edits);
// A stored time ("YYYY-MM-DD HH:MM:SS") as the snapshot counts it; noDate where it does not read.
qint64 storedTime(const QString &text);

// Code-point order, the order a draw's candidate names take on every system.
bool codePointLess(const QString &a, const QString &b);

// The floor a contest counts: the forum's own where it is known, otherwise the label's number.
inline int contestFloor(const ReplySnapshot::Reply &reply)
{
    return reply.forumFloor >= 0 ? reply.forumFloor : reply.floor;
}

// Gives each reply of the snapshot the forum floor the walk recorded for a row with the same label, user,
// content and date (rows with equal values take theirs in order).
void attachForumFloors(ReplySnapshot &snapshot, const std::vector<ForumFloor> &recorded);

class DataSet;
// The rows a data set holds now, in its current order (its fields 楼层, 用户名, 回复内容 and 回复日期).
ReplySnapshot snapshotOf(const DataSet &dataSet, const std::function<void()> &tick = {});

// Who takes part in a contest: the one rule every table, chart and draw of both faces admits replies by.
struct StatsFilter
{
    bool withoutOpeningPost = false; // the opening post (contest floor 0) does not count
    std::optional<QDate> from;       // days, inclusive
    std::optional<QDate> to;         // days, inclusive
    std::optional<QDateTime> start;  // replies dated before it do not count
    int minContentChars = 0;         // characters of the trimmed content
    // The contest's deadline: replies dated after it, and replies the forum changed after it, do not count.
    std::optional<QDateTime> deadline;

    // Why a reply does not count; Admitted where it does. A reply without a date never counts where any time
    // bounds the contest: nothing shows it came in time.
    enum class Verdict { Admitted, OpeningPost, OutsideDates, TooShort, PostedLate, ChangedLate };
    Verdict verdict(const ReplySnapshot::Reply &reply) const;
    bool admits(const ReplySnapshot::Reply &reply) const { return verdict(reply) == Verdict::Admitted; }
    // A reply left out by the deadline alone: the rest of the rule admits it.
    bool lateOnly(const ReplySnapshot::Reply &reply) const;
    // The rule's own checks: the start before the deadline and the day window in order; AppError (Usage) with
    // one message for both faces.
    void check() const;
    // How the filter reads, for captions: "不计楼主，2008-05-06 至 2008-05-07，内容至少 5 个字", or "无筛选".
    QString description() const;
};

// A tick every few thousand replies lets a caller keep its window painted.
using StatsTick = std::function<void()>;

struct RankRow
{
    int rank;
    QString user; // "(空)" for a blank name
    int replies;
    int firstFloor; // -1 where none of the user's labels holds a number
    int lastFloor;
    qint64 firstWhen;
    qint64 lastWhen;
};

struct Ranking
{
    int replies = 0; // replies the filter admits
    std::vector<RankRow> rows;
};

// One row per user name, most replies first, then the lower first floor; equal counts share a rank (1, 2, 2, 4).
Ranking rankUsers(const ReplySnapshot &snapshot, const StatsFilter &filter, const StatsTick &tick = {});

// The floors a text asks for: numbers and ranges ("100, 200, 520-522, 888") or "每 N 楼" (every Nth floor up to
// lastFloor). A range ends at lastFloor at the latest; a number too large for a floor, blanks between digits
// and lists longer than longestFloorList throw AppError with what does not read.
constexpr int maxFloorNumber = std::numeric_limits<int>::max();
constexpr int longestFloorList = 100000;
std::vector<int> parseFloorList(const QString &text, int lastFloor);
// What the floor entry takes, for messages and the entry's hint: "例如 100, 200, 520-522 或 每 100 楼".
QString acceptedFloorEntries();

struct FloorHit
{
    int floor;
    std::optional<size_t> reply; // the reply holding it; none: "无此楼层"
};
// Every reply holding each floor asked for (its contest floor), in the snapshot's order; a floor that no reply
// holds gives one hit without a reply.
std::vector<FloorHit> lookUpFloors(const ReplySnapshot &snapshot, const std::vector<int> &floors,
                                   const StatsTick &tick = {});
int lastFloor(const ReplySnapshot &snapshot);

// The draw's generator: SplitMix64 (Steele, Lea, Flood 2014).
class SplitMix64
{
public:
    explicit SplitMix64(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    quint64 m_state;
};

// Draws k different candidates: a partial Fisher–Yates shuffle of the candidates, in the order given, driven by
// SplitMix64(seed): for i = 0 .. k−1, j = i + (next() mod (n − i)), swap candidates i and j; the first k are
// drawn, in that order. k larger than the candidates draws them all.
std::vector<size_t> drawIndices(size_t candidates, size_t k, quint64 seed);

// The candidates of a draw among what the filter admits, in their fixed order: user names by code point (blank
// names are no candidate), or contest floors ascending.
QStringList userCandidates(const ReplySnapshot &snapshot, const StatsFilter &filter);
std::vector<int> floorCandidates(const ReplySnapshot &snapshot, const StatsFilter &filter);

// Replies per day, days ascending (replies without a date are not counted).
std::vector<std::pair<QDate, int>> repliesPerDay(const ReplySnapshot &snapshot, const StatsFilter &filter,
                                                 const StatsTick &tick = {});
