#pragma once

#include "common/CancelToken.h"
#include "forum/WebPage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

// The program's one HTTP client. Its in-memory cookie store lasts as long as the client and serves
// every request; GETs keep the connection alive. Calls block; each may be ended from another thread
// through its CancelToken (OperationCancelled). Errors are thrown as AppError with the texts the user sees.
// Every call is bounded: the body's size, a stall without data, the whole call's time and its redirects.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // The final response's body, unchanged. An address without "://" is a path on the last server.
    QByteArray get(const QByteArray &address, const CancelToken &cancel = {});
    // The same with the response's Content-Type and Date headers.
    WebPage getPage(const QByteArray &address, const CancelToken &cancel = {});
    // Posts "name=value" lines as a form; returns the body likewise. A redirect to another scheme, host or
    // port is followed as a GET without the body, so the form (the password) never goes elsewhere.
    QByteArray post(const QByteArray &address, const QList<QByteArray> &lines, const CancelToken &cancel = {});

    // The form body: values encoded (A-Z a-z 0-9 kept, blank as '+', other bytes %XX), names as they are,
    // '&' after every entry when there are two or more.
    static QByteArray encodeFormBody(const QList<QByteArray> &lines);

    // Cookies handed to the cookie engine as cookies.txt lines (the browser's session): each sent only to its own
    // domain and path, kept in memory for the client's life, never written anywhere.
    void addCookies(const QList<QByteArray> &cookiesTxtLines);

    void setConnectTimeoutSeconds(int seconds) { m_connectTimeoutSeconds = seconds; }
    // A transfer that receives nothing for this long ends with "Read timed out.".
    void setReadTimeoutSeconds(int seconds) { m_readTimeoutSeconds = seconds; }
    // A whole call, redirects included, ends after this long however slowly data keeps coming.
    void setTotalTimeLimitMs(qint64 milliseconds) { m_totalLimitMs = milliseconds; }
    // A body larger than this ends the call with an error; the client stays usable.
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }
    const QByteArray &contentType() const { return m_contentType; }

    struct Response; // one HTTP response as received

private:
    struct Curl;
    Response call(bool isPost, const QByteArray &address, const QByteArray &body, const CancelToken &cancel);
    Response perform(bool isPost, const QByteArray &url, const QByteArray &body, const CancelToken &cancel,
                     qint64 remainingMs);
    QByteArray absoluteAddress(const QByteArray &address) const;

    std::unique_ptr<Curl> m_curl;
    QByteArray m_contentType = "text/html";
    bool m_keepAliveHeader = false;
    QByteArray m_lastUrl;
    int m_connectTimeoutSeconds = 30;
    int m_readTimeoutSeconds = 60;
    qint64 m_totalLimitMs;
    qint64 m_maxBodyBytes;
};
