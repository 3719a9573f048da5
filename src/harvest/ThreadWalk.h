#pragma once

#include "common/AppError.h"
#include "harvest/PageFetcher.h"
#include "harvest/ReplyRecognition.h"
#include "harvest/WalkSettings.h"
#include "store/WalkStore.h"

#include <QElapsedTimer>
#include <QSet>
#include <QObject>
#include <memory>
#include <optional>
#include <vector>

class ADODataSet;
class PageSource;
class ThreadPage;
class ThreadReader;
class WalkHost;

struct WalkProgress
{
    int page = 0;
    int total = 0;       // 0 while the page total does not read
    int stored = 0;      // replies stored by this walk
    int skipped = 0;     // replies recognised as stored before and left alone
    int edited = 0;      // of those, replies whose text changed on the forum since (the first text stays)
    int pagesWalked = 0;
    int emptyPages = 0;  // pages that yielded no reply
    qint64 elapsedMs = 0;
    qint64 remainingMs = -1; // estimate; -1 while unknown
};

Q_DECLARE_METATYPE(WalkProgress)

// The walk over a thread's pages: the page loop (moving back where the thread shrank, on where it grew), the
// floor counter and the pending reply, labels, progress, stop, and resuming without storing a reply twice.
// The pages come through a PageFetcher (ahead, paced, retried); each page's replies are recognised among the
// thread's stored ones by a ReplyRecognition, so that growth, deletions on any page, edits and double posts
// leave every reply stored exactly once; the store commits a page whole (its new replies, their records, the
// edits seen and the progress) or not at all.
class ThreadWalk : public QObject
{
    Q_OBJECT

public:
    ThreadWalk(WalkHost &host, PageSource &pages, ADODataSet &replies, WalkStore &store, QObject *parent = nullptr);
    ~ThreadWalk() override;

    int floorNo() const { return m_floorNo; }
    int pageNo() const { return m_pageNo; }
    const PendingBytes &pending() const { return m_pending; }
    const QString &thread() const { return m_thread; }
    // The thread's key in the walk's records (threadKey of the address).
    const QString &threadKey() const { return m_key; }
    bool running() const { return m_running; }

    // The thread whose page count was read, read by the reader; its saved progress, if any.
    void setThread(std::shared_ptr<const ThreadReader> reader);
    // The thread of an address as typed, read by the reader that knows the address.
    void setThread(const QString &address);
    const ThreadReader *reader() const { return m_reader.get(); }
    // The page-count caption as read ("页数共" and the page's count text), shown by the host, and the page total
    // where the page's reader knows it as a number (a forum engine's); without one the caption is the walk's total,
    // and a caption whose total does not read ends a walk after its page, as it always has.
    void setPageCount(const QString &caption, int total = 0);
    const QString &pageCountCaption() const { return m_pageCountCaption; }
    // The thread's saved progress, to offer going on from it; none when there is none or the database cannot
    // be read (the walk reports that when it stores). Progress whose rows are gone from the table is
    // forgotten here.
    std::optional<SavedWalk> progressToOffer();
    // Goes on where the saved walk left: its page, begun from its saved start.
    void continueFrom(const SavedWalk &saved);
    // Starts the thread again at page 1: its stored replies and records are deleted in the transaction that
    // stores the first page's replies, so a walk that fails before that leaves the record as it was.
    void startAgain();
    bool startsAgain() const { return m_startAgain; }
    // Page 1, floor -1, nothing pending: as at start-up.
    void reset();
    // A page fetched just now (for its page count): the next run takes it instead of fetching it again when it
    // is the page the walk is at. Another page, or a page given while the walk runs, is ignored.
    void offerPage(int page, const WebPage &text);

    void setPace(PagePace pace) { m_fetcher.setPace(pace); }
    void setRetryOnError(bool on) { m_fetcher.setRetryOnError(on); }
    // Tests shorten the pauses and retry waits by this factor.
    void setWaitDivisor(int divisor) { m_fetcher.setWaitDivisor(divisor); }

