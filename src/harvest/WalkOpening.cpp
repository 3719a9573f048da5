#include "harvest/WalkOpening.h"

#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/ForumPages.h"
#include "harvest/ThreadWalk.h"

namespace WalkOpening {

namespace {

// Where the walk goes on for this thread: the page it is at when it holds the thread, else the page of the
// saved progress whose rows are still there, else the first.
int pageToRead(ThreadWalk &walk, WalkStore &store, const QString &thread)
{
    if (!walk.thread().isEmpty() && walk.thread() == thread)
        return walk.pageNo();
    try {
        if (const std::optional<SavedWalk> saved = store.load(threadKey(thread)); saved && saved->rowsPresent > 0)
            return saved->start.page;
    } catch (const AppError &) {
        // A database that does not read: the walk reports it when it stores.
    }
    return 1;
}

} // namespace

bool open(ThreadWalk &walk, WalkStore &store, const QString &address, const Faces &faces)
{
    store.requireWritable();
    const QString thread = ForumPages::withoutHtmlSuffix(address.trimmed());
    const int wanted = pageToRead(walk, store, thread);
    int pageRead = wanted;
    QByteArray text;
    try {
        text = faces.fetch(ForumPages::pageAddress(thread, wanted));
    } catch (const HttpError &error) {
        // A thread that shrank below the page: its first page tells how many pages it has now.
        if (!error.pageGone() || wanted == 1)
            throw;
        pageRead = 1;
        text = faces.fetch(ForumPages::pageAddress(thread, 1));
    }
    ThreadOpening::PageCount count;
    count.archivePage = ForumPages::isArchivePage(text);
    if (count.archivePage) {
        count.caption = ForumPages::pageCountCaption(ForumPages::pageCountText(text));
        if (pageRead == 1)
            count.openingPoster = ForumPages::openingPoster(text);
    }
    QStringList lines = ThreadOpening::pageCountLines(count);
    if (count.archivePage && pageRead != 1) {
        // The opening poster is the first name on page 1; the thread's records know it when that page was not read.
        lines.removeLast();
        try {
            if (const QString poster = store.openingPoster(threadKey(thread)); !poster.isNull())
                lines << QStringLiteral("楼主是:") + poster;
        } catch (const AppError &) {
        }
    }
    for (const QString &line : lines)
        faces.log(line);
    if (!count.archivePage)
        return false;

    if (walk.thread() != thread) {
        walk.reset();
        walk.setThread(thread);
    }
    walk.setPageCount(count.caption);
    if (faces.beforeQuestion)
        faces.beforeQuestion();
    if (const std::optional<SavedWalk> saved = walk.progressToOffer()) {
        if (faces.ask(*saved) == Answer::StartAgain)
            walk.startAgain();
        else
            walk.continueFrom(*saved);
    }
    walk.offerPage(pageRead, text);
    return true;
}

void openOrFail(ThreadWalk &walk, WalkStore &store, const QString &address, const Faces &faces)
{
    if (!open(walk, store, address, faces))
        throw AppError(ThreadOpening::pageCountLines({}).value(0), ErrorKind::NotArchivePage);
}

} // namespace WalkOpening
