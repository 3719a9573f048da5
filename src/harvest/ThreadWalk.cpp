#include "harvest/ThreadWalk.h"

#include "common/Gbk.h"
#include "forum/ForumPages.h"
#include "forum/MarkerCut.h"
#include "forum/ReplyScanner.h"
#include "harvest/ReplyAlignment.h"
#include "harvest/WalkHost.h"
#include "store/ADODataSet.h"
#include "common/DateTimeText.h"
#include "store/ReplySchema.h"
#include "store/ReplyStore.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <algorithm>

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

namespace {
QString userAndDate(const StoredReply &reply)
{
    return reply.user + QChar(0x1f) + reply.date;
}

QString wholeReply(const StoredReply &reply)
{
    return userAndDate(reply) + QChar(0x1f) + reply.content;
}

// A page total this much larger than the one known is no growth one walk could meet: it is reported, not walked.
constexpr int largestPageJump = 1000;
} // namespace

// The scan of one page hands its replies here, in order; the page step aligns them with the stored ones.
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
        const PendingBytes &pending = m_walk.m_pending;
        // Without an open table the reply is stored the old way, which reports what is missing.
        const StoredReply form = m_walk.m_replies.active() ? storedForm(pending) : StoredReply{};
        scanned.push_back({form, pending, m_walk.m_floorNo, Gbk::trimmed(pending.name).isEmpty()});
        m_walk.m_pending = {};
    }
    std::vector<ScannedReply> scanned;

private:
    ThreadWalk &m_walk;
};

ThreadWalk::ThreadWalk(WalkHost &host, PageSource &pages, ADODataSet &replies, WalkStore &store, QObject *parent)
    : QObject(parent), m_host(host), m_pages(pages), m_replies(replies), m_store(store)
{
}

std::optional<SavedWalk> ThreadWalk::progressToOffer()
{
    std::optional<SavedWalk> saved;
    try {
        saved = m_store.load(m_key);
    } catch (const AppError &) {
        return std::nullopt;
    }
    if (saved && saved->rowsPresent == 0) {
        m_store.forget(m_key);
        return std::nullopt;
    }
    return saved;
}

void ThreadWalk::setPageCount(const QString &caption)
{
    m_pageCountCaption = caption;
    try {
        m_pageTotal = ForumPages::pageTotal(caption);
    } catch (const AppError &) {
        m_pageTotal = 0;
    }
    m_host.showPageCount(caption);
}

void ThreadWalk::setThread(const QString &thread)
{
    dropPrefetch();
    m_thread = thread;
    m_key = ::threadKey(thread);
    m_perPage = 0;
    m_lastTakenPage = 0;
    m_startAgain = false;
}

void ThreadWalk::continueFrom(const SavedWalk &saved)
{
    dropPrefetch();
    m_pageNo = saved.start.page;
    m_floorNo = saved.start.floorNo;
    m_pending = saved.start.pending;
    m_perPage = saved.perPage;
    m_lastTakenPage = 0;
    m_startAgain = false;
    m_record = PageRecord{saved.start, true};
    m_host.showPending(m_pending);
}

void ThreadWalk::startAgain()
{
    reset();
    m_startAgain = true;
}

void ThreadWalk::reset()
{
    dropPrefetch();
    m_pageNo = 1;
    m_floorNo = -1;
    m_pending = {};
    m_record.reset();
    m_perPage = 0;
    m_lastTakenPage = 0;
    m_startAgain = false;
    m_host.showPending(m_pending);
}

void ThreadWalk::loadKnownReplies()
{
    m_known.clear();
    m_byText.clear();
    m_byUserDate.clear();
    m_lastFloorNo = std::numeric_limits<int>::min();
    // A thread started again has no records until its first page replaces them.
    if (m_replies.active() && !m_startAgain) {
        for (KnownReply &known : m_store.knownReplies(m_key))
            remember(std::move(known));
    }
}

void ThreadWalk::remember(KnownReply known)
{
    const int index = int(m_known.size());
    m_byText[wholeReply(known.reply)].push_back(index);
    m_byUserDate[userAndDate(known.reply)].push_back(index);
    m_lastFloorNo = std::max(m_lastFloorNo, known.floorNo);
    m_known.push_back(std::move(known));
}

