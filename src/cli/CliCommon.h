#pragma once

#include <QString>
#include <QStringList>
#include <exception>

class ADOConnection;
class QCommandLineParser;

// What the command line's exit status says. Scripts rely on these numbers: never change one.
enum class ExitStatus : int {
    Done = 0,
    Failed = 1,         // anything not named below
    Usage = 2,          // the command line does not read
    LoginFailed = 3,
    Network = 4,        // the forum did not answer, or answered with an error
    NotArchivePage = 5, // a page is a login form, a captcha or gone (the thread is soft-blocked)
    Stopped = 6,        // Ctrl+C or SIGTERM: the progress is kept
    Database = 7,       // data.mdb cannot be read or written
    ThreadBusy = 8,     // another process walks the thread
    FileNotWritten = 9, // an export could not be written
};

// Ends a command with a message (to standard error) and an exit status.
class CommandFailed : public std::exception
{
public:
    CommandFailed(ExitStatus status, QString message) : m_status(status), m_message(std::move(message)) {}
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

// A secret kept in a file ("-": standard input), its first line without the line end.
QString readSecret(const QString &path, const QString &what);

} // namespace Cli
