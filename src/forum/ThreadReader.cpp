/*
 * Chooses how a typed thread address is read and turns each fetched page into replies for a sink.
 * An address goes to the first known engine whose forms match it, otherwise to the archive reader.
 * The chosen reader then builds page addresses and wraps each page in a ThreadPage, whose scan
 * fills the sink reply by reply. Archive pages are answered from their raw bytes on demand, while
 * engine pages are parsed in full when read. The last functions go by the generator a page names
 * instead of its address.
 */
#include "forum/ThreadReader.h"

#include "common/AppError.h"
#include "common/DateTimeText.h"
#include "common/Gbk.h"
#include "forum/ForumEngine.h"
#include "forum/ForumPages.h"
#include "forum/HtmlDocument.h"
#include "forum/MarkerCut.h"
#include "forum/ReplyScanner.h"

#include <QUrl>

namespace {

// Both the name accepted for the archive reader and the id that reader reports; it belongs to no
// entry in the engine list, so it has to be compared before an engine is looked up.
const QString archiveId = QStringLiteral("archive");

// The archive pages: found and read by their byte markers, as they always have been.
class ArchivePage : public ThreadPage
{
public:
    // Holds the bytes itself, because each getter and the scan search them again when called.
    explicit ArchivePage(const QByteArray &body) : m_body(body) {}
    int shownTotal() const override { return ForumPages::shownPageTotal(m_body); }
    QString countCaption() const override
    {
        return ForumPages::pageCountCaption(ForumPages::pageCountText(m_body));
    }
    QString title() const override { return ForumPages::pageTitle(m_body); }
    QString openingPoster() const override { return Gbk::decode(ForumPages::openingPoster(m_body)); }
    QString forumName() const override { return {}; }
    void scan(ReplySink &sink) const override { scanReplies(splitPageLines(bytesView(m_body)), sink); }

private:
    QByteArray m_body;
};

class ArchiveReader : public ThreadReader
{
public:
    explicit ArchiveReader(QString thread) : m_thread(std::move(thread)) {}
    QString thread() const override { return m_thread; }
    QByteArray pageAddress(int page) const override { return ForumPages::pageAddress(m_thread, page); }
    std::unique_ptr<ThreadPage> read(const WebPage &page, int) const override
    {
        // Null tells the caller that this is no archive page; an engine's reader throws instead
        // and never returns null.
        if (!ForumPages::isArchivePage(page.body))
            return nullptr;
        return std::make_unique<ArchivePage>(page.body);
    }
    QString engineId() const override { return archiveId; }

private:
    QString m_thread;
};

// A page an engine read: its replies as values, handed to the sink in the table's form.
class EngineThreadPage : public ThreadPage
{
public:
    // Keeps a reference to the engine, not a copy, so the engine must outlive the page.
    EngineThreadPage(const ForumEngine &engine, EnginePage page, int pageNo)
        : m_engine(engine), m_page(std::move(page)), m_pageNo(pageNo)
    {
    }
    int shownTotal() const override { return m_page.pageTotal; }
    int knownTotal() const override { return m_page.pageTotal; }
    QString countCaption() const override { return ForumPages::captionForTotal(m_page.pageTotal); }
    QString title() const override { return m_page.title; }
    QString openingPoster() const override
    {
        // Floor 0 is the opening post wherever it stands in the list. If some reply has a floor
        // but none is 0, as on a later page with floors 20 to 39, the poster is unknown and the
        // result is empty. If all floors are negative, the first reply's author is taken whatever
        // the page number, so the answer holds for page 1 only.
        for (const EngineReply &reply : m_page.replies) {
            if (reply.floor == 0)
                return reply.author;
        }
        // A forum that numbers no floors: the first page's first post.
        const bool numbered = std::any_of(m_page.replies.cbegin(), m_page.replies.cend(),
                                          [](const EngineReply &reply) { return reply.floor >= 0; });
        return numbered || m_page.replies.empty() ? QString() : m_page.replies.front().author;
    }
    QString forumName() const override { return m_page.generator.isEmpty() ? m_engine.name : m_page.generator; }
    void scan(ReplySink &sink) const override
    {
        for (const EngineReply &reply : m_page.replies) {
            // Such a reply only moves the floor count on; without this step the replies after it
            // would get floors one too low where the sink counts them.
            if (reply.placeOnly) {
                sink.passFloor();
                continue;
            }
            // A negative floor means the forum gave none, and the sink is left to number the reply
            // itself.
            if (reply.floor >= 0)
                sink.setForumFloor(reply.floor);
            if (!reply.postId.isEmpty())
                sink.setPostId(reply.postId);
            // The name goes over as text, so a sink that overrides setNameText can keep characters
            // GBK lacks; the default would encode it.
            sink.setNameText(reply.author);
            sink.setContent(replyExcerpt(reply.text));
            sink.setDate(DateTimeText::toStorage(reply.time).toLatin1());
            // Handed over without asking complete(), unlike the archive scan: each value here is
            // already a whole reply, even if one of its parts is empty. The floor and post id must
            // be set before this call, since they apply to the next reply.
            sink.handOver();
            // Counted floors go as the forum counts: one that numbers its first post 1 makes the next reply 2楼.
            if (m_pageNo == 1 && &reply == &m_page.replies.front() && reply.floor < 0 && m_engine.floorNumbersFrom == 1)
                sink.passFloor();
        }
    }

private:
    const ForumEngine &m_engine;
    EnginePage m_page;
    int m_pageNo;
};

class EngineReader : public ThreadReader
{
public:
    explicit EngineReader(const ThreadAddress &address) : m_address(address) {}
    // The address of page 1 is rebuilt from the parsed parts, so links to different pages or
    // spellings of one thread give the same name. The leading :: picks the free function, which
    // the member of the same name would hide.
    QString thread() const override { return ::pageAddress(m_address, 1); }
    QByteArray pageAddress(int page) const override { return QUrl(::pageAddress(m_address, page)).toEncoded(); }
    std::unique_ptr<ThreadPage> read(const WebPage &page, int pageNo) const override
    {
        // The address always carries an engine here, as readers are made only from a successful
        // match. The header values travel with the body because the bytes alone do not settle how
        // the page is read.
        return std::make_unique<EngineThreadPage>(*m_address.engine,
                                                  readEnginePage(*m_address.engine, page.body, page.contentType, pageNo, page.date),
                                                  pageNo);
    }
    QString engineId() const override { return m_address.engine->id; }
    bool firstPostIsOne() const override { return m_address.engine->floorNumbersFrom == 1; }

private:
    ThreadAddress m_address;
};

// Lists the address forms for an error message. A path p with the query pairs a=1 and b=2 reads
// "p?a=1&b=2"; a form without a query is its path alone.
QString formsOf(const ForumEngine &engine)
{
    QStringList forms;
    for (const ForumEngine::AddressForm &form : engine.addressForms) {
        QStringList query;
        for (const auto &[key, value] : form.query)
            query << key + u'=' + value;
        forms << (query.isEmpty() ? form.path : form.path + u'?' + query.join(u'&'));
    }
    return forms.join(QStringLiteral("、"));
}

// The first engine, the user's before the built-in ones, whose forms read the address.
std::optional<ThreadAddress> threadOfAnyEngine(const QString &address)
{
    // The order of the list decides when several engines' forms match the same address.
    for (const ForumEngine *engine : knownEngines()) {
        if (std::optional<ThreadAddress> thread = threadAddressOf(*engine, QUrl(address)))
            return thread;
    }
    return std::nullopt;
}

} // namespace