    // Walks from the current page to the end. Returns when the walk has ended or been stopped; errors are
    // thrown, with the current page kept so that the next run resumes there.
    void run();
    // Ends a running walk as soon as possible: a transfer or a wait under way is abandoned.
    void stop();

signals:
    // A page's walk begins (it has been fetched and is an archive page of the thread).
    void pageStarted(int page);
    // A page's replies, records and progress are committed.
    void pageStored(int page, const WalkProgress &progress);
    // The page that started the thread again is committed: the thread's old rows are gone from the table.
    void startedAgain();
    // Opening the thread relabelled its stored rows (records of an earlier numbering): a grid reads them again.
    void rowsRelabelled();
    void progressChanged(const WalkProgress &progress);
    void retryWaiting(int page, int seconds, int attempt);
    void finished(const WalkProgress &summary);

private:
    class PageSink;
    struct PageRecord
    {
        PageStart start;
        bool startSaved = false;
    };
    // A complete reply as the scan handed it over.
    struct ScannedReply
    {
        StoredReply form;
        PendingBytes bytes;
        int counter;     // the floor counter when it was handed over
        bool blankName;
        int forumFloor;  // as the forum numbers it; -1 where it does not
        QString postId;  // the forum's id of the post; empty where it shows none
    };

    void walkPage();
    // Aligns the page's replies with the stored ones and stores what is new; false when the page holds
    // only replies stored from earlier pages (a forum that serves its last page for any page past the end).
    bool takePage(int page, const std::vector<ScannedReply> &scanned, bool lastPage, const QString &title = {});
    // A page past the thread's end: the walk goes on at the last page there is. False when the thread did not
    // shrink below the page, or when the walk moved back from this page before (a forum whose count goes
    // back and forth is believed once per page and walk).
    bool moveBackFrom(int page, int newTotal);
    // A page whose own count shows fewer pages: believed when the page it names as the last one says so too
    // (that page is then kept for the walk).
    bool shrinkConfirmed(int page, int claimedTotal);
    void loadKnownReplies();
    bool finishPage();
    void fetchAhead(int page);
    void takeNewerPageTotal(int shownTotal);
    // The page read, or none where it is no page of the thread or the reader refuses it.
    std::unique_ptr<ThreadPage> readIfThreadPage(const WebPage &text, int page) const;
    int readableTotal() const;
    // Commits what a page writes; the rows show once it holds.
    void storePage(PageWrite &write);
    void setName(const QByteArray &name);
    void emitProgress();

    WalkHost &m_host;
    PageFetcher m_fetcher;
    ADODataSet &m_replies;
    WalkStore &m_store;
    std::shared_ptr<const ThreadReader> m_reader;
    QString m_thread;
    QString m_pageCountCaption;
    int m_pageTotal = 0; // 0 while the caption's total does not read
    QString m_key;
    ReplyRecognition m_recognition; // the thread's stored replies, and where the walk looks among them
    int m_perPage = 0;               // replies on a full page; 0 while unknown
    bool m_numberingNoted = false;
    bool m_firstPageOfRun = false;   // no page taken yet since the walk started or moved back
    std::vector<StoredReply> m_previousPage; // the replies of the page taken last in this run
    int m_lastTakenPage = 0;         // the page this program run took last, across stops and resumes
    int m_floorNo = -1;
    int m_pageNo = 1;
    PendingBytes m_pending;
    std::optional<PageRecord> m_record; // the page begun last
    bool m_startAgain = false;
    QSet<int> m_movedBackFrom;       // pages this run moved back from
    bool m_running = false;
    bool m_stopRequested = false;
    WalkProgress m_progress;
    QElapsedTimer m_clock;
};

// A page of the walk that is no archive page of the thread (a login form, a captcha, a deleted thread).
// Its message is shown as it stands.
class NotAnArchivePage : public AppError
{
public:
    explicit NotAnArchivePage(int page)
        : AppError(QStringLiteral("第%1页不是帖子的存档页：可能已退出登录、需要验证，或帖子已被删除").arg(page),
                   ErrorKind::NotThreadPage)
    {
    }
};
