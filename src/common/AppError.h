#pragma once

#include <QString>
#include <exception>

// What failed, set where the failure is thrown; the faces map it to their own ways of saying so (the exit
// statuses and the message boxes, both in FailureKinds).
enum class ErrorKind {
    Other,          // anything not named below
    Usage,          // what the user typed does not read (an address, a floor list, a seed)
    Login,          // the forum did not sign the member in
    Network,        // the forum did not answer, or answered with an error status
    PageContent,    // a page of the thread whose count, dates or replies do not read
    NotThreadPage,  // a page in place of the thread's: a login form, a captcha, a refusal, a thread gone
    Database,       // data.mdb cannot be read or written
    ThreadBusy,     // another process walks the thread
    File,           // an export could not be written
};

// An error whose message is shown to the user as it stands (the default error report adds the full stop).
class AppError : public std::exception
{
public:
    explicit AppError(QString message, ErrorKind kind = ErrorKind::Other)
        : m_message(std::move(message)), m_what(m_message.toUtf8()), m_kind(kind)
    {
    }
    const QString &message() const noexcept { return m_message; }
    ErrorKind kind() const noexcept { return m_kind; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
    ErrorKind m_kind;
};

// A failed HTTP call. transient marks what may go right when tried again a little later: a time-out, a refused
// or broken connection, status 429 or 5xx. retryAfterSeconds is the server's Retry-After, or -1.
class HttpError : public AppError
{
public:
    HttpError(QString message, bool transient, int status = 0, int retryAfterSeconds = -1)
        : AppError(std::move(message), ErrorKind::Network), m_transient(transient), m_status(status),
          m_retryAfter(retryAfterSeconds)
    {
    }
    bool transient() const noexcept { return m_transient; }
    int status() const noexcept { return m_status; }
    int retryAfterSeconds() const noexcept { return m_retryAfter; }
    // 404 or 410: the page is not there (a thread that shrank below it).
    bool pageGone() const noexcept { return m_status == 404 || m_status == 410; }

private:
    bool m_transient;
    int m_status;
    int m_retryAfter;
};

// A database call that failed: SQLite's message as it stands.
class DatabaseError : public AppError
{
public:
    explicit DatabaseError(QString message) : AppError(std::move(message), ErrorKind::Database) {}
};

// Thrown when the application quits while a handler waits; the handler ends without a report.
class OperationCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "operation cancelled"; }
};
