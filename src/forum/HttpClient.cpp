/*
 * Runs blocking HTTP requests on one reused libcurl handle and turns each outcome into a body or a
 * thrown error. get, getPage and post all go through call, which resolves the address, follows
 * redirects itself and gives perform one request at a time. perform points the handle at a
 * Transfer on its own stack, through which the callbacks fill the Response or record why they
 * stopped. Cookies, connections and options stay in the handle between requests, and m_lastUrl,
 * set by each completed transfer, is the base for addresses without "://", so such an address
 * needs a completed request before it.
 */
#include "forum/HttpClient.h"

#include "common/AppError.h"
#include "common/Gbk.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <curl/curl.h>
#include <new>

#ifndef VANTOREL_MAX_BODY_MIB
// In MiB; the constructor turns it into bytes (64 becomes 67108864), and setMaxBodyBytes can
// replace it at run time.
#define VANTOREL_MAX_BODY_MIB 64
#endif
#ifndef VANTOREL_REQUEST_LIMIT_MINUTES
#define VANTOREL_REQUEST_LIMIT_MINUTES 5
#endif

namespace {

// Counts the first request too, so a call follows at most 14 redirects; a 15th answer that
// redirects again ends in an error.
constexpr int maxRequestsPerCall = 15;
constexpr qint64 mebibyte = 1024 * 1024;
const QByteArray userAgent = "Mozilla/3.0 (compatible; Indy Library)";
const QByteArray acceptTypes = "text/html, */*";
// Blanks are sent percent-encoded; libcurl encodes bytes of 0x80 and above in any case.
constexpr unsigned urlFlags = CURLU_ALLOW_SPACE | CURLU_URLENCODE;

struct EasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct UrlDeleter
{
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Held as a function-local static in the HttpClient constructor, so libcurl's global setup runs
// once, before the first easy handle is made, even when clients are made on several threads.
struct GlobalInit
{
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Shared by three cases: a path-only address before any completed request, a failed name lookup,
// and a timeout before any request bytes were sent.
const QString hostNotFound = QStringLiteral("Socket Error # 11001\r\nHost not found.");

[[noreturn]] void throwMalformed(const QByteArray &address)
{
    throw AppError(QStringLiteral("The address is malformed: ") + Gbk::decode(address), ErrorKind::Usage);
}

// One part of a parsed URL, or empty where libcurl cannot give it. libcurl allocates the text, so
// it is copied and then released with curl_free.
QByteArray urlPart(CURLU *url, CURLUPart part, unsigned flags = 0)
{
    char *text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK)
        return {};
    const QByteArray result(text);
    curl_free(text);
    return result;
}

// address resolved against base (when given). An address libcurl takes as it is stays unchanged (a
// "login.php?" keeps its question mark); one it refuses is tried again with its blanks percent-encoded.
QByteArray resolvedUrl(const QByteArray &base, const QByteArray &address)
{
    for (unsigned flags : {0u, urlFlags}) {
        // A new handle for each pass, so nothing set in the refused first pass carries over into
        // the second.
        UrlHandle url(curl_url());
        if (!base.isEmpty() && curl_url_set(url.get(), CURLUPART_URL, base.constData(), flags) != CURLUE_OK)
            continue;
        if (curl_url_set(url.get(), CURLUPART_URL, address.constData(), flags) != CURLUE_OK)
            continue;
        return flags == 0 && base.isEmpty() ? address : urlPart(url.get(), CURLUPART_URL);
    }
    throwMalformed(address);
}

// Compares scheme, host and port, letter case aside. An address that does not parse counts as
// another origin, which makes call drop the form body.
bool sameOrigin(const QByteArray &a, const QByteArray &b)
{
    UrlHandle first(curl_url());
    UrlHandle second(curl_url());
    if (curl_url_set(first.get(), CURLUPART_URL, a.constData(), 0) != CURLUE_OK
        || curl_url_set(second.get(), CURLUPART_URL, b.constData(), 0) != CURLUE_OK)
        return false;
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST}) {
        if (urlPart(first.get(), part).toLower() != urlPart(second.get(), part).toLower())
            return false;
    }
    return urlPart(first.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)
        == urlPart(second.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

// An HTTP date ("Sun, 04 Mar 2012 04:34:56 GMT" and the older forms) as libcurl reads it; invalid where it does not read.
QDateTime httpDate(const QByteArray &value)
{
    const time_t seconds = value.isEmpty() ? time_t(-1) : curl_getdate(value.constData(), nullptr);
    return seconds == time_t(-1) ? QDateTime() : QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC);
}

// Retry-After as seconds from now: a number of seconds or an HTTP date; -1 when absent or unreadable.
int retryAfterSeconds(const QByteArray &value)
{
    if (value.isEmpty())
        return -1;
    // "120" gives 120 and "-5" gives -1; text that is not an int is tried as a date, and a date
    // already past gives 0, not a negative wait.
    bool isNumber = false;
    const int seconds = value.toInt(&isNumber);
    if (isNumber)
        return seconds >= 0 ? seconds : -1;
    const QDateTime when = httpDate(value);
    if (!when.isValid())
        return -1;
    return int(qMax<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(when)));
}

