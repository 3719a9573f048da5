#pragma once

#include "common/CancelToken.h"
#include "forum/WebPage.h"
#include "store/WalkStore.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Where a walk's pages come from. A window's source keeps the window painted while it fetches or waits; each
// fetch or wait ends early with OperationCancelled once its token is cancelled.
class PageSource
{
public:
    virtual ~PageSource() = default;
    virtual QByteArray fetchPage(const QByteArray &address, const CancelToken &cancel) = 0;
    // Starts fetching a page in the background; the function returned waits for it (as fetchPage waits) and
    // returns or throws what the fetch did. It must be called once before the host fetches anything else.
    virtual std::function<QByteArray()> startFetch(const QByteArray &address, const CancelToken &cancel) = 0;
    virtual void wait(int milliseconds, const CancelToken &cancel) = 0;
    // The same with the response's headers where the source has them; a source without them gives the bytes.
    virtual WebPage fetchWebPage(const QByteArray &address, const CancelToken &cancel)
    {
        return fetchPage(address, cancel);
    }
    virtual std::function<WebPage()> startWebFetch(const QByteArray &address, const CancelToken &cancel)
    {
        return [collect = startFetch(address, cancel)] { return WebPage(collect()); };
    }
};

// What a walk shows of itself, in a window or elsewhere.
class WalkHost
{
public:
    virtual ~WalkHost() = default;
    // Shows the page-count caption ("页数共(  3 total)") the walk holds the thread's total by.
    virtual void showPageCount(const QString &caption) = 0;
    virtual void log(const QString &line) = 0;
    // The reply being assembled, for the scratch boxes.
    virtual void showPending(const PendingBytes &pending) = 0;
    // Whether the stored rows are shown (a grid over the data set); a host without one leaves them out of
    // memory.
    virtual bool showsRows() const { return true; }
};
