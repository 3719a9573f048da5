#include "harvest/ThreadWalk.h"

#include "common/Gbk.h"
#include "forum/ForumPages.h"
#include "forum/MarkerCut.h"
#include "forum/ReplyScanner.h"
#include "harvest/WalkHost.h"
#include "store/ADODataSet.h"
#include "store/DateTimeText.h"
#include "store/ReplyStore.h"

#include <QRandomGenerator>
#include <QScopeGuard>

namespace {
constexpr int retryDelaysSeconds[] = {5, 15, 45};
constexpr int longestRetryAfterSeconds = 5 * 60;

// A reply in the form the table keeps it; a date that does not read throws as storing it would.
StoredReply storedForm(const PendingBytes &reply)
{
    return {Gbk::decode(Gbk::trimmed(reply.name)), Gbk::decode(Gbk::trimmed(reply.content)),
            DateTimeText::toStorage(DateTimeText::fromReplyText(Gbk::decode(reply.date)))};
}
} // namespace

// The scan of one page hands its replies here: each is recognised among the page's stored replies, or stored.
class ThreadWalk::PageSink : public ReplySink
{
public:
    explicit PageSink(ThreadWalk &walk) : m_walk(walk) {}
    void setName(const QByteArray &name) override { m_walk.setName(name); }
    void setContent(const QByteArray &content) override { m_walk.m_pending.content = content; }
    void setDate(const QByteArray &date) override { m_walk.m_pending.date = date; }
    bool complete() const override
    {
        const PendingBytes &p = m_walk.m_pending;
        return !p.name.isEmpty() && !p.content.isEmpty() && !p.date.isEmpty();
    }
    void handOver() override
    {
        ++m_handedOver;
        const StoredReply form = storedForm(m_walk.m_pending);
        const std::vector<StoredReply> &stored = m_walk.m_record->stored;
        // Recognised in order; a stored reply passed over has vanished from the forum and stays stored.
        size_t match = m_nextStored;
        while (match < stored.size() && !(stored[match] == form))
            ++match;
        if (match < stored.size()) {
            m_nextStored = match + 1;
            ++m_walk.m_progress.skipped;
        } else {
            m_walk.storeReply(form);
            m_nextStored = m_walk.m_record->stored.size();
        }
        m_walk.m_pending = {};
    }
    int handedOver() const { return m_handedOver; }

private:
    ThreadWalk &m_walk;
    size_t m_nextStored = 0;
    int m_handedOver = 0;
};

ThreadWalk::ThreadWalk(WalkHost &host, ADODataSet &replies, WalkStore &store, QObject *parent)
    : QObject(parent), m_host(host), m_replies(replies), m_store(store)
{
}

std::optional<SavedWalk> ThreadWalk::savedProgress()
{
    return m_store.load(m_thread);
}

void ThreadWalk::continueFrom(const SavedWalk &saved)
{
    m_pageNo = saved.start.page;
    m_floorNo = saved.start.floorNo;
    m_pending = saved.start.pending;
    m_record = PageRecord{saved.start, saved.pageReplies, true};
    m_host.showPending(m_pending);
}

void ThreadWalk::restartThread()
{
    m_store.restart(m_thread);
    reset();
}

void ThreadWalk::forgetThread()
{
    m_store.forget(m_thread);
}

void ThreadWalk::reset()
{
    m_pageNo = 1;
    m_floorNo = -1;
    m_pending = {};
    m_record.reset();
    m_host.showPending(m_pending);
}

void ThreadWalk::setName(const QByteArray &name)
{
    // The floor rises when the name really changes to one that is not blank.
    if (name == m_pending.name)
        return;
    m_pending.name = name;
    if (!Gbk::trimmed(name).isEmpty())
        ++m_floorNo;
}

void ThreadWalk::stop()
{
    if (!m_running)
        return;
    m_stopRequested = true;
    m_cancel.cancel();
    m_aheadCancel.cancel();
}

void ThreadWalk::prefetch(int page)
{
    // Only without a pace between pages: a pause must come before the next request.
    if (m_pace != PagePace::None || m_stopRequested)
        return;
    Prefetch ahead{page, CancelToken(), {}};
    m_aheadCancel = ahead.cancel;
    ahead.collect = m_host.startFetch(ForumPages::pageAddress(m_thread, page), ahead.cancel);
    m_prefetch = std::move(ahead);
}

void ThreadWalk::dropPrefetch()
{
    if (!m_prefetch)
        return;
    m_prefetch->cancel.cancel();
    try {
        m_prefetch->collect();
    } catch (...) {
        // Its page is not wanted.
    }
    m_prefetch.reset();
}

void ThreadWalk::run()
{
    m_running = true;
    m_stopRequested = false;
    m_cancel = CancelToken();
    m_progress = WalkProgress{};
    m_progress.page = m_pageNo;
    m_progress.total = readableTotal();
    m_clock.start();
    const auto done = qScopeGuard([this] {
        dropPrefetch();
        m_running = false;
        m_host.showPending(m_pending);
        m_progress.elapsedMs = m_clock.elapsed();
        m_progress.remainingMs = -1;
        emit finished(m_progress);
    });
    emitProgress();
    try {
        for (;;) {
            walkPage();
            if (!finishPage())
                break;
            paceWait();
        }
    } catch (const OperationCancelled &) {
        if (!m_stopRequested)
            throw;
        m_host.log(QStringLiteral("统计已停止(第%1页)").arg(m_pageNo));
    }
}

