/*
 * Holds a thread's replies in a compact snapshot and computes the contest's results from it:
 * rankings, floor lookups, draw candidates and replies per day. snapshotOf copies the rows in,
 * append turns labels, names and dates into numbers once, and the attach functions then add
 * recorded floors and edit times. The counting functions pass each reply through StatsFilter,
 * while floor lookups ignore the filter. Times are seconds since 1970 that treat the stored clock
 * reading as UTC, so no time zone shifts a day or a deadline.
 */
#include "stats/ContestStats.h"

#include <set>
#include <tuple>

#include "common/AppError.h"
#include "store/DataSet.h"
#include "store/ReplySchema.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace {

// Rows handled between two calls of the tick, which also runs at row 0.
constexpr int tickEvery = 4096;
const QString blankName = QStringLiteral("(空)");

// "YYYY-MM-DD HH:MM:SS" read by hand: a million dates must not cost a QDateTime each.
qint64 readStoredDate(std::string_view text)
{
    if (text.size() < 10)
        return ReplySnapshot::noDate;
    auto digits = [&](size_t from, size_t count, int &value) {
        value = 0;
        for (size_t i = from; i < from + count; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        return true;
    };
    int year, month, day, hour = 0, minute = 0, second = 0;
    if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day))
        return ReplySnapshot::noDate;
    // The time is read only when all 19 characters are there; a shorter text that starts with a
    // date counts as midnight of that day.
    if (text.size() >= 19 && !(digits(11, 2, hour) && digits(14, 2, minute) && digits(17, 2, second)))
        return ReplySnapshot::noDate;
    const QDate date(year, month, day);
    if (!date.isValid())
        return ReplySnapshot::noDate;
    // 2440588 is the Julian day of 1970-01-01, so the second day of 1970 at 00:00:01 gives 86401.
    return (date.toJulianDay() - 2440588) * 86400 + hour * 3600 + minute * 60 + second;
}

QDate dayOf(qint64 when)
{
    // Division in C++ rounds towards zero, so times before 1970 are rounded down by hand: -1 gives
    // (1 + 86399) / 86400 = 1, negated to day -1, which is 1969-12-31.
    return QDate::fromJulianDay(2440588 + (when >= 0 ? when / 86400 : -((-when + 86399) / 86400)));
}

// Characters (code points) of UTF-8 text, blanks and control characters at either end left out.
int charactersOf(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    // The cast matters where char is signed: the bytes of a Chinese character would be negative
    // there and be cut off as blanks.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    int count = 0;
    for (size_t i = begin; i < end; ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted, so "楼a", four bytes
        // long, counts as 2.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Reads "楼主" as 0, "12楼" as 12 and "-3楼" as -3. Any other label, "楼" alone included, gives
// nullopt.
std::optional<int> floorNumberOf(std::string_view label)
{
    static const std::string opening = QStringLiteral("楼主").toStdString();
    static const std::string floorMark = QStringLiteral("楼").toStdString();
    if (label == opening)
        return 0;
    // Requiring more than the mark itself leaves at least one byte before it, which the read of
    // digits[0] below relies on.
    if (label.size() <= floorMark.size() || label.substr(label.size() - floorMark.size()) != floorMark)
        return std::nullopt;
    const std::string_view digits = label.substr(0, label.size() - floorMark.size());
    size_t i = 0;
    bool negative = false;
    if (digits[0] == '-' || digits[0] == '+') {
        negative = digits[0] == '-';
        i = 1;
    }
    // Nine digits at most keep the number within an int, so the loop needs no overflow check. A
    // sign without digits is refused here too.
    if (i == digits.size() || digits.size() - i > 9)
        return std::nullopt;
    int number = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return std::nullopt;
        number = number * 10 + (digits[i] - '0');
    }
    return negative ? -number : number;
}

} // namespace

