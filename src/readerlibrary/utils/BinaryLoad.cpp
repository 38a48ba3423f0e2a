/*
 * Reads a web resource or a local file into memory and passes the bytes or an error text to a
 * callback. start() chooses between an HTTP request and a deferred file read, and both report
 * through finish(), which calls back at most once and then lets the object delete itself.
 */
#include "readerlibrary/utils/BinaryLoad.h"
#include "platform/core/HttpRequest.h"
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QUrl>

BinaryLoad::BinaryLoad(QObject* context, Done done) : QObject(context), m_done(std::move(done)) {}

BinaryLoad* BinaryLoad::start(const QString& source, QObject* context, Done done) {
    auto* job = new BinaryLoad(context, std::move(done));
    const QUrl url(source);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (web) {
        auto* request = new HttpRequest(job);
        request->setMaxBodySize(MAX_BYTES);
        request->setIdleTimeout(30000);
        connect(request, &HttpRequest::finished, job, [job](const HttpResult& r) {
            if (r.ok()) job->finish(true, r.body, {});
            else job->finish(false, {}, r.errorText.isEmpty() ? QStringLiteral("HTTP %1").arg(r.status) : r.errorText);
        });
        request->get(url);
        return job;
    }
    const QString path = url.isLocalFile() ? url.toLocalFile() : source;
    // Deferred to the event loop, so the callback cannot run before start() has returned the job.
    QTimer::singleShot(0, job, [job, path] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return job->finish(false, {}, f.errorString());
        if (f.size() > MAX_BYTES) return job->finish(false, {}, QStringLiteral("file too large"));
        job->finish(true, f.readAll(), {});
    });
    return job;
}

void BinaryLoad::cancel() {
    // Deletion is deferred, so the flag silences a result that arrives before it.
    m_cancelled = true;
    deleteLater();
}

void BinaryLoad::finish(bool ok, const QByteArray& bytes, const QString& error) {
    if (m_cancelled) return;
    // Marks the job as done before the callback runs, so a nested finish() returns at once.
    m_cancelled = true;
    Done done = std::move(m_done);
    deleteLater();
    if (done) done(ok, bytes, error);
}
