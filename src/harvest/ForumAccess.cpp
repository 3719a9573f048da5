/*
 * Runs the forum client's transfers on a pool of one thread while the caller waits through
 * BackgroundWait. The page calls all go through startGetPage, which queues the request and returns
 * a function that collects the result.
 */
#include "harvest/ForumAccess.h"

#include "common/AppError.h"
#include "forum/HttpClient.h"

#include <memory>

ForumAccess::ForumAccess(HttpClient &http) : m_http(http)
{
    m_worker.setMaxThreadCount(1);
}

BackgroundWait::Started ForumAccess::queued(std::function<void()> transfer)
{
    return BackgroundWait::start(std::move(transfer), &m_worker);
}

QByteArray ForumAccess::get(const QByteArray &address, const CancelToken &cancel)
{
    return startGetPage(address, cancel)().body;
}

WebPage ForumAccess::getPage(const QByteArray &address, const CancelToken &cancel)
{
    return startGetPage(address, cancel)();
}

std::function<QByteArray()> ForumAccess::startGet(const QByteArray &address, const CancelToken &cancel)
{
    // The capture calls startGetPage here, so the request is queued now, not when the result is
    // collected.
    return [collect = startGetPage(address, cancel)] { return collect().body; };
}

std::function<WebPage()> ForumAccess::startGetPage(const QByteArray &address, const CancelToken &cancel)
{
    // Shared by the worker and the collecting function, so the page lives until both have let go.
    auto page = std::make_shared<WebPage>();
    const BackgroundWait::Started started = queued(
        [http = &m_http, address, cancel, page, failures = &m_failures, failedBefore = m_failures.load()] {
            // Say A and B are queued at count 0 and A fails: the count is 1 at B's turn, so B
            // throws unsent. That throw is outside the try and adds nothing, so C, queued after
            // A's failure, still goes out.
            if (failures->load() != failedBefore)
                throw AppError(QStringLiteral("没有请求 %1：排在前面的请求失败了").arg(QString::fromUtf8(address)),
                               ErrorKind::Network);
            try {
                *page = http->getPage(address, cancel);
            } catch (...) {
                ++*failures;
                throw;
            }
        });
    return [started, cancel, page] {
        BackgroundWait::finish(started, [cancel] { cancel.cancel(); });
        return *page;
    };
}

// A post neither checks nor raises m_failures, so a failed page does not hold it back.
QByteArray ForumAccess::post(const QByteArray &address, const QList<QByteArray> &form)
{
    auto body = std::make_shared<QByteArray>();
    const CancelToken cancel;
    const BackgroundWait::Started started =
        queued([http = &m_http, address, form, cancel, body] { *body = http->post(address, form, cancel); });
    BackgroundWait::finish(started, [cancel] { cancel.cancel(); });
    return *body;
}

void ForumAccess::wait(int milliseconds, const CancelToken &cancel)
{
    BackgroundWait::pause(milliseconds, cancel);
}
