#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: answers each request from a
// route table (exact path, query ignored), records what it received, and can
// delay, stall, drip or drop an answer, or announce a false Content-Length,
// to provoke time-outs and broken transfers.
// Every answer closes its connection.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <functional>

struct TestHttpRequestRecord {
    QByteArray method;
    QByteArray target;                    // path with query, as sent
    QByteArray path;                      // without query
    QMap<QByteArray, QByteArray> headers;  // names lower-cased
    QByteArray body;
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct TestHttpResponse {
    int status = 200;
    QByteArray reason;  // derived from the status when empty
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;      // wait before answering
    int stallAfter = -1;  // send this many body bytes, then nothing more (-1: all)
    bool drop = false;    // close the connection without answering
    bool omitContentLength = false;
    qint64 contentLength = -1;  // announced instead of the body's size when >= 0
    int dripIntervalMs = 0;     // send the body one byte per interval

    TestHttpResponse& addHeader(const QByteArray& name, const QByteArray& value) {
        headers.append(qMakePair(name, value));
        return *this;
    }
    // An answer whose body is `plain` compressed with gzip, announced as
    // Content-Encoding: gzip (the compressed size is the Content-Length).
    static TestHttpResponse gzip(const QByteArray& plain);
    static TestHttpResponse text(const QByteArray& body, int status = 200,
                                 const QByteArray& type = "text/plain; charset=utf-8") {
        TestHttpResponse r;
        r.status = status;
        r.body = body;
        r.addHeader("Content-Type", type);
        return r;
    }
};

class TestHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<TestHttpResponse(const TestHttpRequestRecord&)>;

    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    void close();
    quint16 port() const;
    QUrl url(const QString& path = QStringLiteral("/")) const;

    void route(const QByteArray& path, Handler handler);
    void route(const QByteArray& path, const TestHttpResponse& response);
    void clearRoutes();

    QList<TestHttpRequestRecord> requests() const { return m_requests; }
    int requestCount(const QByteArray& path = {}) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const TestHttpRequestRecord& request);

private:
    void onNewConnection();
    void answer(class QTcpSocket* socket, const TestHttpRequestRecord& req);
    QTcpServer m_server;
    QMap<QByteArray, Handler> m_routes;
    QList<TestHttpRequestRecord> m_requests;
};
