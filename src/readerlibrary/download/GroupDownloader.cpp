/*
 * Drives one group as a chain of callbacks: nextChunk() picks the chunk, fetchChunk() streams or
 * copies it into m_file, and onChunkFinished() either advances the index or rolls the file back
 * and tries again. After the last chunk fileComplete() moves a media file into place or hands an
 * archive to startUnzip(), whose outcome returns through onUnzipFinished(). The steps share
 * m_file, _currentChunkIndex, m_chunkStart and m_writeError. stop() sets m_cancelled, which is
 * never cleared, so the chunk and unpack steps check it before they go on and a stopped object
 * runs no further group.
 */
#include "readerlibrary/download/GroupDownloader.h"
#include <QDir>
#include <QFileInfo>
#include <limits>
#include "platform/core/FileOps.h"
#include "platform/core/HttpRequest.h"
#include "platform/core/Log.h"
#include "platform/core/Timer.h"
#include "readerlibrary/download/ImportedIssueCheck.h"

namespace {
const QString kTag = QStringLiteral("GroupDownloader");

DownloadError errorOf(const HttpResult& result) {
    switch (result.failure) {
        case HttpResult::Failure::None:
            return DownloadError::ServerAnswer;  // a complete answer, not 2xx
        // The stream limit is the chunk size, so an overlong body counts as a damaged chunk and
        // not as a network fault.
        case HttpResult::Failure::TooLarge:
            return DownloadError::DamagedChunk;
        case HttpResult::Failure::Decoding:
            return DownloadError::ServerAnswer;
        default:
            return DownloadError::Network;
    }
}
}  // namespace

// An archive is temporary anyway and is written under its own name; a media file "a.mp4" grows as
// "a.mp4.part" until fileComplete() renames it.
QString GroupDownloader::partFile(const GroupInfo& job) {
    return job.isUnzip ? job.writeFile : job.writeFile + QStringLiteral(".part");
}

GroupDownloader::GroupDownloader(DownloadPolicy policy, QObject* parent) : QObject(parent), m_policy(policy) {}

GroupDownloader::~GroupDownloader() { stop(); }

double GroupDownloader::progress() const {
    const qsizetype total = groupInfo.chunklist.size();
    return total > 0 ? double(_currentChunkIndex) / double(total) : 1.0;
}

void GroupDownloader::start(const GroupInfo& job) {
    groupInfo = job;
    _currentChunkIndex = 0;
    m_unpackTriesLeft = m_policy.unpackRetries;
    FileOps::makePrivatePath(QFileInfo(job.writeFile).absolutePath());
    m_file.setFileName(partFile(job));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !m_file.setPermissions(FileOps::PRIVATE_FILE)) {
        const QString text = QStringLiteral("Cannot write %1: %2").arg(partFile(job), m_file.errorString());
        Timer::once(0, this, [this, text] { fail(DownloadError::WriteFailed, text); });
        return;
    }
    nextChunk();
}

void GroupDownloader::stop() {
    m_cancelled = true;
    if (loader) {
        // Disconnected before abort(), so that a signal sent while aborting cannot re-enter
        // onChunkFinished().
        loader->disconnect(this);
        loader->abort();
        loader->deleteLater();
        loader = nullptr;
    }
    if (unzipper) {
        unzipper->stop();
        unzipper->deleteLater();
        unzipper = nullptr;
    }
    if (m_file.isOpen()) {
        m_file.close();
        if (!groupInfo.isUnzip) dropPartFile();
    }
}

void GroupDownloader::dropPartFile() {
    if (!groupInfo.writeFile.isEmpty()) QFile::remove(partFile(groupInfo));
}

// Every chunk but the group's last is exactly one chunk long, the last no
// longer, and none is empty.
bool GroupDownloader::checkChunkLength(qint64 length, QString* error) const {
    const bool last = _currentChunkIndex == groupInfo.chunklist.size() - 1;
    if (length <= 0) {
        *error = QStringLiteral("empty chunk");
        return false;
    }
    if (groupInfo.chunkSize <= 0) return true;
    // With a chunk size of 1000, lengths 1000, 1000 and 400 pass for three chunks, but 400 for the
    // second fails, since a short middle chunk would shift the bytes after it.
    if (length > groupInfo.chunkSize || (!last && length != groupInfo.chunkSize)) {
        *error =
            QStringLiteral("chunk of %1 bytes, the chunk size is %2").arg(length).arg(groupInfo.chunkSize);
        return false;
    }
    return true;
}

void GroupDownloader::nextChunk() {
    if (m_cancelled) return;
    if (_currentChunkIndex >= groupInfo.chunklist.size()) {
        m_file.close();
        // Deferred because this may run inside the loader's finished signal, and fileComplete()
        // gives the loader up.
        Timer::once(0, this, [this] { fileComplete(); });
        return;
    }
    // Retries call fetchChunk() directly and so bypass this reset; with chunkRetries at 4 a chunk
    // is requested at most five times.
    m_chunkTriesLeft = m_policy.chunkRetries;
    fetchChunk();
}

