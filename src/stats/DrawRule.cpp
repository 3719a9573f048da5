// The checkable draw's rule: its canonical text (written, read back, digested), its BBCode, its checks and the
// contest filter it stands for.
#include "stats/PublicDraw.h"

#include "common/AppError.h"
#include "common/FailureKinds.h"
#include "stats/DrawText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>

namespace PublicDraw {

namespace {

// These names go into the digested rule text and are matched exactly when it is read back, so a
// changed character gives the same rule another digest and makes texts already published
// unreadable.
const std::pair<Pool, const char *> poolNames[] = {{Pool::UsersOnce, "用户名，每人一次"},
                                                   {Pool::UsersPerReply, "用户名，每条回复一次"},
                                                   {Pool::Floors, "楼层"}};
// Candidates count from 1 in these names. With 7 candidates and the number 325846 the remainder is
// 3: the second method takes the 4th, the third method the 3rd.
const std::pair<Method, const char *> methodNames[] = {
    {Method::Shuffle, "抽签（种子 = SHA-256(规则摘要 + 换行 + 公开号码) 的前 8 字节）"},
    {Method::ModPlusOne, "取模：第 (号码 mod 候选数) + 1 个"},
    {Method::ModZeroIsLast, "取模：第 (号码 mod 候选数) 个，余数为 0 取最后一个"}};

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
    throw Text::unreadable(QStringLiteral("规则的“%1”读不出：%2").arg(key, text));
}

// Checks digits and separators, not the calendar. The fixed width lets two such times be compared
// as plain text.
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
        // value() gives an empty string past the end, so a text cut short fails the prefix test
        // below instead of reading out of range.
        const QString line = lines.value(first + i);
        const QString prefix = keys[i] + QStringLiteral(": ");
        if (!line.startsWith(prefix))
            throw Text::unreadable(QStringLiteral("第 %1 行应是“%2”：%3").arg(first + i + 1).arg(prefix, line));
        values << line.mid(prefix.size());
    }
    return values;
}

// The order is part of the format: ruleText() lists its values in it and parseRule() picks them by
// index, 0 to 8.
const QStringList ruleKeys = {QStringLiteral("帖子"),     QStringLiteral("候选"),     QStringLiteral("方法"),
                              QStringLiteral("不计楼主"), QStringLiteral("开始"),     QStringLiteral("截止"),
                              QStringLiteral("内容至少"), QStringLiteral("名额"),     QStringLiteral("公开号码说明")};

} // namespace

// Method and public value are left at what a new Rule holds. Without any thread to name, the
// thread stays empty, which checkRule() refuses.
Rule proposedRule(const StatsRows &rows, const StatsFilter &filter, const QStringList &walkedThreads, Pool pool,
                  int winners, const QDateTime &now)
{
    Rule proposal;
    proposal.thread = rows.thread.isEmpty() ? walkedThreads.value(0) : rows.thread;
    proposal.pool = pool;
    proposal.winners = winners;
    proposal.withoutOpeningPost = filter.withoutOpeningPost;
    proposal.minContentChars = filter.minContentChars;
    if (filter.from)
        proposal.from = filter.from->toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    // The rows' own deadline wins, then the last second of the filter's end day, then 20:00 a week
    // ahead: digits in a date format stand for themselves, so 2026-12-17 09:15 gives 2026-12-24
    // 20:00:00.
    proposal.until = !rows.deadline.isEmpty() ? rows.deadline
        : filter.to ? filter.to->toString(Qt::ISODate) + QStringLiteral(" 23:59:59")
                    : now.addDays(7).toString(QStringLiteral("yyyy-MM-dd 20:00:00"));
    return proposal;
}

QString ruleText(const Rule &rule)
{
    // Kept in step with ruleKeys. An empty start is written as 不限 and turned back by parseRule();
    // the public value has to stay on one line, as each value is read from one line.
    const QStringList values = {rule.thread,
                                nameOf(poolNames, rule.pool),
                                nameOf(methodNames, rule.method),
                                rule.withoutOpeningPost ? QStringLiteral("是") : QStringLiteral("否"),
                                rule.from.isEmpty() ? QStringLiteral("不限") : rule.from,
                                rule.until,
                                QStringLiteral("%1 个字").arg(rule.minContentChars),
                                QString::number(rule.winners),
                                oneLine(rule.publicValue.trimmed())};
    QString text = Text::ruleHeading + u'\n';
    for (qsizetype i = 0; i < ruleKeys.size(); ++i)
        text += ruleKeys[i] + QStringLiteral(": ") + values[i] + u'\n';
    return text;
}

