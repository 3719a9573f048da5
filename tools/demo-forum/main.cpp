// A small forum on 127.0.0.1 for trying Vantorel end to end: a front page, a login at "login.php?" that sets
// a session cookie, and threads as GBK archive pages at /read/<thread>_<page>.html, or (--engine discuz) thread 1
// as Discuz! X pages at /forum.php?mod=viewthread&tid=1&page=<page> and /thread-1-<page>-1.html, or (--engine
// phpwind) as PHPWind 8.7 pages at /read.php?tid=1&page=<page> and /read-htm-tid-1-page-<page>.html, or (--engine
// discuz-archiver) as Discuz! X's archiver at /archiver/?tid-1.html&page=<page>, in GBK, UTF-8 or Big5.
#include "common/Gbk.h"
#include "common/GbkCodec.h"
#include "forum/PageText.h"
#include "demo-forum/CustomMarkup.h"
#include "demo-forum/DiscuzMarkup.h"
#include "demo-forum/PhpwindMarkup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QDateTime>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUuid>
#include <optional>

namespace {

struct Settings
{
    int pages = 3;
    int repliesPerPage = 10;
    int delayMs = 0;
    int failPage = 0;
    int failCount = 0;
    QByteArray failStatus = "500 Internal Server Error";
    int retryAfter = -1;
    int totalReplies = -1; // thread 1; -1: pages x replies per page
    int blockAfter = 0;    // thread pages served before the forum asks for a login or a captcha (0: never)
    QString blockKind = QStringLiteral("login");
    QString user = QStringLiteral("demo");
    QString password = QStringLiteral("demo");
    QString engine = QStringLiteral("archive"); // or discuz, phpwind
    QString charset = QStringLiteral("gbk");    // a Discuz! X or PHPWind forum's: gbk, utf-8 or big5
    QDateTime now; // the forum's clock (Discuz! X, PHPWind): a post less than an hour old shows its age
    bool membersOnly = false; // thread pages for a signed-in member only (a valid session cookie)
    int securityQuestion = 0; // the member's security question on a Discuz! X forum (0: none)
    QString securityAnswer;
};

const QStringList userNames{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                            QStringLiteral("赵六"), QStringLiteral("小明"), QStringLiteral("alice")};
// A forum in Taiwan or Hong Kong (Big5) writes its members' names and replies in traditional characters.
const QStringList traditionalNames{QStringLiteral("張三"), QStringLiteral("李四"), QStringLiteral("王五"),
                                   QStringLiteral("趙六"), QStringLiteral("小明"), QStringLiteral("alice")};

// One reply of a thread as the forum shows it.
struct Reply
{
    QString user;
    QString time; // "YYYY-MM-DD HH:MM"
    QString text;
    int pid = 0;         // the post's id (Discuz! X)
    int number = 0;      // its floor (Discuz! X: kept when a post before it is deleted; 1 is the first post)
    bool edited = false; // edited since it was posted (Discuz! X adds its edit note)
    bool banned = false; // banned by a moderator (Discuz! X shows a notice in place of the message)
    bool deletedInPlace = false; // deleted by a moderator where the thread keeps every post's place
    int quotes = -1;             // the reply it quotes at its start (its index in the thread); -1 none
};

// A time as a quote's line writes it (dgmdate 'Y-n-j H:i').
QString quotedTime(const QString &time)
{
    return QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm")).toString(QStringLiteral("yyyy-M-d HH:mm"));
}

// The reply a thread gets as its floor-th post, when the forum makes it up.
Reply madeUpReply(int floor, bool traditional = false)
{
    return {(traditional ? traditionalNames : userNames).at(floor % userNames.size()),
            QStringLiteral("2008-05-06 %1:%2")
                .arg(8 + (floor / 60) % 12, 2, 10, QLatin1Char('0'))
                .arg(floor % 60, 2, 10, QLatin1Char('0')),
            (traditional ? QStringLiteral("第%1樓的回覆：今天天氣很好，我們一起去公園散步吧，順便聊聊這個帖子。")
                         : QStringLiteral("第%1楼的回复：今天天气很好，我们一起去公园散步吧，顺便聊聊这个帖子。"))
                .arg(floor),
            1000 + floor, floor + 1, false};
}

QString archivePage(int thread, int page, int pages, int shownPages, int repliesPerPage, const QList<Reply> &replies)
{
    QStringList lines;
    lines << QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">")
          << QStringLiteral("<html>") << QStringLiteral("<head>")
          << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">")
          << QStringLiteral("<title>演示帖子 %1 - 演示论坛</title>").arg(thread)
          << QStringLiteral("<style type=\"text/css\">") << QStringLiteral("body { font-size: 12px; }")
          << QStringLiteral(".smalltxt { color: #666; }") << QStringLiteral(".tpc_content { padding: 4px; }")
          << QStringLiteral("</style>") << QStringLiteral("</head>") << QStringLiteral("<body>")
          << QStringLiteral("<div class=\"head\">")
          << QStringLiteral("查看完整版本: <a href=\"../read.php?tid=%1\">演示帖子</a> 第 %2 页").arg(thread).arg(page)
          << QStringLiteral("</div>");
    QString pageLinks;
    for (int p = 1; p <= pages; ++p)
        pageLinks += QStringLiteral(" <a href=\"%1_%2.html\">%2</a>").arg(thread).arg(p);
    lines << QStringLiteral("<div class=\"pages\">Pages: (  %1 total)</div><div>%2</div>").arg(shownPages).arg(pageLinks);
    while (lines.size() < 40)
        lines << QStringLiteral("<!-- 页面头部 -->");
    lines << QStringLiteral("<table width=\"100%\" cellspacing=\"1\" cellpadding=\"3\">");
    const int first = (page - 1) * repliesPerPage;
    for (int r = first; r < qMin(int(replies.size()), first + repliesPerPage); ++r) {
        const Reply &reply = replies.at(r);
        lines << QStringLiteral("<tr class=\"tr1\">") << QStringLiteral("<td><b>%1</b></td>").arg(reply.user)
              << QStringLiteral("<td align=\"right\" class=\"smalltxt\">%1</td>").arg(reply.time)
              << QStringLiteral("</tr>") << QStringLiteral("<tr>")
              << QStringLiteral("<td colspan=\"2\" class=\"tpc_content\">") << QStringLiteral("<br>") << reply.text
              << QStringLiteral("</td>") << QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

class DemoForum : public QObject
{
public:
    explicit DemoForum(Settings settings) : m_settings(std::move(settings))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    bool listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }

private:
    struct Response
    {
        QByteArray charset = "gbk";
        QByteArray status = "200 OK";
        QList<QByteArray> headers;
        QByteArray body;
    };

    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket); // a closed connection's unread bytes go with it
                socket->deleteLater();
            });
        }
    }

    void readFrom(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QList<QByteArray> headLines = buffer.left(headEnd).split('\n');
            qsizetype bodyLength = 0;
            QByteArray cookie;
            bool keepAlive = headLines.value(0).trimmed().endsWith("HTTP/1.1");
            for (const QByteArray &raw : headLines.mid(1)) {
                const QByteArray line = raw.trimmed();
                const QByteArray lower = line.toLower();
                if (lower.startsWith("content-length:"))
                    bodyLength = line.mid(15).trimmed().toLongLong();
                else if (lower.startsWith("cookie:"))
                    cookie = line.mid(7).trimmed();
                else if (lower.startsWith("connection:"))
                    keepAlive = lower.contains("keep-alive");
            }
            if (buffer.size() < headEnd + 4 + bodyLength)
                return;
            const QList<QByteArray> requestLine = headLines.value(0).trimmed().split(' ');
            const QByteArray body = buffer.mid(headEnd + 4, bodyLength);
            buffer.remove(0, headEnd + 4 + bodyLength);
            QElapsedTimer received;
            received.start();
            const Response response = handle(requestLine.value(0), requestLine.value(1), cookie, body);
            send(socket, response, keepAlive, received);
            if (!keepAlive)
                return;
        }
    }

    void send(QTcpSocket *socket, const Response &response, bool keepAlive, const QElapsedTimer &received)
    {
        QByteArray bytes = "HTTP/1.1 " + response.status + "\r\n";
        bytes += "Content-Type: text/html; charset=" + response.charset + "\r\n";
        for (const QByteArray &header : response.headers)
            bytes += header + "\r\n";
        bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        bytes += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        bytes += response.body;
        QPointer<QTcpSocket> target(socket);
        auto write = [target, bytes, keepAlive] {
            if (!target)
                return;
            target->write(bytes);
            if (!keepAlive)
                target->disconnectFromHost();
        };
        if (m_settings.delayMs <= 0) {
            write();
            return;
        }
        // The delay counts from the request's arrival, to a fraction of a millisecond: a timer for the whole
        // milliseconds, then a short wait for the rest.
        const qint64 deadline = qint64(m_settings.delayMs) * 1000000;
        const qint64 timerMs = (deadline - received.nsecsElapsed()) / 1000000 - 1;
        QTimer::singleShot(int(qMax<qint64>(0, timerMs)), Qt::PreciseTimer, this, [write, received, deadline] {
            while (received.nsecsElapsed() < deadline) {
            }
            write();
        });
    }

    Response handle(const QByteArray &method, const QByteArray &target, const QByteArray &cookie,
                    const QByteArray &body)
    {
        Response response;
        const QByteArray path = target.split('?').value(0);
        const bool signedIn = !m_sessions.isEmpty() && cookie.contains("session=")
            && m_sessions.contains(cookie.mid(cookie.indexOf("session=") + 8).split(';').value(0));
        if (!path.startsWith("/admin/") && path != "/cookies" && !cookie.isEmpty() && !m_cookiesSent.contains(cookie))
            m_cookiesSent << cookie;
        if (path == "/cookies") {
            // Every Cookie header the forum was sent, once each.
            response.body = m_cookiesSent.join('\n') + "\n";
        } else if (path == "/stats") {
            response.body = "connections " + QByteArray::number(m_connections) + "\npages "
                + QByteArray::number(m_pageRequests) + "\n";
        } else if (path.startsWith("/admin/")) {
            response.body = adminControl(path.mid(7), queryOf(target)) + "\n";
            m_pages.clear();
        } else if (path == "/login.php" && method == "POST" && !m_settings.engine.startsWith(QLatin1String("discuz"))) {
            // PHPWind's form (the archive forum's too); a Discuz! X forum has none.
            QHash<QByteArray, QString> form;
            for (const QByteArray &entry : body.split('&')) {
                const qsizetype equals = entry.indexOf('=');
                if (equals > 0)
                    form.insert(entry.left(equals),
                                Gbk::decode(QByteArray::fromPercentEncoding(QByteArray(entry.mid(equals + 1)).replace('+', ' '))));
            }
            const QString user = form.value("pwuser");
            const QString password = form.value("pwpwd");
            if (user == m_settings.user && password == m_settings.password) {
                m_servedPages = 0; // signing in again lifts a block
                m_blockedNow = false;
                const QByteArray session = QUuid::createUuid().toByteArray(QUuid::Id128);
                m_sessions.insert(session);
                response.headers << "Set-Cookie: session=" + session + "; path=/";
                response.body = Gbk::encode(QStringLiteral("<html><body>登录成功</body></html>"));
            } else {
                response.body = Gbk::encode(QStringLiteral("<html><body>用户名或密码错误</body></html>"));
            }
        } else if (m_settings.engine == QLatin1String("discuz") && path == "/member.php") {
            response = discuzLogin(method, queryOf(target), body);
        } else if (m_settings.engine == QLatin1String("discuz") && (path == "/" || path == "/index.php")) {
            // A Discuz! X front page: its generator, and the sign-out link a signed-in member alone sees.
            response.charset = m_settings.charset.toLatin1();
            response.body = discuzBytes(
                QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"%1\" />"
                               "<meta name=\"generator\" content=\"Discuz! X3.4\" /><title>演示论坛</title></head><body>%2</body></html>")
                    .arg(m_settings.charset,
                         signedIn ? QStringLiteral("<strong>%1</strong> <a href=\"member.php?mod=logging&amp;action=logout&amp;formhash=%2\">退出</a>")
                                        .arg(m_settings.user, QString::fromLatin1(m_formhash))
                                  : QStringLiteral("<a href=\"member.php?mod=logging&amp;action=login\">登录</a>")));
        } else if (path == "/" || path == "/index.php") {
            const QString member = signedIn ? QStringLiteral("欢迎你，%1 | <a href=\"login.php?action=quit\">退出</a>")
                                                  .arg(m_settings.user)
                                            : QStringLiteral("<a href=\"login.php\">登录</a>");
            response.body = Gbk::encode(QStringLiteral("<html><head><title>演示论坛</title></head><body>\r\n%1\r\n"
                                                       "<p>帖子: <a href=\"read/1_1.html\">read/1.html</a></p>\r\n"
                                                       "</body></html>\r\n")
                                            .arg(member));
        } else if (m_settings.engine == QLatin1String("discuz") && (path == "/forum.php" || path.startsWith("/thread-"))) {
            response = discuzResponse(path, queryOf(target));
        } else if (m_settings.engine == QLatin1String("discuz-archiver") && (path == "/archiver/" || path == "/archiver/index.php")) {
            response = archiverResponse(target);
        } else if (m_settings.engine == QLatin1String("phpwind") && (path == "/read.php" || path.startsWith("/read-htm-tid-"))) {
            response = phpwindResponse(path, queryOf(target));
        } else if (m_settings.engine == QLatin1String("custom") && path.startsWith("/topic/")) {
            response = customResponse(path, queryOf(target), signedIn);
        } else if (path.startsWith("/read/") && path.endsWith(".html")) {
            ++m_pageRequests;
            const QList<QByteArray> parts = path.mid(6, path.size() - 11).split('_');
            bool threadOk = false, pageOk = false;
            const int thread = parts.value(0).toInt(&threadOk);
            const int page = parts.value(1).toInt(&pageOk);
            const int perPage = m_settings.repliesPerPage;
            const QList<Reply> &replies = thread == 2 ? m_secondThread : m_replies;
            const int pages = thread == 2 ? 1
                : perPage > 0         ? qMax(1, int((replies.size() + perPage - 1) / perPage))
                                      : m_settings.pages;
            const int servedPage = m_lastPagePastEnd && page > pages ? pages : page;
            const bool blocked = blockedNow();
            if (failsNow(page, response)) {
            } else if (blocked) {
                // A soft block: status 200, but a login form or a captcha instead of the thread.
                response.body = Gbk::encode(
                    m_settings.blockKind == QLatin1String("captcha")
                        ? QStringLiteral("<html><body><h1>安全验证</h1><p>请输入验证码：<img src=\"captcha.php\"></p>"
                                         "</body></html>")
                        : QStringLiteral("<html><body><form action=\"login.php\" method=\"post\">请先登录："
                                         "<input name=\"pwuser\"><input name=\"pwpwd\" type=\"password\"></form>"
                                         "</body></html>"));
            } else if (threadOk && pageOk && parts.size() == 2 && ((thread == 1 && !m_threadGone) || thread == 2)
                       && servedPage >= 1 && servedPage <= pages) {
                const bool claimed = m_claimedPages > 0 && servedPage >= m_claimFrom && m_claimsLeft != 0;
                if (claimed && m_claimsLeft > 0)
                    --m_claimsLeft;
                const int shownPages = claimed ? m_claimedPages : pages;
                QByteArray &cached = m_pages[qint64(thread) << 32 | qint64(page) << 1 | (claimed ? 1 : 0)];
                if (cached.isEmpty())
                    cached = Gbk::encode(archivePage(thread, servedPage, pages, shownPages, perPage, replies));
                response.body = cached;
                ++m_servedPages;
            } else {
                response.status = "404 Not Found";
                response.body = "not found";
            }
        } else {
            response.status = "404 Not Found";
            response.body = "not found";
        }
        return response;
    }

    // Thread pages answer with a login form or a captcha: from a block on, or after so many pages served.
    bool blockedNow() const
    {
        return m_blockedNow || (m_settings.blockAfter > 0 && m_servedPages >= m_settings.blockAfter);
    }

    // The page total of thread 1 as the forum engines page it (at least one reply a page, at least one page).
    int enginePageTotal() const
    {
        const int perPage = qMax(1, m_settings.repliesPerPage);
        return qMax(1, int((m_replies.size() + perPage - 1) / perPage));
    }

    QByteArray discuzBytes(const QString &text) const
    {
        return inCharset(text, charsetNamed(m_settings.charset).value_or(PageCharset::Gbk));
    }

    // Thread 1 as a small forum of the demo's own serves it (/topic/1?pg=N): a markup no built-in engine reads, for
    // the profiles users write; with --members-only, a visitor without a valid session is asked to sign in.
    // --fail-page: the page answers with the failure status while failures are left (the archive pages and
    // Discuz! X's).
    bool failsNow(int page, Response &response)
    {
        if (page != m_settings.failPage || m_failuresLeft <= 0)
            return false;
        --m_failuresLeft;
        response.status = m_settings.failStatus;
        if (m_settings.retryAfter >= 0)
            response.headers << "Retry-After: " + QByteArray::number(m_settings.retryAfter);
        response.body = "busy";
        return true;
    }

    Response customResponse(const QByteArray &path, const QHash<QByteArray, QString> &query, bool signedIn)
    {
        Response response;
        response.charset = "utf-8";
        ++m_pageRequests;
        const int perPage = qMax(1, m_settings.repliesPerPage);
        const int pages = enginePageTotal();
        const int tid = path.mid(7).toInt();
        if (tid != 1 || m_threadGone) {
            response.body = CustomMarkup::noticePage(QStringLiteral("主题不存在或已被删除")).toUtf8();
        } else if ((m_settings.membersOnly && !signedIn) || blockedNow()) {
            response.body = CustomMarkup::noticePage(QStringLiteral("请先登录后查看")).toUtf8();
        } else {
            const int page = qMin(pages, qMax(1, query.value("pg", QStringLiteral("1")).toInt()));
            std::vector<CustomMarkup::Post> posts;
            for (int r = (page - 1) * perPage; r < qMin(int(m_replies.size()), page * perPage); ++r) {
                const Reply &reply = m_replies.at(r);
                posts.push_back({QStringLiteral("e%1").arg(reply.pid), reply.number, reply.user.toHtmlEscaped(),
                                 QDateTime::fromString(reply.time, QStringLiteral("yyyy-MM-dd HH:mm"))
                                     .toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                 reply.text.toHtmlEscaped(), reply.edited});
            }
            response.body = CustomMarkup::topicPage(1, page, pages, posts).toUtf8();
            ++m_servedPages;
        }
        return response;
    }

    // The message Discuz! X answers a thread page with in place of the thread (a thread gone, a block); none where
    // it serves the page. Counts the request.
    std::optional<QString> discuzRefusal(int tid)
    {
        ++m_pageRequests;
        if (tid != 1 || m_threadGone)
            return QStringLiteral("抱歉，指定的主题不存在或已被删除或正在被审核");
        if (blockedNow())
            return m_settings.blockKind == QLatin1String("captcha") ? QStringLiteral("请输入验证码后继续浏览")
                                                                    : QStringLiteral("您需要先登录才能继续本操作");
        return std::nullopt;
    }

    // Thread 1 as a Discuz! X forum serves it: its pages in both address forms, a findpost link sent on to
    // the post's page, message pages for a thread gone and a block, a reply stuck to the top shown first on page 1.
    Response discuzResponse(const QByteArray &path, const QHash<QByteArray, QString> &query)
    {
        Response response;
        response.charset = m_settings.charset.toLatin1();
        const int perPage = qMax(1, m_settings.repliesPerPage);
        const int pages = enginePageTotal();
        if (path == "/forum.php" && query.value("mod") == QLatin1String("redirect")
            && query.value("goto") == QLatin1String("findpost")) {
            const int pid = query.value("pid").toInt();
            int index = 0;
            while (index < m_replies.size() && m_replies.at(index).pid != pid)
                ++index;
            response.status = "302 Found";
            response.headers << "Location: /forum.php?mod=viewthread&tid=1&page="
                    + QByteArray::number(qMin(pages, index / perPage + 1)) + "#pid" + QByteArray::number(pid);
            return response;
        }
        int tid = 0, page = 1;
        if (path == "/forum.php" && query.value("mod") == QLatin1String("viewthread")) {
            tid = query.value("tid").toInt();
            page = qMax(1, query.value("page", QStringLiteral("1")).toInt());
        } else {
            const QList<QByteArray> parts = path.mid(1).split('-'); // thread-<tid>-<page>-<from>.html
            tid = parts.value(1).toInt();
            page = qMax(1, parts.value(2).toInt());
        }
        const std::optional<QString> refusal = discuzRefusal(tid);
        if (failsNow(page, response)) {
        } else if (refusal) {
            response.body = discuzBytes(DiscuzMarkup::messagePage(*refusal, m_settings.charset));
        } else {
            page = qMin(page, pages); // Discuz! X answers a page past the end with the last one
            std::vector<DiscuzMarkup::Post> posts;
            const bool traditional = m_settings.charset == QLatin1String("big5");
            // A reply stuck to the top comes first on page 1, and again at its own floor.
            std::vector<int> shown;
            if (page == 1 && m_pinnedPid > 0) {
                for (int r = 0; r < m_replies.size(); ++r) {
                    if (m_replies.at(r).pid == m_pinnedPid)
                        shown.push_back(-r - 1);
                }
            }
            for (int r = (page - 1) * perPage; r < qMin(int(m_replies.size()), page * perPage); ++r)
                shown.push_back(r);
            for (const int at : shown) {
                const bool sticky = at < 0;
                const Reply &reply = m_replies.at(sticky ? -at - 1 : at);
                const QString shown = QDateTime::fromString(reply.time, QStringLiteral("yyyy-MM-dd HH:mm"))
                                          .toString(QStringLiteral("yyyy-M-d HH:mm:ss"));
                QString quoted;
                if (reply.quotes >= 0) {
                    const Reply &of = m_replies.at(reply.quotes);
                    quoted = DiscuzMarkup::quote(QString::number(of.pid), of.user.toHtmlEscaped(), quotedTime(of.time),
                                                 of.text.toHtmlEscaped());
                }
                const QString message = (reply.edited ? DiscuzMarkup::editNote(reply.user, shown) : QString()) + quoted
                    + reply.text.toHtmlEscaped();
                const QString age = ageOf(reply.time);
                posts.push_back({QString::number(reply.pid),
                                 sticky ? DiscuzMarkup::stickyFloorLink(reply.number, traditional)
                                        : DiscuzMarkup::floorLink(reply.number, traditional),
                                 reply.user.toHtmlEscaped(),
                                 age.isEmpty() ? QStringLiteral("发表于 %1").arg(shown)
                                               : QStringLiteral("发表于 <span title=\"%1\">%2</span>").arg(shown, age),
                                 message, reply.banned, reply.deletedInPlace && !sticky});
            }
            response.body = discuzBytes(DiscuzMarkup::threadPage(1, page, pages, posts, m_settings.charset));
            ++m_servedPages;
        }
        return response;
    }

    // Thread 1 as Discuz! X's archiver serves it at archiver/?tid-1.html&page=N: the posts' words as text (the edit
    // note, its codes stripped, among them), no floors, a page past the end answered with the last.
    Response archiverResponse(const QByteArray &target)
    {
        const QHash<QByteArray, QString> query = queryOf(target);
        Response response;
        response.charset = m_settings.charset.toLatin1();
        const int perPage = qMax(1, m_settings.repliesPerPage);
        const int pages = enginePageTotal();
        int tid = 0;
        for (const QByteArray &entry : target.mid(target.indexOf('?') + 1).split('&')) {
            if (entry.startsWith("tid-") && entry.endsWith(".html"))
                tid = entry.mid(4, entry.size() - 9).toInt();
        }
        const int page = qMin(pages, qMax(1, query.value("page", QStringLiteral("1")).toInt()));
        const std::optional<QString> refusal = discuzRefusal(tid);
        if (failsNow(page, response)) {
        } else if (refusal) {
            response.body = discuzBytes(DiscuzMarkup::messagePage(*refusal, m_settings.charset));
        } else {
            std::vector<DiscuzMarkup::Post> posts;
            // forum_viewthread.php puts a stuck reply right after the first post of page 1, and the archiver
            // writes it there again, unmarked.
            std::vector<int> shown;
            for (int r = (page - 1) * perPage; r < qMin(int(m_replies.size()), page * perPage); ++r) {
                shown.push_back(r);
                if (r == 0 && m_pinnedPid > 0) {
                    for (int p = 0; p < m_replies.size(); ++p) {
                        if (m_replies.at(p).pid == m_pinnedPid)
                            shown.push_back(p);
                    }
                }
            }
            for (const int r : shown) {
                const Reply &reply = m_replies.at(r);
                const QString time = QDateTime::fromString(reply.time, QStringLiteral("yyyy-MM-dd HH:mm"))
                                         .toString(QStringLiteral("yyyy-M-d HH:mm"));
                const QString note = reply.edited ? QStringLiteral("本帖最后由 %1 于 %2 编辑 <br />\n").arg(reply.user, time) : QString();
                // archivermessage() strips the codes of a quote and keeps its words.
                QString quoted;
                if (reply.quotes >= 0) {
                    const Reply &of = m_replies.at(reply.quotes);
                    quoted = QStringLiteral("%1 发表于 %2<br />\n%3<br />\n<br />\n")
                                 .arg(of.user.toHtmlEscaped(), quotedTime(of.time), of.text.toHtmlEscaped());
                }
                DiscuzMarkup::Post post{QString(), QString(), reply.user.toHtmlEscaped(), time,
                                        note + quoted + reply.text.toHtmlEscaped()};
                // A deleted post kept in its place (a rush-reply thread's) is an empty post to the archiver: an
                // author line without a name or a time, an empty subject and message.
                if (reply.deletedInPlace)
                    post = DiscuzMarkup::Post{};
                post.banned = reply.banned;
                posts.push_back(post);
            }
            response.body = discuzBytes(DiscuzMarkup::archiverPage(1, page, pages, posts, m_settings.charset));
            ++m_servedPages;
        }
        return response;
    }

    // Thread 1 as a PHPWind 8.7 forum serves it: its read pages in both address forms (a reply pinned to the
    // top shown again on page 1), message pages for a thread gone and a block.
    Response phpwindResponse(const QByteArray &path, const QHash<QByteArray, QString> &query)
    {
        Response response;
        response.charset = m_settings.charset.toLatin1();
        const int perPage = qMax(1, m_settings.repliesPerPage);
        const int pages = enginePageTotal();
        int tid = 0, page = 1;
        if (path == "/read.php") {
            tid = query.value("tid").toInt();
            page = qMax(1, query.value("page", QStringLiteral("1")).toInt());
        } else {
            const QList<QByteArray> parts = path.mid(1).chopped(5).split('-'); // read-htm-tid-<tid>-page-<page>.html
            tid = parts.value(3).toInt();
            page = parts.value(4) == "page" ? qMax(1, parts.value(5).toInt()) : 1;
        }
        ++m_pageRequests;
        const bool blocked = blockedNow();
        if (tid != 1 || m_threadGone) {
            response.body = discuzBytes(PhpwindMarkup::messagePage(QStringLiteral("帖子ID非法"), false, m_settings.charset));
        } else if (blocked) {
            response.body = discuzBytes(
                m_settings.blockKind == QLatin1String("captcha")
                    ? PhpwindMarkup::messagePage(QStringLiteral("验证码不正确或已过期"), false, m_settings.charset)
                    : PhpwindMarkup::messagePage(QStringLiteral("您还没有登录或注册，暂时不能使用此功能！"), true, m_settings.charset));
        } else {
            page = qMin(page, pages);
            std::vector<PhpwindMarkup::Post> posts;
            const auto post = [this](const Reply &reply, bool pinned) {
                const int lou = reply.number - 1;
                const QString pid = lou == 0 ? QStringLiteral("tpc") : QString::number(reply.pid);
                // read.php puts shield('shield_del_article') in place of a post a manager deleted (ifshield 2).
                const QString quoted = reply.quotes >= 0
                    ? PhpwindMarkup::quote(m_replies.at(reply.quotes).user.toHtmlEscaped() + u':'
                                           + m_replies.at(reply.quotes).text.toHtmlEscaped())
                    : QString();
                const QString message = reply.banned || reply.deletedInPlace
                    ? QStringLiteral("<span style=\"color:black;background-color:#ffff66\">该主题已被管理员删除!</span>")
                    : quoted + reply.text.toHtmlEscaped()
                        + (reply.edited ? PhpwindMarkup::editNote(pid, reply.user, reply.time) : QString());
                const QString age = ageOf(reply.time);
                return PhpwindMarkup::Post{pid, PhpwindMarkup::floorLink(lou), reply.user.toHtmlEscaped(), reply.time,
                                           age.isEmpty() ? reply.time : age, message, pinned};
            };
            if (page == 1 && m_pinnedPid > 0) {
                for (const Reply &reply : std::as_const(m_replies)) {
                    if (reply.pid == m_pinnedPid)
                        posts.push_back(post(reply, true));
                }
            }
            for (int r = (page - 1) * perPage; r < qMin(int(m_replies.size()), page * perPage); ++r)
                posts.push_back(post(m_replies.at(r), false));
            response.body = discuzBytes(PhpwindMarkup::readPage(1, page, pages, posts, m_settings.charset));
            ++m_servedPages;
        }
        return response;
    }

    // Discuz! X's login: the form with its formhash, then the post checked against it; a message page either way.
    Response discuzLogin(const QByteArray &method, const QHash<QByteArray, QString> &query, const QByteArray &body)
    {
        Response response;
        response.charset = m_settings.charset.toLatin1();
        if (method != "POST") {
            response.body = discuzBytes(DiscuzMarkup::loginPage(QString::fromLatin1(m_formhash), m_settings.charset));
            return response;
        }
        QHash<QByteArray, QString> form;
        for (const QByteArray &entry : body.split('&')) {
            const qsizetype equals = entry.indexOf('=');
            if (equals > 0)
                form.insert(entry.left(equals), textOfForm(QByteArray::fromPercentEncoding(QByteArray(entry.mid(equals + 1)).replace('+', ' '))));
        }
        QString message;
        if (query.value("loginsubmit") != QLatin1String("yes") || form.value("formhash") != QString::fromLatin1(m_formhash)) {
            message = QStringLiteral("抱歉，您的请求来路不正确或表单验证串不符");
        } else if (form.value("username") == m_settings.user && form.value("password") == m_settings.password
                   && m_settings.securityQuestion > 0
                   && (form.value("questionid").toInt() != m_settings.securityQuestion
                       || form.value("answer") != m_settings.securityAnswer)) {
            message = QStringLiteral("登录失败，您还可以尝试 4 次");
        } else if (form.value("username") == m_settings.user && form.value("password") == m_settings.password) {
            m_servedPages = 0; // signing in again lifts a block
            m_blockedNow = false;
            const QByteArray session = QUuid::createUuid().toByteArray(QUuid::Id128);
            m_sessions.insert(session);
            response.headers << "Set-Cookie: session=" + session + "; path=/";
            message = QStringLiteral("欢迎您回来，%1，现在将转入登录前页面").arg(m_settings.user);
        } else {
            message = QStringLiteral("登录失败，用户名或密码不对");
        }
        response.body = discuzBytes(DiscuzMarkup::messagePage(message, m_settings.charset));
        return response;
    }

    QString textOfForm(const QByteArray &bytes) const
    {
        if (m_settings.charset == QLatin1String("utf-8"))
            return QString::fromUtf8(bytes);
        if (m_settings.charset == QLatin1String("big5"))
            return GbkCodec::strictText(bytes, GbkCodec::CodePage::Big5).value_or(QString());
        return Gbk::decode(bytes);
    }

    // How recent a post shows its time, as dgmdate() writes it (the whole time goes in the title): none where the
    // forum's clock is not set or the post is an hour old or more.
    QString ageOf(const QString &time) const
    {
        if (!m_settings.now.isValid())
            return {};
        const qint64 seconds = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm")).secsTo(m_settings.now);
        if (seconds < 0 || seconds >= 3600)
            return {};
        if (seconds > 1800)
            return QStringLiteral("半小时前");
        if (seconds > 60)
            return QStringLiteral("%1&nbsp;分钟前").arg(seconds / 60);
        return seconds > 0 ? QStringLiteral("%1&nbsp;秒前").arg(seconds) : QStringLiteral("刚刚");
    }

    static QHash<QByteArray, QString> queryOf(const QByteArray &target)
    {
        QHash<QByteArray, QString> query;
        for (const QByteArray &entry : target.mid(target.indexOf('?') + 1).split('&')) {
            const qsizetype equals = entry.indexOf('=');
            if (equals > 0)
                query.insert(entry.left(equals),
                             QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray(entry.mid(equals + 1)).replace('+', ' '))));
        }
        return query;
    }

    // Changes to thread 1 between two walks, as a forum's members and moderators make them.
    QByteArray adminControl(const QByteArray &what, const QHash<QByteArray, QString> &query)
    {
        const int floor = query.value("floor").toInt();
        const bool floorExists = floor >= 0 && floor < m_replies.size();
        if (what == "grow") {
            // New replies at the end; the thread gets more pages as it fills them.
            for (int n = query.value("n").toInt(); n > 0; --n)
                m_replies << madeUpReply(m_nextFloor++, traditional());
        } else if (what == "post") {
            // A member posts: count times in a row (a double post), the same text in the same minute.
            Reply reply = madeUpReply(m_nextFloor++, traditional());
            reply.user = query.value("user");
            reply.text = query.value("text");
            for (int n = qMax(1, query.value("count").toInt()); n > 0; --n)
                m_replies << reply;
        } else if (what == "edit" && floorExists) {
            // The text, or the user name shown (blank, say).
            if (query.contains("text"))
                m_replies[floor].text = query.value("text");
            m_replies[floor].edited = true;
            if (query.contains("user"))
                m_replies[floor].user = query.value("user");
        } else if (what == "ban" && floorExists) {
            // A moderator bans the reply: Discuz! X shows a notice in its place.
            m_replies[floor].banned = true;
        } else if (what == "pin" && floorExists) {
            // A moderator pins the reply to the top of the thread's first page (PHPWind's 置顶).
            m_pinnedPid = m_replies.at(floor).pid;
        } else if (what == "delete" && floorExists) {
            m_replies.removeAt(floor);
        } else if (what == "truth") {
            // Thread 1 as the forum's database holds it: each post, its floor as shown, and what is done to it.
            QJsonArray posts;
            for (const Reply &reply : std::as_const(m_replies)) {
                posts.append(QJsonObject{{QStringLiteral("number"), reply.number},
                                         {QStringLiteral("pid"), reply.pid},
                                         {QStringLiteral("author"), reply.user},
                                         {QStringLiteral("time"), reply.time + QStringLiteral(":00")},
                                         {QStringLiteral("text"), reply.text},
                                         {QStringLiteral("edited"), reply.edited},
                                         {QStringLiteral("banned"), reply.banned},
                                         {QStringLiteral("deleted_in_place"), reply.deletedInPlace},
                                         {QStringLiteral("quotes"), reply.quotes >= 0 ? QJsonValue(m_replies.at(reply.quotes).number) : QJsonValue()},
                                         {QStringLiteral("stuck"), reply.pid == m_pinnedPid}});
            }
            return QJsonDocument(QJsonObject{{QStringLiteral("engine"), m_settings.engine},
                                             {QStringLiteral("charset"), m_settings.charset},
                                             {QStringLiteral("postperpage"), m_settings.repliesPerPage},
                                             {QStringLiteral("posts"), posts}})
                .toJson();
        } else if (what == "quote" && floorExists && query.value("of").toInt() >= 0
                   && query.value("of").toInt() < m_replies.size()) {
            // The reply quotes another at its start, as the editor's 引用 writes it.
            m_replies[floor].quotes = query.value("of").toInt();
        } else if (what == "delete-in-place" && floorExists) {
            // A moderator deletes the reply where the thread keeps every post's place (before Discuz! X counts
            // visible posts): Discuz! X shows its floor and "无效楼层，该帖已经被删除"; PHPWind, read.php's shield.
            m_replies[floor].deletedInPlace = true;
        } else if (what == "renumber") {
            // As Discuz! X does after a guest's first view of a page that holds a deleted post
            // (pre_forum_threaddisablepos): from now on the floors count the posts there are, so every post after a
            // deleted one shows one lower.
            m_countVisible = true;
        } else if (what == "past-end") {
            // Like many forums: a page past the end answers with the last page.
            m_lastPagePastEnd = query.value("on") != QLatin1String("0");
        } else if (what == "claim-pages") {
            // From page `from` on, the page count claims n pages: for the next `times` such pages served, or
            // for ever (times absent or 0).
            m_claimedPages = query.value("n").toInt();
            m_claimFrom = qMax(1, query.value("from").toInt());
            m_claimsLeft = query.value("times").toInt() > 0 ? query.value("times").toInt() : -1;
        } else if (what == "session") {
            // A member signed in elsewhere (the user's browser): the session's cookie value, valid from now.
            const QByteArray session = QUuid::createUuid().toByteArray(QUuid::Id128);
            m_sessions.insert(session);
            return session;
        } else if (what == "expire") {
            // Every session ends, as after a while on a real forum.
            m_sessions.clear();
        } else if (what == "block") {
            // From now until the next login, thread pages answer with a login form or a captcha (status 200).
            m_blockedNow = true;
            m_settings.blockKind = query.value("kind", QStringLiteral("login"));
        } else if (what == "gone") {
            // Every page of thread 1 answers 404 (the thread deleted), or again as before.
            m_threadGone = query.value("on") != QLatin1String("0");
        } else {
            return "unknown control";
        }
        if (m_countVisible) {
            for (int i = 0; i < m_replies.size(); ++i)
                m_replies[i].number = i + 1;
        }
        return "replies " + QByteArray::number(m_replies.size());
    }

