#include "harvest/ForumAccess.h"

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
    return startGet(address, cancel)();
}

std::function<QByteArray()> ForumAccess::startGet(const QByteArray &address, const CancelToken &cancel)
{
    auto body = std::make_shared<QByteArray>();
    const BackgroundWait::Started started =
        queued([http = &m_http, address, cancel, body] { *body = http->get(address, cancel); });
    return [started, cancel, body] {
        BackgroundWait::finish(started, [cancel] { cancel.cancel(); });
        return *body;
    };
}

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
