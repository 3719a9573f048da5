/*
 * Draws winners from a thread's stored replies in a way that can be repeated from the published
 * files. A Rule is written as fixed text and hashed; publish() turns the replies into numbered
 * candidates and CSV bytes, then picks winners from the rule and a public value, and the Result
 * feeds the announcement, BBCode and HTML. verify() goes the other way: it parses rule and list,
 * repeats the draw and lists what differs, also against freshly built candidates if given. Writers
 * and readers here share one format and compare exact text, so they have to change together.
 */
#include "stats/PublicDraw.h"

#include "common/AppError.h"
#include "common/FailureKinds.h"
#include "export/CsvWriter.h"
#include "stats/ContestRows.h"
#include "store/ReplySchema.h"
#include "stats/StatsTables.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/ReplyListing.h"

#include "export/ExportTable.h"
#include "export/TableFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSaveFile>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>

namespace PublicDraw {

namespace {

const QString ruleHeading = QStringLiteral("Vantorel 公开抽奖规则 v1");
const QString announcementHeading = QStringLiteral("Vantorel 抽奖公示 v1");
// Stands alone on its line between the late replies and the rule; verify() also uses it to find
// where the late replies end.
const QString ruleMarker = QStringLiteral("--- 规则 ---");
// The digested list starts with these bytes. The closing line break is included, so a header
// ending in CR LF does not match in readList().
const QByteArray listHeader = "编号,候选,楼层,回复日期,回复内容\n";

const std::pair<Pool, const char *> poolNames[] = {{Pool::UsersOnce, "用户名，每人一次"},
                                                   {Pool::UsersPerReply, "用户名，每条回复一次"},
                                                   {Pool::Floors, "楼层"}};
// With 6 candidates and the number 12 the remainder is 0: the second method takes the 1st
// candidate, the third the 6th. drawWinners() holds the matching arithmetic.
const std::pair<Method, const char *> methodNames[] = {
    {Method::Shuffle, "抽签（种子 = SHA-256(规则摘要 + 换行 + 公开号码) 的前 8 字节）"},
    {Method::ModPlusOne, "取模：第 (号码 mod 候选数) + 1 个"},
    {Method::ModZeroIsLast, "取模：第 (号码 mod 候选数) 个，余数为 0 取最后一个"}};

AppError unreadable(const QString &what)
{
    return AppError(what, ErrorKind::Usage);
}

// Null for a value missing from the table; ruleText() would then write an empty value that
// valueOf() refuses on reading.
template <typename Enum, size_t N>
QString nameOf(const std::pair<Enum, const char *> (&names)[N], Enum value)
{
    for (const auto &[known, name] : names) {
        if (known == value)
            return QString::fromUtf8(name);
    }
    return {};
}

template <typename Enum, size_t N>
Enum valueOf(const std::pair<Enum, const char *> (&names)[N], const QString &text, const QString &key)
{
    for (const auto &[known, name] : names) {
        if (text == QString::fromUtf8(name))
            return known;
    }
    throw unreadable(QStringLiteral("规则的“%1”读不出：%2").arg(key, text));
}

bool isTimeText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    return pattern.match(text).hasMatch();
}

// "key: value" lines in the order given; throws naming the first line that is not what it should be.
QStringList valuesOf(const QStringList &lines, qsizetype first, const QStringList &keys)
{
    QStringList values;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString line = lines.value(first + i);
        const QString prefix = keys[i] + QStringLiteral(": ");
        if (!line.startsWith(prefix))
            throw unreadable(QStringLiteral("第 %1 行应是“%2”：%3").arg(first + i + 1).arg(prefix, line));
        values << line.mid(prefix.size());
    }
    return values;
}

// ruleText() pairs these with its values by position and parseRule() reads index 0 to 8, so a key
// added, dropped or moved needs both changed.
const QStringList ruleKeys = {QStringLiteral("帖子"),     QStringLiteral("候选"),     QStringLiteral("方法"),
                              QStringLiteral("不计楼主"), QStringLiteral("开始"),     QStringLiteral("截止"),
                              QStringLiteral("内容至少"), QStringLiteral("名额"),     QStringLiteral("公开号码说明")};

QString floorsText(const std::vector<int> &floors)
{
    QStringList parts;
    for (const int floor : floors)
        parts << QString::number(floor);
    return parts.join(u' ');
}

// The public value's digits read as one whole number, as the rule by hand takes it ("3258.46" is 325846),
// reduced mod m digit by digit, so any length works.
quint64 digitsMod(const QString &digits, quint64 m)
{
    // Taking “3258” mod 7 goes 3, 4, 3, 3. The remainder stays below m, so the product does not
    // overflow for any candidate count in reach. m must not be 0; drawWinners() calls this while
    // candidates are left.
    quint64 remainder = 0;
    for (const QChar c : digits)
        remainder = (remainder * 10 + quint64(c.digitValue())) % m;
    return remainder;
}

