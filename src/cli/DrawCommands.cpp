/*
 * Turns command-line options and published files into calls on the PublicDraw functions, and their
 * results into files, printed text and an exit status. Announcing builds a Rule from the options
 * and writes it out; publishing reads such a rule back, applies it with the public value to the
 * replies stored for its thread, and writes the announcement and list; verifying recomputes the
 * outcome from those two files. Bad options end as CommandFailed with Usage, and what is meant for
 * further use goes to standard output while progress goes to standard error.
 */
#include "cli/DrawCommands.h"

#include "cli/CliCommon.h"
#include "common/AppError.h"
#include "forum/ForumPages.h"
#include "harvest/UpdateSchedule.h"
#include "stats/PublicDraw.h"
#include "store/ADOConnection.h"
#include "store/WalkStore.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using namespace PublicDraw;

// Resolves a relative folder against the current directory and creates it with any missing
// parents, so the caller can write into it at once. Because it changes the disk, it is called only
// after the options have been checked.
QString folderOf(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    const QString folder = QFileInfo(parser.isSet(option) ? parser.value(option) : QStringLiteral(".")).absoluteFilePath();
    if (!QDir().mkpath(folder))
        throw CommandFailed(ExitStatus::FileNotWritten, QStringLiteral("无法建立文件夹 %1").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

// Goes to standard error so that standard output carries nothing but the BBCode or announcement,
// which can then be piped or pasted whole.
void tellWritten(const QStringList &paths)
{
    QString text;
    for (const QString &path : paths)
        text += QStringLiteral("已写入 %1\n").arg(QDir::toNativeSeparators(path));
    Cli::err(text);
}

// A time as typed: "YYYY-MM-DD HH:MM[:SS]" or "YYYY-MM-DDTHH:MM[:SS]", read as --every/--until read it.
QString timeOption(const QString &text, const QString &option)
{
    const QDateTime time = UpdateSchedule::readTime(text);
    if (!time.isValid())
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("%1 写作 YYYY-MM-DD HH:MM[:SS]：%2").arg(option, text));
    // Seconds are written out even where none were typed: "2026-12-24 20:00" becomes "2026-12-24
    // 20:00:00", so a rule holds one form of a time.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// Works without the database: the rule comes from the options alone. All of them are judged before
// folderOf() runs, so a usage error leaves no folder behind.
int runDrawRuleCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("THREAD-ADDRESS"), QStringLiteral("比赛帖子的地址。"));
    const QCommandLineOption until(QStringLiteral("until"), QStringLiteral("截止时间，此后发布或改动的回复不参与（必填）。"),
                                   QStringLiteral("YYYY-MM-DD HH:MM"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("只计这个时间起的回复。"), QStringLiteral("YYYY-MM-DD HH:MM"));
    const QCommandLineOption value(QStringLiteral("value"),
                                   QStringLiteral("用来定种子的公开号码，用文字说明（必填），如 \"2026-12-24 福彩3D 开奖号码\"。"),
                                   QStringLiteral("WORDS"));
    const QCommandLineOption count(QStringLiteral("k"), QStringLiteral("中奖名额（默认 1）。"), QStringLiteral("K"));
    const QCommandLineOption pool(QStringLiteral("pool"),
                                  QStringLiteral("候选：users（每人一次，默认）、tickets（每条回复一次）或 floors（楼层）。"),
                                  QStringLiteral("POOL"));
    const QCommandLineOption method(QStringLiteral("method"),
                                    QStringLiteral("shuffle（抽签，默认）、mod（号码 mod 候选数 + 1）或 mod-zero-last（余数为 0 取最后一个）。"),
                                    QStringLiteral("METHOD"));
    const QCommandLineOption withoutOpening(QStringLiteral("without-opening-post"), QStringLiteral("不计楼主。"));
    const QCommandLineOption minChars(QStringLiteral("min-chars"), QStringLiteral("内容至少有这么多个字。"), QStringLiteral("N"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("写入 规则.txt 和 规则-BBCode.txt 的文件夹（默认当前文件夹）。"),
                                 QStringLiteral("FOLDER"));
    parser.addOptions({until, from, value, count, pool, method, withoutOpening, minChars, out});
    Cli::parse(parser, arguments,
               QStringLiteral("公布抽奖规则：截止前把规则和它的 SHA-256 贴到帖子里，回复的时间证明规则何时定下。"), 1);
    // A value made only of blanks counts as missing, since the rule stores it trimmed.
    if (!parser.isSet(until) || !parser.isSet(value) || parser.value(value).trimmed().isEmpty())
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("抽奖规则需要 --until 和 --value"));
    Rule rule;
    const QString address = parser.positionalArguments().at(0);
    Cli::checkWebAddress(address, QStringLiteral("帖子地址"));
    // The rule holds the thread's key, not the address as typed; the later commands look up the
    // stored replies by this field.
    rule.thread = threadKeyOfAddress(address);
    rule.until = timeOption(parser.value(until), QStringLiteral("--until"));
    if (parser.isSet(from))
        rule.from = timeOption(parser.value(from), QStringLiteral("--from"));
    rule.publicValue = parser.value(value).trimmed();
    rule.withoutOpeningPost = parser.isSet(withoutOpening);
    // Shared by both number checks. An option left out keeps it true, and the range test then sees
    // Rule's own default. "-k abc" fails through ok, "-k 0" through the range.
    bool ok = true;
    if (parser.isSet(count))
        rule.winners = parser.value(count).toInt(&ok);
    if (!ok || rule.winners < 1)
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("-k 是不小于 1 的整数"));
    // ok is true whenever this point is reached, so the next check judges only --min-chars.
    if (parser.isSet(minChars))
        rule.minContentChars = parser.value(minChars).toInt(&ok);
    if (!ok || rule.minContentChars < 0)
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("--min-chars 是不小于 0 的整数"));
    // The value is empty where --pool is absent. Neither that nor "users" assigns rule.pool, so
    // both rely on Rule's default, which has to stay in step with the help text.
    const QString poolName = parser.value(pool);
    if (poolName == QLatin1String("tickets"))
        rule.pool = Pool::UsersPerReply;
    else if (poolName == QLatin1String("floors"))
        rule.pool = Pool::Floors;
    else if (!poolName.isEmpty() && poolName != QLatin1String("users"))
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("--pool 只能是 users、tickets 或 floors"));
    // Works as for the pool: "shuffle" and an absent option both leave Rule's default method in
    // place.
    const QString methodName = parser.value(method);
    if (methodName == QLatin1String("mod"))
        rule.method = Method::ModPlusOne;
    else if (methodName == QLatin1String("mod-zero-last"))
        rule.method = Method::ModZeroIsLast;
    else if (!methodName.isEmpty() && methodName != QLatin1String("shuffle"))
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("--method 只能是 shuffle、mod 或 mod-zero-last"));

    const QStringList written = writeRuleFiles(rule, folderOf(parser, out));
    tellWritten(written);
    Cli::out(ruleBbCode(rule));
    return int(ExitStatus::Done);
}

