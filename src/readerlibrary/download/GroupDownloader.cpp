#include "readerlibrary/download/GroupDownloader.h"
#include <QDir>
#include <QFileInfo>
#include <algorithm>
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
        case HttpResult::Failure::TooLarge:
            return DownloadError::DamagedChunk;
        case HttpResult::Failure::Decoding:
            return DownloadError::ServerAnswer;
        default:
            return DownloadError::Network;
    }
}
}  // namespace

QString GroupDownloader::partFile(const GroupInfo& job) {
    return job.isUnzip ? job.writeFile : job.writeFile + QStringLiteral(".part");
}

GroupDownloader::GroupDownloader(DownloadPolicy policy, QObject* parent) : QObject(parent), m_policy(policy) {}

GroupDownloader::~GroupDownloader() { stop(); }

double GroupDownloader::progress() const {
    const qsizetype total = groupInfo.chunklist.size();
    return total > 0 ? double(m_goodChunks) / double(total) : 1.0;
}

void GroupDownloader::start(const GroupInfo& job) {
    groupInfo = job;
    m_nextChunk = 0;
    m_goodChunks = 0;
    m_goodInARow = 0;
    m_joinedEnd = 0;
    m_fileLength = 0;
    m_allIn = false;
    m_waitingToPlace = false;
    m_over = false;
    const qint64 count = std::max<qint64>(1, job.chunklist.size());
    m_placedByIndex = job.chunkSize > 0 && !job.allowLocalFiles &&
                      job.chunkSize <= std::numeric_limits<qint64>::max() / count;
    m_unpackTriesLeft = m_policy.unpackRetries;
    FileOps::makePrivatePath(QFileInfo(job.writeFile).absolutePath());
    m_file.setFileName(partFile(job));
    // Unbuffered: every body arrives in large pieces and goes to its own place.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        !m_file.setPermissions(FileOps::PRIVATE_FILE)) {
        const QString text = QStringLiteral("Cannot write %1: %2").arg(partFile(job), m_file.errorString());
        m_over = true;
        Timer::once(0, this, [this, text] { fail(DownloadError::WriteFailed, text); });
        return;
    }
    m_ownsPartFile = true;
    fillWindow();
}

void GroupDownloader::setUnpackHeld(bool held) {
    m_unpackHeld = held;
    if (held || !m_waitingToPlace) return;
    // Not from inside the caller's own report.
    Timer::once(0, this, [this] {
        if (m_cancelled || m_unpackHeld || !m_waitingToPlace) return;
        m_waitingToPlace = false;
        fileComplete();
    });
}

void GroupDownloader::stop() {
    m_cancelled = true;
    stopTransfers();
    if (unzipper) {
        unzipper->stop();
        unzipper->deleteLater();
        unzipper = nullptr;
    }
    // Also a media file whose chunks are all in but that waits for its move.
    m_file.close();
    if (!groupInfo.isUnzip) dropPartFile();
}

// The requests end; the slots stay, so that a report already queued for one
// finds it (and sees that the group is over).
void GroupDownloader::stopTransfers() {
    for (const auto& slot : m_slots) {
        slot->chunk = -1;
        if (!slot->request) continue;
        slot->request->disconnect(this);
        slot->request->abort();
        slot->request->deleteLater();
        slot->request = nullptr;
    }
}

// Only the file this run made: a later run of the same group may have made
// it again by the time this one is deleted.
void GroupDownloader::dropPartFile() {
    if (m_ownsPartFile && !groupInfo.writeFile.isEmpty()) QFile::remove(partFile(groupInfo));
    m_ownsPartFile = false;
}

// With a chunk size every chunk has its own place; without one a chunk goes
// after the chunks before it.
qint64 GroupDownloader::chunkOffset(int chunk) const {
    return m_placedByIndex ? qint64(chunk) * groupInfo.chunkSize : m_joinedEnd;
}

int GroupDownloader::window() const {
    if (!m_placedByIndex || m_goodInARow < m_policy.goodChunksToWiden) return 1;
    return std::max(1, m_policy.chunkWindow);
}

int GroupDownloader::chunksInFlight() const {
    int n = 0;
    for (const auto& slot : m_slots)
        if (slot->chunk >= 0) ++n;
    return n;
}

