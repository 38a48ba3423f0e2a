#pragma once
// One HTTP exchange at a time on Qt's network access manager: GET, POST and
// HEAD with request headers (Range, If-None-Match, ...), the status and every
// response header announced before the body, the body either collected
// (text or bytes) or streamed in chunks, an idle time-out, an overall
// deadline and a per-request cache policy. TLS certificates are always verified; redirects are followed
// only when they are not less safe (https never falls back to http).
//
// Usage:
//   auto* r = new HttpRequest(this);
//   r->setIdleTimeout(5000);
//   connect(r, &HttpRequest::finished, this, [](const HttpResult& res) {
//       if (res.ok()) use(res.text());
//   });
//   r->get(QUrl("http://127.0.0.1:8470/properties"));
//
// Starting a new request on the same object aborts the outstanding one
// silently: only the answer of the last request is reported. Delete the object
// from a slot only with deleteLater().
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class ContentDecoder;
class QNetworkAccessManager;

class QTimer;

// Header name/value pairs in the order sent or received.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpResult {
    enum class Failure {
        None,      // an HTTP answer arrived completely (any status)
        Network,   // no complete answer: refused, DNS, TLS, connection lost ...
        TimedOut,  // nothing moved for the idle time-out
        Aborted,   // abort() was called
        TooLarge,  // the body would exceed maxBodySize() (collected) or maxStreamSize() (streamed)
        Decoding,  // the body could not be decoded (Content-Encoding), or its decoded size hit Qt's limit
        Deadline,  // no complete answer within the request's deadline
    };
    QUrl url;                  // the final URL, after redirects
    int status = 0;            // HTTP status; 0 when no status line arrived
    QByteArray reason;         // the status line's reason phrase
    HttpHeaders headers;       // every response header
    QByteArray body;           // the collected body; empty when streaming
    Failure failure = Failure::None;
    QString errorText;         // empty exactly when ok()
    bool fromCache = false;    // answered by the client's response cache

    // A complete answer with a 2xx status.
    bool ok() const { return failure == Failure::None && status >= 200 && status < 300; }
    // The body decoded as UTF-8.
    QString text() const { return QString::fromUtf8(body); }
    // First header of that name, compared case-insensitively; empty if none.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Every header of that name in the order received. Qt joins a header that
    // arrives more than once with ", "; that text is kept as it is, not split.
    QList<QByteArray> headerValues(const QByteArray& name) const;
};
Q_DECLARE_METATYPE(HttpResult)

class HttpRequest : public QObject {
    Q_OBJECT
public:
    enum class Method { Get, Post, Head };
    enum class CachePolicy {
        NoCache,     // always ask the network, keep nothing (default)
        AllowCache,  // a fresh cached answer may serve the request; the answer is kept
    };

    explicit HttpRequest(QObject* parent = nullptr);
    ~HttpRequest() override;

    void get(const QUrl& url, const HttpHeaders& headers = {});
    void post(const QUrl& url, const QByteArray& body, const HttpHeaders& headers = {});
    void head(const QUrl& url, const HttpHeaders& headers = {});
    void send(Method method, const QUrl& url, const HttpHeaders& headers = {}, const QByteArray& body = {});

    // Ends the outstanding request; finished() reports Failure::Aborted.
    void abort();
    bool isRunning() const { return m_reply != nullptr; }

    // Milliseconds without any transfer after which the request fails with
    // Failure::TimedOut; 0 (default) waits for ever.
    void setIdleTimeout(int ms) { m_idleTimeoutMs = ms; }
    int idleTimeout() const { return m_idleTimeoutMs; }

    // Milliseconds from the start of a request after which it fails with
    // Failure::Deadline however much still moves; 0 (default) sets no limit.
    // Guards against a server that drips bytes just inside the idle time-out.
    void setDeadline(int ms) { m_deadlineMs = ms; }
    int deadline() const { return m_deadlineMs; }