// A chunk of an issue imported from a folder is a local file.
bool GroupDownloader::appendLocalChunk(const QString& path, QString* error) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, in.errorString());
        return false;
    }
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            *error = QStringLiteral("Cannot read %1: %2").arg(path, in.errorString());
            return false;
        }
        if (n == 0) return true;
        if (m_file.write(buffer.constData(), n) != n) {
            *error = m_file.errorString();
            return false;
        }
    }
}

void GroupDownloader::fetchChunk() {
    // Decoded and encoded again, so that every character is escaped once.
    const QString raw = groupInfo.chunklist.at(_currentChunkIndex);
    const QUrl url(QUrl::fromPercentEncoding(raw.toUtf8()), QUrl::TolerantMode);
    // Marks where this try begins in the joined file; the length check measures from here and a
    // failed try is cut back to here.
    m_chunkStart = m_file.pos();
    // Must be empty at the start of a try, because the data handler drops incoming bytes while an
    // error text is set.
    m_writeError.clear();
    const QString scheme = url.scheme().toLower();
    // A refused address ends the group without passing through onChunkFinished(), so no retries
    // are spent on an address that will not change. The timer keeps finished() out of the caller's
    // stack.
    if (url.isLocalFile() && !groupInfo.allowLocalFiles) {
        Timer::once(0, this, [this, raw] {
            if (m_cancelled) return;
            m_file.close();
            dropPartFile();
            fail(DownloadError::RefusedUrl,
                 QStringLiteral("Refused chunk address %1: not http or https").arg(raw));
        });
        return;
    }
    if (!url.isLocalFile() && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        Timer::once(0, this, [this, raw] {
            if (m_cancelled) return;
            m_file.close();
            dropPartFile();
            fail(DownloadError::RefusedUrl,
                 QStringLiteral("Refused chunk address %1: not http or https").arg(raw));
        });
        return;
    }
    if (url.isLocalFile()) {
        // Resolved, then checked: a name with ".." or a link in the folder
        // must not reach another file of the user.
        const QString path = ImportedIssueCheck::chunkFileInside(url, groupInfo.localChunkFolder);
        if (path.isEmpty()) {
            Timer::once(0, this, [this, raw] {
                if (m_cancelled) return;
                m_file.close();
                dropPartFile();
                fail(DownloadError::RefusedUrl,
                     QStringLiteral("Refused chunk address %1: no file inside the imported folder").arg(raw));
            });
            return;
        }
        Timer::once(0, this, [this, path] {
            if (m_cancelled) return;
            // The local read is reported as an HttpResult, so it goes through the same length
            // check, rollback and retries as a request.
            HttpResult result;
            QString error;
            if (appendLocalChunk(path, &error)) {
                result.status = 200;
            } else {
                result.failure = HttpResult::Failure::Network;
                result.errorText = error;
            }
            onChunkFinished(result);
        });
        return;
    }
    // One request object is reused from chunk to chunk; its handlers are connected once here,
    // since connecting again per chunk would write a body several times.
    if (!loader) {
        loader = new HttpRequest(this);
        loader->setCollectBody(false);
        connect(loader, &HttpRequest::data, this, [this](const QByteArray& bytes) {
            // Only bodies of successful answers go to the file.
            if (!m_writeError.isEmpty() || m_cancelled) return;
            // A failed write does not end the request; the rest of the body is ignored and
            // onChunkFinished() fails the chunk.
            if (m_file.write(bytes) != bytes.size()) m_writeError = m_file.errorString();
        });
        connect(loader, &HttpRequest::responseStatus, this, [this](int status, const HttpHeaders&) {
            if (status < 200 || status >= 300) m_writeError = QStringLiteral("HTTP status %1").arg(status);
        });
        connect(loader, &HttpRequest::finished, this, &GroupDownloader::onChunkFinished);
    }
    // The bytes are used as sent; an answer longer than a chunk is cut off.
    loader->setIdentityEncoding(true);
    loader->setMaxStreamSize(groupInfo.chunkSize > 0 ? groupInfo.chunkSize : -1);
    // With the default policy a chunk of 1048576 bytes gets 120000 + 1048576 * 1000 / 4096 =
    // 376000 ms.
    loader->setDeadline(m_policy.chunkDeadlineMs(groupInfo.chunkSize));
    loader->setIdleTimeout(m_policy.chunkIdleTimeoutMs);
    loader->get(url);
}

