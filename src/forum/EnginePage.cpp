#include "common/AppError.h"
#include "common/Gbk.h"
#include "forum/ForumEngine.h"
#include "forum/HtmlDocument.h"
#include "forum/RelativeTime.h"

#include <QRegularExpression>

namespace {

// The first expression of the field that finds text in the node, its blanks folded.
QString firstText(const HtmlDocument &document, const ForumEngine::Field &field, HtmlDocument::Node node)
{
    for (const QString &expression : field.expressions) {
        const QString text = document.string(expression, node).simplified();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

std::vector<HtmlDocument::Node> firstNodes(const HtmlDocument &document, const ForumEngine::Field &field,
                                           HtmlDocument::Node node)
{
    for (const QString &expression : field.expressions) {
        auto found = document.nodes(expression, node);
        if (!found.empty())
            return found;
    }
    return {};
}

// The first number in the text; -1 where it holds none.
int firstNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch matched = number.match(text);
    return matched.hasMatch() ? matched.captured().toInt() : -1;
}

} // namespace

QDateTime wallClockTime(const QString &text, const QString &format)
{
    static const QString timeLetters = QStringLiteral("HhmszAapt");
    const qsizetype timeAt = std::find_if(format.cbegin(), format.cend(), [](QChar c) { return timeLetters.contains(c); })
        - format.cbegin();
    if (timeAt == format.size()) {
        const QDate date = QDate::fromString(text, format);
        return date.isValid() ? QDateTime(date, QTime(0, 0), Qt::UTC) : QDateTime();
    }
    // The text between the date and the time is the format's, as many times as the date part holds it.
    const QString dateFormat = format.left(timeAt);
    const QString between = dateFormat.right(dateFormat.size() - dateFormat.trimmed().size());
    if (between.isEmpty() || dateFormat.trimmed().isEmpty()) {
        const QDateTime read = QDateTime::fromString(text, format);
        return read.isValid() ? QDateTime(read.date(), read.time(), Qt::UTC) : QDateTime();
    }
    qsizetype split = -1;
    for (qsizetype left = dateFormat.trimmed().count(between) + 1, from = 0; left > 0; --left) {
        split = text.indexOf(between, from);
        if (split < 0)
            return {};
        from = split + between.size();
    }
    const QDate date = QDate::fromString(text.left(split), dateFormat.trimmed());
    const QTime time = QTime::fromString(text.mid(split + between.size()), format.mid(timeAt));
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

namespace {

// A time as the page writes it: a time relative to the answer, or text before it (发表于) passed over, then the
// first format that reads it.
QDateTime readTime(const QString &text, const QStringList &formats, const QDateTime &answered)
{
    if (const std::optional<QDateTime> relative = relativeTime(text, answered))
        return *relative;
    const qsizetype start = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }) - text.cbegin();
    const QString time = text.mid(start).trimmed();
    for (const QString &format : formats) {
        const QDateTime read = wallClockTime(time, format);
        if (read.isValid())
            return read;
    }
    return {};
}

// A page without replies: the message it shows, or where it shows none in the engine's place for messages, its
// title (a page the forum puts before the thread, such as Discuz! X's "频繁刷新限制", says it there).
[[noreturn]] void messagePage(const ForumEngine &engine, const QString &shownMessage, const QString &title, int pageNo)
{
    const QString message = shownMessage.isEmpty() ? title : shownMessage;
    const auto says = [&](const QStringList &texts) {
        return std::any_of(texts.cbegin(), texts.cend(), [&](const QString &text) { return message.contains(text); });
    };
    if (says(engine.loginTexts))
        throw AppError(QStringLiteral("%1 要求登录才能看第 %2 页：%3").arg(engine.name).arg(pageNo).arg(message),
                       ErrorKind::Login);
    if (says(engine.goneTexts))
        throw AppError(QStringLiteral("帖子不在了：%1").arg(message), ErrorKind::NotThreadPage);
    if (says(engine.captchaTexts))
        throw AppError(QStringLiteral("%1 在第 %2 页要求输入验证码：%3").arg(engine.name).arg(pageNo).arg(message),
                       ErrorKind::NotThreadPage);
    if (says(engine.challengeTexts))
        throw AppError(QStringLiteral("%1 暂时拦下了第 %2 页：%3。过一会儿再继续").arg(engine.name).arg(pageNo).arg(message),
                       ErrorKind::Network);
    if (says(engine.refusedTexts) || !shownMessage.isEmpty())
        throw AppError(QStringLiteral("%1 没有给出第 %2 页：%3").arg(engine.name).arg(pageNo).arg(message),
                       ErrorKind::NotThreadPage);
    throw AppError(QStringLiteral("论坛配置 %1 在第 %2 页没有找到回复").arg(engine.id).arg(pageNo),
                   ErrorKind::PageContent);
}

// The floor as the table labels it: 0 for the forum's first post, else the number the forum writes (a name in
// its own count); -1 where it writes none.
int floorLabel(const ForumEngine &engine, const QString &written)
{
    const int number = engine.floorNames.contains(written) ? engine.floorNames.value(written) : firstNumber(written);
    if (number < 0)
        return -1;
    return number == engine.floorNumbersFrom ? 0 : number;
}

// Replies shown again right after the first post of page 1 (stuck ones), unmarked: each is dated later than the
// reply after it, or is the same as a reply further down the page.
void dropCopiesAfterFirstPost(std::vector<EngineReply> &replies)
{
    const auto sameReply = [](const EngineReply &a, const EngineReply &b) {
        return a.author == b.author && a.time == b.time && a.text == b.text;
    };
    size_t end = 1;
    while (end + 1 < replies.size()) {
        const EngineReply &reply = replies[end];
        if (reply.placeOnly)
            break;
        const bool early = !replies[end + 1].placeOnly && reply.time > replies[end + 1].time;
        const bool repeated = std::any_of(replies.cbegin() + qsizetype(end) + 1, replies.cend(),
                                          [&](const EngineReply &later) { return sameReply(reply, later); });
        if (!early && !repeated)
            break;
        ++end;
    }
    if (end > 1)
        replies.erase(replies.begin() + 1, replies.begin() + qsizetype(end));
}

// The page total the pager shows; where the engine knows its pager and it is on the page, a total that does not
// read is a fault of the page (a walk must not end there as if it were the last page).
int pageTotal(const ForumEngine &engine, const HtmlDocument &document, int pageNo)
{
    const int shown = firstNumber(firstText(document, engine.pageTotal, {}));
    if (shown > 0)
        return shown;
    if (!engine.pager.expressions.isEmpty() && !firstNodes(document, engine.pager, {}).empty())
        throw AppError(QStringLiteral("论坛配置 %1 在第 %2 页的翻页栏上没有读出页数（%3），没有存入")
                           .arg(engine.id).arg(pageNo).arg(engine.pageTotal.expressions.join(QStringLiteral(" | "))),
                       ErrorKind::PageContent);
    return engine.pageTotalWhenMissing;
}

// What a field's expressions were, for a fault that names them.
QString expressionsOf(const ForumEngine::Field &field)
{
    return field.expressions.join(QStringLiteral(" | "));
}

// The page read; a reply without author or time throws, unless the faults of every reply are wanted (a probe),
// where each field that found nothing is named with its expressions and the reply is kept as it reads.
EnginePage readPage(const ForumEngine &engine, QByteArrayView body, QByteArrayView contentType, int pageNo,
                    const QDateTime &answeredAt, std::vector<QStringList> *faults)
{
    // The forum's wall clock when it answered: times are kept as the forum shows them (no time zone, as UTC).
    const QDateTime answered = (answeredAt.isValid() ? answeredAt.toUTC() : QDateTime::currentDateTimeUtc())
                                   .addSecs(engine.utcOffsetSeconds);
    EnginePage page;
    page.charset = pageCharset(contentType, body, engine.charset);
    const std::optional<QString> text = pageText(body, page.charset);
    if (!text)
        throw AppError(QStringLiteral("第 %1 页不是有效的 %2 文本，没有存入").arg(pageNo).arg(charsetName(page.charset)),
                       ErrorKind::PageContent);
    const HtmlDocument document(*text);
    page.generator = pageGenerator(document);
    page.title = document.string(QStringLiteral("string(/html/head/title)")).simplified();
    const std::vector<HtmlDocument::Node> replyNodes = firstNodes(document, engine.replies, {});
    if (replyNodes.empty())
        messagePage(engine, firstText(document, engine.message, {}), page.title, pageNo);

    for (size_t replyIndex = 0; replyIndex < replyNodes.size(); ++replyIndex) {
        const HtmlDocument::Node &node = replyNodes[replyIndex];
        // A copy shown away from its floor, and a reply the forum shows as removed, are not on the page: a removed
        // reply stored before stays as a deleted one does, and one never stored is not stored.
        if (!firstText(document, engine.shownAgain, node).isEmpty())
            continue;
        if (!firstText(document, engine.removed, node).isEmpty()) {
            // Where the forum writes no floors the replies are counted, and a removed reply still holds its place.
            if (engine.floor.expressions.isEmpty()) {
                EngineReply place;
                place.placeOnly = true;
                page.replies.push_back(place);
                if (faults)
                    faults->emplace_back();
            }
            continue;
        }
        EngineReply reply;
        reply.author = firstText(document, engine.author, node);
        const QString timeWritten = firstText(document, engine.time, node);
        reply.time = readTime(timeWritten, engine.timeFormats, answered);
        if (faults) {
            QStringList said;
            const auto nothing = [&](const QString &name, const ForumEngine::Field &field) {
                said << QStringLiteral("%1：%2 什么也没找到").arg(name, expressionsOf(field));
            };
            if (reply.author.isEmpty())
                nothing(QStringLiteral("作者"), engine.author);
            if (timeWritten.isEmpty())
                nothing(QStringLiteral("时间"), engine.time);
            else if (!reply.time.isValid())
                said << QStringLiteral("时间：“%1”不合 %2").arg(timeWritten, engine.timeFormats.join(QStringLiteral("、")));
            if (!engine.floor.expressions.isEmpty() && firstText(document, engine.floor, node).isEmpty())
                nothing(QStringLiteral("楼层"), engine.floor);
            if (!engine.postId.expressions.isEmpty() && firstText(document, engine.postId, node).isEmpty())
                nothing(QStringLiteral("帖子号"), engine.postId);
            if (firstNodes(document, engine.text, node).empty())
                nothing(QStringLiteral("内容"), engine.text);
            faults->push_back(said);
        } else if (reply.author.isEmpty() || !reply.time.isValid()) {
            throw AppError(QStringLiteral("论坛配置 %1 在第 %2 页第 %3 条回复上没有找到%4")
                               .arg(engine.id).arg(pageNo).arg(page.replies.size() + 1)
                               .arg(reply.author.isEmpty() ? QStringLiteral("作者") : QStringLiteral("时间")),
                           ErrorKind::PageContent);
        }
        reply.floor = floorLabel(engine, firstText(document, engine.floor, node));
        reply.postId = firstText(document, engine.postId, node);
        // The reply's words: its text node, or (a page without a node per reply) the nodes the text names up to
        // the next reply's.
        const std::vector<HtmlDocument::Node> words = firstNodes(document, engine.text, node);
        const HtmlDocument::Node nextReply = replyIndex + 1 < replyNodes.size() ? replyNodes[replyIndex + 1] : HtmlDocument::Node();
        QString text;
        for (const HtmlDocument::Node &part : words) {
            if (part == nextReply)
                break;
            std::vector<HtmlDocument::Node> leftOut;
            for (const QString &expression : engine.textLeftOut.expressions) {
                for (const HtmlDocument::Node &left : document.nodes(expression, part))
                    leftOut.push_back(left);
            }
            text += part.visibleText(leftOut) + QLatin1Char('\n');
        }
        reply.text = text.simplified();
        reply.edited = !firstText(document, engine.edited, node).isEmpty();
        page.replies.push_back(reply);
    }
    if (engine.copiesAfterFirstPost && pageNo == 1)
        dropCopiesAfterFirstPost(page.replies);
    page.pageTotal = pageTotal(engine, document, pageNo);
    return page;
}

} // namespace

