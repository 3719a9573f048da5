#pragma once

#include "forum/ForumEngine.h"
#include "forum/WebPage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class ReplySink;

// A page of a thread as its reader understood it.
class ThreadPage
{
public:
    virtual ~ThreadPage() = default;
    // The page total the page's own pager shows; 0 where it shows none that reads.
    virtual int shownTotal() const = 0;
    // The page-count caption shown ("页数共" and what the page says); the archive pages' walk holds its total by it.
    virtual QString countCaption() const = 0;
    // The page total as a number where the reader knows it as one (a forum engine's); 0: the caption says it.
    virtual int knownTotal() const { return 0; }
    virtual QString title() const = 0;
    // The thread's first poster, as the page names it; the first page alone knows.
    virtual QString openingPoster() const = 0;
    // The forum's name and version where the page says it ("Discuz! X3.4"); empty for the archive pages.
    virtual QString forumName() const = 0;
    // Hands the page's replies to the sink, in order. The archive's scan may throw part-way, after handing
    // over what it found before.
    virtual void scan(ReplySink &sink) const = 0;
};

// How one thread's pages are found and read: the archive pages' byte markers, or a forum engine's markup.
class ThreadReader
{
public:
    virtual ~ThreadReader() = default;
    // The thread as the walk's records name it: the same for every spelling of its address.
    virtual QString thread() const = 0;
    virtual QByteArray pageAddress(int page) const = 0;
    // The page read; none where it is no page of the thread and the reader cannot say more (the archive). An
    // engine throws the failure the page shows (AppError with its kind: a login, a message, a captcha, bytes
    // that are no text of the page's charset, a page where it finds no replies).
    virtual std::unique_ptr<ThreadPage> read(const WebPage &page, int pageNo) const = 0;
    // The engine's id ("discuz-x"); empty for the archive pages.
    virtual QString engineId() const = 0;
    // The forum counts the thread's first post as 1, so the reply after 楼主 is 2楼 (Discuz! X).
    virtual bool firstPostIsOne() const { return false; }
};

// The reader for an address as the user typed it: the first built-in engine whose address forms read it, else
// the archive pages (any other address, with every ".html" removed, as it has always been read).
std::shared_ptr<const ThreadReader> threadReaderFor(const QString &typed);
// The same with the engine named ("archive" for the archive pages); throws AppError (Usage) for a name no
// engine has, or an address the engine's forms do not read.
std::shared_ptr<const ThreadReader> threadReaderFor(const QString &typed, const QString &engineId);
// The thread an engine reads at the address (the engine named, or the first whose forms read it); none for an
// archive address. Throws AppError (Usage) as threadReaderFor does.
std::optional<ThreadAddress> engineThreadOf(const QString &typed, const QString &engineId = {});
// The address as the window's box keeps it: an archive address without its ".html", another as typed.
QString typedThreadAddress(const QString &typed);
// How a member signs in to the forum whose front page this is: the sign_in of the engine its generator names
// ("discuz-x"); empty for the archive forum's login.php.
QString signInOfFrontPage(const QByteArray &page);
// The names --engine takes.
QStringList threadReaderNames();
// The one line that says why an address's page is none of a thread's: the archive's, and where the page names a
// forum engine whose addresses this one is not, the forms that engine reads.
QString noThreadPageLine(const QByteArray &body);
