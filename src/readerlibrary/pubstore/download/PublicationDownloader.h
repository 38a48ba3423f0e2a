#pragma once
// Downloads one issue: reports the start, removes an older edition of the
// issue, obtains the download manifest, checks the free space, then runs the
// manifest's groups one after another (headers, pages, media, media files).
// The issue becomes owned and readable with its first unpacked page movie;
// every page movie is queued for its preview; at the end the issue is
// "completed" and the finish is reported. Driven by DownloadManager through
// resume(), pause() and stop().
//
// Notices (not bubbling): PROGRESS (DownloadProgressEvent) when the group
// phase begins, COMPLETE at the finish, STALLED when a group failed for good
// (the issue then shows "download_error" until it is resumed), and
// DownloadStoppedEvent::STOPPED at every end.
#include "platform/core/Event.h"
#include "readerlibrary/pubstore/download/DownloadManifestLoader.h"
#include "readerlibrary/pubstore/download/GroupDownloader.h"
#include "readerlibrary/pubstore/download/GroupInfo.h"
#include "readerlibrary/pubstore/download/OnDemandImporter.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVector>
#include <memory>

class PublicationModel;

class DownloadProgressEvent : public Event {
public:
    static inline const QString PROGRESS = QStringLiteral("progress");
    explicit DownloadProgressEvent(double percent) : Event(PROGRESS, false), percent(percent) {}
    READER_EVENT_CLONE(DownloadProgressEvent)
    double percent;   // out of 100
};

class PublicationDownloader : public QObject,
                              private DownloadManifestLoaderDelegate,
                              private GroupDownloaderDelegate,
                              private OnDemandImporterDelegate {
    Q_OBJECT
public:
    static inline const QString COMPLETE = QStringLiteral("complete");
    static inline const QString STALLED = QStringLiteral("downloadStalled");

    explicit PublicationDownloader(std::shared_ptr<PublicationModel> pub, QObject* parent = nullptr);
    ~PublicationDownloader() override;

    std::shared_ptr<PublicationModel> pub;
    bool isAutoDownload = false;
    int chunksDownloadedCounter = 0;
    int totalChunks = 0;
    DownloadManifestLoader* downloadManifestLoader = nullptr;
    GroupDownloader* currentGroupDownloader = nullptr;
    int retries = 3;
    QPointer<OnDemandImporter> onDemandImporter;
    bool paused = false;
    int _currentGroupIndex = 0;
    QList<GroupInfo> groupsInfo;

    void download(bool automatic = false);
    void pause();
    void resume();
    void stop();

    // True while this download removes `older`, an older edition of its issue.
    bool isReplacing(const PublicationModel* older) const;
    bool hasEnded() const { return m_ended; }

    // Upper bound of the chunks of one manifest.
    static constexpr int MAX_CHUNKS = 1000000;

    // The page-group test: true when every page movie named in `fileNames`
    // exists below `issueFolder`.
    static bool isPageGroupOnDevice(const QStringList& fileNames, const QString& issueFolder);
    // The folder a page movie of a page group lies in: its name before the
    // extension, without the last character.
    static QString pageMovieFolder(const QString& fileName);

private:
    void continueStart();
    void beginGroupPhase(const QDomDocument& manifest);
    bool buildJobs(const QDomElement& root, QString* error);
    void updatePercent();
    void nextGroup();
    void detachGroup();
    void finish();
    void outOfSpace();
    void endSteps(bool reset);
    void logMemory() const;

    void onManifestLoaded(const QDomDocument& manifest) override;
    void onManifestError(const QString& text) override;
    void onChunkDownloaded() override;
    void onGroupComplete() override;
    void onSwfUnzipped(const QString& nativePath) override;
    void onError(const QString& text) override;
    void onOnDemandImportComplete() override;

    bool m_startPhase = false;
    bool m_groupInFlight = false;
    bool m_groupsDropped = false;
    bool m_ended = false;
    qint64 m_chunkSize = 0;
    // Chunks counted per group job, so that a re-run counts none twice.
    QVector<int> m_countedChunks;
    int m_chunksThisRun = 0;
    std::shared_ptr<PublicationModel> m_olderEdition;
};