QString sizeText(qint64 bytes)
{
    // Whole mebibytes read as such (67108864 is "64 MiB"); any other size is given exactly, as in
    // "1500 bytes".
    return bytes % mebibyte == 0 ? QStringLiteral("%1 MiB").arg(bytes / mebibyte)
                                 : QStringLiteral("%1 bytes").arg(bytes);
}

QString durationText(qint64 milliseconds)
{
    // 300000 gives "5 minutes", 1500 gives "1.5 seconds".
    if (milliseconds % 60000 == 0)
        return QStringLiteral("%1 minutes").arg(milliseconds / 60000);
    return QStringLiteral("%1 seconds").arg(double(milliseconds) / 1000.0);
}

} // namespace

struct HttpClient::Curl
{
    std::unique_ptr<CURL, EasyDeleter> easy;
    // libcurl keeps a pointer to this buffer, so it lives beside the handle. It is filled only on
    // some failures, which is why readers fall back to curl_easy_strerror when it is empty.
    char errorText[CURL_ERROR_SIZE] = {};
};

// The callbacks fill the text fields while the transfer runs; status is read from libcurl
// afterwards, and only when the transfer succeeded.
struct HttpClient::Response
{
    QByteArray statusLine;
    long status = 0;
    QByteArray location;
    QByteArray retryAfter;
    QByteArray contentType;
    QByteArray date;
    QByteArray body;
};