// Never returns null and does not reject an unknown address: whatever no engine matches becomes an
// archive thread, and a wrong address shows only when its page is read.
std::shared_ptr<const ThreadReader> threadReaderFor(const QString &typed)
{
    const QString address = typed.trimmed();
    if (const std::optional<ThreadAddress> thread = threadOfAnyEngine(address))
        return std::make_shared<EngineReader>(*thread);
    return std::make_shared<ArchiveReader>(ForumPages::withoutHtmlSuffix(address));
}

std::shared_ptr<const ThreadReader> threadReaderFor(const QString &typed, const QString &engineId)
{
    // No name given means the choice is made by address, with its fallback to the archive; a named
    // engine has no fallback and throws instead.
    if (engineId.isEmpty())
        return threadReaderFor(typed);
    const QString address = typed.trimmed();
    if (engineId == archiveId)
        return std::make_shared<ArchiveReader>(ForumPages::withoutHtmlSuffix(address));
    const ForumEngine *engine = knownEngine(engineId);
    if (!engine)
        throw AppError(QStringLiteral("没有叫 %1 的论坛引擎（有：%2）").arg(engineId, threadReaderNames().join(QStringLiteral("、"))),
                       ErrorKind::Usage);
    // The engine exists but may not read this address, so the message lists the forms it does
    // accept.
    const std::optional<ThreadAddress> thread = threadAddressOf(*engine, QUrl(address));
    if (!thread)
        throw AppError(QStringLiteral("%1 不是 %2 的帖子地址（它的帖子地址是：%3）").arg(address, engine->name, formsOf(*engine)),
                       ErrorKind::Usage);
    return std::make_shared<EngineReader>(*thread);
}

