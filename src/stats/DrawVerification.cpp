// Checking a published draw: from its two files alone, and against the candidates the stored replies give now.
#include "stats/PublicDraw.h"

#include "common/AppError.h"
#include "common/FailureKinds.h"
#include "stats/DrawText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>

namespace PublicDraw {

namespace {

// One winner line as the 公示 prints it, kept so verify() can set it beside the winner it draws
// itself at the same rank.
struct PublishedWinner
{
    size_t line; // 0-based
    QString name;
};

} // namespace

Rule ruleOfAnnouncement(const QString &announcement)
{
    QString normalized = announcement;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The marker counts only as a whole line with a line above it; the same words inside another
    // line are passed over.
    const qsizetype marker = normalized.indexOf(u'\n' + Text::ruleMarker + u'\n');
    if (marker < 0)
        throw Text::unreadable(QStringLiteral("公示里没有“%1”一行和规则正文").arg(Text::ruleMarker));
    // The position is that of the line break before the marker, so 2 covers the breaks on both
    // sides: 10 characters of marker make 12 to skip.
    return parseRule(normalized.mid(marker + Text::ruleMarker.size() + 2));
}

namespace {

// The 公示's "key: value" lines, wherever they stand before the winners.
QString keyedValue(const QStringList &lines, const QString &key)
{
    const QString prefix = key + QStringLiteral(": ");
    for (const QString &line : lines) {
        // Winner lines, late replies and the rule text come after this line and must not supply a
        // header value.
        if (line == QStringLiteral("中奖:"))
            break;
        if (line.startsWith(prefix)) {
            const QString value = line.mid(prefix.size());
            // Null means no such line, empty means a line with nothing after the key; verify()
            // tells them apart with isNull().
            return value.isNull() ? QStringLiteral("") : value;
        }
    }
    return {};
}

// The first line where two texts differ, in words; empty where they are the same.
QString firstDifferentLine(const QStringList &given, const QStringList &due)
{
    for (qsizetype i = 0; i < std::max(given.size(), due.size()); ++i) {
        // value() gives an empty string past the end, so the length test is what tells an empty
        // line from a missing one.
        if (given.value(i) != due.value(i) || (i >= given.size()) != (i >= due.size()))
            return QStringLiteral("公示第 %1 行是“%2”，按规则、公开号码和名单应是“%3”")
                .arg(i + 1)
                .arg(i < given.size() ? given[i] : QStringLiteral("（没有这一行）"),
                     i < due.size() ? due[i] : QStringLiteral("（没有这一行）"));
    }
    return {};
}

} // namespace

// Collects what disagrees, in words, instead of stopping at the first; an empty result means
// agreement. A text without the heading or a readable rule throws. With recomputed null only the
// two files are checked against each other.
QStringList verify(const QString &announcement, const QByteArray &listBytes, const CandidateList *recomputed)
{
    QString normalized = announcement;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalized.split(u'\n');
    if (lines.value(0) != Text::announcementHeading)
        throw Text::unreadable(QStringLiteral("这不是 Vantorel 的抽奖公示（第一行应是“%1”）").arg(Text::announcementHeading));
    const Rule rule = ruleOfAnnouncement(normalized);
    const bool shuffle = rule.method == Method::Shuffle;
    const QString numberKey = shuffle ? QStringLiteral("种子") : QStringLiteral("号码数字");

    QStringList differences;
    for (const QString &key : {QStringLiteral("规则摘要"), QStringLiteral("公开号码"), numberKey, QStringLiteral("名单摘要"),
                               QStringLiteral("名单条数")}) {
        // Without the 中奖: line the header has no end to stop at, so all five keys are reported.
        if (!lines.contains(QStringLiteral("中奖:")) || keyedValue(lines, key).isNull())
            differences << QStringLiteral("公示里没有“%1: …”这一行").arg(key);
    }
    std::vector<PublishedWinner> published;
    static const QRegularExpression winnerPattern(QStringLiteral("^(\\d+)\\. 第 (\\d+) 条 (.*) \\| 楼层 [0-9 ]* \\| .*$"));
    // indexOf() gives -1 when the line is absent, which makes i start at 0 and the loop not run.
    // The first line of another shape ends the winners.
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
    // Worked out from the published digest, not the recomputed one, so a changed rule is reported
    // as such and does not also show up as a wrong seed.
    if (shuffle && !number.isNull() && number != QString::number(seedFrom(publishedDigest, value)))
        differences << QStringLiteral("种子不符：由规则摘要和公开号码“%1”算出的种子是 %2，公示写的是 %3")
                           .arg(value)
                           .arg(seedFrom(publishedDigest, value))
                           .arg(number);
    if (!shuffle && !number.isNull() && number != Text::digitsOf(value))
        differences << QStringLiteral("号码数字不符：公开号码“%1”的数字是 %2，公示写的是 %3").arg(value, Text::digitsOf(value), number);
    const QString listDigest = sha256Hex(listBytes);
    const ListReading reading = readList(listBytes);
    const std::vector<Candidate> &list = reading.lines;
    const QString shownDigest = keyedValue(lines, QStringLiteral("名单摘要"));
    const QString shownCount = keyedValue(lines, QStringLiteral("名单条数"));
    // A missing digest or count line lands here as well, as null equals neither value.
    if (shownDigest != listDigest || shownCount != QString::number(list.size()))
        differences << QStringLiteral("名单已改动：公示的名单是 %1 条、摘要 %2，这份名单是 %3 条、摘要 %4")
                           .arg(shownCount, shownDigest)
                           .arg(list.size())
                           .arg(listDigest);
    if (!reading.problem.isEmpty())
        differences << reading.problem;

    std::vector<size_t> winners;
    // drawWinners() throws for a remainder method when the value has no digits; leaving winners
    // empty reports the printed ones as not due instead.
    if (!value.isEmpty() && (shuffle || !Text::digitsOf(value).isEmpty()))
        winners = drawWinners(list, rule, value);
    // Runs to the longer of the two, so a winner too many or too few on either side is reported
    // with （没有） opposite.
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
        const qsizetype ruleAt = lines.indexOf(Text::ruleMarker);
        QStringList dueLines = announcementText(due).split(u'\n');
        if (lateAt > 0 && ruleAt > lateAt) {
            // Lines between the two: lateAt 12 and ruleAt 15 leave 2.
            const qsizetype listed = ruleAt - lateAt - 1;
            const QString said = lines[lateAt].section(QStringLiteral(": "), 1);
            if (said != QString::number(listed))
                differences << QStringLiteral("公示的“不参与”写着 %1 条，列出的是 %2 条").arg(said).arg(listed);
            const qsizetype dueLate = dueLines.indexOf(QRegularExpression(QStringLiteral("^不参与（截止后发布或改动）: \\d+$")));
            const QStringList given = lines.mid(lateAt, ruleAt - lateAt);
            // due has no late replies, so its own section is a bare count of 0; the given section
            // takes its place and the rest is still compared.
            dueLines = dueLines.mid(0, dueLate) + given + dueLines.mid(dueLines.indexOf(Text::ruleMarker));
        }
        // The count check above may have added a difference; the line comparison is then left out.
        if (const QString first = firstDifferentLine(lines, dueLines); differences.isEmpty() && !first.isEmpty())
            differences << first;
    }