int ThreadWalk::windowStart(int page) const
{
    // A page holds replies stored from it or from later pages (deletions move replies up); the page before
    // is looked at too.
    for (size_t i = 0; i < m_known.size(); ++i) {
        if (m_known[i].page >= page - 1)
            return int(i);
    }
    return int(m_known.size());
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
    m_collecting.cancel();
    for (const Prefetch &ahead : m_prefetch)
        ahead.cancel.cancel();
}

void ThreadWalk::offerPage(int page, const QByteArray &text)
{
    if (m_running || page != m_pageNo)
        return;
    dropPrefetch();
    m_prefetch.push_back(Prefetch{page, CancelToken(), [text] { return text; }});
}

void ThreadWalk::prefetch(int page)
{
    // Only without a pace between pages: a pause must come before the next request. Pages are fetched ahead
    // in order, each once.
    if (m_pace != PagePace::None || m_stopRequested || (!m_prefetch.empty() && m_prefetch.back().page >= page))
        return;
    Prefetch ahead{page, CancelToken(), {}};
    ahead.collect = m_pages.startFetch(ForumPages::pageAddress(m_thread, page), ahead.cancel);
    m_prefetch.push_back(std::move(ahead));
}

void ThreadWalk::dropPrefetch()
{
    for (const Prefetch &ahead : m_prefetch)
        ahead.cancel.cancel();
    while (!m_prefetch.empty()) {
        try {
            m_prefetch.front().collect();
        } catch (...) {
            // Its page is not wanted.
        }
        m_prefetch.pop_front();
    }
}

