#pragma once

#include <QByteArray>
#include <QList>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

// A loopback HTTP peer on an ephemeral port, on its own thread. It records every request's raw bytes and
// answers each with what the responder returns; connections are kept open between requests.
class RawHttpServer
{
public:
    struct Reply
    {
        QByteArray bytes;         // sent as they are
        bool closeAfter = false;  // close the connection once sent
        bool stall = false;       // send the bytes, then send nothing more until the server stops
        int dripMs = 0;           // send the bytes one at a time, this long apart, until the server stops
    };
    using Responder = std::function<Reply(const QByteArray &request, int index)>;

    explicit RawHttpServer(Responder responder);
    ~RawHttpServer();

    quint16 port() const { return m_port; }
    QByteArray url(const QByteArray &path = "/") const;
    QList<QByteArray> requests() const;
    int connections() const { return m_connections; }

    // A complete response with a Content-Length.
    static Reply response(const QByteArray &statusLine, const QList<QByteArray> &headers = {},
                          const QByteArray &body = {});

private:
    void acceptLoop();
    void serve(int socket);
    void closeSocket(int socket);

    Responder m_responder;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
    std::set<int> m_openSockets; // only sockets still open: a closed number may be reused by anyone
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
};
