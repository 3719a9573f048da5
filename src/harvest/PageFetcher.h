#pragma once

#include "common/CancelToken.h"
#include "forum/WebPage.h"
#include "harvest/WalkSettings.h"

#include <QByteArray>
#include <deque>
#include <functional>

class PageSource;

// How a walk fetches its pages: the next pages travel while one is stored (only without a pace), a page the
// walk was handed is taken instead of fetching it, the pace waits between pages, and transient failures are
// tried again after a wait when that is asked for. Stopping abandons a transfer or a wait under way.
class PageFetcher
{
public:
    explicit PageFetcher(PageSource &pages);
    ~PageFetcher();

    void setPace(PagePace pace) { m_pace = pace; }
    PagePace pace() const { return m_pace; }
    void setRetryOnError(bool on) { m_retryOnError = on; }
    // Tests shorten the pauses and retry waits by this factor.
    void setWaitDivisor(int divisor) { m_waitDivisor = divisor < 1 ? 1 : divisor; }
    // Told before each retry's wait: the page, the seconds and which retry it is.
    std::function<void(int page, int seconds, int attempt)> onRetryWait;

    // A run begins: stops asked before are forgotten.
    void begin();
    // Abandons what is under way and fetches nothing more until the next begin().
    void stop();

    // The page: taken from what was fetched ahead or handed over for it, else fetched now; transient failures
    // are retried when that is on. Throws the fetch's error.
    WebPage fetch(int page, const QByteArray &address);
    // Starts fetching a page ahead, after those already ahead; ignored with a pace, after a stop, or when the
    // page is not after the last one ahead.
    void fetchAhead(int page, const QByteArray &address);
    // A page fetched already, to be taken by the next fetch of it; whatever else is ahead goes.
    void handOver(int page, const WebPage &text);
    // The page that will be taken next without a request, if any; 0 when none.
    int pageAhead() const;
    // Abandons the fetches ahead and waits until the source is free again.
    void dropAhead();
    // The pace's wait between two pages.
    void paceWait();

private:
    struct Ahead
    {
        int page;
        CancelToken cancel;
        std::function<WebPage()> collect;
    };

    PageSource &m_pages;
    PagePace m_pace = PagePace::None;
    bool m_retryOnError = false;
    int m_waitDivisor = 1;
    bool m_stopped = false;
    CancelToken m_cancel;
    CancelToken m_collecting; // the token of the fetch ahead that is being collected
    std::deque<Ahead> m_ahead; // the next pages, fetched in order
};
