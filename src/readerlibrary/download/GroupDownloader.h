#pragma once
// Fetches the chunks of one group and writes each body into the group's file
// as it streams in; a zip-archive group is then unpacked by a GroupUnzipper.
// When the manifest gives the chunk size, every chunk has its own place in the
// file (index times the chunk size), so that a small window of chunk requests
// (DownloadPolicy::chunkWindow) runs at once on the thread's connection pool;
// without a chunk size the chunks come one after another. Chunks of an issue
// imported from a folder are file URLs and are read from disk, one after
// another; any other group fetches only http and https chunks.
// A failed chunk is requested again, and the unpack of a damaged archive run
// again on a budget of its own, as often as the DownloadPolicy says. A chunk is good only when it is
// as long as the manifest's chunk size says (the last no longer, none empty);
// a longer answer is cut off as it streams. Requests ask for the identity
// encoding (a gzip or deflate answer is decoded, within the chunk size), have
// the policy's idle time-out and overall deadline scaled by the chunk size, so
// that a server that stops answering or drips cannot hold the group.
// A media file is written under a temporary name and moved into place only
// when complete: a failed group leaves the previous file (or none).
// transferred() tells that every chunk is in; an owner that overlaps the
// transfer of one group with the unpack of the one before holds the unpack
// (or the move into place) with setUnpackHeld() until that one has finished.
#include <QFile>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>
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

    // While held, a group whose chunks are all in waits before its unpack or
    // its move into place; releasing it goes on at once. Not held by default.
    void setUnpackHeld(bool held);

signals:
    void chunkDownloaded();
    // Every chunk is in the group's file; the unpack or the move follows.
    void transferred();
    // A page movie of the group is in place (native path).
    void swfUnzipped(const QString& nativePath);
    // The one result: DownloadError::None when the group is complete.
    void finished(DownloadError error, const QString& text);

public:
    const DownloadPolicy& policy() const { return m_policy; }
    // The file a group's bytes are joined in before it is complete.
    static QString partFile(const GroupInfo& job);

private:
    // One chunk request under way.
    struct Slot {
        HttpRequest* request = nullptr;
        int chunk = -1;          // the chunk it fetches; -1: idle
        int triesLeft = 0;       // further tries of that chunk
        qint64 received = 0;     // body bytes of the current try written so far
        QString writeError;      // why the current answer is not taken
    };

    qint64 chunkOffset(int chunk) const;
    int window() const;
    int chunksInFlight() const;
    void fillWindow();
    void fetchChunk(Slot& slot);
    void refuse(const QString& raw, const QString& why);
    void readLocalChunk(Slot& slot, const QString& path);
    bool writeLocalChunk(Slot& slot, const QString& path, QString* error);
    HttpRequest* requestFor(Slot& slot);
    void onChunkData(Slot& slot, const QByteArray& bytes);
    void onChunkFinished(Slot& slot, const HttpResult& result);
    void allChunksIn();
    void fileComplete();
    void startUnzip();
    void fail(DownloadError error, const QString& text);
    void stopTransfers();
    void cleanUp();
    void dropPartFile();
    bool checkChunkLength(int chunk, qint64 length, QString* error) const;

    void onUnzipFinished(DownloadError error, const QString& text);

    DownloadPolicy m_policy;
    int m_unpackTriesLeft = 0;  // further tries of the unpack
    QFile m_file;
    DownloadError m_lastError = DownloadError::None;
    QString m_lastErrorText;
    GroupUnzipper* unzipper = nullptr;
    GroupInfo groupInfo;
    std::vector<std::unique_ptr<Slot>> m_slots;
    int m_nextChunk = 0;        // the next chunk not yet asked for
    int m_goodChunks = 0;       // chunks in place
    int m_goodInARow = 0;       // chunks in a row that arrived good
    qint64 m_joinedEnd = 0;     // where the next chunk goes without a chunk size
    qint64 m_fileLength = 0;    // the length of the complete file
    bool m_placedByIndex = false;  // every chunk has its own place in the file
    bool m_allIn = false;
    bool m_waitingToPlace = false;  // all in, the unpack or move not yet begun
    bool m_unpackHeld = false;
    bool m_over = false;            // failed or refused: nothing more is fetched
    bool m_ownsPartFile = false;    // this run made the part file and has not let it go
    bool m_cancelled = false;
};
