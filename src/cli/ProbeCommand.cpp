/*
 * Checks the address, settles the engine and the browser session, then gives probeThreadPage() a
 * callback that fetches through the HTTP client. The resulting PageProbe is printed as a summary,
 * a tab-separated table and the faults. Nothing is written to disk or to a database.
 */
#include "cli/ProbeCommand.h"

#include "cli/CliCommon.h"
#include "common/FailureKinds.h"
#include "forum/ForumEngine.h"
#include "forum/HttpClient.h"
#include "forum/ThreadReader.h"
#include "harvest/PageProbe.h"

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
    // Empty when neither option is given, which leaves the engine to be recognised from the
    // address.
    const QString engineId = Cli::engineOption(parser.value(engineOption), parser.value(profileOption));
    HttpClient http;
    // Must come before the probe, whose fetch uses this client. The default keep = false means a
    // session read from a file is not stored.
    Cli::useBrowserCookies(http, parser.value(cookiesOption), address);
    const PageProbe probe =
        probeThreadPage(address, engineId, [&http](const QByteArray &page) { return http.getPage(page); });
    QString shown = probe.summary() + u'\n' + PageProbe::columns().join(u'\t') + u'\n';
    for (const QStringList &row : probe.rows())
        shown += row.join(u'\t') + u'\n';
    for (const QString &fault : probe.faults())
        shown += fault + u'\n';
    Cli::out(shown);
    const bool complete = probe.complete();
    // An incomplete page is still printed in full; only the exit status, the one for a PageContent
    // failure, marks it.
    return complete ? int(ExitStatus::Done) : int(failureFace(ErrorKind::PageContent).exitStatus);
}
