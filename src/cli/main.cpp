// vantorel-cli: walks a thread, exports its replies and computes the contest statistics without a window, on
// the same data.mdb as the window, for scheduled updates and scripts.
#include "cli/CliCommon.h"
#include "cli/Console.h"
#include "cli/DrawCommands.h"
#include "cli/ProbeCommand.h"
#include "cli/TableCommands.h"
#include "cli/WalkCommand.h"
#include "common/AppError.h"
#include "forum/ForumEngine.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// Kept as UTF-8 bytes and converted with fromUtf8 when printed. The exit statuses listed at the
// end must be kept in step with ExitStatus and failureFace.
const char *const usage =
    "用法: vantorel-cli COMMAND [options]\n"
    "\n"
    "  walk THREAD-ADDRESS   统计一个帖子（接着上次的进度，或 --restart 重新统计）\n"
    "  probe ADDRESS         试读一页：论坛引擎在这一页上找到的回复，什么也不存\n"
    "  export FILE           导出回复（html、xlsx 或 csv）\n"
    "  rank                  回复排行\n"
    "  floors FLOORS         查楼层（如 \"100, 200, 520-522\" 或 \"每 100 楼\"）\n"
    "  draw --seed S -k K    抽奖\n"
    "  draw-rule THREAD-ADDRESS --until TIME --value WORDS   公布抽奖规则（截止前）\n"
    "  draw --rule FILE --value VALUE                        按规则和开出的公开号码抽奖，写出公示和名单\n"
    "  verify 公示.txt 名单.csv [--db PATH]                  核对公示\n"
    "\n"
    "vantorel-cli COMMAND --help 看每个命令的选项。\n"
    "退出状态: 0 完成，1 其他错误，2 用法不对，3 登录失败，4 网络或服务器出错，5 某页不是帖子的存档页，\n"
    "          6 被停止（Ctrl+C），7 数据库出错，8 帖子正由另一个程序统计，9 导出文件写不进去，\n"
    "          10 核对不一致。\n";

} // namespace

// Picks the command by the first argument and hands it the whole list, program name included.
// Whatever it throws is turned into one message and an exit status below.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantorel-cli"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vantorel"));
    const QStringList arguments = QCoreApplication::arguments();
    // value() gives an empty string when no command was typed, where at() would fail; the empty
    // command ends at the usage text.
    const QString command = arguments.value(1);
    // The user's own forum profiles, for every command that names a thread; one that does not read is left out.
    for (const EngineFileError &fault : addUserProfiles())
        Cli::err(QStringLiteral("vantorel-cli: %1（没有用它）\n").arg(profileFaultText(fault)));
    try {
        if (command == QLatin1String("walk"))
            return runWalkCommand(arguments);
        if (command == QLatin1String("probe"))
            return runProbeCommand(arguments);
        if (command == QLatin1String("export"))
            return runExportCommand(arguments);
        if (command == QLatin1String("draw-rule"))
            return runDrawRuleCommand(arguments);
        // Both spellings count, "--rule FILE" and "--rule=FILE", while a longer name such as
        // "--ruler" does not.
        const bool withRule = std::any_of(arguments.begin(), arguments.end(), [](const QString &a) {
            return a == QLatin1String("--rule") || a.startsWith(QLatin1String("--rule="));
        });
        // Must come before the statistics commands, which take "draw" as well: without a rule the
        // command falls through to them.
        if (command == QLatin1String("draw") && withRule)
            return runPublicDrawCommand(arguments);
        if (command == QLatin1String("verify"))
            return runVerifyCommand(arguments);
        if (command == QLatin1String("rank") || command == QLatin1String("floors") || command == QLatin1String("draw"))
            return runStatsCommand(arguments);
        if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
            Cli::out(QString::fromUtf8(usage));
            return int(ExitStatus::Done);
        }
        // The same text as for help, but on the error stream and with the usage status, so a
        // script does not take it for output.
        Cli::err((command.isEmpty() ? QStringLiteral("vantorel-cli: 缺少命令\n")
                                    : QStringLiteral("vantorel-cli: 没有“%1”这个命令\n").arg(command))
                 + QString::fromUtf8(usage));
        return int(ExitStatus::Usage);
    } catch (const CommandFailed &failure) {
        // An empty message prints nothing and leaves just the status.
        if (!failure.message().isEmpty())
            Cli::err(QStringLiteral("vantorel-cli: ") + oneLine(failure.message()) + u'\n');
        return int(failure.status());
    } catch (const AppError &error) {
        Cli::err(QStringLiteral("vantorel-cli: ") + oneLine(error.message()) + u'\n');
        return int(failureFace(error.kind()).exitStatus);
    } catch (const OperationCancelled &) {
        Cli::err(QStringLiteral("vantorel-cli: 已停止\n"));
        return int(ExitStatus::Stopped);
    } catch (const std::exception &error) {
        // what() is read in the system's local encoding here; an AppError, whose what() is UTF-8,
        // has been handled above through message().
        Cli::err(QStringLiteral("vantorel-cli: ") + QString::fromLocal8Bit(error.what()) + u'\n');
        return int(ExitStatus::Failed);
    }
}
