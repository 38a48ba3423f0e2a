/*
 * Answers HTTP requests over loopback sockets from a table of handlers keyed by path. Bytes gather
 * per connection until the headers and the announced body are complete; the request is then
 * recorded, signalled and passed to its handler, and the returned response decides how the bytes
 * leave: at once, late, one by one, cut short or not at all. Everything runs from socket and timer
 * signals, so the thread that owns the server must run its event loop for a client to get an
 * answer. Each connection serves one request.
 */
#include "TestHttpServer.h"

#include <zlib.h>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace {
QByteArray reasonFor(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Per-connection parse state, kept as a property-free child object.
struct Conn : QObject {
    // Holds everything received so far, since one request may arrive over several readyRead
    // signals and is parsed again from the start each time.
    QByteArray buffer;
    bool answered = false;
};
}  // namespace

TestHttpResponse TestHttpResponse::gzip(const QByteArray& plain) {
    TestHttpResponse r;
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);  // 16: gzip wrapper
    // deflateBound needs the initialised stream, as the bound depends on its settings. A buffer of
    // that size lets the single Z_FINISH call below write the whole stream; total_out then gives
    // the real length.
    QByteArray out(int(deflateBound(&zs, uLong(plain.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    r.body = out;
    r.addHeader("Content-Type", "application/octet-stream");
    r.addHeader("Content-Encoding", "gzip");
    return r;
}

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

TestHttpServer::~TestHttpServer() { close(); }

bool TestHttpServer::listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

// Only stops listening; connections already accepted stay open until they disconnect or the server
// object is destroyed.
void TestHttpServer::close() { m_server.close(); }

quint16 TestHttpServer::port() const { return m_server.serverPort(); }

QUrl TestHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void TestHttpServer::route(const QByteArray& path, Handler handler) { m_routes.insert(path, std::move(handler)); }

// The handler keeps its own copy, so later changes to the caller's response have no effect.
// Registering a path again replaces its handler.
void TestHttpServer::route(const QByteArray& path, const TestHttpResponse& response) {
    m_routes.insert(path, [response](const TestHttpRequestRecord&) { return response; });
}

void TestHttpServer::clearRoutes() { m_routes.clear(); }

int TestHttpServer::requestCount(const QByteArray& path) const {
    if (path.isEmpty()) return int(m_requests.size());
    int n = 0;
    for (const auto& r : m_requests)
        if (r.path == path) ++n;
    return n;
}

void TestHttpServer::onNewConnection() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto* conn = new Conn;
        // Ties the parse state to the socket, so the deleteLater on disconnect frees both.
        conn->setParent(socket);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, conn] {
            conn->buffer += socket->readAll();
            if (conn->answered) return;
            const int end = int(conn->buffer.indexOf("\r\n\r\n"));
            if (end < 0) return;
            // Splitting at the line feed leaves a carriage return on each line, which the
            // trimmed() calls remove.
            const QList<QByteArray> lines = conn->buffer.left(end).split('\n');
            TestHttpRequestRecord req;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.target = first.value(1);
            // For "/a?x=1" the question mark is at index 2, which leaves "/a" for the route
            // lookup.
            req.path = req.target.left(req.target.indexOf('?') < 0 ? req.target.size() : req.target.indexOf('?'));
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = int(lines[i].indexOf(':'));
                if (colon > 0) req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // A missing header converts to 0, so a plain GET is complete at the blank line. With
            // the blank line at offset 60 and a length of 10, the parser waits for 60 + 4 + 10 =
            // 74 bytes.
            const qsizetype length = req.header("content-length").toLongLong();
            if (conn->buffer.size() < end + 4 + length) return;  // body not complete yet
            req.body = conn->buffer.mid(end + 4, length);
            // Later bytes on this connection are still read but can't start a second answer.
            conn->answered = true;
            m_requests.append(req);
            // Comes after the append and before the route lookup, so a directly connected slot
            // already sees the request counted and can still change its route.
            emit requestReceived(req);
            answer(socket, req);
        });
    }
}

void TestHttpServer::answer(QTcpSocket* socket, const TestHttpRequestRecord& req) {
    TestHttpResponse resp;
    auto it = m_routes.constFind(req.path);
    if (it == m_routes.constEnd())
        resp = TestHttpResponse::text("not found", 404);
    else
        resp = it.value()(req);

    // A delayed or dripped answer can outlive the client; the guard turns null once the socket is
    // deleted.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, resp, method = req.method] {
        if (!guard) return;
        // Checked when the answer is due, so a delay and a drop combine: the client waits, then
        // loses the connection without a status line.
        if (resp.drop) {
            guard->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(resp.status) + ' ' +
                         (resp.reason.isEmpty() ? reasonFor(resp.status) : resp.reason) + "\r\n";
        for (const auto& h : resp.headers) out += h.first + ": " + h.second + "\r\n";
        if (!resp.omitContentLength)
            out += "Content-Length: " +
                   QByteArray::number(resp.contentLength >= 0 ? resp.contentLength : resp.body.size()) +
                   "\r\n";
        out += "Connection: close\r\n\r\n";
        if (resp.dripIntervalMs > 0 && method != "HEAD") {
            guard->write(out);
            guard->flush();
            // One byte per interval until the body is sent or the client leaves.
            auto* timer = new QTimer(guard.data());
            // The timer's callback runs once per byte and needs a position that survives between
            // calls. A 3-byte body at 10 ms is sent at about 10, 20 and 30 ms, and the connection
            // closes at about 40 ms.
            auto sent = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, guard.data(), [guard, timer, sent, body = resp.body] {
                if (!guard) return;
                if (*sent >= body.size()) {
                    timer->stop();
                    guard->disconnectFromHost();
                    return;
                }
                guard->write(body.mid((*sent)++, 1));
                guard->flush();
            });
            timer->start(resp.dripIntervalMs);
            return;
        }
        // HEAD gets the headers alone, still with the length of the body. A stallAfter of 0 also
        // sends only headers.
        if (method != "HEAD") out += resp.stallAfter >= 0 ? resp.body.left(resp.stallAfter) : resp.body;
        guard->write(out);
        guard->flush();
        // disconnectFromHost first sends what is still queued. A stalled answer skips it, so the
        // client keeps waiting on an open connection.
        if (resp.stallAfter < 0) guard->disconnectFromHost();
    };
    if (resp.delayMs > 0)
        QTimer::singleShot(resp.delayMs, socket, send);
    else
        send();
}
