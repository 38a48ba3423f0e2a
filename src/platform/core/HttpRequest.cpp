/*
 * Runs one HTTP exchange at a time on a manager kept per thread and turns the signals of Qt's
 * reply into responseStatus, data and finished. send() drops the previous exchange, builds the
 * request and connects the reply; onMetaData refuses early what cannot be used, onReadyRead
 * decodes and bounds each chunk, and onFinished classifies the outcome. Limits, timers and abort()
 * end the exchange through fail(). Both endings call cleanUp() before they emit finished, so a
 * slot can start the next request at once. m_result gathers the answer along the way and outlives
 * the reply until the next send().
 */
#include "platform/core/HttpRequest.h"
#include "platform/core/ContentDecoder.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

// A missing header and one with an empty value look the same here; hasHeader() tells them apart.
QByteArray HttpResult::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

bool HttpResult::hasHeader(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QList<QByteArray> HttpResult::headerValues(const QByteArray& name) const {
    QList<QByteArray> values;
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) values.append(h.second);
    return values;
}

namespace {
// Empty means no cache. The path is shared by the whole process, while each thread has its own
// manager.
QString g_cacheDirectory;
// A QPointer, because a manager can be deleted through its parent or the post routine; manager()
// then sees null and makes a new one.
thread_local QPointer<QNetworkAccessManager> t_manager;

// The manager owns its cache and deletes the previous one when another, or null, is set.
void applyCache(QNetworkAccessManager* m) {
    if (g_cacheDirectory.isEmpty()) {
        m->setCache(nullptr);
        return;
    }
    auto* cache = new QNetworkDiskCache(m);
    cache->setCacheDirectory(g_cacheDirectory);
    cache->setMaximumCacheSize(32 * 1024 * 1024);
    m->setCache(cache);
}

// Qt reports an HTTP error status as a reply error too; those answers are
// complete and are told apart from transport failures here.
bool isHttpStatusError(QNetworkReply::NetworkError e) {
    // These are Qt's error numbers, not HTTP statuses. A 404 arrives as ContentNotFoundError (203)
    // and a 500 as InternalServerError (401). A 400 arrives as ProtocolInvalidOperationError,
    // which lies outside both ranges and is named separately.
    const int code = int(e);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           e == QNetworkReply::ProtocolInvalidOperationError;
}

// The UI thread's manager goes while the application object is still whole:
// its network thread sends its last events to the application as it stops,
// and as a child of the application it would only stop once the application
// was already gone.
void deleteUiThreadManager() { delete t_manager.data(); }
}  // namespace

QNetworkAccessManager* HttpRequest::manager() {
    if (!t_manager) {
        QObject* parent = nullptr;
        if (auto* app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread()) {
            parent = app;
            static QPointer<QCoreApplication> s_routineAddedFor;
            // The routine is added once per application object, even if the manager is made anew.
            // When the application is destroyed the pointer turns null, so a second application in
            // the same process gets its own routine.
            if (s_routineAddedFor != app) {
                qAddPostRoutine(deleteUiThreadManager);
                s_routineAddedFor = app;
            }
        }
        t_manager = new QNetworkAccessManager(parent);
        t_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        applyCache(t_manager);
    }
    return t_manager;
}

void HttpRequest::setCacheDirectory(const QString& path) {
    g_cacheDirectory = path;
    // Only the calling thread's manager changes at once. Other threads pick up the path when they
    // create theirs.
    if (t_manager) applyCache(t_manager);
}

QString HttpRequest::cacheDirectory() { return g_cacheDirectory; }

QByteArray HttpRequest::formBody(const QList<QPair<QString, QString>>& fields) {
    QByteArray out;
    for (const auto& f : fields) {
        if (!out.isEmpty()) out += '&';
        // Names and values are encoded so that a '&' or '=' inside them cannot split a field: the
        // pair q, "a b&c" becomes q=a%20b%26c. A space is sent as %20, not as '+'.
        out += QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
    }
    return out;
}

HttpRequest::HttpRequest(QObject* parent) : QObject(parent) {
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &HttpRequest::onIdle);
    m_deadlineTimer = new QTimer(this);
    m_deadlineTimer->setSingleShot(true);
    connect(m_deadlineTimer, &QTimer::timeout, this, &HttpRequest::onDeadline);
}