// Every chunk but the group's last is exactly one chunk long, the last no
// longer, and none is empty.
bool GroupDownloader::checkChunkLength(int chunk, qint64 length, QString* error) const {
    const bool last = chunk == groupInfo.chunklist.size() - 1;
    if (length <= 0) {
        *error = QStringLiteral("empty chunk");
        return false;
    }
    if (groupInfo.chunkSize <= 0) return true;
    if (length > groupInfo.chunkSize || (!last && length != groupInfo.chunkSize)) {
        *error =
            QStringLiteral("chunk of %1 bytes, the chunk size is %2").arg(length).arg(groupInfo.chunkSize);
        return false;
    }
    return true;
}

void GroupDownloader::fillWindow() {
    if (m_cancelled || m_over || m_allIn) return;
    const int total = int(groupInfo.chunklist.size());
    if (m_goodChunks >= total) {
        allChunksIn();
        return;
    }
    while (m_nextChunk < total && chunksInFlight() < window()) {
        Slot* idle = nullptr;
        for (const auto& slot : m_slots)
            if (slot->chunk < 0) idle = slot.get();
        if (!idle) idle = m_slots.emplace_back(std::make_unique<Slot>()).get();
        idle->chunk = m_nextChunk++;
        idle->triesLeft = m_policy.chunkRetries;
        fetchChunk(*idle);
        if (m_over) return;
    }
}

// A chunk address that is not to be fetched ends the group.
void GroupDownloader::refuse(const QString& raw, const QString& why) {
    m_over = true;
    stopTransfers();
    m_file.close();
    dropPartFile();
    Timer::once(0, this, [this, raw, why] {
        if (!m_cancelled) fail(DownloadError::RefusedUrl, QStringLiteral("Refused chunk address %1: %2").arg(raw, why));
    });
}

// A chunk of an issue imported from a folder is a local file.
bool GroupDownloader::writeLocalChunk(Slot& slot, const QString& path, QString* error) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read %1: %2").arg(path, in.errorString());
        return false;
    }
    if (!m_file.seek(chunkOffset(slot.chunk))) {
        *error = m_file.errorString();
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
        slot.received += n;
    }
}

void GroupDownloader::readLocalChunk(Slot& slot, const QString& path) {
    HttpResult result;
    QString error;
    if (writeLocalChunk(slot, path, &error)) {
        result.status = 200;
    } else {
        result.failure = HttpResult::Failure::Network;
        result.errorText = error;
    }
    onChunkFinished(slot, result);
}

HttpRequest* GroupDownloader::requestFor(Slot& slot) {
    if (slot.request) return slot.request;
    Slot* s = &slot;
    slot.request = new HttpRequest(this);
    slot.request->setCollectBody(false);
    connect(slot.request, &HttpRequest::data, this, [this, s](const QByteArray& bytes) { onChunkData(*s, bytes); });
    connect(slot.request, &HttpRequest::responseStatus, this, [s](int status, const HttpHeaders&) {
        if (status < 200 || status >= 300) s->writeError = QStringLiteral("HTTP status %1").arg(status);
    });
    connect(slot.request, &HttpRequest::finished, this,
            [this, s](const HttpResult& result) { onChunkFinished(*s, result); });
    return slot.request;
}

void GroupDownloader::fetchChunk(Slot& slot) {
    // Decoded and encoded again, so that every character is escaped once.
    const QString raw = groupInfo.chunklist.at(slot.chunk);
    const QUrl url(QUrl::fromPercentEncoding(raw.toUtf8()), QUrl::TolerantMode);
    slot.received = 0;
    slot.writeError.clear();
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if ((url.isLocalFile() && !groupInfo.allowLocalFiles) || (!url.isLocalFile() && !web))
        return refuse(raw, QStringLiteral("not http or https"));
    if (url.isLocalFile()) {
        // Resolved, then checked: a name with ".." or a link in the folder
        // must not reach another file of the user.
        const QString path = ImportedIssueCheck::chunkFileInside(url, groupInfo.localChunkFolder);
        if (path.isEmpty()) return refuse(raw, QStringLiteral("no file inside the imported folder"));
        Slot* s = &slot;
        Timer::once(0, this, [this, s, path] {
            if (!m_cancelled && !m_over) readLocalChunk(*s, path);
        });
        return;
    }
    HttpRequest* request = requestFor(slot);
    // The bytes are used as sent; an answer longer than a chunk is cut off.
    request->setIdentityEncoding(true);
    request->setMaxStreamSize(groupInfo.chunkSize > 0 ? groupInfo.chunkSize : -1);
    request->setDeadline(m_policy.chunkDeadlineMs(groupInfo.chunkSize));
    request->setIdleTimeout(m_policy.chunkIdleTimeoutMs);
    request->get(url);
}

