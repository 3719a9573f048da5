/*
 * Serves a walk's pages one at a time from a queue of transfers already started, with a direct
 * request when the front of the queue is not the page asked for. fetchAhead() fills the queue and
 * fetch() takes from its front; a mismatch or an HTTP error empties it. stop() cancels running
 * transfers and waits through their tokens, so begin() has to come before the next run.
 */
#include "harvest/PageFetcher.h"

#include "common/AppError.h"
#include "harvest/WalkHost.h"

#include <QRandomGenerator>
#include <iterator>

namespace {
constexpr int retryDelaysSeconds[] = {5, 15, 45};
constexpr int longestRetryAfterSeconds = 5 * 60;
} // namespace

PageFetcher::PageFetcher(PageSource &pages) : m_pages(pages) {}

PageFetcher::~PageFetcher()
{
    dropAhead();
}

void PageFetcher::begin()
{
    m_stopped = false;
    m_cancel = CancelToken();
}

void PageFetcher::stop()
{
    m_stopped = true;
    m_cancel.cancel();
    // The transfer being collected has already left the queue, so the loop below would miss it.
    m_collecting.cancel();
    for (const Ahead &ahead : m_ahead)
        ahead.cancel.cancel();
}

int PageFetcher::pageAhead() const
{
    return m_ahead.empty() ? 0 : m_ahead.front().page;
}

void PageFetcher::handOver(int page, const WebPage &text)
{
    dropAhead();
    m_ahead.push_back(Ahead{page, CancelToken(), [text] { return text; }});
}

void PageFetcher::fetchAhead(int page, const QByteArray &address)
{
    // Only without a pace between pages: a pause must come before the next request. Pages are fetched ahead
    // in order, each once.
    if (m_pace != PagePace::None || m_stopped || (!m_ahead.empty() && m_ahead.back().page >= page))
        return;
    Ahead ahead{page, CancelToken(), {}};
    ahead.collect = m_pages.startWebFetch(address, ahead.cancel);
    m_ahead.push_back(std::move(ahead));
}

void PageFetcher::dropAhead()
{
    for (const Ahead &ahead : m_ahead)
        ahead.cancel.cancel();
    // Collected only after all are cancelled, so no wait here is for a transfer still meant to
    // finish.
    while (!m_ahead.empty()) {
        try {
            m_ahead.front().collect();
        } catch (...) {
            // Its page is not wanted.
        }
        m_ahead.pop_front();
    }
}

WebPage PageFetcher::fetch(int page, const QByteArray &address)
{
    // The page may have been fetched while the one before was stored.
    std::function<WebPage()> fetchedAhead;
    if (!m_ahead.empty() && m_ahead.front().page == page) {
        fetchedAhead = std::move(m_ahead.front().collect);
        m_collecting = m_ahead.front().cancel;
        m_ahead.pop_front();
    } else {
        dropAhead();
    }
    for (int attempt = 0;; ++attempt) {
        try {
            // Only the first attempt uses the transfer fetched ahead; a retry requests the address
            // anew.
            if (attempt == 0 && fetchedAhead)
                return fetchedAhead();
            return m_pages.fetchWebPage(address, m_cancel);
        } catch (const HttpError &error) {
            // Pages fetched ahead of a failed one are not wanted before it.
            dropAhead();
            // attempt counts from 0, so three retries can follow the first try and a fourth
            // failure is thrown on.
            if (!m_retryOnError || !error.transient() || attempt >= int(std::size(retryDelaysSeconds)))
                throw;
            int seconds = retryDelaysSeconds[attempt];
            // A server's delay of 0 to 300 seconds replaces the table's; with 600, the first retry
            // still waits 5.
            if (error.retryAfterSeconds() >= 0 && error.retryAfterSeconds() <= longestRetryAfterSeconds)
                seconds = error.retryAfterSeconds();
            if (onRetryWait)
                onRetryWait(page, seconds, attempt + 1);
            m_pages.wait(seconds * 1000 / m_waitDivisor, m_cancel);
        }
    }
}

void PageFetcher::paceWait()
{
    const PaceEntry &entry = paceEntry(m_pace);
    if (entry.toMs == 0)
        return;
    // bounded() excludes its upper end, hence the + 1 that lets toMs itself be drawn.
    const int milliseconds = entry.fromMs == entry.toMs
        ? entry.fromMs
        : int(QRandomGenerator::global()->bounded(entry.fromMs, entry.toMs + 1));
    m_pages.wait(milliseconds / m_waitDivisor, m_cancel);
}
