#pragma once

#include "common/FailureKinds.h"

#include <QString>
#include <QStringList>
#include <exception>

class ADOConnection;
class HttpClient;
class QCommandLineParser;

// Ends a command with a message (to standard error) and an exit status.
class CommandFailed : public std::exception
{
public:
    CommandFailed(ExitStatus status, QString message) : m_status(status), m_message(std::move(message)) {}
    // A failure of the core, with the exit status its kind has.
    explicit CommandFailed(const AppError &error)
        : m_status(failureFace(error.kind()).exitStatus), m_message(error.message())
    {
    }
    ExitStatus status() const { return m_status; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return "command failed"; }

private:
    ExitStatus m_status;
    QString m_message;
};

namespace Cli {

// Standard output and error, as UTF-8, written at once.
void out(const QString &text);
void err(const QString &text);
bool errIsTerminal();

// Parses a subcommand's arguments (arguments[0] is the program, [1] the subcommand); --help prints the help
// and ends with Done; an unknown option or a wrong count of positional arguments ends with Usage.
void parse(QCommandLineParser &parser, const QStringList &arguments, const QString &summary, int positional);

// The reply database: --db, or data.mdb beside the program. It must be there: the program never makes one.
QString databasePath(const QCommandLineParser &parser);
void openDatabase(ADOConnection &connection, const QString &path);

// An address the forum client takes: http:// or https:// with a host (and a port that reads); a usage error
// naming what is accepted otherwise.
void checkWebAddress(const QString &address, const QString &what);
// The engine a --engine or --profile option names: the profile's file read (its fault a usage error naming its file
// and line), else the name as given; empty where neither is set.
QString engineOption(const QString &engineName, const QString &profileFile);

// A secret kept in a file ("-": standard input), its first line without the line end.
QString readSecret(const QString &path, const QString &what);
// --cookies FILE (- for standard input): the browser's session with the forum of `thread`, handed to the client and,
// with keep, kept in the system's credential store; without a file, the session kept for the forum's host, if any.
// A line on standard error says how many cookies the forum is sent (never what they are). True where a session
// was handed.
bool useBrowserCookies(HttpClient &http, const QString &path, const QString &thread, bool keep = false);

} // namespace Cli
