// The checkable draw once the public value is out: the winners by the rule's method, the 公示 as text, BBCode and
// a web page, and the files published.
#include "stats/PublicDraw.h"

#include "common/AppError.h"
#include "common/FailureKinds.h"
#include "export/ExportTable.h"
#include "export/TableFile.h"
#include "stats/DrawText.h"
#include "stats/StatsTables.h"
#include "store/ReplySchema.h"

#include <QDir>
#include <algorithm>
#include <set>

namespace PublicDraw {

namespace {

// The public value's digits read as one whole number, as the rule by hand takes it ("3258.46" is 325846),
// reduced mod m digit by digit, so any length works.
quint64 digitsMod(const QString &digits, quint64 m)
{
    // The remainder stays below m after each digit, so the length of the number does not matter.
    // "325846" mod 7 runs 3, 4, 3, 3, 6, 3 and gives 3. m must not be 0, and the text must hold
    // digits only.
    quint64 remainder = 0;
    for (const QChar c : digits)
        remainder = (remainder * 10 + quint64(c.digitValue())) % m;
    return remainder;
}

QString winnerLine(size_t rank, size_t line, const Candidate &candidate)
{
    // rank and line count from 0 and are shown from 1, line being the number the list gives the
    // candidate. The four texts go in with one arg call, so a "%1" inside a name or a reply is not
    // taken for a placeholder.
    return QStringLiteral("%1. 第 %2 条 %3 | 楼层 %4 | %5 | %6")
        .arg(rank + 1)
        .arg(line + 1)
        .arg(candidate.name, Text::floorsText(candidate.floors), candidate.date, oneLine(candidate.content));
}

} // namespace

// Returns positions in lines, in the order drawn. A name wins at most once, so there are fewer
// winners than the rule wants when the different names run out.
std::vector<size_t> drawWinners(const std::vector<Candidate> &lines, const Rule &rule, const QString &publicValue)
{
    // order holds positions in lines, not the candidates themselves; both methods rearrange or
    // shorten it and leave lines as it is.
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
            // The loop condition keeps order.size() - i at 1 or more. With 5 lines, i = 1 and a
            // generator value that leaves 2 mod 4, j is 3.
            const size_t j = i + size_t(generator.next() % quint64(order.size() - i));
            std::swap(order[i], order[j]);
            // A name drawn before still uses up its position and one generator value; the loop
            // simply goes on to the next position.
            if (drawn.insert(lines[order[i]].name).second)
                winners.push_back(order[i]);
        }
        return winners;
    }
    // Only the methods by hand need digits; the shuffle has returned already and takes a value
    // without any.
    const QString digits = Text::digitsOf(publicValue);
    if (digits.isEmpty())
        throw AppError(QStringLiteral("公开号码里没有数字：%1").arg(publicValue), ErrorKind::Usage);
    // The rule by hand: the number picks among the candidates left, and a winner's other lines leave too.
    while (!order.empty() && winners.size() < wanted) {
        const quint64 remainder = digitsMod(digits, quint64(order.size()));
        // ModPlusOne counts remainder 0 as the first line left; the other way counts remainder 1
        // as the first and 0 as the last. With "325846" and 7 lines left the remainder is 3:
        // ModPlusOne takes the fourth line, the other the third.
        const size_t pick = rule.method == Method::ModPlusOne ? size_t(remainder)
            : remainder == 0                                 ? order.size() - 1
                                                             : size_t(remainder) - 1;
        const size_t winner = order[pick];
        winners.push_back(winner);
        const QString name = lines[winner].name;
        // remove_if keeps the order of the lines that stay, so a reader can strike out and recount
        // by hand. The next round divides by the new count: if the winner had 2 of 7 lines,
        // "325846" is next taken mod 5, which leaves 1.
        order.erase(std::remove_if(order.begin(), order.end(), [&](size_t line) { return lines[line].name == name; }),
                    order.end());
    }
    return winners;
}