// An emoji such as U+1F600 is stored as surrogates starting with 0xD83D, so plain QString order
// puts it before the fullwidth letter U+FF21; here it comes after.
bool codePointLess(const QString &a, const QString &b)
{
    // UTF-16 order differs from code point order only where surrogates meet characters above U+D7FF.
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

std::optional<int> floorNumber(const QString &label)
{
    return floorNumberOf(label.toStdString());
}

void ReplySnapshot::reserve(size_t replies)
{
    m_replies.reserve(replies);
    // Two ends are kept for each reply, one for its label and one for its content.
    m_textEnds.reserve(replies * 2);
}

void ReplySnapshot::append(std::string_view floorLabel, std::string_view user, std::string_view content,
                           std::string_view storedDate)
{
    // Users are told apart by the exact bytes of the name, with no trimming or case folding. Ids
    // count up from 0 in order of first appearance and index m_userNames, which lets the counting
    // functions use plain vectors by user.
    auto found = m_userIds.find(std::string(user));
    int id;
    if (found != m_userIds.end()) {
        id = found->second;
    } else {
        id = int(m_userNames.size());
        m_userNames.push_back(QString::fromUtf8(user.data(), qsizetype(user.size())));
        m_userIds.emplace(std::string(user), id);
    }
    // A label without a floor number is stored as floor -1, and a date that does not read as
    // noDate; the reply itself is kept.
    m_replies.push_back(
        {floorNumberOf(floorLabel).value_or(-1), -1, id, readStoredDate(storedDate), charactersOf(content)});
    // Label and content go one after the other into a single block, and only their ends are noted.
    // A first reply "1楼" with content "hi" gives the ends 4 and 6. floorLabel and content depend
    // on this order.
    m_text.append(floorLabel);
    m_textEnds.push_back(quint32(m_text.size()));
    m_text.append(content);
    m_textEnds.push_back(quint32(m_text.size()));
}

void ReplySnapshot::append(const QString &floorLabel, const QString &user, const QString &content,
                           const QString &storedDate)
{
    append(floorLabel.toStdString(), user.toStdString(), content.toStdString(), storedDate.toStdString());
}

void attachEdits(ReplySnapshot &snapshot, const std::vector<ReplyEdit> &edits)
{
    std::map<std::tuple<int, QString, QString>, qint64> changed;
    for (const ReplyEdit &edit : edits) {
        // Of several edits of the same reply the latest time is kept. Starting from noDate works
        // with std::max only while noDate is lower than every real time.
        qint64 &last = changed.try_emplace({edit.floorNo, edit.user, edit.storedText}, ReplySnapshot::noDate).first->second;
        last = std::max(last, storedTime(edit.seen));
    }
    if (changed.empty())
        return;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        const ReplySnapshot::Reply &reply = snapshot.reply(i);
        // The match uses the floor read from the label, not the recorded forum floor, together
        // with the user and the text as stored. Rows alike in all three get the same time.
        const auto found = changed.find({reply.floor, snapshot.userName(reply.user), snapshot.content(i)});
        if (found != changed.end())
            snapshot.setLastChanged(i, found->second);
    }
}

qint64 storedTime(const QString &text)
{
    return readStoredDate(text.toStdString());
}

QString ReplySnapshot::floorLabel(size_t index) const
{
    // A label begins where the previous reply's content ended: for index 3 that is m_textEnds[5],
    // and the label itself ends at m_textEnds[6].
    const quint32 begin = index == 0 ? 0 : m_textEnds[index * 2 - 1];
    return QString::fromUtf8(m_text.data() + begin, m_textEnds[index * 2] - begin);
}

QString ReplySnapshot::content(size_t index) const
{
    const quint32 begin = m_textEnds[index * 2];
    return QString::fromUtf8(m_text.data() + begin, m_textEnds[index * 2 + 1] - begin);
}

QDateTime ReplySnapshot::toDateTime(qint64 when)
{
    if (when == noDate)
        return {};
    // UTC here undoes the reading in readStoredDate, so the clock time comes back as it was
    // stored.
    return QDateTime::fromSecsSinceEpoch(when, Qt::UTC);
}

