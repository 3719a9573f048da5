// page-replay: serves pages a real forum served, as it served them, at the addresses it served them from.
//
//   page-replay --port 0 --pages DIR
//
// DIR holds routes.tsv ("request target<TAB>name" per line, the target as a browser sends it) and, for each
// name, NAME.html (the body as served) and NAME.headers (the status line and the headers as served). A
// Location header naming the forum the pages came from (--from, http://127.0.0.1:48080/ by default) is sent
// naming this server instead. Query parameters may come in any order. Every other target is a 404.
//
//   GET /admin/serve?dir=SUB    serves DIR/SUB from now on (a later state of the same forum)
//   GET /admin/requests         the targets asked for so far, one a line
//
// It prints "http://127.0.0.1:PORT/" on its first line once it listens.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QUrlQuery>
#include <cstdio>

namespace {

// A target with its query parameters in one order, so that the order a client writes them in does not matter.
QByteArray normalTarget(const QByteArray &target)
{
    const qsizetype mark = target.indexOf('?');
    if (mark < 0)
        return target;
    QList<QByteArray> parameters = target.mid(mark + 1).split('&');
    std::sort(parameters.begin(), parameters.end());
    return target.left(mark + 1) + parameters.join('&');
}

class PageReplay : public QObject
{
public:
    PageReplay(QString folder, QByteArray from) : m_root(std::move(folder)), m_from(std::move(from))
    {
        m_folder = m_root;
        connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    bool listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }
    bool readRoutes(QString *fault)
    {
        m_routes.clear();
        QFile routes(QDir(m_folder).filePath(QStringLiteral("routes.tsv")));
        if (!routes.open(QIODevice::ReadOnly)) {
            *fault = routes.fileName() + QStringLiteral(": ") + routes.errorString();
            return false;
        }
        for (const QByteArray &line : routes.readAll().split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split('\t');
            if (fields.size() == 2)
                m_routes.insert(normalTarget(fields[0]), QString::fromUtf8(fields[1]));
        }
        return true;
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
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
            const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
            buffer.remove(0, headEnd + 4); // the replayed forum is only read: requests carry no body
            const QByteArray target = requestLine.split(' ').value(1);
            socket->write(answer(target));
        }
    }

    QByteArray answer(const QByteArray &target)
    {
        if (target.startsWith("/admin/serve?")) {
            const QString sub = QUrlQuery(QString::fromUtf8(target.mid(13))).queryItemValue(QStringLiteral("dir"));
            m_folder = sub.isEmpty() ? m_root : QDir(m_root).filePath(sub);
            QString fault;
            return readRoutes(&fault) ? plain("200 OK", "serving " + m_folder.toUtf8()) : plain("500 Internal Server Error", fault.toUtf8());
        }
        if (target == "/admin/requests")
            return plain("200 OK", m_asked.join('\n'));
        m_asked << target;
        const auto route = m_routes.constFind(normalTarget(target));
        if (route == m_routes.cend())
            return plain("404 Not Found", "no page was saved for " + target);
        QFile headers(QDir(m_folder).filePath(*route + QStringLiteral(".headers")));
        QFile body(QDir(m_folder).filePath(*route + QStringLiteral(".html")));
        if (!headers.open(QIODevice::ReadOnly) || !body.open(QIODevice::ReadOnly))
            return plain("500 Internal Server Error", "cannot read " + route->toUtf8());
        const QByteArray content = body.readAll();
        QByteArray head;
        const QList<QByteArray> lines = headers.readAll().split('\n');
        for (const QByteArray &raw : lines) {
            QByteArray line = raw.trimmed();
            const QByteArray lower = line.toLower();
            // The saved response's own framing is replaced by this one's.
            if (line.isEmpty() || lower.startsWith("content-length:") || lower.startsWith("transfer-encoding:")
                || lower.startsWith("connection:"))
                continue;
            if (lower.startsWith("location:"))
                line.replace(m_from, QStringLiteral("http://127.0.0.1:%1/").arg(port()).toUtf8());
            head += line + "\r\n";
        }
        return head + "Content-Length: " + QByteArray::number(content.size()) + "\r\n\r\n" + content;
    }

    static QByteArray plain(const QByteArray &status, const QByteArray &text)
    {
        return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
            + QByteArray::number(text.size()) + "\r\n\r\n" + text;
    }

    QTcpServer m_server;
    QString m_root;
    QString m_folder;
    QByteArray m_from;
    QHash<QByteArray, QString> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QByteArray> m_asked;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                  QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption pages(QStringLiteral("pages"), QStringLiteral("The folder of saved pages."), QStringLiteral("dir"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("The address the pages were saved from."),
                                  QStringLiteral("url"), QStringLiteral("http://127.0.0.1:48080/"));
    parser.addOptions({port, pages, from});
    parser.process(app);
    PageReplay replay(parser.value(pages), parser.value(from).toUtf8());
    QString fault;
    if (!replay.readRoutes(&fault)) {
        std::fprintf(stderr, "%s\n", qPrintable(fault));
        return 2;
    }
    if (!replay.listen(quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::printf("http://127.0.0.1:%u/\n", unsigned(replay.port()));
    std::fflush(stdout);
    return app.exec();
}
