#pragma once

#include "common/BackgroundWait.h"
#include "common/CancelToken.h"
#include "harvest/WalkHost.h"

#include <QByteArray>
#include <QList>
#include <QThreadPool>
#include <atomic>
#include <functional>

class HttpClient;

// The forum client as a program with an event loop uses it: each transfer runs on a worker thread while
// the loop goes on (a window stays painted, a signal handler is heard). When the application quits
// meanwhile, the transfer is abandoned and OperationCancelled thrown. Transfers run one after the other, in
// the order started: a transfer started while another runs begins on the worker the moment the other ends,
// which keeps a walk's requests back to back however busy the event loop is. A transfer started before one that
// then fails is not sent at all: the forum is asked for nothing after a failed page (a page fetched ahead of it
// was not wanted before it). A walk's pages come from here.
class ForumAccess : public PageSource
{
public:
    explicit ForumAccess(HttpClient &http);

    QByteArray get(const QByteArray &address, const CancelToken &cancel = {});
    // The page with the response's headers.
    WebPage getPage(const QByteArray &address, const CancelToken &cancel = {});
    // Starts a transfer now; the function returned waits for it and returns or throws what it did.
    std::function<QByteArray()> startGet(const QByteArray &address, const CancelToken &cancel);
    std::function<WebPage()> startGetPage(const QByteArray &address, const CancelToken &cancel);
    QByteArray post(const QByteArray &address, const QList<QByteArray> &form);

    QByteArray fetchPage(const QByteArray &address, const CancelToken &cancel) override { return get(address, cancel); }
    std::function<QByteArray()> startFetch(const QByteArray &address, const CancelToken &cancel) override
    {
        return startGet(address, cancel);
    }
    WebPage fetchWebPage(const QByteArray &address, const CancelToken &cancel) override { return getPage(address, cancel); }
    std::function<WebPage()> startWebFetch(const QByteArray &address, const CancelToken &cancel) override
    {
        return startGetPage(address, cancel);
    }
    // Lets the time pass with the event loop running.
    void wait(int milliseconds, const CancelToken &cancel) override;

private:
    BackgroundWait::Started queued(std::function<void()> transfer);

    HttpClient &m_http;
    QThreadPool m_worker; // one thread: the transfers run in the order they were started
    std::atomic<int> m_failures{0}; // transfers failed so far
};