namespace {

// What libcurl's callbacks of one transfer share. Nothing may throw through libcurl's C frames: the
// callbacks record what went wrong and return a value that ends the transfer.
struct Transfer
{
    HttpClient::Response *response;
    qint64 maxBodyBytes;
    const CancelToken *cancel;
    bool tooLarge = false;
    bool outOfMemory = false;
};

size_t collectBody(char *data, size_t size, size_t count, void *target) noexcept
{
    auto *transfer = static_cast<Transfer *>(target);
    const size_t bytes = size * count;
    QByteArray &body = transfer->response->body;
    // Compares with the room left: with a limit of 100 and 90 bytes held, a chunk of 11 is refused
    // whole. Returning 0 makes libcurl fail the transfer, and tooLarge tells perform why.
    if (qint64(bytes) > transfer->maxBodyBytes - body.size()) {
        transfer->tooLarge = true;
        return 0;
    }
    try {
        body.append(data, qsizetype(bytes));
    } catch (const std::bad_alloc &) {
        transfer->outOfMemory = true;
        return 0;
    }
    return bytes;
}

// Called by libcurl once per header line, status line included. The data has no terminating NUL,
// so its length is always passed along.
size_t collectHeader(char *data, size_t size, size_t count, void *target) noexcept
{
    auto *transfer = static_cast<Transfer *>(target);
    try {
        HttpClient::Response *response = transfer->response;
        QByteArray line(data, qsizetype(size * count));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/")) {
            // A new response begins (an interim one is replaced by the final one).
            response->statusLine = line;
            response->location.clear();
            response->retryAfter.clear();
            response->contentType.clear();
            response->date.clear();
        } else if (line.size() > 13 && qstrnicmp(line.constData(), "Content-Type:", 13) == 0) {
            // 13 is the length of "Content-Type:". A header without a value leaves the field
            // empty, and a repeated one overwrites the earlier value; the branches below work the
            // same way.
            response->contentType = line.mid(13).trimmed();
        } else if (line.size() > 5 && qstrnicmp(line.constData(), "Date:", 5) == 0) {
            response->date = line.mid(5).trimmed();
        } else if (line.size() > 9 && qstrnicmp(line.constData(), "Location:", 9) == 0) {
            response->location = line.mid(9).trimmed();
        } else if (line.size() > 12 && qstrnicmp(line.constData(), "Retry-After:", 12) == 0) {
            response->retryAfter = line.mid(12).trimmed();
        }
    } catch (const std::bad_alloc &) {
        transfer->outOfMemory = true;
        return 0;
    }
    return size * count;
}

// A non-zero result makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, which perform
// turns into OperationCancelled. libcurl also calls this while no data flows, so a stalled
// transfer can be cancelled.
int checkCancel(void *target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept
{
    return static_cast<Transfer *>(target)->cancel->cancelled() ? 1 : 0;
}

} // namespace

// The lines join the same store that Set-Cookie headers feed, so they serve GETs and posts alike.
void HttpClient::addCookies(const QList<QByteArray> &cookiesTxtLines)
{
    for (const QByteArray &line : cookiesTxtLines)
        curl_easy_setopt(m_curl->easy.get(), CURLOPT_COOKIELIST, line.constData());
}

// Options set here hold for the handle's whole life; perform sets those that depend on the request
// or on a setter.
HttpClient::HttpClient()
    : m_curl(std::make_unique<Curl>()), m_totalLimitMs(qint64(VANTOREL_REQUEST_LIMIT_MINUTES) * 60000),
      m_maxBodyBytes(qint64(VANTOREL_MAX_BODY_MIB) * mebibyte)
{
    static GlobalInit init;
    m_curl->easy.reset(curl_easy_init());
    CURL *easy = m_curl->easy.get();
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // in-memory cookie engine, standard domain matching
    // call follows redirects itself, because it must count them, share one time limit among them
    // and drop the form when the origin changes.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // An empty string turns proxies off, including those named in environment variables.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_curl->errorText);
    // Any other scheme is refused by libcurl, also when a redirect names it.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without this libcurl would not call checkCancel, and a running transfer could not be
    // cancelled.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &checkCancel);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
}

// Defined here because unique_ptr needs the complete Curl type to delete it, and the header only
// declares it.
HttpClient::~HttpClient() = default;

// {"a=1 2", "b=x&y"} gives "a=1+2&b=x%26y&", while {"a=1"} alone gives "a=1" without the '&'.
QByteArray HttpClient::encodeFormBody(const QList<QByteArray> &lines)
{
    QByteArray body;
    for (const QByteArray &line : lines) {
        // Only the first '=' divides, so "k=a=b" gives "k=a%3Db"; a line without one becomes a
        // name with an empty value.
        const qsizetype equals = line.indexOf('=');
        const QByteArray name = equals < 0 ? line : line.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : line.mid(equals + 1);
        body += name;
        body += '=';
        for (char ch : value) {
            // As a plain char, bytes from 0x80 up may be negative and would not give two hex
            // digits. Byte 0x0A is padded to "%0A".
            const auto c = static_cast<unsigned char>(ch);
            if (isUnreserved(c))
                body += ch;
            else if (c == ' ')
                body += '+';
            else
                body += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        }
        if (lines.size() >= 2)
            body += '&';
    }
    return body;
}

