#include "harvest/ThreadWalk.h"

#include "common/Gbk.h"
#include "forum/ForumPages.h"
#include "forum/ReplyScanner.h"
#include "forum/ThreadReader.h"
#include "harvest/WalkHost.h"
#include "store/ADODataSet.h"
#include "common/DateTimeText.h"
#include "store/ReplySchema.h"
#include "store/ReplyStore.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <algorithm>

namespace {

// A reply in the form the table keeps it; a date that does not read throws as storing it would.
StoredReply storedForm(const PendingBytes &reply)
{
    return {Gbk::decode(Gbk::trimmed(reply.name)), Gbk::decode(Gbk::trimmed(reply.content)),
            DateTimeText::toStorage(DateTimeText::fromReplyText(Gbk::decode(reply.date)))};
}
} // namespace

namespace {
// A page total this much larger than the one known is no growth one walk could meet: it is reported, not walked.
constexpr int largestPageJump = 1000;
} // namespace

// The scan of one page hands its replies here, in order; the page step aligns them with the stored ones.
class ThreadWalk::PageSink : public ReplySink
{
public:
    explicit PageSink(ThreadWalk &walk) : m_walk(walk) {}
    void setName(const QByteArray &name) override { m_walk.setName(name); }
    void setNameText(const QString &name) override
    {
        m_nameText = name;
        m_walk.setName(Gbk::encode(name));
    }
    void setContent(const QByteArray &content) override { m_walk.m_pending.content = content; }
    void setDate(const QByteArray &date) override { m_walk.m_pending.date = date; }
    // The next name rises to the forum's own floor.
    void setPostId(const QString &postId) override { m_postId = postId; }
    void passFloor() override { ++m_walk.m_floorNo; }
    void setForumFloor(int floorNo) override
    {
        m_walk.m_floorNo = floorNo - 1;
        m_forumFloor = floorNo;
    }
    bool complete() const override
    {
        const PendingBytes &p = m_walk.m_pending;
        return !p.name.isEmpty() && !p.content.isEmpty() && !p.date.isEmpty();
    }
    void handOver() override
    {
        const PendingBytes &pending = m_walk.m_pending;
        // Without an open table the reply is stored the old way, which reports what is missing.
        StoredReply form = m_walk.m_replies.active() ? storedForm(pending) : StoredReply{};
        // A name an engine decoded is stored as it reads, not through GBK.
        if (!m_nameText.isNull() && m_walk.m_replies.active())
            form.user = m_nameText;
        scanned.push_back({form, pending, m_walk.m_floorNo, Gbk::trimmed(pending.name).isEmpty(), m_forumFloor, m_postId});
        m_walk.m_pending = {};
        m_forumFloor = -1;
        m_postId.clear();
        m_nameText = QString();
    }
    std::vector<ScannedReply> scanned;

private:
    ThreadWalk &m_walk;
    int m_forumFloor = -1;
    QString m_postId;
    QString m_nameText; // null: the name is the pending bytes'
};

ThreadWalk::ThreadWalk(WalkHost &host, PageSource &pages, ADODataSet &replies, WalkStore &store, QObject *parent)
    : QObject(parent), m_host(host), m_fetcher(pages), m_replies(replies), m_store(store),
      m_reader(threadReaderFor(QString()))
{
    m_fetcher.onRetryWait = [this](int page, int seconds, int attempt) { emit retryWaiting(page, seconds, attempt); };
}

ThreadWalk::~ThreadWalk() = default;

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

void ThreadWalk::setPageCount(const QString &caption, int total)
{
    m_pageCountCaption = caption;
    if (total > 0) {
        m_pageTotal = total;
    } else {
        try {
            m_pageTotal = ForumPages::pageTotal(caption);
        } catch (const AppError &) {
            m_pageTotal = 0;
        }
    }
    m_host.showPageCount(caption);
}

void ThreadWalk::setThread(const QString &address)
{
    setThread(threadReaderFor(address));
}

void ThreadWalk::setThread(std::shared_ptr<const ThreadReader> reader)
{
    m_fetcher.dropAhead();
    m_reader = std::move(reader);
    m_thread = m_reader->thread();
    m_key = ::threadKey(m_thread);
    m_perPage = 0;
    m_lastTakenPage = 0;
    m_startAgain = false;
}

