#pragma once
// Fetches the chunks of one group one after another and appends each body to
// the group's file as it streams in; a zip-archive group is then unpacked by a
// GroupUnzipper. Chunks of an issue imported from a folder are file URLs and
// are read from disk; any other group fetches only http and https chunks.
// Each chunk is tried up to five times; the unpack of a damaged archive is
// tried up to five times on a budget of its own. A chunk is good only when it is
// as long as the manifest's chunk size says (the last no longer, none empty);
// a longer answer is cut off as it streams. Requests ask for the identity
// encoding, have an idle time-out and an overall deadline scaled by the chunk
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

class GroupDownloaderDelegate {
public:
    virtual ~GroupDownloaderDelegate() = default;
    virtual void onChunkDownloaded() = 0;
    virtual void onGroupComplete() = 0;
    virtual void onSwfUnzipped(const QString& nativePath) = 0;
    virtual void onError(const QString& text) = 0;
    // The failure with its kind; by default only the text goes on.
    virtual void onFailure(DownloadError error, const QString& text) {
        Q_UNUSED(error);
        onError(text);
    }
};

class GroupDownloader : public QObject, private GroupUnzipperDelegate {
    Q_OBJECT
public:
    explicit GroupDownloader(QObject* parent = nullptr);
    ~GroupDownloader() override;

    GroupDownloaderDelegate* delegate = nullptr;

    void download(const GroupInfo& job);
    // Ends the transfer and the unpack at once; nothing more is written.
    void cancel();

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

    void swfUnzipped(const QString& nativePath) override;
    void onComplete() override;
    void onError(const QString& text) override;
    void onUnzipFailure(DownloadError error, const QString& text) override;

    QFile m_file;
    DownloadError m_lastError = DownloadError::None;
    qint64 m_chunkStart = 0;
    QString m_writeError;
    GroupUnzipper* unzipper = nullptr;
    GroupInfo groupInfo;
    int _currentChunkIndex = 0;
    HttpRequest* loader = nullptr;
    bool m_cancelled = false;
};