void ThreadWalk::run()
{
    m_running = true;
    m_stopRequested = false;
    m_cancel = CancelToken();
    m_progress = WalkProgress{};
    m_progress.page = m_pageNo;
    m_numberingNoted = false;
    m_movedBackFrom.clear();
    // The records are read afresh: a restart, a clearing or another program may have changed them.
    loadKnownReplies();
    m_cursor = size_t(windowStart(m_pageNo));
    m_firstPageOfRun = true;
    m_previousPage.clear();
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
    for (;;) {
        const int page = m_pageNo;
        // A page walked again begins from the state it had when it was first begun.
        if (m_record && m_record->start.page == page) {
            m_floorNo = m_record->start.floorNo;
            m_pending = m_record->start.pending;
        } else {
            m_record = PageRecord{PageStart{page, m_floorNo, m_pending}, false};
        }
        // The page may have been fetched while the one before was stored.
        std::function<QByteArray()> fetchedAhead;
        if (!m_prefetch.empty() && m_prefetch.front().page == page) {
            fetchedAhead = std::move(m_prefetch.front().collect);
            m_collecting = m_prefetch.front().cancel;
            m_prefetch.pop_front();
        } else {
            dropPrefetch();
        }
        QByteArray text;
        try {
            text = fetchWithRetry(ForumPages::pageAddress(m_thread, page), std::move(fetchedAhead));
        } catch (const HttpError &error) {
            // A thread that shrank: its last pages are gone.
            if (error.pageGone() && page > 1 && !m_movedBackFrom.contains(page)) {
                paceWait();
                const QByteArray first = fetchWithRetry(ForumPages::pageAddress(m_thread, 1));
                if (ForumPages::isArchivePage(first) && moveBackFrom(page, ForumPages::shownPageTotal(first))) {
                    paceWait();
                    continue;
                }
            }
            throw;
        }
        if (!ForumPages::isArchivePage(text))
            throw NotAnArchivePage(page);
        // A page past the end that the forum answers with another page: its own count says so.
        if (const int shown = ForumPages::shownPageTotal(text);
            shown > 0 && shown < page && shrinkConfirmed(page, shown) && moveBackFrom(page, shown))
            continue;
        // The next page travels while this one is scanned and stored; what it brings counts only when the
        // finishing step goes on to it, in the same order as ever.
        // Two pages ahead: the request after the next is sent the moment the next has arrived.
        const int knownTotal = readableTotal();
        for (int ahead = page + 1; ahead <= std::min(page + 2, knownTotal); ++ahead)
            prefetch(ahead);
        const std::vector<std::string_view> lines = splitPageLines(bytesView(text));
        emit pageStarted(page);
        takeNewerPageTotal(text);
        if (page >= knownTotal && page < readableTotal())
            prefetch(page + 1); // the thread grew past the page count read before
        // The title goes into the thread's progress row with the first page.
        const QString title = page == 1 && m_replies.active() ? ForumPages::pageTitle(text) : QString();
        PageSink sink(*this);
        const bool lastPage = page >= readableTotal();
        try {
            scanReplies(lines, sink);
        } catch (...) {
            // What the page yielded before the error is stored; the page is walked again on resume.
            takePage(page, sink.scanned, true, title);
            m_host.showPending(m_pending);
            throw;
        }
        // Where the walk starts at a page whose first reply is new, deletions may have moved new replies onto
        // the page before too: that page comes first, unless this run has just taken it (a resume).
        if (m_firstPageOfRun && page > 1 && m_lastTakenPage != page - 1 && !sink.scanned.empty() && !m_known.empty()
            && !m_byUserDate.contains(userAndDate(sink.scanned.front().form))) {
            dropPrefetch();
            m_pageNo = page - 1;
            m_record.reset();
            m_pending = {};
            m_floorNo = m_lastFloorNo;
            m_cursor = std::min(m_cursor, size_t(windowStart(page - 1)));
            continue;
        }
        m_firstPageOfRun = false;
        if (!takePage(page, sink.scanned, lastPage, title)) {
            // The forum served an earlier page again: the thread ends before this page.
            m_host.log(QStringLiteral("第%1页只有前面页上已存的回复，帖子到第%2页为止").arg(page).arg(page - 1));
            m_pageNo = page - 1;
            m_record.reset();
            setPageCount(ForumPages::captionForTotal(page - 1));
            m_progress.total = page - 1;
            dropPrefetch();
            m_host.showPending(m_pending);
            return;
        }
        m_lastTakenPage = page;
        ++m_progress.pagesWalked;
        if (sink.scanned.empty()) {
            ++m_progress.emptyPages;
            const int total = readableTotal();
            if (total > 0 && page < total)
                m_host.log(QStringLiteral("第%1页没有找到回复").arg(page));
        }
        m_host.showPending(m_pending);
        emit pageStored(page, m_progress);
        return;
    }
}

bool ThreadWalk::shrinkConfirmed(int page, int claimedTotal)
{
    if (m_movedBackFrom.contains(page))
        return false;
    dropPrefetch();
    paceWait();
    const QByteArray last = fetchWithRetry(ForumPages::pageAddress(m_thread, claimedTotal));
    if (!ForumPages::isArchivePage(last) || ForumPages::shownPageTotal(last) != claimedTotal) {
        m_movedBackFrom.insert(page);
        m_host.log(QStringLiteral("第%1页显示共 %2 页，第%2页却不这样说，没有按它统计").arg(page).arg(claimedTotal));
        return false;
    }
    m_prefetch.push_back(Prefetch{claimedTotal, CancelToken(), [last] { return last; }});
    return true;
}

bool ThreadWalk::moveBackFrom(int page, int newTotal)
{
    if (newTotal <= 0 || newTotal >= page || m_movedBackFrom.contains(page))
        return false;
    m_movedBackFrom.insert(page);
    // The page confirming the shrink, kept for the walk, stays; anything else fetched ahead goes.
    if (!m_prefetch.empty() && m_prefetch.front().page != newTotal)
        dropPrefetch();
    m_host.log(QStringLiteral("帖子现在只有%1页，从第%1页接着统计").arg(newTotal));
    setPageCount(ForumPages::captionForTotal(newTotal));
    m_progress.total = newTotal;
    m_pageNo = newTotal;
    m_record.reset();
    m_pending = {};
    if (m_lastFloorNo != std::numeric_limits<int>::min())
        m_floorNo = m_lastFloorNo;
    m_cursor = std::min(m_cursor, size_t(windowStart(newTotal)));
    m_firstPageOfRun = true;
    m_previousPage.clear();
    return true;
}

