#pragma once
// One HTTP exchange at a time on Qt's network access manager: GET, POST and
// HEAD with request headers (Range, If-None-Match, ...), the status and every
// response header announced before the body, the body either collected
// (text or bytes) or streamed in chunks, an idle time-out and a per-request
// cache policy. TLS certificates are always verified; redirects are followed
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
        TooLarge,  // the collected body would exceed maxBodySize()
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
    void touch();
    void announceStatus();
    void fail(HttpResult::Failure failure, const QString& text);
    void cleanUp();

    QPointer<QNetworkReply> m_reply;
    QTimer* m_idleTimer = nullptr;
    HttpResult m_result;
    bool m_statusAnnounced = false;
    int m_idleTimeoutMs = 0;
    Method m_method = Method::Get;
    CachePolicy m_cachePolicy = CachePolicy::NoCache;
    bool m_collectBody = true;
    qint64 m_maxBodySize = 64 * 1024 * 1024;
};