QString ReplySnapshot::dateText(size_t index) const
{
    const QDateTime when = toDateTime(m_replies[index].when);
    // The text is written anew from the number, so a stored date without a time comes back with
    // 00:00:00, and an unread date comes back empty.
    return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

ReplySnapshot snapshotOf(const DataSet &dataSet, const std::function<void()> &tick)
{
    ReplySnapshot snapshot;
    if (!dataSet.active())
        return snapshot;
    const int fields[] = {dataSet.fieldIndex(ReplySchema::floorColumn), dataSet.fieldIndex(ReplySchema::userColumn),
                          dataSet.fieldIndex(ReplySchema::contentColumn), dataSet.fieldIndex(ReplySchema::dateColumn)};
    const int rows = dataSet.recordCount();
    snapshot.reserve(size_t(rows));
    // Declared outside the loop so that the strings keep their memory from row to row. The views
    // in values may point into them.
    std::string copies[4];
    for (int row = 0; row < rows; ++row) {
        if (tick && row % tickEvery == 0)
            tick();
        std::string_view values[4];
        for (int f = 0; f < 4; ++f) {
            // A column the data set lacks leaves its view empty, and the rows are still counted.
            if (fields[f] < 0)
                continue;
            // Bytes the data set can lend are used without a copy; otherwise the text is converted
            // into copies, which holds it until append has taken it over.
            if (const auto bytes = dataSet.storedUtf8(row, fields[f])) {
                values[f] = *bytes;
            } else {
                copies[f] = dataSet.storedText(row, fields[f]).toStdString();
                values[f] = copies[f];
            }
        }
        snapshot.append(values[0], values[1], values[2], values[3]);
        // Room for all the text once its size per row is known: growing a large block by copying it would
        // hold the window for tens of milliseconds.
        if (row == 1023)
            snapshot.reserveText(snapshot.textBytes() / 1024 * size_t(rows) * 11 / 10);
    }
    return snapshot;
}

namespace {
qint64 secondsOf(const QDateTime &time)
{
    // Takes the date and time as displayed and ignores the value's own time zone, so that a limit
    // of 20:00 compares equal to a stored 20:00:00.
    return QDateTime(time.date(), time.time(), Qt::UTC).toSecsSinceEpoch();
}
} // namespace

// The first rule that refuses a reply names the verdict, so the order of the tests matters. A
// reply both too short and late is TooShort.
StatsFilter::Verdict StatsFilter::verdict(const ReplySnapshot::Reply &reply) const
{
    if (withoutOpeningPost && contestFloor(reply) == 0)
        return Verdict::OpeningPost;
    if (from || to || start || deadline) {
        // Once any date limit is set, the deadline included, a reply without a readable date
        // cannot be shown to meet it and is refused. With no limit set it can be admitted.
        if (reply.when == ReplySnapshot::noDate)
            return Verdict::OutsideDates;
        const QDate day = dayOf(reply.when);
        // All three limits are inclusive: from and to take in their whole days, and a reply at the
        // very second of start counts.
        if ((from && day < *from) || (to && day > *to) || (start && reply.when < secondsOf(*start)))
            return Verdict::OutsideDates;
    }
    if (reply.contentChars < minContentChars)
        return Verdict::TooShort;
    if (deadline) {
        const qint64 end = secondsOf(*deadline);
        // A reply posted exactly at the deadline still counts; one second later it is late. The
        // same holds for the last change below.
        if (reply.when > end)
            return Verdict::PostedLate;
        if (reply.lastChanged != ReplySnapshot::noDate && reply.lastChanged > end)
            return Verdict::ChangedLate;
    }
    return Verdict::Admitted;
}

bool StatsFilter::lateOnly(const ReplySnapshot::Reply &reply) const
{
    // The deadline is tested last in verdict, so these are the replies that would count if there
    // were no deadline.
    const Verdict v = verdict(reply);
    return v == Verdict::PostedLate || v == Verdict::ChangedLate;
}

void StatsFilter::check() const
{
    // Equal start and deadline are refused, while from and to may be the same day, since they
    // cover it whole.
    if (start && deadline && *start >= *deadline)
        throw AppError(QStringLiteral("开始时间要早于截止时间"), ErrorKind::Usage);
    if (from && to && *from > *to)
        throw AppError(QStringLiteral("日期 %1 在 %2 之后，没有回复能参与")
                           .arg(from->toString(Qt::ISODate), to->toString(Qt::ISODate)),
                       ErrorKind::Usage);
    if (minContentChars < 0)
        throw AppError(QStringLiteral("内容至少的字数不能小于 0"), ErrorKind::Usage);
}

QString StatsFilter::description() const
{
    QStringList parts;
    if (withoutOpeningPost)
        parts << QStringLiteral("不计楼主");
    if (from || to)
        parts << (from ? from->toString(Qt::ISODate) : QStringLiteral("…")) + QStringLiteral(" 至 ")
                + (to ? to->toString(Qt::ISODate) : QStringLiteral("…"));
    if (start)
        parts << QStringLiteral("%1 起").arg(start->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (minContentChars > 0)
        parts << QStringLiteral("内容至少 %1 个字").arg(minContentChars);
    if (deadline)
        parts << QStringLiteral("截止 %1 后的不计").arg(deadline->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return parts.isEmpty() ? QStringLiteral("无筛选") : parts.join(QStringLiteral("，"));
}

Ranking rankUsers(const ReplySnapshot &snapshot, const StatsFilter &filter, const StatsTick &tick)
{
    struct Tally
    {
        int replies = 0;
        int firstFloor = -1;
        int lastFloor = -1;
        qint64 firstWhen = ReplySnapshot::noDate;
        qint64 lastWhen = ReplySnapshot::noDate;
    };
    std::vector<Tally> tallies;
    Ranking ranking;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        if (tick && i % tickEvery == 0)
            tick();
        const ReplySnapshot::Reply &reply = snapshot.reply(i);
        if (!filter.admits(reply))
            continue;
        ++ranking.replies;
        // Users whose replies were all refused may still get a slot here through a higher id;
        // their count stays 0 and they are skipped below.
        if (size_t(reply.user) >= tallies.size())
            tallies.resize(size_t(reply.user) + 1);
        Tally &t = tallies[size_t(reply.user)];
        ++t.replies;
        // Unknown floors and dates add to the reply count but must not touch the first and last
        // values, where -1 or noDate would pass for the smallest.
        if (reply.floor >= 0) {
            t.firstFloor = t.firstFloor < 0 ? reply.floor : std::min(t.firstFloor, reply.floor);
            t.lastFloor = std::max(t.lastFloor, reply.floor);
        }
        if (reply.when != ReplySnapshot::noDate) {
            t.firstWhen = t.firstWhen == ReplySnapshot::noDate ? reply.when : std::min(t.firstWhen, reply.when);
            t.lastWhen = std::max(t.lastWhen, reply.when);
        }
    }
    for (size_t u = 0; u < tallies.size(); ++u) {
        const Tally &t = tallies[u];
        if (t.replies == 0)
            continue;
        // Different blank names, such as an empty one and a single space, keep separate rows
        // though both are shown as (空).
        const QString &name = snapshot.userName(int(u));
        ranking.rows.push_back({0, name.trimmed().isEmpty() ? blankName : name, t.replies, t.firstFloor, t.lastFloor,
                                t.firstWhen, t.lastWhen});
    }
    auto unknownLast = [](int floor) { return floor < 0 ? std::numeric_limits<int>::max() : floor; };
    // More replies come first, then the lower first floor, with unknown floors last. The stable
    // sort leaves full ties in id order, which is the order the users first appear in the
    // snapshot.
    std::stable_sort(ranking.rows.begin(), ranking.rows.end(), [&](const RankRow &a, const RankRow &b) {
        if (a.replies != b.replies)
            return a.replies > b.replies;
        return unknownLast(a.firstFloor) < unknownLast(b.firstFloor);
    });
    for (size_t r = 0; r < ranking.rows.size(); ++r) {
        // Equal reply counts share a rank even though the first floor orders them, and the next
        // rank skips ahead: counts of 5, 3, 3, 1 rank 1, 2, 2, 4.
        const bool tied = r > 0 && ranking.rows[r].replies == ranking.rows[r - 1].replies;
        ranking.rows[r].rank = tied ? ranking.rows[r - 1].rank : int(r) + 1;
    }
    return ranking;
}

QString acceptedFloorEntries()
{
    return QStringLiteral("例如 100, 200, 520-522 或 每 100 楼");
}

QString shownUserName(const QString &name)
{
    return name.trimmed().isEmpty() ? blankName : name;
}

// Returns the floors in the order typed and keeps repeats. Entries that cannot be read or are too
// large end in a Usage error, never in a partial list.
std::vector<int> parseFloorList(const QString &text, int lastFloor)
{
    const QString entry = text.trimmed();
    const QString blanks = QStringLiteral("[ \\t\u3000]*");
    // A number that a 32-bit floor can hold; anything longer is out of range, never cut or wrapped.
    auto number = [&](const QString &digits, const QString &part) {
        bool ok = false;
        const int value = digits.toInt(&ok);
        if (!ok)
            throw AppError(QStringLiteral("楼层“%1”超出范围(最大 %2)").arg(part).arg(maxFloorNumber), ErrorKind::Usage);
        return value;
    };
    static const QRegularExpression everyN(QStringLiteral("^每") + blanks + QStringLiteral("(\\d+)") + blanks
                                           + QStringLiteral("楼$"));
    const QRegularExpressionMatch every = everyN.match(entry);
    std::vector<int> floors;
    if (every.hasMatch()) {
        const int step = number(every.captured(1), entry);
        if (step <= 0)
            throw AppError(QStringLiteral("“每 N 楼”的 N 要大于 0"), ErrorKind::Usage);
        // Bounded by the floors there are: multiples of N up to the last floor.
        if (lastFloor / step > longestFloorList)
            throw AppError(QStringLiteral("“%1”会列出 %2 个以上的楼层，请把 N 写大一些").arg(entry).arg(longestFloorList), ErrorKind::Usage);
        // The 64-bit counter keeps the last addition from overflowing when N is near the int
        // limit. With 950 floors and N = 100 the list is 100 to 900; with fewer than N floors it
        // is empty.
        for (qint64 floor = step; floor <= lastFloor; floor += step)
            floors.push_back(int(floor));
        return floors;
    }
    static const QRegularExpression single(QStringLiteral("^(\\d+)$"));
    static const QRegularExpression range(QStringLiteral("^(\\d+)") + blanks + QStringLiteral("[-–~～]") + blanks
                                          + QStringLiteral("(\\d+)$"));
    static const QRegularExpression separators(QStringLiteral("[,，、;；]"));
    QStringList parts;
    // Empty parts are dropped, so "100,,200" is fine. A blank does not separate: "100 200" stays
    // one part and is refused as unreadable.
    for (const QString &part : entry.split(separators, Qt::SkipEmptyParts)) {
        const QString trimmed = QString(part).remove(QRegularExpression(QStringLiteral("^[ \\t\u3000]+|[ \\t\u3000]+$")));
        if (!trimmed.isEmpty())
            parts << trimmed;
    }
    if (parts.isEmpty())
        throw AppError(QStringLiteral("请填写楼层，") + acceptedFloorEntries(), ErrorKind::Usage);
    for (const QString &part : parts) {
        if (const auto m = single.match(part); m.hasMatch()) {
            // A single floor past the last one is kept, so that the lookup can report that nobody
            // holds it.
            floors.push_back(number(m.captured(1), part));
        } else if (const auto r = range.match(part); r.hasMatch()) {
            const int first = number(r.captured(1), part);
            const int last = number(r.captured(2), part);
            if (last < first)
                throw AppError(QStringLiteral("楼层范围“%1”读不懂：前一个楼层要不大于后一个").arg(part), ErrorKind::Usage);
            // Bounded by the floors there are: nothing past the last floor.
            const qint64 end = std::min<qint64>(last, std::max(lastFloor, first));
            // With last floor 525, "520-530" ends at 525, and "600-700" shrinks to 600 alone,
            // which the lookup then reports as not held. The size is checked before the loop fills
            // the list; a range one floor over the limit passes here and is caught by the check
            // after the loop.
            if (end - first > longestFloorList || qint64(floors.size()) + end - first > longestFloorList)
                throw AppError(QStringLiteral("楼层范围“%1”太大，一次最多 %2 个楼层").arg(part).arg(longestFloorList), ErrorKind::Usage);
            for (qint64 floor = first; floor <= end; ++floor)
                floors.push_back(int(floor));
        } else if (part.startsWith(u'每')) {
            throw AppError(QStringLiteral("“%1”要单独填写，不能和楼层列表写在一起").arg(part), ErrorKind::Usage);
        } else {
            throw AppError(QStringLiteral("楼层“%1”读不懂，").arg(part) + acceptedFloorEntries(), ErrorKind::Usage);
        }
        if (floors.size() > size_t(longestFloorList))
            throw AppError(QStringLiteral("一次最多查 %1 个楼层").arg(longestFloorList), ErrorKind::Usage);
    }
    return floors;
}

int lastFloor(const ReplySnapshot &snapshot)
{
    // Stays -1 when no reply has a floor, and parseFloorList then lists nothing for “每 N 楼”.
    int last = -1;
    for (size_t i = 0; i < snapshot.size(); ++i)
        last = std::max(last, contestFloor(snapshot.reply(i)));
    return last;
}

void attachForumFloors(ReplySnapshot &snapshot, const std::vector<ForumFloor> &recorded)
{
    if (recorded.empty())
        return;
    auto key = [](const QString &label, const QString &user, const QString &content, const QString &date) {
        // The separator keeps fields from running together: without it "1" with "2x" would equal
        // "12" with "x".
        return QStringList{label, user, content, date}.join(QChar(0x1f));
    };
    QHash<QString, std::vector<std::pair<int, int>>> floors;
    for (const ForumFloor &r : recorded)
        floors[key(r.label, r.reply.user, r.reply.content, r.reply.date)].emplace_back(r.position, r.shownNow);
    // Counts how many recorded floors of each key are used up. If two identical replies were
    // recorded at 7 and 9, the first such row gets 7 and the second 9; a third keeps what it had.
    QHash<QString, size_t> taken;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        // dateText writes the full date and time, so a recorded date matches only in that same
        // form, or when both are empty.
        const QString k = key(snapshot.floorLabel(i), snapshot.userName(snapshot.reply(i).user), snapshot.content(i),
                              snapshot.dateText(i));
        const auto found = floors.constFind(k);
        if (found == floors.cend())
            continue;
        size_t &next = taken[k];
        if (next < found->size()) {
            const auto [floor, shownNow] = (*found)[next++];
            snapshot.setForumFloor(i, floor, shownNow);
        }
    }
}

std::vector<FloorHit> lookUpFloors(const ReplySnapshot &snapshot, const std::vector<int> &floors, const StatsTick &tick)
{
    // Only the floors asked for are collected: one pass, whatever the table's size.
    std::unordered_map<int, std::vector<size_t>> holders;
    holders.reserve(floors.size());
    // Every floor asked for gets an entry, even if nobody holds it, so the at() below cannot
    // throw. Repeats share one entry.
    for (int floor : floors)
        holders.try_emplace(floor);
    for (size_t i = 0; i < snapshot.size(); ++i) {
        if (tick && i % tickEvery == 0)
            tick();
        if (const auto found = holders.find(contestFloor(snapshot.reply(i))); found != holders.end())
            found->second.push_back(i);
    }
    std::vector<FloorHit> hits;
    // Hits follow the order asked. A floor held by several replies gives one hit for each, a floor
    // nobody holds gives one hit without a reply, and a floor asked twice is answered twice.
    for (int floor : floors) {
        const std::vector<size_t> &held = holders.at(floor);
        if (held.empty())
            hits.push_back({floor, std::nullopt});
        for (size_t reply : held)
            hits.push_back({floor, reply});
    }
    return hits;
}

std::vector<size_t> drawIndices(size_t candidates, size_t k, quint64 seed)
{
    std::vector<size_t> order(candidates);
    for (size_t i = 0; i < candidates; ++i)
        order[i] = i;
    SplitMix64 generator(seed);
    // Asking for more than there are draws them all. With no candidates the loop never runs, so
    // the remainder below never divides by zero.
    const size_t drawn = std::min(k, candidates);
    for (size_t i = 0; i < drawn; ++i) {
        // Picks from the places not yet drawn: with 5 candidates the first draw chooses among 0 to
        // 4 and the second among 1 to 4, so no index comes twice. The same seed, count and k
        // repeat the same draw.
        const size_t j = i + size_t(generator.next() % quint64(candidates - i));
        std::swap(order[i], order[j]);
    }
    order.resize(drawn);
    return order;
}

QStringList userCandidates(const ReplySnapshot &snapshot, const StatsFilter &filter)
{
    std::vector<char> seen;
    QStringList names;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        const ReplySnapshot::Reply &reply = snapshot.reply(i);
        if (!filter.admits(reply))
            continue;
        if (size_t(reply.user) >= seen.size())
            seen.resize(size_t(reply.user) + 1, 0);
        if (seen[size_t(reply.user)])
            continue;
        // Marked before the blank test, so each user id is looked at only once.
        seen[size_t(reply.user)] = 1;
        const QString &name = snapshot.userName(reply.user);
        if (!name.trimmed().isEmpty())
            names << name;
    }
    // A draw works by position, so the order must not depend on how the rows happen to be sorted.
    std::sort(names.begin(), names.end(), codePointLess);
    return names;
}