std::optional<ThreadAddress> engineThreadOf(const QString &typed, const QString &engineId)
{
    const QString address = typed.trimmed();
    if (engineId == archiveId)
        return std::nullopt;
    if (engineId.isEmpty())
        return threadOfAnyEngine(address);
    // Called only for its exceptions; the reader it returns is dropped. Once it has passed, the
    // engine is known to exist and to match the address, so the pointer below can be dereferenced.
    threadReaderFor(typed, engineId); // a name no engine has, or an address its forms do not read, says so
    return threadAddressOf(*knownEngine(engineId), QUrl(address));
}

QString typedThreadAddress(const QString &typed)
{
    const std::shared_ptr<const ThreadReader> reader = threadReaderFor(typed);
    // An engine reader's thread() would replace the typed text with the address of page 1, so only
    // the archive's shortened form is taken from the reader.
    return reader->engineId() == archiveId ? reader->thread() : typed.trimmed();
}

QStringList threadReaderNames()
{
    // The archive comes first, then the engines in the order in which addresses are tried against
    // them.
    QStringList names{archiveId};
    for (const ForumEngine *engine : knownEngines())
        names << engine->id;
    return names;
}

namespace {
// The generator meta is ASCII in every charset the engines write: the page read as Latin-1 shows it.
QString generatorOf(const QByteArray &body)
{
    // Latin-1 turns each byte into one character and cannot fail, so the charset need not be known
    // first; text outside ASCII comes out garbled, which does not matter for this lookup.
    return pageGenerator(HtmlDocument(QString::fromLatin1(body)));
}
} // namespace

QString signInOfFrontPage(const QByteArray &page)
{
    // Only the built-in engines are searched, so a page naming an engine the user added gives an
    // empty string, as does a page with no known generator.
    const ForumEngine *engine = engineOfGenerator(builtInEngines(), generatorOf(page));
    return engine ? engine->signIn : QString();
}

QString noThreadPageLine(const QByteArray &body)
{
    const QString archiveLine = QStringLiteral("不是帖子的存档页(地址不对，或需要先登录)");
    const QString generator = generatorOf(body);
    const ForumEngine *engine = engineOfGenerator(builtInEngines(), generator);
    // Without a known generator there are no address forms to suggest, and the plain archive line
    // is the whole message.
    if (!engine)
        return archiveLine;
    return archiveLine
        + QStringLiteral("；这是 %1 的页面，可地址不是它的帖子地址（认得的写法：%2）").arg(generator, formsOf(*engine));
}