HttpRequest::~HttpRequest() {
    if (m_reply) {
        // Disconnecting comes first because abort() emits finished() at once, which would call
        // into an object being destroyed. Destruction therefore reports nothing.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpRequest::get(const QUrl& url, const HttpHeaders& headers) { send(Method::Get, url, headers); }
void HttpRequest::post(const QUrl& url, const QByteArray& body, const HttpHeaders& headers) {
    send(Method::Post, url, headers, body);
}
void HttpRequest::head(const QUrl& url, const HttpHeaders& headers) { send(Method::Head, url, headers); }

void HttpRequest::send(Method method, const QUrl& url, const HttpHeaders& headers, const QByteArray& body) {
    cleanUp();  // a newer request replaces the outstanding one without a report
    m_result = HttpResult{};
    m_result.url = url;
    m_statusAnnounced = false;
    m_method = method;
    m_streamed = 0;
    // A decoder left from the last exchange would make refusesEncoding() skip its check and would
    // receive the new answer's bytes.
    m_decoder.reset();
    m_encodedBytes = 0;

    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (m_cachePolicy == CachePolicy::AllowCache) {
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
        req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    } else {
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    bool hasContentType = false;
    for (const auto& h : headers) {
        // setRawHeader() replaces, so of two headers with the same name the later one is sent.
        req.setRawHeader(h.first, h.second);
        if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0) hasContentType = true;
    }
    // Set after the caller's headers so that it wins over an Accept-Encoding among them.
    if (m_identityEncoding)
        req.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    // Fits what formBody() produces; a caller's own type is left alone.
    if (method == Method::Post && !hasContentType)
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));

    QNetworkAccessManager* m = manager();
    QNetworkReply* reply = nullptr;
    switch (method) {
    case Method::Get: reply = m->get(req); break;
    case Method::Post: reply = m->post(req, body); break;
    case Method::Head: reply = m->head(req); break;
    }
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpRequest::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpRequest::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpRequest::onFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { touch(); });
    // Upload progress counts as transfer, so a long POST does not time out before the answer
    // begins.
    connect(reply, &QNetworkReply::uploadProgress, this, [this] { touch(); });
    touch();
    // Started once and never restarted by touch(): with an idle time-out of 5000 and a deadline of
    // 60000, a server sending something every 4 seconds is still cut off after a minute.
    if (m_deadlineMs > 0) m_deadlineTimer->start(m_deadlineMs);
}

void HttpRequest::touch() {
    // Starting a running timer restarts it, so each transfer grants the full idle time again.
    // Without a reply nothing is armed, which keeps an ended request from timing out.
    if (m_idleTimeoutMs > 0 && m_reply) m_idleTimer->start(m_idleTimeoutMs);
}

// An answer encoded although the identity encoding was asked for: its bytes
// are not the resource's bytes until decoded. Qt leaves them encoded because
// the request named the encoding itself.
bool HttpRequest::refusesEncoding() {
    // Both onMetaData and onReadyRead ask; once a decoder exists the later calls return here.
    if (!m_identityEncoding || !m_reply || m_decoder) return false;
    const QByteArray encoding = m_reply->rawHeader(QByteArrayLiteral("Content-Encoding")).trimmed().toLower();
    const ContentDecoder::Encoding kind = ContentDecoder::encodingOf(encoding);
    if (kind == ContentDecoder::Encoding::Identity) return false;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) return false;  // a redirect's own body is never used
    if (m_method == Method::Head) return false;        // no body to decode
    QString refusal;
    if (kind == ContentDecoder::Encoding::Unknown)
        refusal = QStringLiteral("answer encoded as \"%1\", which cannot be decoded")
                      .arg(QString::fromLatin1(encoding));
    else if (status == 206)
        refusal = QStringLiteral("a part of an answer encoded as \"%1\" cannot be decoded alone")
                      .arg(QString::fromLatin1(encoding));
    if (refusal.isEmpty()) {
        m_decoder = std::make_unique<ContentDecoder>(kind, decodedBound());
        return false;
    }
    // announceStatus() runs foreign slots, which may delete this object or abort the request. True
    // is returned even then, so that the caller leaves without touching a member.
    QPointer<HttpRequest> self(this);
    announceStatus();
    if (self && m_reply) fail(HttpResult::Failure::Decoding, refusal);
    return true;
}