bool ThreadWalk::takePage(int page, const std::vector<ScannedReply> &scanned, bool lastPage, const QString &title)
{
    if (!m_replies.active()) {
        // No table: storing reports why, as it always has.
        for (const ScannedReply &reply : scanned)
            appendReply(m_replies, reply.counter, reply.bytes.name, reply.bytes.content, reply.bytes.date);
        return true;
    }
    const int count = int(scanned.size());
    // A forum that serves its last page for any page past the end: the page is the one before again.
    std::vector<StoredReply> forms;
    for (const ScannedReply &reply : scanned)
        forms.push_back(reply.form);
    if (page > 1 && count > 0 && forms == m_previousPage)
        return false;
    m_previousPage = std::move(forms);
    PageWrite write;
    write.thread = m_key;
    write.startAgain = m_startAgain;
    write.title = title;
    // Replies on a full page: the forum's floor of a reply follows from its page and place.
    const int perPage = m_perPage == 0 && !lastPage && count > 0 ? count : m_perPage;
    if (perPage != m_perPage)
        write.perPage = perPage;
    auto positionOf = [&](int i) { return page == 1 ? i : perPage > 0 ? (page - 1) * perPage + i : -1; };
    // A stored reply keeps its floor or moves up (deletions before it), never down.
    auto fits = [&](int i, int k) {
        const int now = positionOf(i);
        return now < 0 || m_known[size_t(k)].position < 0 || m_known[size_t(k)].position >= now;
    };

    // First the replies seen as they were stored, then, between those, replies whose text changed.
    std::vector<std::vector<int>> candidates(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto found = m_byText.constFind(wholeReply(scanned[size_t(i)].form));
        if (found == m_byText.cend())
            continue;
        for (auto it = std::lower_bound(found->begin(), found->end(), int(m_cursor)); it != found->end(); ++it) {
            if (fits(i, *it))
                candidates[size_t(i)].push_back(*it);
        }
    }
    std::vector<int> match = alignInOrder(candidates);
    std::vector<bool> edited(size_t(count), false);
    for (int i = 0; i < count;) {
        if (match[size_t(i)] >= 0) {
            ++i;
            continue;
        }
        int gapEnd = i;
        while (gapEnd < count && match[size_t(gapEnd)] < 0)
            ++gapEnd;
        const int low = i > 0 ? match[size_t(i - 1)] + 1 : int(m_cursor);
        const int high = gapEnd < count ? match[size_t(gapEnd)] : int(m_known.size());
        std::vector<std::vector<int>> gapCandidates(size_t(gapEnd - i));
        for (int g = i; g < gapEnd; ++g) {
            const auto found = m_byUserDate.constFind(userAndDate(scanned[size_t(g)].form));
            if (found == m_byUserDate.cend())
                continue;
            for (auto it = std::lower_bound(found->begin(), found->end(), low); it != found->end() && *it < high; ++it) {
                if (fits(g, *it))
                    gapCandidates[size_t(g - i)].push_back(*it);
            }
        }
        const std::vector<int> gapMatch = alignInOrder(gapCandidates);
        for (int g = i; g < gapEnd; ++g) {
            if (gapMatch[size_t(g - i)] >= 0) {
                match[size_t(g)] = gapMatch[size_t(g - i)];
                edited[size_t(g)] = true;
            }
        }
        i = gapEnd;
    }

    // Labels: a recognised reply keeps its own; a new one is numbered on from the thread's last label.
    int label = m_record->start.floorNo;
    int counter = m_record->start.floorNo;
    int lastLabel = m_lastFloorNo; // the highest label of the thread, this page's new replies included
    int lastMatched = -1;
    for (int i = 0; i < count; ++i) {
        const ScannedReply &reply = scanned[size_t(i)];
        label += reply.counter - counter;
        counter = reply.counter;
        const int k = match[size_t(i)];
        if (k >= 0) {
            const KnownReply &known = m_known[size_t(k)];
            label = known.floorNo;
            lastMatched = k;
            ++m_progress.skipped;
            const int now = positionOf(i);
            if (!m_numberingNoted && now >= 0 && known.position > now) {
                m_numberingNoted = true;
                m_host.log(QStringLiteral("第%1页：论坛上前面有回复被删除，楼层号前移了；表中的标签不变，新回复接着最后的标签编号")
                               .arg(page));
            }
            if (edited[size_t(i)])
                write.edits.emplace_back(known.id, reply.form.content);
            continue;
        }
        if (!reply.blankName && lastLabel != std::numeric_limits<int>::min())
            label = std::max(label, lastLabel + 1);
        lastLabel = std::max(lastLabel, label);
        KnownReply known;
        known.page = page;
        known.position = positionOf(i);
        known.floorNo = label;
        known.reply = reply.form;
        write.replies.push_back(std::move(known));
        write.labels.push_back(ReplySchema::floorLabel(label));
    }
    if (!m_record->startSaved)
        write.start = m_record->start;
    storePage(write);

    // Only what the commit holds moves the walk on.
    m_perPage = perPage;
    m_record->startSaved = true;
    const bool storedHere = !write.replies.empty();
    for (KnownReply &known : write.replies)
        remember(std::move(known));
    m_progress.stored += int(write.replies.size());
    // The counter goes on from the last label given.
    m_floorNo += label - counter;
    if (storedHere)
        m_cursor = m_known.size();
    else if (lastMatched >= 0)
        m_cursor = std::max(m_cursor, size_t(lastMatched) + 1);
    return true;
}