// Each 0-9 counts, wherever it stands: a date in the value joins the number, and “2026-12-24 123”
// gives “20261224123”. Point and sign are dropped, and digits of other scripts are skipped.
QString digitsOf(const QString &value)
{
    QString digits;
    for (const QChar c : value) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

// verify() reads this line back with winnerPattern, so the two change together. Both numbers are
// turned from 0-based to 1-based. The reply's text goes in last, in one arg() call, so a % sign in
// it is left alone.
QString winnerLine(size_t rank, size_t line, const Candidate &candidate)
{
    return QStringLiteral("%1. 第 %2 条 %3 | 楼层 %4 | %5 | %6")
        .arg(rank + 1)
        .arg(line + 1)
        .arg(candidate.name, floorsText(candidate.floors), candidate.date, oneLine(candidate.content));
}

void writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed open,
    // short write or failed commit leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()),
                       ErrorKind::File);
}

// The winners as a table for the web page.
class WinnersTable : public ExportTable
{
public:
    explicit WinnersTable(const Result &result) : m_result(result) {}
    QStringList titles() const override
    {
        // Six columns; kinds(), pixelWidths() and row() list theirs in the same order and have to
        // keep the same count.
        return {QStringLiteral("名次"), QStringLiteral("编号"), QStringLiteral("候选"), QStringLiteral("楼层"),
                QStringLiteral("回复日期"), QStringLiteral("回复内容")};
    }
    std::vector<CellKind> kinds() const override
    {
        return {CellKind::Number, CellKind::Number, CellKind::Text, CellKind::Text, CellKind::Text, CellKind::Text};
    }
    std::vector<int> pixelWidths() const override { return {40, 50, 120, 100, 140, 300}; }
    qint64 rowCount() const override { return qint64(m_result.winners.size()); }
    void row(qint64 index, std::vector<ExportCell> &cells) const override
    {
        // The table's row is the rank and winners gives the list line behind it: row 0 with
        // winners[0] = 4 shows rank 1 and number 5.
        const size_t line = m_result.winners[size_t(index)];
        const Candidate &c = m_result.list.lines[line];
        auto number = [](double n) {
            ExportCell cell;
            cell.empty = false;
            cell.number = n;
            return cell;
        };
        auto text = [](const QString &t) {
            ExportCell cell;
            cell.empty = t.isEmpty();
            cell.text = t;
            return cell;
        };
        cells = {number(double(index + 1)), number(double(line + 1)), text(c.name), text(floorsText(c.floors)),
                 text(c.date), text(c.content)};
    }

private:
    // Held by reference, so the Result has to outlive the table.
    const Result &m_result;
};

struct PublishedWinner
{
    size_t line; // 0-based
    QString name;
};

} // namespace

QString ruleText(const Rule &rule)
{
    const QStringList values = {rule.thread,
                                nameOf(poolNames, rule.pool),
                                nameOf(methodNames, rule.method),
                                rule.withoutOpeningPost ? QStringLiteral("是") : QStringLiteral("否"),
                                rule.from.isEmpty() ? QStringLiteral("不限") : rule.from,
                                rule.until,
                                QStringLiteral("%1 个字").arg(rule.minContentChars),
                                QString::number(rule.winners),
                                oneLine(rule.publicValue.trimmed())};
    QString text = ruleHeading + u'\n';
    for (qsizetype i = 0; i < ruleKeys.size(); ++i)
        text += ruleKeys[i] + QStringLiteral(": ") + values[i] + u'\n';
    return text;
}

// Turns ruleText()'s output back into a Rule, throwing at the first part that does not fit. What
// follows the ninth key is ignored. Thread and public value may be blank here, which checkRule()
// refuses before a draw.
Rule parseRule(const QString &text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalized.split(u'\n');
    if (lines.value(0) != ruleHeading)
        throw unreadable(QStringLiteral("这不是 Vantorel 的抽奖规则（第一行应是“%1”）").arg(ruleHeading));
    const QStringList values = valuesOf(lines, 1, ruleKeys);
    Rule rule;
    rule.thread = values[0];
    rule.pool = valueOf(poolNames, values[1], ruleKeys[1]);
    rule.method = valueOf(methodNames, values[2], ruleKeys[2]);
    // Anything else must fail here, as the comparison below would quietly take it for 否.
    if (values[3] != QStringLiteral("是") && values[3] != QStringLiteral("否"))
        throw unreadable(QStringLiteral("规则的“不计楼主”应是 是 或 否：%1").arg(values[3]));
    rule.withoutOpeningPost = values[3] == QStringLiteral("是");
    rule.from = values[4] == QStringLiteral("不限") ? QString() : values[4];
    rule.until = values[5];
    for (const QString &time : {rule.from, rule.until}) {
        if (!time.isEmpty() && !isTimeText(time))
            throw unreadable(QStringLiteral("规则的时间写作 YYYY-MM-DD HH:MM:SS：%1").arg(time));
    }
    if (rule.until.isEmpty())
        throw unreadable(QStringLiteral("规则没有截止时间"));
    static const QRegularExpression charsPattern(QStringLiteral("^(\\d+) 个字$"));
    const QRegularExpressionMatch chars = charsPattern.match(values[6]);
    bool winnersRead = false;
    rule.winners = values[7].toInt(&winnersRead);
    // “5 个字” is read through the captured digits; the winner count must be a whole number of at
    // least 1, as toInt() reports text such as “3 个” as a failure.
    if (!chars.hasMatch() || !winnersRead || rule.winners < 1)
        throw unreadable(QStringLiteral("规则的“内容至少”或“名额”读不出"));
    rule.minContentChars = chars.captured(1).toInt();
    rule.publicValue = values[8];
    return rule;
}

