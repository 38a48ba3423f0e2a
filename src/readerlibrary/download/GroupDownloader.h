#pragma once
// Fetches the chunks of one group one after another and appends each body to
// the group's file as it streams in; a zip-archive group is then unpacked by a
// GroupUnzipper. Chunks of an issue imported from a folder are file URLs and
// are read from disk; any other group fetches only http and https chunks.
// A failed chunk is requested again, and the unpack of a damaged archive run
// again on a budget of its own, as often as the DownloadPolicy says. A chunk is good only when it is
// as long as the manifest's chunk size says (the last no longer, none empty);
// a longer answer is cut off as it streams. Requests ask for the identity
// encoding (a gzip or deflate answer is decoded, within the chunk size), have
// the policy's idle time-out and overall deadline scaled by the chunk size, so
// that a server that stops answering or drips cannot hold the group.
// A media file is written under a temporary name and moved into place only
// when complete: a failed group leaves the previous file (or none).
#include <QFile>
#include <QObject>
#include <QPointer>
#include "readerlibrary/download/DownloadError.h"
#include "readerlibrary/download/DownloadPolicy.h"
#include "readerlibrary/download/GroupInfo.h"
#include "readerlibrary/download/GroupUnzipper.h"

class HttpRequest;
struct HttpResult;

class GroupDownloader : public QObject {
    Q_OBJECT
public:
    explicit GroupDownloader(DownloadPolicy policy = {}, QObject* parent = nullptr);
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
    const DownloadPolicy& policy() const { return m_policy; }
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

    DownloadPolicy m_policy;
    int m_chunkTriesLeft = 0;   // further tries of the current chunk
    int m_unpackTriesLeft = 0;  // further tries of the unpack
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
