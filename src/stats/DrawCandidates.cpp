// Who takes part in a checkable draw: the candidate list built from a thread's stored replies by the contest
// filter, written as the canonical CSV and read back.
#include "stats/PublicDraw.h"

#include "common/AppError.h"
#include "export/CsvWriter.h"
#include "stats/ContestRows.h"
#include "stats/DrawText.h"
#include "store/ReplySchema.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace PublicDraw {

// Splits the replies by the filter's verdict: admitted ones go into the pool, late ones into
// list.late with a reason, the rest drop out unlisted. The pool is put in floor order and turned
// into lines as rule.pool asks. A line's position matters from here on: listCsv numbers the lines
// by it and drawWinners picks by it, so a change to the ordering changes who wins.
CandidateList candidates(const ReplySnapshot &snapshot, const Rule &rule, const std::vector<ReplyEdit> &edits)
{
    // Edits are matched to replies by floor number, user and text, not by thread, so those of
    // other threads must go first. An edit that names no thread is kept.
    std::vector<ReplyEdit> threadEdits;
    for (const ReplyEdit &edit : edits) {
        if (edit.thread == rule.thread || edit.thread.isEmpty())
            threadEdits.push_back(edit);
    }
    // attachEdits writes into the replies, and the ChangedLate verdict needs what it writes, so it
    // works on a copy and runs before the loop asks for verdicts.
    ReplySnapshot replies = snapshot;
    attachEdits(replies, threadEdits);
    // What a reply changed after the end time reads now: the last text the walk saw.
    std::map<std::tuple<int, QString, QString>, QString> textNow;
    for (const ReplyEdit &edit : threadEdits) {
        // Assigning overwrites: of several late edits with the same key, the one furthest back in
        // the vector gives the text.
        if (edit.seen > rule.until)
            textNow[{edit.floorNo, edit.user, edit.storedText}] = edit.newText;
    }
    const StatsFilter filter = filterOf(rule);
    struct Taking
    {
        size_t index;
        int floor;
    };
    std::vector<Taking> taking;
    CandidateList list;
    for (size_t i = 0; i < replies.size(); ++i) {
        const ReplySnapshot::Reply &reply = replies.reply(i);
        const int floor = contestFloor(reply);
        const QString &user = replies.userName(reply.user);
        const StatsFilter::Verdict verdict = filter.verdict(reply);
        // The late verdicts are handled before the floor and name checks below, so a late reply
        // without a floor number or with a blank user is still listed.
        if (verdict == StatsFilter::Verdict::PostedLate) {
            list.late.push_back({floor, user, replies.dateText(i), QStringLiteral("截止后发布"), replies.content(i)});
            continue;
        }
        if (verdict == StatsFilter::Verdict::ChangedLate) {
            // The key takes reply.floor, the label's number, because the edits are keyed that way,
            // while the late list shows the contest floor. A reply labelled 12 whose forum floor
            // is 15 is looked up as 12 and listed as 15.
            const auto now = textNow.find({reply.floor, user, replies.content(i)});
            list.late.push_back({floor, user, replies.dateText(i), QStringLiteral("截止后改动"),
                                 now != textNow.end() ? now->second : replies.content(i)});
            continue;
        }
        if (verdict != StatsFilter::Verdict::Admitted)
            continue;
        // A line of the list names its reply by floor; a user pool's line names a user.
        if (floor < 0 || (rule.pool != Pool::Floors && user.trimmed().isEmpty()))
            continue;
        taking.push_back({i, floor});
    }
    // Stable, so replies on one floor stay in snapshot order. Both the Floors pool and the
    // one-line-per-user pool rely on equal floors being neighbours.
    std::stable_sort(taking.begin(), taking.end(), [](const Taking &a, const Taking &b) { return a.floor < b.floor; });
    auto candidateOf = [&](const Taking &t, const QString &name) {
        return Candidate{name, {t.floor}, replies.dateText(t.index), replies.content(t.index)};
    };
    // One line per reply, so a user with three replies holds three lines; drawWinners still lets
    // the name win only once.
    if (rule.pool == Pool::UsersPerReply) {
        for (const Taking &t : taking)
            list.lines.push_back(candidateOf(t, replies.userName(replies.reply(t.index).user)));
    } else if (rule.pool == Pool::Floors) {
        for (const Taking &t : taking) {
            // Comparing with the last line is enough in floor order: floors 5, 5, 8 give two
            // lines, and the first reply on floor 5 supplies date and content.
            if (list.lines.empty() || list.lines.back().floors.front() != t.floor)
                list.lines.push_back(candidateOf(t, ReplySchema::floorLabel(t.floor)));
        }
    } else {
        std::map<int, size_t> lineOfUser;
        for (const Taking &t : taking) {
            const int user = replies.reply(t.index).user;
            // For a user already in the map emplace changes nothing and returns the existing line.
            // Replies on floors 3, 3 and 9 give one line with floors 3 and 9, dated and quoted
            // from the first reply on floor 3.
            const auto [at, added] = lineOfUser.emplace(user, list.lines.size());
            if (added)
                list.lines.push_back(candidateOf(t, replies.userName(user)));
            else if (list.lines[at->second].floors.back() != t.floor)
                list.lines[at->second].floors.push_back(t.floor);
        }
        // This moves the lines, so the positions held in lineOfUser no longer apply after it.
        std::stable_sort(list.lines.begin(), list.lines.end(),
                         [](const Candidate &a, const Candidate &b) { return codePointLess(a.name, b.name); });
    }
    // Late replies without a floor number carry -1 and come first.
    std::stable_sort(list.late.begin(), list.late.end(),
                     [](const LateReply &a, const LateReply &b) { return a.floor < b.floor; });
    return list;
}