QString ruleBbCode(const Rule &rule)
{
    return QStringLiteral("[b]抽奖规则（截止 %1 前公布）[/b]\n[code]%2[/code]\n规则摘要（SHA-256）：[b]%3[/b]\n")
        .arg(rule.until, ruleText(rule), ruleDigest(rule));
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString ruleDigest(const Rule &rule)
{
    // Hashes the text written from the fields, so two rules that write the same text share a
    // digest, whatever they were parsed from.
    return sha256Hex(ruleText(rule).toUtf8());
}

quint64 seedFrom(const QString &ruleDigest, const QString &publicValue)
{
    // The line break marks where digest ends and value begins. Both go in as text: the digest as
    // its hex digits, not its 32 raw bytes.
    const QByteArray digest = QCryptographicHash::hash((ruleDigest + u'\n' + publicValue).toUtf8(),
                                                       QCryptographicHash::Sha256);
    quint64 seed = 0;
    for (int i = 0; i < 8; ++i)
        seed = (seed << 8) | quint8(digest[i]);
    return seed;
}

StatsFilter filterOf(const Rule &rule)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    StatsFilter filter;
    filter.withoutOpeningPost = rule.withoutOpeningPost;
    if (!rule.from.isEmpty())
        filter.start = QDateTime::fromString(rule.from, format);
    filter.deadline = QDateTime::fromString(rule.until, format);
    filter.minContentChars = rule.minContentChars;
    return filter;
}

// publish() and writeRuleFiles() both pass through here before they compute or write anything from
// the rule, so a Rule filled in field by field rather than parsed also meets these minimums.
void checkRule(const Rule &rule)
{
    if (rule.thread.trimmed().isEmpty())
        throw AppError(QStringLiteral("请选择帖子"), ErrorKind::Usage);
    if (rule.until.isEmpty())
        throw AppError(QStringLiteral("规则没有截止时间"), ErrorKind::Usage);
    if (rule.winners < 1)
        throw AppError(QStringLiteral("中奖名额至少 1 个"), ErrorKind::Usage);
    if (rule.publicValue.trimmed().isEmpty())
        throw AppError(QStringLiteral("请说明用哪个公开号码定种子，例如 2026-12-24 福彩3D 开奖号码"), ErrorKind::Usage);
    filterOf(rule).check();
}

// Sorts each reply into admitted, late or dropped, then builds list lines for the pool. The order
// must come out the same each time, as line numbers, list digest and winners all depend on it.
// Late replies are kept with a reason for the 公示 and for verify().
CandidateList candidates(const ReplySnapshot &snapshot, const Rule &rule, const std::vector<ReplyEdit> &edits)
{
    std::vector<ReplyEdit> threadEdits;
    for (const ReplyEdit &edit : edits) {
        if (edit.thread == rule.thread || edit.thread.isEmpty())
            threadEdits.push_back(edit);
    }
    ReplySnapshot replies = snapshot;
    // Edits are attached to a copy, as the caller's snapshot is const, and before any verdict is
    // asked for.
    attachEdits(replies, threadEdits);
    // What a reply changed after the end time reads now: the last text the walk saw.
    std::map<std::tuple<int, QString, QString>, QString> textNow;
    for (const ReplyEdit &edit : threadEdits) {
        // Both times are compared as text, which relies on seen having the rule's YYYY-MM-DD
        // HH:MM:SS form. Where several edits share a key, the last in the list wins.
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
        if (verdict == StatsFilter::Verdict::PostedLate) {
            list.late.push_back({floor, user, replies.dateText(i), QStringLiteral("截止后发布"), replies.content(i)});
            continue;
        }
        if (verdict == StatsFilter::Verdict::ChangedLate) {
            // The key uses the reply's own floor, matching the edits' floorNo, not the contest
            // floor above. Without a matching edit the stored text is shown.
            const auto now = textNow.find({reply.floor, user, replies.content(i)});
            list.late.push_back({floor, user, replies.dateText(i), QStringLiteral("截止后改动"),
                                 now != textNow.end() ? now->second : replies.content(i)});
            continue;
        }
        // Replies refused for other reasons leave no trace in the result.
        if (verdict != StatsFilter::Verdict::Admitted)
            continue;
        // A line of the list names its reply by floor; a user pool's line names a user.
        if (floor < 0 || (rule.pool != Pool::Floors && user.trimmed().isEmpty()))
            continue;
        taking.push_back({i, floor});
    }
    // Replies on the same floor keep their snapshot order, so equal input gives equal lines.
    std::stable_sort(taking.begin(), taking.end(), [](const Taking &a, const Taking &b) { return a.floor < b.floor; });
    auto candidateOf = [&](const Taking &t, const QString &name) {
        return Candidate{name, {t.floor}, replies.dateText(t.index), replies.content(t.index)};
    };
    // One line per reply gives a user with three replies three chances, though drawWinners() lets
    // a name win once.
    if (rule.pool == Pool::UsersPerReply) {
        for (const Taking &t : taking)
            list.lines.push_back(candidateOf(t, replies.userName(replies.reply(t.index).user)));
    } else if (rule.pool == Pool::Floors) {
        // Sorted by floor, so comparing with the last line is enough: floors 5, 5, 6 give two
        // lines and the first reply on 5 stays.
        for (const Taking &t : taking) {
            if (list.lines.empty() || list.lines.back().floors.front() != t.floor)
                list.lines.push_back(candidateOf(t, ReplySchema::floorLabel(t.floor)));
        }
    } else {
        std::map<int, size_t> lineOfUser;
        for (const Taking &t : taking) {
            const int user = replies.reply(t.index).user;
            // emplace() hands back the existing line for a known user. Floors 3, 7, 7 make one
            // line with floors 3 and 7, while date and content stay those of floor 3.
            const auto [at, added] = lineOfUser.emplace(user, list.lines.size());
            if (added)
                list.lines.push_back(candidateOf(t, replies.userName(user)));
            else if (list.lines[at->second].floors.back() != t.floor)
                list.lines[at->second].floors.push_back(t.floor);
        }
        // Moves the lines, so the indexes in lineOfUser no longer hold from here on.
        std::stable_sort(list.lines.begin(), list.lines.end(),
                         [](const Candidate &a, const Candidate &b) { return codePointLess(a.name, b.name); });
    }
    std::stable_sort(list.late.begin(), list.late.end(),
                     [](const LateReply &a, const LateReply &b) { return a.floor < b.floor; });
    return list;
}

