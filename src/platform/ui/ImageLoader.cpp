/*
 * Turns an address into one decoded picture or one failure text. Each load is a self-deleting job:
 * web addresses go through an HttpRequest, other sources are read as files from the event loop,
 * and both paths meet in finishBytes, which decodes and reports. A finished flag lets only the
 * first outcome through, and cancelling sets the same flag.
 */
#include "platform/ui/ImageLoader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTimer>
#include <QUrl>
#include "platform/core/HttpRequest.h"

ImageLoader::ImageLoader(QObject* context, QString source, Done done)
    : QObject(context), m_source(std::move(source)), m_done(std::move(done)) {}

QString ImageLoader::failureText(const QString& source, const QString& why) {
    return QStringLiteral("Error #2036: Load Never Completed (%1). URL: %2").arg(why, source);
}

ImageLoader* ImageLoader::load(const QString& source, QObject* context, Done done, int idleTimeoutMs) {
    // The context is the job's parent, so destroying it also ends the load without a report.
    auto* job = new ImageLoader(context, source, std::move(done));
    const QUrl url(source);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // As a child of the job, the request is destroyed along with it.
        auto* request = new HttpRequest(job);
        request->setMaxBodySize(MAX_BYTES);
        request->setIdleTimeout(idleTimeoutMs);
        connect(request, &HttpRequest::finished, job, [job](const HttpResult& r) {
            if (r.ok())
                job->finishBytes(true, r.body, {});
            else
                job->finishBytes(
                    false, {}, r.errorText.isEmpty() ? QStringLiteral("HTTP %1").arg(r.status) : r.errorText);
        });
        request->get(url);
        return job;
    }
    const QString path = url.isLocalFile() ? url.toLocalFile() : source;
    // Deferred so that the caller holds the returned job before any result; with the job as timer
    // context, nothing runs once it is deleted.
    QTimer::singleShot(0, job, [job, path] {
        if (path.isEmpty()) return job->finishBytes(false, {}, QStringLiteral("no address"));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return job->finishBytes(false, {}, f.errorString());
        // Checked before reading, so an oversized file never fills memory; exactly MAX_BYTES still
        // passes.
        if (f.size() > MAX_BYTES) return job->finishBytes(false, {}, QStringLiteral("file too large"));
        job->finishBytes(true, f.readAll(), {});
    });
    return job;
}

void ImageLoader::cancel() {
    m_finished = true;
    m_done = nullptr;
    // Deferred deletion lets cancel be called from inside the job's own callbacks.
    deleteLater();
}

QImage ImageLoader::decode(const QByteArray& bytes, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return QImage();
    };
    if (bytes.isEmpty()) return fail(QStringLiteral("empty answer"));
    // A PNG ends with its IEND chunk, a JPEG with its end-of-image marker;
    // decoders would show a picture cut short as a half grey one.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        // The type name of a closing IEND chunk starts 8 bytes before the end; up to 4 stray bytes
        // after it are accepted. In a 100-byte file it belongs at 92, and 88 is the lowest
        // position that passes. The size test is needed because a missing IEND gives -1, which is
        // not below a negative limit.
        if (bytes.size() < 12 || bytes.lastIndexOf("IEND") < bytes.size() - 12)
            return fail(QStringLiteral("truncated PNG"));
    } else if (bytes.startsWith("\xFF\xD8")) {
        // Searching the last 16 bytes tolerates up to 14 bytes of padding after the marker.
        const QByteArray tail = bytes.right(16);
        if (!tail.contains("\xFF\xD9")) return fail(QStringLiteral("truncated JPEG"));
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) return fail(QStringLiteral("not a picture"));
    QImage img = reader.read();
    if (img.isNull()) return fail(QStringLiteral("undecodable picture: ") + reader.errorString());
    return img;
}

void ImageLoader::finishBytes(bool ok, const QByteArray& bytes, const QString& why) {
    if (m_finished) return;
    m_finished = true;
    // Moved to a local, so the callback no longer depends on the job's member while it runs.
    Done done = std::move(m_done);
    deleteLater();
    ImageLoadResult r;
    r.source = m_source;
    if (ok) {
        QString decodeError;
        r.image = decode(bytes, &decodeError);
        r.ok = !r.image.isNull();
        if (r.ok)
            r.bytes = bytes;
        else
            r.error = failureText(m_source, decodeError);
    } else {
        r.error = failureText(m_source, why);
    }
    if (done) done(r);
}
