#pragma once

#include "common/AppError.h"
#include "forum/CancelToken.h"
#include "harvest/WalkSettings.h"
#include "store/WalkStore.h"

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <optional>

class ADODataSet;
class WalkHost;

struct WalkProgress
{
    int page = 0;
    int total = 0;       // 0 while the page total does not read
    int stored = 0;      // replies stored by this walk
    int skipped = 0;     // replies recognised as stored before and left alone
    int pagesWalked = 0;
    int emptyPages = 0;  // pages that yielded no reply
    qint64 elapsedMs = 0;
    qint64 remainingMs = -1; // estimate; -1 while unknown
};

Q_DECLARE_METATYPE(WalkProgress)

// The walk over a thread's pages: the page step, the finishing step, the floor counter and the pending
// reply, progress, stop, and resuming without storing a reply twice. A page walked again (a resume, a
// second start, a continuation in a later run) begins from the state it had when it was first begun, and
// the replies already stored from it are recognised (same user name, content and date, in order) and skipped.
class ThreadWalk : public QObject
{
    Q_OBJECT

public:
    ThreadWalk(WalkHost &host, ADODataSet &replies, WalkStore &store, QObject *parent = nullptr);

    int floorNo() const { return m_floorNo; }
    int pageNo() const { return m_pageNo; }
    const PendingBytes &pending() const { return m_pending; }
    const QString &thread() const { return m_thread; }
    bool running() const { return m_running; }

    // The thread whose page count was read; its saved progress, if any.
    void setThread(const QString &thread) { m_thread = thread; }
    std::optional<SavedWalk> savedProgress();
    // Goes on where the saved walk left: its page, begun from its saved start.
    void continueFrom(const SavedWalk &saved);
    // Deletes the thread's stored replies and progress; the walk begins again at page 1.
    void restartThread();
    // Forgets a thread's progress whose replies are gone from the table.
    void forgetThread();
    // Page 1, floor -1, nothing pending: as at start-up.
    void reset();
    // After every reply was deleted: nothing stored is left to recognise.
    void forgetStoredReplies() { m_record.reset(); }

    void setPace(PagePace pace) { m_pace = pace; }
    void setRetryOnError(bool on) { m_retryOnError = on; }
    // Tests shorten the pauses and retry waits by this factor.
    void setWaitDivisor(int divisor) { m_waitDivisor = qMax(1, divisor); }

    // Walks from the current page to the end. Returns when the walk has ended or been stopped; errors are
    // thrown, with the current page kept so that the next run resumes there.
    void run();
    // Ends a running walk as soon as possible: a transfer or a wait under way is abandoned.
    void stop();

signals:
    void progressChanged(const WalkProgress &progress);
    void retryWaiting(int page, int seconds, int attempt);
    void finished(const WalkProgress &summary);

private:
    class PageSink;
    struct PageRecord
    {
        PageStart start;
        std::vector<StoredReply> stored; // replies stored from the page, in order
        bool startSaved = false;
    };

    struct Prefetch
    {
        int page;
        CancelToken cancel;
        std::function<QByteArray()> collect;
    };

    void walkPage();
    bool finishPage();
    QByteArray fetchWithRetry(const QByteArray &address, std::function<QByteArray()> firstTry = {});
    void prefetch(int page);
    // Abandons a fetch started ahead and waits until the client is free again.
    void dropPrefetch();
    void paceWait();
    void takeNewerPageTotal(const QByteArray &page);
    int readableTotal() const;
    void storeReply(const StoredReply &form);
    void saveStartIfNeeded();
    void setName(const QByteArray &name);
    void emitProgress();

    WalkHost &m_host;
    ADODataSet &m_replies;
    WalkStore &m_store;
    QString m_thread;
    int m_floorNo = -1;
    int m_pageNo = 1;
    PendingBytes m_pending;
    std::optional<PageRecord> m_record; // the page begun last
    PagePace m_pace = PagePace::None;
    bool m_retryOnError = false;
    int m_waitDivisor = 1;
    bool m_running = false;
    bool m_stopRequested = false;
    CancelToken m_cancel;
    std::optional<Prefetch> m_prefetch; // the next page, fetched while this one is stored
    CancelToken m_aheadCancel;          // the token of the last fetch started ahead, until it is collected
    WalkProgress m_progress;
    QElapsedTimer m_clock;
};

// A page of the walk that is no archive page of the thread (a login form, a captcha, a deleted thread).
// Its message is shown as it stands.
class NotAnArchivePage : public AppError
{
public:
    explicit NotAnArchivePage(int page)
        : AppError(QStringLiteral("第%1页不是帖子的存档页：可能已退出登录、需要验证，或帖子已被删除").arg(page))
    {
    }
};