namespace {
// Called only when no candidate is left. The reasons go from the most basic on: nothing stored,
// some replies late, or none late and all outside the rule; replies is the size of the whole
// snapshot.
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

// Runs the whole draw in memory and writes no file. The value and the rule are checked before the
// list is built, and an empty list throws before anything is drawn. The list's bytes and the
// winners come from the same lines, so the positions in winners fit the numbers in the list.
Result publish(const ReplySnapshot &snapshot, const Rule &rule, const std::vector<ReplyEdit> &edits,
               const QString &publicValue)
{
    Result result;
    result.rule = rule;
    // The cleaned value is the one stored, drawn with and printed, so a reader who copies it from
    // the announcement starts from the same text.
    result.value = oneLine(publicValue.trimmed());
    if (result.value.isEmpty())
        throw AppError(QStringLiteral("没有公开号码"), ErrorKind::Usage);
    checkRule(rule);
    result.list = candidates(snapshot, rule, edits);
    if (result.list.lines.empty())
        throw AppError(QStringLiteral("规则 %1 下没有候选，没有抽奖，也没有写出公示：%2")
                           .arg(ruleDigest(rule).left(12), emptyPoolReason(result.list, snapshot.size())),
                       ErrorKind::Usage);
    result.listBytes = listCsv(result.list.lines);
    result.winners = drawWinners(result.list.lines, rule, result.value);
    return result;
}

QString announcementText(const Result &result)
{
    QString text = Text::announcementHeading + u'\n';
    text += QStringLiteral("规则摘要: ") + ruleDigest(result.rule) + u'\n';
    text += QStringLiteral("公开号码: ") + result.value + u'\n';
    // The line shows what the method really used: the seed, from the same call drawWinners makes,
    // or the digits that were divided.
    if (result.rule.method == Method::Shuffle)
        text += QStringLiteral("种子: ") + QString::number(seedFrom(ruleDigest(result.rule), result.value)) + u'\n';
    else
        text += QStringLiteral("号码数字: ") + Text::digitsOf(result.value) + u'\n';
    // The digest is taken from the stored bytes, not from a list written anew, so it fits the file
    // that writeAnnouncementFiles puts out.
    text += QStringLiteral("名单摘要: ") + sha256Hex(result.listBytes) + u'\n';
    text += QStringLiteral("名单条数: ") + QString::number(result.list.lines.size()) + u'\n';
    text += QStringLiteral("中奖:\n");
    for (size_t rank = 0; rank < result.winners.size(); ++rank)
        text += winnerLine(rank, result.winners[rank], result.list.lines[result.winners[rank]]) + u'\n';
    text += QStringLiteral("不参与（截止后发布或改动）: %1\n").arg(result.list.late.size());
    for (const LateReply &late : result.list.late) {
        text += QStringLiteral("- %1 %2 %3 %4：%5\n")
                    .arg(ReplySchema::floorLabel(late.floor), late.user, late.date, late.why, oneLine(late.text));
    }
    // The rule's full text closes the announcement, after its marker, so the digest at the top can
    // be compared with the rule itself.
    text += Text::ruleMarker + u'\n' + ruleText(result.rule);
    return text;
}

QString announcementBbCode(const Result &result)
{
    return QStringLiteral("[b]抽奖公示[/b]\n[code]%1[/code]\n名单（%2 条）见附件 名单.csv，SHA-256：[b]%3[/b]\n")
        .arg(announcementText(result))
        .arg(result.list.lines.size())
        .arg(sha256Hex(result.listBytes));
}

StatsTable winnersTable(const Result &result)
{
    // Headings, cell kinds and widths go by column, and the rows below follow the same order; a
    // new column needs an entry in each.
    StatsTable table{{QStringLiteral("名次"), QStringLiteral("编号"), QStringLiteral("候选"), QStringLiteral("楼层"),
                      QStringLiteral("回复日期"), QStringLiteral("回复内容")},
                     {CellKind::Number, CellKind::Number, CellKind::Text, CellKind::Text, CellKind::Text, CellKind::Text},
                     {40, 50, 120, 100, 140, 300},
                     {},
                     {}};
    for (size_t rank = 0; rank < result.winners.size(); ++rank) {
        const size_t line = result.winners[rank];
        const Candidate &c = result.list.lines[line];
        // The second cell is the line's number as listCsv writes it, so a winner can be found in
        // the list.
        table.rows.push_back({ExportTable::numberCell(double(rank + 1)), ExportTable::numberCell(double(line + 1)),
                              ExportTable::textCell(c.name), ExportTable::textCell(Text::floorsText(c.floors)),
                              ExportTable::textCell(c.date), ExportTable::textCell(c.content)});
    }
    table.summary = QStringLiteral("公示：规则摘要 %1，公开号码 %2，名单 %3 条")
                        .arg(ruleDigest(result.rule), result.value)
                        .arg(result.list.lines.size());
    return table;
}

QStringList writeAnnouncementFiles(const Result &result, const QString &folder)
{
    const QDir dir(folder);
    // The order counts: the writes below pick their path by index, and the caller gets the list in
    // this order. The BBCode text names 名单.csv as its attachment, so that name has to change in
    // both places.
    const QStringList paths = {dir.filePath(QStringLiteral("公示.txt")), dir.filePath(QStringLiteral("公示-BBCode.txt")),
                               dir.filePath(QStringLiteral("名单.csv")), dir.filePath(QStringLiteral("公示.html"))};
    Text::writeWhole(paths[0], announcementText(result).toUtf8());
    Text::writeWhole(paths[1], announcementBbCode(result).toUtf8());
    // The bytes go out as they are; encoding the list again could make the file differ from the
    // published digest.
    Text::writeWhole(paths[2], result.listBytes);
    const QString caption = QStringLiteral("抽奖公示：规则摘要 %1，公开号码 %2，名单 %3 条、摘要 %4")
                                .arg(ruleDigest(result.rule), result.value)
                                .arg(result.list.lines.size())
                                .arg(sha256Hex(result.listBytes));
    const StatsTable winners = winnersTable(result);
    writeTableFile(StatsExportTable(winners), paths[3], TableFormat::Html, {caption, plainReplyLook(), QStringLiteral("中奖")});
    return paths;
}

} // namespace PublicDraw