// Throws at the first part that does not fit. Lines after the ninth key are ignored, and a blank
// thread or public value passes here; checkRule() refuses those.
Rule parseRule(const QString &text)
{
    QString normalized = text;
    // Line ends do not affect the digest, which is taken from the text ruleText() writes anew, not
    // from this input.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalized.split(u'\n');
    if (lines.value(0) != Text::ruleHeading)
        throw Text::unreadable(QStringLiteral("这不是 Vantorel 的抽奖规则（第一行应是“%1”）").arg(Text::ruleHeading));
    const QStringList values = valuesOf(lines, 1, ruleKeys);
    Rule rule;
    rule.thread = values[0];
    rule.pool = valueOf(poolNames, values[1], ruleKeys[1]);
    rule.method = valueOf(methodNames, values[2], ruleKeys[2]);
    if (values[3] != QStringLiteral("是") && values[3] != QStringLiteral("否"))
        throw Text::unreadable(QStringLiteral("规则的“不计楼主”应是 是 或 否：%1").arg(values[3]));
    rule.withoutOpeningPost = values[3] == QStringLiteral("是");
    rule.from = values[4] == QStringLiteral("不限") ? QString() : values[4];
    rule.until = values[5];
    // An empty start means no limit and is let through; an empty end skips the shape test too and
    // is refused right after.
    for (const QString &time : {rule.from, rule.until}) {
        if (!time.isEmpty() && !isTimeText(time))
            throw Text::unreadable(QStringLiteral("规则的时间写作 YYYY-MM-DD HH:MM:SS：%1").arg(time));
    }
    if (rule.until.isEmpty())
        throw Text::unreadable(QStringLiteral("规则没有截止时间"));
    static const QRegularExpression charsPattern(QStringLiteral("^(\\d+) 个字$"));
    const QRegularExpressionMatch chars = charsPattern.match(values[6]);
    bool winnersRead = false;
    rule.winners = values[7].toInt(&winnersRead);
    if (!chars.hasMatch() || !winnersRead || rule.winners < 1)
        throw Text::unreadable(QStringLiteral("规则的“内容至少”或“名额”读不出"));
    rule.minContentChars = chars.captured(1).toInt();
    rule.publicValue = values[8];
    return rule;
}

QString ruleBbCode(const Rule &rule)
{
    // One arg() call with three strings fills the places in a single pass, so a % sign in the
    // rule's own text is not taken for a place.
    return QStringLiteral("[b]抽奖规则（截止 %1 前公布）[/b]\n[code]%2[/code]\n规则摘要（SHA-256）：[b]%3[/b]\n")
        .arg(rule.until, ruleText(rule), ruleDigest(rule));
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString ruleDigest(const Rule &rule)
{
    return sha256Hex(ruleText(rule).toUtf8());
}

quint64 seedFrom(const QString &ruleDigest, const QString &publicValue)
{
    const QByteArray digest = QCryptographicHash::hash((ruleDigest + u'\n' + publicValue).toUtf8(),
                                                       QCryptographicHash::Sha256);
    quint64 seed = 0;
    // The first byte ends up highest: bytes 00 00 00 00 00 00 01 02 give 258. The cast to quint8
    // stops a byte of hex 80 or more from being sign-extended over the bits already set.
    for (int i = 0; i < 8; ++i)
        seed = (seed << 8) | quint8(digest[i]);
    return seed;
}

StatsFilter filterOf(const Rule &rule)
{
    // Has to match the shape isTimeText() accepts; text that does not fit the format gives an
    // invalid QDateTime.
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    StatsFilter filter;
    filter.withoutOpeningPost = rule.withoutOpeningPost;
    if (!rule.from.isEmpty())
        filter.start = QDateTime::fromString(rule.from, format);
    filter.deadline = QDateTime::fromString(rule.until, format);
    filter.minContentChars = rule.minContentChars;
    return filter;
}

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

QStringList writeRuleFiles(const Rule &rule, const QString &folder)
{
    // Checked before the first write, so a refused rule leaves no file behind.
    checkRule(rule);
    const QDir dir(folder);
    const QStringList paths = {dir.filePath(QStringLiteral("规则.txt")), dir.filePath(QStringLiteral("规则-BBCode.txt"))};
    Text::writeWhole(paths[0], ruleText(rule).toUtf8());
    Text::writeWhole(paths[1], ruleBbCode(rule).toUtf8());
    return paths;
}

} // namespace PublicDraw