EnginePage readEnginePage(const ForumEngine &engine, QByteArrayView body, QByteArrayView contentType, int pageNo,
                          const QDateTime &answeredAt)
{
    return readPage(engine, body, contentType, pageNo, answeredAt, nullptr);
}

EngineProbe probeEnginePage(const ForumEngine &engine, QByteArrayView body, QByteArrayView contentType, int pageNo,
                            const QDateTime &answeredAt)
{
    EngineProbe probe;
    probe.page = readPage(engine, body, contentType, pageNo, answeredAt, &probe.faults);
    return probe;
}

QByteArray replyExcerpt(const QString &words)
{
    constexpr qsizetype width = 50;
    const QByteArray bytes = Gbk::encode(words);
    qsizetype kept = 0;
    while (kept < bytes.size()) {
        const auto byte = quint8(bytes[kept]);
        const qsizetype length = byte >= 0x81 && byte <= 0xFE ? 2 : 1;
        if (kept + length > width)
            break;
        kept += length;
    }
    return bytes.left(kept);
}

QString pageGenerator(const HtmlDocument &page)
{
    return page.string(QStringLiteral("string(//meta[translate(@name,'GENERATOR','generator')='generator'][1]/@content)"))
        .simplified();
}

const ForumEngine *engineOfGenerator(const std::vector<ForumEngine> &engines, const QString &generator)
{
    for (const ForumEngine &engine : engines) {
        for (const QString &prefix : engine.generators) {
            if (!generator.isEmpty() && generator.startsWith(prefix, Qt::CaseInsensitive))
                return &engine;
        }
    }
    return nullptr;
}
