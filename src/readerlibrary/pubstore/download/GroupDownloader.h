#pragma once
// Fetches the chunks of one group one after another and appends each body to
// the group's file as it streams in; a zip-archive group is then unpacked by a
// GroupUnzipper. Chunks of an issue imported from a folder are file URLs and
// are read from disk. Each chunk is tried up to five times; what is left of the
// last chunk's budget is the budget of the unpack attempts. Requests have an
// idle time-out so that a server that stops answering cannot hold the group.
#include "readerlibrary/pubstore/download/GroupInfo.h"
#include "readerlibrary/pubstore/download/GroupUnzipper.h"
#include <QFile>
#include <QObject>
#include <QPointer>

class HttpRequest;
struct HttpResult;

class GroupDownloaderDelegate {
public:
    virtual ~GroupDownloaderDelegate() = default;
    virtual void onChunkDownloaded() = 0;
    virtual void onGroupComplete() = 0;
    virtual void onSwfUnzipped(const QString& nativePath) = 0;
    virtual void onError(const QString& text) = 0;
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

    int retryCounter = 4;

    // Milliseconds without any transfer after which a chunk request fails.
    static int idleTimeoutMs();
    static void setIdleTimeoutMs(int ms);
    // Delay between a complete group file and the start of its unpack.
    static int unzipDelayMs();
    static void setUnzipDelayMs(int ms);

private:
    void nextChunk();
    void fetchChunk();
    bool appendLocalChunk(const QString& path, QString* error);
    void onChunkFinished(const HttpResult& result);
    void fileComplete();
    void startUnzip();
    void fail(const QString& text);
    void cleanUp();

    void swfUnzipped(const QString& nativePath) override;
    void onComplete() override;
    void onError(const QString& text) override;

    QFile m_file;
    qint64 m_chunkStart = 0;
    QString m_writeError;
    GroupUnzipper* unzipper = nullptr;
    GroupInfo groupInfo;
    int _currentChunkIndex = 0;
    HttpRequest* loader = nullptr;
    bool m_cancelled = false;
};
