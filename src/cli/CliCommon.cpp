/*
 * Holds the steps that command-line subcommands share: output, option parsing, opening the
 * database, and reading secrets, cookies and forum profiles. The checks here report failure by
 * throwing CommandFailed with an exit status and a message, so a command can call them in turn
 * without testing results. Session notices go to stderr, which leaves stdout to the command's own
 * output.
 */
#include "cli/CliCommon.h"

#include "harvest/BrowserSession.h"
#include "forum/ForumEngine.h"
#include "forum/HttpClient.h"
#include "cli/Console.h"

#include "common/AppError.h"
#include "store/ADOConnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

namespace Cli {

void out(const QString &text)
{
    Console::write(stdout, text);
}

void err(const QString &text)
{
    Console::write(stderr, text);
}

bool errIsTerminal()
{
    return Console::errIsTerminal();
}

// Returns only when the options parsed and exactly the given number of positional arguments is
// there. Help ends in CommandFailed as well, with status Done and no message, so the caller stops
// by the same route. The command's own options must be added to the parser beforehand.
void parse(QCommandLineParser &parser, const QStringList &arguments, const QString &summary, int positional)
{
    parser.setApplicationDescription(summary);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("这段说明。"));
    parser.addOption(help);
    QStringList words = arguments;
    if (words.size() > 1)
        words.removeAt(1); // the subcommand, so the parser sees the program and its options
    // parse() hands errors back, where process() would end the program itself.
    if (!parser.parse(words))
        throw CommandFailed(ExitStatus::Usage, parser.errorText());
    if (parser.isSet(help)) {
        // The usage line names the program as typed ("…\\vantorel-cli.exe" on Windows): it reads
        // "vantorel-cli COMMAND [options]" on every system.
        QString text = parser.helpText();
        // A missing ": " makes indexOf return -1 and program 1, which the test for at least 2
        // catches; the help text is then printed unchanged.
        const qsizetype program = text.indexOf(QStringLiteral(": ")) + 2;
        const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
        if (program >= 2 && options > program)
            text.replace(program, options - program, QStringLiteral("vantorel-cli ") + arguments.value(1));
        out(text);
        throw CommandFailed(ExitStatus::Done, QString());
    }
    // Checked after help, so --help works without the required arguments.
    if (parser.positionalArguments().size() != positional)
        throw CommandFailed(ExitStatus::Usage,
                            QStringLiteral("需要 %1 个参数，得到 %2 个（--help 看用法）")
                                .arg(positional)
                                .arg(parser.positionalArguments().size()));
}

// A path given with --db is resolved against the current folder, but the default is looked for
// beside the program. The parser must already know the db option.
QString databasePath(const QCommandLineParser &parser)
{
    const QString given = parser.value(QStringLiteral("db"));
    if (!given.isEmpty())
        return QFileInfo(given).absoluteFilePath();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data.mdb"));
}

void openDatabase(ADOConnection &connection, const QString &path)
{
    // Tested first so that a wrong path gets its own message instead of whatever open() would
    // report.
    if (!QFileInfo(path).isFile())
        throw CommandFailed(ExitStatus::Database, QStringLiteral("找不到回复数据库 %1").arg(QDir::toNativeSeparators(path)));
    connection.setDatabaseFile(path);
    try {
        connection.open();
    } catch (const AppError &error) {
        throw CommandFailed(ExitStatus::Database, path + QStringLiteral(": ") + error.message());
    }
}

void checkWebAddress(const QString &address, const QString &what)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        throw CommandFailed(ExitStatus::Usage,
                            QStringLiteral("%1“%2”不是网址：只接受 http:// 或 https:// 开头、带主机名的地址，"
                                           "如 http://bbs.example.com/read/123.html")
                                .arg(what, address));
}

// Takes the first line only, from stdin when the path is "-". Line ends are stripped, so "abc\r\n"
// gives "abc", but spaces stay. An empty file gives an empty string, not an error.
QString readSecret(const QString &path, const QString &what)
{
    QFile file;
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                    : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("无法读取%1文件 %2: %3").arg(what, path, file.errorString()));
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// Tells whether a browser session is in use. Without a path it tries one kept earlier, and keep
// plays no part; with a path the whole input is handed over, not just its first line as in
// readSecret.
bool useBrowserCookies(HttpClient &http, const QString &path, const QString &thread, bool keep)
{
    if (path.isEmpty()) {
        const auto recalled = BrowserSession::recall(http, thread);
        if (recalled)
            err(BrowserSession::handedLine(*recalled) + u'\n');
        return recalled.has_value();
    }
    QFile file;
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                    : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened)
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("无法读取 cookie 文件 %1: %2").arg(path, file.errorString()));
    err(BrowserSession::handedLine(BrowserSession::hand(http, file.readAll(), thread, keep)) + u'\n');
    return true;
}

// Reduces the two options to one engine name: a profile file is registered first and its id
// returned. With neither given, the empty name is passed through.
QString engineOption(const QString &engineName, const QString &profileFile)
{
    if (profileFile.isEmpty())
        return engineName;
    if (!engineName.isEmpty())
        throw CommandFailed(ExitStatus::Usage, QStringLiteral("--engine 和 --profile 只能用一个"));
    try {
        return addEngineFile(profileFile).id;
    } catch (const EngineFileError &error) {
        throw CommandFailed(ExitStatus::Usage, profileFaultText(error));
    }
}

} // namespace Cli