    // When true, the request asks for the body unencoded (Accept-Encoding:
    // identity), for binary downloads whose bytes are used as sent. A server
    // that encodes all the same with gzip or deflate has its answer decoded
    // here, bounded by the size the caller expects (maxStreamSize(), or
    // maxBodySize() when collected or unbounded): a decoded body beyond it, a damaged or cut-off encoding,
    // an encoded partial answer (206) and any other encoding fail with
    // Failure::Decoding.
    void setIdentityEncoding(bool identity) { m_identityEncoding = identity; }
    bool identityEncoding() const { return m_identityEncoding; }

    void setCachePolicy(CachePolicy p) { m_cachePolicy = p; }
    CachePolicy cachePolicy() const { return m_cachePolicy; }

    // When false, body chunks go only to data() and HttpResult::body stays
    // empty (downloads to file). Default true.
    void setCollectBody(bool collect) { m_collectBody = collect; }
    bool collectsBody() const { return m_collectBody; }

    // Upper bound of a collected body; a longer answer fails with
    // Failure::TooLarge. Default 64 MiB. Not applied while streaming.
    void setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }
    qint64 maxBodySize() const { return m_maxBodySize; }

    // Upper bound of a streamed body (setCollectBody(false)); a longer answer
    // (announced or sent) fails with Failure::TooLarge before the bytes
    // beyond the bound reach data(). -1 (default): no bound.
    void setMaxStreamSize(qint64 bytes) { m_maxStreamSize = bytes; }
    qint64 maxStreamSize() const { return m_maxStreamSize; }

    // Every value of a response header of the last request, in the order
    // received (see HttpResult::headerValues); valid from responseStatus()
    // until the next request starts.
    QList<QByteArray> responseHeaderValues(const QByteArray& name) const {
        return m_result.headerValues(name);
    }

    // "application/x-www-form-urlencoded" body of name/value pairs.
    static QByteArray formBody(const QList<QPair<QString, QString>>& fields);

    // The manager that every request of this thread uses.
    static QNetworkAccessManager* manager();
    // Folder of the client's response cache (none until set). The application
    // sets it below its storage directory; tests may point it elsewhere.
    static void setCacheDirectory(const QString& path);
    static QString cacheDirectory();

signals:
    // Once per request, before the first data() chunk and before finished().
    // Not sent when no status line arrived.
    void responseStatus(int status, const HttpHeaders& headers);
    // Body bytes as they arrive.
    void data(const QByteArray& chunk);
    // Exactly once per started request that was not replaced by a newer one.
    void finished(const HttpResult& result);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onIdle();
    void onDeadline();
    // Sets up the decoding of an encoded answer; true when the answer is
    // refused (the request has then failed).
    bool refusesEncoding();
    qint64 bodyBound() const { return m_collectBody ? m_maxBodySize : m_maxStreamSize; }
    // An encoding multiplies what a few bytes become: a stream without a
    // bound of its own decodes to at most maxBodySize().
    qint64 decodedBound() const { return bodyBound() >= 0 ? bodyBound() : m_maxBodySize; }
    void touch();
    void announceStatus();
    void fail(HttpResult::Failure failure, const QString& text);
    void cleanUp();

    QPointer<QNetworkReply> m_reply;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_deadlineTimer = nullptr;
    HttpResult m_result;
    bool m_statusAnnounced = false;
    int m_idleTimeoutMs = 0;
    int m_deadlineMs = 0;
    bool m_identityEncoding = false;
    std::unique_ptr<ContentDecoder> m_decoder;
    qint64 m_encodedBytes = 0;
    qint64 m_streamed = 0;
    qint64 m_maxStreamSize = -1;
    Method m_method = Method::Get;
    CachePolicy m_cachePolicy = CachePolicy::NoCache;
    bool m_collectBody = true;
    qint64 m_maxBodySize = 64 * 1024 * 1024;
};
