/*
 * Serves scripted HTTP replies over plain sockets, so a test decides the exact bytes, pace and
 * ending of each answer. One thread accepts connections and gives each its own worker, which reads
 * a request, records it, asks the responder for a reply and sends it, again and again until the
 * connection ends. The mutex guards the request list and the set of open sockets, which the
 * threads share; an atomic flag tells them all to stop. Shutting down depends on order: the
 * acceptor ends first, then blocked sockets are woken, then the workers are joined.
 */
#include "support/RawHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

RawHttpServer::RawHttpServer(Responder responder) : m_responder(std::move(responder))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one, so tests can run side by side; getsockname below
    // tells which it was.
    address.sin_port = 0;
    ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listener, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, when the socket is listening and the port known. A client may connect as soon
    // as the constructor returns.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

RawHttpServer::~RawHttpServer()
{
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    // Joined before the workers are touched, because the acceptor is what adds to them.
    m_acceptor.join();
    {
        // The shutdown wakes workers waiting in recv. The lock is let go before joining, since
        // each worker takes it in closeSocket.
        std::lock_guard lock(m_mutex);
        for (int socket : m_openSockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    for (std::thread &worker : m_workers)
        worker.join();
}

QByteArray RawHttpServer::url(const QByteArray &path) const
{
    return "http://127.0.0.1:" + QByteArray::number(m_port) + path;
}

QList<QByteArray> RawHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Adds Content-Length itself, also for an empty body, so callers leave it out of headers. A body
// of "hello" gives Content-Length: 5.
RawHttpServer::Reply RawHttpServer::response(const QByteArray &statusLine, const QList<QByteArray> &headers,
                                             const QByteArray &body)
{
    QByteArray bytes = statusLine + "\r\n";
    for (const QByteArray &header : headers)
        bytes += header + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return {bytes};
}

void RawHttpServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        // Waits at most 50 ms at a time, so the stop flag is noticed even when nobody connects.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int socket = ::accept(m_listener, nullptr, nullptr);
        if (socket < 0)
            continue;
        // Sends small pieces at once; otherwise the system could gather dripped bytes into larger
        // packets.
        int yes = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        ++m_connections;
        std::lock_guard lock(m_mutex);
        // Entered before the worker starts, so its closeSocket cannot erase the number before it
        // is there.
        m_openSockets.insert(socket);
        m_workers.emplace_back([this, socket] { serve(socket); });
    }
}

void RawHttpServer::serve(int socket)
{
    // Kept across requests: bytes that arrived beyond one request are the beginning of the next.
    QByteArray pending;
    char chunk[4096];
    while (!m_stopping) {
        // One request: the head up to the blank line, then Content-Length bytes of body.
        qsizetype headEnd;
        while ((headEnd = pending.indexOf("\r\n\r\n")) < 0) {
            const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
            if (got <= 0) {
                closeSocket(socket);
                return;
            }
            pending.append(chunk, got);
        }
        qsizetype bodyLength = 0;
        for (const QByteArray &line : pending.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                bodyLength = line.mid(15).trimmed().toLongLong();
        }
        // The 4 is the blank line's own length: a head of 60 bytes with a body of 5 is complete at
        // 69.
        while (pending.size() < headEnd + 4 + bodyLength) {
            const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
            if (got <= 0) {
                closeSocket(socket);
                return;
            }
            pending.append(chunk, got);
        }
        const QByteArray request = pending.left(headEnd + 4 + bodyLength);
        pending.remove(0, request.size());
        int index;
        {
            std::lock_guard lock(m_mutex);
            // Number and entry are taken under one lock, so the index counts requests over all
            // connections and matches the place in requests(). The responder runs after the lock
            // is released and may be called by several workers at once.
            index = int(m_requests.size());
            m_requests << request;
        }
        const Reply reply = m_responder(request, index);
        if (reply.dripMs > 0) {
            for (qsizetype i = 0; i < reply.bytes.size() && !m_stopping; ++i) {
                if (::send(socket, reply.bytes.constData() + i, 1, MSG_NOSIGNAL) != 1)
                    break;
                ::usleep(useconds_t(reply.dripMs) * 1000);
            }
        } else {
            ::send(socket, reply.bytes.constData(), size_t(reply.bytes.size()), MSG_NOSIGNAL);
        }
        // Keeps the connection open but silent, as a hanging server would, checking every 20 ms
        // whether to stop.
        if (reply.stall) {
            while (!m_stopping)
                ::usleep(20 * 1000);
        }
        if (reply.closeAfter || reply.stall || reply.dripMs > 0) {
            closeSocket(socket);
            return;
        }
    }
    closeSocket(socket);
}

void RawHttpServer::closeSocket(int socket)
{
    std::lock_guard lock(m_mutex);
    // Erased and closed under one lock, so the destructor cannot shut down a number already given
    // to something else.
    m_openSockets.erase(socket);
    ::close(socket);
}