// The announcement publishes the SHA-256 of exactly these bytes, so any change to the header,
// quoting or line ends gives another digest for the same list.
QByteArray listCsv(const std::vector<Candidate> &lines)
{
    QByteArray bytes = Text::listHeader;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Candidate &c = lines[i];
        bytes += QByteArray::number(qulonglong(i + 1));
        for (const QString &field : {c.name, Text::floorsText(c.floors), c.date, c.content}) {
            bytes += ',';
            appendCsvField(bytes, field);
        }
        bytes += '\n';
    }
    return bytes;
}

ListReading readList(const QByteArray &bytes)
{
    ListReading reading;
    // Only the first problem is kept; reading goes on after it, and the lines that could be read
    // are returned along with it.
    auto problem = [&](const QString &what) {
        if (reading.problem.isEmpty())
            reading.problem = what;
    };
    qsizetype at = 0;
    if (bytes.startsWith(Text::listHeader))
        at = Text::listHeader.size();
    else {
        problem(QStringLiteral("名单第 1 行应是“%1”").arg(QString::fromUtf8(Text::listHeader.trimmed())));
        // Skips the wrong first line. Without any line break indexOf gives -1, so at becomes 0 and
        // is moved to the end: no rows are read.
        at = bytes.indexOf('\n') + 1;
        if (at == 0)
            at = bytes.size();
    }
    int lineNumber = 1;
    while (at < bytes.size()) {
        // Counts records, not line breaks: a quoted field may contain breaks and still belongs to
        // one record.
        ++lineNumber;
        QList<QByteArray> fields;
        QByteArray field;
        bool quoted = false;
        bool ended = false;
        while (at < bytes.size() && !ended) {
            const char c = bytes[at++];
            if (quoted) {
                // Inside quotes a doubled quote stands for one, so "a""b" reads as a"b; the size
                // check keeps the look ahead within the bytes.
                if (c == '"' && at < bytes.size() && bytes[at] == '"') {
                    field += '"';
                    ++at;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                fields << field;
                field.clear();
            } else if (c == '\n') {
                ended = true;
            } else {
                field += c;
            }
        }
        // No comma follows the last field, so it is added here, also when the bytes end without a
        // line break.
        fields << field;
        if (fields.size() != 5) {
            problem(QStringLiteral("名单第 %1 行读不出（应有 5 列：%2）")
                        .arg(lineNumber)
                        .arg(QString::fromUtf8(Text::listHeader.trimmed())));
            continue;
        }
        bool numberRead = false;
        const qint64 number = fields[0].toLongLong(&numberRead);
        // The number due follows from the rows accepted so far. Rows numbered 1 and 3 report 3
        // where 2 was due, yet the second row is kept and the next is due as 3.
        const qint64 due = qint64(reading.lines.size() + 1);
        if (!numberRead || number != due)
            problem(QStringLiteral("名单第 %1 行的编号是 %2，应是 %3（这一行之前少了、多了或换了一行）")
                        .arg(lineNumber)
                        .arg(QString::fromUtf8(fields[0]))
                        .arg(due));
        Candidate candidate{QString::fromUtf8(fields[1]), {}, QString::fromUtf8(fields[3]), QString::fromUtf8(fields[4])};
        for (const QByteArray &floor : fields[2].split(' ')) {
            if (!floor.isEmpty())
                candidate.floors.push_back(floor.toInt());
        }
        reading.lines.push_back(std::move(candidate));
    }
    return reading;
}

// The strict form of readList: a list with any problem is refused whole, with the first problem as
// the message.
std::vector<Candidate> parseListCsv(const QByteArray &bytes)
{
    ListReading reading = readList(bytes);
    if (!reading.problem.isEmpty())
        throw Text::unreadable(reading.problem);
    // The member is moved explicitly, as returning a member of a local would copy it.
    return std::move(reading.lines);
}

ThreadReplies storedReplies(ADOConnection &connection, const QString &thread)
{
    RowChoice choice;
    choice.thread = thread;
    StatsRows rows = loadContestRows(connection, choice);
    return {std::move(rows.snapshot), std::move(rows.edits), std::move(rows.pageReads)};
}

} // namespace PublicDraw
