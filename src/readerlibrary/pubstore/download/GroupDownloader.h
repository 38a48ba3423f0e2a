#pragma once
// Fetches the chunks of one group one after another and appends each body to
// the group's file as it streams in; a zip-archive group is then unpacked by a
// GroupUnzipper. Chunks of an issue imported from a folder are file URLs and
// are read from disk; any other group fetches only http and https chunks.
// Each chunk is tried up to five times; the unpack of a damaged archive is
// tried up to five times on a budget of its own. A chunk is good only when it is
// as long as the manifest's chunk size says (the last no longer, none empty);
// a longer answer is cut off as it streams. Requests ask for the identity
// encoding (a gzip or deflate answer is decoded, within the chunk size), have an idle time-out and an overall deadline scaled by the chunk
// size, so that a server that stops answering or drips cannot hold the group.
// A media file is written under a temporary name and moved into place only
// when complete: a failed group leaves the previous file (or none).
#include <QFile>
#include <QObject>
#include <QPointer>
#include "readerlibrary/pubstore/download/DownloadError.h"
#include "readerlibrary/pubstore/download/GroupInfo.h"
#include "readerlibrary/pubstore/download/GroupUnzipper.h"

class HttpRequest;
struct HttpResult;

class GroupDownloader : public QObject {
    Q_OBJECT
public:
    explicit GroupDownloader(QObject* parent = nullptr);
    ~GroupDownloader() override;

    // Starts the group; finished() follows once.
    void start(const GroupInfo& job);
    void download(const GroupInfo& job) { start(job); }
    // Ends the transfer and the unpack at once; nothing more is written or
    // reported.
    void stop();
    void cancel() { stop(); }

    DownloadError error() const { return m_lastError; }
    QString errorText() const { return m_lastErrorText; }
    // The share of the group's chunks in place, 0 to 1.
    double progress() const;

signals:
    void chunkDownloaded();
    // A page movie of the group is in place (native path).
    void swfUnzipped(const QString& nativePath);
    // The one result: DownloadError::None when the group is complete.
    void finished(DownloadError error, const QString& text);

public:
    int retryCounter = 4;       // further tries of the current chunk
    int unzipRetryCounter = 4;  // further tries of the unpack

    // Milliseconds without any transfer after which a chunk request fails.
    static int idleTimeoutMs();
    static void setIdleTimeoutMs(int ms);
    // Delay between a complete group file and the start of its unpack.
    static int unzipDelayMs();
    static void setUnzipDelayMs(int ms);
    // The overall deadline of one chunk request: a fixed part plus the time
    // the chunk takes at the slowest rate still taken for a working link.
    static void setDeadline(int baseMs, qint64 minBytesPerSecond);
    static int chunkDeadlineMs(qint64 chunkSize);
    // The file a group's bytes are joined in before it is complete.
    static QString partFile(const GroupInfo& job);

private:
    void nextChunk();
    void fetchChunk();
    bool appendLocalChunk(const QString& path, QString* error);
    void onChunkFinished(const HttpResult& result);
    void fileComplete();
    void startUnzip();
    void fail(DownloadError error, const QString& text);
    void cleanUp();
    void dropPartFile();
    bool checkChunkLength(qint64 length, QString* error) const;

    void onUnzipFinished(DownloadError error, const QString& text);

    QFile m_file;
    DownloadError m_lastError = DownloadError::None;
    QString m_lastErrorText;
    qint64 m_chunkStart = 0;
    QString m_writeError;
    GroupUnzipper* unzipper = nullptr;
    GroupInfo groupInfo;
    int _currentChunkIndex = 0;
    HttpRequest* loader = nullptr;
    bool m_cancelled = false;
};
