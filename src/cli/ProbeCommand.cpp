#include "cli/ProbeCommand.h"

#include "cli/CliCommon.h"
#include "common/FailureKinds.h"
#include "forum/ForumEngine.h"
#include "forum/HttpClient.h"
#include "forum/ThreadReader.h"
#include "store/ReplySchema.h"

#include <QCommandLineParser>
#include <QUrl>

int runProbeCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption engineOption{QStringLiteral("engine"),
                                          QStringLiteral("按这个论坛引擎读：%1（默认按地址认）。")
                                              .arg(threadReaderNames().join(QStringLiteral("、"))),
                                          QStringLiteral("NAME")};
    parser.addPositionalArgument(QStringLiteral("ADDRESS"), QStringLiteral("帖子某一页的地址，如浏览器里显示的。"));
    const QCommandLineOption profileOption{QStringLiteral("profile"), QStringLiteral("按这个论坛配置文件（TOML）读。"),
                                           QStringLiteral("FILE")};
    const QCommandLineOption cookiesOption{QStringLiteral("cookies"),
                                           QStringLiteral("用浏览器的登录：Cookie 请求头或 cookies.txt 所在的文件。"), QStringLiteral("FILE")};
    parser.addOptions({engineOption, profileOption, cookiesOption});
    Cli::parse(parser, arguments, QStringLiteral("试读一页：显示论坛引擎在这一页上找到的回复和没找到的字段，什么也不存。"), 1);
    const QString address = parser.positionalArguments().at(0).trimmed();
    Cli::checkWebAddress(address, QStringLiteral("地址"));
    std::optional<ThreadAddress> thread;
    try {
        thread = engineThreadOf(address, Cli::engineOption(parser.value(engineOption), parser.value(profileOption)));
    } catch (const AppError &error) {
        throw CommandFailed(ExitStatus::Usage, error.message());
    }
    if (!thread)
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("%1 不是哪个论坛引擎的帖子地址（存档页按它们自己的标记读）").arg(address));
    const QString pageAddress = ::pageAddress(*thread, thread->page);
    HttpClient http;
    if (parser.isSet(cookiesOption))
        Cli::useBrowserCookies(http, parser.value(cookiesOption), pageAddress);
    const WebPage page = http.getPage(QUrl(pageAddress).toEncoded());
    const EngineProbe probe = probeEnginePage(*thread->engine, page.body, page.contentType, thread->page, page.date);
    QString shown = QStringLiteral("论坛引擎 %1（%2）读 %3：第 %4 页，共 %5 页，找到 %6 条回复\n")
                        .arg(thread->engine->id, thread->engine->name, pageAddress)
                        .arg(thread->page)
                        .arg(probe.page.pageTotal)
                        .arg(probe.page.replies.size());
    shown += QStringLiteral("楼层\t作者\t时间\t帖子号\t内容\n");
    bool complete = true;
    for (size_t i = 0; i < probe.page.replies.size(); ++i) {
        const EngineReply &reply = probe.page.replies[i];
        complete = complete && !reply.author.isEmpty() && reply.time.isValid();
        shown += QStringList{reply.floor > 0 ? ReplySchema::floorLabel(reply.floor - 1) : QStringLiteral("-"),
                             reply.author.isEmpty() ? QStringLiteral("(没有)") : reply.author,
                             reply.time.isValid() ? reply.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                  : QStringLiteral("(没有)"),
                             reply.postId.isEmpty() ? QStringLiteral("-") : reply.postId, reply.text.left(40)}
                     .join(u'\t')
            + u'\n';
    }
    for (size_t i = 0; i < probe.faults.size(); ++i) {
        for (const QString &fault : probe.faults[i])
            shown += QStringLiteral("第 %1 条回复的%2\n").arg(i + 1).arg(fault);
    }
    Cli::out(shown);
    return complete ? int(ExitStatus::Done) : int(failureFace(ErrorKind::PageContent).exitStatus);
}