void ThreadWalk::storePage(PageWrite &write)
{
    if (write.empty())
        return;
    const int editsRecorded = m_store.storePage(write, m_replies);
    if (write.startAgain) {
        // The grid showed the thread's old rows until now: it reads the table again.
        m_startAgain = false;
        m_replies.dropHeld();
        emit startedAgain();
    } else {
        m_replies.showHeld();
    }
    if (editsRecorded > 0) {
        m_progress.edited += editsRecorded;
        m_host.log(QStringLiteral("第%1页有 %2 条回复被修改过，原文保留").arg(m_pageNo).arg(editsRecorded));
    }
}

bool ThreadWalk::finishPage()
{
    // A total that does not read fails here, after the page, with the conversion's message.
    const int total = m_pageTotal > 0 ? m_pageTotal : ForumPages::pageTotal(m_pageCountCaption);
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
    return m_pageTotal;
}

void ThreadWalk::takeNewerPageTotal(const QByteArray &page)
{
    // A thread that grew since its page count was read: the walk goes on to the new pages.
    const int newer = ForumPages::shownPageTotal(page);
    const int known = readableTotal();
    if (newer <= 0)
        return;
    if (known > 0 && newer - known > largestPageJump) {
        m_host.log(QStringLiteral("第%1页显示共 %2 页，比先前读到的 %3 页多出太多，没有按它统计")
                       .arg(m_pageNo)
                       .arg(newer)
                       .arg(known));
        return;
    }
    if (known > 0 && newer > known) {
        setPageCount(ForumPages::captionForTotal(newer));
        m_progress.total = newer;
    }
}

QByteArray ThreadWalk::fetchWithRetry(const QByteArray &address, std::function<QByteArray()> firstTry)
{
    for (int attempt = 0;; ++attempt) {
        try {
            if (attempt == 0 && firstTry)
                return firstTry();
            return m_pages.fetchPage(address, m_cancel);
        } catch (const HttpError &error) {
            // Pages fetched ahead of a failed one are not wanted before it.
            dropPrefetch();
            if (!m_retryOnError || !error.transient() || attempt >= int(std::size(retryDelaysSeconds)))
                throw;
            int seconds = retryDelaysSeconds[attempt];
            if (error.retryAfterSeconds() >= 0 && error.retryAfterSeconds() <= longestRetryAfterSeconds)
                seconds = error.retryAfterSeconds();
            emit retryWaiting(m_pageNo, seconds, attempt + 1);
            m_pages.wait(seconds * 1000 / m_waitDivisor, m_cancel);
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
    m_pages.wait(milliseconds / m_waitDivisor, m_cancel);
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
