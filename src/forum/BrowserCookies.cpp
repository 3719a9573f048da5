/*
 * Reads a browser's cookies from pasted text and brings them to one form, lines of seven
 * tab-separated fields as in cookies.txt. readBrowserCookies decides which of two parsers gets the
 * text: a Cookie header is split into pairs and each is written out as such a line, while a
 * cookies.txt is checked line by line and its lines are kept. Both count the cookies that would
 * reach the forum, and both throw a usage error on the first entry they cannot read.
 */
#include "forum/BrowserCookies.h"

#include "common/AppError.h"

#include <QRegularExpression>

namespace {

// A cookie's name or value as a header carries it: no blanks around, no control characters, no ';'.
bool isToken(const QByteArray &text)
{
    // Without the cast, bytes of 0x80 and up would be negative where char is signed and be refused
    // as control characters. Tabs are refused here too, which keeps a value from adding a field to
    // its line.
    return std::none_of(text.cbegin(), text.cend(), [](char c) { return quint8(c) < 0x20 || c == 0x7F || c == ';'; });
}

// Whether a cookie of `domain` is sent to `host`: the domain itself, and hosts under it where it says so.
bool domainReaches(QByteArray domain, bool subdomains, const QByteArray &host)
{
    if (domain.startsWith('.')) {
        domain = domain.mid(1);
        subdomains = true;
    }
    domain = domain.toLower();
    // The dot in front keeps the match on a label boundary: "bbs.site" is under "site", "mysite"
    // is not. host must already be in lower case.
    return host == domain || (subdomains && host.endsWith("." + domain));
}

BrowserCookies fromHeader(const QByteArray &given, const QUrl &forum)
{
    QByteArray header = given.trimmed();
    if (header.toLower().startsWith("cookie:"))
        header = header.mid(7);
    if (header.contains('\n'))
        throw AppError(QStringLiteral("Cookie 只有一行（开发者工具里请求头 Cookie: 后面的部分），或者是 cookies.txt 文件"),
                       ErrorKind::Usage);
    const QByteArray host = forum.host().toLower().toUtf8();
    BrowserCookies cookies;
    for (const QByteArray &part : header.split(';')) {
        const QByteArray pair = part.trimmed();
        if (pair.isEmpty())
            continue;
        // The first "=" divides the pair, so "a=b=c" is the name "a" with the value "b=c". No "="
        // at all gives -1, which the test below refuses along with an empty name.
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = pair.left(equals).trimmed(), value = pair.mid(equals + 1).trimmed();
        if (equals <= 0 || name.isEmpty() || name.contains(' ') || name.contains('\t') || !isToken(name) || !isToken(value))
            throw AppError(QStringLiteral("Cookie 里的“%1”不是 名字=值").arg(QString::fromUtf8(pair.left(40))), ErrorKind::Usage);
        // The forum's own host alone, every path, for this run.
        cookies.lines << host + "\tFALSE\t/\tFALSE\t0\t" + name + '\t' + value;
    }
    if (cookies.lines.isEmpty())
        throw AppError(QStringLiteral("Cookie 是空的"), ErrorKind::Usage);
    // Each line was written for the forum's own host and the path "/", so they all count.
    cookies.forThisForum = int(cookies.lines.size());
    return cookies;
}

BrowserCookies fromCookiesTxt(const QByteArray &given, const QUrl &forum, const QDateTime &now)
{
    const QByteArray host = forum.host().toLower().toUtf8();
    const QByteArray path = forum.path().isEmpty() ? QByteArray("/") : forum.path().toUtf8();
    BrowserCookies cookies;
    int lineNo = 0;
    for (QByteArray line : given.split('\n')) {
        // Skipped lines are counted as well, so the number in the error matches the file.
        ++lineNo;
        if (line.endsWith('\r'))
            line.chop(1);
        // Browsers mark cookies their pages' scripts cannot read with this prefix; the line is a cookie still.
        if (line.startsWith("#HttpOnly_"))
            line = line.mid(10);
        else if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        bool expiryReads = false;
        // value(4) gives an empty field when the line is too short, so the number simply does not
        // read and the check below reports the line.
        const qint64 expiry = fields.value(4).toLongLong(&expiryReads);
        const auto flag = [](const QByteArray &field) { return field == "TRUE" || field == "FALSE"; };
        if (fields.size() != 7 || !std::all_of(fields.cbegin(), fields.cend(), isToken) || fields[0].isEmpty()
            || !flag(fields[1]) || !fields[2].startsWith('/') || !flag(fields[3]) || !expiryReads || fields[5].isEmpty())
            throw AppError(QStringLiteral("cookies.txt 第 %1 行读不了：一行是 7 个用制表符分开的字段（域名、TRUE/FALSE、路径、"
                                          "TRUE/FALSE、到期时间、名字、值）").arg(lineNo),
                           ErrorKind::Usage);
        // An expiry of 0 marks a session cookie, which has no end date and is kept.
        if (expiry != 0 && expiry < now.toSecsSinceEpoch()) {
            ++cookies.expired;
            continue;
        }
        // Cookies for other sites are kept too; they are just not counted for the forum.
        cookies.lines << line;
        if (domainReaches(fields[0], fields[1] == "TRUE", host) && path.startsWith(fields[2]))
            ++cookies.forThisForum;
    }
    // A file whose cookies have all expired is not an error here: the caller gets no lines and a
    // count in expired, and can tell the two cases apart.
    if (cookies.lines.isEmpty() && cookies.expired == 0)
        throw AppError(QStringLiteral("cookies.txt 里没有 cookie"), ErrorKind::Usage);
    return cookies;
}

} // namespace

BrowserCookies readBrowserCookies(const QByteArray &given, const QUrl &forum, const QDateTime &now)
{
    // cookies.txt: lines of tab-separated fields, or its header comment.
    static const QRegularExpression cookiesTxtLine(QStringLiteral("(^|\\n)(#HttpOnly_)?[^#\\s][^\\t\\n]*\\t"));
    // A tab after the start of a line is the mark of cookies.txt: "a=1; b=2" has none and is read
    // as a header.
    const bool cookiesTxt = given.trimmed().startsWith("# Netscape HTTP Cookie File")
        || given.trimmed().startsWith("# HTTP Cookie File") || cookiesTxtLine.match(QString::fromUtf8(given)).hasMatch();
    return cookiesTxt ? fromCookiesTxt(given, forum, now) : fromHeader(given, forum);
}

QString browserSessionEndedText()
{
    return QStringLiteral("浏览器的登录在论坛上已经失效：请在浏览器里重新登录论坛，再把新的 Cookie 交给 Vantorel（帖子 → 用浏览器的登录…，"
                          "或 --cookies FILE）");
}