// The public value is the only input to the draw itself taken from the command line; thread,
// filters, number of winners and method come from the rule file, so they cannot be varied here.
int runPublicDrawCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption rule(QStringLiteral("rule"), QStringLiteral("公布过的规则（规则.txt）。"), QStringLiteral("FILE"));
    const QCommandLineOption value(QStringLiteral("value"), QStringLiteral("规则说的公开号码，开出后照原样填。"), QStringLiteral("VALUE"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("回复数据库（默认程序旁边的 data.mdb）。"), QStringLiteral("PATH"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("写入公示和名单的文件夹（默认当前文件夹）。"), QStringLiteral("FOLDER"));
    parser.addOptions({rule, value, db, out});
    Cli::parse(parser, arguments, QStringLiteral("按公布过的规则和开出的公开号码抽奖，写出公示（文本、BBCode、网页）和名单。"), 0);
    if (!parser.isSet(rule) || !parser.isSet(value))
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("公示需要 --rule 和 --value"));
    try {
        // The rule is read before the database is opened because it names the thread whose replies
        // are needed.
        const Rule announced = parseRule(QString::fromUtf8(readPublishedFile(parser.value(rule), QStringLiteral("规则"))));
        ADOConnection connection(QStringLiteral("ADOConnection1"));
        Cli::openDatabase(connection, Cli::databasePath(parser));
        const ThreadReplies replies = storedReplies(connection, announced.thread);
        const Result result = publish(replies.snapshot, announced, replies.edits, parser.value(value));
        // folderOf() runs only once publish() has returned, so a draw that fails creates no output
        // folder.
        tellWritten(writeAnnouncementFiles(result, folderOf(parser, out)));
        Cli::out(announcementText(result));
    } catch (const AppError &error) {
        // Gives a core failure the exit status of its kind. A CommandFailed thrown inside the try
        // is not an AppError and passes through with its own status.
        throw CommandFailed(error);
    }
    return int(ExitStatus::Done);
}

// A mismatch is a result rather than an error: the report is printed either way, and the exit
// status tells a script which case it was.
int runVerifyCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("公示.txt"), QStringLiteral("公示的文本。"));
    parser.addPositionalArgument(QStringLiteral("名单.csv"), QStringLiteral("公示的名单。"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("再和这个数据库里（最好刚统计过）帖子的回复比对：哪些候选已不见或已改动。"),
                                QStringLiteral("PATH"));
    parser.addOption(db);
    Cli::parse(parser, arguments, QStringLiteral("核对公示：只凭公示和名单重算摘要、种子和中奖者。"), 2);
    const QString announcement = QString::fromUtf8(readPublishedFile(parser.positionalArguments().at(0), QStringLiteral("公示")));
    const QByteArray list = readPublishedFile(parser.positionalArguments().at(1), QStringLiteral("名单"));
    QStringList differences;
    // Declared outside the try because the report below points into its pageReads.
    std::optional<ThreadReplies> stored;
    try {
        std::optional<CandidateList> recomputed;
        // Only an explicit --db brings in a database; the default beside the program is not used
        // here, so without the option the check rests on the two files alone.
        if (parser.isSet(db)) {
            // The announcement itself supplies the rule, and so the thread and the conditions by
            // which the candidates are gathered again.
            const Rule rule = ruleOfAnnouncement(announcement);
            ADOConnection connection(QStringLiteral("ADOConnection1"));
            Cli::openDatabase(connection, parser.value(db));
            stored = storedReplies(connection, rule.thread);
            recomputed = candidates(stored->snapshot, rule, stored->edits);
        }
        // A null pointer tells verify() that there is no list from a database to compare with.
        differences = verify(announcement, list, recomputed ? &*recomputed : nullptr);
    } catch (const AppError &error) {
        throw CommandFailed(error);
    }
    Cli::out(verificationReport(differences, stored ? &stored->pageReads : nullptr) + u'\n');
    if (differences.isEmpty())
        return int(ExitStatus::Done);
    return int(ExitStatus::Mismatch);
}