void GroupDownloader::onChunkFinished(const HttpResult& result) {
    if (m_cancelled) return;
    bool ok = result.ok() && m_writeError.isEmpty();
    // A 2xx answer whose bytes could not be written, or a failed request.
    DownloadError error =
        ok ? DownloadError::None : (result.ok() ? DownloadError::WriteFailed : errorOf(result));
    if (ok) {
        m_file.flush();
        if (!checkChunkLength(m_file.pos() - m_chunkStart, &m_writeError)) {
            ok = false;
            error = DownloadError::DamagedChunk;
        }
    }
    if (ok) {
        // Advanced before the signal, so that a receiver reading progress() already sees this
        // chunk counted. A receiver may also call stop(), which nextChunk() then notices.
        ++_currentChunkIndex;
        emit chunkDownloaded();
        nextChunk();
        return;
    }
    // Take back whatever part of the failed answer reached the file.
    m_file.flush();
    // If the chunk began at 2000 and 300 bytes arrived, the file shrinks from 2300 to 2000; the
    // write position goes back too, as the next try takes its start from pos().
    m_file.resize(m_chunkStart);
    m_file.seek(m_chunkStart);
    const QString text = result.ok() ? m_writeError : result.errorText;
    if (m_chunkTriesLeft > 0) {
        --m_chunkTriesLeft;
        Log::info(kTag, QStringLiteral("Chunk %1 failed (%2), trying again").arg(groupInfo.chunklist.at(_currentChunkIndex), text));
        // Retried from the event loop, not from inside the request's own signal.
        Timer::once(0, this, [this] {
            if (!m_cancelled) fetchChunk();
        });
        return;
    }
    m_file.close();
    dropPartFile();
    fail(error, text);
}

void GroupDownloader::fileComplete() {
    if (m_cancelled) return;
    if (groupInfo.isUnzip) {
        startUnzip();
        return;
    }
    cleanUp();
    // The complete file replaces the previous one only now.
    const QString part = partFile(groupInfo);
    // QFile::rename() does not overwrite an existing file, so the old one must be removed first.
    if (QFileInfo::exists(groupInfo.writeFile) && !QFile::remove(groupInfo.writeFile)) {
        QFile::remove(part);
        return fail(DownloadError::WriteFailed, QStringLiteral("Cannot replace %1").arg(groupInfo.writeFile));
    }
    if (!QFile::rename(part, groupInfo.writeFile)) {
        QFile::remove(part);
        return fail(DownloadError::WriteFailed,
                    QStringLiteral("Cannot move %1 into place").arg(groupInfo.writeFile));
    }
    emit finished(DownloadError::None, QString());
}

void GroupDownloader::startUnzip() {
    // On a retry this runs inside the old unzipper's finished signal, hence deleteLater(); a new
    // object is needed because an unzipper that has reported once ignores later results.
    if (unzipper) {
        unzipper->stop();
        unzipper->deleteLater();
    }
    unzipper = new GroupUnzipper(this);
    connect(unzipper, &GroupUnzipper::swfUnzipped, this, &GroupDownloader::swfUnzipped);
    connect(unzipper, &GroupUnzipper::finished, this, &GroupDownloader::onUnzipFinished);
    unzipper->setIssueFolder(groupInfo.issueFolder.isEmpty() ? QFileInfo(groupInfo.writeFile).absolutePath()
                                                             : groupInfo.issueFolder);
    unzipper->setBudget(groupInfo.unpackBudget);
    GroupUnzipper* current = unzipper;
    Timer::once(m_policy.unpackDelayMs, current, [this, current] {
        // The timer belongs to this unzipper, and the pointer check drops a start whose unzipper
        // has since been replaced or released.
        if (!m_cancelled && unzipper == current) current->start(groupInfo.writeFile);
    });
}

void GroupDownloader::fail(DownloadError error, const QString& text) {
    Log::warn(kTag, QStringLiteral("Group failed: %1").arg(text));
    // Stored before the signal, so that error() and errorText() are valid in a receiver. Files are
    // left alone here; callers remove what must go.
    m_lastError = error;
    m_lastErrorText = text;
    emit finished(error, text);
}

// Releases the helpers once their work has ended; unlike stop() it sets no cancel flag and leaves
// m_file alone, and deleteLater() lets it run inside an unzipper's signal.
void GroupDownloader::cleanUp() {
    if (loader) {
        loader->disconnect(this);
        loader->deleteLater();
        loader = nullptr;
    }
    if (unzipper) {
        unzipper->stop();
        unzipper->deleteLater();
        unzipper = nullptr;
    }
}

void GroupDownloader::onUnzipFinished(DownloadError error, const QString& text) {
    if (m_cancelled) return;
    if (error == DownloadError::None) {
        const QString archive = groupInfo.writeFile;
        cleanUp();
        // The temporary archive goes once it has been unpacked.
        QFile::remove(archive);
        groupInfo.writeFile.clear();
        emit finished(DownloadError::None, QString());
        return;
    }
    // Only a damaged archive may unpack on a later try (a file still being
    // flushed); no space or a limit stays as it is.
    if (error == DownloadError::DamagedArchive && m_unpackTriesLeft > 0) {
        // With unpackRetries at 4 the archive is unpacked at most five times, each after the
        // policy's delay.
        --m_unpackTriesLeft;
        startUnzip();
        return;
    }
    cleanUp();
    fail(error, text);
}