    if (recomputed) {
        // The list against the candidates the stored replies give now: lines gone, changed, or missing.
        auto key = [&](const Candidate &c) {
            // A user may stand on several lines of this pool, so the floors join the name:
            // “name#8”. Elsewhere the name alone tells lines apart.
            return rule.pool == Pool::UsersPerReply ? c.name + u'#' + Text::floorsText(c.floors) : c.name;
        };
        // Points into recomputed->lines, which stays unchanged while the map is used.
        std::map<QString, const Candidate *> now;
        for (const Candidate &c : recomputed->lines)
            now[key(c)] = &c;
        // Why a line is gone: a reply of its floors that came or changed after the end time.
        auto lateReplyOf = [&](const Candidate &c) -> const LateReply * {
            for (const LateReply &l : recomputed->late) {
                const bool itsFloor = std::find(c.floors.begin(), c.floors.end(), l.floor) != c.floors.end();
                // In the floor pool a line's name is a floor label, so the user is compared only
                // in the user pools.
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
                                   .arg(c.name, Text::floorsText(c.floors), Text::floorsText(found->second->floors),
                                        oneLine(c.content), oneLine(found->second->content));
            }
        }
        // The other way round: candidates found now whose key the list lacks.
        for (const Candidate &c : recomputed->lines) {
            if (!listed.count(key(c)))
                differences << QStringLiteral("名单里没有 %1（楼层 %2）").arg(c.name, Text::floorsText(c.floors));
        }
    }
    return differences;
}

QString verificationReport(const QStringList &differences, const std::vector<PageRead> *reads)
{
    QString report = differences.isEmpty() ? QStringLiteral("一致") : QStringLiteral("不一致\n") + differences.join(u'\n');
    // Null reads means that only the files were compared, so nothing is said about stored replies;
    // empty reads means the times are not on record.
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
        // Goes one past the last page to close the final span. Pages 1 to 3 in one minute and 4
        // later: i = 3 writes 1-3, i = 4 writes 4.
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

QByteArray readPublishedFile(const QString &path, const QString &what)
{
    QFile file(path);
    // Opened without the Text flag, so line ends reach the digest exactly as stored.
    if (!file.open(QIODevice::ReadOnly))
        throw Text::unreadable(QStringLiteral("读不到%1 %2：%3").arg(what, QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

} // namespace PublicDraw
