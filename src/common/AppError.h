#pragma once

#include <QString>
#include <exception>

// An error whose message is shown to the user as it stands (the default error report adds the full stop).
class AppError : public std::exception
{
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// A failed HTTP call. transient marks what may go right when tried again a little later: a time-out, a refused
// or broken connection, status 429 or 5xx. retryAfterSeconds is the server's Retry-After, or -1.
class HttpError : public AppError
{
public:
    HttpError(QString message, bool transient, int status = 0, int retryAfterSeconds = -1)
        : AppError(std::move(message)), m_transient(transient), m_status(status), m_retryAfter(retryAfterSeconds)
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

// Thrown when the application quits while a handler waits; the handler ends without a report.
class OperationCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "operation cancelled"; }
};