void HttpRequest::onMetaData() {
    touch();
    if (refusesEncoding()) return;
    // A HEAD answer has no body: its Content-Length is the size of the body a
    // GET would get and says nothing about what this request collects.
    if (!m_reply || m_method == Method::Head) return;
    const qint64 bound = bodyBound();
    // An encoded answer's length is that of its encoding; the bound applies
    // to what it decodes to.
    if (bound < 0 || m_decoder) return;
    // Refuse early what cannot fit.
    const QVariant len = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Only a length above the bound is refused; an equal one fits. An answer that announces no
    // length passes here and is measured chunk by chunk in onReadyRead.
    if (len.isValid() && len.toLongLong() > bound) {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The length of a redirect belongs to a body that is thrown away, so it is no reason to
        // fail.
        if (status < 300 || status >= 400) {
            QPointer<HttpRequest> self(this);
            // Announced before failing so that the listener and the failed result still get the
            // status and headers.
            announceStatus();
            if (self && m_reply) fail(HttpResult::Failure::TooLarge, QStringLiteral("response body too large"));
        }
    }
}

void HttpRequest::announceStatus() {
    if (m_statusAnnounced || !m_reply) return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status line has arrived, as after a refused connection; the status stays 0 and nothing is
    // emitted.
    if (!status.isValid()) return;
    // Set before the signal, so a slot that leads back here does not cause a second announcement.
    // The emit stays last because a slot may delete the object.
    m_statusAnnounced = true;
    m_result.status = status.toInt();
    m_result.reason = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    m_result.headers = m_reply->rawHeaderPairs();
    m_result.url = m_reply->url();
    m_result.fromCache = m_reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
    emit responseStatus(m_result.status, m_result.headers);
}

void HttpRequest::onReadyRead() {
    touch();
    if (!m_reply) return;
    QPointer<HttpRequest> self(this);
    // Remembers which reply this call serves: after a slot has started a new request m_reply is
    // set again, but to another reply.
    QPointer<QNetworkReply> reply(m_reply);
    announceStatus();
    if (!self || m_reply != reply || !m_reply) return;  // a listener replaced or aborted the request
    if (refusesEncoding()) return;
    QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty()) return;
    if (m_decoder) {
        // The encoding of a body within the bound is never much longer than
        // the body; a longer one only keeps the line busy.
        m_encodedBytes += chunk.size();
        const qint64 bound = decodedBound();
        // With a bound of 1 MiB, up to 2162688 encoded bytes are accepted, twice the bound plus 64
        // KiB.
        if (bound >= 0 && m_encodedBytes > 2 * bound + 64 * 1024) {
            fail(HttpResult::Failure::Decoding,
                 QStringLiteral("encoded answer longer than %1 bytes").arg(2 * bound + 64 * 1024));
            return;
        }
        QByteArray decoded;
        if (!m_decoder->feed(chunk, &decoded)) {
            fail(HttpResult::Failure::Decoding, QStringLiteral("cannot decode the answer: ") + m_decoder->errorString());
            return;
        }
        chunk = decoded;
        // The decoder may need more input before it yields anything; listeners get no empty chunk.
        if (chunk.isEmpty()) return;
    }
    if (!m_collectBody && m_maxStreamSize >= 0) {
        // Compared as room left, which cannot overflow even for a huge bound. With a bound of 1000
        // and 900 already streamed, a chunk of 100 passes; one of 101 fails and none of it reaches
        // data().
        if (chunk.size() > m_maxStreamSize - m_streamed) {
            fail(HttpResult::Failure::TooLarge,
                 QStringLiteral("response body longer than %1 bytes").arg(m_maxStreamSize));
            return;
        }
        m_streamed += chunk.size();
    }
    if (m_collectBody) {
        // The chunk is checked before it is appended, so a failed result holds at most the allowed
        // size, made up of the earlier chunks.
        if (m_result.body.size() + chunk.size() > m_maxBodySize) {
            fail(HttpResult::Failure::TooLarge, QStringLiteral("response body too large"));
            return;
        }
        m_result.body += chunk;
    }
    // Emitted for collected bodies too, and last, since a slot may end the request or delete the
    // object.
    emit data(chunk);
}

