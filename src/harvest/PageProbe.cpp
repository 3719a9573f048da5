/*
 * Reads one page of a thread with a forum engine and turns the result into text for display,
 * storing nothing. probeThreadPage() fills a PageProbe; the other methods only format or test what
 * it holds. summary() follows the engine pointer, so it needs a probe that has been filled.
 */
#include "harvest/PageProbe.h"

#include "common/AppError.h"
#include "forum/ThreadReader.h"
#include "store/ReplySchema.h"

#include <QUrl>

QString PageProbe::summary() const
{
    return QStringLiteral("论坛引擎 %1（%2）读 %3：第 %4 页，共 %5 页，找到 %6 条回复")
        .arg(engine->id, engine->name, pageAddress)
        .arg(page)
        .arg(found.page.pageTotal)
        .arg(found.page.replies.size());
}

QStringList PageProbe::columns()
{
    return {QStringLiteral("楼层"), QStringLiteral("作者"), QStringLiteral("时间"), QStringLiteral("帖子号"),
            QStringLiteral("内容")};
}

std::vector<QStringList> PageProbe::rows() const
{
    std::vector<QStringList> rows;
    for (const EngineReply &reply : found.page.replies) {
        // A place without a reply still gets a row of five cells, so rows stay one per reply
        // found.
        if (reply.placeOnly) {
            rows.push_back({QStringLiteral("-"), QStringLiteral("(论坛显示为已屏蔽，不存入)"), QString(), QString(), QString()});
            continue;
        }
        rows.push_back({reply.floor >= 0 ? ReplySchema::floorLabel(reply.floor) : QStringLiteral("-"),
                        reply.author.isEmpty() ? QStringLiteral("(没有)") : reply.author,
                        reply.time.isValid() ? reply.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("(没有)"),
                        reply.postId.isEmpty() ? QStringLiteral("-") : reply.postId, reply.text.left(40)});
    }
    return rows;
}

QStringList PageProbe::faults() const
{
    QStringList said;
    // Entry i belongs to reply i, counted from 1 in the text: a fault at index 1 is reported for 第
    // 2 条回复.
    for (size_t i = 0; i < found.faults.size(); ++i) {
        for (const QString &fault : found.faults[i])
            said << QStringLiteral("第 %1 条回复的%2").arg(i + 1).arg(fault);
    }
    return said;
}

bool PageProbe::complete() const
{
    // all_of is true for an empty list, so a page without replies counts as complete here.
    return std::all_of(found.page.replies.cbegin(), found.page.replies.cend(),
                       [](const EngineReply &reply) { return !reply.author.isEmpty() && reply.time.isValid(); });
}

PageProbe probeThreadPage(const QString &address, const QString &engineId, const PageFetch &fetch)
{
    const std::optional<ThreadAddress> thread = engineThreadOf(address.trimmed(), engineId);
    if (!thread)
        throw AppError(QStringLiteral("%1 不是哪个论坛引擎的帖子地址（存档页按它们自己的标记读）").arg(address.trimmed()),
                       ErrorKind::Usage);
    PageProbe probe;
    probe.engine = thread->engine;
    probe.page = thread->page;
    // Built from the parsed thread, so the address fetched and shown is the one for that page, not
    // the text typed in.
    probe.pageAddress = pageAddress(*thread, thread->page);
    const WebPage page = fetch(QUrl(probe.pageAddress).toEncoded());
    probe.found = probeEnginePage(*thread->engine, page.body, page.contentType, thread->page, page.date);
    return probe;
}