void ThreadWalk::continueFrom(const SavedWalk &saved)
{
    m_fetcher.dropAhead();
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
    m_fetcher.dropAhead();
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
    // A thread started again has no records until its first page replaces them.
    m_recognition.load(m_replies.active() && !m_startAgain ? m_store.knownReplies(m_key) : std::vector<KnownReply>{});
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
    m_fetcher.stop();
}

void ThreadWalk::offerPage(int page, const WebPage &text)
{
    if (m_running || page != m_pageNo)
        return;
    m_fetcher.handOver(page, text);
}

void ThreadWalk::fetchAhead(int page)
{
    m_fetcher.fetchAhead(page, m_reader->pageAddress(page));
}

void ThreadWalk::run()
{
    m_running = true;
    m_stopRequested = false;
    m_fetcher.begin();
    m_progress = WalkProgress{};
    m_progress.page = m_pageNo;
    m_numberingNoted = false;
    m_movedBackFrom.clear();
    // The records are read afresh: a restart, a clearing or another program may have changed them.
    loadKnownReplies();
    m_recognition.startAt(m_pageNo);
    m_firstPageOfRun = true;
    m_previousPage.clear();
    m_progress.total = readableTotal();
    m_clock.start();
    const auto done = qScopeGuard([this] {
        m_fetcher.dropAhead();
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
            m_fetcher.paceWait();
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
        WebPage text;
        try {
            text = m_fetcher.fetch(page, m_reader->pageAddress(page));
        } catch (const HttpError &error) {
            // A thread that shrank: its last pages are gone.
            if (error.pageGone() && page > 1 && !m_movedBackFrom.contains(page)) {
                m_fetcher.paceWait();
                const std::unique_ptr<ThreadPage> first = readIfThreadPage(m_fetcher.fetch(1, m_reader->pageAddress(1)), 1);
                if (first && moveBackFrom(page, first->shownTotal())) {
                    m_fetcher.paceWait();
                    continue;
                }
            }
            throw;
        }
        const std::unique_ptr<ThreadPage> read = m_reader->read(text, page);
        if (!read)
            throw NotAnArchivePage(page);
        // A page past the end that the forum answers with another page: its own count says so.
        if (const int shown = read->shownTotal();
            shown > 0 && shown < page && shrinkConfirmed(page, shown) && moveBackFrom(page, shown))
            continue;
        // The next page travels while this one is scanned and stored; what it brings counts only when the
        // finishing step goes on to it, in the same order as ever.
        // Two pages ahead: the request after the next is sent the moment the next has arrived.
        const int knownTotal = readableTotal();
        for (int ahead = page + 1; ahead <= std::min(page + 2, knownTotal); ++ahead)
            fetchAhead(ahead);
        emit pageStarted(page);
        takeNewerPageTotal(read->shownTotal());
        if (page >= knownTotal && page < readableTotal())
            fetchAhead(page + 1); // the thread grew past the page count read before
        // The title goes into the thread's progress row with the first page.
        const QString title = page == 1 && m_replies.active() ? read->title() : QString();
        PageSink sink(*this);
        const bool lastPage = page >= readableTotal();
        try {
            read->scan(sink);
        } catch (...) {
            // What the page yielded before the error is stored; the page is walked again on resume.
            takePage(page, sink.scanned, true, title);
            m_host.showPending(m_pending);
            throw;
        }
        // Where the walk starts at a page whose first reply is new, deletions may have moved new replies onto
        // the page before too: that page comes first, unless this run has just taken it (a resume).
        if (m_firstPageOfRun && page > 1 && m_lastTakenPage != page - 1 && !sink.scanned.empty()
            && !m_recognition.empty() && !m_recognition.knowsUserAndDate(sink.scanned.front().form)) {
            m_fetcher.dropAhead();
            m_pageNo = page - 1;
            m_record.reset();
            m_pending = {};
            m_floorNo = m_recognition.lastLabel();
            m_recognition.reachBackTo(page - 1);
            continue;
        }
        m_firstPageOfRun = false;
        if (!takePage(page, sink.scanned, lastPage, title)) {
            // The forum served an earlier page again: the thread ends before this page.
            m_host.log(QStringLiteral("第%1页只有前面页上已存的回复，帖子到第%2页为止").arg(page).arg(page - 1));
            m_pageNo = page - 1;
            m_record.reset();
            setPageCount(ForumPages::captionForTotal(page - 1), page - 1);
            m_progress.total = page - 1;
            m_fetcher.dropAhead();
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
    m_fetcher.dropAhead();
    m_fetcher.paceWait();
    const WebPage last = m_fetcher.fetch(claimedTotal, m_reader->pageAddress(claimedTotal));
    const std::unique_ptr<ThreadPage> lastRead = readIfThreadPage(last, claimedTotal);
    if (!lastRead || lastRead->shownTotal() != claimedTotal) {
        m_movedBackFrom.insert(page);
        m_host.log(QStringLiteral("第%1页显示共 %2 页，第%2页却不这样说，没有按它统计").arg(page).arg(claimedTotal));
        return false;
    }
    m_fetcher.handOver(claimedTotal, last);
    return true;
}

bool ThreadWalk::moveBackFrom(int page, int newTotal)
{
    if (newTotal <= 0 || newTotal >= page || m_movedBackFrom.contains(page))
        return false;
    m_movedBackFrom.insert(page);
    // The page confirming the shrink, kept for the walk, stays; anything else fetched ahead goes.
    if (m_fetcher.pageAhead() != newTotal)
        m_fetcher.dropAhead();
    m_host.log(QStringLiteral("帖子现在只有%1页，从第%1页接着统计").arg(newTotal));
    setPageCount(ForumPages::captionForTotal(newTotal), newTotal);
    m_progress.total = newTotal;
    m_pageNo = newTotal;
    m_record.reset();
    m_pending = {};
    if (m_recognition.lastLabel() != ReplyRecognition::noLabel)
        m_floorNo = m_recognition.lastLabel();
    m_recognition.reachBackTo(newTotal);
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
    std::vector<ScannedForm> scannedForms;
    for (const ScannedReply &reply : scanned) {
        forms.push_back(reply.form);
        scannedForms.push_back({reply.form, reply.counter, reply.blankName, reply.forumFloor, reply.postId});
    }
    if (page > 1 && count > 0 && forms == m_previousPage)
        return false;
    m_previousPage = std::move(forms);
    // Replies on a full page: the forum's floor of a reply follows from its page and place.
    const int perPage = m_perPage == 0 && !lastPage && count > 0 ? count : m_perPage;
    ReplyRecognition::PageOutcome outcome =
        m_recognition.recognise(page, scannedForms, m_record->start.floorNo, perPage);
    if (outcome.numberingMoved && !m_numberingNoted) {
        m_numberingNoted = true;
        m_host.log(QStringLiteral("第%1页：论坛上前面有回复被删除，楼层号前移了；表中的标签不变，新回复接着最后的标签编号")
                       .arg(page));
    }

    PageWrite write;
    write.thread = m_key;
    write.startAgain = m_startAgain;
    write.title = title;
    if (perPage != m_perPage)
        write.perPage = perPage;
    if (!m_record->startSaved)
        write.start = m_record->start;
    write.replies = outcome.newReplies;
    for (const KnownReply &reply : write.replies)
        write.labels.push_back(ReplySchema::floorLabel(reply.floorNo));
    write.edits = outcome.edits;
    write.moves = outcome.moves;
    write.pageRead = page;
    storePage(write);

    // Only what the commit holds moves the walk on.
    m_perPage = perPage;
    m_record->startSaved = true;
    m_progress.skipped += outcome.recognised;
    m_progress.stored += int(write.replies.size());
    outcome.newReplies = std::move(write.replies); // with their keys now
    m_recognition.taken(outcome);
    m_floorNo += outcome.floorCounterShift;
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
    } else if (m_host.showsRows()) {
        m_replies.showHeld();
    } else {
        m_replies.dropHeld();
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

std::unique_ptr<ThreadPage> ThreadWalk::readIfThreadPage(const WebPage &text, int page) const
{
    try {
        return m_reader->read(text, page);
    } catch (const AppError &) {
        return nullptr;
    }
}

void ThreadWalk::takeNewerPageTotal(int newer)
{
    // A thread that grew since its page count was read: the walk goes on to the new pages.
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
        setPageCount(ForumPages::captionForTotal(newer), newer);
        m_progress.total = newer;
    }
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