public:
    void setFailures(int count) { m_failuresLeft = count; }
    void setTotalReplies(int count)
    {
        m_replies.clear();
        for (m_nextFloor = 0; m_nextFloor < count; ++m_nextFloor)
            m_replies << madeUpReply(m_nextFloor, traditional());
        m_secondThread.clear();
        for (int floor = 0; floor < m_settings.repliesPerPage; ++floor)
            m_secondThread << madeUpReply(floor, traditional());
    }

private:
    bool traditional() const { return m_settings.charset == QLatin1String("big5"); }

    Settings m_settings;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QSet<QByteArray> m_sessions;
    QHash<qint64, QByteArray> m_pages; // pages are made once, so the forum answers fast
    int m_connections = 0;
    int m_failuresLeft = 0;
    QList<Reply> m_replies;      // thread 1, in the forum's order
    QList<Reply> m_secondThread; // thread 2: one page
    int m_nextFloor = 0;         // the floor the next made-up reply is made for
    bool m_lastPagePastEnd = false;
    int m_claimedPages = 0;
    int m_claimFrom = 1;
    int m_claimsLeft = -1; // pages still served with the claim; -1: for ever
    bool m_blockedNow = false;
    bool m_threadGone = false;
    int m_pinnedPid = 0; // a reply shown again at the top of page 1
    QList<QByteArray> m_cookiesSent; // the Cookie headers of the requests, once each
    QByteArray m_formhash = QUuid::createUuid().toByteArray(QUuid::Id128).left(8); // Discuz! X's form check
    int m_servedPages = 0;
    int m_pageRequests = 0;
    bool m_countVisible = false; // floors count the posts there are (renumber)
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A demo forum for Vantorel, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption pages(QStringLiteral("pages"), QStringLiteral("Pages of thread 1."), QStringLiteral("n"),
                                   QStringLiteral("3"));
    const QCommandLineOption replies(QStringLiteral("replies"), QStringLiteral("Replies per page."),
                                     QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption delay(QStringLiteral("delay-ms"), QStringLiteral("Delay before every response."),
                                   QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption failPage(QStringLiteral("fail-page"),
                                      QStringLiteral("Answer this page with an error status (see --fail-count)."),
                                      QStringLiteral("page"), QStringLiteral("0"));
    const QCommandLineOption failCount(QStringLiteral("fail-count"), QStringLiteral("How many times to fail it."),
                                       QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption failStatus(QStringLiteral("fail-status"),
                                        QStringLiteral("Status of the failing page, e.g. \"503 Service Unavailable\"."),
                                        QStringLiteral("status"), QStringLiteral("500 Internal Server Error"));
    const QCommandLineOption retryAfter(QStringLiteral("retry-after"),
                                        QStringLiteral("Retry-After seconds sent with the failure."),
                                        QStringLiteral("s"), QStringLiteral("-1"));
    const QCommandLineOption totalReplies(QStringLiteral("total-replies"),
                                          QStringLiteral("Replies of thread 1 (default: pages x replies)."),
                                          QStringLiteral("n"), QStringLiteral("-1"));
    const QCommandLineOption blockAfter(QStringLiteral("block-after"),
                                        QStringLiteral("After this many thread pages, answer with a login form or a "
                                                       "captcha (status 200) until the next login."),
                                        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption blockKind(QStringLiteral("block-kind"), QStringLiteral("login or captcha."),
                                       QStringLiteral("kind"), QStringLiteral("login"));
    const QCommandLineOption engine(QStringLiteral("engine"),
                                    QStringLiteral("archive (the archive pages), discuz (Discuz! X thread pages), discuz-archiver (its archiver) or "
                                                   "phpwind (PHPWind 8.7 read pages) or custom (a small forum's own "
                                                   "markup, /topic/1?pg=N)."),
                                    QStringLiteral("engine"), QStringLiteral("archive"));
    const QCommandLineOption charset(QStringLiteral("charset"), QStringLiteral("A Discuz! X or PHPWind forum's: gbk, utf-8 or big5."),
                                     QStringLiteral("charset"), QStringLiteral("gbk"));
    const QCommandLineOption now(QStringLiteral("now"),
                                 QStringLiteral("The forum's clock, YYYY-MM-DDTHH:MM (Discuz! X, PHPWind): posts less than an hour "
                                                "old show their age, the whole time in a title."),
                                 QStringLiteral("time"));
    const QCommandLineOption securityQuestion(QStringLiteral("security-question"),
                                              QStringLiteral("The member's security question on a Discuz! X forum, 1 to 7."),
                                              QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption securityAnswer(QStringLiteral("security-answer"), QStringLiteral("Its answer."),
                                            QStringLiteral("text"));
    const QCommandLineOption membersOnly(QStringLiteral("members-only"),
                                         QStringLiteral("Thread pages for a signed-in member only (custom): a visitor "
                                                        "without a valid session cookie is asked to sign in."));
    parser.addOptions({port, pages, replies, delay, failPage, failCount, failStatus, retryAfter, totalReplies,
                       blockAfter, blockKind, engine, charset, now, securityQuestion, securityAnswer, membersOnly});
    parser.process(app);

    Settings settings;
    settings.pages = qMax(1, parser.value(pages).toInt());
    settings.repliesPerPage = qMax(0, parser.value(replies).toInt());
    settings.delayMs = qMax(0, parser.value(delay).toInt());
    settings.failPage = parser.value(failPage).toInt();
    settings.failStatus = parser.value(failStatus).toLatin1();
    settings.retryAfter = parser.value(retryAfter).toInt();
    settings.blockAfter = qMax(0, parser.value(blockAfter).toInt());
    settings.blockKind = parser.value(blockKind);
    settings.engine = parser.value(engine);
    settings.charset = parser.value(charset);
    settings.now = QDateTime::fromString(parser.value(now), Qt::ISODate);
    settings.securityQuestion = parser.value(securityQuestion).toInt();
    settings.membersOnly = parser.isSet(membersOnly);
    settings.securityAnswer = parser.value(securityAnswer);
    if (!QStringList{QStringLiteral("archive"), QStringLiteral("discuz"), QStringLiteral("discuz-archiver"), QStringLiteral("phpwind"),
                     QStringLiteral("custom")}
             .contains(settings.engine)
        || !QStringList{QStringLiteral("gbk"), QStringLiteral("utf-8"), QStringLiteral("big5")}.contains(settings.charset)) {
        QTextStream(stderr) << "demo-forum: --engine is archive, discuz, discuz-archiver, phpwind or custom, --charset gbk, utf-8 or big5\n";
        return 2;
    }
    const int total = parser.value(totalReplies).toInt();
    DemoForum forum(settings);
    forum.setFailures(settings.failPage > 0 ? parser.value(failCount).toInt() : 0);
    forum.setTotalReplies(total >= 0 ? total : settings.pages * settings.repliesPerPage);
    if (!forum.listen(quint16(parser.value(port).toUInt()))) {
        QTextStream(stderr) << "demo-forum: cannot listen on 127.0.0.1\n";
        return 1;
    }
    QTextStream out(stdout);
    out << "Demo forum on http://127.0.0.1:" << forum.port() << "/\n"
        << "  网址 (forum address): http://127.0.0.1:" << forum.port() << "/\n"
        << "  用户 / 密码: demo / demo\n"
        << "  统计的网址 (thread address): http://127.0.0.1:" << forum.port()
        << (settings.engine == QLatin1String("discuz")    ? "/forum.php?mod=viewthread&tid=1\n"
            : settings.engine == QLatin1String("phpwind") ? "/read.php?tid=1\n"
            : settings.engine == QLatin1String("discuz-archiver") ? "/archiver/?tid-1.html\n"
            : settings.engine == QLatin1String("custom") ? "/topic/1\n"
                                                          : "/read/1.html\n");
    out.flush();
    return app.exec();
}