void HttpRequest::onFinished() {
    if (!m_reply) return;
    QPointer<HttpRequest> self(this);
    QPointer<QNetworkReply> reply(m_reply);
    onReadyRead();  // whatever is left in the buffer
    // The last read can itself end the request, for example by exceeding a limit; finished() has
    // then been sent already.
    if (!self || m_reply != reply || !m_reply) return;
    announceStatus();
    if (!self || m_reply != reply || !m_reply) return;

    const QNetworkReply::NetworkError err = m_reply->error();
    // The decoder is asked for its end only when the transfer itself ended in order, so a lost
    // connection is reported as Network and not as Decoding.
    if (m_decoder && (err == QNetworkReply::NoError || isHttpStatusError(err)) && !m_decoder->finish()) {
        fail(HttpResult::Failure::Decoding, QStringLiteral("cannot decode the answer: ") + m_decoder->errorString());
        return;
    }
    const bool success = m_result.status >= 200 && m_result.status < 300;
    // Failure tells how the exchange went, not whether the status is good: a 404 ends as None
    // although ok() is false, a 200 whose body Qt could not decode as Decoding, and a refused
    // connection as Network with status 0.
    if (err == QNetworkReply::NoError) {
        m_result.failure = HttpResult::Failure::None;
    } else if (m_statusAnnounced && success && isHttpStatusError(err)) {
        // A 2xx status with an error: Qt could not decode the body (a broken
        // or over-large Content-Encoding); what arrived is not the answer.
        m_result.failure = HttpResult::Failure::Decoding;
    } else if (m_statusAnnounced && isHttpStatusError(err)) {
        m_result.failure = HttpResult::Failure::None;
    } else {
        m_result.failure = HttpResult::Failure::Network;
    }
    if (!m_result.ok()) {
        m_result.errorText = m_reply->errorString();
        // Some answers are no error to Qt and yet not ok(), such as a 304. Its error string says
        // nothing useful then, so the text becomes "HTTP status 304".
        if (m_result.errorText.isEmpty() || err == QNetworkReply::NoError)
            m_result.errorText = QStringLiteral("HTTP status %1").arg(m_result.status);
    }
    // A slot may call send(), which resets m_result; the local copy stays intact for the slots
    // that run after it.
    const HttpResult result = m_result;
    cleanUp();
    emit finished(result);
}

void HttpRequest::onIdle() {
    if (m_reply) fail(HttpResult::Failure::TimedOut, QStringLiteral("no transfer for %1 ms").arg(m_idleTimeoutMs));
}

void HttpRequest::onDeadline() {
    if (m_reply)
        fail(HttpResult::Failure::Deadline,
             QStringLiteral("no complete answer within %1 ms").arg(m_deadlineMs));
}

// finished() is emitted before this returns. Without a running request nothing happens.
void HttpRequest::abort() {
    if (m_reply) fail(HttpResult::Failure::Aborted, QStringLiteral("aborted"));
}

void HttpRequest::fail(HttpResult::Failure failure, const QString& text) {
    // The copy keeps whatever had arrived, so a failed result can carry a status, headers and part
    // of the body.
    HttpResult result = m_result;
    result.failure = failure;
    result.errorText = text;
    cleanUp();
    emit finished(result);
}

void HttpRequest::cleanUp() {
    m_idleTimer->stop();
    m_deadlineTimer->stop();
    if (m_reply) {
        QNetworkReply* r = m_reply;
        // m_reply is cleared and the reply disconnected before abort(), which emits finished() at
        // once and would otherwise lead back into onFinished() and report twice.
        m_reply = nullptr;
        r->disconnect(this);
        r->abort();
        // This often runs inside a slot called by that very reply, so it must not be deleted on
        // the spot. m_result is left alone, which keeps responseHeaderValues() valid after the
        // end.
        r->deleteLater();
    }
}