std::vector<int> floorCandidates(const ReplySnapshot &snapshot, const StatsFilter &filter)
{
    std::vector<int> floors;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        const ReplySnapshot::Reply &reply = snapshot.reply(i);
        if (filter.admits(reply) && contestFloor(reply) >= 0)
            floors.push_back(contestFloor(reply));
    }
    // std::unique drops only neighbours that are equal, so the sort has to come first.
    std::sort(floors.begin(), floors.end());
    floors.erase(std::unique(floors.begin(), floors.end()), floors.end());
    return floors;
}

std::vector<std::pair<QDate, int>> repliesPerDay(const ReplySnapshot &snapshot, const StatsFilter &filter,
                                                 const StatsTick &tick)
{
    std::map<qint64, int> days;
    for (size_t i = 0; i < snapshot.size(); ++i) {
        if (tick && i % tickEvery == 0)
            tick();
        const ReplySnapshot::Reply &reply = snapshot.reply(i);
        // Replies without a date belong to no day and are left out even where the filter admits
        // them, so the sum can be lower than the ranking's total.
        if (reply.when == ReplySnapshot::noDate || !filter.admits(reply))
            continue;
        ++days[dayOf(reply.when).toJulianDay()];
    }
    std::vector<std::pair<QDate, int>> perDay;
    // The map yields the days in ascending order. Days without an admitted reply are absent, not
    // listed with 0.
    for (const auto &[day, count] : days)
        perDay.emplace_back(QDate::fromJulianDay(day), count);
    return perDay;
}