WebPage HttpClient::getPage(const QByteArray &address, const CancelToken &cancel)
{
    Response response = call(false, address, {}, cancel);
    WebPage page(std::move(response.body));
    page.contentType = response.contentType;
    page.date = httpDate(response.date);
    return page;
}

QByteArray HttpClient::get(const QByteArray &address, const CancelToken &cancel)
{
    return call(false, address, {}, cancel).body;
}

QByteArray HttpClient::post(const QByteArray &address, const QList<QByteArray> &lines, const CancelToken &cancel)
{
    // This and the keep-alive flag are never set back, so GETs made after the first post send the
    // form content type and the Connection header too.
    if (m_contentType.isEmpty() || m_contentType.compare("text/html", Qt::CaseInsensitive) == 0)
        m_contentType = "application/x-www-form-urlencoded";
    m_keepAliveHeader = true;
    return call(true, address, encodeFormBody(lines), cancel).body;
}

QByteArray HttpClient::absoluteAddress(const QByteArray &address) const
{
    if (address.contains("://"))
        return resolvedUrl({}, address);
    if (m_lastUrl.isEmpty())
        throw AppError(hostNotFound, ErrorKind::Network);
    // A path on the server of the last request.
    return resolvedUrl(m_lastUrl, address.startsWith('/') ? address : '/' + address);
}

HttpClient::Response HttpClient::call(bool isPost, const QByteArray &address, const QByteArray &body,
                                      const CancelToken &cancel)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray url = absoluteAddress(address);
    QByteArray sentBody = body;
    for (int request = 1; request <= maxRequestsPerCall; ++request) {
        // All requests of a call share one limit: if the first takes 200000 of 300000 ms, the next
        // gets about 100000.
        Response response = perform(isPost, url, sentBody, cancel, m_totalLimitMs - clock.elapsed());
        // A Location header is followed whatever the status, even 200; a 3xx answer without one
        // ends as an HttpError below.
        const bool redirects = (response.status >= 300 && response.status < 400 && response.status != 304)
            || !response.location.isEmpty();
        if (redirects && !response.location.isEmpty()) {
            if (request == maxRequestsPerCall)
                throw AppError(QStringLiteral("Too many redirects (%1 requests).").arg(maxRequestsPerCall), ErrorKind::Network);
            const QByteArray next = resolvedUrl(url, response.location);
            // Within one origin the form is posted again to the new address. Once switched to GET,
            // the call stays a GET even if a later redirect leads back.
            if (isPost && !sameOrigin(url, next)) {
                isPost = false;
                sentBody.clear();
            }
            url = next;
            continue;
        }
        if (response.status < 200 || response.status > 299) {
            // 429 and the 5xx answers are marked as passing conditions; other statuses outside 200
            // to 299 are not.
            const bool transient = response.status == 429 || response.status >= 500;
            throw HttpError(QString::fromLatin1(response.statusLine), transient, int(response.status),
                            retryAfterSeconds(response.retryAfter));
        }
        return response;
    }
    return {};
}