// Only bodies of successful answers go to the file, each at its chunk's place.
void GroupDownloader::onChunkData(Slot& slot, const QByteArray& bytes) {
    if (!slot.writeError.isEmpty() || m_cancelled || m_over || slot.chunk < 0) return;
    if (!m_file.seek(chunkOffset(slot.chunk) + slot.received) || m_file.write(bytes) != bytes.size()) {
        slot.writeError = m_file.errorString();
        return;
    }
    slot.received += bytes.size();
}

void GroupDownloader::onChunkFinished(Slot& slot, const HttpResult& result) {
    if (m_cancelled || m_over || slot.chunk < 0) return;
    bool ok = result.ok() && slot.writeError.isEmpty();
    // A 2xx answer whose bytes could not be written, or a failed request.
    DownloadError error =
        ok ? DownloadError::None : (result.ok() ? DownloadError::WriteFailed : errorOf(result));
    QString text = result.ok() ? slot.writeError : result.errorText;
    if (ok && !checkChunkLength(slot.chunk, slot.received, &text)) {
        ok = false;
        error = DownloadError::DamagedChunk;
    }
    const qint64 start = chunkOffset(slot.chunk);
    if (ok) {
        const qint64 end = start + slot.received;
        if (!m_placedByIndex) m_joinedEnd = end;
        m_fileLength = std::max(m_fileLength, end);
        slot.chunk = -1;
        ++m_goodChunks;
        ++m_goodInARow;
        QPointer<GroupDownloader> self(this);
        emit chunkDownloaded();
        if (self) fillWindow();
        return;
    }
    m_goodInARow = 0;
    // Chunks one after another: take back whatever part of the failed answer
    // reached the file. A placed chunk's try is overwritten by the next one,
    // and the complete file is cut to its length.
    if (!m_placedByIndex) m_file.resize(start);
    if (slot.triesLeft > 0) {
        --slot.triesLeft;
        Log::info(kTag, QStringLiteral("Chunk %1 failed (%2), trying again").arg(groupInfo.chunklist.at(slot.chunk), text));
        // Retried from the event loop, not from inside the request's own signal.
        Slot* s = &slot;
        Timer::once(0, this, [this, s] {
            if (!m_cancelled && !m_over) fetchChunk(*s);
        });
        return;
    }
    m_over = true;
    stopTransfers();
    m_file.close();
    dropPartFile();
    fail(error, text);
}

void GroupDownloader::allChunksIn() {
    m_allIn = true;
    // A longer failed try of the last chunk may have left bytes past the end.
    if (m_file.size() != m_fileLength && !m_file.resize(m_fileLength)) {
        const QString text = QStringLiteral("Cannot write %1: %2").arg(partFile(groupInfo), m_file.errorString());
        m_over = true;
        m_file.close();
        dropPartFile();
        Timer::once(0, this, [this, text] {
            if (!m_cancelled) fail(DownloadError::WriteFailed, text);
        });
        return;
    }
    m_file.close();
    Timer::once(0, this, [this] {
        if (m_cancelled) return;
        QPointer<GroupDownloader> self(this);
        m_waitingToPlace = true;
        emit transferred();
        if (!self || m_cancelled || m_unpackHeld || !m_waitingToPlace) return;
        m_waitingToPlace = false;
        fileComplete();
    });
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
    m_ownsPartFile = false;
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
        if (!m_cancelled && unzipper == current) current->start(groupInfo.writeFile);
    });
}

void GroupDownloader::fail(DownloadError error, const QString& text) {
    m_over = true;
    Log::warn(kTag, QStringLiteral("Group failed: %1").arg(text));
    m_lastError = error;
    m_lastErrorText = text;
    emit finished(error, text);
}

void GroupDownloader::cleanUp() {
    stopTransfers();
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
        --m_unpackTriesLeft;
        startUnzip();
        return;
    }
    cleanUp();
    fail(error, text);
}
