#include "forum/HttpClient.h"

#include "common/AppError.h"

#include <curl/curl.h>

namespace {

constexpr int maxRequestsPerCall = 15;
const QByteArray userAgent = "Mozilla/3.0 (compatible; Indy Library)";
const QByteArray acceptTypes = "text/html, */*";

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

struct GlobalInit
{
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

size_t collectBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace

struct HttpClient::Curl
{
    std::unique_ptr<CURL, EasyDeleter> easy;
    char errorText[CURL_ERROR_SIZE] = {};
};

struct HttpClient::Response
{
    QByteArray statusLine;
    long status = 0;
    QByteArray location;
    QByteArray body;
};

namespace {

size_t collectHeader(char *data, size_t size, size_t count, void *target)
{
    auto *response = static_cast<HttpClient::Response *>(target);
    QByteArray line(data, qsizetype(size * count));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new response begins (an interim one is replaced by the final one).
        response->statusLine = line;
        response->location.clear();
    } else if (line.size() > 9 && qstrnicmp(line.constData(), "Location:", 9) == 0) {
        response->location = line.mid(9).trimmed();
    }
    return size * count;
}

int checkAbort(void *flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

const QString hostNotFound = QStringLiteral("Socket Error # 11001\r\nHost not found.");

} // namespace

HttpClient::HttpClient() : m_curl(std::make_unique<Curl>())
{
    static GlobalInit init;
    m_curl->easy.reset(curl_easy_init());
    CURL *easy = m_curl->easy.get();
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // in-memory cookie engine, standard domain matching
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_curl->errorText);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &checkAbort);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &m_aborted);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &collectHeader);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
}

HttpClient::~HttpClient() = default;

QByteArray HttpClient::encodeFormBody(const QList<QByteArray> &lines)
{
    QByteArray body;
    for (const QByteArray &line : lines) {
        const qsizetype equals = line.indexOf('=');
        const QByteArray name = equals < 0 ? line : line.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : line.mid(equals + 1);
        body += name;
        body += '=';
        for (char ch : value) {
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

QByteArray HttpClient::get(const QByteArray &address)
{
    return call(false, address, {});
}

QByteArray HttpClient::post(const QByteArray &address, const QList<QByteArray> &lines)
{
    if (m_contentType.isEmpty() || m_contentType.compare("text/html", Qt::CaseInsensitive) == 0)
        m_contentType = "application/x-www-form-urlencoded";
    m_keepAliveHeader = true;
    return call(true, address, encodeFormBody(lines));
}

QByteArray HttpClient::absoluteAddress(const QByteArray &address) const
{
    if (address.contains("://"))
        return address;
    if (m_lastUrl.isEmpty())
        throw AppError(hostNotFound);
    // A path on the server of the last request.
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    curl_url_set(url.get(), CURLUPART_URL, m_lastUrl.constData(), 0);
    const QByteArray path = address.startsWith('/') ? address : '/' + address;
    if (curl_url_set(url.get(), CURLUPART_URL, path.constData(), 0) != CURLUE_OK)
        throw AppError(hostNotFound);
    char *full = nullptr;
    curl_url_get(url.get(), CURLUPART_URL, &full, 0);
    const QByteArray result(full);
    curl_free(full);
    return result;
}

QByteArray HttpClient::call(bool isPost, const QByteArray &address, const QByteArray &body)
{
    m_aborted = false;
    QByteArray url = absoluteAddress(address);
    for (int request = 1; request <= maxRequestsPerCall; ++request) {
        Response response = perform(isPost, url, body);
        const bool redirects = (response.status >= 300 && response.status < 400 && response.status != 304)
            || !response.location.isEmpty();
        if (redirects && !response.location.isEmpty()) {
            if (request == maxRequestsPerCall)
                return {};
            std::unique_ptr<CURLU, UrlDeleter> next(curl_url());
            curl_url_set(next.get(), CURLUPART_URL, url.constData(), 0);
            curl_url_set(next.get(), CURLUPART_URL, response.location.constData(), 0);
            char *full = nullptr;
            curl_url_get(next.get(), CURLUPART_URL, &full, 0);
            url = QByteArray(full);
            curl_free(full);
            continue;
        }
        if (response.status < 200 || response.status > 299)
            throw AppError(QString::fromLatin1(response.statusLine));
        return response.body;
    }
    return {};
}

HttpClient::Response HttpClient::perform(bool isPost, const QByteArray &url, const QByteArray &body)
{
    CURL *easy = m_curl->easy.get();
    Response response;
    m_curl->errorText[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(m_connectTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(m_readTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.constData());

    QList<QByteArray> headerLines;
    if (m_keepAliveHeader)
        headerLines << "Connection: keep-alive";
    headerLines << "Content-Type: " + m_contentType << "Accept: " + acceptTypes << "Expect:";
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const QByteArray &line : headerLines)
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

    if (isPost) {
        // A post goes as HTTP/1.0 on a connection of its own.
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.constData());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(easy);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    if (code == CURLE_OK) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        m_lastUrl = url;
        return response;
    }
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
        throw OperationCancelled();
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_URL_MALFORMAT:
        throw AppError(hostNotFound);
    case CURLE_COULDNT_CONNECT:
        throw AppError(QStringLiteral("Socket Error # 10061\r\nConnection refused."));
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connected = 0;
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
        if (connected == 0)
            throw AppError(hostNotFound);
        throw AppError(QStringLiteral("Read timed out."));
    }
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        throw AppError(QStringLiteral("Connection Closed Gracefully."));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
        throw AppError(QStringLiteral("Secure connection failed: ")
                       + QString::fromUtf8(m_curl->errorText[0] ? m_curl->errorText : curl_easy_strerror(code)));
    default:
        throw AppError(QString::fromUtf8(m_curl->errorText[0] ? m_curl->errorText : curl_easy_strerror(code)));
    }
}