HttpClient::Response HttpClient::perform(bool isPost, const QByteArray &url, const QByteArray &body,
                                         const CancelToken &cancel, qint64 remainingMs)
{
    if (cancel.cancelled())
        throw OperationCancelled();
    const QString overTime =
        QStringLiteral("The server did not finish its answer within %1.").arg(durationText(m_totalLimitMs));
    // Must be caught here, because libcurl takes a CURLOPT_TIMEOUT_MS of 0 as no limit at all.
    if (remainingMs <= 0)
        throw HttpError(overTime, true);
    CURL *easy = m_curl->easy.get();
    Response response;
    // The handle keeps pointers to this local, so the three data options below must be set anew
    // before every transfer.
    Transfer transfer{&response, m_maxBodyBytes, &cancel};
    // A message left from an earlier transfer would otherwise be shown for this one, or mistaken
    // for its stall notice.
    m_curl->errorText[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // Refuses a body whose announced length is too large before it is read; collectBody catches
    // those that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(m_connectTimeoutSeconds));
    // Below 1 byte per second for the read timeout counts as a stall.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(m_readTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(remainingMs));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.constData());

    QList<QByteArray> headerLines;
    if (m_keepAliveHeader)
        headerLines << "Connection: keep-alive";
    // "Expect:" without a value keeps libcurl from adding its own Expect header to a post.
    headerLines << "Content-Type: " + m_contentType << "Accept: " + acceptTypes << "Expect:";
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const QByteArray &line : headerLines) {
        // On failure the list stays as it was, still owned here.
        curl_slist *longer = curl_slist_append(headers.get(), line.constData());
        if (!longer)
            throw AppError(QStringLiteral("Out of memory"));
        // The longer list has the same head as the old one, so ownership is given up first; a
        // plain reset would free the nodes still in use.
        headers.release();
        headers.reset(longer);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

    if (isPost) {
        // A post goes as HTTP/1.0 on a connection of its own.
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The explicit size lets libcurl send the body without looking for a terminating NUL.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.constData());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        // Options persist in the handle, so a GET after a post must undo the fresh connection, the
        // HTTP version and the method.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

    QElapsedTimer clock;
    clock.start();
    const CURLcode code = curl_easy_perform(easy);
    // libcurl does not copy the header list or the post body, so their pointers are removed before
    // the memory they point to goes away.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    if (code == CURLE_OK) {
        // Any complete answer arrives here, 404 and redirects included; call judges the status.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        m_lastUrl = url;
        return response;
    }
    // A callback's refusal reaches this point as a general write error, so the recorded flags are
    // checked before the code.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw AppError(QStringLiteral("The page is larger than %1; the transfer was stopped.")
                           .arg(sizeText(m_maxBodyBytes)),
                       ErrorKind::Network);
    if (transfer.outOfMemory)
        throw AppError(QStringLiteral("Not enough memory for the page; the transfer was stopped."));
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
        throw OperationCancelled();
    case CURLE_COULDNT_RESOLVE_HOST:
        throw AppError(hostNotFound, ErrorKind::Network);
    case CURLE_URL_MALFORMAT:
        throwMalformed(url);
    case CURLE_COULDNT_CONNECT:
        // The true marks the error as transient, as in call; a failed name lookup above is a plain
        // AppError without that mark.
        throw HttpError(QStringLiteral("Socket Error # 10061\r\nConnection refused."), true);
    case CURLE_OPERATION_TIMEDOUT: {
        // Nothing of the request went out: the connection was never made (a reused one has sent it).
        long requestBytes = 0;
        curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
        if (requestBytes == 0)
            throw HttpError(hostNotFound, true);
        // The stall limit (libcurl's low-speed check) or the call's whole time.
        if (qstrncmp(m_curl->errorText, "Operation too slow", 18) == 0 || clock.elapsed() + 100 < remainingMs)
            throw HttpError(QStringLiteral("Read timed out."), true);
        // Reached once the transfer has used its time to within 100 ms: of 300000 ms, an end at
        // 299950 lands here, one at 60000 is a read timeout.
        throw HttpError(overTime, true);
    }
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        throw HttpError(QStringLiteral("Connection Closed Gracefully."), true);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
        throw AppError(QStringLiteral("Secure connection failed: ")
                       + QString::fromUtf8(m_curl->errorText[0] ? m_curl->errorText : curl_easy_strerror(code)),
                       ErrorKind::Network);
    default:
        throw AppError(QString::fromUtf8(m_curl->errorText[0] ? m_curl->errorText : curl_easy_strerror(code)),
                       ErrorKind::Network);
    }
}