// The file 名单.csv and the digest both come from these exact bytes, so quoting, separators and line
// ends may not vary between runs or platforms.
QByteArray listCsv(const std::vector<Candidate> &lines)
{
    QByteArray bytes = listHeader;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Candidate &c = lines[i];
        bytes += QByteArray::number(qulonglong(i + 1));
        for (const QString &field : {c.name, floorsText(c.floors), c.date, c.content}) {
            bytes += ',';
            appendCsvField(bytes, field);
        }
        bytes += '\n';
    }
    return bytes;
}

// Splits the bytes into records by hand, keeping the first problem and reading on, so verify() can
// still compare and draw from the lines it gets. parseListCsv() is the strict form.
ListReading readList(const QByteArray &bytes)
{
    ListReading reading;
    auto problem = [&](const QString &what) {
        if (reading.problem.isEmpty())
            reading.problem = what;
    };
    qsizetype at = 0;
    if (bytes.startsWith(listHeader))
        at = listHeader.size();
    else {
        problem(QStringLiteral("名单第 1 行应是“%1”").arg(QString::fromUtf8(listHeader.trimmed())));
        // Without any line break indexOf() gives -1 and at becomes 0; the whole input then counts
        // as header and no records follow.
        at = bytes.indexOf('\n') + 1;
        if (at == 0)
            at = bytes.size();
    }
    // Counts records, the header being 1. A quoted line break does not end a record, so the number
    // can fall behind that of a text editor.
    int lineNumber = 1;
    while (at < bytes.size()) {
        ++lineNumber;
        QList<QByteArray> fields;
        QByteArray field;
        bool quoted = false;
        bool ended = false;
        // Ends at a line break outside quotes or at the end of the bytes, so a last record without
        // a break is still read.
        while (at < bytes.size() && !ended) {
            const char c = bytes[at++];
            if (quoted) {
                // Inside quotes a doubled quote stands for one: "a""b" reads as a"b. A single one
                // closes the quoted part.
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
        fields << field;
        // The record is dropped, so later numbers no longer match the count of lines; that changes
        // nothing in problem, which already holds the first one.
        if (fields.size() != 5) {
            problem(QStringLiteral("名单第 %1 行读不出（应有 5 列：%2）")
                        .arg(lineNumber)
                        .arg(QString::fromUtf8(listHeader.trimmed())));
            continue;
        }
        bool numberRead = false;
        const qint64 number = fields[0].toLongLong(&numberRead);
        // The number must be one more than the lines kept so far. After 1 and 2, a record numbered
        // 4 is reported as due 3, yet still kept.
        const qint64 due = qint64(reading.lines.size() + 1);
        if (!numberRead || number != due)
            problem(QStringLiteral("名单第 %1 行的编号是 %2，应是 %3（这一行之前少了、多了或换了一行）")
                        .arg(lineNumber)
                        .arg(QString::fromUtf8(fields[0]))
                        .arg(due));
        Candidate candidate{QString::fromUtf8(fields[1]), {}, QString::fromUtf8(fields[3]), QString::fromUtf8(fields[4])};
        // Splitting an empty column gives one empty piece, which must not become floor 0.
        for (const QByteArray &floor : fields[2].split(' ')) {
            if (!floor.isEmpty())
                candidate.floors.push_back(floor.toInt());
        }
        reading.lines.push_back(std::move(candidate));
    }
    return reading;
}

std::vector<Candidate> parseListCsv(const QByteArray &bytes)
{
    ListReading reading = readList(bytes);
    if (!reading.problem.isEmpty())
        throw unreadable(reading.problem);
    return std::move(reading.lines);
}

// Returns indexes into lines in the order drawn, the same for the same list, rule and value. A
// name wins once, so fewer than rule.winners come back when the distinct names run out.
std::vector<size_t> drawWinners(const std::vector<Candidate> &lines, const Rule &rule, const QString &publicValue)
{
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<size_t> winners;
    std::set<QString> drawn;
    const size_t wanted = size_t(rule.winners);
    if (rule.method == Method::Shuffle) {
        // The draw's partial Fisher–Yates shuffle, going on past a name already drawn.
        SplitMix64 generator(seedFrom(ruleDigest(rule), publicValue));
        for (size_t i = 0; i < order.size() && winners.size() < wanted; ++i) {
            // Picks among the positions not yet passed: with 5 lines, i = 1 and an output of 10,
            // 10 mod 4 is 2 and j is 3.
            const size_t j = i + size_t(generator.next() % quint64(order.size() - i));
            std::swap(order[i], order[j]);
            // A name already drawn uses up its position but not a prize; the loop moves to the
            // next position.
            if (drawn.insert(lines[order[i]].name).second)
                winners.push_back(order[i]);
        }
        return winners;
    }
    const QString digits = digitsOf(publicValue);
    // An empty digit string would count as 0 in digitsMod() and pick the same end of the list
    // whatever the value.
    if (digits.isEmpty())
        throw AppError(QStringLiteral("公开号码里没有数字：%1").arg(publicValue), ErrorKind::Usage);
    // The rule by hand: the number picks among the candidates left, and a winner's other lines leave too.
    while (!order.empty() && winners.size() < wanted) {
        // The divisor shrinks with the candidates left, so each round has its own remainder.
        // 325846 with 7 left gives 3, index 3 for ModPlusOne and index 2 for ModZeroIsLast, whose
        // remainder 0 wraps to the last index.
        const quint64 remainder = digitsMod(digits, quint64(order.size()));
        const size_t pick = rule.method == Method::ModPlusOne ? size_t(remainder)
            : remainder == 0                                 ? order.size() - 1
                                                             : size_t(remainder) - 1;
        const size_t winner = order[pick];
        winners.push_back(winner);
        const QString name = lines[winner].name;
        // remove_if() keeps the others in order, which the counting by hand relies on. The winner
        // itself goes too, so the loop ends.
        order.erase(std::remove_if(order.begin(), order.end(), [&](size_t line) { return lines[line].name == name; }),
                    order.end());
    }
    return winners;
}

namespace {
QString emptyPoolReason(const CandidateList &list, size_t replies)
{
    if (replies == 0)
        return QStringLiteral("这个帖子没有存下的回复");
    if (!list.late.empty())
        return QStringLiteral("%1 条回复中 %2 条在截止后发布或改动，其余的不合规则（开始时间、不计楼主、内容字数）")
            .arg(replies)
            .arg(list.late.size());
    return QStringLiteral("%1 条回复都不合规则（开始时间、截止时间、不计楼主、内容字数）").arg(replies);
}
} // namespace

Result publish(const ReplySnapshot &snapshot, const Rule &rule, const std::vector<ReplyEdit> &edits,
               const QString &publicValue)
{
    Result result;
    result.rule = rule;
    // This cleaned value is both hashed and printed. Hashing the raw argument instead could give a
    // seed that verify() cannot reproduce from the 公开号码 line.
    result.value = oneLine(publicValue.trimmed());
    if (result.value.isEmpty())
        throw AppError(QStringLiteral("没有公开号码"), ErrorKind::Usage);
    checkRule(rule);
    result.list = candidates(snapshot, rule, edits);
    // An empty list throws before any winner or file exists; the first 12 digits of the digest say
    // which rule was meant.
    if (result.list.lines.empty())
        throw AppError(QStringLiteral("规则 %1 下没有候选，没有抽奖，也没有写出公示：%2")
                           .arg(ruleDigest(rule).left(12), emptyPoolReason(result.list, snapshot.size())),
                       ErrorKind::Usage);
    // Kept in the Result so that the digest, the file and the later check work on one set of
    // bytes.
    result.listBytes = listCsv(result.list.lines);
    result.winners = drawWinners(result.list.lines, rule, result.value);
    return result;
}

QString announcementText(const Result &result)
{
    // The line order is fixed: keyedValue() reads up to 中奖:, winner lines follow, then the late
    // replies, the marker and the rule. verify() rebuilds this text and compares it line by line,
    // so a change in wording here makes a 公示 already published fail.
    QString text = announcementHeading + u'\n';
    text += QStringLiteral("规则摘要: ") + ruleDigest(result.rule) + u'\n';
    text += QStringLiteral("公开号码: ") + result.value + u'\n';
    if (result.rule.method == Method::Shuffle)
        text += QStringLiteral("种子: ") + QString::number(seedFrom(ruleDigest(result.rule), result.value)) + u'\n';
    else
        text += QStringLiteral("号码数字: ") + digitsOf(result.value) + u'\n';
    text += QStringLiteral("名单摘要: ") + sha256Hex(result.listBytes) + u'\n';
    text += QStringLiteral("名单条数: ") + QString::number(result.list.lines.size()) + u'\n';
    text += QStringLiteral("中奖:\n");
    for (size_t rank = 0; rank < result.winners.size(); ++rank)
        text += winnerLine(rank, result.winners[rank], result.list.lines[result.winners[rank]]) + u'\n';
    // verify() counts the lines between this one and the marker, so each late reply must take
    // exactly one line.
    text += QStringLiteral("不参与（截止后发布或改动）: %1\n").arg(result.list.late.size());
    for (const LateReply &late : result.list.late) {
        text += QStringLiteral("- %1 %2 %3 %4：%5\n")
                    .arg(ReplySchema::floorLabel(late.floor), late.user, late.date, late.why, oneLine(late.text));
    }
    // The rule comes last, as ruleOfAnnouncement() takes everything after the marker as its text.
    text += ruleMarker + u'\n' + ruleText(result.rule);
    return text;
}

QString announcementBbCode(const Result &result)
{
    return QStringLiteral("[b]抽奖公示[/b]\n[code]%1[/code]\n名单（%2 条）见附件 名单.csv，SHA-256：[b]%3[/b]\n")
        .arg(announcementText(result))
        .arg(result.list.lines.size())
        .arg(sha256Hex(result.listBytes));
}

Rule ruleOfAnnouncement(const QString &announcement)
{
    QString normalized = announcement;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const qsizetype marker = normalized.indexOf(u'\n' + ruleMarker + u'\n');
    if (marker < 0)
        throw unreadable(QStringLiteral("公示里没有“%1”一行和规则正文").arg(ruleMarker));
    // Skips the marker and both its line breaks, which puts the rule heading at the start, where
    // parseRule() wants it.
    return parseRule(normalized.mid(marker + ruleMarker.size() + 2));
}

namespace {

// The 公示's "key: value" lines, wherever they stand before the winners.
QString keyedValue(const QStringList &lines, const QString &key)
{
    const QString prefix = key + QStringLiteral(": ");
    for (const QString &line : lines) {
        if (line == QStringLiteral("中奖:"))
            break;
        if (line.startsWith(prefix)) {
            const QString value = line.mid(prefix.size());
            return value.isNull() ? QStringLiteral("") : value;
        }
    }
    return {};
}

// The first line where two texts differ, in words; empty where they are the same.
QString firstDifferentLine(const QStringList &given, const QStringList &due)
{
    for (qsizetype i = 0; i < std::max(given.size(), due.size()); ++i) {
        if (given.value(i) != due.value(i) || (i >= given.size()) != (i >= due.size()))
            return QStringLiteral("公示第 %1 行是“%2”，按规则、公开号码和名单应是“%3”")
                .arg(i + 1)
                .arg(i < given.size() ? given[i] : QStringLiteral("（没有这一行）"),
                     i < due.size() ? due[i] : QStringLiteral("（没有这一行）"));
    }
    return {};
}

} // namespace

// Goes from the text inwards: heading and rule, header lines, list, draw, then the whole text, and
// last the stored replies if given. Findings add up instead of ending the check; an unreadable
// heading or rule throws.
QStringList verify(const QString &announcement, const QByteArray &listBytes, const CandidateList *recomputed)
{
    QString normalized = announcement;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalized.split(u'\n');
    if (lines.value(0) != announcementHeading)
        throw unreadable(QStringLiteral("这不是 Vantorel 的抽奖公示（第一行应是“%1”）").arg(announcementHeading));
    const Rule rule = ruleOfAnnouncement(normalized);
    const bool shuffle = rule.method == Method::Shuffle;
    const QString numberKey = shuffle ? QStringLiteral("种子") : QStringLiteral("号码数字");

    QStringList differences;
    for (const QString &key : {QStringLiteral("规则摘要"), QStringLiteral("公开号码"), numberKey, QStringLiteral("名单摘要"),
                               QStringLiteral("名单条数")}) {
        if (!lines.contains(QStringLiteral("中奖:")) || keyedValue(lines, key).isNull())
            differences << QStringLiteral("公示里没有“%1: …”这一行").arg(key);
    }
    std::vector<PublishedWinner> published;
    static const QRegularExpression winnerPattern(QStringLiteral("^(\\d+)\\. 第 (\\d+) 条 (.*) \\| 楼层 [0-9 ]* \\| .*$"));
    for (qsizetype i = lines.indexOf(QStringLiteral("中奖:")) + 1; i > 0 && i < lines.size(); ++i) {
        const QRegularExpressionMatch match = winnerPattern.match(lines[i]);
        if (!match.hasMatch())
            break;
        published.push_back({size_t(match.captured(2).toULongLong()) - 1, match.captured(3)});
    }

    const QString publishedDigest = keyedValue(lines, QStringLiteral("规则摘要"));
    const QString digest = ruleDigest(rule);
    if (!publishedDigest.isNull() && publishedDigest != digest)
        differences << QStringLiteral("规则已改动：公示的规则摘要是 %1，规则正文算出的是 %2").arg(publishedDigest, digest);
    const QString value = keyedValue(lines, QStringLiteral("公开号码"));
    const QString number = keyedValue(lines, numberKey);
    if (shuffle && !number.isNull() && number != QString::number(seedFrom(publishedDigest, value)))
        differences << QStringLiteral("种子不符：由规则摘要和公开号码“%1”算出的种子是 %2，公示写的是 %3")
                           .arg(value)
                           .arg(seedFrom(publishedDigest, value))
                           .arg(number);
    if (!shuffle && !number.isNull() && number != digitsOf(value))
        differences << QStringLiteral("号码数字不符：公开号码“%1”的数字是 %2，公示写的是 %3").arg(value, digitsOf(value), number);
    const QString listDigest = sha256Hex(listBytes);
    const ListReading reading = readList(listBytes);
    const std::vector<Candidate> &list = reading.lines;
    const QString shownDigest = keyedValue(lines, QStringLiteral("名单摘要"));
    const QString shownCount = keyedValue(lines, QStringLiteral("名单条数"));
    if (shownDigest != listDigest || shownCount != QString::number(list.size()))
        differences << QStringLiteral("名单已改动：公示的名单是 %1 条、摘要 %2，这份名单是 %3 条、摘要 %4")
                           .arg(shownCount, shownDigest)
                           .arg(list.size())
                           .arg(listDigest);
    if (!reading.problem.isEmpty())
        differences << reading.problem;

    std::vector<size_t> winners;
    // A remainder method without digits would throw in drawWinners(); skipped, the printed winners
    // come out as differences.
    if (!value.isEmpty() && (shuffle || !digitsOf(value).isEmpty()))
        winners = drawWinners(list, rule, value);
    for (size_t rank = 0; rank < std::max(winners.size(), published.size()); ++rank) {
        const QString shown = rank < published.size()
            ? QStringLiteral("第 %1 条 %2").arg(published[rank].line + 1).arg(published[rank].name)
            : QStringLiteral("（没有）");
        const QString due = rank < winners.size()
            ? QStringLiteral("第 %1 条 %2").arg(winners[rank] + 1).arg(list[winners[rank]].name)
            : QStringLiteral("（没有）");
        if (shown != due)
            differences << QStringLiteral("中奖不符：第 %1 名公示为 %2，按名单、规则和公开号码应为 %3").arg(rank + 1).arg(shown, due);
    }
    if (differences.isEmpty()) {
        // Everything the draw rests on agrees: the 公示 must then read as the program writes it, line for line
        // (the replies left out come from the given text, as only stored replies can say them).
        Result due;
        due.rule = rule;
        due.value = value;
        due.list.lines = list;
        due.listBytes = listBytes;
        due.winners = winners;
        const qsizetype lateAt = lines.indexOf(QRegularExpression(QStringLiteral("^不参与（截止后发布或改动）: \\d+$")));
        const qsizetype ruleAt = lines.indexOf(ruleMarker);
        QStringList dueLines = announcementText(due).split(u'\n');
        if (lateAt > 0 && ruleAt > lateAt) {
            const qsizetype listed = ruleAt - lateAt - 1;
            const QString said = lines[lateAt].section(QStringLiteral(": "), 1);
            if (said != QString::number(listed))
                differences << QStringLiteral("公示的“不参与”写着 %1 条，列出的是 %2 条").arg(said).arg(listed);
            const qsizetype dueLate = dueLines.indexOf(QRegularExpression(QStringLiteral("^不参与（截止后发布或改动）: \\d+$")));
            const QStringList given = lines.mid(lateAt, ruleAt - lateAt);
            // The rebuilt text knows no late replies. Borrowing the given section leaves header,
            // winners and rule to be compared.
            dueLines = dueLines.mid(0, dueLate) + given + dueLines.mid(dueLines.indexOf(ruleMarker));
        }
        if (const QString first = firstDifferentLine(lines, dueLines); differences.isEmpty() && !first.isEmpty())
            differences << first;
    }

    if (recomputed) {
        // The list against the candidates the stored replies give now: lines gone, changed, or missing.
        auto key = [&](const Candidate &c) {
            return rule.pool == Pool::UsersPerReply ? c.name + u'#' + floorsText(c.floors) : c.name;
        };
        std::map<QString, const Candidate *> now;
        for (const Candidate &c : recomputed->lines)
            now[key(c)] = &c;
        // Why a line is gone: a reply of its floors that came or changed after the end time.
        auto lateReplyOf = [&](const Candidate &c) -> const LateReply * {
            for (const LateReply &l : recomputed->late) {
                const bool itsFloor = std::find(c.floors.begin(), c.floors.end(), l.floor) != c.floors.end();
                if (itsFloor && (rule.pool == Pool::Floors || l.user == c.name))
                    return &l;
            }
            return nullptr;
        };
        std::set<QString> listed;
        for (size_t i = 0; i < list.size(); ++i) {
            const Candidate &c = list[i];
            listed.insert(key(c));
            const auto found = now.find(key(c));
            // Gone lines get a reason if a late reply on one of their floors explains them;
            // otherwise the reply counts as no longer there.
            if (found == now.end()) {
                const LateReply *whyLate = lateReplyOf(c);
                differences << (whyLate
                                    ? QStringLiteral("第 %1 条 %2：%3，不参与（现在是：%4）")
                                          .arg(i + 1)
                                          .arg(c.name, whyLate->why, oneLine(whyLate->text))
                                    : QStringLiteral("第 %1 条 %2：论坛上已没有这条").arg(i + 1).arg(c.name));
            } else if (found->second->floors != c.floors || found->second->date != c.date
                       || found->second->content != c.content) {
                differences << QStringLiteral("第 %1 条 %2 已变：楼层 %3 → %4，回复“%5” → “%6”")
                                   .arg(i + 1)
                                   .arg(c.name, floorsText(c.floors), floorsText(found->second->floors),
                                        oneLine(c.content), oneLine(found->second->content));
            }
        }
        for (const Candidate &c : recomputed->lines) {
            if (!listed.count(key(c)))
                differences << QStringLiteral("名单里没有 %1（楼层 %2）").arg(c.name, floorsText(c.floors));
        }
    }
    return differences;
}

QString verificationReport(const QStringList &differences, const std::vector<PageRead> *reads)
{
    QString report = differences.isEmpty() ? QStringLiteral("一致") : QStringLiteral("不一致\n") + differences.join(u'\n');
    // Null reads: files only, so no word on the database. An empty vector means stored replies
    // were compared but no times were recorded.
    if (!reads)
        return report;
    report += differences.isEmpty() ? QStringLiteral("：公示、名单和数据库里存的回复相符\n")
                                    : QStringLiteral("\n（以上对照的是数据库里存的回复）\n");
    if (reads->empty()) {
        report += QStringLiteral("数据库里没有记下这个帖子各页的读取时间");
    } else {
        // Pages read in the same minute go together: "第 1-3 页 2026-12-24 20:00，第 4 页 2026-12-25 09:10".
        QStringList spans;
        size_t first = 0;
        // i runs to size() so the last span is written too, and i < size() is tested first to keep
        // the index in range. A new minute or a gap in the pages starts a new span.
        for (size_t i = 1; i <= reads->size(); ++i) {
            const QString minute = (*reads)[first].readAt.left(16);
            if (i < reads->size() && (*reads)[i].readAt.left(16) == minute && (*reads)[i].page == (*reads)[i - 1].page + 1)
                continue;
            const int from = (*reads)[first].page, to = (*reads)[i - 1].page;
            spans << (from == to ? QStringLiteral("第 %1 页 %2").arg(from).arg(minute)
                                 : QStringLiteral("第 %1-%2 页 %3").arg(from).arg(to).arg(minute));
            first = i;
        }
        report += QStringLiteral("这些回复读于：") + spans.join(QStringLiteral("，"));
    }
    report += QStringLiteral("\n此后论坛上的改动没有对照：要对照论坛现在的样子，先重新统计整个帖子（vantorel-cli walk --restart，"
                             "或窗口里的“重新统计”），再核对");
    return report;
}

QStringList writeAnnouncementFiles(const Result &result, const QString &folder)
{
    const QDir dir(folder);
    const QStringList paths = {dir.filePath(QStringLiteral("公示.txt")), dir.filePath(QStringLiteral("公示-BBCode.txt")),
                               dir.filePath(QStringLiteral("名单.csv")), dir.filePath(QStringLiteral("公示.html"))};
    // Files are written one after another, so when one fails those before it stay on disk. The
    // list goes out as the very bytes that were digested.
    writeWhole(paths[0], announcementText(result).toUtf8());
    writeWhole(paths[1], announcementBbCode(result).toUtf8());
    writeWhole(paths[2], result.listBytes);
    const QString caption = QStringLiteral("抽奖公示：规则摘要 %1，公开号码 %2，名单 %3 条、摘要 %4")
                                .arg(ruleDigest(result.rule), result.value)
                                .arg(result.list.lines.size())
                                .arg(sha256Hex(result.listBytes));
    // The table refers to result, and both last until this call is done.
    writeTableFile(WinnersTable(result), paths[3], TableFormat::Html, {caption, plainReplyLook(), QStringLiteral("中奖")});
    return paths;
}

QStringList writeRuleFiles(const Rule &rule, const QString &folder)
{
    checkRule(rule);
    const QDir dir(folder);
    const QStringList paths = {dir.filePath(QStringLiteral("规则.txt")), dir.filePath(QStringLiteral("规则-BBCode.txt"))};
    writeWhole(paths[0], ruleText(rule).toUtf8());
    writeWhole(paths[1], ruleBbCode(rule).toUtf8());
    return paths;
}

ThreadReplies storedReplies(ADOConnection &connection, const QString &thread)
{
    RowChoice choice;
    choice.thread = thread;
    StatsRows rows = loadContestRows(connection, choice);
    // Members are filled by position: snapshot, edits, page reads. Moving avoids copying a whole
    // thread's replies.
    return {std::move(rows.snapshot), std::move(rows.edits), std::move(rows.pageReads)};
}

} // namespace PublicDraw
