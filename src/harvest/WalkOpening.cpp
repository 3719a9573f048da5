#include "harvest/WalkOpening.h"

#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/ThreadReader.h"
#include "harvest/ThreadWalk.h"

#include <optional>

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

namespace {

// Why the page read is none of the thread's: the line logged, and the failure a walk that must go on throws.
struct Refusal
{
    QString line;
    ErrorKind kind;
};

std::optional<Refusal> openThread(ThreadWalk &walk, WalkStore &store, const QString &address, const Faces &faces)
{
    store.requireWritable();
    const std::shared_ptr<const ThreadReader> reader = threadReaderFor(address, faces.engine);
    const QString thread = reader->thread();
    const QString key = threadKey(thread);
    const int wanted = pageToRead(walk, store, thread);
    int pageRead = wanted;
    WebPage text;
    try {
        text = faces.fetch(reader->pageAddress(wanted));
    } catch (const HttpError &error) {
        // A thread that shrank below the page: its first page tells how many pages it has now.
        if (!error.pageGone() || wanted == 1)
            throw;
        pageRead = 1;
        text = faces.fetch(reader->pageAddress(1));
    }
    std::unique_ptr<ThreadPage> page;
    try {
        page = reader->read(text, pageRead);
    } catch (const AppError &refused) {
        faces.log(refused.message());
        return Refusal{refused.message(), refused.kind()};
    }
    if (!page) {
        const QString line = noThreadPageLine(text.body);
        faces.log(line);
        return Refusal{line, ErrorKind::NotThreadPage};
    }

    // The opening poster is the first name on page 1; the thread's records know it when that page was not read.
    QString poster;
    if (pageRead == 1) {
        poster = page->openingPoster();
    } else {
        try {
            poster = store.openingPoster(key);
        } catch (const AppError &) {
        }
    }
    const QString caption = page->countCaption();
    if (page->forumName().isEmpty()) {
        faces.log(caption);
        if (pageRead == 1 || !poster.isNull())
            faces.log(QStringLiteral("楼主是:") + poster);
    } else {
        QString line = QStringLiteral("论坛：%1，共 %2 页").arg(page->forumName()).arg(page->shownTotal());
        if (!poster.isEmpty())
            line += QStringLiteral("，楼主是:") + poster;
        faces.log(line);
    }

    if (const int relabelled = store.adoptShownFloors(key, reader->firstPostIsOne()); relabelled > 0) {
        faces.log(QStringLiteral("这个帖子以前存下的回复按旧的编号标了楼层（沙发记作 1楼）：%1 条已改成论坛显示的楼层（沙发是 2楼）")
                      .arg(relabelled));
        emit walk.rowsRelabelled();
    }
    if (walk.thread() != thread || walk.reader()->engineId() != reader->engineId()) {
        walk.reset();
        walk.setThread(reader);
    }
    walk.setPageCount(caption, page->knownTotal());
    if (faces.beforeQuestion)
        faces.beforeQuestion();
    if (const std::optional<SavedWalk> saved = walk.progressToOffer()) {
        if (faces.ask(*saved) == Answer::StartAgain)
            walk.startAgain();
        else
            walk.continueFrom(*saved);
    }
    walk.offerPage(pageRead, text);
    return std::nullopt;
}

} // namespace

bool open(ThreadWalk &walk, WalkStore &store, const QString &address, const Faces &faces)
{
    return !openThread(walk, store, address, faces);
}

void openOrFail(ThreadWalk &walk, WalkStore &store, const QString &address, const Faces &faces)
{
    if (const std::optional<Refusal> refusal = openThread(walk, store, address, faces))
        throw AppError(refusal->line, refusal->kind);
}

} // namespace WalkOpening
