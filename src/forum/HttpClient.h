#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>

// The program's one HTTP client. Its in-memory cookie store lasts as long as the client and serves
// every request; GETs keep the connection alive. Calls block; abort() may be called from another thread.
// Errors are thrown as AppError with the texts the user sees.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // The final response's body, unchanged. An address without "://" is a path on the last server.
    QByteArray get(const QByteArray &address);
    // Posts "name=value" lines as a form; returns the body likewise.
    QByteArray post(const QByteArray &address, const QList<QByteArray> &lines);

    // The form body: values encoded (A-Z a-z 0-9 kept, blank as '+', other bytes %XX), names as they are,
    // '&' after every entry when there are two or more.
    static QByteArray encodeFormBody(const QList<QByteArray> &lines);

    // Ends a call under way with OperationCancelled.
    void abort() { m_aborted = true; }

    void setConnectTimeoutSeconds(int seconds) { m_connectTimeoutSeconds = seconds; }
    // A transfer that receives nothing for this long ends with "Read timed out.".
    void setReadTimeoutSeconds(int seconds) { m_readTimeoutSeconds = seconds; }
    const QByteArray &contentType() const { return m_contentType; }

    struct Response; // one HTTP response as received

private:
    struct Curl;
    QByteArray call(bool isPost, const QByteArray &address, const QByteArray &body);
    Response perform(bool isPost, const QByteArray &url, const QByteArray &body);
    QByteArray absoluteAddress(const QByteArray &address) const;

    std::unique_ptr<Curl> m_curl;
    QByteArray m_contentType = "text/html";
    bool m_keepAliveHeader = false;
    QByteArray m_lastUrl;
    int m_connectTimeoutSeconds = 30;
    int m_readTimeoutSeconds = 60;
    std::atomic<bool> m_aborted{false};
};