void ThreadWalk::walkPage()
{
    const int page = m_pageNo;
    // A page walked again begins from the state it had when it was first begun.
    if (m_record && m_record->start.page == page) {
        m_floorNo = m_record->start.floorNo;
        m_pending = m_record->start.pending;
    } else {
        m_record = PageRecord{PageStart{page, m_floorNo, m_pending}, {}, false};
    }
    // The page may have been fetched while the one before was stored.
    std::function<QByteArray()> fetchedAhead;
    if (m_prefetch && m_prefetch->page == page) {
        fetchedAhead = std::move(m_prefetch->collect);
        m_prefetch.reset();
    }
    dropPrefetch();
    const QByteArray text = fetchWithRetry(ForumPages::pageAddress(m_thread, page), std::move(fetchedAhead));
    // The next page travels while this one is scanned and stored; what it brings counts only when the
    // finishing step goes on to it, in the same order as ever.
    const int knownTotal = readableTotal();
    if (page < knownTotal)
        prefetch(page + 1);
    if (!ForumPages::isArchivePage(text))
        throw NotAnArchivePage(page);
    const std::vector<std::string_view> lines = splitPageLines(bytesView(text));
    m_host.log(QStringLiteral("正在统计第%1页").arg(page));
    takeNewerPageTotal(text);
    if (page >= knownTotal && page < readableTotal())
        prefetch(page + 1); // the thread grew past the page count read before
    PageSink sink(*this);
    scanReplies(lines, sink);
    saveStartIfNeeded();
    ++m_progress.pagesWalked;
    if (sink.handedOver() == 0) {
        ++m_progress.emptyPages;
        const int total = readableTotal();
        if (total > 0 && page < total)
            m_host.log(QStringLiteral("第%1页没有找到回复").arg(page));
    }
    m_host.showPending(m_pending);
}

bool ThreadWalk::finishPage()
{
    const int total = ForumPages::pageTotal(m_host.pageCountCaption());
    if (m_pageNo < total) {
        ++m_pageNo;
        emitProgress();
        return true;
    }
    emitProgress();
    m_host.log(QStringLiteral("统计已结束!!"));
    return false;
}

int ThreadWalk::readableTotal() const
{
    try {
        return ForumPages::pageTotal(m_host.pageCountCaption());
    } catch (const AppError &) {
        return 0;
    }
}

void ThreadWalk::takeNewerPageTotal(const QByteArray &page)
{
    // A thread that grew since its page count was read: the walk goes on to the new pages.
    const QString caption = ForumPages::pageCountCaption(ForumPages::pageCountText(page));
    int newer = 0;
    try {
        newer = ForumPages::pageTotal(caption);
    } catch (const AppError &) {
        return;
    }
    const int known = readableTotal();
    if (known > 0 && newer > known) {
        m_host.setPageCountCaption(caption);
        m_progress.total = newer;
    }
}

QByteArray ThreadWalk::fetchWithRetry(const QByteArray &address, std::function<QByteArray()> firstTry)
{
    for (int attempt = 0;; ++attempt) {
        try {
            if (attempt == 0 && firstTry)
                return firstTry();
            return m_host.fetchPage(address, m_cancel);
        } catch (const HttpError &error) {
            if (!m_retryOnError || !error.transient() || attempt >= int(std::size(retryDelaysSeconds)))
                throw;
            int seconds = retryDelaysSeconds[attempt];
            if (error.retryAfterSeconds() >= 0 && error.retryAfterSeconds() <= longestRetryAfterSeconds)
                seconds = error.retryAfterSeconds();
            emit retryWaiting(m_pageNo, seconds, attempt + 1);
            m_host.wait(seconds * 1000 / m_waitDivisor, m_cancel);
        }
    }
}

void ThreadWalk::paceWait()
{
    int milliseconds = 0;
    switch (m_pace) {
    case PagePace::None:
        return;
    case PagePace::OneSecond:
        milliseconds = 1000;
        break;
    case PagePace::ThreeSeconds:
        milliseconds = 3000;
        break;
    case PagePace::RandomTwoToFive:
        milliseconds = int(QRandomGenerator::global()->bounded(2000, 5001));
        break;
    }
    m_host.wait(milliseconds / m_waitDivisor, m_cancel);
}

void ThreadWalk::storeReply(const StoredReply &form)
{
    // Without an open table the reply fails to store as it always has; progress needs the table too.
    if (!m_replies.active()) {
        appendReply(m_replies, m_floorNo, m_pending.name, m_pending.content, m_pending.date);
        return;
    }
    m_store.begin();
    try {
        appendReplyValues(m_replies, m_floorNo, form.user, form.content, form.date);
        m_store.recordReply(m_thread, m_record->start, !m_record->startSaved, m_replies.lastInsertRowId());
        m_store.commit();
    } catch (...) {
        m_store.rollback();
        throw;
    }
    m_record->startSaved = true;
    m_record->stored.push_back(form);
    ++m_progress.stored;
}

void ThreadWalk::saveStartIfNeeded()
{
    if (m_record->startSaved || !m_replies.active())
        return;
    m_store.savePageStart(m_thread, m_record->start);
    m_record->startSaved = true;
}

void ThreadWalk::emitProgress()
{
    m_progress.page = m_pageNo;
    m_progress.elapsedMs = m_clock.elapsed();
    const int total = m_progress.total > 0 ? m_progress.total : readableTotal();
    m_progress.total = total;
    const int walked = m_progress.pagesWalked;
    m_progress.remainingMs = walked > 0 && total >= m_pageNo
        ? m_progress.elapsedMs * qint64(total - m_pageNo + 1) / walked
        : -1;
    emit progressChanged(m_progress);
}
