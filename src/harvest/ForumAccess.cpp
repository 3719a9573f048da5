#include "harvest/ForumAccess.h"

#include "common/BackgroundWait.h"
#include "forum/HttpClient.h"

#include <memory>

QByteArray ForumAccess::get(const QByteArray &address, const CancelToken &cancel)
{
    QByteArray body;
    BackgroundWait::run([&] { body = m_http.get(address, cancel); }, [cancel] { cancel.cancel(); });
    return body;
}

std::function<QByteArray()> ForumAccess::startGet(const QByteArray &address, const CancelToken &cancel)
{
    auto body = std::make_shared<QByteArray>();
    const BackgroundWait::Started started =
        BackgroundWait::start([http = &m_http, address, cancel, body] { *body = http->get(address, cancel); });
    return [started, cancel, body] {
        BackgroundWait::finish(started, [cancel] { cancel.cancel(); });
        return *body;
    };
}

QByteArray ForumAccess::post(const QByteArray &address, const QList<QByteArray> &form)
{
    QByteArray body;
    const CancelToken cancel;
    BackgroundWait::run([&] { body = m_http.post(address, form, cancel); }, [cancel] { cancel.cancel(); });
    return body;
}

void ForumAccess::wait(int milliseconds, const CancelToken &cancel)
{
    BackgroundWait::pause(milliseconds, cancel);
}
