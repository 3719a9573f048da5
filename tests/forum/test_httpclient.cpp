/*
 * Exercises HttpClient over real local sockets, checking both what it sends and what it makes of
 * the answers. Most tests start a RawHttpServer whose handler receives the raw request and its
 * zero-based index and returns a canned Reply. The test then calls the client and compares the
 * returned body, the bytes recorded in server.requests(), the connection count or the error text
 * that errorOf yields. Tests share no client, since cookies, connections and header defaults carry
 * over from one call to the next within an HttpClient. For the same reason, the order of calls
 * inside a test is often the very thing being tested.
 */
#include "common/AppError.h"
#include "support/ErrorOf.h"
#include "forum/HttpClient.h"
#include "support/RawHttpServer.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QLocale>
#include <QTest>
#include <atomic>
#include <thread>

// The data-driven tests keep a Reply in a QTest table column, and both addColumn and QFETCH look
// the type up in Qt's meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(RawHttpServer::Reply)

namespace {

RawHttpServer::Reply ok(const QByteArray &body = "ok", const QList<QByteArray> &headers = {})
{
    return RawHttpServer::response("HTTP/1.1 200 OK", headers, body);
}

QByteArray requestLine(const QByteArray &request)
{
    return request.left(request.indexOf("\r\n"));
}

QList<QByteArray> headerLines(const QByteArray &request)
{
    // Everything before the blank line is the head. Splitting at '\n' leaves a '\r' on the lines,
    // which the trimming below removes, and the first entry goes because it is the request line,
    // not a header.
    const QByteArray head = request.left(request.indexOf("\r\n\r\n"));
    QList<QByteArray> lines = head.split('\n');
    lines.removeFirst();
    for (QByteArray &line : lines)
        line = line.trimmed();
    return lines;
}

// Looks a header up without regard to case and returns the first match. A missing header and one
// with an empty value both come back empty, so comparing with QByteArray() cannot tell the two
// apart.
QByteArray header(const QByteArray &request, const QByteArray &name)
{
    for (const QByteArray &line : headerLines(request)) {
        // The colon is part of the match so that a name which merely begins another one, such as
        // "Content" before "Content-Type", does not hit.
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

QByteArray bodyOf(const QByteArray &request)
{
    // The 4 skips the "\r\n\r\n" itself.
    return request.mid(request.indexOf("\r\n\r\n") + 4);
}

} // namespace

// QTest runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void formBody_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("body");
        // Only the part after '=' is encoded: a blank becomes '+', and even '.' is escaped, as
        // %2E. With several entries each one is followed by '&', the last included, so the body
        // ends in '&'.
        QTest::newRow("five entries") << QList<QByteArray>{"forward=", "jumpurl=http://f.example.org/index.php", "step=2",
                                                           "pwuser=张三", "pwpwd=a b&c"}
                                      << QByteArray("forward=&jumpurl=http%3A%2F%2Ff%2Eexample%2Eorg%2Findex%2Ephp&step=2&"
                                                    "pwuser=%E5%BC%A0%E4%B8%89&pwpwd=a+b%26c&");
        QTest::newRow("seven entries") << QList<QByteArray>{"forward=", "jumpurl=x", "step=2", "pwuser=u", "pwpwd=p",
                                                            "question=8", "answer="}
                                       << QByteArray("forward=&jumpurl=x&step=2&pwuser=u&pwpwd=p&question=8&answer=&");
        // A single entry gets no trailing '&', unlike the longer lists above.
        QTest::newRow("one entry goes alone") << QList<QByteArray>{"a=1 2"} << QByteArray("a=1+2");
        // The blank in the name "a b" stays as it is, while the '~' in its value turns into %7E.
        QTest::newRow("names as they are") << QList<QByteArray>{"a b=~", "c="} << QByteArray("a b=%7E&c=&");
    }
    void formBody()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, body);
        QCOMPARE(HttpClient::encodeFormBody(lines), body);
    }

    void headersAndVersions()
    {
        RawHttpServer server([](const QByteArray &, int) { return ok(); });
        HttpClient http;
        // The three calls must stay in this order on one client: the GET after the POST is
        // expected to carry different headers from the GET before it.
        http.get(server.url("/read/1_1.html?x=1"));
        http.post(server.url("/login.php?"), {"pwuser=u", "pwpwd=p"});
        http.get(server.url("/index.php"));
        const QList<QByteArray> requests = server.requests();
        QCOMPARE(requests.size(), 3);

        QCOMPARE(requestLine(requests[0]), QByteArray("GET /read/1_1.html?x=1 HTTP/1.1"));
        QCOMPARE(header(requests[0], "Connection"), QByteArray());
        QCOMPARE(header(requests[0], "Content-Type"), QByteArray("text/html"));
        QCOMPARE(header(requests[0], "Accept"), QByteArray("text/html, */*"));
        QCOMPARE(header(requests[0], "User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
        QCOMPARE(header(requests[0], "Host"), "127.0.0.1:" + QByteArray::number(server.port()));

        QCOMPARE(requestLine(requests[1]), QByteArray("POST /login.php? HTTP/1.0"));
        QCOMPARE(header(requests[1], "Connection"), QByteArray("keep-alive"));
        QCOMPARE(header(requests[1], "Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // "pwuser=u&" is 9 bytes and "pwpwd=p&" is 8, so the trailing '&' counts towards the 17.
        QCOMPARE(header(requests[1], "Content-Length"), QByteArray("17"));
        QCOMPARE(bodyOf(requests[1]), QByteArray("pwuser=u&pwpwd=p&"));
        // With an Expect header a client may hold back the form until the server sends an interim
        // answer, which the canned replies do not contain.
        QVERIFY(header(requests[1], "Expect").isEmpty());

        // The POST leaves its mark on the client: this GET is back to HTTP/1.1 but now sends the
        // keep-alive and form content type that the first GET did not have.
        QCOMPARE(requestLine(requests[2]), QByteArray("GET /index.php HTTP/1.1"));
        QCOMPARE(header(requests[2], "Connection"), QByteArray("keep-alive"));
        QCOMPARE(header(requests[2], "Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    }

    void getsShareOneConnectionAndAPostOpensItsOwn()
    {
        RawHttpServer server([](const QByteArray &, int) { return ok(); });
        HttpClient http;
        for (int i = 0; i < 5; ++i)
            http.get(server.url("/p"));
        // Five GETs in a row reuse one connection. The POST below raises the count to 2 even
        // though it goes to the same server.
        QCOMPARE(server.connections(), 1);
        http.post(server.url("/login.php?"), {"a=1"});
        QCOMPARE(server.connections(), 2);
    }

    void bodyComesBackUnchanged()
    {
        // The zero byte, the line end and the 0xff would show up any handling of the body as a C
        // string, as text with translated line ends or as UTF-8.
        const QByteArray gbk = QByteArray::fromHex("c2a5d6f70d0a00ff");
        RawHttpServer server([&](const QByteArray &, int) { return ok(gbk); });
        HttpClient http;
        QCOMPARE(http.get(server.url()), gbk);
        // An empty body in a successful answer is a valid result, not an error.
        RawHttpServer empty([&](const QByteArray &, int) { return ok(QByteArray()); });
        QCOMPARE(http.get(empty.url()), QByteArray());
    }

    void cookiesFromTheLoginGoWithLaterRequestsToTheirHostOnly()
    {
        RawHttpServer server([](const QByteArray &request, int) {
            if (request.startsWith("POST"))
                return ok("in", {"Set-Cookie: session=abc; path=/"});
            return ok();
        });
        HttpClient http;
        http.post(server.url("/login.php?"), {"pwuser=u"});
        http.get(server.url("/read/1_1.html"));
        // The same server under another host name is another host for the cookie.
        http.get("http://localhost:" + QByteArray::number(server.port()) + "/read/1_1.html");
        const QList<QByteArray> requests = server.requests();
        QCOMPARE(header(requests[1], "Cookie"), QByteArray("session=abc"));
        QCOMPARE(header(requests[2], "Cookie"), QByteArray());
    }

    void cookiesOfErrorResponsesAreKept()
    {
        RawHttpServer server([](const QByteArray &, int index) {
            if (index == 0)
                return RawHttpServer::response("HTTP/1.1 404 Not Found", {"Set-Cookie: seen=1; path=/"}, "no");
            return ok();
        });
        HttpClient http;
        // The 404 makes get() throw with the status line as its text, yet the cookie that came
        // with it must already be stored for the next call.
        QCOMPARE(errorOf([&] { http.get(server.url("/missing")); }), QStringLiteral("HTTP/1.1 404 Not Found"));
        http.get(server.url("/next"));
        QCOMPARE(header(server.requests()[1], "Cookie"), QByteArray("seen=1"));
    }

    void redirectsAreFollowedWithTheirCookies()
    {
        RawHttpServer server([](const QByteArray &request, int) {
            if (requestLine(request).contains("/login.php"))
                return RawHttpServer::response("HTTP/1.1 302 Found", {"Location: /welcome", "Set-Cookie: s=1; path=/"});
            // A Location header is followed even on a 200, and the body "again" is dropped. The
            // relative "done" resolves against /welcome to /done, which gets the "final" reply.
            if (requestLine(request).contains("/welcome"))
                return RawHttpServer::response("HTTP/1.1 200 OK", {"Location: done"}, "again");
            return ok("final");
        });
        HttpClient http;
        QCOMPARE(http.post(server.url("/login.php?"), {"a=1", "b=2"}), QByteArray("final"));
        const QList<QByteArray> requests = server.requests();
        QCOMPARE(requests.size(), 3);
        // Within the same server a redirected POST stays a POST over HTTP/1.0 and sends its form
        // again, together with the cookie set by the redirect itself.
        QCOMPARE(requestLine(requests[1]), QByteArray("POST /welcome HTTP/1.0"));
        QCOMPARE(bodyOf(requests[1]), QByteArray("a=1&b=2&"));
        QCOMPARE(header(requests[1], "Cookie"), QByteArray("s=1"));
        QCOMPARE(requestLine(requests[2]), QByteArray("POST /done HTTP/1.0"));
    }

    void aRedirectLoopIsAnErrorAfterFifteenRequests()
    {
        // An empty body passed off as the page would let a harvest skip the page and call itself finished.
        RawHttpServer server([](const QByteArray &, int index) {
            // Each answer points to a new address, so only a count can end the chain, not the
            // recognition of a repeated address. Request 1 is /start, request 2 is /r0 and request
            // 15 is /r13; its Location, /r14, is no longer fetched.
            return RawHttpServer::response("HTTP/1.1 302 Found", {"Location: /r" + QByteArray::number(index)}, "body");
        });
        HttpClient http;
        QCOMPARE(errorOf([&] { http.get(server.url("/start")); }), QStringLiteral("Too many redirects (15 requests)."));
        QCOMPARE(server.requests().size(), 15);
    }

    void aPostRedirectedToAnotherServerGoesThereAsAGetWithoutTheForm()
    {
        RawHttpServer elsewhere([](const QByteArray &, int) { return ok("elsewhere"); });
        RawHttpServer forum([&](const QByteArray &, int) {
            return RawHttpServer::response("HTTP/1.1 302 Found", {"Location: " + elsewhere.url("/landing")});
        });
        HttpClient http;
        QCOMPARE(http.post(forum.url("/login.php?"), {"pwuser=u", "pwpwd=secret pass"}), QByteArray("elsewhere"));
        QCOMPARE(elsewhere.requests().size(), 1);
        const QByteArray request = elsewhere.requests().first();
        QCOMPARE(requestLine(request), QByteArray("GET /landing HTTP/1.1"));
        // The form encoding would turn the value into "secret+pass", so the search uses just the
        // part that reads the same encoded or not.
        QVERIFY(!request.contains("secret"));
        QVERIFY(header(request, "Content-Length").isEmpty());
    }

    void aBodyOverTheCapEndsTheCallAndTheNextCallWorks_data()
    {
        // The rows cover the three ways HTTP marks the end of a body. The cap has to hold in each,
        // including those where no total length is known beforehand.
        QTest::addColumn<RawHttpServer::Reply>("reply");
        QTest::newRow("announced length") << ok(QByteArray(5000, 'x'));
        QTest::newRow("body until the connection closes")
            << RawHttpServer::Reply{"HTTP/1.1 200 OK\r\n\r\n" + QByteArray(5000, 'x'), true};
        // The chunk size is written in hexadecimal, so 5000 goes out as 1388; the chunk of size 0
        // ends the body.
        QTest::newRow("chunked") << RawHttpServer::Reply{
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray::number(5000, 16) + "\r\n"
            + QByteArray(5000, 'x') + "\r\n0\r\n\r\n"};
    }
    void aBodyOverTheCapEndsTheCallAndTheNextCallWorks()
    {
        QFETCH(RawHttpServer::Reply, reply);
        RawHttpServer server([&](const QByteArray &, int index) { return index == 0 ? reply : ok("next"); });
        HttpClient http;
        http.setMaxBodyBytes(1000);
        QCOMPARE(errorOf([&] { http.get(server.url("/huge")); }),
                 QStringLiteral("The page is larger than 1000 bytes; the transfer was stopped."));
        // If the rest of the oversized body stayed on a connection that was used again, this call
        // would read leftover 'x' bytes instead of its own answer.
        QCOMPARE(http.get(server.url("/small")), QByteArray("next"));
    }

    void theDefaultCapIsNamedInMebibytes()
    {
        HttpClient http;
        // That is 67108864 bytes, read from a client on which no cap has been set. The qint64
        // keeps the multiplication in 64 bits.
        QCOMPARE(http.maxBodyBytes(), qint64(64) * 1024 * 1024);
    }

    void aStallOnAKeptConnectionReadsAsATimeOut()
    {
        // The second request goes over the connection the first one left open.
        RawHttpServer server([](const QByteArray &, int index) {
            // The last flag makes the server keep the connection open and say nothing, so the
            // second call can end only by the client's own timeout.
            return index == 0 ? ok("first") : RawHttpServer::Reply{"", false, true};
        });
        HttpClient http;
        http.setReadTimeoutSeconds(1);
        QCOMPARE(http.get(server.url("/1")), QByteArray("first"));
        QCOMPARE(errorOf([&] { http.get(server.url("/2")); }), QStringLiteral("Read timed out."));
        // Proves that the stall really happened on the reused connection, and that the client did
        // not open another one to try again.
        QCOMPARE(server.connections(), 1);
    }

    void aDrippingServerMeetsTheTotalLimit()
    {
        RawHttpServer server([](const QByteArray &, int) {
            RawHttpServer::Reply reply = ok(QByteArray(1000, 'x'));
            // The body arrives in small portions with pauses far below the read timeout, so that
            // timeout does not fire and only the total limit can stop the call. The limit of 1500
            // ms appears in the message as 1.5 seconds.
            reply.dripMs = 20;
            return reply;
        });
        HttpClient http;
        http.setReadTimeoutSeconds(3);
        http.setTotalTimeLimitMs(1500);
        QCOMPARE(errorOf([&] { http.get(server.url("/slow")); }),
                 QStringLiteral("The server did not finish its answer within 1.5 seconds."));
    }

    void aCallCancelledBeforeItStartsSendsNothing()
    {
        RawHttpServer server([](const QByteArray &, int) { return ok(); });
        HttpClient http;
        const CancelToken cancel;
        cancel.cancel();
        QVERIFY_THROWS_EXCEPTION(OperationCancelled, http.get(server.url("/x"), cancel));
        // The token is checked before anything goes out, so the server has seen no request at all.
        QCOMPARE(server.requests().size(), 0);
        // The next call has a token of its own.
        QCOMPARE(http.get(server.url("/y")), QByteArray("ok"));
    }

    void aCancelFromAnotherThreadEndsAStalledCall()
    {
        RawHttpServer server([](const QByteArray &, int) { return RawHttpServer::Reply{"", false, true}; });
        HttpClient http;
        const CancelToken cancel;
        std::atomic<bool> cancelledSeen{false};
        std::thread worker([&] {
            try {
                http.get(server.url("/x"), cancel);
            } catch (const OperationCancelled &) {
                cancelledSeen = true;
            } catch (...) {
            }
        });
        // Waiting for the request to arrive makes sure that the cancel meets a call in progress;
        // otherwise this could repeat the case of a token cancelled beforehand.
        QTRY_COMPARE(server.requests().size(), 1);
        cancel.cancel();
        // The worker uses locals by reference and sets the flag as its last act, so it has to
        // finish before the flag is read and the locals go away.
        worker.join();
        QVERIFY(cancelledSeen);
    }

    void blanksInAnAddressGoOutEncoded()
    {
        RawHttpServer server([](const QByteArray &, int) { return ok(); });
        HttpClient http;
        http.get(server.url("/read/a b.html?x=1"));
        QCOMPARE(requestLine(server.requests().last()), QByteArray("GET /read/a%20b.html?x=1 HTTP/1.1"));
        // A blank inside the path is encoded, but one in front of the address is refused. The
        // message repeats the address unchanged, hence the two blanks after the colon.
        QCOMPARE(errorOf([&] { http.get(" " + server.url("/x")); }),
                 QStringLiteral("The address is malformed:  ") + QString::fromLatin1(server.url("/x")));
    }

    void errors_data()
    {
        QTest::addColumn<RawHttpServer::Reply>("reply");
        QTest::addColumn<QString>("error");
        // For an error status the text is the server's status line word for word, including its
        // HTTP version, as the 1.0 in the next row shows.
        QTest::newRow("error status") << RawHttpServer::response("HTTP/1.1 404 Not Found", {}, "gone")
                                      << "HTTP/1.1 404 Not Found";
        QTest::newRow("server error") << RawHttpServer::response("HTTP/1.0 500 Internal Server Error")
                                      << "HTTP/1.0 500 Internal Server Error";
        // Only 5 of the 100 announced bytes arrive before the close. The call must fail rather
        // than return "short" as if it were the page.
        QTest::newRow("closed mid-response")
            << RawHttpServer::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", true}
            << "Connection Closed Gracefully.";
        QTest::newRow("closed before answering") << RawHttpServer::Reply{"", true} << "Connection Closed Gracefully.";
        // The same kind of cut-off body, but with the connection left open, so the read timeout
        // ends the call and gives a different text.
        QTest::newRow("stalled") << RawHttpServer::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nsh", false, true}
                                 << "Read timed out.";
    }
    void errors()
    {
        QFETCH(RawHttpServer::Reply, reply);
        QFETCH(QString, error);
        RawHttpServer server([&](const QByteArray &, int) { return reply; });
        HttpClient http;
        // Keeps the stalled row down to about a second.
        http.setReadTimeoutSeconds(1);
        QCOMPARE(errorOf([&] { http.get(server.url("/x")); }), error);
    }

    // A page's Content-Type and Date come with it; HTTP dates are GMT, as a server writes them, and so is a
    // Retry-After written as a date.
    void aPageComesWithItsHeadersAndDatesReadAsServersWriteThem()
    {
        const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(120);
        // HTTP dates use English day and month names, so the C locale is needed whatever the
        // machine's own language is.
        const QByteArray laterText = QLocale::c().toString(later, "ddd, dd MMM yyyy HH:mm:ss").toLatin1() + " GMT";
        RawHttpServer server([&](const QByteArray &request, int) {
            if (request.startsWith("GET /busy"))
                return RawHttpServer::response("HTTP/1.1 503 Service Unavailable", {"Retry-After: " + laterText});
            return RawHttpServer::response("HTTP/1.1 200 OK",
                                           {"Content-Type: text/html; charset=big5", "Date: Sun, 04 Mar 2012 04:34:56 GMT"},
                                           "page");
        });
        HttpClient http;
        const WebPage page = http.getPage(server.url("/x"));
        QCOMPARE(page.body, QByteArray("page"));
        QCOMPARE(page.contentType, QByteArray("text/html; charset=big5"));
        QCOMPARE(page.date, QDateTime(QDate(2012, 3, 4), QTime(4, 34, 56), Qt::UTC));
        try {
            http.get(server.url("/busy"));
            QFAIL("no error");
        } catch (const HttpError &error) {
            // The client turns the date into seconds from now. The header has no fractions of a
            // second and some time passes before the answer is read, so the result may fall below
            // 120; the range allows 20 seconds for that.
            QVERIFY2(error.retryAfterSeconds() >= 100 && error.retryAfterSeconds() <= 120,
                     qPrintable(QString::number(error.retryAfterSeconds())));
        }
    }

    void refusedConnection()
    {
        quint16 port;
        {
            // Listening without naming a port lets the system choose a free one. The probe closes
            // at the end of the block, which leaves a port number where nobody answers.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        HttpClient http;
        // The number and the "\r\n" are part of the expected text on every platform the test runs
        // on.
        QCOMPARE(errorOf([&] { http.get("http://127.0.0.1:" + QByteArray::number(port) + "/"); }),
                 QStringLiteral("Socket Error # 10061\r\nConnection refused."));
    }

    void httpsChecksTheCertificate()
    {
        // A TLS server with a certificate nobody vouches for: the check fails with a clear error.
        QTemporaryDir dir;
        QProcess make;
        // The openssl command must be installed for this test. It makes a self-signed certificate,
        // and -nodes leaves the key without a passphrase so that the server below can start
        // without asking for one.
        make.start(QStringLiteral("openssl"),
                   {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                    "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        QVERIFY(make.waitForFinished(30000) && make.exitCode() == 0);
        quint16 port;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        QProcess server;
        server.start(QStringLiteral("openssl"), {"s_server", "-accept", QString::number(port), "-www", "-quiet",
                                                 "-cert", dir.filePath("cert.pem"), "-key", dir.filePath("key.pem")});
        QVERIFY(server.waitForStarted());
        QTcpSocket probe;
        // waitForStarted() only says that the process runs, not that it listens yet. The lambda
        // makes a fresh connection attempt each time the macro evaluates it, until one succeeds.
        QTRY_VERIFY([&] {
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(100);
        }());
        probe.close();
        HttpClient http;
        // The error is stored first so that the server is stopped before the checks, which leave
        // the function as soon as one fails.
        const QString error = errorOf([&] { http.get("https://127.0.0.1:" + QByteArray::number(port) + "/"); });
        server.kill();
        server.waitForFinished();
        // Only the start of the message and one word are checked, leaving the wording in between
        // open.
        QVERIFY2(error.startsWith(QStringLiteral("Secure connection failed: ")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("certificate")), qPrintable(error));
    }

    void addressWithoutScheme()
    {
        HttpClient http;
        // A fresh client has no earlier host to fall back on, so an address without a scheme fails
        // as an unknown host.
        QCOMPARE(errorOf([&] { http.get("read/1_1.html"); }), QStringLiteral("Socket Error # 11001\r\nHost not found."));
        RawHttpServer server([](const QByteArray &, int) { return ok(); });
        http.get(server.url("/a/b.html"));
        // After a successful call the same address goes to the host of that call. It is taken from
        // the root, giving /read/1_1.html and not /a/read/1_1.html.
        http.get("read/1_1.html");
        QCOMPARE(requestLine(server.requests().last()), QByteArray("GET /read/1_1.html HTTP/1.1"));
    }
};

// Provides main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_httpclient.moc"
